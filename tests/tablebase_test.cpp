// The tablebase module on the test tables: the values it gives and how the
// table keeps them, when it probes, how it ranks root moves (the fifty-move
// rule option, a move into a threefold repetition), and the evaluation's
// bound while tables are loaded.

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "board/value.h"
#include "engine_fixture.h"
#include "eval/eval.h"
#include "movegen/move_gen.h"
#include "shell/protocol.h"
#include "tablebase/tablebase.h"

namespace {

class TablebaseTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string tables = shared_data_path("syzygy");
        REQUIRE_OR_SKIP(!tables.empty(),
                        "no tablebases: ../shared/data/syzygy is not beside the checkout");
        engine_setoption("SyzygyPath", tables);
        ASSERT_EQ(tablebase_largest(), 5);
        settings = tablebase_settings_read();
    }
    void TearDown() override {
        engine_setoption("SyzygyPath", "<empty>");
        engine_reset_options();
    }

    struct probe_t {
        bool known;
        int value;
        tablebase_bound_t bound;
    };
    probe_t probe(const std::string& fen, int depth = 10, int height = 3) const {
        probe_t p = {false, 0, TablebaseExact};
        const auto board = board_load(fen);
        p.known = tablebase_probe(&settings, board.get(), depth, height, &p.value, &p.bound);
        return p;
    }
    // The root after the position command (with its game), ranked over all
    // its moves.
    const tablebase_root_t* rank(const std::string& command) {
        engine_command(command);
        board_copy(&root_board, protocol_position());
        list_t moves;
        gen_legal_moves(&moves, &root_board);
        tablebase_rank_root(&settings, &root_board, &moves, &root);
        return &root;
    }
    int rank_of(const tablebase_root_t* ranks, const std::string& move) {
        const tablebase_move_t* entry = tablebase_root_move(ranks, move_parse(move, &root_board));
        return entry != nullptr ? entry->rank : INT_MIN;
    }
    int value_of(const tablebase_root_t* ranks, const std::string& move) {
        return tablebase_root_value(ranks, move_parse(move, &root_board), 0);
    }

    tablebase_settings_t settings; // the options', as a request takes them
    board_t root_board;
    tablebase_root_t root;
};

const char* const CursedWin = "8/7k/5K2/8/6R1/1r2B3/8/8 w - - 0 1";

} // namespace

TEST(TablebaseValue, StoredByOnePerPlyAndKnownOnReadBack) {
    for (int stored_at = 0; stored_at <= 255; stored_at += 17) {
        for (int plies = stored_at; plies <= 255; plies += 31) {
            const int win = ValueTBWin - plies;
            const int stored = value_to_trans(win, stored_at);
            // Above the mates' stored values, so that no other score reads
            // back as a tablebase one.
            EXPECT_GT(stored, ValueMate + 255);
            EXPECT_EQ(value_from_trans(stored, stored_at), win);
            EXPECT_EQ(value_from_trans(value_to_trans(-win, stored_at), stored_at), -win);
            // Read back higher in the tree, one ply further from the root.
            EXPECT_EQ(value_from_trans(stored, stored_at + 1), win - 1);
        }
    }
    // The evaluation's bound while tables are loaded keeps the winning band,
    // margins and the 40 per ply shift included, below the mates.
    EXPECT_LT(ValueEvalTablebase + 2000 + 40 * 255, ValueEvalLimit);
    EXPECT_LT(ValueEvalTablebase + 2000, ValueTBWinMin);
    EXPECT_FALSE(value_is_mate(ValueTBWin));
    EXPECT_TRUE(value_is_tablebase(ValueTBWinMin) && value_is_tablebase(-ValueTBWin));
    EXPECT_FALSE(value_is_tablebase(ValueEvalTablebase));
}

TEST_F(TablebaseTest, ProbesBelowTheRootOnlyWhereTheRulesAllow) {
    const probe_t win = probe("8/8/8/8/8/2k5/8/K5R1 w - - 0 1");
    EXPECT_TRUE(win.known);
    EXPECT_EQ(win.value, ValueTBWin - 3);
    EXPECT_EQ(win.bound, TablebaseLower);
    const probe_t loss = probe("8/8/8/8/8/2k5/8/K5R1 b - - 0 1");
    EXPECT_TRUE(loss.known);
    EXPECT_EQ(loss.value, 3 - ValueTBWin);
    EXPECT_EQ(loss.bound, TablebaseUpper);
    const probe_t draw = probe("8/8/4k3/8/8/2K5/3R4/6r1 w - - 0 1");
    EXPECT_TRUE(draw.known);
    EXPECT_EQ(draw.value, ValueDraw);
    EXPECT_EQ(draw.bound, TablebaseExact);

    // A move since the last capture or pawn move, castling rights, more men
    // than the tables: unknown.
    EXPECT_FALSE(probe("8/8/8/8/8/2k5/8/K5R1 w - - 1 1").known);
    EXPECT_FALSE(probe("4k3/8/8/8/8/8/8/R3K3 w Q - 0 1").known);
    EXPECT_FALSE(probe("3qk3/8/8/8/8/8/2PR4/3QK3 w - - 0 1").known);

    // The largest tables' men need SyzygyProbeDepth; fewer are always probed.
    const char* five = "8/5R2/8/2B5/2K5/8/6r1/k7 w - - 0 1";
    engine_setoption("SyzygyProbeDepth", "6");
    settings = tablebase_settings_read();
    EXPECT_FALSE(probe(five, 5).known);
    EXPECT_TRUE(probe(five, 6).known);
    EXPECT_TRUE(probe("8/8/8/8/8/2k5/8/K5R1 w - - 0 1", 1).known);

    // SyzygyProbeLimit, and the request's switch.
    engine_setoption("SyzygyProbeLimit", "4");
    settings = tablebase_settings_read();
    EXPECT_FALSE(probe(five).known);
    EXPECT_TRUE(probe("8/8/8/8/8/2k5/8/K5R1 w - - 0 1").known);
    engine_setoption("SyzygyProbeLimit", "0");
    settings = tablebase_settings_read();
    EXPECT_FALSE(probe("8/8/8/8/8/2k5/8/K5R1 w - - 0 1").known);
    engine_setoption("SyzygyProbeLimit", "7");
    settings = tablebase_settings_read();
    settings.probing = false;
    EXPECT_FALSE(probe("8/8/8/8/8/2k5/8/K5R1 w - - 0 1").known);
}

TEST_F(TablebaseTest, FiftyMoveRuleOption) {
    const probe_t counted = probe(CursedWin);
    EXPECT_EQ(counted.value, ValueTBCursed);
    EXPECT_EQ(counted.bound, TablebaseExact);
    EXPECT_EQ(probe("8/6Rk/5K2/8/8/1r2B3/8/8 b - - 0 1").value, -ValueTBCursed);
    const tablebase_root_t* root = rank(std::string("position fen ") + CursedWin);
    ASSERT_GT(root->size, 0);
    EXPECT_EQ(value_of(root, "g4g7"), ValueTBCursed);
    // A cursed win still ranks above a draw.
    EXPECT_GT(rank_of(root, "g4g7"), rank_of(root, "f6f7"));

    engine_setoption("Syzygy50MoveRule", "false");
    settings = tablebase_settings_read();
    const probe_t ignored = probe(CursedWin);
    EXPECT_EQ(ignored.value, ValueTBWin - 3);
    EXPECT_EQ(ignored.bound, TablebaseLower);
    root = rank(std::string("position fen ") + CursedWin);
    EXPECT_EQ(value_of(root, "g4g7"), ValueTBWin - 1);
}

TEST_F(TablebaseTest, RanksByDistanceToZeroingAndCountsRepetitions) {
    // The capture wins; the king's move draws; the rook's moves lose.
    const tablebase_root_t* root = rank("position fen 8/8/8/8/8/2k5/8/KR4r1 w - - 0 1");
    ASSERT_EQ(root->size, 6);
    EXPECT_GT(rank_of(root, "b1g1"), rank_of(root, "a1a2"));
    EXPECT_GT(rank_of(root, "a1a2"), rank_of(root, "b1c1"));
    EXPECT_EQ(value_of(root, "b1g1"), ValueTBWin - 1);
    EXPECT_EQ(value_of(root, "a1a2"), ValueDraw);
    EXPECT_EQ(value_of(root, "b1c1"), 1 - ValueTBWin);
    // A mate found by the search is shown as it is.
    EXPECT_EQ(tablebase_root_value(root, move_parse("b1g1", &root_board), ValueMate - 5),
              ValueMate - 5);

    // The fastest zeroing first among wins: after Kc4 the king's moves that
    // keep the rook win, each by its distance.
    const std::string rook_ending = "position fen 8/8/8/8/2k5/8/8/K5R1 w - - 0 1";
    root = rank(rook_ending);
    ASSERT_GT(root->size, 0);
    int best = INT_MIN, best_count = 0;
    for (int i = 0; i < root->size; i++) {
        if (root->moves[i].rank > best) best = root->moves[i].rank, best_count = 0;
        if (root->moves[i].rank == best) best_count++;
    }
    EXPECT_LT(best_count, root->size);

    // After g1g2 c4c3 g2g1 c3c4 twice, g1g2 leads to a position seen twice
    // before: a draw, whatever the tables say.
    const tablebase_root_t* fresh = rank(rook_ending);
    const int fresh_rank = rank_of(fresh, "g1g2");
    EXPECT_EQ(value_of(fresh, "g1g2"), ValueTBWin - 1);
    root = rank(rook_ending + " moves g1g2 c4c3 g2g1 c3c4 g1g2 c4c3 g2g1 c3c4");
    EXPECT_EQ(value_of(root, "g1g2"), ValueDraw);
    EXPECT_LT(rank_of(root, "g1g2"), fresh_rank);
    EXPECT_EQ(value_of(root, "g1g3"), ValueTBWin - 1);
}

TEST_F(TablebaseTest, EvaluationHeldWithinItsBound) {
    engine_setoption("Material", "400");
    // Material records made before the weight changed are dropped.
    engine_setoption("Number of Threads", "2");
    engine_setoption("Number of Threads", "1");
    eval_state_t* state = engine_eval();
    const auto full = board_load("6bk/6pp/8/8/QQQQ4/QQQQ4/8/RK6 w - - 0 1");
    const auto lazy = board_load("5nbk/6pp/6n1/8/QQQQ4/QQQQ4/8/RK5R w - - 0 1");
    EXPECT_EQ(eval(full.get(), -ValueMate, ValueMate, state), ValueEvalLimit);
    state->settings.bound = ValueEvalTablebase;
    EXPECT_EQ(eval(full.get(), -ValueMate, ValueMate, state), ValueEvalTablebase);
    EXPECT_EQ(eval(lazy.get(), 0, 1, state), ValueEvalTablebase);
    state->settings.bound = ValueEvalLimit;
}
