// A global locale installed for the length of a scope, and one whose
// integers carry thousands separators, for the tests of the conversions that
// follow the global locale.
#ifndef QORM_TESTS_GLOBALLOCALE_H
#define QORM_TESTS_GLOBALLOCALE_H

#include <locale>
#include <string>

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

#endif
