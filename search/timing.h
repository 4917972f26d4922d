// The time rules: the time a search may spend, from the clock of "go" and
// the time options, and when it stops for time. They read the flags of the
// main thread (timing_state_t), which the rules below keep as lines end and
// best lines change.
#pragma once

#include "tree/worker.h"

// Seconds that pipes and process switches may cost a move on a busy
// machine: the least the time allocation keeps back from a clock, and the
// least Move Overhead a limited search allows for (a level that cannot
// afford its budget would otherwise run its clock down to the small
// reserve, which that latency can outlast at bullet controls; full
// strength keeps the option as it is set).
constexpr double TimingLatencyMin = 0.05;

// The clock arguments of a go command (seconds, -1 when not given) and the
// options the time rules read.
struct search_clock_t {
    double time; // the side to move's clock
    double inc;
    double movetime;
    int movestogo;
    double overhead; // "Move Overhead", in seconds
    int search_time; // "Search Time": seconds per move, when above 0
    bool ponder;     // "Ponder": the controller ponders, a little more time per move
};

// The time a search may spend: a soft limit, after which it stops unless
// its root is in trouble, and a hard one, at which it stops.
struct time_budget_t {
    bool limited;
    double soft;
    double hard;
};

// The main thread's flags for the time rules, kept by it alone: the value
// of the last line, whether the best line of this iteration and of the
// last failed low, whether another move may become best, whether the best
// move is easy, and whether a limit has been reached.
struct timing_state_t {
    int last_value;
    bool fail_low;
    bool fail_low_before;
    bool best_changing;
    bool easy_move;
    bool limit_reached;
};

time_budget_t timing_budget(const search_clock_t* clock);
// A limit of less than a second: the threads then check more often.
bool timing_is_short(const time_budget_t* budget);

// After each line of an iteration (of value `value`, the root's moves in
// `root_list` with their values): the first iteration may find an easy
// move; later ones carry their fail low over to the next.
void timing_line_done(timing_state_t* state, const list_t* root_list, int depth, int value);
// A new best line of the main thread: at depth 2 or more, a value far below
// the last iteration's is a fail low, which keeps the search going.
void timing_best_changed(timing_state_t* state, const search_best_t* best);
// Another root move may become best: the iteration goes on, whatever its
// easy move or a limit said.
void timing_best_may_change(timing_state_t* state);
// After a line, at `elapsed` seconds: is the time up?
bool timing_up_after_line(const time_budget_t* budget, const timing_state_t* state, double elapsed);
// At the periodic check, with the root's move number `move_index` (0 for
// its first) in search: is the time up?
bool timing_up_at_check(const time_budget_t* budget, const timing_state_t* state, int move_index,
                        double elapsed);
// At `elapsed` seconds the hard limit is passed: no time is left to finish
// an iteration with.
bool timing_hard_limit_passed(const time_budget_t* budget, double elapsed);
