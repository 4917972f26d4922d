// Best-line reports: the MultiPV records, the text of the "info multipv"
// lines, the fail-low flag kept for the stop rules, and the reset of the
// search records.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "board/list.h"
#include "board/move.h"
#include "board/value.h"
#include "engine_fixture.h"
#include "movegen/move_do.h"
#include "search/report.h"
#include "search/search.h"
#include "search/timing.h"
#include "tablebase/tablebase.h"

namespace {

const char StartFen[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// The records of two threads: thread 0's is the engine's own, the other a
// worker's record of the tests' own (the engine runs one thread here).
worker_t* thread_record(int t) {
    static worker_t* const worker = [] {
        worker_t* record = new worker_t;
        record->id = 1;
        return record;
    }();
    return t == 0 ? search_worker(0) : worker;
}

// The main thread's own record: its reports' lines and its time flags.
report_state_t* report_state() { return &search_main()->report; }
timing_state_t* timing_state() { return &search_main()->timing; }
const search_multipv_t* report_lines() { return report_state()->shown; }

// Thread 0 reports as if it had searched 4321 nodes in 1.5 seconds and
// reached height 9.
class ReportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        report_clear(report_state());
        *timing_state() = {};
        for (int t = 0; t < 2; t++) {
            search_current_t* current = &thread_record(t)->current;
            my_timer_reset(&current->timer);
            current->timer.real_total = 1.5;
            current->nodes = 4321;
            current->max_height = 9;
            current->multipv_index = 0;
        }
    }
    void TearDown() override {
        for (int t = 0; t < 2; t++) worker_clear(thread_record(t));
        report_clear(report_state());
    }

    // Writes line k of a thread as the root search would.
    static void set_line(int thread, int k, int value, int bound, int depth,
                         const std::vector<std::string>& moves) {
        search_best_t* best = &thread_record(thread)->best[k];
        auto board = board_load(StartFen);
        int pos = 0;
        for (const std::string& text : moves) {
            const int move = move_parse(text, board.get());
            ASSERT_NE(move, NoMove) << text;
            best->pv[pos++] = static_cast<uint16_t>(move);
            undo_t undo;
            move_do(board.get(), move, &undo);
        }
        best->pv[pos] = NoMove;
        best->move = best->pv[0];
        best->value = value;
        best->bound = bound;
        best->pv_known = worker_pv_known(bound);
        best->depth = depth;
    }

    // Reports line k of thread 0 as its search does when the line changes
    // (the figures brought up to date, the line reported, the fail-low rule
    // applied) and returns what was printed.
    std::vector<std::string> report(int k) const {
        worker_t* main = search_worker(0);
        main->current.multipv_index = k;
        output_capture_t capture;
        worker_update_figures(main);
        report_best_line(report_state(), main, multipv_last);
        timing_best_changed(timing_state(), &main->best[k]);
        return capture.lines();
    }

    // The first iteration of MultiPV 3: one line of one move for each of
    // the three (value, move) given, reported in turn.
    void first_iteration(const std::vector<std::pair<int, std::string>>& lines) {
        multipv_last = 2;
        for (int k = 0; k < 3; k++) {
            set_line(0, k, lines[k].first, 3, 1, {lines[k].second});
            report(k);
        }
    }

    static std::string line(int number, int depth, const std::string& score,
                            const std::string& pv) {
        // Appended piece by piece: GCC 12 takes a chain of + on temporaries
        // for an overrun (-Warray-bounds, -Wrestrict) in optimised builds.
        std::string text = "info multipv ";
        text += std::to_string(number);
        text += " depth ";
        text += std::to_string(depth);
        text += " seldepth 9 score ";
        text += score;
        text += " time 1500 nodes 4321 pv ";
        text += pv;
        return text;
    }

    int multipv_last = 0; // the last line of an iteration
};

// A bound line shows the moves its search established: the root move and
// its refutation after a fail low, the root move alone after a fail high.
TEST_F(ReportTest, LineTextForEachBoundAndScoreKind) {
    const char* const exact = "e2e4 e7e5 g1f3";
    const char* const refuted = "e2e4 e7e5";
    const char* const root_move = "e2e4";
    struct {
        int value;
        int bound;
        const char* score; // nullptr: nothing printed
        int mate;
        const char* pv;
    } const cases[] = {
        {35, 3, "cp 35", 0, exact},
        {35, 2, "cp 35 lowerbound", 0, root_move},
        {-120, 1, "cp -120 upperbound", 0, refuted},
        {0, 3, "cp 0", 0, exact},
        {29744, 3, "cp 29744", 0, exact},
        {-29744, 2, "cp -29744 lowerbound", 0, root_move},
        {29999, 3, "mate 1", 1, exact},
        {29998, 2, "mate 1 lowerbound", 1, root_move},
        {29997, 1, "mate 2 upperbound", 2, refuted},
        {29745, 3, "mate 128", 128, exact},
        {-29998, 3, "mate -1", -1, exact},
        {-29996, 2, "mate -2 lowerbound", -2, root_move},
        {-29995, 1, "mate -2 upperbound", -2, refuted},
        {-29745, 3, "mate -127", -127, exact},
        {35, 0, nullptr, 0, exact},
        {29997, 0, nullptr, 2, exact},
        {35, 4, nullptr, 0, exact},
    };
    multipv_last = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " bound " << c.bound);
        set_line(0, 0, c.value, c.bound, 3, {"e2e4", "e7e5", "g1f3"});
        const std::vector<std::string> lines = report(0);
        if (c.score == nullptr) {
            EXPECT_TRUE(lines.empty()) << lines[0];
        } else {
            EXPECT_EQ(lines, std::vector<std::string>{line(1, 3, c.score, c.pv)});
        }
        // The record is kept whether or not a line was printed.
        const search_multipv_t& record = report_lines()[0];
        EXPECT_EQ(record.mate, c.mate);
        EXPECT_EQ(record.value, c.value);
        EXPECT_EQ(record.bound, c.bound);
        EXPECT_EQ(record.depth, 3);
        EXPECT_EQ(record.max_height, 9);
        EXPECT_STREQ(record.pv_text, c.pv);
    }
}

TEST_F(ReportTest, SingleLineAtDepthOneIsPrintedAtEachImprovement) {
    multipv_last = 0;
    set_line(0, 0, 10, 3, 1, {"a2a3"});
    EXPECT_EQ(report(0), std::vector<std::string>{line(1, 1, "cp 10", "a2a3")});
    set_line(0, 0, 40, 3, 1, {"e2e4"});
    EXPECT_EQ(report(0), std::vector<std::string>{line(1, 1, "cp 40", "e2e4")});
}

// Three lines: at depth 1 nothing is shown before the third exists. Later
// every update shows three lines: this iteration's so far, sorted by value,
// then the last iteration's lines of the other moves; each line with its
// own depth and bound.
TEST_F(ReportTest, SeveralLinesAreSortedAndPrintedTogether) {
    multipv_last = 2;
    set_line(0, 0, 50, 3, 1, {"e2e4", "e7e5"});
    EXPECT_TRUE(report(0).empty());
    set_line(0, 1, 80, 3, 1, {"d2d4", "d7d5"});
    EXPECT_TRUE(report(1).empty());
    set_line(0, 2, 60, 3, 1, {"g1f3", "g8f6"});
    EXPECT_EQ(report(2), (std::vector<std::string>{
                             line(1, 1, "cp 80", "d2d4 d7d5"),
                             line(2, 1, "cp 60", "g1f3 g8f6"),
                             line(3, 1, "cp 50", "e2e4 e7e5"),
                         }));

    // The line in search comes first, though an older line of another move
    // has a higher value.
    set_line(0, 0, 70, 3, 2, {"e2e4", "c7c5"});
    EXPECT_EQ(report(0), (std::vector<std::string>{
                             line(1, 2, "cp 70", "e2e4 c7c5"),
                             line(2, 1, "cp 80", "d2d4 d7d5"),
                             line(3, 1, "cp 60", "g1f3 g8f6"),
                         }));
    set_line(0, 1, 75, 2, 2, {"d2d4", "g8f6", "c2c4"});
    EXPECT_EQ(report(1), (std::vector<std::string>{
                             line(1, 2, "cp 75 lowerbound", "d2d4"),
                             line(2, 2, "cp 70", "e2e4 c7c5"),
                             line(3, 1, "cp 60", "g1f3 g8f6"),
                         }));
    set_line(0, 2, 40, 1, 2, {"c2c4", "e7e5", "b1c3"});
    EXPECT_EQ(report(2), (std::vector<std::string>{
                             line(1, 2, "cp 75 lowerbound", "d2d4"),
                             line(2, 2, "cp 70", "e2e4 c7c5"),
                             line(3, 2, "cp 40 upperbound", "c2c4 e7e5"),
                         }));
    // Mate and centipawn forms side by side, chosen per record.
    set_line(0, 0, 29997, 3, 3, {"e2e4"});
    EXPECT_EQ(report(0), (std::vector<std::string>{
                             line(1, 3, "mate 2", "e2e4"),
                             line(2, 2, "cp 75 lowerbound", "d2d4"),
                             line(3, 2, "cp 40 upperbound", "c2c4 e7e5"),
                         }));
}

// A move that changes lines between iterations is shown once, with its
// deeper line; the move it displaced from line 0 keeps its older line.
TEST_F(ReportTest, MoveIsShownOnceWithItsDeepestLine) {
    first_iteration({{50, "e2e4"}, {40, "d2d4"}, {30, "g1f3"}});
    set_line(0, 0, 45, 3, 2, {"d2d4", "d7d5"});
    EXPECT_EQ(report(0), (std::vector<std::string>{
                             line(1, 2, "cp 45", "d2d4 d7d5"),
                             line(2, 1, "cp 50", "e2e4"),
                             line(3, 1, "cp 30", "g1f3"),
                         }));
    set_line(0, 1, 35, 3, 2, {"g1f3", "g8f6"});
    EXPECT_EQ(report(1), (std::vector<std::string>{
                             line(1, 2, "cp 45", "d2d4 d7d5"),
                             line(2, 2, "cp 35", "g1f3 g8f6"),
                             line(3, 1, "cp 50", "e2e4"),
                         }));
}

TEST_F(ReportTest, EqualValuesKeepTheEarlierLineFirst) {
    first_iteration({{30, "e2e4"}, {30, "d2d4"}, {30, "c2c4"}});
    EXPECT_EQ(report(2), (std::vector<std::string>{
                             line(1, 1, "cp 30", "e2e4"),
                             line(2, 1, "cp 30", "d2d4"),
                             line(3, 1, "cp 30", "c2c4"),
                         }));
}

TEST_F(ReportTest, ImprovingLineReplacesItsOwnEarlierRecord) {
    first_iteration({{50, "e2e4"}, {80, "d2d4"}, {60, "g1f3"}});
    // Line 2 improves during the same iteration, past line 0: its earlier
    // record goes, every other line stays.
    set_line(0, 2, 70, 3, 1, {"c2c4"});
    EXPECT_EQ(report(2), (std::vector<std::string>{
                             line(1, 1, "cp 80", "d2d4"),
                             line(2, 1, "cp 70", "c2c4"),
                             line(3, 1, "cp 50", "e2e4"),
                         }));
}

TEST_F(ReportTest, FailLowFlagFollowsTheDropAgainstTheLastValue) {
    struct {
        int k, depth, last_value, value, bound;
        bool fail_low, easy_move, limit_reached; // before
        bool fail_low_after, easy_move_after, limit_reached_after;
    } const cases[] = {
        {0, 2, 100, 51, 3, true, true, true, false, true, true},
        {0, 2, 100, 50, 3, false, true, true, true, false, false},
        {0, 5, -200, -300, 1, false, true, false, true, false, false},
        {0, 4, 0, -50, 0, false, true, true, true, false, false},   // not printed, still counted
        {0, 1, 100, -500, 3, false, true, true, false, true, true}, // depth 1: no change
        {0, 1, 100, -500, 3, true, false, false, true, false, false},
        {1, 3, 100, 40, 3, false, true, true, true, false, false}, // against line 0's value
        {1, 3, 100, 60, 2, true, true, true, false, true, true},
    };
    multipv_last = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "line " << c.k << " depth " << c.depth << " value "
                                        << c.value << " last " << c.last_value);
        timing_state_t* root = timing_state();
        root->last_value = c.last_value;
        root->fail_low = c.fail_low;
        root->easy_move = c.easy_move;
        root->limit_reached = c.limit_reached;
        set_line(0, c.k, c.value, c.bound, c.depth, {"e2e4"});
        report(c.k);
        EXPECT_EQ(root->fail_low, c.fail_low_after);
        EXPECT_EQ(root->easy_move, c.easy_move_after);
        EXPECT_EQ(root->limit_reached, c.limit_reached_after);
        EXPECT_EQ(root->last_value, c.last_value);
    }
}

TEST_F(ReportTest, WorkerLinesStayWithTheWorker) {
    multipv_last = 0;
    thread_record(1)->current.timer.real_total = 2.5;
    thread_record(1)->current.time = 0.0;
    timing_state()->last_value = 500;
    set_line(1, 0, -400, 3, 6, {"e2e4"});
    thread_record(1)->current.multipv_index = 0;
    output_capture_t capture;
    search_update_best(thread_record(1));
    EXPECT_TRUE(capture.lines().empty());
    EXPECT_EQ(report_lines()[0].depth, 0);
    EXPECT_STREQ(report_lines()[0].pv_text, "");
    EXPECT_FALSE(timing_state()->fail_low);
    // Its figures are brought up to date all the same.
    EXPECT_EQ(thread_record(1)->current.time.load(), 2.5);
}

// A stop before any root move was searched to the end leaves no thread a
// result: the reply is the move thread 0's root search takes first, after
// a line of what was searched, without a score or a ponder move.
TEST_F(ReportTest, ReplyWithNothingSearchedIsTheFirstRootMove) {
    worker_t* main = search_worker(0);
    auto board = board_load(StartFen);
    list_t* list = &main->root.root_list;
    list_clear(list);
    for (const char* text : {"g1f3", "e2e4", "d2d4"}) list_add(list, move_parse(text, board.get()));
    main->root.depth = 1;
    worker_update_figures(main);
    const auto reply = [&] {
        output_capture_t capture;
        report_reply(report_state(), main, 1, board.get());
        return capture.lines();
    };
    std::vector<std::string> lines = reply();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].rfind("info time 1500 nodes 4321 ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[2], "info depth 1 seldepth 9 time 1500 nodes 4321 pv g1f3");
    EXPECT_EQ(lines[3], "bestmove g1f3");

    // Where the tablebases rank the root, the first move of the best rank.
    tablebase_root_t ranks = {};
    for (const char* text : {"g1f3", "e2e4", "d2d4"}) {
        ranks.moves[ranks.size++] = {static_cast<uint16_t>(move_parse(text, board.get())),
                                     text[0] == 'g' ? 0 : 1, 0};
    }
    main->root.ranks = &ranks;
    lines = reply();
    main->root.ranks = nullptr;
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[3], "bestmove e2e4");

    // Without a root move the game is over, as before.
    list_clear(list);
    lines = reply();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2], "info depth 0 score cp 0");
    EXPECT_EQ(lines[3], "bestmove (none)");
}

TEST_F(ReportTest, ClearResetsTheRecordOfAThread) {
    search_info_t* info = &search_worker(0)->info;
    info->stop = info->finished = info->exited = true;

    search_current_t* current = &search_worker(0)->current;
    current->max_height = 12;
    current->nodes = 999;
    current->multipv_index = 2;
    set_line(0, 2, 45, 2, 8, {"e2e4", "e7e5"});
    set_line(0, 0, 33, 3, 8, {"d2d4"});

    worker_clear(search_worker(0));

    // What the next search relies on, not every field: a thread that still
    // said stop, finished or exited would end that search at its first
    // check; its figures count from nothing; and every line is emptied,
    // not only the one last searched, so that a search without legal moves
    // cannot reply with a move left over from an earlier one.
    EXPECT_FALSE(info->stop.load());
    EXPECT_FALSE(info->finished.load());
    EXPECT_FALSE(info->exited.load());
    EXPECT_EQ(current->multipv_index, 0);
    EXPECT_EQ(current->max_height, 0);
    EXPECT_EQ(current->nodes.load(), 0);
    for (int k = 0; k < MultiPVMax; k++) {
        const search_best_t* best = &search_worker(0)->best[k];
        EXPECT_EQ(best->move, NoMove) << k;
        EXPECT_EQ(best->pv[0], NoMove) << k;
    }
}

// The same reports seen through whole searches.
class ReportSearchTest : public ::testing::Test {
  protected:
    void TearDown() override {
        engine_reset_options();
        engine_command("position startpos");
    }

    static std::vector<std::string> multipv_lines(const std::string& position,
                                                  const std::string& go) {
        output_capture_t capture;
        engine_command(position);
        engine_command(go);
        std::vector<std::string> lines;
        for (const std::string& text : capture.lines()) {
            if (text.rfind("info multipv ", 0) == 0) lines.push_back(text);
        }
        return lines;
    }

    static int field(const std::string& text, const std::string& name) {
        const size_t pos = text.find(" " + name + " ");
        EXPECT_NE(pos, std::string::npos) << name << " in " << text;
        return pos == std::string::npos ? 0 : std::stoi(text.substr(pos + name.size() + 2));
    }
};

TEST_F(ReportSearchTest, DepthOneLinesComeInCompleteSortedGroups) {
    engine_setoption("MultiPV", "3");
    const std::vector<std::string> lines = multipv_lines("position startpos", "go depth 1");
    ASSERT_FALSE(lines.empty());
    ASSERT_EQ(lines.size() % 3, 0u);
    for (size_t i = 0; i < lines.size(); i++) {
        EXPECT_EQ(field(lines[i], "multipv"), static_cast<int>(i % 3) + 1) << lines[i];
        EXPECT_EQ(field(lines[i], "depth"), 1) << lines[i];
    }
    const size_t last = lines.size() - 3;
    EXPECT_GE(field(lines[last], "cp"), field(lines[last + 1], "cp"));
    EXPECT_GE(field(lines[last + 1], "cp"), field(lines[last + 2], "cp"));
}

// A time flag of the main thread left up by the last search would bend
// the time rules of the next: a search starts with them down (one
// iteration raises none of them from the start position).
TEST_F(ReportSearchTest, SearchStartsWithTheTimeFlagsDown) {
    timing_state_t* root = timing_state();
    root->fail_low = root->fail_low_before = root->best_changing = root->easy_move = true;
    multipv_lines("position startpos", "go depth 1");
    EXPECT_FALSE(root->fail_low || root->fail_low_before || root->best_changing || root->easy_move);
}

TEST_F(ReportSearchTest, LinesAreLimitedToTheLegalMoves) {
    // White's king on a1 has two moves, a2 and b1.
    engine_setoption("MultiPV", "5");
    const std::vector<std::string> lines =
        multipv_lines("position fen 8/8/8/8/8/2k5/8/K7 w - - 0 1", "go depth 3");
    ASSERT_FALSE(lines.empty());
    for (const std::string& text : lines) {
        const int number = field(text, "multipv");
        EXPECT_TRUE(number == 1 || number == 2) << text;
    }
}

TEST_F(ReportSearchTest, MateIsReportedInMoves) {
    const std::vector<std::string> lines =
        multipv_lines("position fen 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "go depth 3");
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find(" score mate 1 "), std::string::npos) << lines.back();
    EXPECT_NE(lines.back().find(" pv a1a8"), std::string::npos) << lines.back();
}

} // namespace
