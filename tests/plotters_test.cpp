// The curve plotters over the headless screen, 640 x 480: centre (319, 239).
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/field.h"
#include "app/plotters.h"
#include "cases.h"
#include "fresh.h"
#include "mouse/mouse.h"
#include "pixels.h"
#include "platform/backends/headless.h"
#include "platform/graph.h"

namespace {

struct Pixel {
    int x, y;
};

// Pixels of colour c outside the menu panel.
int countoutsidepanel(int c) {
    // The two rectangles share no pixel, so nothing is counted twice: the columns right of the
    // panel at full height, then the rows below it.
    return count(c, {201, 0, 639, 479}) + count(c, {0, 101, 200, 479});
}

// Each line of text typed and ended with Enter.
void typelines(std::string_view text) {
    // "0.5\n1" is sent as the lines "0.5" and "1". The last line is sent after the loop, so a text
    // ending in a newline would add an empty line, and an empty text sends one empty line.
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string_view::npos; start = end + 1)
        headless::enter_line(text.substr(start, end - start));
    headless::enter_line(text.substr(start));
}

class Plotters : public Afresh {
  protected:
    // The state the main loop hands a plotter: graphics open, the screen colours
    // and text style of start-up, the cursor hidden.
    void SetUp() override {
        // The base class goes first, so that graphics open on the state it prepares and not before
        // it.
        Afresh::SetUp();
        std::int16_t driver = 0, mode = 0;
        initgraph(driver, mode, "");
        setbkcolor(blue);
        setcolor(brown);
        settextstyle(0, 0, 1);
    }
};

struct FamilyCase {
    const char* name;
    void (*plot)();
    const char* input; // nullptr: the family reads nothing
    int color;
    std::vector<Pixel> lit;   // in the curve's colour
    std::vector<Pixel> unlit; // not in it
    // By default right is less than left, so count() loops over nothing and returns 0; a case
    // without such a rectangle passes that check.
    Rect empty{0, 0, -1, -1}; // holds no pixel of the curve's colour
};

void PrintTo(const FamilyCase& c, std::ostream* os) {
    *os << c.name << ": input " << (c.input ? quoted(c.input) : "none") << ", colour " << c.color
        << ", lit";
    for (Pixel p : c.lit) *os << " (" << p.x << ", " << p.y << ")";
    *os << ", unlit";
    for (Pixel p : c.unlit) *os << " (" << p.x << ", " << p.y << ")";
    if (c.empty.left <= c.empty.right)
        *os << ", none in (" << c.empty.left << ", " << c.empty.top << ")-(" << c.empty.right
            << ", " << c.empty.bottom << ")";
}

const FamilyCase families[] = {
    {"square", plotsquare, nullptr, red, {{339, 199}, {299, 199}, {319, 239}}, {{339, 279}}},
    {"linear k=0.5 b=1: start point, then Round(2.5) and Round(-0.5)",
     plotlinear,
     "0.5 1",
     green,
     {{119, 329}, {349, 209}, {289, 249}},
     {{349, 219}}},
    {"linear, numbers on two lines", plotlinear, "0.5\n1", green, {{119, 329}, {349, 209}}, {}},
    // Tenfold 6554 is 65540: were rows wrapped at 16 bits, the sample i = 1
    // would land 4 pixels above the centre and i = 2 8 pixels above.
    {"linear, a slope too steep for 16 bits",
     plotlinear,
     "6554 0",
     green,
     {{319, 235}, {319, 100}},
     {{329, 235}, {339, 231}}},
    {"linear k=1e6", plotlinear, "1e6 0", green, {{319, 100}, {319, 400}}, {}},
    {"cosine a=2 b=1", plotcosine, "2 1", white, {{319, 219}, {350, 259}}, {{319, 239}}},
    {"cosine a=0 lies on the x axis",
     plotcosine,
     "0 1",
     white,
     {{51, 239}, {319, 239}, {588, 239}},
     {{319, 238}, {319, 240}}},
    {"sine a=2 b=1", plotsine, "2 1", yellow, {{319, 239}, {335, 219}, {303, 259}}, {}},
    {"sine a=1e6 b=1", plotsine, "1e6 1", yellow, {{319, 239}}, {}},
    {"cubic is x*|x|",
     plotcubic,
     nullptr,
     lightcyan,
     {{339, 199}, {299, 279}, {319, 239}},
     {{299, 199}, {339, 159}}},
    {"circle a=1 b=2 r=3",
     plotcircle,
     "1 2 3",
     lightgreen,
     {{359, 219}, {299, 219}, {329, 189}, {329, 249}},
     {{329, 219}, {339, 219}}},
    {"circle r=-1 has radius 10",
     plotcircle,
     "0 0 -1",
     lightgreen,
     {{329, 239}, {309, 239}, {319, 229}, {319, 249}},
     {{319, 239}}},
    {"circle r=1e6 lies off the screen",
     plotcircle,
     "0 0 1e6",
     lightgreen,
     {},
     {},
     {0, 0, 639, 479}},
    {"root a=1 b=0",
     plotroot,
     "1 0",
     lightmagenta,
     {{319, 239}, {569, 189}, {588, 187}},
     {},
     {0, 0, 318, 479}},
    {"root a=2 b=1, shifted by whole units",
     plotroot,
     "2 1",
     lightmagenta,
     {{319, 229}, {359, 189}},
     {{319, 239}},
     {0, 0, 318, 479}},
    {"root a=-1 b=-2.6",
     plotroot,
     "-1 -2.6",
     lightmagenta,
     {{319, 269}, {569, 319}},
     {},
     {0, 0, 318, 479}},
};

using PlottedFamily = CaseOf<Plotters, FamilyCase>;

TEST_P(PlottedFamily, DrawsThroughItsSamples) {
    const FamilyCase& c = GetParam();
    if (c.input) typelines(c.input);
    // Set only after the plotter comes back. A runtime error makes run return a code without
    // throwing, so the catch below would miss it, while this flag stays false.
    bool returned = false;
    try {
        headless::run([&] {
            c.plot();
            returned = true;
        });
    } catch (const headless::ScriptExhausted&) {
        // Does not end the test: the pixel checks still run and show how far the plotter got.
        ADD_FAILURE() << "waits for more input";
    }
    EXPECT_TRUE(returned) << "the plotter returned";
    for (Pixel p : c.lit)
        EXPECT_EQ(getpixel(p.x, p.y), c.color) << "lit at (" << p.x << ", " << p.y << ")";
    for (Pixel p : c.unlit)
        EXPECT_NE(getpixel(p.x, p.y), c.color) << "unlit at (" << p.x << ", " << p.y << ")";
    EXPECT_EQ(count(c.color, c.empty), 0) << "in the rectangle that holds none of the curve";
    EXPECT_TRUE(mousevisible);
    // A plotter that read too few numbers could still draw a plausible curve; the leftover line
    // gives it away.
    EXPECT_EQ(headless::pending(), 0u) << "input left unread";
}

INSTANTIATE_TEST_SUITE_P(, PlottedFamily, ::testing::ValuesIn(families), CaseName{});

// The masks keep of a curve only what lies in (51, 51)-(588, 428) and off the panel.
TEST_F(Plotters, FinishLeavesOnlyTheFieldAndAnEmptyPanel) {
    // With a slope of 0 the line fills one row, 239 - 10 * b, so each b below aims at one edge of
    // the masks. The line is queued before the call because the plotter reads it during the call.
    headless::enter_line("0 16"); // row 79, across the panel
    plotlinear();
    headless::enter_line("0 0"); // row 239, across both side bands
    plotlinear();
    headless::enter_line("0 -19"); // row 429, the bottom band's top row
    plotlinear();
    headless::enter_line("0 19"); // row 49, in the top band
    plotlinear();

    EXPECT_EQ(count(blue, {0, 0, 200, 100}), 201 * 101) << "panel solid blue";
    // The panel ends at column 200, so 201 is the first column of the curve that may survive in
    // this row.
    EXPECT_EQ(getpixel(201, 79), green);
    EXPECT_EQ(getpixel(588, 79), green);
    EXPECT_EQ(getpixel(589, 79), blue);
    EXPECT_EQ(getpixel(50, 239), blue);
    EXPECT_EQ(getpixel(51, 239), green);
    EXPECT_EQ(getpixel(588, 239), green);
    EXPECT_EQ(getpixel(589, 239), blue);
    // Row 429 is 239 + 190, one below the last row kept, so a bottom mask that began a row late
    // would leave green here.
    EXPECT_EQ(count(green, {0, 429, 639, 429}), 0);
    EXPECT_EQ(count(green, {0, 0, 639, 50}), 0);
    EXPECT_TRUE(mousevisible);
}

// A curve replaces the axis and earlier curves where it crosses them.
TEST_F(Plotters, CurvesAccumulateOverTheField) {
    drawaxes();
    plotsquare();
    // Both curves pass through x = 2, y = 4, so the later one wins there. At x = -2 they part: the
    // square is at row 199, the cubic at row 279.
    plotcubic();
    EXPECT_EQ(getpixel(299, 199), red) << "square's left half stays";
    EXPECT_EQ(getpixel(339, 199), lightcyan) << "cubic over the square";
    EXPECT_EQ(getpixel(299, 279), lightcyan);
    EXPECT_EQ(getpixel(319, 239), lightcyan) << "cubic over the axes' crossing";
    EXPECT_EQ(getpixel(319, 300), brown) << "axis away from the curves";
}

struct ErrorCase {
    const char* name;
    void (*plot)();
    const char* input;
    int color;
    // Expected twice: as the result of run and as the number in the printed message.
    int code;
};

void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << c.name << ": input " << quoted(c.input) << ", colour " << c.color << ", code " << c.code;
}

// A slope of 1e9 gives 3e9 three units from the centre, above the 32-bit limit of 2147483647. The
// slope 1e6 among the families stays below it across the whole field.
const ErrorCase bad_parameters[] = {
    {"comma in a number", plotlinear, "2,5", green, 106},
    {"Round beyond 32 bits", plotlinear, "1e9 0", green, 207},
    {"sine amplitude too large", plotsine, "1e38 1", yellow, 205},
};

using BadParameters = CaseOf<Plotters, ErrorCase>;

TEST_P(BadParameters, EndTheProgramBeforeAnyOfTheCurve) {
    const ErrorCase& c = GetParam();
    headless::enter_line(c.input);
    headless::after_ms(500);
    headless::key(platform::Key::Enter); // the person has read the message
    // The error ends only the program under test: its exit code comes back as run's result, and
    // the checks below go on.
    EXPECT_EQ(headless::run(c.plot), c.code);
    std::string prefix = "Runtime error " + std::to_string(c.code) + " at ";
    // Only the start is compared; whatever follows "at " may differ.
    EXPECT_EQ(headless::stdout_text().substr(0, prefix.size()), prefix);
    // The panel is left out because clearpanel fills its inside with green, which is also the
    // colour of the linear curve, and those pixels would pass for a curve.
    EXPECT_EQ(countoutsidepanel(c.color), 0) << "pixels of the curve outside the panel";
}

INSTANTIATE_TEST_SUITE_P(, BadParameters, ::testing::ValuesIn(bad_parameters), CaseName{});

} // namespace
