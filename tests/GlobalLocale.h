// A global locale installed for the length of a scope, and the locales
// that the tests of the conversions, which follow the global locale, run
// under: those that write and read an int as the classic one does, and
// facets that make a locale write or read it some other way.
#ifndef QORM_TESTS_GLOBALLOCALE_H
#define QORM_TESTS_GLOBALLOCALE_H

#include <iostream>
#include <locale>
#include <stdexcept>
#include <string>
#include <vector>

class GlobalLocale {
public:
    explicit GlobalLocale(const std::locale& locale) : m_previous(std::locale::global(locale)) {}
    ~GlobalLocale() { std::locale::global(m_previous); }
    GlobalLocale(const GlobalLocale&) = delete;
    GlobalLocale& operator=(const GlobalLocale&) = delete;

private:
    std::locale m_previous;
};

struct ThousandsGrouping : std::numpunct<wchar_t> {
    wchar_t do_thousands_sep() const override { return L','; }
    std::string do_grouping() const override { return "\3"; }
};

// A host's own numpunct that changes nothing an int is written with.
struct HostNumpunct : std::numpunct<wchar_t> {
    std::wstring do_truename() const override { return L"yes"; }
};

struct NamedLocale {
    std::string name;
    std::locale locale;
};

// The installed locale `name`, if there is one, added to `locales`.
inline void AddIfInstalled(std::vector<NamedLocale>& locales, const char* name)
{
    try {
        locales.push_back({name, std::locale(name)});
    } catch (const std::runtime_error&) {
        std::cout << "locale " << name << " is not installed: left out\n";
    }
}

// The global locales under which an int's text is the classic locale's.
inline std::vector<NamedLocale> PlainDecimalLocales()
{
    std::vector<NamedLocale> locales{
        {"classic", std::locale::classic()},
        {"classic with the standard numpunct",
         std::locale(std::locale::classic(), new std::numpunct<wchar_t>)},
        {"classic with a host's numpunct", std::locale(std::locale::classic(), new HostNumpunct)},
    };
    AddIfInstalled(locales, "C.UTF-8");
    return locales;
}

#endif
