// Check evasions. One routine serves the three entry points: it either
// checks attacks and pins (legal) or leaves them to the caller (pseudo),
// and either collects every answer or stops at the first one.

#include "move_evasion.h"

#include <bit>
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

// Those of `squares` the man on `from` reaches: a slider across nothing.
uint64_t man_reach(const board_t* board, int from, uint64_t squares, uint64_t men) {
    const int piece = board->squares[from];
    const int from_64 = SquareTo64[from];
    if (!piece_is_slider(piece)) {
        return (piece_is_knight(piece) ? KnightReach : KingReach)[from_64] & squares;
    }
    uint64_t lines = (piece & BishopBit) != 0 ? BishopReach[from_64] : 0;
    if ((piece & RookBit) != 0) lines |= RookReach[from_64];
    uint64_t reached = 0;
    for (uint64_t left = lines & squares; left != 0; left &= left - 1) {
        const int to_64 = std::countr_zero(left);
        if ((squares_between(from, SquareFrom64[to_64]) & men) == 0) {
            reached |= uint64_t{1} << to_64;
        }
    }
    return reached;
}

// The squares among `squares` (next to the king) the enemy attacks, with
// the king standing where it is: one pass over the enemy men for all of
// them, instead of one for each square.
uint64_t attacked_among(const board_t* board, int opp, uint64_t squares) {
    const uint64_t men = board->occupied[White] | board->occupied[Black];
    uint64_t attacked = 0;
    for (const int* ptr = board->piece_list[opp]; *ptr != NoSquare; ptr++) {
        attacked |= man_reach(board, *ptr, squares, men);
    }
    const int inc = PawnMoveInc[opp];
    const int pawn = PawnMake[opp];
    for (uint64_t left = squares & ~attacked; left != 0; left &= left - 1) {
        const int to = SquareFrom64[std::countr_zero(left)];
        if (board->squares[to - inc + 1] == pawn || board->squares[to - inc - 1] == pawn) {
            attacked |= square_bit(to);
        }
    }
    return attacked;
}

// The king's steps go up the 64-square index in table order, so they come
// in that order bit by bit.
bool king_steps(evasion_t* ev, board_t* board, const attack_t* attack) {
    const int me = board->side_to_move;
    const int opp = colour_opp(me);
    const int king = king_square(board, me);
    const int king_64 = SquareTo64[king];
    uint64_t steps = KingReach[king_64] & ~board->occupied[me];
    for (int i = 0; i < attack->checker_count; i++) {
        // Away from a slider along its line stays in its check.
        const int away = king - attack->checker_direction[i];
        if (attack->checker_direction[i] != 0 && square_is_ok(away)) steps &= ~square_bit(away);
    }
    if (ev->legal && steps != 0) steps &= ~attacked_among(board, opp, steps);
    for (; steps != 0; steps &= steps - 1) {
        if (add(ev, king_64 << 6 | std::countr_zero(steps))) return true;
    }
    return false;
}

bool may_move(const evasion_t* ev, board_t* board, int from) {
    return !ev->legal || !is_pinned(board, from, board->side_to_move);
}

// The men other than the king and the pawns that may go to some of the
// squares that end the check, each with those it reaches, in list order:
// found in one pass over them instead of one for each square.
struct movers_t {
    int count;
    uint64_t any;
    int from[32];
    uint64_t reach[32];
};

void movers_set(movers_t* movers, const evasion_t* ev, board_t* board, uint64_t targets) {
    const uint64_t men = board->occupied[White] | board->occupied[Black];
    int count = 0;
    uint64_t any = 0;
    for (const int* ptr = &board->piece_list[board->side_to_move][1]; *ptr != NoSquare; ptr++) {
        const uint64_t reach = man_reach(board, *ptr, targets, men);
        if (reach == 0 || !may_move(ev, board, *ptr)) continue;
        movers->from[count] = *ptr;
        movers->reach[count] = reach;
        count++;
        any |= reach;
    }
    movers->count = count;
    movers->any = any;
}

bool piece_moves_to(evasion_t* ev, const movers_t* movers, int to) {
    const uint64_t to_bit = square_bit(to);
    if ((movers->any & to_bit) == 0) return false;
    for (int i = 0; i < movers->count; i++) {
        if ((movers->reach[i] & to_bit) != 0 && add(ev, move_make(movers->from[i], to)))
            return true;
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
    const int direction = attack->checker_direction[0];
    const int king = king_square(board, board->side_to_move);
    uint64_t targets = square_bit(checker);
    if (direction != 0) {
        const int dir = IncDir[IncBias + direction];
        targets |= LineRay[SquareTo64[king]][dir] & ~LineRay[SquareTo64[checker]][dir];
    }
    movers_t movers;
    movers_set(&movers, ev, board, targets);

    if (pawn_captures(ev, board, checker)) return true;
    if (piece_moves_to(ev, &movers, checker)) return true;
    if (direction == 0) return false;
    for (int sq = king + direction; sq != checker; sq += direction) {
        if (pawn_blocks(ev, board, sq)) return true;
        if (piece_moves_to(ev, &movers, sq)) return true;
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
