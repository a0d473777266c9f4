// The module as the Windows loader sees it: loading, unloading and the
// sibling it cannot load without. Nothing of the project is linked in, so
// neither the module nor its sibling is in the process before a test loads
// it.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

const wchar_t kModule[] = L"QormSocketPortConfigData.dll";
const wchar_t kSibling[] = L"QormDevService.dll";

// The folder of this test, where the build puts both libraries.
fs::path BuildFolder()
{
    std::wstring path(MAX_PATH, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    return fs::path(path).parent_path();
}

bool IsLoaded(const wchar_t* name)
{
    return GetModuleHandleW(name) != nullptr;
}

TEST(WindowsModule, LoadsAndUnloadsWithNoMessageMade)
{
    ASSERT_FALSE(IsLoaded(kModule));
    const HMODULE module = LoadLibraryW((BuildFolder() / kModule).c_str());
    ASSERT_NE(module, nullptr) << "error " << GetLastError();
    EXPECT_TRUE(IsLoaded(kSibling)) << "the sibling is bound at load time";
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_FALSE(IsLoaded(kModule));
    EXPECT_FALSE(IsLoaded(kSibling));
}

// A folder of its own for a copy of the module, beside this test.
class LonelyFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::remove_all(m_folder);
        fs::create_directory(m_folder);
        fs::copy_file(BuildFolder() / kModule, m_folder / kModule);
    }

    // Wine keeps the image of a load that failed mapped until the process
    // ends, so the folder may only go in the next run's SetUp.
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }

    // Looks for the module's imports only beside it and in the system
    // folder, never beside this test, where the build's sibling lies.
    HMODULE Load() const
    {
        return LoadLibraryExW((m_folder / kModule).c_str(), nullptr,
                              LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    }

    const fs::path m_folder = BuildFolder() / "lonely";
};

TEST_F(LonelyFolder, DoesNotLoadWithoutItsSiblingBesideIt)
{
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(Load(), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    EXPECT_FALSE(IsLoaded(kModule));

    // The same copy loads once the sibling lies beside it: nothing else
    // was missing.
    fs::copy_file(BuildFolder() / kSibling, m_folder / kSibling);
    const HMODULE module = Load();
    ASSERT_NE(module, nullptr) << "error " << GetLastError();
    EXPECT_TRUE(FreeLibrary(module));
}

} // namespace
