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
// Visual C++ warns (C4251) that an exported class holds fields of
// standard-library types that are not exported themselves. Host and module
// take those types from one standard library in its shared form, so the
// warning does not apply here; each header turns it off around its class.
#if defined(_MSC_VER)
#  define QORM_SOCKETPORTCONFIGDATA_BEGIN_CLASS                                                    \
    __pragma(warning(push)) __pragma(warning(disable : 4251))
#  define QORM_SOCKETPORTCONFIGDATA_END_CLASS __pragma(warning(pop))
#else
#  define QORM_SOCKETPORTCONFIGDATA_BEGIN_CLASS
#  define QORM_SOCKETPORTCONFIGDATA_END_CLASS
#endif
/// @endcond

#endif
