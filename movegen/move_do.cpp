// Make and unmake. Make updates sums and keys incrementally; unmake does
// the same list work in reverse and copies sums and keys back, so that the
// piece lists come back entry for entry.

#include "move_do.h"

#include "board/hash.h"
#include "board/move.h"
#include "board/pst.h"

// Pawns and pieces are kept in separate lists, so a value in list_index means a place in the list
// chosen here. A promotion therefore takes an entry out of one list and puts an entry into the
// other.
static int* man_list(board_t* board, int piece, int colour) {
    return piece_is_pawn(piece) ? board->pawn_list[colour] : board->piece_list[colour];
}

static int* man_count(board_t* board, int piece, int colour) {
    return piece_is_pawn(piece) ? &board->pawn_count[colour] : &board->piece_count[colour];
}

// One bit for each rank as the pawn's own side counts it: a pawn on its fourth rank gives 1 << 3 =
// 8 for either colour.
static int pawn_bit(int square, int colour) {
    return 1 << (square_rank_relative(square, colour) - Rank1);
}

// Takes a man off the board and closes the gap in its list, keeping the order of the rest. The
// lists, counts and bit sets change in both modes. With update false the sums and keys are left
// alone, because move_undo copies them back from the undo record.
static void square_clear(board_t* board, int square, int piece, bool update) {
    const int colour = piece_colour(piece);
    // Read before the entry is reset to -1 below, since the shift starts from it.
    const int index = board->list_index[square];
    board->squares[square] = Empty;
    board->list_index[square] = -1;
    board->occupied[colour] ^= square_bit(square);

    int* list = man_list(board, piece, colour);
    int* count = man_count(board, piece, colour);
    (*count)--;
    // With four men and index 1 the count is now 3: entries 2 and 3 move down to 1 and 2, and the
    // freed entry 3 becomes the NoSquare end mark that list walks stop at.
    for (int i = index; i < *count; i++) {
        list[i] = list[i + 1];
        board->list_index[list[i]] = i;
    }
    list[*count] = NoSquare;
    if (piece_is_pawn(piece)) {
        board->pawn_file_bits[colour][square_file(square)] ^= pawn_bit(square, colour);
        board->pawns[colour] ^= square_bit(square);
    }

    const int piece_12 = PieceTo12[piece];
    board->kind_count[piece_12]--;
    board->total_pieces--;

    if (update) {
        board->pst_opening -= pst_value(piece, square, Opening);
        board->pst_endgame -= pst_value(piece, square, Endgame);
        const uint64_t piece_key = hash_piece_key(piece, square);
        board->key ^= piece_key;
        if (piece_is_pawn(piece)) board->pawn_key ^= piece_key;
        // The count has already dropped, so this is the term square_add put in when that man
        // arrived: going from 2 to 1 takes out term 1, the one added on going from 1 to 2.
        board->material_key ^= hash_material_term(piece_12, board->kind_count[piece_12]);
    }
}

// The inverse of square_clear: puts a man at a given place in its list and shifts the later ones
// up. An index equal to the count appends. Given the index the man had when it was cleared, it
// restores the old order exactly.
static void square_add(board_t* board, int square, int piece, int index, bool update) {
    const int colour = piece_colour(piece);
    board->squares[square] = piece;
    board->occupied[colour] |= square_bit(square);

    int* list = man_list(board, piece, colour);
    int* count = man_count(board, piece, colour);
    const int n = *count;
    *count = n + 1;
    list[n + 1] = NoSquare;
    // Runs from the end down so that no entry is overwritten before it is copied. With three men
    // and index 1, entry 2 goes to 3, then entry 1 to 2, which leaves 1 free.
    for (int i = n; i > index; i--) {
        list[i] = list[i - 1];
        board->list_index[list[i]] = i;
    }
    list[index] = square;
    board->list_index[square] = index;
    if (piece_is_pawn(piece)) {
        board->pawn_file_bits[colour][square_file(square)] |= pawn_bit(square, colour);
        board->pawns[colour] |= square_bit(square);
    }

    const int piece_12 = PieceTo12[piece];
    const int old_count = board->kind_count[piece_12];
    board->kind_count[piece_12] = old_count + 1;
    board->total_pieces++;

    if (update) {
        board->pst_opening += pst_value(piece, square, Opening);
        board->pst_endgame += pst_value(piece, square, Endgame);
        const uint64_t piece_key = hash_piece_key(piece, square);
        board->key ^= piece_key;
        if (piece_is_pawn(piece)) board->pawn_key ^= piece_key;
        board->material_key ^= hash_material_term(piece_12, old_count);
    }
}

// The sums and keys of a man going from one square to another.
static void update_move(board_t* board, int from, int to, int piece) {
    // Kind counts do not change when a man only moves, so the material key needs no step here.
    board->pst_opening += pst_value(piece, to, Opening) - pst_value(piece, from, Opening);
    board->pst_endgame += pst_value(piece, to, Endgame) - pst_value(piece, from, Endgame);
    const uint64_t move_key = hash_piece_key(piece, from) ^ hash_piece_key(piece, to);
    board->key ^= move_key;
    if (piece_is_pawn(piece)) board->pawn_key ^= move_key;
}

// Moves a man without touching the list order: it keeps its index and just the square stored there
// changes, so the same call with the squares swapped undoes it. The destination must already be
// empty, which is why move_do clears a captured man first.
static void square_move(board_t* board, int from, int to, int piece, bool update) {
    const int colour = piece_colour(piece);
    const int index = board->list_index[from];
    board->squares[from] = Empty;
    board->squares[to] = piece;
    man_list(board, piece, colour)[index] = to;
    board->list_index[to] = index;
    board->list_index[from] = -1;
    board->occupied[colour] ^= square_bit(from) | square_bit(to);

    if (piece_is_pawn(piece)) {
        // File and rank may both change: a push clears and sets bits in the same file entry, while
        // a capture takes the bit from one file and sets it in the next.
        board->pawn_file_bits[colour][square_file(from)] ^= pawn_bit(from, colour);
        board->pawn_file_bits[colour][square_file(to)] |= pawn_bit(to, colour);
        board->pawns[colour] ^= square_bit(from) | square_bit(to);
    }

    if (update) update_move(board, from, to, piece);
}

// Castling lifts king and rook before putting them down: in Chess960 each
// may land where the other stood, or stay where it is.
static void castle_move(board_t* board, int king_from, int king_to, int rook_from, int rook_to,
                        bool update) {
    const int king = board->squares[king_from];
    const int rook = board->squares[rook_from];
    const int colour = piece_colour(king);
    // Saved before the index entries are reset, because the rook's new square may be the king's
    // old one. The king needs no such step, as it stays at index 0 of its list.
    const int rook_index = board->list_index[rook_from];
    board->squares[king_from] = Empty;
    board->squares[rook_from] = Empty;
    board->list_index[king_from] = -1;
    board->list_index[rook_from] = -1;
    board->squares[king_to] = king;
    board->squares[rook_to] = rook;
    board->piece_list[colour][0] = king_to;
    board->list_index[king_to] = 0;
    board->piece_list[colour][rook_index] = rook_to;
    board->list_index[rook_to] = rook_index;
    // Both old squares are cleared before both new ones are set. Toggling all four squares at once
    // would lose men where an old and a new square coincide, for instance when king and rook swap
    // places.
    board->occupied[colour] &= ~(square_bit(king_from) | square_bit(rook_from));
    board->occupied[colour] |= square_bit(king_to) | square_bit(rook_to);
    if (update) {
        // A man that stays where it is adds nothing here: its table difference is 0 and its two
        // key terms cancel.
        update_move(board, king_from, king_to, king);
        update_move(board, rook_from, rook_to, rook);
    }
}

// Must run before move_do changes anything. What is not saved here, such as lists, counts and bit
// sets, is rebuilt by move_undo doing the list work backwards.
static void save_state(const board_t* board, undo_t* undo) {
    undo->side_to_move = board->side_to_move;
    undo->castle_flags = board->castle_flags;
    undo->en_passant_square = board->en_passant_square;
    undo->reversible_plies = board->reversible_plies;
    undo->pst_opening = board->pst_opening;
    undo->pst_endgame = board->pst_endgame;
    undo->key = board->key;
    undo->pawn_key = board->pawn_key;
    undo->material_key = board->material_key;
}

// Stores the key of the position being left, so it has to come before the first change to the key.
// Each push is matched by the stack_top decrement in the undo functions.
static void push_key(board_t* board) { board->key_stack[board->stack_top++] = board->key; }

// The key holds an en passant term just while a square is set, so the term is taken out before the
// square is forgotten.
static void clear_en_passant(board_t* board) {
    if (board->en_passant_square != NoSquare) {
        board->key ^= hash_ep_key(board->en_passant_square);
        board->en_passant_square = NoSquare;
    }
}

// Promoted pieces go after the last man of their own or a more valuable kind.
static int promote_index(const board_t* board, int piece, int colour) {
    // Scans back over men with a smaller piece code. With king, queen, rook, knight in the list, a
    // new rook starts at 4, passes the knight and stops at 3, right behind the old rook.
    int index = board->piece_count[colour];
    while (index > 0 && board->squares[board->piece_list[colour][index - 1]] < piece) index--;
    return index;
}

// The castling rights left once a man has moved between the two squares.
static int castle_flags_after(const board_t* board, int from, int to) {
    // Masking can only remove rights. Both squares count, since a move may end a right by what
    // leaves its origin or by what it takes at its destination.
    return board->castle_flags & board->castle_mask[from] & board->castle_mask[to];
}

// The en passant square a pawn's double step leaves: only one beside an
// enemy pawn, which could take there. NoSquare for every other move.
static int en_passant_after(const board_t* board, int piece, int from, int to) {
    // Squares one rank apart differ by 16, so a difference of 32 either way is a double step.
    if (!piece_is_pawn(piece) || (to - from != 32 && to - from != -32)) return NoSquare;
    const int enemy_pawn = PawnMake[colour_opp(piece_colour(piece))];
    // Looks only at the destination's neighbours, which the move itself leaves unchanged, so the
    // answer is the same before and after the pawn is moved. Both move_do and move_do_key ask
    // before.
    if (board->squares[to - 1] != enemy_pawn && board->squares[to + 1] != enemy_pawn) {
        return NoSquare;
    }
    // The midpoint is the square passed over, for either direction: from 68 to 100 gives 84.
    return (from + to) / 2;
}

// Makes a move and fills the undo record that move_undo needs. The order matters: state and key
// are saved first, the captured man leaves before the mover arrives, and the mover goes last. Any
// change to the key made here has to be repeated in move_do_key.
void move_do(board_t* board, int move, undo_t* undo) {
    save_state(board, undo);
    undo->was_capture = false;

    const int from = move_from(move);
    const int to = move_to(move);
    const int piece = board->squares[from];
    const int me = board->side_to_move;
    const int opp = colour_opp(me);

    push_key(board);
    board->side_to_move = opp;
    board->key ^= Random64[RandomTurn];

    const int old_flags = board->castle_flags;
    const int new_flags = castle_flags_after(board, from, to);
    board->castle_flags = new_flags;
    // The index is the set of rights this move has just ended.
    board->key ^= Castle64[old_flags ^ new_flags];

    // The old square goes before a double step may set a new one, as it is valid for one reply
    // only.
    clear_en_passant(board);

    if (piece_is_pawn(piece)) {
        const int en_passant = en_passant_after(board, piece, from, to);
        if (en_passant != NoSquare) {
            board->en_passant_square = en_passant;
            board->key ^= hash_ep_key(en_passant);
        }
        board->reversible_plies = 0;
    } else {
        board->reversible_plies++;
    }

    // Flipping the rank bit leads from the en passant square to the pawn being taken: from the
    // sixth rank to the fifth for White, from the third to the fourth for Black.
    const int capture_square = move_is_en_passant(move) ? to ^ 16 : to;
    const int captured = board->squares[capture_square];
    // The destination of a castling move may be the king's own rook.
    if (captured != Empty && !move_is_castle(move)) {
        undo->was_capture = true;
        undo->capture_square = capture_square;
        undo->capture_piece = captured;
        // Must be read before square_clear resets it; move_undo uses it to put the man back in its
        // old place in the list.
        undo->capture_index = board->list_index[capture_square];
        square_clear(board, capture_square, captured, true);
        // Overrides the increment above when a piece, not a pawn, made the capture.
        board->reversible_plies = 0;
    }

    if (move_is_promote(move)) {
        undo->pawn_index = board->list_index[from];
        square_clear(board, from, piece, true);
        const int promoted = move_promote(move);
        square_add(board, to, promoted, promote_index(board, promoted, me), true);
    } else if (move_is_castle(move)) {
        int king_to, rook_from, rook_to;
        move_castle_squares(move, &king_to, &rook_from, &rook_to);
        castle_move(board, from, king_to, rook_from, rook_to, true);
    } else {
        square_move(board, from, to, piece, true);
    }
}

// Works out the key that move_do would leave, without changing the board. It applies the same
// terms in one pass: side to move, castling rights, old en passant square, men, new en passant
// square.
uint64_t move_do_key(const board_t* board, int move) {
    const int from = move_from(move);
    const int to = move_to(move);
    const int piece = board->squares[from];

    uint64_t key = board->key ^ Random64[RandomTurn];
    key ^= Castle64[board->castle_flags ^ castle_flags_after(board, from, to)];
    if (board->en_passant_square != NoSquare) key ^= hash_ep_key(board->en_passant_square);

    if (move_is_castle(move)) {
        int king_to, rook_from, rook_to;
        move_castle_squares(move, &king_to, &rook_from, &rook_to);
        const int rook = board->squares[rook_from];
        // Returns before the capture test below, which would take the king's own rook on the
        // destination for a captured man.
        return key ^ hash_piece_key(piece, from) ^ hash_piece_key(piece, king_to) ^
               hash_piece_key(rook, rook_from) ^ hash_piece_key(rook, rook_to);
    }
    const int capture_square = move_is_en_passant(move) ? to ^ 16 : to;
    const int captured = board->squares[capture_square];
    if (captured != Empty) key ^= hash_piece_key(captured, capture_square);
    const int arriving = move_is_promote(move) ? move_promote(move) : piece;
    key ^= hash_piece_key(piece, from) ^ hash_piece_key(arriving, to);
    const int en_passant = en_passant_after(board, piece, from, to);
    if (en_passant != NoSquare) key ^= hash_ep_key(en_passant);
    return key;
}

// Takes back the last move made; move and record must be the ones move_do had. The mover goes back
// first and the captured man returns after it, since both may have stood on the same square.
void move_undo(board_t* board, int move, const undo_t* undo) {
    const int from = move_from(move);
    const int to = move_to(move);
    const int me = undo->side_to_move;

    if (move_is_promote(move)) {
        square_clear(board, to, board->squares[to], false);
        square_add(board, from, PawnMake[me], undo->pawn_index, false);
    } else if (move_is_castle(move)) {
        int king_to, rook_from, rook_to;
        move_castle_squares(move, &king_to, &rook_from, &rook_to);
        // The same routine with old and new squares swapped, so overlapping squares are handled
        // here too.
        castle_move(board, king_to, from, rook_to, rook_from, false);
    } else {
        square_move(board, to, from, board->squares[to], false);
    }

    if (undo->was_capture) {
        square_add(board, undo->capture_square, undo->capture_piece, undo->capture_index, false);
    }

    board->castle_flags = undo->castle_flags;
    board->en_passant_square = undo->en_passant_square;
    board->reversible_plies = undo->reversible_plies;
    board->pst_opening = undo->pst_opening;
    board->pst_endgame = undo->pst_endgame;
    // Copied last, after list work that ran with update false and so left sums and keys as move_do
    // had set them.
    board->key = undo->key;
    board->pawn_key = undo->pawn_key;
    board->material_key = undo->material_key;
    board->side_to_move = me;
    board->stack_top--;
}

// Passes the turn. No man moves and no castling right changes, so the record gets just four fields
// and must go to move_undo_null, not to move_undo, which would copy back fields not filled here.
void move_do_null(board_t* board, undo_t* undo) {
    undo->side_to_move = board->side_to_move;
    undo->en_passant_square = board->en_passant_square;
    undo->reversible_plies = board->reversible_plies;
    undo->key = board->key;

    push_key(board);
    board->side_to_move = colour_opp(board->side_to_move);
    board->key ^= Random64[RandomTurn];
    clear_en_passant(board);
    // The count starts again from 0, as after a capture; the old value comes back from the record.
    board->reversible_plies = 0;
}

void move_undo_null(board_t* board, const undo_t* undo) {
    board->side_to_move = undo->side_to_move;
    board->en_passant_square = undo->en_passant_square;
    board->reversible_plies = undo->reversible_plies;
    board->key = undo->key;
    board->stack_top--;
}
