// Search control: records and their reset, time allocation, the driver
// with iterative deepening and aspiration windows, the periodic check and
// progress reports, and the worker threads.

#include "search.h"

#include <csetjmp>
#include <cstring>
#include <mutex>
#include <thread>

#include "base/option.h"
#include "base/platform.h"
#include "base/send.h"
#include "board/move.h"
#include "board/value.h"
#include "book/book.h"
#include "movegen/move_gen.h"
#include "tree/search_full.h"
#include "tree/sort.h"
#include "tree/trans.h"

search_input_t SearchInput[1];
search_multipv_t save_multipv[MultiPVMax];

namespace {

constexpr double InfoInterval = 1.0;
constexpr int AspirationDelta = 16;
constexpr int EasyMoveMargin = 150;
constexpr int FailLowMargin = 49;
constexpr size_t WorkerStackSize = 8u << 20;
constexpr int ShortPollInterval = 1000;
constexpr double LatencyReserve = 0.05;

// The command loop's service of waiting input; none until it is set.
void (*InputService)() = nullptr;

// The search's one lock, taken around best-line reporting.
std::mutex CriticalSection;

// The settings every thread copies as the search starts.
search_settings_t Settings;
eval_settings_t EvalSettings;

// The moves of the first line last shown to the controller, to tell whether
// the reply needs a line of its own.
char FirstLineShown[PvStringSize];

// One record per search thread, the first ThreadCount in use; record 0 is
// the main thread's (the command loop's). Never destroyed: parked workers
// may still wait in their records when the process ends, and a condition
// variable must not be torn down under its waiters.
worker_t* new_records() {
    worker_t* records = new worker_t[MaxThreads];
    for (int t = 0; t < MaxThreads; t++) records[t].id = t;
    return records;
}

worker_t* const Workers = new_records();
int ThreadCount = 1;
// Set once the records' caches are allocated and the workers started.
bool ThreadsStarted = false;

worker_t* main_worker() { return &Workers[0]; }

double elapsed(const worker_t* worker) {
    return worker->current.time.load(std::memory_order_relaxed);
}
double speed(const worker_t* worker) {
    return worker->current.speed.load(std::memory_order_relaxed);
}

// The entries filled count from the table's last dating or clearing, in
// every record: one not in use now may be by the next search.
void clear_filled() {
    for (int t = 0; t < MaxThreads; t++) Workers[t].filled.clear();
}

void send_hashfull() {
    uint64_t filled = 0;
    for (int t = 0; t < ThreadCount; t++) filled += Workers[t].filled.get();
    send("info hashfull %.0f", trans_hashfull(Trans, filled));
}

void sum_figures(int64_t* nodes, double* nps) {
    *nodes = search_total_nodes();
    *nps = 0.0;
    for (int t = 0; t < ThreadCount; t++) *nps += speed(&Workers[t]);
}

bool node_limit_reached() {
    return SearchInput->node_limited && search_total_nodes() >= SearchInput->node_limit;
}

// Every line of an iteration starts from a fresh board, with the root's
// flags of the last line cleared.
void start_line(worker_t* worker) {
    worker->root.fail_low = false;
    worker->root.best_changing = false;
    board_copy(&worker->current.board, &SearchInput->board);
}

// Searches one line at one depth, widening the window until the value of
// line 0 falls inside it. delta only grows during a search.
void aspiration(worker_t* worker, int depth, int* alpha, int* beta, int* delta) {
    for (;;) {
        search_full_root(&worker->root.root_list, &worker->current.board, *alpha, *beta, depth,
                         depth == 1 ? RootValueEveryMove : RootFindBest, worker);
        const int value = worker->best[0].value;
        if (value_is_mate(value)) return;
        if (value <= *alpha) {
            *alpha -= *delta;
            *delta *= 2;
        } else if (value >= *beta) {
            *beta += *delta;
            *delta *= 2;
        } else {
            *alpha = value - *delta;
            *beta = value + *delta;
            return;
        }
    }
}

void prepare_thread(worker_t* worker) {
    search_current_t* current = &worker->current;
    list_copy(&worker->root.root_list, &SearchInput->root_list);
    board_copy(&current->board, &SearchInput->board);
    my_timer_reset(&current->timer);
    my_timer_start(&current->timer);
    sort_clear(&worker->sort);
    worker->settings = Settings;
    worker->eval.settings = EvalSettings;
    search_full_init(&worker->root.root_list, &current->board, worker);
}

bool limit_after_line(int depth, int line) {
    const search_input_t* input = SearchInput;
    const search_root_t* root = &main_worker()->root;
    const double time = elapsed(main_worker());
    if (input->depth_limited && line >= input->multipv_last && depth >= input->depth_limit) {
        return true;
    }
    if (node_limit_reached()) return true;
    if (!input->time_limited) return false;
    const double soft = input->soft_time_limit;
    if (time >= soft && !root->fail_low_before) return true;
    if (time >= 0.2 * soft && root->easy_move) return true;
    return time >= 0.6 * soft && !root->fail_low_before && !root->best_changing;
}

void report_iteration(int depth) {
    int64_t nodes;
    double nps;
    sum_figures(&nodes, &nps);
    send("info depth %d seldepth %d time %.0f nodes %lld nps %.0f", depth,
         main_worker()->current.max_height, elapsed(main_worker()) * 1000.0,
         static_cast<long long>(nodes), nps);
}

void iterate_main(worker_t* main) {
    search_root_t* root = &main->root;
    prepare_thread(main);
    int delta = AspirationDelta;
    int alpha = -ValueMate, beta = ValueMate;

    for (int depth = 1; depth < DepthMax; depth++) {
        for (int line = 0; line <= SearchInput->multipv_last; line++) {
            main->current.multipv_index = line;
            if (line == 0) send("info depth %d", depth);
            start_line(main);
            if (depth <= 4) alpha = -ValueMate, beta = ValueMate;
            aspiration(main, depth, &alpha, &beta, &delta);

            search_update_current(main);
            if (line == SearchInput->multipv_last) report_iteration(depth);
            main->info.can_stop = true;

            if (depth == 1) {
                const list_t* list = &root->root_list;
                if (list->size > 1 && list->values[0] - list->values[1] >= EasyMoveMargin) {
                    root->easy_move = true;
                }
            } else {
                root->fail_low_before = root->fail_low;
                root->fail_low = false;
            }
            root->last_value = main->best[0].value;
            if (limit_after_line(depth, line)) root->limit_reached = true;

            if (main->info.stop.load()) return;
            if (root->limit_reached && !SearchInput->infinite) return;
        }
    }
}

void iterate_worker(worker_t* worker) {
    prepare_thread(worker);
    int alpha = -ValueMate, beta = ValueMate;
    int delta = AspirationDelta;
    worker->info.can_stop = true;
    start_line(worker);
    for (int depth = 1;;) {
        aspiration(worker, depth, &alpha, &beta, &delta);
        search_update_current(worker);
        depth++;
        if (depth == DepthMax) return;
        start_line(worker);
        if (depth <= 4) alpha = -ValueMate, beta = ValueMate;
    }
}

// Leaves the thread's whole search at once, back to the setjmp in
// search_smp, from the periodic check (tree/search_hooks.h) at any node.
//
// The jump skips every frame in between: the iteration and the aspiration
// loop, the root search, the full-width and quiescence searches with all
// their steps, the node head and the periodic check itself. None of them
// may hold an object with a destructor (a lock guard, a container, a scoped
// timer or file): longjmp would skip the destructor, which C++ leaves
// undefined. They hold plain records only (boards, lists, pickers, undo
// records), and nothing they leave half done needs undoing: the next
// search copies its board afresh. search_update_best's lock is safe only
// because nothing under it reaches the periodic check.
[[noreturn]] void abandon(worker_t* worker) { longjmp(worker->info.jump_target, 1); }

void periodic_report() {
    const search_current_t* current = &main_worker()->current;
    const double time = elapsed(main_worker());
    send("info time %.0f nodes %lld nps %.0f cpuload %.0f", time * 1000.0,
         static_cast<long long>(worker_nodes(main_worker()) * ThreadCount),
         speed(main_worker()) * ThreadCount,
         current->cpu_usage.load(std::memory_order_relaxed) * 1000.0);
    send_hashfull();
}

void check_main(worker_t* main) {
    search_info_t* info = &main->info;
    search_root_t* root = &main->root;
    const search_input_t* input = SearchInput;

    search_update_current(main);
    const double time = elapsed(main);
    if (time >= info->last_report_time + InfoInterval) {
        info->last_report_time = time;
        periodic_report();
    }

    if (InputService != nullptr) InputService();

    if (input->depth_limited && root->depth > input->depth_limit) root->limit_reached = true;
    if (node_limit_reached()) root->limit_reached = true;
    if (input->time_limited) {
        if (time >= input->hard_time_limit) root->limit_reached = true;
        if (time >= input->soft_time_limit && !root->fail_low && !root->fail_low_before &&
            root->current_move_index == 0) {
            root->limit_reached = true;
        }
    }
    if (info->can_stop && (info->stop.load() || (root->limit_reached && !input->infinite))) {
        abandon(main);
    }
}

void record_multipv(int line) {
    const search_best_t* best = &main_worker()->best[line];
    search_multipv_t entry;
    entry.mate = value_to_mate(best->value);
    entry.depth = best->depth;
    entry.max_height = main_worker()->current.max_height;
    entry.value = best->value;
    entry.time_ms = elapsed(main_worker()) * 1000.0;
    entry.nodes = worker_nodes(main_worker());
    pv_to_string(best->pv, entry.pv_text, sizeof(entry.pv_text));

    // Lines are kept sorted by value; a line equal to an earlier one goes
    // after it, and positions after `line` still hold the last iteration.
    int pos = line;
    if (line != 0) {
        for (int j = 0; j < line; j++) {
            if (save_multipv[j].value < best->value) {
                pos = j;
                break;
            }
        }
        for (int j = line; j > pos; j--) save_multipv[j] = save_multipv[j - 1];
    }
    save_multipv[pos] = entry;
}

// The bound's words in an info line; nullptr for a line without a bound.
const char* bound_text(int bound) {
    switch (bound) {
        case BoundExact: return "";
        case BoundLower: return " lowerbound";
        case BoundUpper: return " upperbound";
        default: return nullptr;
    }
}

void print_multipv(int bound) {
    const char* bound_words = bound_text(bound);
    if (bound_words == nullptr) return;
    for (int i = 0; i <= SearchInput->multipv_last; i++) {
        const search_multipv_t* pv = &save_multipv[i];
        const bool mate = pv->mate != 0;
        send("info multipv %d depth %d seldepth %d score %s %d%s time %.0f nodes %lld pv %s", i + 1,
             pv->depth, pv->max_height, mate ? "mate" : "cp", mate ? pv->mate : pv->value,
             bound_words, pv->time_ms, static_cast<long long>(pv->nodes), pv->pv_text);
    }
    memcpy(FirstLineShown, save_multipv[0].pv_text, sizeof(FirstLineShown));
}

void update_best_main() {
    const int line = main_worker()->current.multipv_index;
    const search_best_t* best = &main_worker()->best[line];
    search_root_t* root = &main_worker()->root;

    record_multipv(line);
    if (best->depth > 1 || (best->depth == 1 && line == SearchInput->multipv_last)) {
        print_multipv(best->bound);
    }
    if (best->depth > 1) {
        if (best->value < root->last_value - FailLowMargin) {
            root->fail_low = true;
            root->easy_move = false;
            root->limit_reached = false;
        } else {
            root->fail_low = false;
        }
    }
}

void clear_multipv() {
    for (search_multipv_t& pv : save_multipv) {
        pv.mate = pv.depth = pv.max_height = pv.value = 0;
        pv.time_ms = 0.0;
        pv.nodes = 0;
        pv.pv_text[0] = '\0';
    }
    FirstLineShown[0] = '\0';
}

bool root_move_allowed(int move) {
    const list_t* allowed = &SearchInput->search_moves;
    return allowed->size == 0 || list_contain(allowed, move);
}

// The legal moves of the request, in generation order, less those that
// searchmoves left out.
void build_root_list(search_input_t* input) {
    list_t legal;
    gen_legal_moves(&legal, &input->board);
    list_clear(&input->root_list);
    for (int i = 0; i < legal.size; i++) {
        if (root_move_allowed(legal.moves[i])) list_add(&input->root_list, legal.moves[i]);
    }
}

// Plays a book move instead of searching; false when the book has none.
bool search_book() {
    if (!option_get_bool("OwnBook") || SearchInput->infinite) return false;
    const int move = book_move(&SearchInput->board);
    if (move == NoMove || !root_move_allowed(move)) return false;
    search_best_t* best = &main_worker()->best[0];
    best->move = move;
    best->value = 1;
    best->bound = BoundExact;
    best->depth = 1;
    best->pv[0] = static_cast<uint16_t>(move);
    best->pv[1] = NoMove;
    search_update_best(main_worker());
    return true;
}

// What the time allocation keeps back from a clock: a second, or a tenth
// of a clock shorter than ten seconds, which a fixed second would leave
// nothing to spend; never less than what pipes and process switches may
// cost on a busy machine, so that a short clock does not run down to the
// last few milliseconds.
double clock_reserve(double time) {
    double reserve = time * 0.1;
    if (reserve < LatencyReserve) reserve = LatencyReserve;
    return reserve < 1.0 ? reserve : 1.0;
}

// Makes every thread check at least every `interval` nodes from the start.
void poll_at_most_every(int64_t interval) {
    if (interval < 1) interval = 1;
    for (int t = 0; t < ThreadCount; t++) {
        search_info_t* info = &Workers[t].info;
        if (interval < info->poll_interval) {
            info->poll_interval = static_cast<int>(interval);
            info->poll_countdown = static_cast<int>(interval);
        }
    }
}

// The time the controller may lose per move comes off a budget, leaving at
// least a millisecond of it.
double less_overhead(double budget, double overhead) {
    if (overhead <= 0.0) return budget;
    const double least = budget < 0.001 ? budget : 0.001;
    return budget - overhead > least ? budget - overhead : least;
}

void run_search(worker_t* worker) {
    // An abandoned search comes back here (abandon()).
    if (setjmp(worker->info.jump_target) == 0) {
        if (worker->id == 0) {
            iterate_main(worker);
        } else {
            iterate_worker(worker);
        }
    }
    search_update_current(worker);
}

void worker_thread(void* record) {
    worker_t* worker = static_cast<worker_t*>(record);
    park_wait(&worker->park); // created suspended: the first search wakes it
    worker->info.exited = false;
    while (!SearchInput->exit_requested.load()) {
        run_search(worker);
        worker->info.finished = true;
        park_wait(&worker->park);
    }
    worker->info.exited = true;
}

void start_threads() {
    // The search recurses up to 256 plies with its pickers on the stack; the
    // stack is set rather than left to the platform's default for threads.
    // Nobody joins a worker: it says it has ended through its exited flag,
    // and a quit leaves it to the end of the process.
    for (int t = 1; t < ThreadCount; t++) {
        park_reset(&Workers[t].park);
        if (!platform_thread_start(worker_thread, &Workers[t], WorkerStackSize)) {
            my_fatal("start_threads(): platform_thread_start(): %s\n", platform_error());
        }
    }
}

void resume_threads() {
    for (int t = 1; t < ThreadCount; t++) park_wake(&Workers[t].park);
}

void exit_threads() {
    SearchInput->exit_requested = true;
    resume_threads();
    for (int t = 1; t < ThreadCount; t++) {
        while (!Workers[t].info.exited.load()) std::this_thread::yield();
    }
    SearchInput->exit_requested = false;
}

void run_search_control() {
    search_input_t* input = SearchInput;
    clear_multipv();
    int multipv = option_get_int("MultiPV");
    if (multipv < 1) multipv = 1;
    if (multipv > MultiPVMax) multipv = MultiPVMax;
    input->multipv_last = multipv - 1;
    for (int t = 0; t < ThreadCount; t++) Workers[t].current.multipv_index = 0;

    // The book move is reported with the time of its own probe, not with
    // whatever the timer kept from the previous search.
    my_timer_reset(&main_worker()->current.timer);
    if (search_book()) return;

    build_root_list(input);
    if (input->multipv_last >= input->root_list.size) {
        input->multipv_last = input->root_list.size - 1;
    }
    if (input->root_list.size <= 1) {
        input->depth_limited = true;
        input->depth_limit = 4;
    }

    trans_inc_date(Trans);
    clear_filled();
    search_settings_read(&Settings);
    eval_settings_read(&EvalSettings);
    resume_threads();
    run_search(main_worker());

    for (int t = 1; t < ThreadCount; t++) Workers[t].info.stop = true;
    for (int t = 1; t < ThreadCount; t++) {
        while (!Workers[t].info.finished.load()) std::this_thread::yield();
    }
}

} // namespace

void search_set_input_service(void (*service)()) { InputService = service; }

void search_clear() {
    search_input_t* input = SearchInput;
    input->infinite = false;
    input->depth_limited = false;
    input->time_limited = false;
    input->depth_limit = 0;
    input->soft_time_limit = 0.0;
    input->hard_time_limit = 0.0;
    input->node_limited = false;
    input->node_limit = 0;
    list_clear(&input->search_moves);

    for (int t = 0; t < ThreadCount; t++) worker_clear(&Workers[t]);
}

void search_set_time(const search_clock_t* clock) {
    search_input_t* input = SearchInput;
    const int moves_to_go = clock->movestogo >= 1 && clock->movestogo <= 30 ? clock->movestogo : 30;
    const double overhead = option_get_int("Move Overhead") * 0.001;
    double movetime = clock->movetime;
    if (option_get_int("Search Time") > 0) movetime = option_get_int("Search Time");

    if (movetime >= 0.0) {
        movetime = less_overhead(movetime, overhead);
        input->time_limited = true;
        input->soft_time_limit = 5.0 * movetime;
        input->hard_time_limit = movetime;
    } else if (clock->time >= 0.0) {
        input->time_limited = true;
        const double time = less_overhead(clock->time, overhead);
        const double reserve = clock_reserve(time);
        double time_max = time * 0.95 - reserve;
        if (time_max < 0.0) time_max = 0.0;
        const double inc = clock->inc < 0.0 ? 0.0 : clock->inc;
        const double total = time_max + inc * (moves_to_go - 1);
        const double factor = option_get_bool("Ponder") ? 1.25 : 1.0;
        double soft = total / moves_to_go * factor;
        if (soft > time_max) soft = time_max;
        double hard = soft > total * 0.5 ? soft : total * 0.5;
        if (hard > time_max) hard = time_max;
        input->soft_time_limit = soft;
        input->hard_time_limit = hard;
    }
    // Ten thousand nodes take several milliseconds: a limit of less than a
    // second is watched more closely, so that it is not overrun by a
    // sizeable part of itself.
    if (input->time_limited && input->hard_time_limit < 1.0) poll_at_most_every(ShortPollInterval);
}

void search_set_node_limit(int64_t nodes) {
    search_input_t* input = SearchInput;
    input->node_limited = nodes > 0;
    input->node_limit = nodes > 0 ? nodes : 0;
    if (!input->node_limited) return;
    // Every thread checks often enough that the nodes all of them count
    // between two checks stay within 1 % of the limit or 1000 nodes: the
    // overshoot, and with one thread the check points are fixed node counts.
    const int64_t slack = nodes / 100 > 1000 ? nodes / 100 : 1000;
    poll_at_most_every(slack / ThreadCount);
}

int64_t search_total_nodes() {
    int64_t nodes = 0;
    for (int t = 0; t < ThreadCount; t++) nodes += worker_nodes(&Workers[t]);
    return nodes;
}

void search() {
    run_search_control();
    for (int t = 0; t < ThreadCount; t++) search_update_current(&Workers[t]);
}

void search_check(worker_t* worker) {
    if (worker->id != 0) {
        // A worker stops at the node limit on its own: waiting for thread 0
        // to notice would let the others overrun it whenever thread 0 waits
        // for a processor. Thread 0 still ends the search.
        if (worker->info.stop.load() || (node_limit_reached() && !SearchInput->infinite)) {
            abandon(worker);
        }
        return;
    }
    check_main(worker);
}

void search_update_best(worker_t* worker) {
    search_update_current(worker);
    std::lock_guard<std::mutex> lock(CriticalSection);
    if (worker->id == 0) update_best_main();
}

void search_show_final_line(const worker_t* worker) {
    const search_best_t* best = &worker->best[0];
    char pv_text[PvStringSize];
    pv_to_string(best->pv, pv_text, sizeof(pv_text));
    if (strcmp(pv_text, FirstLineShown) == 0) return;
    const char* bound_words = bound_text(best->bound);
    const int mate = value_to_mate(best->value);
    send("info depth %d score %s %d%s time %.0f nodes %lld pv %s", best->depth,
         mate != 0 ? "mate" : "cp", mate != 0 ? mate : best->value,
         bound_words != nullptr ? bound_words : "", elapsed(main_worker()) * 1000.0,
         static_cast<long long>(search_total_nodes()), pv_text);
}

void search_update_root(worker_t* worker) {
    if (worker->id != 0) return;
    search_update_current(worker);
    if (elapsed(worker) >= 1.0) {
        char move_string[8];
        move_to_string(worker->root.current_move, move_string, sizeof(move_string));
        send("info currmove %s currmovenumber %d", move_string,
             worker->root.current_move_index + 1);
    }
}

void search_update_current(worker_t* worker) {
    search_current_t* current = &worker->current;
    const double time = my_timer_elapsed_real(&current->timer);
    current->time.store(time, std::memory_order_relaxed);
    const double nps = time >= 1.0 ? static_cast<double>(worker_nodes(worker)) / time : 0.0;
    current->speed.store(nps, std::memory_order_relaxed);
    current->cpu_usage.store(my_timer_cpu_usage(&current->timer), std::memory_order_relaxed);
}

int search_thread_count() { return ThreadCount; }

worker_t* search_worker(int id) { return &Workers[id]; }

void search_set_threads(int count) {
    if (ThreadsStarted) {
        exit_threads();
        for (int t = 0; t < ThreadCount; t++) worker_free(&Workers[t]);
    }
    ThreadCount = count;
    for (int t = 0; t < ThreadCount; t++) worker_alloc(&Workers[t], t);
    start_threads();
    ThreadsStarted = true;
}

void search_stop() {
    for (int t = 0; t < ThreadCount; t++) Workers[t].info.stop = true;
}

void search_quit() {
    // The process ends next: parked workers are let go rather than waited for.
    SearchInput->exit_requested = true;
    resume_threads();
}

void search_send_hashfull() { send_hashfull(); }

void search_clear_table() {
    trans_clear(Trans);
    clear_filled();
}

void search_resize_table() {
    trans_free(Trans);
    trans_alloc(Trans);
    clear_filled();
}
