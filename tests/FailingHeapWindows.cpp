// The failing heap on Windows. A DLL binds operator new when it is linked,
// so a replacement in the executable would never reach the module. Every
// allocation of the process ends in the C runtime's malloc and free, though,
// through the import tables of the modules listed below; redirecting those
// imports puts the failing heap under every C++ allocation, and a failure
// then makes the toolchain's own operator new raise std::bad_alloc.
#include "FailingHeap.h"
#include "Wine.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using Malloc = void*(__cdecl*)(std::size_t);
using Free = void(__cdecl*)(void*);

Malloc realMalloc = nullptr;
Free realFree = nullptr;

void* __cdecl CountingMalloc(std::size_t size)
{
    void* p = realMalloc(size);
    if (p)
        ++heap.live;
    return p;
}

void* __cdecl FailingMalloc(std::size_t size)
{
    return heap.Admit(size) ? CountingMalloc(size) : nullptr;
}

void __cdecl CountingFree(void* p)
{
    if (p)
        --heap.live;
    realFree(p);
}

template <typename T> T* At(HMODULE module, DWORD offset)
{
    return reinterpret_cast<T*>(reinterpret_cast<BYTE*>(module) + offset);
}

// The import address table slot through which `module` calls `function`
// of `dll`, or null.
void** ImportSlot(HMODULE module, const char* dll, const char* function)
{
    const auto* nt = At<IMAGE_NT_HEADERS>(module, At<IMAGE_DOS_HEADER>(module, 0)->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    for (auto* d = At<IMAGE_IMPORT_DESCRIPTOR>(module, imports.VirtualAddress); d->Name; ++d) {
        if (_stricmp(At<char>(module, d->Name), dll) != 0)
            continue;
        auto* name = At<IMAGE_THUNK_DATA>(module, d->OriginalFirstThunk);
        auto* slot = At<IMAGE_THUNK_DATA>(module, d->FirstThunk);
        for (; name->u1.AddressOfData != 0; ++name, ++slot) {
            if (IMAGE_SNAP_BY_ORDINAL(name->u1.Ordinal))
                continue;
            const auto* byName = At<IMAGE_IMPORT_BY_NAME>(module, name->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(byName->Name), function) == 0)
                return reinterpret_cast<void**>(&slot->u1.Function);
        }
    }
    return nullptr;
}

// A module whose imports of malloc and free every C++ allocation passes
// through, and the DLL it takes them from.
struct HeapImport {
    const wchar_t* module; // null: the executable
    const char* dll;
    bool failsUnderWine;
};

#if defined(__MINGW32__)
// Every operator new and delete of the process is the one of the shared
// C++ runtime, libstdc++-6.dll, which takes its memory from msvcrt.dll.
const HeapImport kHeapImports[] = {{L"libstdc++-6.dll", "msvcrt.dll", true}};
#else
// Visual C++ links operator new and delete into each module, where they call
// the UCRT's malloc and free; the shared C++ runtime, msvcp140.dll,
// allocates from the UCRT as well.
//
// Wine's msvcp140.dll differs from Microsoft's here: its ios_base::_Init
// stores the pointer to a stream's locale only once the locale's allocation
// has returned, so a failure there leaves the stream's destructor a stale
// pointer to delete and crashes the process. Microsoft's _Init (in
// <xiosbase>) clears the pointer before it allocates. Under Wine the
// runtime's own allocations are therefore counted but never failed; every
// allocation of the module, its sibling and this test still fails in turn.
const HeapImport kHeapImports[] = {
    {nullptr, "api-ms-win-crt-heap-l1-1-0.dll", true},
    {L"QormSocketPortConfigData.dll", "api-ms-win-crt-heap-l1-1-0.dll", true},
    {L"QormDevService.dll", "api-ms-win-crt-heap-l1-1-0.dll", true},
    {L"msvcp140.dll", "ucrtbase.dll", false},
};
#endif

template <typename Function>
Function Redirect(const HeapImport& import, const char* function, Function replacement)
{
    void** slot = ImportSlot(GetModuleHandleW(import.module), import.dll, function);
    if (slot == nullptr) {
        std::fprintf(stderr, "%ls does not import %s from %s\n",
                     import.module ? import.module : L"the executable", function, import.dll);
        std::abort();
    }
    DWORD protection = 0;
    VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &protection);
    const auto original = reinterpret_cast<Function>(*slot);
    *slot = reinterpret_cast<void*>(replacement);
    VirtualProtect(slot, sizeof *slot, protection, &protection);
    return original;
}

// Before main, so that every test finds it in place. All the modules bind
// the same two functions, so any of them gives the real ones.
const bool installed = [] {
    for (const HeapImport& import : kHeapImports) {
        const bool fails = import.failsUnderWine || !RunsUnderWine();
        realMalloc = Redirect<Malloc>(import, "malloc", fails ? FailingMalloc : CountingMalloc);
        realFree = Redirect<Free>(import, "free", CountingFree);
    }
    return true;
}();

} // namespace
