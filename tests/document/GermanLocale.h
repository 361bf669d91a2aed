#pragma once
// A German numeric locale (decimal comma) for tests that check that numbers
// are written and read the same under any locale.

#include <clocale>
#include <locale>
#include <string>

// A numeric facet with the German decimal comma, for a global C++ locale that
// needs no installed system locale.
struct CCommaNumpunct : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

// Puts the C++ global locale and, when one is installed, a C locale with a
// decimal comma in place for the lifetime of the object.
class CGermanLocale {
public:
    explicit CGermanLocale(bool wantCLocale) : m_previousCpp(std::locale()) {
        std::locale::global(std::locale(std::locale::classic(), new CCommaNumpunct));
        if (wantCLocale) {
            m_previousC = std::setlocale(LC_NUMERIC, nullptr);
            for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"}) {
                if (std::setlocale(LC_NUMERIC, name) != nullptr) {
                    m_cLocaleSet = true;
                    break;
                }
            }
        }
    }
    ~CGermanLocale() {
        if (m_cLocaleSet) std::setlocale(LC_NUMERIC, m_previousC.c_str());
        std::locale::global(m_previousCpp);
    }
    bool CLocaleSet() const { return m_cLocaleSet; }

private:
    std::locale m_previousCpp;
    std::string m_previousC;
    bool m_cLocaleSet = false;
};
