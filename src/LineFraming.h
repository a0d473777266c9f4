// The line framing and the debug rendering shared by the request and the
// response. Each function takes a message's three fields: the header text,
// the declared count and the item list.
#ifndef QORM_LINEFRAMING_H
#define QORM_LINEFRAMING_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qorm {
namespace framing {

using Lines = std::vector<std::wstring>;

// The fixed pieces of a message's debug text.
struct DebugLabels {
    std::wstring_view header; // "action: "
    std::wstring_view count;  // " parameterCount: "
    std::wstring_view items;  // " parameters: "
};

// The list's size as the declared count's type: its low 32 bits, signed.
int ItemCount(const Lines& items);

// Gives a message the fields of another, all or nothing: the copies are
// made first and then swapped in, which cannot fail, so a failed copy leaves
// the message exactly as it was.
void Assign(std::wstring& header, int& count, Lines& items, const std::wstring& fromHeader,
            int fromCount, const Lines& fromItems);

bool OnDataLineReady(std::wstring& header, int& count, Lines& items, const std::wstring& line);
bool IsDataFinished(const std::wstring& header, int count, const Lines& items);
bool GetDataLines(const std::wstring& header, int count, const Lines& items, Lines& lines);
std::wstring GetStringForDebug(const DebugLabels& labels, const std::wstring& header, int count,
                               const Lines& items);

// Reads a count line as a formatted extraction of an int from a wide string
// stream over the trimmed text. `ok`, when given, says whether the number
// ran to the end of the text without failure. The value is returned either
// way.
int StringToInt(const std::wstring& text, bool* ok = nullptr);

// The decimal text of `n`, as a wide string stream writes it.
std::wstring SizeToString(std::size_t n);

} // namespace framing
} // namespace qorm

#endif
