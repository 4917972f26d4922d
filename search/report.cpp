// The search's reports.

#include "report.h"

#include <cstdio>
#include <cstring>

#include "base/send.h"
#include "board/move.h"
#include "board/value.h"
#include "search.h"
#include "tablebase/tablebase.h"
#include "tree/search_full.h"
#include "tree/trans.h"
#include "wdl.h"

namespace {

// Seconds between two periodic reports, and before the root moves are
// reported as they start.
constexpr double ReportInterval = 1.0;
constexpr double RootMoveDelay = 1.0;

// What a report says of the search so far: the main thread's time and
// processor load, the nodes of all threads and their speed over that time
// (from the first moment on: a GUI shows it as the engine's speed).
struct figures_t {
    double time_ms;
    int64_t nodes;
    double nps;
    double cpuload; // per mille
};

figures_t figures_of(const worker_t* main) {
    const double time = worker_time(main);
    const int64_t nodes = search_total_nodes();
    return {time * 1000.0, nodes, time > 0.0 ? static_cast<double>(nodes) / time : 0.0,
            worker_cpu_usage(main) * 1000.0};
}

// " tbhits N" of all threads for a line with nodes, once tables are
// loaded; "" before.
const char* tbhits_text(report_state_t* state) {
    if (tablebase_largest() == 0) return "";
    snprintf(state->tbhits_text, sizeof(state->tbhits_text), " tbhits %lld",
             static_cast<long long>(search_total_tbhits()));
    return state->tbhits_text;
}

// The value a line shows: the tables' for a move of a ranked root, unless
// the search found a mate.
int shown_value(const worker_t* worker, const search_best_t* best) {
    const tablebase_root_t* ranks = worker->root.ranks;
    return ranks != nullptr ? tablebase_root_value(ranks, best->move, best->value) : best->value;
}

void send_figures(report_state_t* state, const figures_t* figures) {
    send("info time %.0f nodes %lld nps %.0f%s cpuload %.0f", figures->time_ms,
         static_cast<long long>(figures->nodes), figures->nps, tbhits_text(state),
         figures->cpuload);
}

void send_hashfull(const worker_t workers[], int count) {
    uint64_t filled = 0;
    for (int t = 0; t < count; t++) filled += workers[t].filled.get();
    send("info hashfull %.0f", trans_hashfull(Trans, filled));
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

// The text of the moves of a line that its search has established: the
// moves the search kept beyond them were never searched as a line.
void line_text(const search_best_t* best, char text[]) {
    uint16_t pv[PvSize];
    int length = 0;
    for (; length < best->pv_known && best->pv[length] != NoMove; length++) {
        pv[length] = best->pv[length];
    }
    pv[length] = NoMove;
    pv_to_string(pv, text, PvStringSize);
}

// A new iteration starts with its line 0: the lines of the last one become
// the previous lines.
void record_line(report_state_t* state, const worker_t* main, int line) {
    const search_best_t* best = &main->best[line];
    if (line == 0 && best->depth != state->searched[0].depth) {
        memcpy(state->previous, state->searched, sizeof(state->previous));
        state->previous_count = state->searched_count;
        state->searched_count = 0;
    }
    search_multipv_t* entry = &state->searched[line];
    const int value = shown_value(main, best);
    entry->move = best->move;
    entry->mate = value_to_mate(value);
    entry->depth = best->depth;
    entry->max_height = main->current.max_height;
    entry->value = value;
    entry->bound = best->bound;
    line_text(best, entry->pv_text);
    if (line >= state->searched_count) state->searched_count = line + 1;
}

bool searched_now(const report_state_t* state, int move) {
    for (int k = 0; k < state->searched_count; k++) {
        if (state->searched[k].move == move) return true;
    }
    return false;
}

// The lines to show, best first: this iteration's lines searched so far,
// then the last iteration's lines of the other moves, each part in the
// order of its values (an equal value after the earlier line). A root move
// is shown once, with its deepest line. A line of this iteration goes
// before every older one, whose value, however high, the deeper search
// may already have refuted. Returns their number.
int collect_shown(report_state_t* state, int wanted) {
    search_multipv_t* shown = state->shown;
    int count = 0;
    for (int k = 0; k < state->searched_count && count < wanted; k++) {
        shown[count++] = state->searched[k];
    }
    for (int k = 0; k < state->previous_count && count < wanted; k++) {
        if (!searched_now(state, state->previous[k].move)) shown[count++] = state->previous[k];
    }
    for (int i = 1; i < count; i++) {
        const search_multipv_t entry = shown[i];
        int j = i;
        for (; j > 0 && shown[j - 1].depth == entry.depth && shown[j - 1].value < entry.value;
             j--) {
            shown[j] = shown[j - 1];
        }
        shown[j] = entry;
    }
    return count;
}

// Every line of a batch carries the figures of the moment it is sent: a
// GUI takes the last line's as the search's.
void print_lines(report_state_t* state, const figures_t* figures, int count) {
    for (int i = 0; i < count; i++) {
        const search_multipv_t* pv = &state->shown[i];
        const char* bound_words = bound_text(pv->bound);
        if (bound_words == nullptr) continue;
        const bool mate = pv->mate != 0;
        send("info multipv %d depth %d seldepth %d score %s %d%s%s time %.0f nodes %lld%s pv %s",
             i + 1, pv->depth, pv->max_height, mate ? "mate" : "cp", mate ? pv->mate : pv->value,
             bound_words, wdl_text(&state->wdl, pv->value), figures->time_ms,
             static_cast<long long>(figures->nodes), tbhits_text(state), pv->pv_text);
        if (i == 0) memcpy(state->first_line_shown, pv->pv_text, sizeof(state->first_line_shown));
    }
}

// The deepest result wins, then the higher value, then the lower thread.
const worker_t* chosen_thread(const worker_t workers[], int count) {
    const worker_t* chosen = &workers[0];
    for (int t = 1; t < count; t++) {
        const search_best_t* best = &workers[t].best[0];
        const search_best_t* current = &chosen->best[0];
        if (best->depth > current->depth ||
            (best->depth == current->depth && best->value > current->value)) {
            chosen = &workers[t];
        }
    }
    return chosen;
}

// The reply's line as a last info line, unless it is the first line last
// shown: with several threads the reply may come from a deeper thread than
// the one that reports.
void send_final_line(report_state_t* state, const worker_t* chosen, const figures_t* figures) {
    const search_best_t* best = &chosen->best[0];
    char pv_text[PvStringSize];
    line_text(best, pv_text);
    if (strcmp(pv_text, state->first_line_shown) == 0) return;
    const char* bound_words = bound_text(best->bound);
    const int value = shown_value(chosen, best);
    const int mate = value_to_mate(value);
    send("info depth %d score %s %d%s%s time %.0f nodes %lld%s pv %s", best->depth,
         mate != 0 ? "mate" : "cp", mate != 0 ? mate : value,
         bound_words != nullptr ? bound_words : "", wdl_text(&state->wdl, value), figures->time_ms,
         static_cast<long long>(figures->nodes), tbhits_text(state), pv_text);
}

void send_best_move(const search_best_t* best) {
    char move_string[8], ponder_string[8];
    move_to_string(best->move, move_string, sizeof(move_string));
    if (best->pv[0] == best->move && move_is_ok(best->pv[1])) {
        move_to_string(best->pv[1], ponder_string, sizeof(ponder_string));
        send("bestmove %s ponder %s", move_string, ponder_string);
    } else {
        send("bestmove %s", move_string);
    }
}

// No thread has a result. A stop came before any root move was searched to
// the end: the reply is the move the root search takes first (the table's
// move or the best by the ordering notes, of the best rank where the
// tablebases rank the root), after a line of what was searched, with no
// score since none is known. Without a root move the game is over, which
// the controller is told in the words most of them expect.
void send_without_result(report_state_t* state, const worker_t* main, const board_t* root,
                         const figures_t* figures) {
    const int move = search_full_first_root_move(main);
    if (move == NoMove) {
        send("%s%s", board_is_check(root) ? "info depth 0 score mate 0" : "info depth 0 score cp 0",
             wdl_game_over_text(&state->wdl, board_is_check(root)));
        send("bestmove (none)");
        return;
    }
    char move_string[8];
    move_to_string(move, move_string, sizeof(move_string));
    send("info depth %d seldepth %d time %.0f nodes %lld%s pv %s", main->root.depth,
         main->current.max_height, figures->time_ms, static_cast<long long>(figures->nodes),
         tbhits_text(state), move_string);
    send("bestmove %s", move_string);
}

} // namespace

void report_clear(report_state_t* state) {
    for (search_multipv_t* lines : {state->searched, state->previous, state->shown}) {
        for (int k = 0; k < MultiPVMax; k++) {
            search_multipv_t* line = &lines[k];
            line->move = NoMove;
            line->mate = line->depth = line->max_height = line->value = line->bound = 0;
            line->pv_text[0] = '\0';
        }
    }
    state->searched_count = state->previous_count = 0;
    state->first_line_shown[0] = '\0';
    state->last_report_time = 0.0;
}

void report_depth(int depth) { send("info depth %d", depth); }

void report_iteration(report_state_t* state, int depth, const worker_t* main) {
    const figures_t figures = figures_of(main);
    send("info depth %d seldepth %d time %.0f nodes %lld nps %.0f%s", depth,
         main->current.max_height, figures.time_ms, static_cast<long long>(figures.nodes),
         figures.nps, tbhits_text(state));
}

void report_periodic(report_state_t* state, const worker_t workers[], int count) {
    const double time = worker_time(&workers[0]);
    if (time < state->last_report_time + ReportInterval) return;
    state->last_report_time = time;
    const figures_t figures = figures_of(&workers[0]);
    send_figures(state, &figures);
    send_hashfull(workers, count);
}

void report_root_move(const worker_t* main) {
    if (worker_time(main) < RootMoveDelay) return;
    char move_string[8];
    move_to_string(main->root.current_move, move_string, sizeof(move_string));
    send("info currmove %s currmovenumber %d", move_string, main->root.current_move_index + 1);
}

void report_best_line(report_state_t* state, const worker_t* main, int multipv_last) {
    const int line = main->current.multipv_index;
    const search_best_t* best = &main->best[line];
    record_line(state, main, line);
    if (best->depth > 1 || (best->depth == 1 && line == multipv_last)) {
        const figures_t figures = figures_of(main);
        print_lines(state, &figures, collect_shown(state, multipv_last + 1));
    }
}

void report_reply(report_state_t* state, const worker_t workers[], int count, const board_t* root) {
    const figures_t figures = figures_of(&workers[0]);
    send_figures(state, &figures);
    send_hashfull(workers, count);
    const worker_t* chosen = chosen_thread(workers, count);
    const search_best_t* best = &chosen->best[0];
    if (best->move == NoMove) {
        send_without_result(state, &workers[0], root, &figures);
        return;
    }
    send_final_line(state, chosen, &figures);
    send_best_move(best);
}
