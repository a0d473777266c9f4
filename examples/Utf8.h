// The demo's one text encoding: the wire, the terminal and (on Linux) the
// command line all carry UTF-8, while the messages hold wide text, UTF-32 on
// Linux and UTF-16 on Windows.
#ifndef QORM_DEMO_UTF8_H
#define QORM_DEMO_UTF8_H

#include <utf8.h>

#include <iterator>
#include <optional>
#include <string>
#include <string_view>

namespace demo {

// Writes the text to `out` as UTF-8 and returns the iterator past it.
// Throws utf8::exception for a text that is no sequence of code points: on
// Windows a lone surrogate, which only a command line can bring in.
template <typename Output> Output WriteUtf8(std::wstring_view text, Output out)
{
    if constexpr (sizeof(wchar_t) == 2)
        return utf8::utf16to8(text.begin(), text.end(), out);
    else
        return utf8::utf32to8(text.begin(), text.end(), out);
}

inline std::string EncodeUtf8(std::wstring_view text)
{
    std::string bytes;
    WriteUtf8(text, std::back_inserter(bytes));
    return bytes;
}

// Nothing for bytes that are not UTF-8: a sequence cut short, an overlong
// form, a surrogate or a code point above U+10FFFF.
inline std::optional<std::wstring> DecodeUtf8(std::string_view bytes)
{
    std::wstring text;
    try {
        if constexpr (sizeof(wchar_t) == 2)
            utf8::utf8to16(bytes.begin(), bytes.end(), std::back_inserter(text));
        else
            utf8::utf8to32(bytes.begin(), bytes.end(), std::back_inserter(text));
    } catch (const utf8::exception&) {
        return std::nullopt;
    }
    return text;
}

} // namespace demo

#endif
