// The built module as the loader and a host's linker see it: what it
// exports, what it needs, how it binds, and that it loads only beside its
// sibling.
#include <gtest/gtest.h>

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <typeinfo>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct CommandResult {
    int status;
    std::string output;
};

CommandResult RunCommand(const std::string& command)
{
    CommandResult result{-1, {}};
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return result;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        result.output.append(buffer, n);
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string Quoted(const fs::path& path)
{
    return "'" + path.string() + "'";
}

std::string Demangled(const std::string& symbol)
{
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> name(
        abi::__cxa_demangle(symbol.c_str(), nullptr, nullptr, &status), &std::free);
    return status == 0 ? name.get() : symbol;
}

std::vector<std::string> DefinedDynamicSymbols(const fs::path& module)
{
    const CommandResult nm = RunCommand("nm -D --defined-only -j " + Quoted(module));
    EXPECT_EQ(nm.status, 0) << nm.output;
    std::vector<std::string> symbols;
    std::istringstream lines(nm.output);
    for (std::string line; std::getline(lines, line);)
        symbols.push_back(line);
    return symbols;
}

std::string DynamicSection(const fs::path& module)
{
    const CommandResult readelf = RunCommand("readelf -d -W " + Quoted(module));
    EXPECT_EQ(readelf.status, 0) << readelf.output;
    return readelf.output;
}

// The exported surface, from its one list.
std::set<std::string> ExportedMembers()
{
    std::ifstream list(QORM_EXPORTED_MEMBERS_FILE);
    EXPECT_TRUE(list.is_open()) << QORM_EXPORTED_MEMBERS_FILE;
    std::set<std::string> members;
    for (std::string line; std::getline(list, line);)
        if (!line.empty() && line[0] != '#')
            members.insert(line);
    return members;
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
}

// A demangled member as the list writes it: the standard types by their
// short names, spelt as this build spells them (the checked standard library
// has a vector of its own), and without the tag of the C++11 string ABI.
std::string AsListed(std::string member)
{
    static const std::string kList = Demangled(typeid(std::vector<std::wstring>).name());
    static const std::string kText = Demangled(typeid(std::wstring).name());
    ReplaceAll(member, kList, "std::vector<std::wstring>");
    ReplaceAll(member, kText, "std::wstring");
    ReplaceAll(member, "[abi:cxx11]", "");
    return member;
}

// A folder of its own for one test, removed afterwards.
class ScratchFolder {
public:
    ScratchFolder()
        : m_path(fs::temp_directory_path() /
                 ("qorm-module-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name()))
    {
        fs::remove_all(m_path);
        fs::create_directories(m_path);
    }
    ~ScratchFolder() { fs::remove_all(m_path); }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // Copies `file` in under the name the loader looks for.
    fs::path Add(const fs::path& file, const std::string& name) const
    {
        fs::copy_file(file, m_path / name);
        return m_path / name;
    }

private:
    fs::path m_path;
};

const fs::path kModule = QORM_MODULE_FILE;
const fs::path kSibling = QORM_SIBLING_FILE;

// A constructor or the destructor is one member that a compiler calls in two
// forms: complete-object (C1, D1) for a whole message and base-object (C2,
// D2) for a message inside a host's derived class. Both demangle alike. The
// form follows the class's length-prefixed name, whatever the class.
std::string ConstructionForm(const std::string& symbol)
{
    std::smatch name;
    static const std::regex kClass("^_ZN4qorm([0-9]+)");
    if (!std::regex_search(symbol, name, kClass))
        return "";
    const std::size_t at = name.length(0) + std::stoul(name[1].str());
    const std::string form = at < symbol.size() ? symbol.substr(at, 3) : "";
    static const std::set<std::string> kForms{"C1E", "C2E", "D1E", "D2E"};
    return kForms.count(form) != 0 ? form.substr(0, 2) : "";
}

TEST(Module, ExportsEachMemberOfBothClassesInEveryFormCalled)
{
    std::map<std::string, std::multiset<std::string>> formsOfMember;
    for (const std::string& symbol : DefinedDynamicSymbols(kModule))
        formsOfMember[AsListed(Demangled(symbol))].insert(ConstructionForm(symbol));

    std::set<std::string> members;
    for (const auto& [member, forms] : formsOfMember) {
        members.insert(member);
        const bool constructor = forms.count("C1") + forms.count("C2") > 0;
        const bool destructor = forms.count("D1") + forms.count("D2") > 0;
        const std::multiset<std::string> expected =
            constructor  ? std::multiset<std::string>{"C1", "C2"}
            : destructor ? std::multiset<std::string>{"D1", "D2"}
                         : std::multiset<std::string>{""};
        EXPECT_EQ(forms, expected) << member;
    }
    EXPECT_EQ(members, ExportedMembers());
}

TEST(Module, NeedsItsSiblingAndFindsItBesideItself)
{
    const std::string dynamic = DynamicSection(kModule);
    EXPECT_NE(dynamic.find("Shared library: [" QORM_SIBLING_SONAME "]"), std::string::npos)
        << dynamic;
    EXPECT_NE(dynamic.find("Library soname: [" QORM_MODULE_SONAME "]"), std::string::npos)
        << dynamic;
    EXPECT_NE(dynamic.find("Library runpath: [$ORIGIN]"), std::string::npos) << dynamic;
}

// Both libraries bind every import when they are loaded, so that their
// relocations can be made read-only before any of their code runs.
TEST(Module, BothLibrariesBindEverythingAtLoad)
{
    for (const fs::path& library : {kModule, kSibling}) {
        const std::string dynamic = DynamicSection(library);
        EXPECT_NE(dynamic.find("BIND_NOW"), std::string::npos) << library << dynamic;
    }
}

// What the toolchain's start-up code, the dynamic linker and the exception
// machinery place in every shared object. Coverage builds add libgcov's
// own data and leave this test out.
bool IsToolchainSymbol(const std::string& name)
{
    static const char* const kNames[] = {
        "_DYNAMIC", "_GLOBAL_OFFSET_TABLE_", "__TMC_END__", "__dso_handle", "completed.0",
    };
    for (const char* known : kNames)
        if (name == known)
            return true;
    if (name.rfind("DW.ref.", 0) == 0)
        return true;
    // Run-time type information is constant: UndefinedBehaviorSanitizer's
    // check of each virtual call makes it for the standard library's
    // classes whose virtual functions the module calls inline.
    if (name.rfind("_ZTI", 0) == 0 || name.rfind("_ZTS", 0) == 0)
        return true;
    return name.size() > 12 && name.compare(name.size() - 12, 12, "_array_entry") == 0;
}

TEST(Module, HoldsNoDataOfItsOwn)
{
#if defined(__has_feature)
#  if __has_feature(address_sanitizer)
    GTEST_SKIP() << "clang's AddressSanitizer gives every library it instruments data of its own";
#  endif
#endif
#if defined(QORM_COVERAGE_BUILD)
    GTEST_SKIP() << "a coverage build gives the module libgcov's counters and data";
#endif
#if defined(_GLIBCXX_DEBUG)
    GTEST_SKIP() << "the checked standard library places data of its own in every library that "
                    "uses its containers";
#endif
    // A global or static object, thread-local ones included, shows as a
    // writable data symbol; one with a constructor also brings a static
    // initialisation function.
    const CommandResult nm = RunCommand("nm --defined-only " + Quoted(kModule));
    ASSERT_EQ(nm.status, 0) << nm.output;
    std::istringstream lines(nm.output);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string address, type, name;
        fields >> address >> type >> name;
        const bool writable = std::string("dDbBvVuGgSs").find(type) != std::string::npos;
        EXPECT_FALSE(writable && !IsToolchainSymbol(name)) << Demangled(name);
        EXPECT_EQ(name.rfind("_GLOBAL__sub_I_", 0), std::string::npos) << name;
    }
    const CommandResult headers = RunCommand("readelf -l -W " + Quoted(kModule));
    EXPECT_EQ(headers.output.find(" TLS "), std::string::npos) << headers.output;
}

// Loads a copy of the module in a process and a folder of its own, beside
// `sibling` under the sibling's SONAME, or alone when `sibling` is empty.
CommandResult LoadCopyBeside(const fs::path& sibling)
{
    const ScratchFolder folder;
    const fs::path module = folder.Add(kModule, QORM_MODULE_SONAME);
    if (!sibling.empty())
        folder.Add(sibling, QORM_SIBLING_SONAME);
    return RunCommand(Quoted(LOAD_MODULE_PROGRAM) + " " + Quoted(module));
}

TEST(Module, LoadsAndUnloadsBesideItsSibling)
{
    const CommandResult load = LoadCopyBeside(kSibling);
    EXPECT_EQ(load.status, 0) << load.output;
}

// Loading and unloading do no work: nothing of the sibling is called.
TEST(Module, CallsNothingOfItsSiblingToLoadOrUnload)
{
    const CommandResult load = LoadCopyBeside(QORM_SIBLING_THAT_ABORTS_FILE);
    EXPECT_EQ(load.status, 0) << load.output;
}

TEST(Module, DoesNotLoadWithoutItsSibling)
{
    const CommandResult load = LoadCopyBeside({});
    EXPECT_EQ(load.status, 1) << load.output;
    EXPECT_NE(load.output.find(QORM_SIBLING_SONAME), std::string::npos) << load.output;
}

TEST(Module, DoesNotLoadBesideASiblingWithoutTrimSpace)
{
    const CommandResult load = LoadCopyBeside(QORM_SIBLING_WITHOUT_TRIM_FILE);
    EXPECT_EQ(load.status, 1) << load.output;
    EXPECT_NE(load.output.find("TrimSpace"), std::string::npos) << load.output;
}

} // namespace
