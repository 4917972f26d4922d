// Static exchange evaluation on the board as it stands: captured men stay
// on their squares and only the attacker lists change, with x-ray
// attackers added as the men in front of them leave.

#include "see.h"

#include "attack.h"
#include "move.h"
#include "value.h"

namespace {

struct alist_t {
    int size;
    int square[15];
};

using alists_t = alist_t[2];

// Ordered by piece code, largest first, so the last entry is the least
// valuable attacker.
void alist_add(alist_t* alist, int square, const board_t* board) {
    const int piece = board->squares[square];
    if (alist->size >= 15) return;
    int pos = alist->size;
    while (pos > 0 && board->squares[alist->square[pos - 1]] < piece) {
        alist->square[pos] = alist->square[pos - 1];
        pos--;
    }
    alist->square[pos] = square;
    alist->size++;
}

void alist_remove(alist_t* alist, int square) {
    int pos = 0;
    while (pos < alist->size && alist->square[pos] != square) pos++;
    if (pos == alist->size) return;
    for (; pos < alist->size - 1; pos++) alist->square[pos] = alist->square[pos + 1];
    alist->size--;
}

int alist_pop(alist_t* alist) { return alist->square[--alist->size]; }

void alist_build(alist_t* alist, const board_t* board, int to, int colour) {
    for (const int* ptr = board->piece_list[colour]; *ptr != NoSquare; ptr++) {
        const int from = *ptr;
        const int piece = board->squares[from];
        // A king or knight that can reach the square at all stands next to
        // it or a knight's jump away: only a slider's line can be blocked.
        if (!pseudo_attack(piece, to - from)) continue;
        if (piece_is_slider(piece) && !line_is_empty(board, from, to)) continue;
        alist_add(alist, from, board);
    }
    const int inc = PawnMoveInc[colour];
    const int pawn = PawnMake[colour];
    if (board->squares[to - inc + 1] == pawn) alist_add(alist, to - inc + 1, board);
    if (board->squares[to - inc - 1] == pawn) alist_add(alist, to - inc - 1, board);
}

// A slider behind `from` on its line to `to` now attacks `to`.
void alists_hidden(alists_t alists, const board_t* board, int from, int to) {
    const int inc = delta_inc_line(to - from);
    if (inc == 0) return;
    int sq = from - inc;
    while (board->squares[sq] == Empty) sq -= inc;
    const int piece = board->squares[sq];
    if ((piece & inc_mask(inc)) != 0 && (piece & 3) != 0) {
        alist_add(&alists[piece_colour(piece)], sq, board);
    }
}

// A pawn arriving on the last rank fights on as a queen.
void promote_in_exchange(const board_t* board, int from, int to, int* value, int* gain) {
    if (piece_is_pawn(board->squares[from]) && SquareIsPromote[to]) {
        *value = ValueQueen;
        *gain += ValueQueen - ValuePawn;
    }
}

int see_rec(alists_t alists, const board_t* board, int colour, int to, int piece_value) {
    alist_t* mine = &alists[colour];
    if (mine->size == 0) return 0;
    const int from = alist_pop(mine);
    alists_hidden(alists, board, from, to);
    if (piece_value == ValueKing) return ValueKing;

    int value = ValuePiece[board->squares[from]];
    promote_in_exchange(board, from, to, &value, &piece_value);

    alist_t* theirs = &alists[colour_opp(colour)];
    int answer = 0;
    if (theirs->size != 0) {
        const int from_2 = alist_pop(theirs);
        alists_hidden(alists, board, from_2, to);
        if (value == ValueKing) {
            answer = ValueKing;
        } else {
            int taker_value = ValuePiece[board->squares[from_2]];
            promote_in_exchange(board, from_2, to, &taker_value, &value);
            const int rest = value - see_rec(alists, board, colour, to, taker_value);
            answer = rest > 0 ? rest : 0;
        }
    }
    const int gain = piece_value - answer;
    return gain > 0 ? gain : 0;
}

} // namespace

int see_move(int move, const board_t* board) {
    // Castling takes nothing, and a legal one never puts the king on an
    // attacked square (its destination may even hold the king's own rook).
    if (move_is_castle(move)) return 0;
    const int from = move_from(move);
    const int to = move_to(move);
    int piece = board->squares[from];
    const int me = piece_colour(piece);
    const int opp = colour_opp(me);
    if (move_is_promote(move)) piece = move_promote(move);
    int piece_value = ValuePiece[piece];

    // Only the first `size` squares of a list are ever read.
    alists_t alists;
    alists[White].size = alists[Black].size = 0;
    alists_hidden(alists, board, from, to);

    int value = ValuePiece[board->squares[to]];
    if (move_is_promote(move)) value += piece_value - ValuePawn;
    if (move_is_en_passant(move)) {
        value += ValuePawn;
        const int cap = to ^ 0x10;
        const int inc = delta_inc_line(to - cap);
        int sq = cap - inc;
        while (board->squares[sq] == Empty) sq -= inc;
        const int hidden = board->squares[sq];
        if ((hidden & inc_mask(inc)) != 0 && (hidden & 3) != 0) {
            alist_add(&alists[piece_colour(hidden)], sq, board);
        }
    }

    alist_build(&alists[opp], board, to, opp);
    if (alists[opp].size == 0) return value;
    alist_build(&alists[me], board, to, me);
    alist_remove(&alists[me], from);

    const int from_2 = alist_pop(&alists[opp]);
    alists_hidden(alists, board, from_2, to);
    if (piece_value == ValueKing) return value - ValueKing;
    int taker_value = ValuePiece[board->squares[from_2]];
    promote_in_exchange(board, from_2, to, &taker_value, &piece_value);
    const int rest = piece_value - see_rec(alists, board, me, to, taker_value);
    return value - (rest > 0 ? rest : 0);
}
