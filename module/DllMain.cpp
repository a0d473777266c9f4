// The entry callback of both DLLs, the module and its sibling. Neither has
// load or unload work of its own, so each asks the loader to spare it the
// notifications of threads that the host starts or ends, and answers every
// notification with success.
#include <windows.h>

// The loader grants that request only to a DLL without a thread-local
// storage directory, and neither DLL holds thread-local data. mingw-w64's DLL
// start-up code pulls in its TLS support, and with it the directory, solely
// through this hook; defining it as null keeps the rest of the start-up code
// (pseudo-relocations, the DLL's own at-exit table, constructors) and leaves
// the directory out. Visual C++ links its TLS support only where code uses
// thread-local data.
#if defined(__MINGW32__)
// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" const PIMAGE_TLS_CALLBACK __dyn_tls_init_callback = nullptr;
#endif

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID /*reserved*/)
{
    if (reason == DLL_PROCESS_ATTACH)
        DisableThreadLibraryCalls(module);
    return TRUE;
}
