// The search control: the request and the limits it sets, the worker
// threads, iterative deepening with aspiration windows, and the periodic
// check (the hooks of tree/search_hooks.h).

#include "search.h"

#include <atomic>
#include <csetjmp>
#include <new>
#include <thread>
#include <utility>

#include "base/platform.h"
#include "base/util.h"
#include "board/move.h"
#include "board/value.h"
#include "book/book.h"
#include "movegen/move_gen.h"
#include "report.h"
#include "tablebase/tablebase.h"
#include "tree/sort.h"
#include "tree/trans.h"
#include "wdl.h"

namespace {

// The first iterations search with the whole window; from this depth on a
// line is searched with a window of the last value plus or minus
// AspirationDelta, widened by a doubling delta until the value falls in it.
constexpr int AspirationDepthMin = 5;
constexpr int AspirationDelta = 16;
// With a single root move the search ends at this depth.
constexpr int SingleMoveDepth = 4;
// The search recurses up to 256 plies with its pickers on the stack; the
// stack is set rather than left to the platform's default for threads.
constexpr size_t WorkerStackSize = 8u << 20;
// Nodes between two checks under a time limit of less than a second (ten
// thousand nodes take several milliseconds).
constexpr int ShortPollInterval = 1000;
// A node limit is overshot by at most this share of it, or NodeSlackMin
// nodes, by all threads together.
constexpr int NodeSlackDivisor = 100;
constexpr int64_t NodeSlackMin = 1000;

// The command loop's service of waiting input; none until it is set.
bool (*InputService)() = nullptr;

// The search threads and what they share, in one record: the search
// control's whole state.
struct search_pool_t {
    // Room for one record per search thread, the first thread_count in use;
    // record 0 is the main thread's (the command loop's). A record is made
    // when a thread count first needs it, so that the memory of threads never
    // used is never touched, and it is never destroyed: parked workers may
    // still wait in their records when the process ends, and a condition
    // variable must not be torn down under its waiters.
    worker_t* const workers = static_cast<worker_t*>(
        ::operator new (sizeof(worker_t) * MaxThreads, std::align_val_t{alignof(worker_t)}));
    int records_made = 0;
    int thread_count = 1;
    // The record of the current or last search, which every thread's record
    // points to, and the main thread's own: the search control's, made as a
    // search starts. They outlive the search: the reply, a stop or a
    // ponderhit may come after it.
    search_shared_t shared;
    search_main_t main;
    // Asks the workers to leave their loop.
    std::atomic<bool> exit_requested{false};
};

search_pool_t Pool;

void make_records(int count) {
    for (; Pool.records_made < count; Pool.records_made++) {
        worker_t* record = new (&Pool.workers[Pool.records_made]) worker_t;
        record->id = Pool.records_made;
    }
}

worker_t* main_worker() { return &Pool.workers[0]; }

bool node_limit_reached(const search_shared_t* shared) {
    const int64_t limit = shared->limits.node_limit;
    if (limit <= 0 || search_total_nodes() < limit) return false;
    // A level's budget counts once its least depth is done (one thread: the
    // root is thread 0's).
    return !shared->request.strength.limited || main_worker()->root.depth > StrengthDepthMin;
}

// A level's budget ends its search even while it ponders or analyses: the
// time it is given must not make it stronger.
bool budget_spent(const search_shared_t* shared) {
    return shared->request.strength.limited && node_limit_reached(shared);
}

// The engine's own limits end the search unless it is infinite; a level's
// budget ends it all the same.
bool own_limit_ends(const search_shared_t* shared) {
    return (Pool.main.timing.limit_reached && !shared->infinite.load()) || budget_spent(shared);
}

// The entries filled count from the table's last dating or clearing, in
// every record made: one not in use now may be by the next search.
void clear_filled() {
    for (int t = 0; t < Pool.records_made; t++) Pool.workers[t].filled.clear();
}

// ---- Iterative deepening ----

// A thread's aspiration window; delta only grows during a search.
struct window_t {
    int alpha;
    int beta;
    int delta;
};

void window_start(window_t* window) { *window = {-ValueMate, ValueMate, AspirationDelta}; }

// Searches one line at one depth, widening the window until the value of
// line 0 falls inside it.
void aspiration(worker_t* worker, int depth, window_t* window) {
    for (;;) {
        const root_search_t search_type = depth == 1 ? RootValueEveryMove : RootFindBest;
        search_full_root(&worker->root.root_list, &worker->current.board,
                         {window->alpha, window->beta, depth, search_type}, worker);
        const int value = worker->best[0].value;
        if (value_is_mate(value)) return;
        if (value <= window->alpha) {
            window->alpha -= window->delta;
            window->delta *= 2;
        } else if (value >= window->beta) {
            window->beta += window->delta;
            window->delta *= 2;
        } else {
            window->alpha = value - window->delta;
            window->beta = value + window->delta;
            return;
        }
    }
}

// Every line of an iteration starts from a fresh board with the root's
// flags of the last line cleared, and the first iterations with the whole
// window.
void search_line(worker_t* worker, int depth, window_t* window) {
    if (worker->id == 0) Pool.main.timing.fail_low = Pool.main.timing.best_changing = false;
    board_copy(&worker->current.board, &worker->shared->request.board);
    if (depth < AspirationDepthMin) window->alpha = -ValueMate, window->beta = ValueMate;
    aspiration(worker, depth, window);
}

bool limit_after_line(const worker_t* main, int depth, int line) {
    const search_shared_t* shared = main->shared;
    const search_limits_t* limits = &shared->limits;
    if (limits->depth_limited && line >= limits->multipv_last && depth >= limits->depth_limit) {
        return true;
    }
    if (node_limit_reached(shared)) return true;
    // A level spends its budget, not less: stopping early when the move
    // looks settled would make it weaker on a slower machine. The move's
    // share of the clock still caps it.
    if (shared->request.strength.limited)
        return limits->time.limited && worker_time(main) >= limits->time.soft;
    return timing_up_after_line(&limits->time, &Pool.main.timing, worker_time(main));
}

// Thread 0 searches every MultiPV line of an iteration, reports, and
// stops where a limit says.
void iterate_main(worker_t* main) {
    timing_state_t* timing = &Pool.main.timing;
    search_prepare_worker(main, &Pool.shared);
    const int multipv_last = Pool.shared.limits.multipv_last;
    window_t window;
    window_start(&window);
    for (int depth = 1; depth < DepthMax; depth++) {
        for (int line = 0; line <= multipv_last; line++) {
            main->current.multipv_index = line;
            if (line == 0) report_depth(depth);
            search_line(main, depth, &window);
            worker_update_figures(main);
            if (line == multipv_last) report_iteration(&Pool.main.report, depth, main);
            timing_line_done(timing, &main->root.root_list, depth, main->best[0].value);
            if (limit_after_line(main, depth, line)) timing->limit_reached = true;
            if (main->info.stop.load()) return;
            if (own_limit_ends(&Pool.shared)) return;
        }
    }
}

// A worker searches line 0 deeper and deeper until it is stopped.
void iterate_worker(worker_t* worker) {
    search_prepare_worker(worker, &Pool.shared);
    window_t window;
    window_start(&window);
    for (int depth = 1; depth < DepthMax; depth++) {
        search_line(worker, depth, &window);
        worker_update_figures(worker);
    }
}

// Leaves the thread's whole search at once, back to the setjmp in
// run_thread_search, from the periodic check (tree/search_hooks.h) at any
// node.
//
// The jump skips every frame in between: the iteration and the aspiration
// loop, the root search, the full-width and quiescence searches with all
// their steps, the node head and the periodic check itself. None of them
// may hold an object with a destructor (a lock guard, a container, a scoped
// timer or file): longjmp would skip the destructor, which C++ leaves
// undefined. They hold plain records only (boards, lists, pickers, undo
// records), and nothing they leave half done needs undoing: the next
// search copies its board afresh.
[[noreturn]] void abandon(worker_t* worker) { longjmp(worker->info.jump_target, 1); }

void run_thread_search(worker_t* worker) {
    // An abandoned search comes back here (abandon()).
    if (setjmp(worker->info.jump_target) == 0) {
        if (worker->id == 0) {
            iterate_main(worker);
        } else {
            iterate_worker(worker);
        }
    }
    worker_update_figures(worker);
}

// ---- The periodic check of thread 0 ----

void serve_input(const worker_t* main) {
    if (InputService == nullptr) return;
    while (!main->info.stop.load() && InputService()) {}
}

void check_main(worker_t* main) {
    const search_shared_t* shared = main->shared;
    const search_limits_t* limits = &shared->limits;
    const search_root_t* root = &main->root;
    timing_state_t* timing = &Pool.main.timing;
    worker_update_figures(main);
    report_periodic(&Pool.main.report, Pool.workers, Pool.thread_count);
    serve_input(main);
    if (limits->depth_limited && root->depth > limits->depth_limit) timing->limit_reached = true;
    if (node_limit_reached(shared)) timing->limit_reached = true;
    if (timing_up_at_check(&limits->time, timing, root->current_move_index, worker_time(main))) {
        timing->limit_reached = true;
    }
    // The controller's stop and the engine's own limits (a level's budget
    // too) are obeyed at once, even in the first iteration: the reply is
    // then the best root move searched to the end, or without one the
    // first in the root's order, as after an early stop.
    if (main->info.stop.load() || own_limit_ends(shared)) abandon(main);
}

// ---- The worker threads ----

void worker_thread(void* record) {
    worker_t* worker = static_cast<worker_t*>(record);
    park_wait(&worker->park); // created suspended: the first search wakes it
    worker->info.exited = false;
    while (!Pool.exit_requested.load()) {
        run_thread_search(worker);
        worker->info.finished = true;
        park_wait(&worker->park);
    }
    worker->info.exited = true;
}

// Nobody joins a worker: it says it has ended through its exited flag, and
// a quit leaves it to the end of the process.
void start_threads() {
    for (int t = 1; t < Pool.thread_count; t++) {
        park_reset(&Pool.workers[t].park);
        if (!platform_thread_start(worker_thread, &Pool.workers[t], WorkerStackSize)) {
            my_fatal("start_threads(): platform_thread_start(): %s\n", platform_error());
        }
    }
}

void resume_threads() {
    for (int t = 1; t < Pool.thread_count; t++) park_wake(&Pool.workers[t].park);
}

void exit_threads() {
    Pool.exit_requested = true;
    resume_threads();
    for (int t = 1; t < Pool.thread_count; t++) {
        while (!Pool.workers[t].info.exited.load()) std::this_thread::yield();
    }
    Pool.exit_requested = false;
}

void stop_workers() {
    for (int t = 1; t < Pool.thread_count; t++) Pool.workers[t].info.stop = true;
    for (int t = 1; t < Pool.thread_count; t++) {
        while (!Pool.workers[t].info.finished.load()) std::this_thread::yield();
    }
}

// ---- The start of a search ----

// Makes every thread check at least every `interval` nodes from the start.
void poll_at_most_every(int64_t interval) {
    if (interval < 1) interval = 1;
    for (int t = 0; t < Pool.thread_count; t++) {
        search_info_t* info = &Pool.workers[t].info;
        if (interval < info->poll_interval) {
            info->poll_interval = static_cast<int>(interval);
            info->poll_countdown = static_cast<int>(interval);
        }
    }
}

// Every thread checks often enough that the nodes all of them count
// between two checks stay within the node limit's slack: the overshoot,
// and with one thread the check points are fixed node counts. A time limit
// of less than a second is watched more closely, so that it is not
// overrun by a sizeable part of itself.
void set_polls() {
    const search_request_t* request = &Pool.shared.request;
    const int64_t nodes = request->node_limit;
    if (nodes > 0) {
        const int64_t slack =
            nodes / NodeSlackDivisor > NodeSlackMin ? nodes / NodeSlackDivisor : NodeSlackMin;
        poll_at_most_every(slack / Pool.thread_count);
    }
    if (timing_is_short(&Pool.shared.limits.time)) poll_at_most_every(ShortPollInterval);
    // A level is checked often enough to end within a sixty-fourth of its budget.
    if (request->strength.limited) poll_at_most_every(request->strength.nodes / 64);
}

// A level of play below full strength, applied to the request and its
// limits: it searches its own lines (more would spend its budget thinner),
// plays its own moves from the first (the book's would be a master's),
// leaves the tables out (they may not make a level perfect in the
// endings), stops at its node budget if no lower node limit comes first,
// and allows for the least overhead a busy machine may cost.
void apply_strength(search_request_t* request, search_limits_t* limits) {
    const strength_t* strength = &request->strength;
    if (!strength->limited) return;
    request->multipv = strength->lines;
    request->own_book = false;
    request->tablebase.probing = false;
    if (limits->node_limit == 0 || limits->node_limit > strength->nodes) {
        limits->node_limit = strength->nodes;
    }
    if (request->clock.overhead < TimingLatencyMin) request->clock.overhead = TimingLatencyMin;
}

void set_limits() {
    const search_request_t* request = &Pool.shared.request;
    search_limits_t* limits = &Pool.shared.limits;
    limits->depth_limited = request->depth_limited;
    limits->depth_limit = request->depth_limit;
    limits->node_limit = request->node_limit > 0 ? request->node_limit : 0;
    apply_strength(&Pool.shared.request, limits);
    limits->time = timing_budget(&request->clock);
    int multipv = request->multipv;
    if (multipv < 1) multipv = 1;
    if (multipv > MultiPVMax) multipv = MultiPVMax;
    limits->multipv_last = multipv - 1;
}

void start_search(const search_request_t* request) {
    Pool.shared.request = *request;
    Pool.shared.ranks.size = 0;
    Pool.shared.infinite = request->infinite;
    for (int t = 0; t < Pool.thread_count; t++) {
        worker_clear(&Pool.workers[t]);
        Pool.workers[t].shared = &Pool.shared;
    }
    Pool.main.timing = {};
    set_limits();
    set_polls();
    report_clear(&Pool.main.report);
    wdl_start(&Pool.main.report.wdl, request->show_wdl, &request->board);
    // The book move is reported with the time of its own probe, not with
    // whatever the timer kept from the previous search.
    my_timer_reset(&main_worker()->current.timer);
}

bool root_move_allowed(int move) {
    const list_t* allowed = &Pool.shared.request.search_moves;
    return allowed->size == 0 || list_contain(allowed, move);
}

void build_root_list() {
    list_t legal;
    gen_legal_moves(&legal, &Pool.shared.request.board);
    list_clear(&Pool.shared.root_list);
    for (int i = 0; i < legal.size; i++) {
        if (root_move_allowed(legal.moves[i])) list_add(&Pool.shared.root_list, legal.moves[i]);
    }
}

// Plays a book move instead of searching; false when the book has none.
bool play_book_move() {
    search_request_t* request = &Pool.shared.request;
    if (!request->own_book || request->infinite) return false;
    const int move = book_move(&request->board);
    if (move == NoMove || !root_move_allowed(move)) return false;
    search_best_t* best = &main_worker()->best[0];
    best->move = move;
    best->value = 1;
    best->bound = BoundExact;
    best->depth = 1;
    best->pv_known = 1;
    best->pv[0] = static_cast<uint16_t>(move);
    best->pv[1] = NoMove;
    search_update_best(main_worker());
    return true;
}

// A level plays the line its choice picks: it becomes line 0, which the
// reply and its last info line show.
void play_chosen_line() {
    const search_request_t* request = &Pool.shared.request;
    search_best_t* lines = main_worker()->best;
    const int chosen = strength_choose(&request->strength, lines,
                                       Pool.shared.limits.multipv_last + 1, request->board.key);
    if (chosen != 0) std::swap(lines[0], lines[chosen]);
}

// The root moves, their ranks by the tables, and the limits they set: no
// more lines than moves, and a short search for a single move.
void prepare_root() {
    search_limits_t* limits = &Pool.shared.limits;
    const list_t* root_list = &Pool.shared.root_list;
    build_root_list();
    tablebase_rank_root(&Pool.shared.request.tablebase, &Pool.shared.request.board, root_list,
                        &Pool.shared.ranks);
    wdl_set_tablebase_root(&Pool.main.report.wdl, Pool.shared.ranks.size > 0);
    if (limits->multipv_last >= root_list->size) limits->multipv_last = root_list->size - 1;
    if (root_list->size <= 1) {
        limits->depth_limited = true;
        limits->depth_limit = SingleMoveDepth;
    }
}

void run_search(const search_request_t* request) {
    start_search(request);
    if (play_book_move()) return;
    prepare_root();
    trans_inc_date(Trans);
    clear_filled();
    resume_threads();
    run_thread_search(main_worker());
    stop_workers();
    if (Pool.shared.request.strength.limited) play_chosen_line();
}

} // namespace

void search_set_input_service(bool (*service)()) { InputService = service; }

void search_prepare_worker(worker_t* worker, const search_shared_t* shared) {
    const search_request_t* request = &shared->request;
    search_current_t* current = &worker->current;
    worker->shared = shared;
    list_copy(&worker->root.root_list, &shared->root_list);
    worker->root.ranks = shared->ranks.size > 0 ? &shared->ranks : nullptr;
    board_copy(&current->board, &request->board);
    my_timer_reset(&current->timer);
    my_timer_start(&current->timer);
    sort_clear(&worker->sort);
    worker->settings = request->settings;
    worker->tablebase = request->tablebase;
    worker->eval.settings = request->eval;
    search_full_init(&worker->root.root_list, &current->board, worker);
}

void search(const search_request_t* request) {
    run_search(request);
    for (int t = 0; t < Pool.thread_count; t++) worker_update_figures(&Pool.workers[t]);
}

void search_stop() {
    for (int t = 0; t < Pool.thread_count; t++) Pool.workers[t].info.stop = true;
    Pool.shared.infinite = false;
}

void search_ponderhit() {
    Pool.shared.infinite = false;
    // The time of a ponder search runs from its go: spent already, the
    // controller's clock leaves nothing to finish an iteration with.
    if (timing_hard_limit_passed(&Pool.shared.limits.time, worker_time(main_worker())))
        search_stop();
}

bool search_reply_withheld() { return Pool.shared.infinite.load(); }

void search_send_reply() {
    report_reply(&Pool.main.report, Pool.workers, Pool.thread_count, &Pool.shared.request.board);
}

int64_t search_total_nodes() {
    int64_t nodes = 0;
    for (int t = 0; t < Pool.thread_count; t++) nodes += worker_nodes(&Pool.workers[t]);
    return nodes;
}

int64_t search_total_tbhits() {
    int64_t hits = 0;
    for (int t = 0; t < Pool.thread_count; t++) hits += worker_tbhits(&Pool.workers[t]);
    return hits;
}

void search_check(worker_t* worker) {
    if (worker->id != 0) {
        // A worker stops at the node limit on its own: waiting for thread 0
        // to notice would let the others overrun it whenever thread 0 waits
        // for a processor. Thread 0 still ends the search.
        const search_shared_t* shared = worker->shared;
        if (worker->info.stop.load() || (node_limit_reached(shared) && !shared->infinite.load())) {
            abandon(worker);
        }
        return;
    }
    check_main(worker);
}

void search_update_root(worker_t* worker, bool best_may_change) {
    if (worker->id != 0) return;
    if (best_may_change) timing_best_may_change(&Pool.main.timing);
    worker_update_figures(worker);
    report_root_move(worker);
}

// Only thread 0 reports and keeps the time rules' state, so no lock: a
// worker's new best line stays in its record, whose figures thread 0 reads.
void search_update_best(worker_t* worker) {
    worker_update_figures(worker);
    if (worker->id != 0) return;
    report_best_line(&Pool.main.report, worker, Pool.shared.limits.multipv_last);
    timing_best_changed(&Pool.main.timing, &worker->best[worker->current.multipv_index]);
}

int search_thread_count() { return Pool.thread_count; }

worker_t* search_worker(int id) { return &Pool.workers[id]; }

search_main_t* search_main() { return &Pool.main; }

void search_set_threads(int count) {
    if (Pool.records_made > 0) {
        exit_threads();
        for (int t = 0; t < Pool.thread_count; t++) worker_free(&Pool.workers[t]);
    }
    make_records(count);
    Pool.thread_count = count;
    for (int t = 0; t < Pool.thread_count; t++) worker_alloc(&Pool.workers[t]);
    start_threads();
}

void search_quit() {
    Pool.exit_requested = true;
    resume_threads();
}

void search_clear_table() {
    trans_clear(Trans);
    clear_filled();
}

void search_clear_caches() {
    for (int t = 0; t < Pool.thread_count; t++) eval_state_clear(&Pool.workers[t].eval);
}

void search_resize_table() {
    trans_free(Trans);
    trans_alloc(Trans);
    clear_filled();
}
