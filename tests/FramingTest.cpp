// The count conversions on their own, with numbers no message could reach
// through its list: the digits written on the stack must match what a wide
// string stream writes, for every length up to the largest size, and under
// every global locale each conversion must write and read as a stream does
// there, whether it takes its shortcut or not.
#include "GlobalLocale.h"
#include "LineFraming.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <limits>
#include <sstream>
#include <utility>

namespace {

using qorm::framing::DebugLabels;
using qorm::framing::GetStringForDebug;
using qorm::framing::SizeToString;
using qorm::framing::StringToInt;

// A size is written as the unsigned long long it converts to.
std::wstring Streamed(std::size_t n)
{
    std::wostringstream out;
    out << static_cast<unsigned long long>(n);
    return out.str();
}

std::wstring Streamed(int n)
{
    std::wostringstream out;
    out << n;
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

// The number and whether it ran to the end of the text.
std::pair<int, bool> ReadByStream(const std::wstring& text)
{
    std::wistringstream in(text);
    int value = 0;
    in >> value;
    return {value, in.eof() && !in.fail()};
}

// Reading stops at the decimal point, even for an int, in libstdc++.
struct DigitDecimalPoint : std::numpunct<wchar_t> {
    wchar_t do_decimal_point() const override { return L'5'; }
};

struct TaggedNumPut : std::num_put<wchar_t> {
    iter_type do_put(iter_type out, std::ios_base& io, wchar_t fill, long n) const override
    {
        *out++ = L'#';
        return std::num_put<wchar_t>::do_put(out, io, fill, n);
    }
    iter_type do_put(iter_type out, std::ios_base& io, wchar_t fill,
                     unsigned long long n) const override
    {
        *out++ = L'#';
        return std::num_put<wchar_t>::do_put(out, io, fill, n);
    }
};

struct TenfoldNumGet : std::num_get<wchar_t> {
    iter_type do_get(iter_type in, iter_type end, std::ios_base& io, std::ios_base::iostate& err,
                     long& n) const override
    {
        in = std::num_get<wchar_t>::do_get(in, end, io, err, n);
        n *= 10;
        return in;
    }
};

// The standard number facets write and read the digits that ctype widens
// '0' to '9' to.
struct ArabicIndicDigits : std::ctype<wchar_t> {
    static wchar_t Widened(char c)
    {
        return c >= '0' && c <= '9' ? static_cast<wchar_t>(L'\u0660' + (c - '0'))
                                    : static_cast<wchar_t>(c);
    }
    wchar_t do_widen(char c) const override { return Widened(c); }
    const char* do_widen(const char* low, const char* high, wchar_t* to) const override
    {
        for (; low != high; ++low)
            *to++ = Widened(*low);
        return high;
    }
};

// A stream skips white space before the number.
struct OneIsSpace : std::ctype<wchar_t> {
    bool do_is(mask m, wchar_t c) const override
    {
        return (c == L'1' && (m & space) != 0) || std::ctype<wchar_t>::do_is(m, c);
    }
};

// The global locales under which an int's text may differ from the classic
// locale's, each for one thing the standard facets take from a locale or a
// facet of a host's own, and named locales of the system where installed.
std::vector<NamedLocale> OtherLocales()
{
    const std::locale classic = std::locale::classic();
    std::vector<NamedLocale> locales{
        {"digit grouping", std::locale(classic, new ThousandsGrouping)},
        {"a digit as decimal point", std::locale(classic, new DigitDecimalPoint)},
        {"a host's num_put", std::locale(classic, new TaggedNumPut)},
        {"a host's num_get", std::locale(classic, new TenfoldNumGet)},
        {"Arabic-Indic digits", std::locale(classic, new ArabicIndicDigits)},
        {"'1' as white space", std::locale(classic, new OneIsSpace)},
    };
    for (const char* name : {"en_US.UTF-8", "de_DE.UTF-8", ".UTF-8"})
        AddIfInstalled(locales, name);
    return locales;
}

TEST(Conversions, WriteAndReadAsAStreamUnderEveryLocale)
{
    std::vector<NamedLocale> locales = PlainDecimalLocales();
    for (NamedLocale& other : OtherLocales())
        locales.push_back(std::move(other));
    const DebugLabels noLabels{};
    for (const NamedLocale& locale : locales) {
        SCOPED_TRACE(locale.name);
        const GlobalLocale global(locale.locale);
        for (const std::size_t n : {0u, 1u, 15u, 1234567u})
            EXPECT_EQ(SizeToString(n), Streamed(n));
        // The debug text with no labels, header or items is its count.
        for (const int n : {-1, 0, 15, -1234567, INT_MIN, INT_MAX})
            EXPECT_EQ(GetStringForDebug(noLabels, L"", n, {}), Streamed(n));
        for (const std::wstring text : {L"0", L"15", L"+15", L"-15", L"1234567", L"-1234567"}) {
            SCOPED_TRACE(testing::Message() << "reading " << text);
            bool ok = false;
            const int value = StringToInt(text, &ok);
            EXPECT_EQ(std::make_pair(value, ok), ReadByStream(text));
        }
    }
}

} // namespace
