// Legality tests.

#include "move_legal.h"

#include "board/attack.h"
#include "board/list.h"
#include "board/move.h"
#include "move_do.h"
#include "move_gen.h"

bool move_is_pseudo_debug(int move, board_t* board) {
    list_t list;
    gen_moves(&list, board);
    return list_contain(&list, move);
}

static bool normal_is_pseudo(int move, const board_t* board, bool quiet_only) {
    const int me = board->side_to_move;
    const int from = move_from(move);
    const int to = move_to(move);
    const int piece = board->squares[from];
    if (!piece_is_colour(piece, me)) return false;
    const int captured = board->squares[to];
    if (captured != Empty && (quiet_only || piece_is_colour(captured, me))) return false;

    if (piece_is_pawn(piece)) {
        if (SquareIsPromote[to]) return false;
        const int inc = PawnMoveInc[me];
        const int delta = to - from;
        if (captured != Empty) return delta == inc - 1 || delta == inc + 1;
        if (delta == inc) return true;
        return delta == 2 * inc && square_rank_relative(from, me) == Rank2 &&
               board->squares[from + inc] == Empty;
    }
    return pseudo_attack(piece, to - from) && line_is_empty(board, from, to);
}

bool move_is_pseudo(int move, board_t* board) {
    if (move_is_special(move)) return move_is_pseudo_debug(move, board);
    return normal_is_pseudo(move, board, false);
}

bool quiet_is_pseudo(int move, board_t* board) {
    if (move_is_castle(move)) return move_is_pseudo_debug(move, board);
    if (move_is_special(move)) return false;
    return normal_is_pseudo(move, board, true);
}

// Plays the move to see whether the mover's king is then attacked. Kept
// out of line: the common tests of pseudo_is_legal then need fewer
// registers.
[[gnu::noinline]] static bool king_safe_after(int move, board_t* board) {
    const int me = board->side_to_move;
    undo_t undo;
    move_do(board, move, &undo);
    const bool legal = !is_attacked(board, king_square(board, me), colour_opp(me));
    move_undo(board, move, &undo);
    return legal;
}

// The test for a mover whose pins are told by `pinned_line(from)`: the line a
// pinned man must keep to, 0 for a free one.
template <typename PinnedLine>
static bool legal_after_pins(int move, board_t* board, PinnedLine pinned_line) {
    const int me = board->side_to_move;
    const int opp = colour_opp(me);
    const int from = move_from(move);
    const int to = move_to(move);
    const int king = king_square(board, me);

    // En passant also empties the captured pawn's square. Chess960 castling
    // may uncover a line through the rook's square (an enemy rook or queen
    // behind the castling rook on the first rank), and its destination is
    // not the king's.
    if (move_is_en_passant(move)) return king_safe_after(move, board);
    if (from == king) {
        if (move_is_castle_on_rook(move)) return king_safe_after(move, board);
        return !is_attacked(board, to, opp);
    }
    const int line = pinned_line(from);
    return line == 0 || delta_inc_line(king - to) == line;
}

bool pseudo_is_legal(int move, board_t* board) {
    const int me = board->side_to_move;
    return legal_after_pins(move, board, [board, me](int from) {
        return is_pinned(board, from, me) ? delta_inc_line(king_square(board, me) - from) : 0;
    });
}

void list_keep_legal(list_t* list, int begin, board_t* board, const pins_t* pins) {
    // Without pins only the king's moves and en passant need the test.
    const int king_64 = SquareTo64[king_square(board, board->side_to_move)];
    const bool pinned = pins->count != 0;
    int kept = begin;
    for (int i = begin; i < list->size; i++) {
        const int move = list->moves[i];
        const bool tested = pinned || (move >> 6 & 63) == king_64 || move_is_en_passant(move);
        if (!tested ||
            legal_after_pins(move, board, [pins](int from) { return pins_line(pins, from); })) {
            list->moves[kept++] = static_cast<uint16_t>(move);
        }
    }
    list->size = kept;
}
