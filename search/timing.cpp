// The time rules.

#include "timing.h"

namespace {

// The moves a clock is shared among, when "movestogo" does not say fewer.
constexpr int MovesToGoMax = 30;
// Of the clock, the share that may be spent, less a reserve of a tenth of
// it, at least TimingLatencyMin and at most ClockReserveMax seconds.
constexpr double ClockShare = 0.95;
constexpr double ClockReserveShare = 0.1;
constexpr double ClockReserveMax = 1.0;
// With pondering the share of a move grows by this factor.
constexpr double PonderFactor = 1.25;
// The hard limit is at least this share of the time to the control.
constexpr double HardShare = 0.5;
// A fixed move time is the hard limit; the soft one lies beyond it.
constexpr double MoveTimeSoftFactor = 5.0;
// After a line: an easy move stops at this share of the soft limit, a
// root whose best move holds at this one.
constexpr double EasyMoveShare = 0.2;
constexpr double StableShare = 0.6;
// An easy move: at depth 1 the best move leads the second by this much.
constexpr int EasyMoveMargin = 150;
// A fail low: a best line this far below the last iteration's value.
constexpr int FailLowMargin = 49;
// Below this hard limit (seconds) the threads check more often.
constexpr double ShortLimit = 1.0;

// What the time allocation keeps back from a clock: a second, or a tenth
// of a clock shorter than ten seconds, which a fixed second would leave
// nothing to spend; never less than what pipes and process switches may
// cost on a busy machine, so that a short clock does not run down to the
// last few milliseconds.
double clock_reserve(double time) {
    double reserve = time * ClockReserveShare;
    if (reserve < TimingLatencyMin) reserve = TimingLatencyMin;
    return reserve < ClockReserveMax ? reserve : ClockReserveMax;
}

// The time the controller may lose per move comes off a budget, leaving at
// least a millisecond of it.
double less_overhead(double budget, double overhead) {
    if (overhead <= 0.0) return budget;
    const double least = budget < 0.001 ? budget : 0.001;
    return budget - overhead > least ? budget - overhead : least;
}

time_budget_t move_time_budget(double movetime, double overhead) {
    movetime = less_overhead(movetime, overhead);
    return {true, MoveTimeSoftFactor * movetime, movetime};
}

time_budget_t clock_budget(const search_clock_t* clock) {
    const int moves_to_go =
        clock->movestogo >= 1 && clock->movestogo <= MovesToGoMax ? clock->movestogo : MovesToGoMax;
    const double time = less_overhead(clock->time, clock->overhead);
    double time_max = time * ClockShare - clock_reserve(time);
    if (time_max < 0.0) time_max = 0.0;
    const double inc = clock->inc < 0.0 ? 0.0 : clock->inc;
    const double total = time_max + inc * (moves_to_go - 1);
    const double factor = clock->ponder ? PonderFactor : 1.0;
    double soft = total / moves_to_go * factor;
    if (soft > time_max) soft = time_max;
    double hard = soft > total * HardShare ? soft : total * HardShare;
    if (hard > time_max) hard = time_max;
    return {true, soft, hard};
}

} // namespace

time_budget_t timing_budget(const search_clock_t* clock) {
    double movetime = clock->movetime;
    if (clock->search_time > 0) movetime = clock->search_time;
    if (movetime >= 0.0) return move_time_budget(movetime, clock->overhead);
    if (clock->time >= 0.0) return clock_budget(clock);
    return {false, 0.0, 0.0};
}

bool timing_is_short(const time_budget_t* budget) {
    return budget->limited && budget->hard < ShortLimit;
}

void timing_line_done(timing_state_t* state, const list_t* root_list, int depth, int value) {
    if (depth == 1) {
        if (root_list->size > 1 && root_list->values[0] - root_list->values[1] >= EasyMoveMargin) {
            state->easy_move = true;
        }
    } else {
        state->fail_low_before = state->fail_low;
        state->fail_low = false;
    }
    state->last_value = value;
}

void timing_best_changed(timing_state_t* state, const search_best_t* best) {
    if (best->depth <= 1) return;
    if (best->value < state->last_value - FailLowMargin) {
        state->fail_low = true;
        state->easy_move = false;
        state->limit_reached = false;
    } else {
        state->fail_low = false;
    }
}

void timing_best_may_change(timing_state_t* state) {
    state->best_changing = true;
    state->easy_move = false;
    state->limit_reached = false;
}

bool timing_up_after_line(const time_budget_t* budget, const timing_state_t* state,
                          double elapsed) {
    if (!budget->limited) return false;
    const double soft = budget->soft;
    if (elapsed >= soft && !state->fail_low_before) return true;
    if (elapsed >= EasyMoveShare * soft && state->easy_move) return true;
    return elapsed >= StableShare * soft && !state->fail_low_before && !state->best_changing;
}

bool timing_up_at_check(const time_budget_t* budget, const timing_state_t* state, int move_index,
                        double elapsed) {
    if (!budget->limited) return false;
    if (timing_hard_limit_passed(budget, elapsed)) return true;
    return elapsed >= budget->soft && !state->fail_low && !state->fail_low_before &&
           move_index == 0;
}

bool timing_hard_limit_passed(const time_budget_t* budget, double elapsed) {
    return budget->limited && elapsed >= budget->hard;
}
