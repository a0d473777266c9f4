// Whether a test runs under Wine, whose runtime DLLs stand in for
// Microsoft's, so that a test can name where the two differ.
#ifndef QORM_TESTS_WINE_H
#define QORM_TESTS_WINE_H

#if defined(_WIN32)
#  ifndef NOMINMAX
#    define NOMINMAX
#  endif
#  include <windows.h>

inline bool RunsUnderWine()
{
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}
#else
inline bool RunsUnderWine()
{
    return false;
}
#endif

#endif
