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
