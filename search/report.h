// The search's reports to the controller: the start and end of each
// iteration, the figures once a second, the best lines (MultiPV), the root
// move being searched, and the closing report with the reply. The main
// thread makes them all, from every thread's record.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "board/pv.h"
#include "tree/worker.h"
#include "wdl.h"

// One line of the MultiPV report, as the main thread last recorded it: its
// root move, value and bound, the depth it was searched to, and the moves
// of it that the search established.
struct search_multipv_t {
    int move;
    int mate;
    int depth;
    int max_height;
    int value;
    int bound;
    char pv_text[PvStringSize];
};

// What the reports keep during a search, on the main thread alone: its
// lines by line number, this iteration's as far as it has searched them
// and all of the last iteration's, the lines shown (made of both, best
// first), the moves of the first line last shown (to tell whether the
// reply needs a line of its own), the time of the last periodic report,
// the odds shown, and the room for the text of the tablebase hits.
struct report_state_t {
    search_multipv_t searched[MultiPVMax];
    int searched_count;
    search_multipv_t previous[MultiPVMax];
    int previous_count;
    search_multipv_t shown[MultiPVMax];
    char first_line_shown[PvStringSize];
    double last_report_time;
    wdl_shown_t wdl;
    char tbhits_text[32];
};

// Before a search: no line recorded or shown yet.
void report_clear(report_state_t* state);

// "info depth N" as an iteration starts, and the figures as it ends.
void report_depth(int depth);
void report_iteration(report_state_t* state, int depth, const worker_t* main);
// The figures and "info hashfull", at most once a second (the periodic
// check of the main thread, workers[0], asks).
void report_periodic(report_state_t* state, const worker_t workers[], int count);
// The root move the main thread starts, once the search is a second old.
void report_root_move(const worker_t* main);
// A new best line of the main thread: recorded as its line's, and the
// lines printed, best first, once all of the first iteration's exist (line
// multipv_last is the last).
void report_best_line(report_state_t* state, const worker_t* main, int multipv_last);
// The closing report: the figures, "info hashfull", the reply's line if it
// was not the last one shown, and "bestmove" (with its ponder move). The
// reply comes from the thread that searched deepest; when none has
// searched a root move to the end (a stop in the first iteration) it is
// the move the main thread's root search takes first. `root` is the
// searched position, for the reply without a legal move.
void report_reply(report_state_t* state, const worker_t workers[], int count, const board_t* root);
