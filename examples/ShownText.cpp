#include "ShownText.h"

#include "Utf8.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace demo {
namespace {

using Lines = std::vector<std::wstring>;

// What a request's or response's debug text shows of it: a line for the
// operator, which must be cheap to make and to print and must not deceive.
// A peer's text must not act on the terminal: the controls (C0, DEL, C1)
// could set its title or clear it, and a CR overwrite what was printed.
// Nor may it hide or fake what is shown: the format characters and the
// other code points that Unicode makes default-ignorable, such as U+034F
// and the Hangul fillers, can be invisible (`port=50\u200b20` would look
// like `port=5020`) or reorder the line, and a line or paragraph separator
// splits it for whoever reads the log by lines. These are printed as
// escapes, `\x1b`, `\u202e` or `\U000e0041`, and a backslash doubled, so
// that a peer cannot forge one.

struct CodePointRange {
    char32_t first;
    char32_t last;
};

// The union of the controls (Cc), format characters (Cf) and separators
// (Zl, Zp) of UnicodeData.txt and the Default_Ignorable_Code_Point list of
// DerivedCoreProperties.txt, Unicode 15.0.0: sorted, and merged where
// ranges touch.
constexpr CodePointRange kEscaped[] = {
    {0x0000, 0x001f},   {0x007f, 0x009f},   {0x00ad, 0x00ad},   {0x034f, 0x034f},
    {0x0600, 0x0605},   {0x061c, 0x061c},   {0x06dd, 0x06dd},   {0x070f, 0x070f},
    {0x0890, 0x0891},   {0x08e2, 0x08e2},   {0x115f, 0x1160},   {0x17b4, 0x17b5},
    {0x180b, 0x180f},   {0x200b, 0x200f},   {0x2028, 0x202e},   {0x2060, 0x206f},
    {0x3164, 0x3164},   {0xfe00, 0xfe0f},   {0xfeff, 0xfeff},   {0xffa0, 0xffa0},
    {0xfff0, 0xfffb},   {0x110bd, 0x110bd}, {0x110cd, 0x110cd}, {0x13430, 0x1343f},
    {0x1bca0, 0x1bca3}, {0x1d173, 0x1d17a}, {0xe0000, 0xe0fff},
};

bool IsEscaped(char32_t c)
{
    const auto* after = std::upper_bound(
        std::begin(kEscaped), std::end(kEscaped), c,
        [](char32_t code, const CodePointRange& range) { return code < range.first; });
    return after != std::begin(kEscaped) && c <= std::prev(after)->last;
}

// The code point at `text[at]`, which on Windows may be a surrogate pair;
// moves `at` past it.
char32_t TakeCodePoint(std::wstring_view text, std::size_t& at)
{
    const auto unit = static_cast<char32_t>(text[at++]);
    if constexpr (sizeof(wchar_t) == 2) {
        if (unit >= 0xd800 && unit <= 0xdbff && at < text.size()) {
            const auto low = static_cast<char32_t>(text[at]);
            if (low >= 0xdc00 && low <= 0xdfff) {
                ++at;
                return 0x10000 + ((unit - 0xd800) << 10) + (low - 0xdc00);
            }
        }
    }
    return unit;
}

std::size_t CountCodePoints(std::wstring_view text)
{
    std::size_t count = 0;
    for (std::size_t at = 0; at < text.size(); ++count)
        TakeCodePoint(text, at);
    return count;
}

void AppendEscape(char32_t c, std::string& shown)
{
    const auto [letter, digits] = c <= 0xff     ? std::pair('x', 2)
                                  : c <= 0xffff ? std::pair('u', 4)
                                                : std::pair('U', 8);
    shown += '\\';
    shown += letter;
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
        shown += "0123456789abcdef"[(c >> shift) & 0xf];
}

// Tells a `|` that an item holds from the separators of the debug text,
// which ends with " | " and the item for each item: the items' places
// follow from their lengths, counted from the end, whatever the labels
// before them say. So items `a | b`, `c` cannot show as `a`, `b | c`.
class ItemBars {
public:
    ItemBars(std::wstring_view text, const Lines& items) : m_items(items), m_bar(text.size())
    {
        for (const std::wstring& item : items)
            m_bar -= kSeparator.size() + item.size();
        ++m_bar; // the separator's bar, after its space
    }

    // For the positions of the text's bars, in increasing order.
    bool InItem(std::size_t position)
    {
        if (m_items.empty() || position < m_bar)
            return false;
        while (m_next + 1 < m_items.size() && NextBar() <= position) {
            m_bar = NextBar();
            ++m_next;
        }
        return position != m_bar;
    }

private:
    static constexpr std::wstring_view kSeparator = L" | ";

    std::size_t NextBar() const { return m_bar + m_items[m_next].size() + kSeparator.size(); }

    const Lines& m_items;
    std::size_t m_next = 0; // the item after the bar at m_bar
    std::size_t m_bar;
};

} // namespace

// The debug text as printed: escaped, and cut after kShownCharacters
// characters, never within a surrogate pair or an escape. What is left
// out is counted after a single backslash, which peer text, its
// backslashes doubled, cannot bring.
std::string ShownText(std::wstring_view text, const Lines& items)
{
    std::string shown;
    ItemBars bars(text, items);
    std::size_t at = 0;
    for (std::size_t count = 0; at < text.size() && count < kShownCharacters; ++count) {
        const std::size_t position = at;
        const char32_t c = TakeCodePoint(text, at);
        if (c == U'\\')
            shown += "\\\\";
        else if (IsEscaped(c) || (c == U'|' && bars.InItem(position)))
            AppendEscape(c, shown);
        else
            utf8::append(c, std::back_inserter(shown));
    }
    if (at < text.size())
        shown += "\\...[" + std::to_string(CountCodePoints(text.substr(at))) + " more]";
    return shown;
}

} // namespace demo
