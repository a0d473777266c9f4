#include "LineFraming.h"

#include <qorm/StringUtil.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <locale>
#include <sstream>
#include <string_view>
#include <typeinfo>

namespace qorm {
namespace framing {
namespace {

// The characters of an int's decimal text: the digits and both signs.
// Functions, not objects, so that the module holds no data of its own in
// any build (a sanitizer gives every global object a writable place).
constexpr std::string_view IntCharacters()
{
    return "0123456789+-";
}
constexpr std::wstring_view WideIntCharacters()
{
    return L"0123456789+-";
}

template <typename Facet> bool IsStandard(const std::locale& locale)
{
    return typeid(std::use_facet<Facet>(locale)) == typeid(Facet);
}

// The standard library's own number facets, which write and read an int by
// the characters below; a host's own may write and read anything.
bool StandardNumberFacets(const std::locale& locale)
{
    return IsStandard<std::num_put<wchar_t>>(locale) && IsStandard<std::num_get<wchar_t>>(locale);
}

// What the standard number facets take from a locale for an int: no digit
// grouping (the thousands separator then plays no part), a decimal point
// that is none of an int's characters (reading stops at it), and those
// characters widened to their ASCII selves, none of them white space (a
// stream skips that first).
bool PlainIntCharacters(const std::locale& locale)
{
    const auto& punct = std::use_facet<std::numpunct<wchar_t>>(locale);
    const auto& ctype = std::use_facet<std::ctype<wchar_t>>(locale);
    constexpr std::string_view narrow = IntCharacters();
    wchar_t widened[narrow.size()];
    ctype.widen(narrow.data(), narrow.data() + narrow.size(), widened);
    return punct.grouping().empty() &&
           WideIntCharacters().find(punct.decimal_point()) == std::wstring_view::npos &&
           std::wstring_view(widened, narrow.size()) == WideIntCharacters() &&
           std::none_of(std::begin(widened), std::end(widened),
                        [&](wchar_t c) { return ctype.is(std::ctype_base::space, c); });
}

// Under a global locale that writes and reads an int as the classic one
// does (the classic locale itself, C.UTF-8 and the like), a wide string
// stream reads and writes integers as plain ASCII decimal, so the
// conversions below may skip the stream there. Any other global locale
// (digit grouping, a host's own facets) goes through a stream, as does any
// text the shortcut does not cover.
bool PlainDecimalInForce()
{
    const std::locale global;
    return global == std::locale::classic() ||
           (StandardNumberFacets(global) && PlainIntCharacters(global));
}

// Decimal digits written back to front into a buffer on the stack, with a
// minus sign before a negative number.
class DecimalText {
public:
    // The buffer is left uninitialised: it is filled from the back, and View
    // reads only what was written.
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-member-init)
    explicit DecimalText(unsigned long long n) { PrependDigits(n); }

    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-member-init)
    explicit DecimalText(int n)
    {
        // Negated as unsigned, so that INT_MIN has its magnitude too.
        const auto wide = static_cast<unsigned long long>(n);
        PrependDigits(n < 0 ? 0 - wide : wide);
        if (n < 0)
            m_buffer[--m_begin] = L'-';
    }

    std::wstring_view View() const
    {
        return {m_buffer + m_begin, sizeof m_buffer / sizeof *m_buffer - m_begin};
    }

private:
    void PrependDigits(unsigned long long n)
    {
        do {
            m_buffer[--m_begin] = static_cast<wchar_t>(L'0' + n % 10);
            n /= 10;
        } while (n != 0);
    }

    wchar_t m_buffer[21]; // a sign and the 20 digits of 2^64 - 1
    std::size_t m_begin = sizeof m_buffer / sizeof *m_buffer;
};

bool IsAsciiDigit(wchar_t c)
{
    return c >= L'0' && c <= L'9';
}

// An optional sign and one to nine ASCII digits: no white space, nothing
// after the number and no overflow, so the stream would read the whole text
// and succeed with exactly this value.
bool ReadShortDecimal(const std::wstring& text, int& value)
{
    const bool negative = !text.empty() && text[0] == L'-';
    const std::size_t first = !text.empty() && (negative || text[0] == L'+') ? 1 : 0;
    const std::size_t digits = text.size() - first;
    if (digits == 0 || digits > 9)
        return false;
    int magnitude = 0;
    for (std::size_t i = first; i < text.size(); ++i) {
        if (!IsAsciiDigit(text[i]))
            return false;
        magnitude = magnitude * 10 + (text[i] - L'0');
    }
    value = negative ? -magnitude : magnitude;
    return true;
}

// A view, so that appending it does not measure a literal for every item.
constexpr std::wstring_view ItemSeparator()
{
    return L" | ";
}

std::size_t DebugLength(const DebugLabels& labels, const std::wstring& header,
                        std::wstring_view countText, const Lines& items)
{
    std::size_t length = labels.header.size() + header.size() + labels.count.size() +
                         countText.size() + labels.items.size();
    for (const std::wstring& item : items)
        length += ItemSeparator().size() + item.size();
    return length;
}

std::wstring RenderDebug(const DebugLabels& labels, const std::wstring& header,
                         std::wstring_view countText, const Lines& items)
{
    std::wstring text;
    text.reserve(DebugLength(labels, header, countText, items));
    text.append(labels.header).append(header);
    text.append(labels.count).append(countText);
    text.append(labels.items);
    for (const std::wstring& item : items)
        text.append(ItemSeparator()).append(item);
    return text;
}

// Makes room for `extra` more lines in one step, growing geometrically so
// that many messages appended to one list stay linear. reserve either
// succeeds or leaves the list as it was, and the appends that follow then
// never move the caller's strings.
void ReserveForAppend(Lines& lines, std::size_t extra)
{
    const std::size_t needed = lines.size() + extra;
    if (needed <= lines.capacity())
        return;
    const std::size_t doubled = std::min(lines.capacity() * 2, lines.max_size());
    lines.reserve(std::max(needed, doubled));
}

// The items reserved at the count line: enough that a small message
// allocates its list once, few enough that a count line, the sender's
// word, claims little memory for items that never come.
constexpr std::size_t kItemsReservedAtCount = 16;

// reserve either succeeds or leaves the list as it was.
void ReserveForDeclaredCount(Lines& items, int count)
{
    if (count > 0)
        items.reserve(std::min(static_cast<std::size_t>(count), kItemsReservedAtCount));
}

// Makes room for one more item ahead of time: the list grows fourfold, so a
// long message moves its items rarely, but never past the declared count,
// so a message that arrives whole holds no room it does not use. Past what
// the count line reserved it grows only as items arrive. reserve either
// succeeds or leaves the list as it was.
void MakeRoomForItem(Lines& items, int count)
{
    if (items.size() < items.capacity())
        return;
    constexpr std::size_t growth = 4;
    const auto declared = static_cast<std::size_t>(count);
    const std::size_t capacity = items.capacity();
    items.reserve(capacity > declared / growth ? declared
                                               : std::max<std::size_t>(capacity * growth, 1));
}

// A wide string stream catches whatever its conversion throws and only sets
// badbit, which would turn an allocation failure into a wrong number. With
// badbit made to throw, the stream rethrows the original exception instead;
// failbit, the verdict on a count line's text, still raises nothing.
void PassOnExceptions(std::wios& stream)
{
    stream.exceptions(std::ios_base::badbit);
}

template <typename Integer> std::wstring StreamDecimal(Integer n)
{
    std::wostringstream out;
    PassOnExceptions(out);
    out << n;
    return out.str();
}

} // namespace

int ItemCount(const Lines& items)
{
    return static_cast<int>(static_cast<std::uint32_t>(items.size()));
}

void Assign(std::wstring& header, int& count, Lines& items, const std::wstring& fromHeader,
            int fromCount, const Lines& fromItems)
{
    std::wstring newHeader(fromHeader);
    Lines newItems(fromItems);
    header.swap(newHeader);
    count = fromCount;
    items.swap(newItems);
}

bool OnDataLineReady(std::wstring& header, int& count, Lines& items, const std::wstring& line)
{
    std::wstring trimmed = StringUtil::TrimSpace(line);
    if (trimmed.empty())
        return false;
    if (header.empty()) {
        header = std::move(trimmed);
        return true;
    }
    if (count < 0) {
        bool ok = false;
        const int declared = StringToInt(trimmed, &ok);
        ReserveForDeclaredCount(items, declared);
        count = declared;
        return ok;
    }
    if (ItemCount(items) < count) {
        MakeRoomForItem(items, count);
        items.push_back(std::move(trimmed));
        return true;
    }
    return false;
}

bool IsDataFinished(const std::wstring& header, int count, const Lines& items)
{
    return !header.empty() && count >= 0 && ItemCount(items) == count;
}

bool GetDataLines(const std::wstring& header, int count, const Lines& items, Lines& lines)
{
    if (!IsDataFinished(header, count, items))
        return false;
    ReserveForAppend(lines, items.size() + 2);
    lines.push_back(header);
    lines.push_back(SizeToString(items.size()));
    for (const std::wstring& item : items)
        lines.push_back(item);
    return true;
}

std::wstring GetStringForDebug(const DebugLabels& labels, const std::wstring& header, int count,
                               const Lines& items)
{
    if (PlainDecimalInForce())
        return RenderDebug(labels, header, DecimalText(count).View(), items);
    return RenderDebug(labels, header, StreamDecimal(count), items);
}

int StringToInt(const std::wstring& text, bool* ok)
{
    const std::wstring trimmed = StringUtil::TrimSpace(text);
    int value = 0;
    if (PlainDecimalInForce() && ReadShortDecimal(trimmed, value)) {
        if (ok)
            *ok = true;
        return value;
    }
    std::wistringstream in(trimmed);
    PassOnExceptions(in);
    in >> value;
    // fail() is true for badbit as well as for failbit.
    if (ok)
        *ok = in.eof() && !in.fail();
    return value;
}

std::wstring SizeToString(std::size_t n)
{
    if (PlainDecimalInForce())
        return std::wstring(DecimalText(static_cast<unsigned long long>(n)).View());
    return StreamDecimal(static_cast<unsigned long long>(n));
}

} // namespace framing
} // namespace qorm
