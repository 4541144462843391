// Messages of our own in the person's language: which language a POSIX
// environment asks for, and the texts as po/ru.po gives them.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "cases.h"
#include "platform/language.h"

namespace {

using platform::Language;

// A null pointer stands for a variable that is not set and "" for one set to nothing; the table
// has rows for both.
struct Environment {
    const char* name;
    const char* language; // LANGUAGE
    const char* lc_all;
    const char* lc_messages;
    const char* lang;
    Language expected;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in the namespace of Environment.
void PrintTo(const Environment& e, std::ostream* os) {
    // Null must be caught here, as streaming a null char pointer is undefined; the quotes keep an
    // empty value distinct from an unset one.
    const auto show = [](const char* v) { return v ? quoted(v) : std::string("unset"); };
    *os << e.name << ": LANGUAGE " << show(e.language) << ", LC_ALL " << show(e.lc_all)
        << ", LC_MESSAGES " << show(e.lc_messages) << ", LANG " << show(e.lang);
}

constexpr Language en = Language::English, ru = Language::Russian;

// The first non-empty of LC_ALL, LC_MESSAGES and LANG decides the locale. LANGUAGE may then
// override it, unless that locale is C or there is none. With "de:fr:ru" over en_US.UTF-8, de and
// fr are passed over and ru gives Russian.
const Environment environments[] = {
    {"nothing set", nullptr, nullptr, nullptr, nullptr, en},
    {"LANG ru_RU.UTF-8", nullptr, nullptr, nullptr, "ru_RU.UTF-8", ru},
    {"LANG ru alone", nullptr, nullptr, nullptr, "ru", ru},
    {"LANG ru_UA.KOI8-U", nullptr, nullptr, nullptr, "ru_UA.KOI8-U", ru},
    {"LANG en_US.UTF-8", nullptr, nullptr, nullptr, "en_US.UTF-8", en},
    {"LANG de_DE.UTF-8", nullptr, nullptr, nullptr, "de_DE.UTF-8", en},
    {"LANG rue_UA, another language", nullptr, nullptr, nullptr, "rue_UA.UTF-8", en},
    {"LC_ALL C over a Russian LANG", nullptr, "C", nullptr, "ru_RU.UTF-8", en},
    {"LC_ALL C.UTF-8 over a Russian LANG", nullptr, "C.UTF-8", nullptr, "ru_RU.UTF-8", en},
    {"LC_ALL POSIX over a Russian LANG", nullptr, "POSIX", nullptr, "ru_RU.UTF-8", en},
    {"LC_ALL Russian over LC_MESSAGES English", nullptr, "ru_RU.UTF-8", "en_US.UTF-8", nullptr, ru},
    {"LC_MESSAGES Russian over LANG English", nullptr, nullptr, "ru_RU.UTF-8", "en_US.UTF-8", ru},
    {"LC_MESSAGES English over LANG Russian", nullptr, nullptr, "en_GB.UTF-8", "ru_RU.UTF-8", en},
    {"LC_MESSAGES C over LANG Russian", nullptr, nullptr, "C", "ru_RU.UTF-8", en},
    {"empty LC_ALL and LC_MESSAGES are unset", nullptr, "", "", "ru_RU.UTF-8", ru},
    {"empty LANG", nullptr, nullptr, nullptr, "", en},
    {"LANGUAGE ru before an English locale", "ru:en", nullptr, nullptr, "en_US.UTF-8", ru},
    {"LANGUAGE en before a Russian locale", "en_GB:ru", nullptr, nullptr, "ru_RU.UTF-8", en},
    {"LANGUAGE skips languages there are no texts in", "de:fr:ru", nullptr, nullptr, "en_US.UTF-8",
     ru},
    {"LANGUAGE with none of ours leaves the locale's", "de:fr", nullptr, nullptr, "ru_RU.UTF-8",
     ru},
    {"LANGUAGE with an empty item", ":ru_RU", nullptr, nullptr, "de_DE.UTF-8", ru},
    {"LANGUAGE empty", "", nullptr, nullptr, "ru_RU.UTF-8", ru},
    {"LANGUAGE ignored in the C locale", "ru", "C.UTF-8", nullptr, nullptr, en},
    {"LANGUAGE ignored with no locale set", "ru", nullptr, nullptr, nullptr, en},
};

// The function under test gets the four values as arguments, so the fixture has no process
// environment to set or restore.
class Afresh : public ::testing::Test {};
using PosixLanguage = CaseOf<Afresh, Environment>;

TEST_P(PosixLanguage, IsGettexts) {
    const Environment& e = GetParam();
    // All four arguments are plain strings, so a swapped pair would still compile; keep the order
    // LANGUAGE, LC_ALL, LC_MESSAGES, LANG.
    EXPECT_EQ(platform::posix_language(e.language, e.lc_all, e.lc_messages, e.lang), e.expected);
}

INSTANTIATE_TEST_SUITE_P(, PosixLanguage, ::testing::ValuesIn(environments), CaseName{});

TEST(Messages, AreTheCataloguesTextsWithTheirPlacesFilled) {
    // EXPECT_STREQ compares the characters, where EXPECT_EQ on two char pointers would compare
    // addresses.
    EXPECT_STREQ(platform::tr("Plotter", ru), "Графопостроитель");
    EXPECT_STREQ(platform::tr("Plotter", en), "Plotter");
    // The English text is also what the Russian one is looked up by, so it must match the
    // catalogue's entry exactly, dash included.
    constexpr const char* ended = "%s — the program has ended with exit code %s";
    // Items go into the places from left to right, and numbers are passed as text.
    EXPECT_EQ(platform::fill(platform::tr(ended, ru), {"Графопостроитель", "255"}),
              "Графопостроитель — программа завершилась с кодом 255");
    EXPECT_EQ(platform::fill(platform::tr(ended, en), {"Plotter", "106"}),
              "Plotter — the program has ended with exit code 106");
    // The scripted backend speaks English whatever the machine is set to.
    EXPECT_EQ(platform::tr("picture saved as %s", std::string("/tmp/a%s.png")),
              "picture saved as /tmp/a%s.png");
}

TEST(Messages, FillTakesPercentSignsAndShortLists) {
    // "%%" gives one percent sign and uses up no item, so "x" is still there for "%s".
    EXPECT_EQ(platform::fill("100%% of %s", {"x"}), "100% of x");
    // A place with no item left becomes empty, and the space before it stays.
    EXPECT_EQ(platform::fill("%s and %s", {"one"}), "one and ");
    // "%d" and a lone "%" at the end are copied unchanged, and the unused "x" is dropped.
    EXPECT_EQ(platform::fill("%d stays, %", {"x"}), "%d stays, %");
}

} // namespace
