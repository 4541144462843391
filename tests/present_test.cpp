// Presentation: a frame goes out only when the picture or the cursor over it changed.

#include <gtest/gtest.h>

#include <functional>

#include "cases.h"
#include "fresh.h"
#include "platform/backends/headless.h"
#include "platform/graph.h"
#include "platform/private/mouse_driver.h"
#include "platform/private/present.h"
#include "platform/private/screen.h"

namespace {

struct ChangeCase {
    const char* name;
    std::function<void()> change;
    bool presents;
};

void PrintTo(const ChangeCase& c, std::ostream* os) {
    *os << c.name << (c.presents ? ", presents" : ", presents nothing");
}

const ChangeCase changes[] = {
    {"nothing", [] {}, false},
    {"a pixel",
     [] {
         platform::screen().pixels[5] = 3;
         platform::screen().changed(0, 0);
     },
     true},
    {"a pixel drawn over and back",
     [] {
         ++platform::screen().generation; // 0, 3, then 0 again
     },
     false},
    {"background colour", [] { platform::screen().bkcolor = 1; }, true},
    {"cursor shown", [] { platform::cursor().visible = true; }, true},
    {"hidden cursor moved", [] { platform::cursor().x += 5; }, false},
    {"shown cursor moved",
     [] {
         platform::cursor().visible = true;
         platform::present_if_due(true);
         platform::cursor().y += 5;
     },
     true},
    {"screen closed",
     [] {
         platform::screen().pixels[5] = 3;
         platform::screen().changed(0, 0);
         platform::screen().open = false;
     },
     false},
};

using Present = CaseOf<Afresh, ChangeCase>;

TEST_P(Present, OnlyChangesReachTheDisplay) {
    const ChangeCase& c = GetParam();
    headless::set_refresh_us(0); // no frame limit: only the change decides
    auto& s = platform::screen();
    s.open = true;
    s.pixels.assign(static_cast<std::size_t>(s.width * s.height), 0);
    platform::present_if_due();
    std::uint64_t before = headless::frames_presented();
    ASSERT_EQ(before, 1u);
    c.change();
    before = headless::frames_presented();
    platform::present_if_due();
    EXPECT_EQ(headless::frames_presented() - before, c.presents ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(, Present, ::testing::ValuesIn(changes), CaseName{});

// What is kept of a frame converted on a screen that told its rows apart says
// nothing of a later screen that does not: every row of it is looked at.
TEST(PresentRows, AScreenWithoutRowGenerationsAfterOneWithThem) {
    start_afresh();
    std::int16_t driver = 0, mode = 0;
    initgraph(driver, mode, "");
    platform::present_if_due(true);
    start_afresh();
    auto& s = platform::screen();
    ASSERT_TRUE(s.row_generation.empty());
    s.open = true;
    s.pixels.assign(640 * 480, 0);
    s.pixels[200 * 640 + 10] = 3;
    ++s.generation;
    platform::present_if_due(true);
    ASSERT_NE(headless::last_frame(), nullptr);
    EXPECT_EQ(headless::last_frame()[200 * 640 + 10], platform::default_palette[3]);
}

} // namespace
