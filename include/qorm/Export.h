/// @file
/// Export marker of the QormSocketPortConfigData module.
#ifndef QORM_EXPORT_H
#define QORM_EXPORT_H

/// @def QORM_SOCKETPORTCONFIGDATA_API
/// Goes on each exported class. Building the module defines
/// QORM_SOCKETPORTCONFIGDATA_BUILD; hosts define nothing, and on Windows the
/// marker then imports the classes from the DLL.

#if defined(_WIN32)
#  if defined(QORM_SOCKETPORTCONFIGDATA_BUILD)
// The module's export table comes from the list in module/exports.txt, the
// same names that the Linux module exports.
#    define QORM_SOCKETPORTCONFIGDATA_API
#  else
#    define QORM_SOCKETPORTCONFIGDATA_API __declspec(dllimport)
#  endif
#else
#  define QORM_SOCKETPORTCONFIGDATA_API __attribute__((visibility("default")))
#endif

#endif
