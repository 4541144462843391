// The command line: --help and --version answer and end, anything else is a
// mistake with exit code 2, nothing at all runs the program.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cases.h"
#include "fresh.h"
#include "platform/backends/headless.h"
#include "platform/command_line.h"

namespace {

// The scripted backend speaks English; the Russian texts are the catalogue's
// (the window test command_line.sh runs them under a Russian locale).
struct CommandCase {
    const char* name;
    std::vector<std::string> args;
    int code;
    const char* out; // what standard output begins with ("" nothing at all)
    const char* err; // what standard error begins with
};

void PrintTo(const CommandCase& c, std::ostream* os) {
    *os << c.name << ", ends with " << c.code;
}

const CommandCase commands[] = {
    {"--help",
     {"--help"},
     0,
     "Usage: plotter [--help | --version] [--scale=whole|fill]\nAn interactive",
     ""},
    {"--version", {"--version"}, 0, "plotter " PLOTTER_VERSION_TEXT "\n", ""},
    {"an unknown option",
     {"-x"},
     2,
     "",
     "plotter: unknown option '-x'\nUsage: plotter [--help | --version] "
     "[--scale=whole|fill]\nMore: plotter --help\n"},
    {"an argument after --help", {"--help", "more"}, 2, "", "plotter: unknown option 'more'\n"},
    {"--version beside a scale", {"--scale=whole", "--version"}, 0, "plotter ", ""},
    {"a scale of no such kind", {"--scale=big"}, 2, "", "plotter: unknown option '--scale=big'\n"},
    {"--version twice", {"--version", "--version"}, 2, "", "plotter: unknown option '--version'\n"},
};

using CommandLine = CaseOf<Afresh, CommandCase>;

TEST_P(CommandLine, AnswersAndEnds) {
    const CommandCase& c = GetParam();
    std::vector<std::string> args = c.args;
    std::vector<char*> argv{const_cast<char*>("plotter")};
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    EXPECT_EQ(headless::run([&] {
                  take_command_line(static_cast<int>(argv.size() - 1), argv.data());
                  ADD_FAILURE() << "returned";
              }),
              c.code);
    const std::string out = headless::stdout_text(), err = headless::stderr_text();
    EXPECT_EQ(out.rfind(c.out, 0), 0u) << out;
    EXPECT_EQ(err.rfind(c.err, 0), 0u) << err;
    EXPECT_EQ(out.empty(), *c.out == 0);
    EXPECT_EQ(err.empty(), *c.err == 0);
}

INSTANTIATE_TEST_SUITE_P(, CommandLine, ::testing::ValuesIn(commands), CaseName{});

TEST(CommandLineNone, RunsTheProgram) {
    start_afresh();
    char name[] = "plotter";
    char* argv[] = {name, nullptr};
    take_command_line(1, argv);
    EXPECT_EQ(headless::stdout_text(), "");
    EXPECT_EQ(headless::stderr_text(), "");
}

} // namespace
