#pragma once

// A process locale whose decimal separator is a comma, for the tests that guard number reading
// and writing against it (a German locale once stopped "1.5" at the point).

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

// Switches the given locale category to a comma-decimal locale for its lifetime and puts the
// previous one back when it goes, also when an assertion in between ends the test early.
class ScopedCommaLocale
{
public:
    explicit ScopedCommaLocale(int category)
        : m_category(category)
    {
        const char* previous = std::setlocale(category, nullptr);
        m_previous = previous ? previous : "C";
        for (const char* name : { "de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8" }) {
            if (std::setlocale(category, name)) {
                m_active = true;
                break;
            }
        }
    }
    ~ScopedCommaLocale() { std::setlocale(m_category, m_previous.c_str()); }
    ScopedCommaLocale(const ScopedCommaLocale&) = delete;
    ScopedCommaLocale& operator=(const ScopedCommaLocale&) = delete;

    bool Active() const { return m_active; }

private:
    int m_category;
    std::string m_previous;
    bool m_active = false;
};

// Where no comma locale is installed the guard cannot run: at the desk that is a skip; on CI,
// whose set-up installs one, it is a failure, so the guard never goes quiet there.
#define REQUIRE_COMMA_LOCALE(locale)                                                               \
    do {                                                                                           \
        if (!(locale).Active()) {                                                                  \
            if (std::getenv("CI") != nullptr)                                                      \
                FAIL() << "no comma-decimal locale (de_DE.UTF-8) installed on CI";                 \
            GTEST_SKIP() << "no comma-decimal locale (de_DE.UTF-8) installed";                     \
        }                                                                                          \
    } while (false)
