// The failing heap on Windows. A DLL binds operator new when it is linked,
// so a replacement in the executable would never reach the module. Every
// operator new and delete of the process is the one of the shared C++
// runtime, libstdc++-6.dll, which takes its memory from the C runtime's
// malloc and free. Redirecting those two imports of the runtime DLL puts the
// failing heap under every C++ allocation, and a failure then makes the
// runtime's own operator new raise std::bad_alloc.
#include "FailingHeap.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using Malloc = void*(__cdecl*)(std::size_t);
using Free = void(__cdecl*)(void*);

Malloc realMalloc = nullptr;
Free realFree = nullptr;

void* __cdecl FailingMalloc(std::size_t size)
{
    if (!heap.Admit(size))
        return nullptr;
    void* p = realMalloc(size);
    if (p)
        ++heap.live;
    return p;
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

template <typename Function> Function Redirect(const char* function, Function replacement)
{
    void** slot = ImportSlot(GetModuleHandleW(L"libstdc++-6.dll"), "msvcrt.dll", function);
    if (slot == nullptr) {
        std::fprintf(stderr, "libstdc++-6.dll does not import %s from msvcrt.dll\n", function);
        std::abort();
    }
    DWORD protection = 0;
    VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &protection);
    const auto original = reinterpret_cast<Function>(*slot);
    *slot = reinterpret_cast<void*>(replacement);
    VirtualProtect(slot, sizeof *slot, protection, &protection);
    return original;
}

// Before main, so that every test finds it in place.
const bool installed = [] {
    realMalloc = Redirect<Malloc>("malloc", FailingMalloc);
    realFree = Redirect<Free>("free", CountingFree);
    return true;
}();

} // namespace
