// The time rules: the time a search may spend, from the clock of "go" and
// the time options, and when it stops for time. They read the flags of the
// main thread's root (tree/worker.h), which the rules below keep as lines
// end and best lines change.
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

time_budget_t timing_budget(const search_clock_t* clock);
// A limit of less than a second: the threads then check more often.
bool timing_is_short(const time_budget_t* budget);

// After each line of an iteration (of value `value`): the first iteration
// may find an easy move; later ones carry their fail low over to the next.
void timing_line_done(search_root_t* root, int depth, int value);
// A new best line of the main thread: at depth 2 or more, a value far below
// the last iteration's is a fail low, which keeps the search going.
void timing_best_changed(search_root_t* root, const search_best_t* best);
// After a line, at `elapsed` seconds: is the time up?
bool timing_up_after_line(const time_budget_t* budget, const search_root_t* root, double elapsed);
// At the periodic check: is the time up?
bool timing_up_at_check(const time_budget_t* budget, const search_root_t* root, double elapsed);
// At `elapsed` seconds the hard limit is passed: no time is left to finish
// an iteration with.
bool timing_hard_limit_passed(const time_budget_t* budget, double elapsed);
