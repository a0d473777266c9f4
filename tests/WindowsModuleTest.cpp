// The module as the Windows loader sees it: loading, unloading, the sibling
// it cannot load without, thread notifications and the version resource.
// Nothing of the project is linked in, so neither the module nor its sibling
// is in the process before a test loads it.
#include "Wine.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstddef>
#include <cwchar>
#include <string>
#include <thread>
#include <vector>

namespace {

const wchar_t kModule[] = L"QormSocketPortConfigData.dll";
const wchar_t kSibling[] = L"QormDevService.dll";

// The folder of this test, where the build puts both libraries.
std::wstring BuildFolder()
{
    std::wstring path(MAX_PATH, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    return path.substr(0, path.find_last_of(L'\\'));
}

std::wstring InFolder(const std::wstring& folder, const std::wstring& name)
{
    return folder + L'\\' + name;
}

std::wstring InBuildFolder(const std::wstring& name)
{
    return InFolder(BuildFolder(), name);
}

// The names of the DLLs and of the tests are ASCII.
std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

std::wstring Widen(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

std::string CurrentTestName()
{
    return ::testing::UnitTest::GetInstance()->current_test_info()->name();
}

bool IsLoaded(const wchar_t* name)
{
    return GetModuleHandleW(name) != nullptr;
}

TEST(WindowsModule, LoadsAndUnloadsWithNoMessageMade)
{
    ASSERT_FALSE(IsLoaded(kModule));
    const HMODULE module = LoadLibraryW(InBuildFolder(kModule).c_str());
    ASSERT_NE(module, nullptr) << "error " << GetLastError();
    EXPECT_TRUE(IsLoaded(kSibling)) << "the sibling is bound at load time";
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_FALSE(IsLoaded(kModule));
    EXPECT_FALSE(IsLoaded(kSibling));
}

// The loader's record of a loaded DLL, as far as its flags: the x64 layout
// that winternl.h documents in part, and Wine keeps as Windows has it.
struct LoaderText {
    USHORT length;
    USHORT capacity;
    PWSTR text;
};

struct LoaderEntry {
    LIST_ENTRY inLoadOrder;
    LIST_ENTRY inMemoryOrder;
    LIST_ENTRY inInitializationOrder;
    void* base;
    void* entryPoint;
    ULONG imageSize;
    LoaderText fullName;
    LoaderText baseName;
    ULONG flags;
};
static_assert(offsetof(LoaderEntry, flags) == 0x68, "the loader's x64 layout");

struct LoaderData {
    ULONG length;
    BOOLEAN initialized;
    void* ssHandle;
    LIST_ENTRY inLoadOrder;
};
static_assert(offsetof(LoaderData, inLoadOrder) == 0x10, "the loader's x64 layout");

// What NtQueryInformationProcess gives for ProcessBasicInformation.
struct ProcessBasics {
    LONG exitStatus;
    const BYTE* environment; // the process environment block
    ULONG_PTR rest[4];
};

extern "C" LONG WINAPI NtQueryInformationProcess(HANDLE process, int what, void* information,
                                                 ULONG size, ULONG* written);

// Set by DisableThreadLibraryCalls: threads no longer call into the DLL.
constexpr ULONG kNoThreadCalls = 0x00040000;

ULONG LoaderFlags(HMODULE dll)
{
    ProcessBasics basics{};
    const int kBasicInformation = 0;
    EXPECT_EQ(NtQueryInformationProcess(GetCurrentProcess(), kBasicInformation, &basics,
                                        sizeof basics, nullptr),
              0);
    // The process environment block holds the loader's data at 0x18.
    const auto* loader = *reinterpret_cast<const LoaderData* const*>(basics.environment + 0x18);
    const LIST_ENTRY* const end = &loader->inLoadOrder;
    for (const LIST_ENTRY* link = end->Flink; link != end; link = link->Flink) {
        const auto* entry = CONTAINING_RECORD(link, LoaderEntry, inLoadOrder);
        if (entry->base == dll)
            return entry->flags;
    }
    ADD_FAILURE() << "the loader holds no record of the DLL";
    return 0;
}

// Each DLL turns thread notifications off in its own entry callback, when
// it is loaded: before the host has called anything of it, and before any
// thread has started or ended.
TEST(WindowsModule, BothDllsTurnThreadNotificationsOffAtLoad)
{
    const HMODULE module = LoadLibraryW(InBuildFolder(kModule).c_str());
    ASSERT_NE(module, nullptr) << "error " << GetLastError();
    EXPECT_NE(LoaderFlags(module) & kNoThreadCalls, 0u) << "the module";
    EXPECT_NE(LoaderFlags(GetModuleHandleW(kSibling)) & kNoThreadCalls, 0u) << "the sibling";
    EXPECT_TRUE(FreeLibrary(module));
}

// The loader grants DisableThreadLibraryCalls only to a DLL without a
// thread-local storage directory; once granted, threads that start and end
// no longer call into the DLL.
TEST(WindowsModule, ThreadsOfTheHostDoNotReachEitherDll)
{
    const HMODULE module = LoadLibraryW(InBuildFolder(kModule).c_str());
    ASSERT_NE(module, nullptr) << "error " << GetLastError();
    EXPECT_TRUE(DisableThreadLibraryCalls(module)) << "error " << GetLastError();
    EXPECT_TRUE(DisableThreadLibraryCalls(GetModuleHandleW(kSibling)))
        << "error " << GetLastError();

    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([] { std::this_thread::yield(); });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_TRUE(FreeLibrary(module));
}

// The language and code page that a version resource declares its strings
// in, the first of its translations, as a StringFileInfo block names them.
std::wstring DeclaredTranslation(const std::vector<char>& info)
{
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation", &value, &length) ||
        length < 2 * sizeof(WORD))
        return {};
    const auto* translation = static_cast<const WORD*>(value);
    wchar_t block[9];
    std::swprintf(block, 9, L"%04X%04X", translation[0], translation[1]);
    return block;
}

// One string of a DLL's version resource, read as Explorer reads it:
// through the translation that the resource declares.
std::wstring VersionString(const std::vector<char>& info, const std::wstring& name)
{
    void* value = nullptr;
    UINT length = 0;
    const std::wstring path = L"\\StringFileInfo\\" + DeclaredTranslation(info) + L"\\" + name;
    if (!VerQueryValueW(info.data(), path.c_str(), &value, &length) || length == 0)
        return {};
    return static_cast<const wchar_t*>(value);
}

TEST(WindowsModule, BothDllsCarryTheProjectsVersion)
{
    for (const wchar_t* dll : {kModule, kSibling}) {
        SCOPED_TRACE(Narrow(dll));
        const std::wstring file = InBuildFolder(dll);
        std::vector<char> info(GetFileVersionInfoSizeW(file.c_str(), nullptr));
        ASSERT_FALSE(info.empty()) << "no version resource, error " << GetLastError();
        ASSERT_TRUE(
            GetFileVersionInfoW(file.c_str(), 0, static_cast<DWORD>(info.size()), info.data()));
        // U.S. English, Unicode.
        EXPECT_EQ(DeclaredTranslation(info), L"040904B0");

        void* fixed = nullptr;
        UINT length = 0;
        ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", &fixed, &length));
        const auto* version = static_cast<const VS_FIXEDFILEINFO*>(fixed);
        EXPECT_EQ(version->dwFileVersionMS, DWORD{QORM_EXPECTED_MAJOR << 16 | QORM_EXPECTED_MINOR});
        EXPECT_EQ(version->dwFileVersionLS, DWORD{QORM_EXPECTED_PATCH << 16});
        EXPECT_EQ(version->dwProductVersionMS, version->dwFileVersionMS);
        EXPECT_EQ(version->dwProductVersionLS, version->dwFileVersionLS);

        const std::wstring name = std::wstring(dll).substr(0, std::wcslen(dll) - 4);
        EXPECT_EQ(VersionString(info, L"FileVersion"), QORM_EXPECTED_VERSION);
        EXPECT_EQ(VersionString(info, L"ProductVersion"), QORM_EXPECTED_VERSION);
        EXPECT_EQ(VersionString(info, L"ProductName"), L"QormSocketPortConfigData");
        EXPECT_EQ(VersionString(info, L"InternalName"), name);
        EXPECT_EQ(VersionString(info, L"OriginalFilename"), dll);
        EXPECT_NE(VersionString(info, L"FileDescription"), L"");
    }
}

// A folder of its own for a copy of the module, beside this test.
class LonelyFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        Remove();
        ASSERT_TRUE(CreateDirectoryW(m_folder.c_str(), nullptr)) << "error " << GetLastError();
        CopyBeside(kModule);
    }

    // Wine keeps the image of a load that failed mapped until the process
    // ends, so the folder may only go in the next run's SetUp.
    void TearDown() override { Remove(); }

    void CopyBeside(const std::wstring& name, const std::wstring& as = {}) const
    {
        const std::wstring to = InFolder(m_folder, as.empty() ? name : as);
        ASSERT_TRUE(CopyFileW(InBuildFolder(name).c_str(), to.c_str(), TRUE))
            << "error " << GetLastError();
    }

    // Looks for the module's imports only beside it and in the system
    // folder, never beside this test, where the build's sibling lies.
    HMODULE Load() const
    {
        return LoadLibraryExW(InFolder(m_folder, kModule).c_str(), nullptr,
                              LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    }

private:
    // The folder holds at most the module and a sibling.
    void Remove() const
    {
        for (const wchar_t* name : {kModule, kSibling})
            DeleteFileW(InFolder(m_folder, name).c_str());
        RemoveDirectoryW(m_folder.c_str());
    }

    const std::wstring m_folder = InBuildFolder(Widen(CurrentTestName()));
};

TEST_F(LonelyFolder, DoesNotLoadWithoutItsSiblingBesideIt)
{
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(Load(), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    EXPECT_FALSE(IsLoaded(kModule));

    // The same copy loads once the sibling lies beside it: nothing else
    // was missing.
    CopyBeside(kSibling);
    const HMODULE module = Load();
    ASSERT_NE(module, nullptr) << "error " << GetLastError();
    EXPECT_TRUE(FreeLibrary(module));
}

// Neither entry callback does work: the module loads and unloads beside a
// sibling whose TrimSpace would end the process.
TEST_F(LonelyFolder, CallsNothingOfItsSiblingToLoadOrUnload)
{
    CopyBeside(L"sibling_that_aborts.dll", kSibling);
    const HMODULE module = Load();
    ASSERT_NE(module, nullptr) << "error " << GetLastError();
    EXPECT_TRUE(FreeLibrary(module));
}

// A DLL under the sibling's name that lacks TrimSpace: the loader refuses
// the module, so the fault shows at load time, not at the first line.
TEST_F(LonelyFolder, DoesNotLoadBesideASiblingWithoutTrimSpace)
{
    if (RunsUnderWine())
        GTEST_SKIP() << "Wine's loader binds an import it cannot find to a stub and loads the "
                        "module, where Windows refuses it; WindowsModule.Files checks that the "
                        "module imports TrimSpace from QormDevService.dll by name";
    CopyBeside(L"sibling_without_trim.dll", kSibling);
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(Load(), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    EXPECT_FALSE(IsLoaded(kModule));
}

} // namespace
