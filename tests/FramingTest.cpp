// The count conversions on their own, with numbers no message could reach
// through its list: the digits written on the stack must match what a wide
// string stream writes, for every length up to the largest size.
#include "GlobalLocale.h"
#include "LineFraming.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <sstream>

namespace {

using qorm::framing::SizeToString;
using qorm::framing::StringToInt;

std::wstring Streamed(std::size_t n)
{
    std::wostringstream out;
    out << static_cast<unsigned long long>(n);
    return out.str();
}

TEST(SizeToString, WritesEveryLengthAsAStreamDoes)
{
    std::vector<std::size_t> sizes{0, std::numeric_limits<std::size_t>::max()};
    for (std::size_t power = 1; power <= std::numeric_limits<std::size_t>::max() / 10;
         power *= 10) {
        sizes.push_back(power - 1);
        sizes.push_back(power);
        sizes.push_back(power * 10 - 1);
    }
    sizes.push_back(std::numeric_limits<std::uint32_t>::max() + std::size_t{1});
    for (const std::size_t n : sizes) {
        SCOPED_TRACE(n);
        EXPECT_EQ(SizeToString(n), Streamed(n));
    }
}

TEST(SizeToString, GroupsDigitsUnderAGroupingLocale)
{
    const GlobalLocale grouping(std::locale(std::locale::classic(), new ThousandsGrouping));
    EXPECT_EQ(SizeToString(0), L"0");
    EXPECT_EQ(SizeToString(1234567), L"1,234,567");
}

TEST(StringToInt, ReadsWithoutAFlag)
{
    EXPECT_EQ(StringToInt(L" 12 "), 12);
    EXPECT_EQ(StringToInt(L"12abc"), 12);
    EXPECT_EQ(StringToInt(L"x"), 0);
}

// No message passes a blank text on, as it refuses a blank line first.
// With nothing to read the result stays as it was set before the reading,
// whichever way the text is read: the classic locale's, or a stream's
// under another global locale.
TEST(StringToInt, ReadsNothingFromABlankText)
{
    static const wchar_t* const kBlankTexts[] = {L"", L" ", L" \t\r\n", L"\u3000\u2028"};
    const std::locale locales[] = {
        std::locale::classic(),
        std::locale(std::locale::classic(), new ThousandsGrouping),
    };
    for (const std::locale& locale : locales) {
        const GlobalLocale global(locale);
        for (const wchar_t* const& text : kBlankTexts) {
            SCOPED_TRACE(testing::Message() << "locale " << (&locale - locales) << ", text #"
                                            << (&text - kBlankTexts));
            bool ok = true;
            EXPECT_EQ(StringToInt(text, &ok), 0);
            EXPECT_FALSE(ok);
        }
    }
}

} // namespace
