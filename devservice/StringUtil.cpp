#include <qorm/StringUtil.h>

namespace qorm {
namespace {

// All of these lie in the Basic Multilingual Plane, so the test is the same
// for 16-bit and 32-bit wchar_t; a surrogate is never white space.
bool IsWhiteSpace(wchar_t c)
{
    // ASCII first: one or two tests decide nearly every character of a line.
    if (c <= 0x0020)
        return c == 0x0020 || (c >= 0x0009 && c <= 0x000D);
    if (c < 0x0085)
        return false;
    return c == 0x0085 || c == 0x00A0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
           c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

} // namespace

std::wstring StringUtil::TrimSpace(const std::wstring& text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsWhiteSpace(text[begin]))
        ++begin;
    while (end > begin && IsWhiteSpace(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

} // namespace qorm
