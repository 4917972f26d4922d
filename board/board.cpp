// The board record as a whole: clearing, copying, computing the derived
// fields from the squares, and the legality and check queries.

#include "board.h"

#include <algorithm>
#include <cstring>

#include "attack.h"
#include "base/util.h"
#include "hash.h"
#include "move.h"
#include "pst.h"

bool Chess960 = false;

// The rooks of the standard game, for positions whose loader names none.
constexpr int StandardRook[CastleNb] = {H1, A1, H8, A8};

void board_clear(board_t* board) {
    for (int sq = 0; sq < SquareNb; sq++) board->squares[sq] = OffBoard;
    for (int sq_64 = 0; sq_64 < 64; sq_64++) board->squares[SquareFrom64[sq_64]] = Empty;
    board->side_to_move = -1;
    board->castle_flags = 0;
    board->en_passant_square = NoSquare;
    board->reversible_plies = 0;
    for (int i = 0; i < CastleNb; i++) board->castle_rule[i].rook = StandardRook[i];
}

void board_copy(board_t* dst, const board_t* src) { memcpy(dst, src, sizeof(board_t)); }

[[noreturn]] static void illegal_position() { my_fatal("board_init_list(): illegal position\n"); }

static void sort_piece_list(board_t* board, int colour) {
    // Stable insertion sort, most valuable kind first: the king ends up at
    // index 0 and men of one kind keep their square order.
    int* list = board->piece_list[colour];
    const int size = board->piece_count[colour];
    for (int i = 1; i < size; i++) {
        const int sq = list[i];
        const int order = PieceOrder[board->squares[sq]];
        int j = i;
        for (; j > 0 && PieceOrder[board->squares[list[j - 1]]] < order; j--) list[j] = list[j - 1];
        list[j] = sq;
    }
    for (int i = 0; i < size; i++) board->list_index[list[i]] = i;
}

static void init_pieces(board_t* board, int colour) {
    int count = 0;
    int kings = 0;
    for (int sq_64 = 0; sq_64 < 64; sq_64++) {
        const int sq = SquareFrom64[sq_64];
        const int piece = board->squares[sq];
        if (piece == Empty) continue;
        if (!piece_is_ok(piece)) illegal_position();
        if (!piece_is_colour(piece, colour) || piece_is_pawn(piece)) continue;
        if (count >= 16) illegal_position();
        if (piece_is_king(piece)) kings++;
        board->piece_list[colour][count++] = sq;
        board->kind_count[PieceTo12[piece]]++;
        board->total_pieces++;
    }
    if (kings != 1) illegal_position();
    board->piece_list[colour][count] = NoSquare;
    board->piece_count[colour] = count;
    sort_piece_list(board, colour);
}

static void init_pawns(board_t* board, int colour) {
    int count = 0;
    for (int file = 0; file < 16; file++) board->pawn_file_bits[colour][file] = 0;
    for (int sq_64 = 0; sq_64 < 64; sq_64++) {
        const int sq = SquareFrom64[sq_64];
        const int piece = board->squares[sq];
        if (piece != PawnMake[colour]) continue;
        if (count >= 8 || SquareIsPromote[sq]) illegal_position();
        board->list_index[sq] = count;
        board->pawn_list[colour][count++] = sq;
        board->kind_count[PieceTo12[piece]]++;
        board->total_pieces++;
        const int rank = square_rank_relative(sq, colour);
        board->pawn_file_bits[colour][square_file(sq)] |= 1 << (rank - Rank1);
    }
    board->pawn_list[colour][count] = NoSquare;
    board->pawn_count[colour] = count;
    if (board->piece_count[colour] + count > 16) illegal_position();
}

static bool too_many_checkers(const board_t* board) {
    // attack_t holds two checkers; a third can only come from a hand-made
    // position, which is refused like any other impossible one.
    const int me = board->side_to_move;
    const int king = king_square(board, me);
    const int opp = colour_opp(me);
    int count = 0;
    const int inc = PawnMoveInc[opp];
    if (board->squares[king - inc + 1] == PawnMake[opp]) count++;
    if (board->squares[king - inc - 1] == PawnMake[opp]) count++;
    for (const int* ptr = &board->piece_list[opp][1]; *ptr != NoSquare; ptr++) {
        const int from = *ptr;
        if (pseudo_attack(board->squares[from], king - from) && line_is_empty(board, from, king)) {
            count++;
        }
    }
    return count > 2;
}

// The king ends on the g- or c-file and the rook beside it, toward the
// centre, whatever their squares were. The standard arrangement keeps the
// move code of the standard game (the king's destination); any other names
// the rook's square, since the king may start on its destination.
static void init_castle_rule(board_t* board, int index) {
    castle_rule_t* rule = &board->castle_rule[index];
    const bool king_side = (index & 1) == 0;
    const int king = king_square(board, index / 2);
    const int rook = rule->rook;
    const int rank = square_rank(king);
    const int king_to = square_make(king_side ? FileG : FileC, rank);
    const int rook_to = square_make(king_side ? FileF : FileD, rank);
    const bool standard =
        square_file(king) == FileE && square_file(rook) == (king_side ? FileH : FileA);
    rule->move = standard ? move_make_flags(king, king_to, FlagCastle)
                          : move_make_flags(king, rook, FlagCastle | CastleOnRook);

    // The squares of both paths form one stretch of the rank; all of it but
    // the king and the rook themselves must be empty.
    const int low = std::min({king, rook, king_to, rook_to});
    const int high = std::max({king, rook, king_to, rook_to});
    int n = 0;
    for (int sq = low; sq <= high; sq++) {
        if (sq != king && sq != rook) rule->empty[n++] = sq;
    }
    rule->empty[n] = NoSquare;

    // The king's own square is safe (no castling out of check) and its
    // destination is tested by the legality test.
    n = 0;
    if (king != king_to) {
        const int step = king_to > king ? 1 : -1;
        for (int sq = king + step; sq != king_to; sq += step) rule->safe[n++] = sq;
    }
    rule->safe[n] = NoSquare;
}

static void init_castling(board_t* board) {
    for (int sq = 0; sq < SquareNb; sq++) board->castle_mask[sq] = 0xF;
    for (int index = 0; index < CastleNb; index++) {
        const int flag = 1 << index;
        if ((board->castle_flags & flag) == 0) continue;
        init_castle_rule(board, index);
        const int colour = index / 2;
        board->castle_mask[king_square(board, colour)] &= ~(3 << (2 * colour));
        board->castle_mask[board->castle_rule[index].rook] &= ~flag;
    }
}

static void init_occupied(board_t* board) {
    board->occupied[White] = board->occupied[Black] = 0;
    board->pawns[White] = board->pawns[Black] = 0;
    for (int sq_64 = 0; sq_64 < 64; sq_64++) {
        const int piece = board->squares[SquareFrom64[sq_64]];
        if (piece == Empty) continue;
        board->occupied[piece_colour(piece)] |= uint64_t{1} << sq_64;
        if (piece_is_pawn(piece)) board->pawns[piece_colour(piece)] |= uint64_t{1} << sq_64;
    }
}

void board_init_list(board_t* board) {
    for (int sq = 0; sq < SquareNb; sq++) board->list_index[sq] = -1;
    board->total_pieces = 0;
    for (int& count : board->kind_count) count = 0;

    for (int colour = 0; colour < ColourNb; colour++) {
        init_pieces(board, colour);
        init_pawns(board, colour);
    }
    init_castling(board);
    init_occupied(board);

    board->pst_opening = board_opening(board);
    board->pst_endgame = board_endgame(board);

    // Only the keys of the last hundred plies can ever be compared, so a
    // huge half-move clock reserves no more than what leaves the search room.
    int reserved = board->reversible_plies;
    if (reserved > KeyStackSize - KeyStackSearchRoom) reserved = KeyStackSize - KeyStackSearchRoom;
    for (int i = 0; i < reserved; i++) board->key_stack[i] = 0;
    board->stack_top = reserved;

    board->key = hash_key(board);
    board->pawn_key = hash_pawn_key(board);
    board->material_key = hash_material_key(board);

    if (!board_is_legal(board)) illegal_position();
    if (too_many_checkers(board)) illegal_position();
}

static int board_pst_sum(const board_t* board, int stage) {
    int sum = 0;
    for (int colour = 0; colour < ColourNb; colour++) {
        for (const int* sq = board->piece_list[colour]; *sq != NoSquare; sq++) {
            sum += pst_value(board->squares[*sq], *sq, stage);
        }
        for (const int* sq = board->pawn_list[colour]; *sq != NoSquare; sq++) {
            sum += pst_value(board->squares[*sq], *sq, stage);
        }
    }
    return sum;
}

int board_opening(const board_t* board) { return board_pst_sum(board, Opening); }
int board_endgame(const board_t* board) { return board_pst_sum(board, Endgame); }

void board_trim_stack(board_t* board) {
    if (board->stack_top <= KeyStackSize - KeyStackSearchRoom) return;
    memmove(&board->key_stack[0], &board->key_stack[board->stack_top - KeyStackKeep],
            KeyStackKeep * sizeof(board->key_stack[0]));
    board->stack_top = KeyStackKeep;
}

bool board_is_legal(const board_t* board) {
    const int me = board->side_to_move;
    return !is_attacked(board, king_square(board, colour_opp(me)), me);
}

bool board_too_many_white_bishops(const board_t* board) {
    return board->kind_count[PieceTo12[WhiteBishop]] > 9;
}

bool board_is_check(const board_t* board) {
    const int me = board->side_to_move;
    return is_attacked(board, king_square(board, me), colour_opp(me));
}
