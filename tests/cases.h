// A table of cases run as tests of their own: each case on a fresh fixture,
// named after the case (Suite.Test/its_name, so --gtest_filter runs it alone),
// and every failure in it traced with the case's inputs as its PrintTo prints
// them.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

// s as a test name: its letters and digits, every other run of characters one '_'.
inline std::string test_name(std::string_view s) {
    std::string out;
    for (char ch : s) {
        if (std::isalnum(static_cast<unsigned char>(ch)))
            out += ch;
        else if (!out.empty() && out.back() != '_')
            out += '_';
    }
    if (!out.empty() && out.back() == '_') out.pop_back();
    return out;
}

// Text as a C string literal shows it, UTF-8 left readable.
inline std::string quoted(std::string_view s) {
    std::string out = "\"";
    for (char ch : s) {
        const auto u = static_cast<unsigned char>(ch);
        if (ch == '\n')
            out += "\\n";
        else if (ch == '\t')
            out += "\\t";
        else if (ch == '"' || ch == '\\')
            out += std::string("\\") + ch;
        else if (u < 0x20 || u == 0x7F) {
            const char* hex = "0123456789ABCDEF";
            out += std::string("\\x") + hex[u >> 4] + hex[u & 15];
        } else
            out += ch;
    }
    return out + "\"";
}

// A case's name, that its test is named after.
template <class Case> std::string name_of(const Case& c) {
    return c.name;
}
// A case of two tables: both names.
template <class A, class B> std::string name_of(const std::tuple<A, B>& c) {
    return name_of(std::get<0>(c)) + ", " + name_of(std::get<1>(c));
}

// The name generator of INSTANTIATE_TEST_SUITE_P.
struct CaseName {
    template <class Case> std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        return test_name(name_of(info.param));
    }
};

// Fixture with the case as its parameter.
template <class Fixture, class Case>
class CaseOf : public Fixture, public ::testing::WithParamInterface<Case> {
  protected:
    void SetUp() override {
        trace_.emplace(__FILE__, __LINE__, "case " + ::testing::PrintToString(this->GetParam()));
        Fixture::SetUp();
    }
    void TearDown() override {
        Fixture::TearDown();
        trace_.reset();
    }

  private:
    std::optional<::testing::ScopedTrace> trace_;
};
