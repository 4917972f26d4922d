// Root, full-width and quiescence search.

#include "search_full.h"

#include <cmath>

#include "board/attack.h"
#include "board/move.h"
#include "board/pv.h"
#include "board/value.h"
#include "eval/eval.h"
#include "eval/pawn.h"
#include "eval/recog.h"
#include "movegen/move_check.h"
#include "movegen/move_do.h"
#include "search/search.h"
#include "search/trans.h"
#include "see.h"
#include "shell/option.h"
#include "shell/util.h"
#include "sort.h"

namespace {

// Settings shared by all threads, loaded before a search starts.
bool UseNull, UseNullEval;
int NullReduction;
bool UseVer, UseVerEndgame;
int VerReduction;
bool UseHistory;
int HistoryValue;
bool UseFutility;
int FutilityMargin1, FutilityMargin2;
bool UseDelta;
int DeltaMargin;

int quietPvMoveReduction[DepthMax][DepthMax];
int quietMoveReduction[DepthMax][DepthMax];

constexpr int MoveCountLimit[6] = {0, 4, 7, 12, 19, 28};
constexpr int SeeExtensionLimit = -100;
constexpr int MaxSearched = 256;

void init_reductions() {
    for (int d = 0; d < DepthMax; d++) {
        for (int m = 0; m < DepthMax; m++) {
            int pv = 0, other = 0;
            if (d != 0 && m != 0) {
                const double pv_product =
                    log(static_cast<double>(d)) * log(static_cast<double>(m)) / 3.0;
                const double product =
                    0.4 * log(static_cast<double>(m)) * (log(static_cast<double>(d)) + 1.0);
                pv = pv_product < 1.0 ? 0 : static_cast<int>(floor(pv_product));
                other = product < 1.0 ? 0 : static_cast<int>(floor(product));
            }
            quietPvMoveReduction[d][m] = pv;
            quietMoveReduction[d][m] = other;
        }
    }
}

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

// Narrows the window to the mate scores still possible at this height;
// true with *value set when the window closes.
bool mate_distance(board_t* board, int* alpha, int* beta, int height, int* value) {
    int lo = height - (ValueMate - 2);
    if (*alpha < lo && board_is_mate(board)) lo = height - ValueMate;
    if (*alpha < lo) {
        if (lo >= *beta) {
            *value = lo;
            return true;
        }
        *alpha = lo;
    }
    const int hi = ValueMate - 1 - height;
    if (*beta > hi) {
        if (*alpha >= hi) {
            *value = hi;
            return true;
        }
        *beta = hi;
    }
    return false;
}

// What every node does first: count itself (and maybe poll), then look for
// a draw and narrow the window to the mates still possible. True with
// *value set when that already decides the node.
bool node_head(board_t* board, int* alpha, int* beta, int height, uint16_t pv[], int thread,
               int* value) {
    pv[0] = NoMove;
    search_count_node(thread, height);
    if (board_is_repetition(board) || recog_draw(board, thread)) {
        *value = ValueDraw;
        return true;
    }
    return mate_distance(board, alpha, beta, height, value);
}

void search_count_root(int thread) {
    search_current_t* current = &SearchCurrent[thread];
    current->nodes.store(current->nodes.load(std::memory_order_relaxed) + 1,
                         std::memory_order_relaxed);
    SearchInfo[thread].poll_countdown--;
}

int bound_of(int value, int old_alpha, int beta) {
    if (value <= old_alpha) return BoundUpper;
    if (value >= beta) return BoundLower;
    return BoundExact;
}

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

// Delta pruning: can this capture still lift the score above alpha?
bool delta_prunable(int move, board_t* board, int delta_base, int alpha, int* optimistic) {
    const int me = board->side_to_move;
    const int from = move_from(move);
    const int to = move_to(move);
    if (piece_is_pawn(board->squares[from]) && square_rank_relative(to, me) >= Rank7) {
        return false;
    }
    const int captured = move_capture(move, board);
    if (piece_is_queen(captured)) return false;
    if (piece_is_pawn(captured)) {
        const int capture_square = move_is_en_passant(move) ? to ^ 16 : to;
        if (square_rank_relative(capture_square, me) <= Rank2) return false;
    }
    int value = delta_base;
    if (board->squares[to] != Empty) {
        value += ValuePiece[board->squares[to]];
    } else if (move_is_en_passant(move)) {
        value += ValuePawn;
    }
    if (move_is_promote(move)) value += ValueQueen - ValuePawn;
    *optimistic = value;
    return value <= alpha && !move_is_check(move, board);
}

// The extension rules shared by the root and the full-width search: the
// new depth of a move, and whether it took the capture extension.
int extended_depth(int move, board_t* board, int depth, bool pv_node, bool single_reply,
                   bool capture_blocked, bool* capture_extended) {
    *capture_extended = false;
    if (pv_node && move_is_endgame_capture(move, board)) return depth;
    if (single_reply) return depth;
    if (move_is_check(move, board) && (pv_node || see_move(move, board) >= SeeExtensionLimit)) {
        return depth;
    }
    if (pv_node && move_is_passed_pawn(move, board)) return depth;
    if (pv_node && board->squares[move_to(move)] != Empty && !move_is_castle(move) &&
        !capture_blocked && see_move(move, board) >= SeeExtensionLimit) {
        *capture_extended = true;
        return depth;
    }
    return depth - 1;
}

struct probe_t {
    bool found;
    int move;
    int depth;
    int bound;
    int value;
};

probe_t probe(const board_t* board, int thread) {
    probe_t p = {false, NoMove, 0, 0, 0};
    p.found = trans_retrieve(Trans, board->key, &p.move, &p.depth, &p.bound, &p.value, thread);
    if (!p.found) p.move = NoMove;
    return p;
}

// A table cut-off in a non-PV node; true with *value set when it applies.
bool trans_cutoff(probe_t* p, int depth, int height, int alpha, int beta, int* value) {
    if (p->depth < depth) {
        if (p->value < -ValueEvalLimit && (p->bound & BoundUpper) != 0) {
            p->bound = BoundUpper;
        } else if (p->value > ValueEvalLimit && (p->bound & BoundLower) != 0) {
            p->bound = BoundLower;
        } else {
            return false;
        }
    }
    p->value = value_from_trans(p->value, height);
    *value = p->value;
    if (p->bound == BoundExact) return true;
    if ((p->bound & BoundLower) != 0 && p->value >= beta) return true;
    return (p->bound & BoundUpper) != 0 && p->value <= alpha;
}

bool null_move_allowed(const board_t* board, const probe_t* p, bool in_check, int depth, int alpha,
                       int beta, int thread) {
    const int null_depth = depth - NullReduction - depth / 4;
    if (p->move != NoMove && (p->bound & BoundUpper) != 0 && p->depth >= null_depth &&
        p->value < beta) {
        return false;
    }
    if (in_check || value_is_mate(beta)) return false;
    if (board->piece_count[board->side_to_move] == 1) return false;
    if (UseNullEval && depth > NullReduction + 1 &&
        eval(const_cast<board_t*>(board), alpha, beta, thread) < beta) {
        return false;
    }
    return true;
}

// Searches the child reached by `move` (already made) and returns its value
// for this node. The move is recorded as the child's previous move before
// every search of it: a first search of the same child has overwritten it.
int search_child(board_t* board, int move, int alpha, int beta, int depth, int height,
                 uint16_t pv[], int node_type, bool capture_extended, int thread) {
    SearchCurrent[thread].last_move = move;
    trans_prefetch(Trans, board->key);
    return -full_search(board, -beta, -alpha, depth, height, pv, node_type, capture_extended,
                        thread);
}

void update_cutoff_history(int move, int prev, board_t* board, const uint16_t searched[],
                           int searched_count, int depth, int height, int thread) {
    if (move_is_tactical(move, board)) return;
    if (prev != NoMove && prev != NullMove) refutation_update(move, prev, board, thread);
    for (int i = 0; i < searched_count - 1; i++) {
        history_bad(searched[i], board, thread);
        bad_move(searched[i], board, depth, height, thread);
    }
    history_good(move, board, thread);
}

// The three-way combos: "Always" switches the rule on, "Never" off, and
// any other text (the middle choice) on with its restriction.
void read_three_way(const char name[], bool* on, bool* restricted) {
    const char* value = option_get_string(name);
    *on = !my_string_equal(value, "Never");
    *restricted = *on && !my_string_equal(value, "Always");
}

} // namespace

int search_reduction(bool pv_node, int depth, int moves) {
    return pv_node ? quietPvMoveReduction[depth][moves] : quietMoveReduction[depth][moves];
}

void search_full_settings() {
    read_three_way("NullMove Pruning", &UseNull, &UseNullEval);
    NullReduction = option_get_int("NullMove Reduction");
    read_three_way("Verification Search", &UseVer, &UseVerEndgame);
    VerReduction = option_get_int("Verification Reduction");

    UseHistory = option_get_bool("History Pruning");
    HistoryValue = (option_get_int("History Threshold") * 16384 + 50) / 100;

    init_reductions();

    UseFutility = option_get_bool("Futility Pruning");
    FutilityMargin1 = option_get_int("Futility Margin");
    FutilityMargin2 = option_get_int("Extended Futility Margin");
    UseDelta = option_get_bool("Delta Pruning");
    DeltaMargin = option_get_int("Delta Margin");
}

void search_full_init(list_t* list, board_t* board, int thread) {
    search_current_t* current = &SearchCurrent[thread];
    current->qs_check_plies = option_get_int("Quiescence Check Plies");
    current->qs_check_depth = 1 - current->qs_check_plies;

    list_note(list);
    list_sort(list);
    current->last_move = NoMove;
    const probe_t p = probe(board, thread);
    note_moves(list, board, 0, p.move, thread);
    list_sort(list);
}

int search_full_root(list_t* list, board_t* board, int alpha, int beta, int depth, int search_type,
                     int thread) {
    search_count_root(thread);
    search_current_t* current = &SearchCurrent[thread];
    search_root_t* root = &SearchRoot[thread];
    const int line = current->multipv_index;
    search_best_t* best_line = &SearchBest[thread][line];
    if (line == 0) {
        for (int i = 0; i < list->size; i++) list->values[i] = ValueNone;
    }

    const bool single_reply = list->size == 1 && board_is_check(board);
    int best = ValueNone;
    int running_alpha = alpha;
    uint16_t pv[PvSize];

    for (int i = 0; i < list->size; i++) {
        const int move = list->moves[i];
        bool taken = false;
        for (int k = 0; k < line; k++) {
            if (SearchBest[thread][k].pv[0] == move) taken = true;
        }
        if (taken) continue;

        root->depth = depth;
        root->current_move = move;
        root->current_move_index = i;
        root->move_count = list->size;
        search_update_root(thread);

        bool child_capture_extended;
        const int new_depth =
            extended_depth(move, board, depth, true, single_reply, false, &child_capture_extended);

        undo_t undo;
        move_do(board, move, &undo);
        int value;
        if (search_type == 1 || best == ValueNone) {
            value = search_child(board, move, running_alpha, beta, new_depth, 1, pv, NodePV,
                                 child_capture_extended, thread);
        } else {
            value = search_child(board, move, running_alpha, running_alpha + 1, new_depth, 1, pv,
                                 NodeCut, child_capture_extended, thread);
            if (value > running_alpha) {
                root->best_changing = true;
                root->easy_move = false;
                root->limit_reached = false;
                search_update_root(thread);
                value = search_child(board, move, running_alpha, beta, new_depth, 1, pv, NodePV,
                                     child_capture_extended, thread);
            }
        }
        move_undo(board, move, &undo);

        int list_value = value;
        if (value <= running_alpha) list_value = alpha;
        if (value >= beta) list_value = beta;
        list->values[i] = value_to_int16(list_value);

        if (value <= best) continue;
        if (best == ValueNone || value > running_alpha) {
            best_line->move = move;
            best_line->value = value;
            if (value <= running_alpha) {
                best_line->bound = BoundUpper;
            } else {
                best_line->bound = value < beta ? BoundExact : BoundLower;
            }
            best_line->depth = depth;
            pv_cat(best_line->pv, pv, move);
            search_update_best(thread);
        }
        best = value;
        if (value > running_alpha) {
            if (search_type == 0) running_alpha = value;
            if (value >= beta) break;
        }
    }

    list_sort(list);
    if (best > alpha && best < beta) pv_fill(best_line->pv, board, thread);
    return best;
}

int full_search(board_t* board, int alpha, int beta, int depth, int height, uint16_t pv[],
                int node_type, bool capture_extended, int thread) {
    search_current_t* current = &SearchCurrent[thread];

    if (depth < 1) {
        current->qs_check_depth =
            node_type == NodePV ? -current->qs_check_plies : 1 - current->qs_check_plies;
        return full_quiescence(board, alpha, beta, 0, height, pv, thread);
    }

    int value;
    if (node_head(board, &alpha, &beta, height, pv, thread, &value)) return value;
    const int old_alpha = alpha;

    probe_t p = probe(board, thread);
    if (p.found && node_type != NodePV && trans_cutoff(&p, depth, height, alpha, beta, &value)) {
        return value;
    }
    int trans_move = p.move;

    if (height > HeightMax - 2) return eval(board, alpha, beta, thread);

    const int prev = current->last_move;
    attack_t attack;
    attack_set(&attack, board);
    const bool in_check = attack_is_check(&attack);
    uint16_t child_pv[PvSize];
    int best = ValueNone;
    int best_move = NoMove;

    if (UseNull && node_type != NodePV && depth >= 2 &&
        null_move_allowed(board, &p, in_check, depth, alpha, beta, thread)) {
        undo_t undo;
        move_do_null(board, &undo);
        value = search_child(board, NoMove, beta - 1, beta, depth - NullReduction - depth / 4,
                             height + 1, child_pv, -node_type, false, thread);
        move_undo_null(board, &undo);
        if (value >= beta) {
            best = value > ValueEvalLimit ? ValueEvalLimit : value;
            trans_store(Trans, board->key, NoMove, depth, bound_of(best, old_alpha, beta),
                        value_to_trans(best, height), thread);
            return best;
        }
    }

    if (node_type != NodePV && !in_check && trans_move == NoMove && depth <= 3) {
        const int threshold = beta - 39 * depth - 261;
        if (eval(board, threshold - 1, threshold, thread) < threshold) {
            value = full_quiescence(board, threshold - 1, threshold, 0, height, pv, thread);
            if (value < threshold) return value;
        }
    }

    if (node_type == NodePV && depth > 2 && trans_move == NoMove) {
        // Both shallow searches start from this node: the move that led
        // here is the previous move for each of them.
        value = full_search(board, alpha, beta, depth / 2, height, child_pv, NodePV, false, thread);
        if (value <= alpha) {
            current->last_move = prev;
            full_search(board, -ValueMate, beta, depth / 2, height, child_pv, NodePV, false,
                        thread);
        }
        trans_move = child_pv[0];
    }

    sort_t sort;
    sort_init(&sort, board, &attack, height, trans_move, prev, thread);
    const bool single_reply = in_check && sort.list.size == 1;
    const bool low_depth = depth <= 6 && !in_check;
    const bool pv_node = node_type == NodePV;
    int running_alpha = alpha;
    uint16_t searched[MaxSearched];
    int searched_count = 0;
    int quiet_count = 0;
    bool futility_known = false;
    int futility_value = 0;
    bool tactical_reducible = false;

    for (int move; (move = sort_next(&sort, thread)) != NoMove;) {
        bool child_capture_extended;
        const int new_depth = extended_depth(move, board, depth, pv_node, single_reply,
                                             capture_extended, &child_capture_extended);
        const bool extended = new_depth == depth;
        const bool passed = move_is_passed_pawn(move, board);
        const bool tactical = move_is_tactical(move, board);

        if (!pv_node && low_depth && !extended &&
            sort.move_value < (HistoryValue * 2) / (depth + (depth & 1)) &&
            searched_count > depth && !passed) {
            continue;
        }

        if (UseFutility && !pv_node && depth <= 5 && !extended && !in_check && !tactical &&
            !passed) {
            if (quiet_count >= MoveCountLimit[depth]) continue;
            quiet_count++;
            if (!futility_known) {
                int margin = FutilityMargin1;
                if (depth > 1) margin = FutilityMargin2 + ((depth & 1) != 0 ? 100 : 0);
                futility_value =
                    eval(board, running_alpha - margin, running_alpha, thread) + margin;
                futility_known = true;
            }
            if (futility_value <= running_alpha) {
                if (futility_value > best) {
                    best = futility_value;
                    pv[0] = NoMove;
                }
                continue;
            }
        }

        int reduction = 0;
        if (UseHistory && !extended && !in_check && searched_count >= 3 && depth >= 3 && !passed &&
            !(tactical && !tactical_reducible)) {
            const int d = depth < DepthMax - 1 ? depth : DepthMax - 1;
            const int m = searched_count < DepthMax - 1 ? searched_count : DepthMax - 1;
            reduction = pv_node ? quietPvMoveReduction[d][m] : quietMoveReduction[d][m];
            if (tactical) reduction /= 2;
            tactical_reducible = true;
        }
        const bool research = reduction > 0;

        undo_t undo;
        move_do(board, move, &undo);
        const int child_height = height + 1;
        if (!pv_node || best == ValueNone) {
            value =
                search_child(board, move, running_alpha, beta, new_depth - reduction, child_height,
                             child_pv, -node_type, child_capture_extended, thread);
            if (value >= beta && research) {
                value = search_child(board, move, running_alpha, beta, new_depth, child_height,
                                     child_pv, -node_type, child_capture_extended, thread);
            }
        } else {
            value =
                search_child(board, move, running_alpha, running_alpha + 1, new_depth - reduction,
                             child_height, child_pv, NodeCut, child_capture_extended, thread);
            if (value > running_alpha) {
                const int full_depth = research ? new_depth - reduction : new_depth;
                value = search_child(board, move, running_alpha, beta, full_depth, child_height,
                                     child_pv, NodePV, child_capture_extended, thread);
                if (research && value >= beta) {
                    value = search_child(board, move, running_alpha, beta, new_depth, child_height,
                                         child_pv, NodePV, child_capture_extended, thread);
                }
            }
        }
        move_undo(board, move, &undo);
        if (searched_count < MaxSearched) searched[searched_count++] = static_cast<uint16_t>(move);

        if (value > best) {
            pv_cat(pv, child_pv, move);
            best = value;
            if (value > running_alpha) {
                if (value >= beta) {
                    good_move(move, board, depth, height, thread);
                    update_cutoff_history(move, prev, board, searched, searched_count, depth,
                                          height, thread);
                    trans_store(Trans, board->key, move, depth, BoundLower,
                                value_to_trans(best, height), thread);
                    return best;
                }
                best_move = move;
                running_alpha = value;
            }
        }
        if (node_type == NodeCut) node_type = NodeAll;
    }

    if (best == ValueNone) return in_check ? height - ValueMate : ValueDraw;
    if (best_move != NoMove) good_move(best_move, board, depth, height, thread);
    trans_store(Trans, board->key, best_move, depth, bound_of(best, old_alpha, beta),
                value_to_trans(best, height), thread);
    return best;
}

int full_quiescence(board_t* board, int alpha, int beta, int depth, int height, uint16_t pv[],
                    int thread) {
    int value;
    if (node_head(board, &alpha, &beta, height, pv, thread, &value)) return value;

    probe_t p = probe(board, thread);
    if (p.found) {
        value = value_from_trans(p.value, height);
        if (p.bound == BoundExact && value != ValueNone) return value;
        if (p.bound == BoundLower && value >= beta) return value;
        if (p.bound == BoundUpper && value <= alpha) return value;
    }

    attack_t attack;
    attack_set(&attack, board);
    const bool in_check = attack_is_check(&attack);
    if (in_check) depth++;

    if (height > HeightMax - 2) return eval(board, alpha, beta, thread);

    int best = ValueNone;
    int running_alpha = alpha;
    int delta_base = 0;
    if (!in_check) {
        if (corner_king_stalemated(board)) return ValueDraw;
        value = eval(board, alpha, beta, thread);
        best = value;
        if (value > alpha) {
            if (value >= beta) {
                trans_store(Trans, board->key, NoMove, 0, BoundLower, value_to_trans(value, height),
                            thread);
                return value;
            }
            running_alpha = value;
        }
        if (UseDelta) delta_base = best + DeltaMargin;
    }

    sort_t sort;
    sort_init_qs(&sort, board, &attack, SearchCurrent[thread].qs_check_depth <= depth);
    const bool null_window = beta == alpha + 1;
    int best_move = NoMove;
    uint16_t child_pv[PvSize];

    for (int move; (move = sort_next_qs(&sort)) != NoMove;) {
        int optimistic;
        if (UseDelta && null_window && !in_check &&
            delta_prunable(move, board, delta_base, running_alpha, &optimistic)) {
            if (optimistic > best) {
                best = optimistic;
                pv[0] = NoMove;
            }
            continue;
        }

        undo_t undo;
        move_do(board, move, &undo);
        value =
            -full_quiescence(board, -beta, -running_alpha, depth - 1, height + 1, child_pv, thread);
        move_undo(board, move, &undo);

        if (value > best) {
            pv_cat(pv, child_pv, move);
            best = value;
            if (value > running_alpha) {
                best_move = move;
                if (value >= beta) break;
                running_alpha = value;
            }
        }
    }

    if (best == ValueNone) return height - ValueMate;
    trans_store(Trans, board->key, best_move, 0, bound_of(best, alpha, beta),
                value_to_trans(best, height), thread);
    return best;
}

void pv_fill(const uint16_t pv[], board_t* board, int thread) {
    const int move = pv[0];
    if (move == NoMove || move == NullMove) return;
    undo_t undo;
    move_do(board, move, &undo);
    pv_fill(pv + 1, board, thread);
    move_undo(board, move, &undo);
    trans_store(Trans, board->key, move, -127, 0, -ValueMate, thread);
}
