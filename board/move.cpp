// Move predicates and the coordinate text of the protocol.

#include "move.h"

#include <cstring>

// Takes 16-bit move codes apart and turns them into coordinate text and back. The top two bits
// give the kind, the next two the promotion piece or the castle-on-rook mark, and the low twelve
// the two squares. Parsing consults the board to recognise castling and en passant, but does not
// test whether the move is legal.
const char NullMoveString[] = "null";
const int PromotePiece[4] = {KnightBit, BishopBit, RookBit, QueenFlags};

void move_castle_squares(int move, int* king_to, int* rook_from, int* rook_to) {
    const int from = move_from(move);
    const int to = move_to(move);
    const int rank = square_rank(from);
    // The direction gives the side under both codings, whether `to` is the king's destination or
    // the rook's square.
    const bool king_side = to > from;
    *king_to = square_make(king_side ? FileG : FileC, rank);
    *rook_to = square_make(king_side ? FileF : FileD, rank);
    *rook_from = move_is_castle_on_rook(move) ? to : square_make(king_side ? FileH : FileA, rank);
}

// NullMove is 11, inside the numeric range, so it has to be excluded by name.
bool move_is_ok(int move) { return move > 0 && move <= 0xFFFF && move != NullMove; }

int move_promote(int move) {
    // The colour comes from the destination rank alone, so the result means something only for a
    // promotion.
    const int colour_bit = square_rank(move_to(move)) == Rank8 ? WhiteBit : BlackBit;
    return PromotePiece[(move >> 12) & 3] | colour_bit;
}

// Squares weigh more than the promotion bits, and the kind is dropped. From 52 to 60 with a queen
// gives 3388 * 4 + 3 = 13555; the maximum, 16383, still fits an int16_t when list_note negates it.
int move_order(int move) { return ((move & 0xFFF) << 2) | ((move >> 12) & 3); }

bool move_is_under_promote(int move) {
    return move_is_promote(move) && (move & PromoteQueen) != PromoteQueen;
}

bool move_is_tactical(int move, const board_t* board) {
    // FlagEnPassant contains the FlagPromotion bit, so this test also catches en passant, whose
    // target square is empty. Castling is excluded below because its target may hold the king's
    // own rook.
    return (move & FlagPromotion) != 0 ||
           (board->squares[move_to(move)] != Empty && !move_is_castle(move));
}

int move_capture(int move, const board_t* board) {
    // XOR with 15 swaps the two pawn codes: 5 becomes 10 and 10 becomes 5.
    if (move_is_en_passant(move)) return board->squares[move_from(move)] ^ 15;
    if (move_is_castle(move)) return Empty;
    return board->squares[move_to(move)];
}

bool move_to_string(int move, char string[], int size) {
    // Four characters for the squares, one for the promotion piece and the terminator.
    if (size < 6) return false;
    if (move == NullMove) {
        strcpy(string, NullMoveString);
        return true;
    }
    int to = move_to(move);
    if (move_is_castle(move)) {
        // The standard game writes the king's move, Chess960 the king
        // taking its own rook.
        int king_to, rook_from, rook_to;
        move_castle_squares(move, &king_to, &rook_from, &rook_to);
        to = Chess960 ? rook_from : king_to;
    }
    square_to_string(move_from(move), &string[0], 3);
    square_to_string(to, &string[2], 3);
    if (move_is_promote(move)) {
        // BlackBit selects the lower-case letter for either side's promotion.
        string[4] = static_cast<char>(piece_to_char(PromotePiece[(move >> 12) & 3] | BlackBit));
        string[5] = '\0';
    }
    return true;
}

static int square_from_chars(const char string[]) {
    // A terminator fails this test, so the second character of a string that ends here is not
    // read.
    if (string[0] < 'a' || string[0] > 'h') return NoSquare;
    if (string[1] < '1' || string[1] > '8') return NoSquare;
    return square_make(file_from_char(string[0]), rank_from_char(string[1]));
}

// The castling move of the king on `from` onto its own rook on `to`;
// NoMove when that king has no right with that rook.
static int castle_onto_rook(const board_t* board, int from, int to) {
    const int colour = piece_colour(board->squares[from]);
    // Relies on the king-side index not coming after the queen-side one.
    for (int index = castle_index(colour, true); index <= castle_index(colour, false); index++) {
        const castle_rule_t& rule = board->castle_rule[index];
        if ((board->castle_flags & (1 << index)) != 0 && rule.rook == to &&
            move_from(rule.move) == from) {
            return rule.move;
        }
    }
    return NoMove;
}

int move_from_string(const char string[], const board_t* board) {
    const int from = square_from_chars(&string[0]);
    if (from == NoSquare) return NoMove;
    const int to = square_from_chars(&string[2]);
    if (to == NoSquare) return NoMove;

    int move = move_make(from, to);
    switch (string[4]) {
        case '\0': break;
        case 'n': move |= FlagPromotion | PromoteKnight; break;
        case 'b': move |= FlagPromotion | PromoteBishop; break;
        case 'r': move |= FlagPromotion | PromoteRook; break;
        case 'q': move |= FlagPromotion | PromoteQueen; break;
        default: return NoMove;
    }

    const int piece = board->squares[from];
    // `to` is a real square here, so an en_passant_square of NoSquare cannot match.
    if (piece_is_pawn(piece) && to == board->en_passant_square) {
        move = move_make_flags(from, to, FlagEnPassant);
    } else if (piece_is_king(piece) && Chess960) {
        const int castle = castle_onto_rook(board, from, to);
        // Without a matching right, the plain king move stands.
        if (castle != NoMove) move = castle;
    } else if (piece_is_king(piece) && (to - from == 2 || to - from == -2)) {
        move = move_make_flags(from, to, FlagCastle);
    }
    return move;
}
