// The per-thread search records: what the tree search of one thread
// fills and the search control above it reads, resets and reports. Thread
// t owns entry t of every array; search/search.h adds the request.
#pragma once

#include <atomic>
#include <csetjmp>
#include <cstdint>

#include "base/threads.h"
#include "base/util.h"
#include "board/board.h"
#include "board/list.h"
#include "board/pv.h"
#include "search_hooks.h"

constexpr int MultiPVMax = 10;
constexpr int DepthMax = 64;
constexpr int HeightMax = 256;

// Interruption state. Other threads write `stop`; the rest belongs to the
// thread itself (and to search_clear between searches). jump_target is
// where an abandoned search lands (search_hooks.h).
struct alignas(64) search_info_t {
    jmp_buf jump_target;
    bool can_stop;
    std::atomic<bool> stop;
    std::atomic<bool> finished;
    std::atomic<bool> exited;
    int poll_countdown;
    int poll_interval;
    double last_report_time;
};

// The root of the thread's search: its move list in search order, the
// move being searched, and the flags the time rules read.
struct search_root_t {
    list_t root_list;
    int depth;
    int current_move;
    int current_move_index;
    int last_value;
    bool fail_low;
    bool fail_low_before;
    bool best_changing;
    bool easy_move;
    bool limit_reached;
};

// Working state. The figures (nodes, time, speed, processor usage) are
// read by thread 0 for its reports while their owner writes them, hence
// relaxed atomics; everything else belongs to the thread.
struct search_current_t {
    board_t board;
    my_timer_t timer;
    int max_height;
    int multipv_index;
    int qs_check_plies;
    int qs_check_depth;
    int last_move;
    std::atomic<int64_t> nodes;
    std::atomic<double> time;
    std::atomic<double> speed;
    std::atomic<double> cpu_usage;
};

// The best line found for one principal variation; `bound` is one of the
// table's bounds (tree/trans.h).
struct search_best_t {
    int move;
    int value;
    int bound;
    int depth;
    uint16_t pv[PvSize];
};

extern search_info_t SearchInfo[MaxThreads];
extern search_root_t SearchRoot[MaxThreads];
extern search_current_t SearchCurrent[MaxThreads];
extern search_best_t SearchBest[MaxThreads][MultiPVMax];

// Consistency predicates: a depth the search (with the table's stored
// depths) and a height the per-height tables can take.
bool depth_is_ok(int depth);
bool height_is_ok(int height);

inline int64_t search_nodes(int thread) {
    return SearchCurrent[thread].nodes.load(std::memory_order_relaxed);
}
// Counts a node and calls the periodic check every poll_interval nodes.
inline void search_count_node(int thread, int height) {
    search_current_t* current = &SearchCurrent[thread];
    current->nodes.store(current->nodes.load(std::memory_order_relaxed) + 1,
                         std::memory_order_relaxed);
    if (height > current->max_height) current->max_height = height;
    search_info_t* info = &SearchInfo[thread];
    if (--info->poll_countdown <= 0) {
        info->poll_countdown += info->poll_interval;
        search_check(thread);
    }
}
