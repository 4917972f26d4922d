// Root, full-width and quiescence search. Every frame here may be left at
// once by the longjmp of an abandoned search: see abandon() in
// search/search.cpp.

#include "search_full.h"

#include <cassert>
#include <climits>
#include <cmath>

#include "base/option.h"
#include "base/util.h"
#include "board/attack.h"
#include "board/hash.h"
#include "board/move.h"
#include "board/pv.h"
#include "board/see.h"
#include "board/value.h"
#include "eval/eval.h"
#include "eval/pawn.h"
#include "eval/recog.h"
#include "movegen/board_status.h"
#include "movegen/move_check.h"
#include "movegen/move_do.h"
#include "sort.h"
#include "tablebase/tablebase.h"
#include "trans.h"
#include "worker.h"

namespace {

// ---- The tuning numbers of the search ----

// Extensions: a check or (at a PV node) a capture is extended unless the
// exchange evaluation says it loses more than this.
constexpr int SeeExtensionLimit = -100;

// Null move: searched at depth - "NullMove Reduction" - depth / NullDepthDivisor,
// from this depth on.
constexpr int NullDepthMin = 2;
constexpr int NullDepthDivisor = 4;

// Razoring: at depth 1 to RazorDepthMax, a static value below
// beta - RazorMarginPerPly * depth - RazorMargin hands the node to the
// quiescence search.
constexpr int RazorDepthMax = 3;
constexpr int RazorMarginPerPly = 39;
constexpr int RazorMargin = 261;

// Internal iterative deepening: a PV node from this depth on without a
// table move searches itself at half depth first.
constexpr int DeepenDepthMin = 3;

// History pruning: at depth HistoryPruningDepthMax or less.
constexpr int HistoryPruningDepthMax = 6;

// Move-count and futility pruning: at depth FutilityDepthMax or less, the
// quiet moves after MoveCountLimit[depth] are not searched; above depth 1
// the margin is "Extended Futility Margin", more by FutilityOddDepthMargin
// at an odd depth.
constexpr int FutilityDepthMax = 5;
constexpr int MoveCountLimit[FutilityDepthMax + 1] = {0, 4, 7, 12, 19, 28};
constexpr int FutilityOddDepthMargin = 100;

// Late-move reductions: from depth ReductionDepthMin on, for the moves
// after the first ReductionMovesMin, by the table below (a tactical move by
// half as much). A PV node reduces by log(depth) * log(moves) / 3, any
// other by 0.4 * log(moves) * (log(depth) + 1), rounded down.
constexpr int ReductionDepthMin = 3;
constexpr int ReductionMovesMin = 3;
constexpr double PvReductionDivisor = 3.0;
constexpr double ReductionFactor = 0.4;

// The principal variation is written back into the table with this depth
// and no bound. Stored as 129, above every real depth, a new entry keeps
// its move against every later result for its position, and without a
// bound its value never cuts a search off; an existing entry only learns
// the move if it has none.
constexpr int PvFillDepth = -127;

// The quiet moves a node remembers searching, for the history updates of
// a cut-off (a node searches at most a list's worth).
constexpr int MaxSearched = 256;
// A tablebase value is stored deeper than the node that probed it: no
// search of that depth would learn more.
constexpr int TablebaseDepthBonus = 6;

// The plies of reduction of a quiet move, for a PV node and for any other.
struct reduction_table_t {
    int plies[2][DepthMax][DepthMax];
};

int reduction_of(bool pv_node, int depth, int moves) {
    if (depth == 0 || moves == 0) return 0;
    const double d = log(static_cast<double>(depth)), m = log(static_cast<double>(moves));
    const double plies = pv_node ? d * m / PvReductionDivisor : ReductionFactor * m * (d + 1.0);
    return plies < 1.0 ? 0 : static_cast<int>(floor(plies));
}

reduction_table_t reduction_table() {
    reduction_table_t table;
    for (int pv = 0; pv < 2; pv++) {
        for (int d = 0; d < DepthMax; d++) {
            for (int m = 0; m < DepthMax; m++) table.plies[pv][d][m] = reduction_of(pv, d, m);
        }
    }
    return table;
}

// Built once at start-up; only read afterwards.
const reduction_table_t QuietReduction = reduction_table();

int piece_count(const board_t* board, int colour) { return board->piece_count[colour]; }

// A pawn move after which no pawn can stop or block it: nothing ahead on
// its file, no enemy pawn ahead on the files beside.
bool move_is_passed_pawn(int move, const board_t* board) {
    const int from = move_from(move);
    if (!piece_is_pawn(board->squares[from])) return false;
    const int me = board->side_to_move;
    const int opp = colour_opp(me);
    const int to = move_to(move);
    const int file = square_file(to);
    const int ahead = BitGT[square_rank_relative(to, me)];
    const int* mine = board->pawn_file_bits[me];
    const int* theirs = board->pawn_file_bits[opp];
    if (((mine[file] | BitRev[theirs[file]]) & ahead) != 0) return false;
    return ((BitRev[theirs[file - 1]] | BitRev[theirs[file + 1]]) & ahead) == 0;
}

// Capturing a piece (not a pawn) that leaves three or five pieces, kings
// counted, on the board: the ending it leads to deserves a full look.
bool move_is_endgame_capture(int move, const board_t* board) {
    const int captured = move_capture(move, board);
    if (captured == Empty || piece_is_pawn(captured)) return false;
    const int w = piece_count(board, White), b = piece_count(board, Black);
    return w + b == 3 || (w == 3 && b == 2) || (w == 2 && b == 3);
}

// The three-way combos: "Always" switches the rule on, "Never" off, and
// any other text (the middle choice) on with its restriction.
struct three_way_t {
    bool on;
    bool restricted;
};

three_way_t read_three_way(const char name[]) {
    const char* value = option_get_string(name);
    const bool on = !my_string_equal(value, "Never");
    return {on, on && !my_string_equal(value, "Always")};
}

// ---- The node's record and its head, shared by both searches ----

// What a step that may end a node (or leave a move out) found: whether it
// does, and the value the node (or the move) then stands for.
struct step_result_t {
    bool decided;
    int value;
};

constexpr step_result_t Undecided = {false, 0};

step_result_t decided(int value) { return {true, value}; }

struct probe_t {
    bool found;
    int move;
    int depth;
    int bound;
    int value;
};

probe_t probe(const board_t* board) {
    probe_t p = {false, NoMove, 0, 0, 0};
    p.found = trans_retrieve(Trans, board->key, &p.move, &p.depth, &p.bound, &p.value);
    if (!p.found) p.move = NoMove;
    return p;
}

// A tablebase bound that did not decide a PV node: the node searches only
// beyond it, for a mate behind a win or a faster mate behind a loss.
struct tablebase_kept_t {
    bool kept;
    int value;
    tablebase_bound_t bound;
};

// One node of either search, made at its head from the call: what its
// steps share.
struct node_t {
    board_t* board;
    int alpha; // the window as the head leaves it: the node's result is judged by it
    int beta;
    int depth;
    int height;
    uint16_t* pv;
    worker_t* worker;
    // The full-width search's:
    int node_type; // a cut node turns into an all node after its first move
    bool pv_node;
    bool capture_extended; // the move that led here took the capture extension
    int prev;              // the move that led here
    probe_t trans;         // what the table holds for the node
    tablebase_kept_t tablebase;
    int trans_move; // the move searched first
    // Both, once past the table:
    attack_t attack;
    bool in_check;
    // The quiescence search's: quiet checks are searched down to this depth.
    int check_depth;
    uint16_t child_pv[PvSize];
};

// The node's record as the call makes it; the rest is filled in by the
// steps that need it. Nothing is cleared that a step does not read: most
// nodes end in their first steps.
void start_node(node_t* node, board_t* board, search_call_t call, worker_t* worker) {
    node->board = board;
    node->alpha = call.alpha;
    node->beta = call.beta;
    node->depth = call.depth;
    node->height = call.height;
    node->pv = call.pv;
    node->worker = worker;
}

// Narrows the window to the mate scores still possible at this height;
// decided when the window closes.
step_result_t mate_distance(node_t* node) {
    const int height = node->height;
    int lo = height - (ValueMate - 2);
    if (node->alpha < lo && board_is_mate(node->board)) lo = height - ValueMate;
    if (node->alpha < lo) {
        if (lo >= node->beta) return decided(lo);
        node->alpha = lo;
    }
    const int hi = ValueMate - 1 - height;
    if (node->beta > hi) {
        if (node->alpha >= hi) return decided(hi);
        node->beta = hi;
    }
    return Undecided;
}

// What every node does first: count itself (and maybe poll), then look for
// a draw and narrow the window to the mates still possible.
step_result_t node_head(node_t* node) {
    assert(node->board != nullptr && node->pv != nullptr && height_is_ok(node->height));
    node->pv[0] = NoMove;
    worker_count_node(node->worker, node->height);
    if (board_is_repetition(node->board) || recog_draw(node->board, &node->worker->eval)) {
        return decided(ValueDraw);
    }
    const step_result_t mate = mate_distance(node);
    // Narrowed, the window lies within the mate scores, whatever widening
    // the aspiration loop gave the root's.
    assert(mate.decided || range_is_ok(node->alpha, node->beta));
    return mate;
}

int bound_of(int value, int old_alpha, int beta) {
    if (value <= old_alpha) return BoundUpper;
    if (value >= beta) return BoundLower;
    return BoundExact;
}

// ---- Asking for a child's table cluster early ----

// The part of a child's key that every move of the node gives it: the turn
// and the en-passant square it clears.
uint64_t child_key_base(const board_t* board) {
    uint64_t key = board->key ^ Random64[RandomTurn];
    if (board->en_passant_square != NoSquare) key ^= hash_ep_key(board->en_passant_square);
    return key;
}

// The key a plain move or capture gives the child, without the branches of
// the made move's: the man's steps, its victim and the castling rights it
// ends. Castling, promotions, en passant and a double step that opens en
// passant give another key; their cluster is asked for only as they are
// made. Only for a prefetch: a wrong key costs a load, never a result.
uint64_t plain_child_key(const board_t* board, int move, uint64_t base) {
    const int from = move_from(move);
    const int to = move_to(move);
    const int piece = board->squares[from];
    const int victim = board->squares[to];
    const int flags = board->castle_flags;
    const int left = flags & board->castle_mask[from] & board->castle_mask[to];
    const uint64_t taken = victim != Empty ? ~uint64_t{0} : 0;
    return base ^ Castle64[flags ^ left] ^ hash_piece_key(piece, from) ^ hash_piece_key(piece, to) ^
           (hash_piece_key(victim != Empty ? victim : piece, to) & taken);
}

// ---- The extension rules, shared by the root and the full-width search ----

// The new depth of a move, and whether it took the capture extension.
// Kept in this shape, the flag through a pointer: each form that returned
// both as one answer (a record, a kind of extension, two predicates) made
// the profile-guided build 2 to 4 per cent slower on the benchmark. Asked
// inline: it runs for every move, and the plain build calls it otherwise.
inline int extended_depth(int move, board_t* board, int depth, bool pv_node, bool single_reply,
                          bool capture_blocked, bool* capture_extended) {
    *capture_extended = false;
    if (pv_node && move_is_endgame_capture(move, board)) return depth;
    if (single_reply) return depth;
    if (move_is_check(move, board) && (pv_node || see_at_least(move, board, SeeExtensionLimit))) {
        return depth;
    }
    if (pv_node && move_is_passed_pawn(move, board)) return depth;
    if (pv_node && board->squares[move_to(move)] != Empty && !move_is_castle(move) &&
        !capture_blocked && see_at_least(move, board, SeeExtensionLimit)) {
        *capture_extended = true;
        return depth;
    }
    return depth - 1;
}

// ---- The re-search ladder, shared by the root and the full-width search ----

// How one move is searched from its node: the child's window, depth and
// line, and the rungs of the ladder it may climb.
struct move_search_t {
    board_t* board;
    int move; // NoMove for the null move
    int alpha;
    int beta;
    int depth;             // the move's depth, its extension included
    int reduction;         // plies off that depth for the first searches
    int height;            // the child's
    int node_type;         // the child's, under the full window
    bool scout;            // not expected to be best: a null window first
    bool at_root;          // a scout that beats alpha may change the best move
    bool capture_extended; // the move took the capture extension
    uint16_t* pv;          // the child's line
    worker_t* worker;
};

// Searches the child the move has made on the board, with a window and
// depth of this node, and returns its value for this node. The child's ply
// learns how it was reached before every search of it: a search of an
// earlier move has overwritten it.
int search_child(const move_search_t* s, int alpha, int beta, int depth, int node_type) {
    search_ply_t* ply = &s->worker->current.stack[s->height];
    ply->move = s->move;
    ply->capture_extended = s->capture_extended;
    trans_prefetch(Trans, s->board->key);
    const search_call_t call = {
        .alpha = -beta, .beta = -alpha, .depth = depth, .height = s->height, .pv = s->pv};
    return -full_search(s->board, call, node_type, s->worker);
}

// A root move whose scout beats the best so far may become the best move:
// the time rules must not end the iteration on the strength of the old one.
void root_best_changing(worker_t* worker) { search_update_root(worker, true); }

// A scout is searched with a null window first and climbs to the full
// window only when it beats alpha; a reduced move that reaches beta with
// the full window is searched again at its whole depth.
int search_ladder(const move_search_t* s) {
    if (s->scout) {
        const int value = search_child(s, s->alpha, s->alpha + 1, s->depth - s->reduction, NodeCut);
        if (value <= s->alpha) return value;
        if (s->at_root) root_best_changing(s->worker);
    }
    const int value = search_child(s, s->alpha, s->beta, s->depth - s->reduction, s->node_type);
    if (s->reduction == 0 || value < s->beta) return value;
    return search_child(s, s->alpha, s->beta, s->depth, s->node_type);
}

// Makes the move, climbs the ladder with it and unmakes it. The caller has
// asked for the child's table cluster as soon as it knew the move.
int search_move(const move_search_t* s) {
    assert(move_is_ok(s->move));
    undo_t undo;
    move_do(s->board, s->move, &undo);
    const int value = search_ladder(s);
    move_undo(s->board, s->move, &undo);
    return value;
}

// A value found without searching the move (futility, delta pruning)
// stands as the node's best when it is better, with no line behind it.
void stand_as_best(int value, int* best, uint16_t pv[]) {
    // Only a margin below zero can carry it under every static value, where
    // it would read as a mate.
    if (value < -ValueEvalLimit) value = -ValueEvalLimit;
    if (value > *best) {
        *best = value;
        pv[0] = NoMove;
    }
}

// ---- Tablebase probes below the root ----

// The table's bound of a tablebase bound.
int trans_bound(tablebase_bound_t bound) {
    switch (bound) {
        case TablebaseLower: return BoundLower;
        case TablebaseUpper: return BoundUpper;
        default: return BoundExact;
    }
}

void store_tablebase(const node_t* node, int value, tablebase_bound_t bound) {
    const int depth = node->depth;
    const int stored_depth =
        depth + TablebaseDepthBonus < DepthMax ? depth + TablebaseDepthBonus : DepthMax - 1;
    trans_store(Trans, node->board->key, NoMove, stored_depth, trans_bound(bound),
                value_to_trans(value, node->height), &node->worker->filled);
}

void count_tablebase_hit(worker_t* worker) {
    search_current_t* current = &worker->current;
    current->tbhits.store(current->tbhits.load(std::memory_order_relaxed) + 1,
                          std::memory_order_relaxed);
}

// Probes the tables at a node; decided (and stored) when what they say
// decides it: a draw, a win at beta or a loss at alpha. At a PV node a
// bound that does not decide it narrows the window to what lies beyond it
// and is kept for tablebase_settle.
step_result_t tablebase_cutoff(node_t* node) {
    node->tablebase = {};
    int tb_value;
    tablebase_bound_t bound;
    if (!tablebase_probe(&node->worker->tablebase, node->board, node->depth, node->height,
                         &tb_value, &bound)) {
        return Undecided;
    }
    count_tablebase_hit(node->worker);
    if (bound == TablebaseExact || (bound == TablebaseLower && tb_value >= node->beta) ||
        (bound == TablebaseUpper && tb_value <= node->alpha)) {
        store_tablebase(node, tb_value, bound);
        return decided(tb_value);
    }
    if (node->node_type != NodePV) return Undecided;
    if (bound == TablebaseLower && tb_value > node->alpha) {
        node->alpha = tb_value;
    } else if (bound == TablebaseUpper && tb_value < node->beta) {
        node->beta = tb_value;
    } else {
        return Undecided;
    }
    node->tablebase = {true, tb_value, bound};
    return Undecided;
}

// A PV node's result under a kept tablebase bound: the bound's value (then
// stored) unless the search found something beyond it.
int tablebase_settle(const node_t* node, int result) {
    const tablebase_kept_t* kept = &node->tablebase;
    if (!kept->kept) return result;
    const bool beyond = kept->bound == TablebaseLower ? result > kept->value : result < kept->value;
    if (beyond) return result;
    store_tablebase(node, kept->value, kept->bound);
    return kept->value;
}

// ---- The root search ----

void search_count_root(worker_t* worker) {
    search_current_t* current = &worker->current;
    current->nodes.store(current->nodes.load(std::memory_order_relaxed) + 1,
                         std::memory_order_relaxed);
    worker->info.poll_countdown--;
}

// Each line of a MultiPV iteration takes a root move of its own.
bool taken_by_earlier_line(int move, int line, const worker_t* worker) {
    for (int k = 0; k < line; k++) {
        if (worker->best[k].pv[0] == move) return true;
    }
    return false;
}

// With ranked root moves, each line chooses among the moves of the best
// rank that no earlier line has taken; INT_MIN when the root is not ranked.
int best_rank_left(int line, const worker_t* worker) {
    const tablebase_root_t* ranks = worker->root.ranks;
    int best = INT_MIN;
    for (int i = 0; ranks != nullptr && i < ranks->size; i++) {
        const tablebase_move_t* entry = &ranks->moves[i];
        if (entry->rank > best && !taken_by_earlier_line(entry->move, line, worker)) {
            best = entry->rank;
        }
    }
    return best;
}

bool outranked(int move, int best_rank, const worker_t* worker) {
    const tablebase_root_t* ranks = worker->root.ranks;
    if (ranks == nullptr) return false;
    const tablebase_move_t* entry = tablebase_root_move(ranks, move);
    return (entry != nullptr ? entry->rank : INT_MIN) < best_rank;
}

void announce_root_move(worker_t* worker, int depth, int move, int index) {
    search_root_t* root = &worker->root;
    root->depth = depth;
    root->current_move = move;
    root->current_move_index = index;
    search_update_root(worker, false);
}

// A root move's value as the list keeps it for ordering the next
// iteration: clipped to the window (alpha for one that did not beat the
// running alpha it was searched with).
int root_list_value(int value, int running_alpha, int alpha, int beta) {
    int list_value = value;
    if (value <= running_alpha) list_value = alpha;
    if (value >= beta) list_value = beta;
    return list_value;
}

// The index of the last root move a line searches; -1 when none is left.
int last_root_move(const list_t* list, int line, int best_rank, const worker_t* worker) {
    for (int i = list->size - 1; i >= 0; i--) {
        const int move = list->moves[i];
        if (!taken_by_earlier_line(move, line, worker) && !outranked(move, best_rank, worker)) {
            return i;
        }
    }
    return -1;
}

// One line's root search: its call and what its moves share.
struct root_node_t {
    list_t* list;
    board_t* board;
    int alpha; // the call's window: the line's bound is judged by it
    int beta;
    int depth;
    root_search_t search_type;
    worker_t* worker;
    int line; // the line searched, the thread's multipv_index
    search_best_t* best_line;
    bool single_reply;
    int best_rank; // of the moves the line chooses among
    int last;      // the index of the last move it searches
    int best;
    int running_alpha;   // raised by each move that beats it, when searching for the best
    uint16_t pv[PvSize]; // the line of the move in search
};

// Searches one root move with the root's running window, a scout after
// the first when only the best is asked for.
int search_root_move(root_node_t* root, int index) {
    const int move = root->list->moves[index];
    announce_root_move(root->worker, root->depth, move, index);
    trans_prefetch(Trans, move_do_key(root->board, move));
    bool capture_extended;
    const int new_depth = extended_depth(move, root->board, root->depth, true, root->single_reply,
                                         false, &capture_extended);
    const move_search_t s = {.board = root->board,
                             .move = move,
                             .alpha = root->running_alpha,
                             .beta = root->beta,
                             .depth = new_depth,
                             .reduction = 0,
                             .height = 1,
                             .node_type = NodePV,
                             .scout = root->search_type == RootFindBest && root->best != ValueNone,
                             .at_root = true,
                             .capture_extended = capture_extended,
                             .pv = root->pv,
                             .worker = root->worker};
    return search_move(&s);
}

// A root move's exact value is only a lower bound of the root while root
// moves remain to be searched with the whole window (the first iteration):
// the line shows it as one.
void record_root_line(const root_node_t* root, int index, int value) {
    search_best_t* line = root->best_line;
    const int move = root->list->moves[index];
    const bool moves_remain = root->search_type == RootValueEveryMove && index != root->last;
    line->move = move;
    line->value = value;
    line->bound = bound_of(value, root->running_alpha, root->beta);
    line->pv_known = worker_pv_known(line->bound);
    if (moves_remain && line->bound == BoundExact) line->bound = BoundLower;
    line->depth = root->depth;
    pv_cat(line->pv, root->pv, move);
    assert(pv_is_ok(line->pv));
    search_update_best(root->worker);
}

// Weighs a searched root move against the best so far; the first move and
// every one that beats the running alpha become the line. True when it
// reaches beta, which ends the root search.
bool root_beta_cutoff(root_node_t* root, int index, int value) {
    if (value <= root->best) return false;
    if (root->best == ValueNone || value > root->running_alpha) {
        record_root_line(root, index, value);
    }
    root->best = value;
    if (value <= root->running_alpha) return false;
    if (root->search_type == RootFindBest) root->running_alpha = value;
    return value >= root->beta;
}

// The first iteration's line, shown as a lower bound while root moves
// remained, is shown again with its bound once all of them are searched.
void settle_root_line(const root_node_t* root) {
    search_best_t* line = root->best_line;
    if (root->search_type != RootValueEveryMove || line->bound != BoundLower ||
        line->value >= root->beta) {
        return;
    }
    line->bound = bound_of(line->value, root->alpha, root->beta);
    search_update_best(root->worker);
}

// ---- The full-width search, step by step ----

// The full-width node's own part of the record, from its call and its
// ply.
void start_full_width(node_t* node, int node_type) {
    const search_ply_t* ply = &node->worker->current.stack[node->height];
    node->node_type = node_type;
    node->pv_node = node_type == NodePV;
    node->capture_extended = ply->capture_extended;
    node->prev = ply->move;
}

// Depth spent: the quiescence search takes over at depth 0, however far a
// reduction took the depth below it. Its quiet checks are counted from
// here, one ply further below a PV node.
int enter_quiescence(board_t* board, search_call_t call, int node_type, worker_t* worker) {
    const int plies = worker->settings.qs_check_plies;
    worker->current.qs_check_depth = node_type == NodePV ? -plies : 1 - plies;
    call.depth = 0;
    return full_quiescence(board, call, worker);
}

// A table cut-off in a non-PV node. An entry too shallow for the node
// still decides it by a mate bound; the entry is left as the node reads it
// (its value from the node's height, its bound as used), for the null
// move's test.
step_result_t trans_cutoff(node_t* node) {
    probe_t* p = &node->trans;
    if (!p->found || node->node_type == NodePV) return Undecided;
    if (p->depth < node->depth) {
        if (p->value < -ValueEvalLimit && (p->bound & BoundUpper) != 0) {
            p->bound = BoundUpper;
        } else if (p->value > ValueEvalLimit && (p->bound & BoundLower) != 0) {
            p->bound = BoundLower;
        } else {
            return Undecided;
        }
    }
    p->value = value_from_trans(p->value, node->height);
    const bool cuts = p->bound == BoundExact ||
                      ((p->bound & BoundLower) != 0 && p->value >= node->beta) ||
                      ((p->bound & BoundUpper) != 0 && p->value <= node->alpha);
    return cuts ? decided(p->value) : Undecided;
}

// The depth of the null move's search below a node of this depth, never
// deeper than the node's: a reduction below zero would otherwise deepen the
// search with every null move.
int null_depth(const search_settings_t* settings, int depth) {
    const int reduced = depth - settings->null_reduction - depth / NullDepthDivisor;
    return reduced < depth ? reduced : depth;
}

bool null_move_allowed(const node_t* node) {
    const search_settings_t* settings = &node->worker->settings;
    const int depth = node->depth, beta = node->beta;
    const probe_t* p = &node->trans;
    const int reduced = null_depth(settings, depth);
    if (p->move != NoMove && (p->bound & BoundUpper) != 0 && p->depth >= reduced &&
        p->value < beta) {
        return false;
    }
    if (node->in_check || value_is_mate(beta)) return false;
    const board_t* board = node->board;
    if (board->piece_count[board->side_to_move] == 1) return false;
    if (settings->null_move_fail_high && depth > settings->null_reduction + 1 &&
        eval(board, node->alpha, beta, &node->worker->eval) < beta) {
        return false;
    }
    return true;
}

// Null-move pruning: when the opponent, given a free move, still cannot
// keep a reduced search below beta, the node fails high: decided (and
// stored) when it does.
step_result_t null_move_prunes(node_t* node) {
    const int depth = node->depth, beta = node->beta;
    const search_settings_t* settings = &node->worker->settings;
    if (!settings->null_move || node->node_type == NodePV || depth < NullDepthMin) {
        return Undecided;
    }
    // The child's cluster, asked for before the tests (one may evaluate):
    // the null move changes the key by the turn, and by an en-passant
    // square it clears, which a prefetch may ignore.
    trans_prefetch(Trans, node->board->key ^ Random64[RandomTurn]);
    if (!null_move_allowed(node)) return Undecided;
    const move_search_t s = {.board = node->board,
                             .move = NoMove,
                             .alpha = beta - 1,
                             .beta = beta,
                             .depth = null_depth(settings, depth),
                             .reduction = 0,
                             .height = node->height + 1,
                             .node_type = -node->node_type,
                             .scout = false,
                             .at_root = false,
                             .capture_extended = false,
                             .pv = node->child_pv,
                             .worker = node->worker};
    undo_t undo;
    move_do_null(node->board, &undo);
    const int null_value = search_child(&s, s.alpha, s.beta, s.depth, s.node_type);
    move_undo_null(node->board, &undo);
    if (null_value < beta) return Undecided;
    const int value = null_value > ValueEvalLimit ? ValueEvalLimit : null_value;
    trans_store(Trans, node->board->key, NoMove, depth, bound_of(value, node->alpha, beta),
                value_to_trans(value, node->height), &node->worker->filled);
    return decided(value);
}

// Razoring: a shallow node off the principal variation whose static value
// lies far below beta fails low when the captures do not lift it either:
// decided when it does. The quiescence search takes the check depth the
// thread last entered it with, wherever that was.
step_result_t razoring_prunes(const node_t* node) {
    if (node->node_type == NodePV || node->in_check || node->trans_move != NoMove ||
        node->depth > RazorDepthMax) {
        return Undecided;
    }
    const int threshold = node->beta - RazorMarginPerPly * node->depth - RazorMargin;
    if (eval(node->board, threshold - 1, threshold, &node->worker->eval) >= threshold) {
        return Undecided;
    }
    const search_call_t call = {.alpha = threshold - 1,
                                .beta = threshold,
                                .depth = 0,
                                .height = node->height,
                                .pv = node->pv};
    const int value = full_quiescence(node->board, call, node->worker);
    return value < threshold ? decided(value) : Undecided;
}

// Internal iterative deepening: a PV node without a table move searches
// itself at half depth to find a move to search first. Both shallow
// searches start from this node's ply: the move that led here is their
// previous move, but they search as if it had not taken the capture
// extension (the node itself has already read that it did).
void deepen_for_first_move(node_t* node) {
    const int half = node->depth / 2;
    node->worker->current.stack[node->height].capture_extended = false;
    search_call_t call = {.alpha = node->alpha,
                          .beta = node->beta,
                          .depth = half,
                          .height = node->height,
                          .pv = node->child_pv};
    if (full_search(node->board, call, NodePV, node->worker) <= node->alpha) {
        call.alpha = -ValueMate;
        full_search(node->board, call, NodePV, node->worker);
    }
    node->trans_move = node->child_pv[0];
}

// The move loop's running state: the best so far, the moves searched and
// what the pruning rules count.
struct move_loop_t {
    sort_t sort;
    uint64_t child_key; // what every move changes in the key the same way
    bool single_reply;
    bool low_depth;
    int best;
    int best_move;
    int alpha; // raised by every move that beats it
    uint16_t searched[MaxSearched];
    int searched_count;
    int quiet_count;
    bool futility_known;
    int futility_value;
    bool tactical_reducible;
    bool pruned; // a move was left out unsearched
};

void start_moves(move_loop_t* loop, const node_t* node) {
    sort_init(&loop->sort, node->board, &node->attack, node->height, node->trans_move, node->prev,
              &node->worker->sort);
    loop->child_key = child_key_base(node->board);
    loop->single_reply = node->in_check && loop->sort.list.size == 1;
    loop->low_depth = node->depth <= HistoryPruningDepthMax && !node->in_check;
    loop->best = ValueNone;
    loop->best_move = NoMove;
    loop->alpha = node->alpha;
    loop->searched_count = 0;
    loop->quiet_count = 0;
    loop->futility_known = false;
    loop->futility_value = 0;
    loop->tactical_reducible = false;
    loop->pruned = false;
}

void update_cutoff_history(const node_t* node, const move_loop_t* loop, int move) {
    board_t* board = node->board;
    if (move_is_tactical(move, board)) return;
    sort_tables_t* tables = &node->worker->sort;
    if (node->prev != NoMove && node->prev != NullMove) {
        refutation_update(move, node->prev, board, tables);
    }
    for (int i = 0; i < loop->searched_count - 1; i++) {
        history_bad(loop->searched[i], board, tables);
        bad_move(loop->searched[i], board, node->depth, tables);
    }
    history_good(move, board, tables);
}

// What the pruning rules ask of a move.
struct move_facts_t {
    int move;
    int depth; // its new depth, extension included
    bool capture_extended;
    bool extended;
    bool passed;
    bool tactical;
};

move_facts_t facts_of(int move, const node_t* node, const move_loop_t* loop) {
    move_facts_t f;
    f.move = move;
    f.depth = extended_depth(move, node->board, node->depth, node->pv_node, loop->single_reply,
                             node->capture_extended, &f.capture_extended);
    f.extended = f.depth == node->depth;
    f.passed = move_is_passed_pawn(move, node->board);
    f.tactical = move_is_tactical(move, node->board);
    return f;
}

// History pruning: at a shallow node off the principal variation, a late
// move whose ordering value (its history) is low is not searched. The
// value is asked for last, when everything else holds.
bool history_prunes(const node_t* node, const move_loop_t* loop, const move_facts_t* f) {
    const int depth = node->depth;
    return !node->pv_node && loop->low_depth && !f->extended && loop->searched_count > depth &&
           !f->passed &&
           sort_move_value(&loop->sort) <
               (node->worker->settings.history_threshold * 2) / (depth + (depth & 1));
}

// Move-count and futility pruning near the leaves: a quiet move past the
// count limit is not searched, nor one when the static value with a margin
// cannot reach alpha (that value then stands as the best so far).
bool futility_prunes(const node_t* node, move_loop_t* loop, const move_facts_t* f) {
    const int depth = node->depth;
    const search_settings_t* settings = &node->worker->settings;
    if (!settings->futility || node->pv_node || depth > FutilityDepthMax || f->extended ||
        node->in_check || f->tactical || f->passed) {
        return false;
    }
    if (loop->quiet_count >= MoveCountLimit[depth]) return true;
    loop->quiet_count++;
    if (!loop->futility_known) {
        int margin = settings->futility_margin;
        if (depth > 1) {
            margin =
                settings->futility_margin_deep + ((depth & 1) != 0 ? FutilityOddDepthMargin : 0);
        }
        loop->futility_value =
            eval(node->board, loop->alpha - margin, loop->alpha, &node->worker->eval) + margin;
        loop->futility_known = true;
    }
    if (loop->futility_value > loop->alpha) return false;
    stand_as_best(loop->futility_value, &loop->best, node->pv);
    return true;
}

// Late-move reductions: from the fourth move searched on, at depth 3 or
// more, a move that is not extended, not a passed-pawn move and not made in
// check is searched shallower first; a tactical move only once a quiet one
// has qualified, and by half as much.
int late_move_reduction(const node_t* node, move_loop_t* loop, const move_facts_t* f) {
    const int depth = node->depth, searched = loop->searched_count;
    if (!node->worker->settings.late_move_reductions || f->extended || node->in_check ||
        searched < ReductionMovesMin || depth < ReductionDepthMin || f->passed) {
        return 0;
    }
    if (f->tactical && !loop->tactical_reducible) return 0;
    const int d = depth < DepthMax - 1 ? depth : DepthMax - 1;
    const int m = searched < DepthMax - 1 ? searched : DepthMax - 1;
    int reduction = search_reduction(node->pv_node, d, m);
    if (f->tactical) reduction /= 2;
    loop->tactical_reducible = true;
    return reduction;
}

// Searches a move up the ladder: at a PV node every move after the first is
// a scout. Under the full window the child of a PV node is a PV node and
// the child of a cut node an all node, and the other way round.
int search_loop_move(node_t* node, move_loop_t* loop, const move_facts_t* f, int reduction) {
    const move_search_t s = {.board = node->board,
                             .move = f->move,
                             .alpha = loop->alpha,
                             .beta = node->beta,
                             .depth = f->depth,
                             .reduction = reduction,
                             .height = node->height + 1,
                             .node_type = -node->node_type,
                             .scout = node->pv_node && loop->best != ValueNone,
                             .at_root = false,
                             .capture_extended = f->capture_extended,
                             .pv = node->child_pv,
                             .worker = node->worker};
    const int value = search_move(&s);
    if (loop->searched_count < MaxSearched) {
        loop->searched[loop->searched_count++] = static_cast<uint16_t>(f->move);
    }
    return value;
}

// Weighs a searched move against the best so far. True at a beta cut-off,
// which ends the node: the move is remembered as good, the quiet moves
// searched before it as bad, and the table told.
bool beta_cutoff(const node_t* node, move_loop_t* loop, int move, int value) {
    if (value <= loop->best) return false;
    pv_cat(node->pv, node->child_pv, move);
    loop->best = value;
    if (value <= loop->alpha) return false;
    if (value < node->beta) {
        loop->best_move = move;
        loop->alpha = value;
        return false;
    }
    good_move(move, node->board, node->depth, node->height, &node->worker->sort);
    update_cutoff_history(node, loop, move);
    trans_store(Trans, node->board->key, move, node->depth, BoundLower,
                value_to_trans(value, node->height), &node->worker->filled);
    return true;
}

// The node's value once its moves are done: mated or stalemated without a
// legal move, else the best, stored with its bound.
int node_result(const node_t* node, move_loop_t* loop) {
    if (loop->best == ValueNone) return node->in_check ? node->height - ValueMate : ValueDraw;
    // Every move searched lost to mate, but moves were left out: the node
    // has not shown that it is mated. A mated score would be read as that
    // proof, climb to the root as a mate for the other side and stay in the
    // table through every later iteration; the moves left out stand as a
    // futility-pruned move does, with the least value that is no mate.
    if (loop->pruned) stand_as_best(-ValueEvalLimit, &loop->best, node->pv);
    if (loop->best_move != NoMove) {
        good_move(loop->best_move, node->board, node->depth, node->height, &node->worker->sort);
    }
    trans_store(Trans, node->board->key, loop->best_move, node->depth,
                bound_of(loop->best, node->alpha, node->beta),
                value_to_trans(loop->best, node->height), &node->worker->filled);
    return loop->best;
}

// The move loop: every move the picker hands out passes the pruning
// decisions, is searched up the ladder and weighed. A function of its own:
// inlined into full_search, which the profile-guided build may choose, it
// costs every node that the table or a pruning ends early (2 to 4 per cent
// on the benchmark).
[[gnu::noinline]] int search_moves(node_t* node) {
    move_loop_t loop;
    start_moves(&loop, node);
    for (int move; (move = sort_next(&loop.sort)) != NoMove;) {
        // The child probes its cluster as soon as it starts: asked for here,
        // before the move's facts and prunings, it is more often there by
        // then. A pruned move's cluster is loaded in vain, which costs less;
        // the key is the plain move's, cheaper than the made move's.
        trans_prefetch(Trans, plain_child_key(node->board, move, loop.child_key));
        const move_facts_t f = facts_of(move, node, &loop);
        if (history_prunes(node, &loop, &f) || futility_prunes(node, &loop, &f)) {
            loop.pruned = true;
            continue;
        }
        const int reduction = late_move_reduction(node, &loop, &f);
        const int value = search_loop_move(node, &loop, &f, reduction);
        if (beta_cutoff(node, &loop, move, value)) return value;
        if (node->node_type == NodeCut) node->node_type = NodeAll;
    }
    return node_result(node, &loop);
}

// ---- The quiescence search, step by step ----

// A lone king in its corner that has no move: stalemated, whatever the
// material says.
bool corner_king_stalemated(const board_t* board) {
    const int me = board->side_to_move;
    if (board->piece_count[me] != 1 || board->pawn_count[me] != 0) return false;
    const int king = king_square(board, me);
    if (king != A1 && king != H1 && king != A8 && king != H8) return false;
    const int opp = colour_opp(me);
    for (const int* inc = KingInc; *inc != 0; inc++) {
        const int to = king + *inc;
        const int piece = board->squares[to];
        if ((piece == Empty || piece_is_colour(piece, opp)) && !is_attacked(board, to, opp)) {
            return false;
        }
    }
    return true;
}

// The quiescence node's move loop: the best so far and the window it
// raises.
struct quiescence_loop_t {
    sort_t sort;
    int best;
    int best_move;
    int alpha;      // raised by every move that beats it
    bool delta;     // delta pruning applies: a null window, out of check
    int delta_base; // the static value with the delta margin
};

int quiescence(board_t* board, search_call_t call, int check_depth, worker_t* worker);

// Whether the side to move is in check, and its static value; ValueNone in
// check, where it may not stand pat, unless the height limit leaves
// nothing else to answer with.
int quiescence_static_value(node_t* node) {
    attack_set(&node->attack, node->board);
    node->in_check = attack_is_check(&node->attack);
    if (node->in_check && node->height <= HeightMax - 2) return ValueNone;
    return eval(node->board, node->alpha, node->beta, &node->worker->eval);
}

// A table cut-off in the quiescence search: any stored depth will do.
step_result_t quiescence_cutoff(const node_t* node) {
    const probe_t p = probe(node->board);
    if (!p.found) return Undecided;
    const int value = value_from_trans(p.value, node->height);
    const bool cuts = (p.bound == BoundExact && value != ValueNone) ||
                      (p.bound == BoundLower && value >= node->beta) ||
                      (p.bound == BoundUpper && value <= node->alpha);
    return cuts ? decided(value) : Undecided;
}

void start_quiescence_loop(quiescence_loop_t* loop, const node_t* node) {
    loop->best = ValueNone;
    loop->best_move = NoMove;
    loop->alpha = node->alpha;
}

// Standing pat: out of check the side to move may stay with its static
// value rather than capture, so the value is the best so far and may
// raise alpha. Decided when that already decides the node: a lone king
// stalemated in its corner, or a static value at beta (stored).
step_result_t stand_pat(const node_t* node, int value, quiescence_loop_t* loop) {
    if (corner_king_stalemated(node->board)) return decided(ValueDraw);
    loop->best = value;
    if (value > node->alpha) {
        if (value >= node->beta) {
            trans_store(Trans, node->board->key, NoMove, 0, BoundLower,
                        value_to_trans(value, node->height), &node->worker->filled);
            return decided(value);
        }
        loop->alpha = value;
    }
    return Undecided;
}

// The picker, and delta pruning's base: the static value, which the stand
// pat has made the best so far.
void start_quiescence_moves(quiescence_loop_t* loop, const node_t* node) {
    const search_settings_t* settings = &node->worker->settings;
    loop->delta = settings->delta && node->beta == node->alpha + 1 && !node->in_check;
    loop->delta_base = loop->delta ? loop->best + settings->delta_margin : 0;
    sort_init_qs(&loop->sort, node->board, &node->attack, node->check_depth <= node->depth);
}

// Delta pruning: a capture that cannot lift the score above alpha even
// with the margin is left out, unless it checks, promotes on the way or
// takes a queen or a pawn that has not yet advanced. Decided, with the
// most the capture could bring, when it is left out.
step_result_t delta_prunes(const node_t* node, const quiescence_loop_t* loop, int move) {
    if (!loop->delta) return Undecided;
    board_t* board = node->board;
    const int me = board->side_to_move;
    const int from = move_from(move);
    const int to = move_to(move);
    if (piece_is_pawn(board->squares[from]) && square_rank_relative(to, me) >= Rank7) {
        return Undecided;
    }
    const int captured = move_capture(move, board);
    if (piece_is_queen(captured)) return Undecided;
    if (piece_is_pawn(captured)) {
        const int capture_square = move_is_en_passant(move) ? to ^ 16 : to;
        if (square_rank_relative(capture_square, me) <= Rank2) return Undecided;
    }
    int value = loop->delta_base;
    if (board->squares[to] != Empty) {
        value += ValuePiece[board->squares[to]];
    } else if (move_is_en_passant(move)) {
        value += ValuePawn;
    }
    if (move_is_promote(move)) value += ValueQueen - ValuePawn;
    return value <= loop->alpha && !move_is_check(move, board) ? decided(value) : Undecided;
}

// Makes the move and searches the child one ply shallower with the same
// quiet-check depth.
int search_quiescence_move(node_t* node, const quiescence_loop_t* loop, int move) {
    board_t* board = node->board;
    undo_t undo;
    move_do(board, move, &undo);
    // Made, the board holds the child's key; the child evaluates before it
    // probes, so the cluster arrives meanwhile.
    trans_prefetch(Trans, board->key);
    const search_call_t child = {.alpha = -node->beta,
                                 .beta = -loop->alpha,
                                 .depth = node->depth - 1,
                                 .height = node->height + 1,
                                 .pv = node->child_pv};
    const int value = -quiescence(board, child, node->check_depth, node->worker);
    move_undo(board, move, &undo);
    return value;
}

// Weighs a searched move against the best so far. True when it reaches
// beta, which ends the move loop.
bool quiescence_beta_cutoff(const node_t* node, quiescence_loop_t* loop, int move, int value) {
    if (value <= loop->best) return false;
    pv_cat(node->pv, node->child_pv, move);
    loop->best = value;
    if (value <= loop->alpha) return false;
    loop->best_move = move;
    if (value >= node->beta) return true;
    loop->alpha = value;
    return false;
}

// The node's value once its moves are done: mated when in check without an
// evasion, else the best, stored with its bound.
int quiescence_result(const node_t* node, const quiescence_loop_t* loop) {
    if (loop->best == ValueNone) return node->height - ValueMate;
    trans_store(Trans, node->board->key, loop->best_move, 0,
                bound_of(loop->best, node->alpha, node->beta),
                value_to_trans(loop->best, node->height), &node->worker->filled);
    return loop->best;
}

// The move loop: captures and promotions (with quiet checks in the first
// plies, every evasion in check) in the picker's order, each either left
// out by delta pruning or searched and weighed.
int quiescence_moves(node_t* node, quiescence_loop_t* loop) {
    start_quiescence_moves(loop, node);
    for (int move; (move = sort_next_qs(&loop->sort)) != NoMove;) {
        const step_result_t delta = delta_prunes(node, loop, move);
        if (delta.decided) {
            stand_as_best(delta.value, &loop->best, node->pv);
            continue;
        }
        const int value = search_quiescence_move(node, loop, move);
        if (quiescence_beta_cutoff(node, loop, move, value)) break;
    }
    return quiescence_result(node, loop);
}

// The steps of a quiescence node: the head (draws, mate distance), the
// static value, the table, the stand pat, then the move loop with delta
// pruning, and the result. In check the node searches every evasion, a
// ply deeper than it was asked so that the quiet checks below go on.
int quiescence(board_t* board, search_call_t call, int check_depth, worker_t* worker) {
    node_t node;
    start_node(&node, board, call, worker);
    node.check_depth = check_depth;
    step_result_t step = node_head(&node);
    if (step.decided) return step.value;
    // The static value comes before the table: the parent asked for this
    // node's cluster only as it made the move, and the evaluation keeps the
    // processor busy while the cluster arrives. Nothing the evaluation does
    // depends on the table, so the node's result is the same, and only the
    // nodes the table cuts off evaluate in vain.
    const int static_value = quiescence_static_value(&node);
    if ((step = quiescence_cutoff(&node)).decided) return step.value;
    if (node.height > HeightMax - 2) return static_value;
    if (node.in_check) node.depth++;

    quiescence_loop_t loop;
    start_quiescence_loop(&loop, &node);
    if (!node.in_check && (step = stand_pat(&node, static_value, &loop)).decided) {
        return step.value;
    }
    return quiescence_moves(&node, &loop);
}

} // namespace

int search_reduction(bool pv_node, int depth, int moves) {
    return QuietReduction.plies[pv_node][depth][moves];
}

void search_settings_read(search_settings_t* settings) {
    const three_way_t null_move = read_three_way("NullMove Pruning");
    settings->null_move = null_move.on;
    settings->null_move_fail_high = null_move.restricted;
    settings->null_reduction = option_get_int("NullMove Reduction");
    // "Verification Search" and "Verification Reduction" are listed
    // options that no rule of the search reads.
    settings->late_move_reductions = option_get_bool("History Pruning");
    settings->history_threshold = (option_get_int("History Threshold") * HistoryMax + 50) / 100;
    settings->futility = option_get_bool("Futility Pruning");
    settings->futility_margin = option_get_int("Futility Margin");
    settings->futility_margin_deep = option_get_int("Extended Futility Margin");
    settings->delta = option_get_bool("Delta Pruning");
    settings->delta_margin = option_get_int("Delta Margin");
    settings->qs_check_plies = option_get_int("Quiescence Check Plies");
}

void search_full_init(list_t* list, board_t* board, worker_t* worker) {
    search_current_t* current = &worker->current;
    current->qs_check_depth = 1 - worker->settings.qs_check_plies;

    list_note(list);
    list_sort(list);
    // Every ply as if reached by no move: the root's children find theirs
    // written, a search started below the root (as the tests do) finds none.
    for (search_ply_t& ply : current->stack) ply = {NoMove, false};
    const probe_t p = probe(board);
    note_moves(list, board, 0, p.move, &worker->sort);
    list_sort(list);
}

// The steps of the root: every root move of the line's choice searched
// and weighed, the list sorted by the values found for the next
// iteration, an exact line written back into the table.
int search_full_root(list_t* list, board_t* board, root_call_t call, worker_t* worker) {
    const int alpha = call.alpha;
    const int beta = call.beta;
    assert(list_is_ok(list) && board != nullptr && depth_is_ok(call.depth));
    search_count_root(worker);
    const int line = worker->current.multipv_index;
    if (line == 0) {
        for (int i = 0; i < list->size; i++) list->values[i] = ValueNone;
    }
    const int best_rank = best_rank_left(line, worker);
    root_node_t root = {.list = list,
                        .board = board,
                        .alpha = alpha,
                        .beta = beta,
                        .depth = call.depth,
                        .search_type = call.search_type,
                        .worker = worker,
                        .line = line,
                        .best_line = &worker->best[line],
                        .single_reply = list->size == 1 && board_is_check(board),
                        .best_rank = best_rank,
                        .last = last_root_move(list, line, best_rank, worker),
                        .best = ValueNone,
                        .running_alpha = alpha,
                        .pv = {}};

    for (int i = 0; i < list->size; i++) {
        const int move = list->moves[i];
        if (taken_by_earlier_line(move, line, worker) || outranked(move, best_rank, worker)) {
            continue;
        }
        const int value = search_root_move(&root, i);
        list->values[i] = value_to_int16(root_list_value(value, root.running_alpha, alpha, beta));
        if (root_beta_cutoff(&root, i, value)) break;
    }

    list_sort(list);
    if (root.best > alpha && root.best < beta) pv_fill(root.best_line->pv, board, worker);
    settle_root_line(&root);
    return root.best;
}

int search_full_first_root_move(const worker_t* worker) {
    const list_t* list = &worker->root.root_list;
    const int best_rank = best_rank_left(0, worker);
    for (int i = 0; i < list->size; i++) {
        if (!outranked(list->moves[i], best_rank, worker)) return list->moves[i];
    }
    return NoMove;
}

// The steps of a full-width node: the head (draws, mate distance), the
// table and the tablebases, the pruning decisions before any move (null move, razoring), the
// search for a first move (internal deepening), then the move loop with
// its pruning decisions, reductions and re-search ladder, and the result.
int full_search(board_t* board, search_call_t call, int node_type, worker_t* worker) {
    assert(depth_is_ok(call.depth));
    if (call.depth < 1) return enter_quiescence(board, call, node_type, worker);

    node_t node;
    start_node(&node, board, call, worker);
    start_full_width(&node, node_type);
    step_result_t step = node_head(&node);
    if (step.decided) return step.value;
    node.trans = probe(board);
    if ((step = trans_cutoff(&node)).decided) return step.value;
    if ((step = tablebase_cutoff(&node)).decided) return step.value;
    if (node.height > HeightMax - 2) return eval(board, node.alpha, node.beta, &worker->eval);

    attack_set(&node.attack, board);
    node.in_check = attack_is_check(&node.attack);
    node.trans_move = node.trans.move;
    if ((step = null_move_prunes(&node)).decided || (step = razoring_prunes(&node)).decided) {
        return step.value;
    }
    if (node.pv_node && node.depth >= DeepenDepthMin && node.trans_move == NoMove) {
        deepen_for_first_move(&node);
    }
    return tablebase_settle(&node, search_moves(&node));
}

int full_quiescence(board_t* board, search_call_t call, worker_t* worker) {
    return quiescence(board, call, worker->current.qs_check_depth, worker);
}

void pv_fill(const uint16_t pv[], board_t* board, worker_t* worker) {
    const int move = pv[0];
    if (move == NoMove || move == NullMove) return;
    undo_t undo;
    move_do(board, move, &undo);
    pv_fill(pv + 1, board, worker);
    move_undo(board, move, &undo);
    trans_store(Trans, board->key, move, PvFillDepth, 0, -ValueMate, &worker->filled);
}
