// The trimming routine of the sibling library, on which line acceptance
// relies.
#include <qorm/StringUtil.h>

#include <gtest/gtest.h>

namespace {

using qorm::StringUtil;

// The 25 code points that Unicode gives the White_Space property; each fits one wchar_t even where
// that is 16 bits wide.
const wchar_t kWhiteSpace[] = {
    0x0009, 0x000A, 0x000B, 0x000C, 0x000D, 0x0020, 0x0085, 0x00A0, 0x1680,
    0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008,
    0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000,
};

// Characters that look blank or that other definitions count as white
// space, but that are not Unicode White_Space.
const wchar_t kNotWhiteSpace[] = {0x0000, 0x001C, 0x001F, 0x180E, 0x200B, 0x2060, 0xFEFF};

TEST(TrimSpace, RemovesEveryWhiteSpaceCharacterAtBothEnds)
{
    for (const wchar_t c : kWhiteSpace) {
        SCOPED_TRACE(testing::Message() << "U+" << std::hex << static_cast<unsigned>(c));
        // Two in a row, so that removing just one character from each end fails, while the run
        // between a and b must survive.
        const std::wstring space(2, c);
        EXPECT_EQ(StringUtil::TrimSpace(space + L"a" + space + L"b" + space), L"a" + space + L"b");
        EXPECT_EQ(StringUtil::TrimSpace(space), L"");
    }
}

TEST(TrimSpace, KeepsCharactersThatAreNotWhiteSpace)
{
    for (const wchar_t c : kNotWhiteSpace) {
        SCOPED_TRACE(testing::Message() << "U+" << std::hex << static_cast<unsigned>(c));
        // The count constructor keeps U+0000 as a real character, where a C string would end at
        // it. The plain spaces sit inside, so wrongly trimming c would expose them too.
        const std::wstring text = std::wstring(1, c) + L" x " + std::wstring(1, c);
        EXPECT_EQ(StringUtil::TrimSpace(text), text);
    }
}

TEST(TrimSpace, LeavesItsArgumentAndATrimmedTextUnchanged)
{
    const std::wstring text = L" \t a b \u3000";
    const std::wstring trimmed = StringUtil::TrimSpace(text);
    EXPECT_EQ(text, L" \t a b \u3000");
    EXPECT_EQ(trimmed, L"a b");
    EXPECT_EQ(StringUtil::TrimSpace(trimmed), trimmed);
    EXPECT_EQ(StringUtil::TrimSpace(L""), L"");
    // With 16-bit wide characters this is the surrogate pair D83D DE00, and neither half may pass
    // for white space.
    EXPECT_EQ(StringUtil::TrimSpace(L"\U0001F600"), L"\U0001F600");
}

} // namespace
