// The time rules: the budget a clock gives, and when a search stops for
// time after a line and at the periodic check.

#include <gtest/gtest.h>

#include "search/timing.h"

namespace {

search_clock_t clock_of(double time, double inc, double movetime, int movestogo) {
    return {time, inc, movetime, movestogo, 0.0, 0, false};
}

TEST(TimingBudget, FromTheClockAndTheTimeOptions) {
    struct {
        const char* name;
        search_clock_t clock;
        bool limited;
        double soft, hard;
    } const cases[] = {
        {"no clock", clock_of(-1, -1, -1, -1), false, 0.0, 0.0},
        // A second kept back, 95 % of the rest shared among 30 moves; the
        // hard limit half of it.
        {"a minute", clock_of(60, -1, -1, -1), true, 56.0 / 30, 28.0},
        {"a minute and increments", clock_of(60, 2, -1, 10), true, 74.0 / 10, 37.0},
        {"more moves to go than 30", clock_of(60, -1, -1, 45), true, 56.0 / 30, 28.0},
        // Below ten seconds a tenth of the clock is kept back, at least 50 ms.
        {"five seconds", clock_of(5, -1, -1, -1), true, 4.25 / 30, 2.125},
        {"a second", clock_of(1, -1, -1, -1), true, 0.85 / 30, 0.425},
        {"300 ms", clock_of(0.3, -1, -1, -1), true, 0.235 / 30, 0.1175},
        {"nothing to spend", clock_of(0.04, -1, -1, -1), true, 0.0, 0.0},
        // A move time is the hard limit and wins over the clock.
        {"move time", clock_of(60, -1, 2, -1), true, 10.0, 2.0},
        {"no move time", clock_of(60, -1, 0, -1), true, 0.0, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const time_budget_t budget = timing_budget(&c.clock);
        EXPECT_EQ(budget.limited, c.limited);
        EXPECT_DOUBLE_EQ(budget.soft, c.soft);
        EXPECT_DOUBLE_EQ(budget.hard, c.hard);
    }
}

TEST(TimingBudget, OptionsChangeIt) {
    search_clock_t clock = clock_of(60, -1, -1, -1);
    clock.ponder = true; // a quarter more per move
    time_budget_t budget = timing_budget(&clock);
    EXPECT_DOUBLE_EQ(budget.soft, 56.0 / 30 * 1.25);
    EXPECT_DOUBLE_EQ(budget.hard, 28.0);

    clock = clock_of(60, -1, 2, -1);
    clock.overhead = 0.5; // off the move time
    budget = timing_budget(&clock);
    EXPECT_DOUBLE_EQ(budget.hard, 1.5);
    clock.overhead = 5.0; // never leaving less than a millisecond
    EXPECT_DOUBLE_EQ(timing_budget(&clock).hard, 0.001);

    clock = clock_of(60, -1, 2, -1);
    clock.search_time = 3; // "Search Time" wins over the command's move time
    budget = timing_budget(&clock);
    EXPECT_DOUBLE_EQ(budget.hard, 3.0);
    EXPECT_DOUBLE_EQ(budget.soft, 15.0);
}

TEST(TimingBudget, ShortLimitsAreWatchedClosely) {
    const time_budget_t none = {false, 0.0, 0.0};
    const time_budget_t short_one = {true, 0.1, 0.9};
    const time_budget_t second = {true, 0.5, 1.0};
    EXPECT_FALSE(timing_is_short(&none));
    EXPECT_TRUE(timing_is_short(&short_one));
    EXPECT_FALSE(timing_is_short(&second));
}

// The main thread's flags, and the number of the root move it searches.
struct root_t {
    timing_state_t state;
    int index;
};

root_t root_with(bool fail_low, bool fail_low_before, bool easy, bool changing, int index) {
    root_t root{};
    root.state.fail_low = fail_low;
    root.state.fail_low_before = fail_low_before;
    root.state.easy_move = easy;
    root.state.best_changing = changing;
    root.index = index;
    return root;
}

// A soft limit of 10 s and a hard one of 20 s.
TEST(TimingStop, AfterALineAndAtTheCheck) {
    const time_budget_t budget = {true, 10.0, 20.0};
    struct {
        const char* name;
        root_t root;
        double elapsed;
        bool after_line, at_check;
    } const cases[] = {
        {"early", root_with(false, false, false, false, 0), 1.0, false, false},
        {"an easy move at a fifth", root_with(false, false, true, false, 3), 2.0, true, false},
        {"a stable best move at 60 %", root_with(false, false, false, false, 3), 6.0, true, false},
        {"a best move changing", root_with(false, false, false, true, 3), 6.0, false, false},
        {"soft limit, first move", root_with(false, false, false, true, 0), 10.0, true, true},
        {"soft limit, later move", root_with(false, false, false, true, 2), 10.0, true, false},
        {"soft limit, failing low", root_with(true, false, false, false, 0), 10.0, true, false},
        {"soft limit, failed low before", root_with(false, true, false, false, 0), 10.0, false,
         false},
        {"hard limit", root_with(true, true, false, true, 5), 20.0, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(timing_up_after_line(&budget, &c.root.state, c.elapsed), c.after_line);
        EXPECT_EQ(timing_up_at_check(&budget, &c.root.state, c.root.index, c.elapsed), c.at_check);
        // What a ponderhit asks: only the hard limit counts, whatever the root.
        EXPECT_EQ(timing_hard_limit_passed(&budget, c.elapsed), c.elapsed >= 20.0);
    }
    const time_budget_t none = {false, 0.0, 0.0};
    const root_t root = root_with(false, false, true, false, 0);
    EXPECT_FALSE(timing_up_after_line(&none, &root.state, 1e9));
    EXPECT_FALSE(timing_up_at_check(&none, &root.state, root.index, 1e9));
    EXPECT_FALSE(timing_hard_limit_passed(&none, 1e9));
}

// The first iteration finds an easy move when its best move leads by 150;
// later lines carry their fail low over to the next iteration.
TEST(TimingStop, LinesKeepTheRootsFlags) {
    timing_state_t root{};
    list_t root_list{};
    root_list.size = 2;
    root_list.values[0] = 200;
    root_list.values[1] = 50;
    timing_line_done(&root, &root_list, 1, 200);
    EXPECT_TRUE(root.easy_move);
    EXPECT_EQ(root.last_value, 200);

    root = timing_state_t{};
    root_list.values[1] = 51;
    timing_line_done(&root, &root_list, 1, 200);
    EXPECT_FALSE(root.easy_move);

    root.fail_low = true;
    timing_line_done(&root, &root_list, 5, -30);
    EXPECT_TRUE(root.fail_low_before);
    EXPECT_FALSE(root.fail_low);
    EXPECT_EQ(root.last_value, -30);
    timing_line_done(&root, &root_list, 6, -30);
    EXPECT_FALSE(root.fail_low_before);
}

} // namespace
