// The tree search on positions whose answer is known: reduction tables,
// quiescence rules, the full-width search's early exits, and the root; and
// the worker threads that search beside thread 0.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "board/fen.h"
#include "board/move.h"
#include "board/value.h"
#include "engine_fixture.h"
#include "eval/eval.h"
#include "movegen/move_do.h"
#include "movegen/move_gen.h"
#include "search/search.h"
#include "tree/search_full.h"
#include "tree/sort.h"
#include "tree/trans.h"

namespace {

class SearchTest : public ::testing::Test {
  protected:
    // Thread 0 prepared by the search itself, for a request of the
    // options at their defaults (one ply of quiet checks in quiescence).
    void SetUp() override {
        engine_command("ucinewgame");
        worker_clear(engine_worker());
        static search_shared_t shared; // holds a board: not on the stack
        search_request_t* request = &shared.request;
        *request = {};
        board_from_fen(&request->board, StartFen);
        search_settings_read(&request->settings);
        eval_settings_read(&request->eval);
        list_clear(&shared.root_list);
        search_prepare_worker(engine_worker(), &shared);
    }
    void TearDown() override { engine_reset_options(); }

    uint16_t pv[PvSize];
};

int quiescence(board_t* board, int alpha, int beta, int height, uint16_t pv[]) {
    return full_quiescence(board, {alpha, beta, 0, height, pv}, engine_worker());
}

} // namespace

TEST_F(SearchTest, ReductionTables) {
    struct {
        bool pv;
        int depth, moves, reduction;
    } const cases[] = {
        {false, 3, 4, 1},  {false, 10, 10, 3}, {false, 63, 63, 8}, {false, 5, 1, 0},
        {false, 0, 30, 0}, {true, 3, 16, 1},   {true, 16, 16, 2},  {true, 63, 63, 5},
        {true, 40, 1, 0},  {true, 2, 2, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(search_reduction(c.pv, c.depth, c.moves), c.reduction)
            << (c.pv ? "pv " : "") << c.depth << " " << c.moves;
    }
}

TEST_F(SearchTest, QuiescenceKnowsMateAndTheCorneredLoneKing) {
    // Mated at height 3: no evasion.
    auto mated = board_load("R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1");
    EXPECT_EQ(quiescence(mated.get(), -ValueMate, ValueMate, 3, pv), 3 - ValueMate);
    // A bare king in the corner with every square around it covered, not in
    // check: a draw, whatever the material says.
    auto cornered = board_load("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");
    EXPECT_EQ(quiescence(cornered.get(), -ValueMate, ValueMate, 1, pv), 0);
    // With an escape square the evaluation speaks instead.
    auto free_king = board_load("7k/8/5QK1/8/8/8/8/8 b - - 0 1");
    EXPECT_LT(quiescence(free_king.get(), -ValueMate, ValueMate, 1, pv), -500);
}

TEST_F(SearchTest, QuiescenceStandPatCutoffIsStoredAsLowerBound) {
    auto board = board_load("4k3/8/8/8/8/8/PPPPPPPP/RNBQKBNR w KQ - 0 1");
    const int static_value = eval(board.get(), -ValueMate, ValueMate, engine_eval());
    const int value = quiescence(board.get(), -100, -50, 0, pv);
    EXPECT_GE(value, -50);
    int move, depth, bound, stored;
    ASSERT_TRUE(trans_retrieve(Trans, board->key, &move, &depth, &bound, &stored));
    EXPECT_EQ(move, NoMove);
    EXPECT_EQ(depth, 0);
    EXPECT_EQ(bound, BoundLower);
    EXPECT_GT(static_value, 1000);
}

TEST_F(SearchTest, QuiescenceWinsHangingMaterial) {
    // The rook takes the undefended queen; the stand pat alone would not see it.
    auto board = board_load("4k3/8/8/3q4/8/8/3R4/4K3 w - - 0 1");
    const int value = quiescence(board.get(), -ValueMate, ValueMate, 0, pv);
    EXPECT_GT(value, 300);
    EXPECT_EQ(move_text(pv[0]), "d2d5");
}

TEST_F(SearchTest, RepetitionAndRecognisedDrawComeBeforeTheTable) {
    auto board = board_load("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    play(board.get(), {"g1f3", "g8f6", "f3g1", "f6g8"});
    // Even an exact table entry saying otherwise does not count.
    trans_store(Trans, board->key, NoMove, 20, BoundExact, 500, &engine_worker()->filled);
    EXPECT_EQ(full_search(board.get(), {-ValueMate, ValueMate, 4, 4, pv}, NodeCut, engine_worker()),
              0);

    auto bare = board_load("8/8/3k4/8/8/3K4/8/8 w - - 0 1");
    trans_store(Trans, bare->key, NoMove, 20, BoundExact, 500, &engine_worker()->filled);
    EXPECT_EQ(full_search(bare.get(), {-ValueMate, ValueMate, 4, 1, pv}, NodeCut, engine_worker()),
              0);
}

TEST_F(SearchTest, TableCutoffOnlyOutsidePrincipalVariationNodes) {
    auto board = board_load("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
    trans_store(Trans, board->key, NoMove, 30, BoundExact, 777, &engine_worker()->filled);
    EXPECT_EQ(full_search(board.get(), {-ValueMate, ValueMate, 3, 2, pv}, NodeCut, engine_worker()),
              777);
    const int pv_value =
        full_search(board.get(), {-ValueMate, ValueMate, 3, 2, pv}, NodePV, engine_worker());
    EXPECT_LT(pv_value, 300);
}

TEST_F(SearchTest, DeepestHeightAnswersWithTheEvaluation) {
    auto board = board_load("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
    const int static_value = eval(board.get(), -ValueMate, ValueMate, engine_eval());
    EXPECT_EQ(
        full_search(board.get(), {-ValueMate, ValueMate, 5, 255, pv}, NodePV, engine_worker()),
        static_value);
}

TEST_F(SearchTest, MateScoresCountFromTheRoot) {
    // Mate in one at the root: the root search reports it as mate in 1.
    auto board = board_load("6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1");
    list_t list;
    gen_legal_moves(&list, board.get());
    search_full_init(&list, board.get(), engine_worker());
    const int value = search_full_root(
        &list, board.get(), {-ValueMate, ValueMate, 2, RootValueEveryMove}, engine_worker());
    EXPECT_EQ(value, ValueMate - 1);
    EXPECT_EQ(move_text(engine_worker()->best[0].move), "d1d8");
    EXPECT_EQ(engine_worker()->best[0].bound, BoundExact);
    EXPECT_EQ(list.moves[0], engine_worker()->best[0].move);
    // Every root move got an exact value in the full window, sorted.
    for (int i = 1; i < list.size; i++) EXPECT_GE(list.values[i - 1], list.values[i]);
}

TEST_F(SearchTest, PrincipalVariationIsWrittenBackIntoTheTable) {
    auto board = board_load("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
    list_t list;
    gen_legal_moves(&list, board.get());
    search_full_init(&list, board.get(), engine_worker());
    const int value = search_full_root(
        &list, board.get(), {-ValueMate, ValueMate, 3, RootValueEveryMove}, engine_worker());
    ASSERT_TRUE(value > -ValueMate && value < ValueMate);
    // Each position along the line holds its move in the table.
    const uint16_t* line = engine_worker()->best[0].pv;
    undo_t undo[PvSize];
    int played = 0;
    for (; line[played] != NoMove; played++) {
        int move, depth, bound, stored;
        ASSERT_TRUE(trans_retrieve(Trans, board->key, &move, &depth, &bound, &stored));
        EXPECT_EQ(move, line[played]);
        move_do(board.get(), line[played], &undo[played]);
    }
    EXPECT_GE(played, 2);
    while (played > 0) {
        played--;
        move_undo(board.get(), line[played], &undo[played]);
    }
}

namespace {

// Searches the middlegame to depth 8 from an empty table with the given
// thread setting; returns each thread's own node count.
std::vector<int64_t> nodes_per_thread(const std::string& threads) {
    engine_setoption("Number of Threads", threads);
    engine_command("ucinewgame");
    engine_command("position fen r1bq1rk1/ppp1nppp/4n3/3p3Q/3P4/1BP1B3/PP1N2PP/R4RK1 w - - 1 16");
    engine_command("go depth 8");
    std::vector<int64_t> nodes;
    for (int t = 0; t < search_thread_count(); t++) nodes.push_back(worker_nodes(search_worker(t)));
    return nodes;
}

} // namespace

// Thread 0 alone searches a fixed tree: the same count on every run. With
// workers, each of them counts nodes of its own, and thread 0 takes another
// course through the same depth, which only what they stored in the shared
// table can have caused. More than sixteen threads are not used.
TEST(SearchThreads, WorkersSearchAndShareTheTable) {
    const std::vector<int64_t> alone = nodes_per_thread("1");
    ASSERT_EQ(nodes_per_thread("1"), alone);

    for (const auto& [setting, used] : {std::pair<const char*, size_t>{"4", 4}, {"20", 16}}) {
        SCOPED_TRACE(setting);
        const std::vector<int64_t> helped = nodes_per_thread(setting);
        ASSERT_EQ(helped.size(), used);
        for (size_t t = 1; t < used; t++) EXPECT_GT(helped[t], 0) << "thread " << t;
        EXPECT_NE(helped[0], alone[0]) << "thread 0 searched as if alone";
    }
    engine_setoption("Number of Threads", "1");
}

// "info hashfull" counts the entries each search fills, whatever the ones
// before it filled, and nothing once the table is emptied.
TEST(SearchTable, EachSearchCountsTheEntriesItFills) {
    engine_command("ucinewgame");
    engine_command("position fen r1bq1rk1/ppp1nppp/4n3/3p3Q/3P4/1BP1B3/PP1N2PP/R4RK1 w - - 1 16");
    engine_command("go depth 8");
    const uint64_t first = engine_worker()->filled.get();
    EXPECT_GT(first, 1000u);
    engine_command("position fen 8/8/3k4/8/8/3K4/8/8 w - - 0 1");
    engine_command("go depth 1");
    EXPECT_LT(engine_worker()->filled.get(), 100u);
    engine_command("ucinewgame");
    EXPECT_EQ(engine_worker()->filled.get(), 0u);
    engine_command("position startpos");
}

TEST_F(SearchTest, ANodeThatLeftMovesOutIsNotMated) {
    // Black to move, White threatening Ne7# and gxh8=Q#: every move the
    // picker hands out first allows one of them, but Rh1+ puts the mate
    // off. A check that loses the rook is not extended off the principal
    // variation, so at depth 1 the move-count and history rules leave it
    // out. Searched there with a window that asks whether Black is mated in
    // one, the node must not answer that it is: it has not searched Rh1+.
    auto board = board_load("qnb3kr/3p2P1/2pPp1B1/1pP1BN2/pP1pP3/1P4P1/8/6K1 b - - 0 1");
    const int mated_in_one = 5 - ValueMate; // at height 3: mated at height 5
    const int value = full_search(board.get(), {mated_in_one, mated_in_one + 1, 1, 3, pv}, NodeAll,
                                  engine_worker());
    EXPECT_GE(value, -ValueEvalLimit);
}
