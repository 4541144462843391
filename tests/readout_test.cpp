// The cursor readout: its two tables and the main loop's readout step.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "app/readoutstep.h"
#include "platform/backends/headless.h"
#include "mouse/mouse.h"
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

struct Rect {
    int left, top, right, bottom;
};

bool any(int color, Rect r) {
    for (int y = r.top; y <= r.bottom; ++y)
        for (int x = r.left; x <= r.right; ++x)
            if (getpixel(x, y) == color) return true;
    return false;
}

// The brown pixels of an 8-row strip, '#' for brown, row after row.
std::string strip(int x, int y, int width) {
    std::string s;
    for (int r = y; r < y + 8; ++r) {
        for (int c = x; c < x + width; ++c) s += getpixel(c, r) == 6 ? '#' : '.';
        s += '\n';
    }
    return s;
}

class ReadoutStep : public ::testing::Test {
  protected:
    // What a panel repaint leaves for the step: brown on solid blue.
    void SetUp() override {
        headless::reset();
        std::int16_t driver = 0, mode = 0;
        initgraph(driver, mode, "");
        setbkcolor(1);
        settextstyle(0, 0, 1);
        setcolor(6);
        setfillstyle(1, 1);
        showmouse();
        // Waits that find no input run out instead of ending the test.
        headless::on_idle([] {});
    }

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
    EXPECT_EQ(getpixel(78, 120), 1) << "blanked through column 78";
    EXPECT_EQ(getpixel(79, 120), 0);
}

struct FieldCase {
    int x, y;
    bool drawn;
};

TEST_F(ReadoutStep, RunsOnlyInsideTheField) {
    const FieldCase cases[] = {
        {50, 50, true}, {589, 429, true}, {49, 200, false}, {590, 200, false}, {300, 430, false},
    };
    for (const FieldCase& c : cases) {
        SetUp();
        headless::move(c.x, c.y);
        headless::press();
        readoutstep();
        EXPECT_EQ(any(1, {0, 110, 78, 120}), c.drawn) << c.x << "," << c.y;
    }
}

// The step samples the button four times; a release moved earlier one query at a
// time passes through each of them. Later samples see it first.
TEST_F(ReadoutStep, ButtonReleasedDuringTheStepLeavesCaptionsWithoutNumbers) {
    std::string outcomes;
    for (int burn = 0; burn < 1000 && (outcomes.empty() || outcomes.back() != 'N'); ++burn) {
        SetUp();
        headless::move(329, 345);
        headless::press();
        headless::release();
        for (int k = 0; k < burn; ++k) mousebutton();
        readoutstep();
        bool bar = any(1, {0, 110, 78, 120});
        bool captions = any(6, {0, 110, 14, 117}) && any(6, {40, 110, 54, 117});
        bool xnumber = any(6, {16, 110, 38, 117});
        bool ynumber = any(6, {56, 110, 78, 117});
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
