// Check evasions. One routine serves the three entry points: it either
// checks attacks and pins (legal) or leaves them to the caller (pseudo),
// and either collects every answer or stops at the first one.

#include "move_evasion.h"

#include <initializer_list>

#include "board/move.h"
#include "move_gen.h"
#include "move_legal.h"

namespace {

struct evasion_t {
    list_t* list; // null when only the existence of an answer matters
    bool legal;   // test attacks and pins here
    bool found;
};

// Returns true when the generation can stop (an answer exists and no list
// is being filled).
bool add(evasion_t* ev, int move) {
    ev->found = true;
    if (ev->list == nullptr) return true;
    list_add(ev->list, move);
    return false;
}

bool add_pawn(evasion_t* ev, int from, int to) {
    if (ev->list == nullptr) return add(ev, move_make(from, to));
    add_pawn_move(ev->list, from, to);
    ev->found = true;
    return false;
}

bool king_steps(evasion_t* ev, board_t* board, const attack_t* attack) {
    const int me = board->side_to_move;
    const int opp = colour_opp(me);
    const int king = king_square(board, me);
    for (const int* inc = KingInc; *inc != 0; inc++) {
        if (*inc == -attack->checker_direction[0] || *inc == -attack->checker_direction[1]) {
            continue;
        }
        const int to = king + *inc;
        const int piece = board->squares[to];
        if (piece != Empty && !piece_is_colour(piece, opp)) continue;
        if (ev->legal && is_attacked(board, to, opp)) continue;
        if (add(ev, move_make(king, to))) return true;
    }
    return false;
}

bool may_move(const evasion_t* ev, board_t* board, int from) {
    return !ev->legal || !is_pinned(board, from, board->side_to_move);
}

// Men other than the king that reach `to` (capture or interposition).
bool piece_moves_to(evasion_t* ev, board_t* board, int to) {
    const int me = board->side_to_move;
    for (const int* ptr = &board->piece_list[me][1]; *ptr != NoSquare; ptr++) {
        const int from = *ptr;
        if (pseudo_attack(board->squares[from], to - from) && line_is_empty(board, from, to) &&
            may_move(ev, board, from)) {
            if (add(ev, move_make(from, to))) return true;
        }
    }
    return false;
}

bool pawn_captures(evasion_t* ev, board_t* board, int to) {
    const int me = board->side_to_move;
    const int inc = PawnMoveInc[me];
    const int pawn = PawnMake[me];
    for (int from : {to - inc + 1, to - inc - 1}) {
        if (board->squares[from] == pawn && may_move(ev, board, from)) {
            if (add_pawn(ev, from, to)) return true;
        }
    }
    const int ep = board->en_passant_square;
    if (ep != NoSquare && to == (ep ^ 16)) {
        for (int from : {ep - inc + 1, ep - inc - 1}) {
            if (board->squares[from] != pawn) continue;
            // Taking en passant also uncovers the captured pawn's square, so
            // a pin test on the capturing pawn alone is not enough.
            const int move = move_make_flags(from, ep, FlagEnPassant);
            if (ev->legal && !pseudo_is_legal(move, board)) continue;
            if (add(ev, move)) return true;
        }
    }
    return false;
}

bool pawn_blocks(evasion_t* ev, board_t* board, int to) {
    const int me = board->side_to_move;
    const int inc = PawnMoveInc[me];
    const int pawn = PawnMake[me];
    const int from = to - inc;
    if (board->squares[from] == pawn) {
        if (may_move(ev, board, from) && add_pawn(ev, from, to)) return true;
    } else if (board->squares[from] == Empty && square_rank_relative(to, me) == Rank4 &&
               board->squares[from - inc] == pawn) {
        if (may_move(ev, board, from - inc) && add(ev, move_make(from - inc, to))) return true;
    }
    return false;
}

bool gen_evasions(evasion_t* ev, board_t* board, const attack_t* attack) {
    if (king_steps(ev, board, attack)) return true;
    if (attack->checker_count >= 2) return false;

    const int checker = attack->checker_square[0];
    if (pawn_captures(ev, board, checker)) return true;
    if (piece_moves_to(ev, board, checker)) return true;

    const int direction = attack->checker_direction[0];
    if (direction == 0) return false;
    const int king = king_square(board, board->side_to_move);
    for (int sq = king + direction; sq != checker; sq += direction) {
        if (pawn_blocks(ev, board, sq)) return true;
        if (piece_moves_to(ev, board, sq)) return true;
    }
    return false;
}

} // namespace

void gen_legal_evasions(list_t* list, board_t* board, const attack_t* attack) {
    list_clear(list);
    evasion_t ev = {list, true, false};
    gen_evasions(&ev, board, attack);
}

void gen_pseudo_evasions(list_t* list, board_t* board, const attack_t* attack) {
    list_clear(list);
    evasion_t ev = {list, false, false};
    gen_evasions(&ev, board, attack);
}

bool legal_evasion_exist(board_t* board, const attack_t* attack) {
    evasion_t ev = {nullptr, true, false};
    gen_evasions(&ev, board, attack);
    return ev.found;
}
