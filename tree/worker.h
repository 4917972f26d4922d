// One search thread's record: everything the thread owns, from its
// interruption state and its best lines to its move-ordering tables and its
// evaluation caches. A thread is started with a pointer to its record, and
// the tree search, the picker and the evaluation reach their state through
// it (or through the part of it they need). The search control keeps one
// record per thread (search/search.cpp); what all threads of a search share
// (the request, the limits, the root moves and their ranks) is one record
// of the search control's, which each record points to, and the table is
// the engine's. What only the main thread keeps (the time rules' flags, the
// reports' lines) is a record of its own, not part of every thread's. The
// few fields another thread touches say so.
#pragma once

#include <atomic>
#include <csetjmp>
#include <cstdint>

#include "base/park.h"
#include "base/util.h"
#include "board/board.h"
#include "board/list.h"
#include "board/pv.h"
#include "eval/eval.h"
#include "search_full.h"
#include "search_hooks.h"
#include "sort.h"
#include "tablebase/tablebase.h"
#include "trans.h"

constexpr int MaxThreads = 16;
constexpr int MultiPVMax = 10;
constexpr int DepthMax = 64;
// Nodes between two periodic checks of a thread, unless a limit asks for
// closer ones.
constexpr int PollInterval = 10000;

// Interruption state. Other threads write `stop`; thread 0 reads
// `finished` and `exited`; the rest belongs to the thread itself.
// jump_target is where an abandoned search lands (abandon() in
// search/search.cpp).
struct alignas(64) search_info_t {
    jmp_buf jump_target;
    // Leave the search at the next check, whatever has been searched: the
    // controller's stop, or for a worker the end of thread 0's search.
    std::atomic<bool> stop;
    std::atomic<bool> finished;
    std::atomic<bool> exited;
    int poll_countdown;
    int poll_interval;
};

// The root of the thread's search: its move list in search order and the
// move being searched. `ranks` are the root moves in the order they were
// generated, each with its rank and value by the tables (the search's,
// shared; nullptr when the root is not ranked): each line chooses among the
// moves of the best rank left.
struct search_root_t {
    list_t root_list;
    const tablebase_root_t* ranks = nullptr;
    int depth;
    int current_move;
    int current_move_index;
};

// One ply of the line in search, by height: how the node there was
// reached. Its parent writes it before each search of the child; the
// child reads it at its head (the parent's own entry, one below, stays as
// it was for the parent's later moves).
struct search_ply_t {
    int move;              // the move that led here; NoMove after a null move
    bool capture_extended; // that move took the capture extension
};

// Working state. The figures (nodes, time, processor usage) are
// read by thread 0 for its reports while their owner writes them, hence
// relaxed atomics; everything else belongs to the thread.
struct search_current_t {
    board_t board;
    my_timer_t timer;
    int max_height;
    int multipv_index;
    // The quiet-check depth the full-width search last entered the
    // quiescence search with. Not a ply's: razoring hands its node to the
    // quiescence search with it as it stands, wherever in the tree it was
    // set, and the tree searched depends on that.
    int qs_check_depth;
    search_ply_t stack[HeightMax];
    std::atomic<int64_t> nodes;
    std::atomic<int64_t> tbhits; // tablebase probes that gave a value
    std::atomic<double> time;
    std::atomic<double> cpu_usage;
};

// The best line found for one principal variation; `bound` is one of the
// table's bounds (tree/trans.h).
struct search_best_t {
    int move;
    int value;
    int bound;
    int depth;
    // How many moves of `pv` its search established as a line: all of an
    // exact value's; of a value that failed low the root move and the reply
    // that refuted it; of one that failed high the root move alone. Beyond
    // them the search only compared bounds.
    int pv_known;
    uint16_t pv[PvSize];
};

// What a search shares among its threads (search/search.h): made by the
// search control as the search starts, read by every thread, written by
// none while they search.
struct search_shared_t;

struct worker_t {
    int id; // 0 is the main thread: it serves the input, applies the limits and reports
    const search_shared_t* shared; // the search's, set as the thread is prepared
    search_info_t info;
    search_root_t root;
    search_current_t current;
    search_best_t best[MultiPVMax];
    search_settings_t settings;     // the search's, copied as it starts
    tablebase_settings_t tablebase; // the same of the tables' probes
    sort_tables_t sort;
    eval_state_t eval;
    // The table entries this thread has filled in this search; thread 0
    // adds up every thread's for "info hashfull".
    trans_counter_t filled;
    // Where the thread waits between searches.
    park_t park;
};

// Consistency predicates: a depth the search (with the table's stored
// depths) and a height the per-height tables can take.
bool depth_is_ok(int depth);
bool height_is_ok(int height);

// Allocates the record's caches, empty; worker_free gives them back.
// Neither is called while the thread searches.
void worker_alloc(worker_t* worker);
void worker_free(worker_t* worker);
// Resets what a search starts from: the interruption state, the root, the
// line in search and the figures, and every best line (a search
// that finds no legal move replies from line 0, which must not hold an old
// move).
void worker_clear(worker_t* worker);
// How many moves of a line its search established, by the bound its value
// was found with (see search_best_t::pv_known).
inline int worker_pv_known(int bound) {
    return bound == BoundUpper ? 2 : bound == BoundLower ? 1 : PvSize - 1;
}

inline int64_t worker_nodes(const worker_t* worker) {
    return worker->current.nodes.load(std::memory_order_relaxed);
}
inline int64_t worker_tbhits(const worker_t* worker) {
    return worker->current.tbhits.load(std::memory_order_relaxed);
}
// The thread's figures as last brought up to date: seconds since its
// search started, and its share of a processor.
inline double worker_time(const worker_t* worker) {
    return worker->current.time.load(std::memory_order_relaxed);
}
inline double worker_cpu_usage(const worker_t* worker) {
    return worker->current.cpu_usage.load(std::memory_order_relaxed);
}
// Brings them up to date from the thread's timer.
void worker_update_figures(worker_t* worker);

// Counts a node and calls the periodic check every poll_interval nodes.
inline void worker_count_node(worker_t* worker, int height) {
    search_current_t* current = &worker->current;
    current->nodes.store(current->nodes.load(std::memory_order_relaxed) + 1,
                         std::memory_order_relaxed);
    if (height > current->max_height) current->max_height = height;
    search_info_t* info = &worker->info;
    if (--info->poll_countdown <= 0) {
        info->poll_countdown += info->poll_interval;
        search_check(worker);
    }
}
