// Search control: the request, the per-thread records, the periodic check
// and progress reports, the worker threads and the driver.
#pragma once

#include <atomic>
#include <csetjmp>
#include <cstdint>

#include "board/board.h"
#include "board/list.h"
#include "board/pv.h"
#include "shell/util.h"

constexpr int MaxThreads = 16;
constexpr int MultiPVMax = 10;
constexpr int DepthMax = 64;
constexpr int HeightMax = 256;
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
};

// Interruption state. Other threads write `stop`; the rest belongs to the
// thread itself (and to search_clear between searches).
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

struct search_root_t {
    list_t root_list;
    int depth;
    int current_move;
    int current_move_index;
    int move_count;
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
    int depth;
    int multipv_index;
    int qs_check_plies;
    int qs_check_depth;
    int last_move;
    std::atomic<int64_t> nodes;
    std::atomic<double> time;
    std::atomic<double> speed;
    std::atomic<double> cpu_usage;
};

struct search_best_t {
    int move;
    int value;
    int bound;
    int depth;
    uint16_t pv[PvSize];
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

constexpr int BoundUpper = 1;
constexpr int BoundLower = 2;
constexpr int BoundExact = 3;

extern search_input_t SearchInput[1];
extern search_info_t SearchInfo[MaxThreads];
extern search_root_t SearchRoot[MaxThreads];
extern search_current_t SearchCurrent[MaxThreads];
extern search_best_t SearchBest[MaxThreads][MultiPVMax];
extern search_multipv_t save_multipv[MultiPVMax];
extern int NumberThreads;

// Clock arguments of a go command, in seconds (-1 when not given).
struct search_clock_t {
    double time;
    double inc;
    double movetime;
    int movestogo;
};

bool depth_is_ok(int depth);
bool height_is_ok(int height);

void search_clear();
void search_set_time(const search_clock_t* clock);
// A node limit; 0 or less means none.
void search_set_node_limit(int64_t nodes);
int64_t search_total_nodes();
void search();
void search_smp(int thread);
void search_check(int thread);
void search_update_best(int thread);
void search_update_root(int thread);
void search_update_current(int thread);
// The reply's line (line 0 of `thread`) as a last info line, unless it is
// the first line last shown: with several threads the reply may come from
// a deeper thread than the one that reports.
void search_show_final_line(int thread);

inline int64_t search_nodes(int thread) {
    return SearchCurrent[thread].nodes.load(std::memory_order_relaxed);
}
// Counts a node and calls the periodic check every PollInterval nodes.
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

void start_suspend_threads();
void resume_threads();
void exit_threads();
