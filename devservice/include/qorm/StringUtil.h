// String routines of the QormDevService library.
#ifndef QORM_STRINGUTIL_H
#define QORM_STRINGUTIL_H

#include <string>

#if defined(_WIN32)
#  if defined(QORM_DEVSERVICE_BUILD)
#    define QORM_DEVSERVICE_API __declspec(dllexport)
#  else
#    define QORM_DEVSERVICE_API __declspec(dllimport)
#  endif
#else
#  define QORM_DEVSERVICE_API __attribute__((visibility("default")))
#endif

namespace qorm {

class StringUtil {
public:
    // Returns a copy of `text` without its leading and trailing white space.
    // White space is the Unicode White_Space set, the same on every platform
    // and in every locale: U+0009..U+000D, U+0020, U+0085, U+00A0, U+1680,
    // U+2000..U+200A, U+2028, U+2029, U+202F, U+205F and U+3000. What lies
    // between the first and the last other character is kept as it is, so
    // trimming a trimmed text changes nothing. `text` is not modified.
    QORM_DEVSERVICE_API static std::wstring TrimSpace(const std::wstring& text);
};

} // namespace qorm

#endif
