/// @file
/// Export marker of the QormSocketPortConfigData module.
#ifndef QORM_EXPORT_H
#define QORM_EXPORT_H

/// @def QORM_SOCKETPORTCONFIGDATA_API
/// Goes on each exported class. Building the module defines
/// QORM_SOCKETPORTCONFIGDATA_BUILD and the marker exports the class with all
/// its members; hosts define nothing, and on Windows the marker then imports
/// the class from the DLL.

#if defined(_WIN32)
#  if defined(QORM_SOCKETPORTCONFIGDATA_BUILD)
#    define QORM_SOCKETPORTCONFIGDATA_API __declspec(dllexport)
#  else
#    define QORM_SOCKETPORTCONFIGDATA_API __declspec(dllimport)
#  endif
#else
#  define QORM_SOCKETPORTCONFIGDATA_API __attribute__((visibility("default")))
#endif

/// @cond
// Host and module share std::wstring and std::vector<std::wstring> and the
// heap behind them, so a host must lay them out as the module's build did:
// a host that does not would link and then corrupt memory, so it stops
// here instead. <string> settles the settings read here, from the host's
// own definitions or from the compiler's switches.
// Each message stays on its one line.
// clang-format off
#include <qorm/Version.h>

#include <string>
#include <vector>

// With Visual C++, Microsoft's STL in the layout of the shared Release
// runtime (/MD), the one the DLLs are built with: the debug runtime and
// checked iterators lay the containers out otherwise, and the static
// runtime has a heap of its own.
#if defined(_MSC_VER)
#  if !defined(_DLL)
#    error "QormSocketPortConfigData: this host uses the static C++ runtime (/MT or /MTd), but the DLLs share the heap of the shared Release runtime. Build every configuration with /MD (CMake: MSVC_RUNTIME_LIBRARY MultiThreadedDLL, with policy CMP0091 NEW); to debug, /MD /Od /Zi."
#  elif defined(_DEBUG)
#    error "QormSocketPortConfigData: this host uses the debug C++ runtime (/MDd, or /MD with _DEBUG defined), whose std::wstring the DLLs do not share. Build every configuration with /MD and without _DEBUG (CMake: MSVC_RUNTIME_LIBRARY MultiThreadedDLL, with policy CMP0091 NEW); to debug, /MD /Od /Zi."
#  elif _ITERATOR_DEBUG_LEVEL != 0
#    error "QormSocketPortConfigData: this host sets _ITERATOR_DEBUG_LEVEL (or _SECURE_SCL) to a checked level, whose containers the DLLs do not share. Leave it 0 with /MD; to debug, /MD /Od /Zi."
#  endif
// With libstdc++, its C++11 string ABI, and its debug mode only where the
// module has it too: the debug mode's containers are other classes.
#elif defined(__GLIBCXX__)
#  if defined(_GLIBCXX_DEBUG) && !QORM_SOCKETPORTCONFIGDATA_CHECKED_STDLIB
#    error "QormSocketPortConfigData: this host uses libstdc++'s debug mode (_GLIBCXX_DEBUG), whose containers the module does not share. Build it without _GLIBCXX_DEBUG; _GLIBCXX_ASSERTIONS keeps the layout and may stay."
#  elif !defined(_GLIBCXX_DEBUG) && QORM_SOCKETPORTCONFIGDATA_CHECKED_STDLIB
#    error "QormSocketPortConfigData: this host lacks libstdc++'s debug mode (_GLIBCXX_DEBUG), which this build of the module was made with. Build it with -D_GLIBCXX_DEBUG, or use a build of the module without it."
#  elif !_GLIBCXX_USE_CXX11_ABI
#    error "QormSocketPortConfigData: this host uses libstdc++'s old string ABI (_GLIBCXX_USE_CXX11_ABI=0), whose std::wstring the module does not share. Build it with the default C++11 ABI."
#  endif
#endif

// Packing flags that no pragma undoes (GCC's -fpack-struct) change the
// standard library's own classes.
static_assert(alignof(std::wstring) == alignof(void*) && alignof(std::vector<std::wstring>) == alignof(void*), "QormSocketPortConfigData: this host packs the standard library's classes (-fpack-struct), which lays out std::wstring otherwise than the module. Build it without -fpack-struct; a #pragma pack around the include is fine.");
// clang-format on

// Hosts embed the messages by value, so they must lay out the fields as the
// module does, whatever packing the host compiles with (Visual C++'s /Zp, or a
// #pragma pack around the include): each header restores the default
// packing of 64-bit code around its class. Visual C++ also warns (C4251) that
// an exported class holds fields of standard-library types that are not
// exported themselves; host and module take those types from one standard
// library in its shared form, so the warning does not apply here.
#if defined(_MSC_VER)
#  define QORM_SOCKETPORTCONFIGDATA_BEGIN_CLASS                                                    \
    __pragma(pack(push, 8)) __pragma(warning(push)) __pragma(warning(disable : 4251))
#  define QORM_SOCKETPORTCONFIGDATA_END_CLASS __pragma(warning(pop)) __pragma(pack(pop))
#else
#  define QORM_SOCKETPORTCONFIGDATA_BEGIN_CLASS _Pragma("pack(push, 8)")
#  define QORM_SOCKETPORTCONFIGDATA_END_CLASS _Pragma("pack(pop)")
#endif
/// @endcond

#endif
