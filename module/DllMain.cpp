// The module's entry callback. The module has no load or unload work of its
// own, so it asks the loader to spare it the notifications of threads that
// the host starts or ends, and answers every notification with success.
//
// The mingw-w64 start-up code gives every DLL a thread-local storage
// directory, and the loader refuses the request for such a module; the
// thread notifications that then still arrive find nothing to do here.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID /*reserved*/)
{
    if (reason == DLL_PROCESS_ATTACH)
        DisableThreadLibraryCalls(module);
    return TRUE;
}
