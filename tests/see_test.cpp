// Static exchange evaluation: the material outcome of a move on its
// destination square with both sides recapturing least valuable man first
// and free to stop, x-rays, promotions, en passant and kings included.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "board/list.h"
#include "board/move.h"
#include "board/see.h"
#include "engine_fixture.h"
#include "movegen/move_gen.h"

namespace {

struct see_case_t {
    const char* fen;
    const char* move;
    int value;
};

const see_case_t Cases[] = {
    // Nothing to exchange.
    {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "a1a5", 0},
    {"4k3/8/8/n7/8/8/8/R3K3 w - - 0 1", "a1a5", 325},
    {"4k3/8/8/8/8/2p5/8/3NK3 w - - 0 1", "d1b2", -325},
    // En passant: alone, retaken by a rook, and the retaking rook answered
    // by a rook that sees through the captured pawn's square.
    {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 100},
    {"3rk3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 0},
    {"3rk3/8/8/3pP3/8/8/8/3RK3 w - d6 0 1", "e5d6", 100},
    {"4k3/8/8/8/3Pp3/8/8/3RK3 b - d3 0 1", "e4d3", 0},
    {"3rk3/8/8/8/3Pp3/8/8/3RK3 b - d3 0 1", "e4d3", 100},
    // King moves: onto an attacked square, capturing a defended man, and
    // capturing a free one.
    {"4k3/8/8/8/8/8/r7/4K3 w - - 0 1", "e1e2", -10000},
    {"4k3/8/8/8/8/8/r3p3/4K3 w - - 0 1", "e1e2", 100 - 10000},
    {"4k3/8/8/8/8/8/4p3/4K3 w - - 0 1", "e1e2", 100},
    // Promotions: quiet and free, quiet and taken, capturing and retaken,
    // and an under-promotion.
    {"1k6/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8q", 900},
    {"1k6/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8n", 225},
    {"3r3k/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8q", -100},
    {"r6k/1P6/1n6/8/8/8/8/4K3 w - - 0 1", "b7a8q", 400},
    {"4K3/8/8/8/8/1N5k/1p6/R7 b - - 0 1", "b2a1q", 400},
    // Defended men.
    {"4k3/8/2p5/3p4/8/8/8/3RK3 w - - 0 1", "d1d5", -400},
    {"3rk3/8/8/8/3P4/2P5/8/4K3 b - - 0 1", "d8d4", -400},
    {"4k3/8/2p5/3n4/8/8/6B1/4K3 w - - 0 1", "g2d5", 0},
    // A second bishop behind the first retakes the pawn.
    {"4k3/8/2p5/3n4/8/8/6B1/4K2B w - - 0 1", "g2d5", 100},
    // A bishop behind a capturing pawn makes the recapture a loss.
    {"4k3/8/2p5/3n4/4P3/5B2/8/4K3 w - - 0 1", "e4d5", 325},
    // The man behind the capturer may belong to the other side.
    {"3r3k/3R4/8/3p4/8/8/8/4K3 w - - 0 1", "d7d5", -400},
    // A queen behind the defending rook joins in.
    {"3q3k/3r4/8/3p4/8/5B2/8/3RK3 w - - 0 1", "d1d5", -225},
    {"7k/3r4/8/3p4/8/5B2/8/3RK3 w - - 0 1", "d1d5", 100},
    // A pawn retaking on the last rank fights on as a queen, so the knight
    // does not recapture.
    {"2b3k1/1P2n3/8/8/8/8/8/2R1K3 w - - 0 1", "c1c8", 325},
    // The same for the opponent: its pawn takes on the first rank and
    // becomes a queen that the rook wins back.
    {"4k3/8/8/8/8/1N6/1p6/R3K3 w - - 0 1", "b3c1", -225},
    // A king may only retake when nothing attacks the square any more.
    {"b2r3k/8/4K3/3p4/8/8/8/3R4 w - - 0 1", "d1d5", -400},
    {"b6k/8/4K3/3p4/8/8/8/3R4 w - - 0 1", "d1d5", -75},
    {"8/8/4k3/3p4/8/8/3R4/3RK3 w - - 0 1", "d2d5", 100},
    {"8/8/4k3/3p4/8/8/3R4/4K3 w - - 0 1", "d2d5", -400},
    // A longer exchange: knight takes pawn, then knight, rook, bishop,
    // queen, queen on e5 with x-rays on both sides.
    {"1k1r3q/1ppn3p/p4b2/4p3/8/P2N2P1/1PP1R1BP/2K1Q3 w - - 0 1", "d3e5", -225},
};

int find_move(board_t* board, const char* text) {
    list_t list;
    gen_moves(&list, board);
    for (int i = 0; i < list.size; i++) {
        if (move_text(list.moves[i]) == text) return list.moves[i];
    }
    return NoMove;
}

TEST(See, Exchanges) {
    for (const see_case_t& c : Cases) {
        auto board = board_load(c.fen);
        const int move = find_move(board.get(), c.move);
        ASSERT_NE(move, NoMove) << c.fen << " " << c.move;
        auto before = std::make_unique<board_t>(*board);
        EXPECT_EQ(see_move(move, board.get()), c.value) << c.fen << " " << c.move;
        EXPECT_EQ(memcmp(before.get(), board.get(), sizeof(board_t)), 0)
            << c.fen << ": the board is not changed";
    }
}

} // namespace
