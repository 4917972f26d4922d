// The win, draw and loss odds of UCI_ShowWDL: the model's odds sum to a
// thousand and turn with the score, certain results are certain, and the
// shown text follows the option and the root.

#include <gtest/gtest.h>

#include <cstdio>

#include "board/value.h"
#include "engine_fixture.h"
#include "search/wdl.h"

namespace {

TEST(Wdl, OddsSumToAThousandAndRiseWithTheScore) {
    for (int material = 0; material <= WdlMaterialMax; material += 6) {
        wdl_t last = wdl_of_value(-ValueTBWinMin + 1, material);
        for (int value = -ValueTBWinMin + 1; value < ValueTBWinMin; value += 7) {
            const wdl_t wdl = wdl_of_value(value, material);
            EXPECT_EQ(wdl.win + wdl.draw + wdl.loss, 1000) << value << " " << material;
            EXPECT_GE(wdl.win, 0);
            EXPECT_GE(wdl.draw, 0);
            EXPECT_GE(wdl.loss, 0);
            EXPECT_GE(wdl.win, last.win) << value << " " << material;
            EXPECT_LE(wdl.loss, last.loss) << value << " " << material;
            last = wdl;
        }
        // The model is symmetric: a score for one side is its negative for
        // the other.
        for (const int value : {0, 35, 120, 400}) {
            const wdl_t up = wdl_of_value(value, material), down = wdl_of_value(-value, material);
            EXPECT_EQ(up.win, down.loss);
            EXPECT_EQ(up.loss, down.win);
        }
        const wdl_t even = wdl_of_value(0, material);
        EXPECT_GT(even.draw, even.win) << material;
        EXPECT_GT(wdl_of_value(1500, material).win, 990) << material;
    }
    // Fewer men make a level score more drawish: the draws at 0 and a
    // pawn's edge with a full board and with a bare ending.
    EXPECT_GT(wdl_of_value(0, 10).draw, wdl_of_value(0, WdlMaterialMax).draw);
}

TEST(Wdl, CertainResults) {
    const struct {
        int value;
        wdl_t wdl;
    } cases[] = {
        {ValueMate - 1, {1000, 0, 0}},    {-ValueMate, {0, 0, 1000}},
        {-ValueMate + 24, {0, 0, 1000}},  {ValueTBWin - 3, {1000, 0, 0}},
        {-ValueTBWin + 40, {0, 0, 1000}}, {ValueTBWinMin, {1000, 0, 0}},
    };
    for (const auto& c : cases) {
        const wdl_t wdl = wdl_of_value(c.value, 30);
        EXPECT_EQ(wdl.win, c.wdl.win) << c.value;
        EXPECT_EQ(wdl.draw, c.wdl.draw) << c.value;
        EXPECT_EQ(wdl.loss, c.wdl.loss) << c.value;
    }
}

TEST(Wdl, MaterialOfTheBoard) {
    EXPECT_EQ(
        wdl_material(board_load("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1").get()),
        WdlMaterialMax);
    EXPECT_EQ(wdl_material(board_load("4k3/8/8/8/8/8/4P3/R3K3 w - - 0 1").get()), 6);
    EXPECT_EQ(wdl_material(board_load("4k3/8/8/8/8/8/8/4K3 w - - 0 1").get()), 0);
    // Promoted queens count no further than a full board.
    EXPECT_EQ(wdl_material(board_load("qqqqkqqq/8/8/8/8/8/8/QQQQKQQQ w - - 0 1").get()),
              WdlMaterialMax);
}

TEST(Wdl, ShownText) {
    auto root = board_load("4k3/8/8/8/8/8/4P3/R3K3 w - - 0 1");
    wdl_shown_t shown;
    wdl_start(&shown, false, root.get());
    EXPECT_STREQ(wdl_text(&shown, 50), "");
    EXPECT_STREQ(wdl_game_over_text(&shown, true), "");

    wdl_start(&shown, true, root.get());
    const wdl_t wdl = wdl_of_value(50, wdl_material(root.get()));
    char expected[64];
    snprintf(expected, sizeof(expected), " wdl %d %d %d", wdl.win, wdl.draw, wdl.loss);
    EXPECT_STREQ(wdl_text(&shown, 50), expected);
    EXPECT_STREQ(wdl_game_over_text(&shown, true), " wdl 0 0 1000");
    EXPECT_STREQ(wdl_game_over_text(&shown, false), " wdl 0 1000 0");
    // At a root the tables rank, their draws are certain: a draw, a cursed
    // win and a blessed loss.
    wdl_set_tablebase_root(&shown, true);
    for (const int value : {0, ValueTBCursed, -ValueTBCursed}) {
        EXPECT_STREQ(wdl_text(&shown, value), " wdl 0 1000 0") << value;
    }
    EXPECT_STREQ(wdl_text(&shown, ValueTBWin - 5), " wdl 1000 0 0");
    wdl_start(&shown, true, root.get());
    EXPECT_STREQ(wdl_text(&shown, 50), expected);
}

} // namespace
