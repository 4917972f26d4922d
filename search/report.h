// The search's reports to the controller: the start and end of each
// iteration, the figures once a second, the best lines (MultiPV), the root
// move being searched, and the closing report with the reply. The main
// thread makes them all, from every thread's record.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "board/pv.h"
#include "tree/worker.h"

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

// Before a search: no line recorded or shown yet.
void report_clear();
// The lines last shown, best first.
const search_multipv_t* report_lines();

// "info depth N" as an iteration starts, and the figures as it ends.
void report_depth(int depth);
void report_iteration(int depth, const worker_t* main);
// The figures and "info hashfull", at most once a second (the periodic
// check of the main thread, workers[0], asks).
void report_periodic(worker_t workers[], int count);
// The root move the main thread starts, once the search is a second old.
void report_root_move(const worker_t* main);
// A new best line of the main thread: recorded as its line's, and the
// lines printed, best first, once all of the first iteration's exist (line
// multipv_last is the last).
void report_best_line(const worker_t* main, int multipv_last);
// The closing report: the figures, "info hashfull", the reply's line if it
// was not the last one shown, and "bestmove" (with its ponder move). The
// reply comes from the thread that searched deepest; when none has
// searched a root move to the end (a stop in the first iteration) it is
// the move the main thread's root search takes first. `root` is the
// searched position, for the reply without a legal move.
void report_reply(const worker_t workers[], int count, const board_t* root);
