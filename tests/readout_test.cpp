// The cursor readout: its two tables and the main loop's readout step.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "app/readoutstep.h"
#include "cases.h"
#include "fresh.h"
#include "mouse/mouse.h"
#include "pixels.h"
#include "platform/backends/headless.h"
#include "platform/graph.h"
#include "readout/readout.h"

namespace {

struct LabelCase {
    int pixel;
    std::string_view label;
};

TEST(ReadoutTables, XLabelsRoundHalfAwayFromZeroAroundColumn318) {
    const LabelCase cases[] = {
        {313, "-1"}, {314, "0"},  {318, "0"}, {319, "0"}, {322, "0"}, {323, "1"},  {329, "1"},
        {330, "1"},  {309, "-1"}, {1, "-32"}, {3, "-32"}, {4, "-31"}, {633, "32"}, {635, "32"},
        {632, "31"}, {0, ""},     {636, ""},  {639, ""},  {-1, ""},
    };
    for (const LabelCase& c : cases)
        EXPECT_EQ(xlabel(static_cast<std::int16_t>(c.pixel)), c.label) << "column " << c.pixel;
}

TEST(ReadoutTables, YLabelsRoundHalfAwayFromZeroAroundRow240) {
    const LabelCase cases[] = {
        {235, "1"},   {236, "0"},   {239, "0"}, {240, "0"}, {244, "0"}, {245, "-1"},
        {229, "1"},   {250, "-1"},  {1, "24"},  {5, "24"},  {6, "23"},  {475, "-24"},
        {480, "-24"}, {474, "-23"}, {0, ""},    {481, ""},  {-1, ""},
    };
    for (const LabelCase& c : cases)
        EXPECT_EQ(ylabel(static_cast<std::int16_t>(c.pixel)), c.label) << "row " << c.pixel;
}

std::string negated(std::string_view label) {
    if (label == "0") return "0";
    if (!label.empty() && label[0] == '-') return std::string(label.substr(1));
    return "-" + std::string(label);
}

// Every run has the right length when each table mirrors itself.
TEST(ReadoutTables, MirrorAboutTheirZero) {
    for (int p = 1; p <= 635; ++p)
        ASSERT_EQ(xlabel(static_cast<std::int16_t>(p)),
                  negated(xlabel(static_cast<std::int16_t>(636 - p))))
            << "column " << p;
    for (int p = 1; p <= 479; ++p)
        ASSERT_EQ(ylabel(static_cast<std::int16_t>(p)),
                  negated(ylabel(static_cast<std::int16_t>(480 - p))))
            << "row " << p;
}

// The brown pixels of an 8-row strip, '#' for brown, row after row.
std::string strip(int x, int y, int width) {
    std::string s;
    for (int r = y; r < y + 8; ++r) {
        for (int c = x; c < x + width; ++c) s += getpixel(c, r) == brown ? '#' : '.';
        s += '\n';
    }
    return s;
}

// What a panel repaint leaves for the step, from a fresh start: brown on solid blue.
void repainted() {
    start_afresh();
    std::int16_t driver = 0, mode = 0;
    initgraph(driver, mode, "");
    setbkcolor(blue);
    settextstyle(0, 0, 1);
    setcolor(brown);
    setfillstyle(solidfill, blue);
    showmouse();
    // Waits that find no input run out instead of ending the test.
    headless::on_idle([] {});
}

class ReadoutStep : public Afresh {
  protected:
    void SetUp() override { repainted(); }

    // The readout line as it should read, drawn on a clear part of the screen.
    static std::string expected(std::string_view x, std::string_view y) {
        outtextxy(0, 300, "x=");
        outtextxy(15, 300, x);
        outtextxy(40, 300, "y=");
        outtextxy(55, 300, y);
        std::string s = strip(0, 300, 96);
        bar(0, 300, 95, 307);
        return s;
    }
};

TEST_F(ReadoutStep, ShowsTheCursorsFieldUnitsWithoutStaleDigits) {
    headless::move(329, 345);
    headless::press();
    readoutstep();
    std::string first = strip(0, 110, 96);
    EXPECT_EQ(first, expected("1", "-11"));

    headless::move(329, 300);
    readoutstep();
    std::string second = strip(0, 110, 96);
    EXPECT_EQ(second, expected("1", "-6"));
    EXPECT_EQ(getpixel(78, 120), blue) << "blanked through column 78";
    EXPECT_EQ(getpixel(79, 120), black);
}

struct FieldCase {
    const char* name;
    int x, y;
    bool drawn;
};

void PrintTo(const FieldCase& c, std::ostream* os) {
    *os << c.name << ": pressed at (" << c.x << ", " << c.y << "), "
        << (c.drawn ? "drawn" : "not drawn");
}

const FieldCase field_edges[] = {
    {"top-left corner of the field", 50, 50, true},
    {"bottom-right corner of the field", 589, 429, true},
    {"left of the field", 49, 200, false},
    {"right of the field", 590, 200, false},
    {"below the field", 300, 430, false},
};

using ReadoutStepAt = CaseOf<ReadoutStep, FieldCase>;

TEST_P(ReadoutStepAt, RunsOnlyInsideTheField) {
    const FieldCase& c = GetParam();
    headless::move(c.x, c.y);
    headless::press();
    readoutstep();
    EXPECT_EQ(count(blue, {0, 110, 78, 120}) > 0, c.drawn) << "the readout's bar";
}

INSTANTIATE_TEST_SUITE_P(, ReadoutStepAt, ::testing::ValuesIn(field_edges), CaseName{});

// The step samples the button four times; a release moved earlier one query at a
// time passes through each of them. Later samples see it first. The queries are
// answered here, as the driver shows a release only between steps of drawing.
TEST_F(ReadoutStep, ButtonReleasedDuringTheStepLeavesCaptionsWithoutNumbers) {
    std::string outcomes;
    for (int held = 20; held >= 0; --held) {
        repainted();
        int queries = 0;
        mousehook::fake = [&](registers& r) {
            if (r.ax != 3) return;
            r.bx = queries++ < held ? 1 : 0;
            r.cx = 329;
            r.dx = 345;
        };
        readoutstep();
        bool bar = count(blue, {0, 110, 78, 120}) > 0;
        bool captions = count(brown, {0, 110, 14, 117}) > 0 && count(brown, {40, 110, 54, 117}) > 0;
        bool xnumber = count(brown, {16, 110, 38, 117}) > 0;
        bool ynumber = count(brown, {56, 110, 78, 117}) > 0;
        char outcome = '?';
        if (!bar && !captions && !xnumber && !ynumber) outcome = 'N'; // nothing at all
        if (bar && captions && !xnumber && !ynumber) outcome = 'C';   // "x=" "y=" alone
        if (bar && captions && xnumber && !ynumber) outcome = 'X';    // "y=" without number
        if (bar && captions && xnumber && ynumber) outcome = 'B';     // both numbers
        if (outcomes.empty() || outcomes.back() != outcome) outcomes += outcome;
    }
    EXPECT_EQ(outcomes, "BXCN");
}

} // namespace
