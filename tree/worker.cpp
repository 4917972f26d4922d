// The per-thread search records.

#include "worker.h"

#include "board/move.h"

bool depth_is_ok(int depth) { return depth >= -127 && depth < DepthMax; }
bool height_is_ok(int height) { return height >= 0 && height < HeightMax; }

void worker_alloc(worker_t* worker, int id) {
    worker->id = id;
    eval_state_alloc(&worker->eval);
}

void worker_free(worker_t* worker) { eval_state_free(&worker->eval); }

namespace {

void clear_info(search_info_t* info) {
    info->can_stop = false;
    info->stop = false;
    info->finished = false;
    info->exited = false;
    info->poll_countdown = PollInterval;
    info->poll_interval = PollInterval;
    info->last_report_time = 0.0;
}

void clear_root(search_root_t* root) {
    root->depth = root->current_move = root->current_move_index = 0;
    root->last_value = 0;
    root->fail_low = root->fail_low_before = root->best_changing = false;
    root->easy_move = root->limit_reached = false;
}

void clear_figures(search_current_t* current) {
    current->max_height = 0;
    current->nodes = 0;
    current->time = 0.0;
    current->speed = 0.0;
    current->cpu_usage = 0.0;
}

} // namespace

void worker_clear(worker_t* worker) {
    clear_info(&worker->info);
    clear_root(&worker->root);
    clear_figures(&worker->current);
    for (search_best_t& best : worker->best) {
        best.move = best.value = best.bound = best.depth = 0;
        best.pv[0] = NoMove;
    }
}
