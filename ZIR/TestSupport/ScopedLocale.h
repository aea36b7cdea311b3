#pragma once
// A German locale (decimal comma) for the life of the object, process-wide
// in C and C++; the C locale comes back at the end. Ok() is false where the
// machine has no such locale, and the tests that need it skip.

#include <clocale>
#include <locale>
#include <string>

namespace TorvaTest {

class ScopedGermanLocale
{
public:
    ScopedGermanLocale()
    {
        m_old = std::setlocale(LC_ALL, nullptr);
        m_ok = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
        if (m_ok) std::locale::global(std::locale("de_DE.UTF-8"));
    }
    ~ScopedGermanLocale()
    {
        std::setlocale(LC_ALL, m_old.c_str());
        std::locale::global(std::locale::classic());
    }
    ScopedGermanLocale(const ScopedGermanLocale&) = delete;
    ScopedGermanLocale& operator=(const ScopedGermanLocale&) = delete;
    bool Ok() const { return m_ok; }

private:
    std::string m_old;
    bool m_ok = false;
};

} // namespace TorvaTest
