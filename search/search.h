// Search control: the request, the periodic check and progress reports
// (the hooks of tree/search_hooks.h), the worker threads and the driver.
// The per-thread records it reads and resets are in tree/search_state.h.
#pragma once

#include <atomic>
#include <cstdint>

#include "board/board.h"
#include "board/list.h"
#include "board/pv.h"
#include "tree/search_state.h"

constexpr int PollInterval = 10000;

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
    // Whether the tablebases may be probed (the default), and the root
    // moves' ranks when the root is in them.
    bool tablebase_probing;
    tablebase_root_t root_ranks;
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
// " tbhits N" (all threads) for an info line with nodes once tables are
// loaded, "" before.
const char* search_tbhits_text();
void search();
void search_smp(int thread);
void search_update_current(int thread);
// The reply's line (line 0 of `thread`) as a last info line, unless it is
// the first line last shown: with several threads the reply may come from
// a deeper thread than the one that reports.
void search_show_final_line(int thread);

void start_suspend_threads();
void resume_threads();
void exit_threads();
