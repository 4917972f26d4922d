// The per-thread search records.

#include "worker.h"

#include "board/move.h"

// Readies a thread's record for a search and refreshes the figures thread 0 reports from it.
// worker_clear resets only per-search state: the move-ordering tables, the evaluation caches and
// the `filled` counter keep their contents.
bool depth_is_ok(int depth) { return depth >= -127 && depth < DepthMax; }
bool height_is_ok(int height) { return height >= 0 && height < HeightMax; }

void worker_alloc(worker_t* worker) { eval_state_alloc(&worker->eval); }

void worker_free(worker_t* worker) { eval_state_free(&worker->eval); }

namespace {

void clear_info(search_info_t* info) {
    info->stop = false;
    info->finished = false;
    info->exited = false;
    // With both at 10000, worker_count_node first calls search_check on the 10000th node counted.
    info->poll_countdown = PollInterval;
    info->poll_interval = PollInterval;
}

// Leaves root_list as it was; only the position within it and the ranks are reset.
void clear_root(search_root_t* root) {
    root->depth = root->current_move = root->current_move_index = 0;
    root->ranks = nullptr;
}

void clear_current(search_current_t* current) {
    current->multipv_index = 0;
    current->max_height = 0;
    current->nodes = 0;
    current->tbhits = 0;
    current->time = 0.0;
    current->cpu_usage = 0.0;
}

} // namespace

void worker_update_figures(worker_t* worker) {
    search_current_t* current = &worker->current;
    const double time = my_timer_elapsed_real(&current->timer);
    current->time.store(time, std::memory_order_relaxed);
    current->cpu_usage.store(my_timer_cpu_usage(&current->timer), std::memory_order_relaxed);
}

void worker_clear(worker_t* worker) {
    clear_info(&worker->info);
    clear_root(&worker->root);
    clear_current(&worker->current);
    for (search_best_t& best : worker->best) {
        best.move = best.value = best.bound = best.depth = best.pv_known = 0;
        // NoMove in the first slot empties the line, so older moves behind it can stay.
        best.pv[0] = NoMove;
    }
}
