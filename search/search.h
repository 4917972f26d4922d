// Search control: the request, the periodic check and progress reports
// (the hooks of tree/search_hooks.h), the worker threads and the driver.
// It keeps one record per search thread (tree/worker.h).
#pragma once

#include <atomic>
#include <cstdint>

#include "board/board.h"
#include "board/list.h"
#include "board/pv.h"
#include "tree/worker.h"

struct search_input_t {
    board_t board;
    list_t root_list;
    bool infinite;
    bool depth_limited;
    int depth_limit;
    int multipv_last;
    std::atomic<bool> exit_requested;
    bool time_limited;
    double soft_time_limit;
    double hard_time_limit;
    // Limits a controller may add: the nodes of all threads together, and
    // the root moves to search (all legal moves when the list is empty).
    bool node_limited;
    int64_t node_limit;
    list_t search_moves;
};

struct search_multipv_t {
    int mate;
    int depth;
    int max_height;
    int value;
    double time_ms;
    int64_t nodes;
    char pv_text[PvStringSize];
};

extern search_input_t SearchInput[1];
extern search_multipv_t save_multipv[MultiPVMax];

// Clock arguments of a go command, in seconds (-1 when not given).
struct search_clock_t {
    double time;
    double inc;
    double movetime;
    int movestogo;
};

// The command loop's service of the input that arrives during a search
// (stop, ponderhit, isready, quit), which the periodic check of thread 0
// runs. The loop lies above the search and hands it this service at
// start-up; without one a search reads no input.
void search_set_input_service(void (*service)());

void search_clear();
void search_set_time(const search_clock_t* clock);
// A node limit; 0 or less means none.
void search_set_node_limit(int64_t nodes);
int64_t search_total_nodes();
// Searches the request to its end; every thread's figures are then brought
// up to date for the closing report.
void search();
void search_update_current(worker_t* worker);
// The reply's line (line 0 of `worker`) as a last info line, unless it is
// the first line last shown: with several threads the reply may come from
// a deeper thread than the one that reports.
void search_show_final_line(const worker_t* worker);

// The search threads, 1 to MaxThreads: their records (record 0 is the
// calling thread's) and the workers that search beside it. Setting the
// count, between searches only, allocates the records' caches and starts
// the workers, parked until the next search.
int search_thread_count();
worker_t* search_worker(int id);
void search_set_threads(int count);
// Every thread leaves its search at its next check ("stop").
void search_stop();
// The process is about to end during a search or between two: the parked
// workers are let go.
void search_quit();
// "info hashfull": the share of the table this search has filled.
void search_send_hashfull();
// The shared table emptied ("ucinewgame", "Clear Hash") or sized afresh from
// the "Hash" option, between searches.
void search_clear_table();
void search_resize_table();
