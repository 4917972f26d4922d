// Move generators over the mailbox: the men in list order (king, queens,
// rooks, bishops, knights), each along its direction table, then pawns.

#include "move_gen.h"

#include "board/attack.h"
#include "board/move.h"
#include "move_evasion.h"
#include "move_legal.h"

void add_promote(list_t* list, int move) {
    list_add(list, move | FlagPromotion | PromoteQueen);
    list_add(list, move | FlagPromotion | PromoteKnight);
    list_add(list, move | FlagPromotion | PromoteRook);
    list_add(list, move | FlagPromotion | PromoteBishop);
}

void add_pawn_move(list_t* list, int from, int to) {
    const int move = move_make(from, to);
    if (SquareIsPromote[to]) {
        add_promote(list, move);
    } else {
        list_add(list, move);
    }
}

enum gen_kind_t { GenAll, GenCaptures, GenQuiets };

// Moves of the king and the pieces, in list order and direction order.
static void add_piece_moves(list_t* list, const board_t* board, gen_kind_t kind) {
    const int me = board->side_to_move;
    const int opp_bit = colour_bit(colour_opp(me));
    for (const int* ptr = board->piece_list[me]; *ptr != NoSquare; ptr++) {
        const int from = *ptr;
        const int piece = board->squares[from];
        const int* inc = PieceInc[piece];
        const bool slider = piece_is_slider(piece);
        for (; *inc != 0; inc++) {
            int to = from + *inc;
            if (slider) {
                for (; board->squares[to] == Empty; to += *inc) {
                    if (kind != GenCaptures) list_add(list, move_make(from, to));
                }
            } else if (board->squares[to] == Empty) {
                if (kind != GenCaptures) list_add(list, move_make(from, to));
                continue;
            }
            if ((board->squares[to] & opp_bit) != 0 && kind != GenQuiets) {
                list_add(list, move_make(from, to));
            }
        }
    }
}

static void add_en_passant_captures(list_t* list, const board_t* board) {
    const int ep = board->en_passant_square;
    if (ep == NoSquare) return;
    const int me = board->side_to_move;
    const int pawn = PawnMake[me];
    const int behind = ep - PawnMoveInc[me];
    if (board->squares[behind + 1] == pawn) {
        list_add(list, move_make_flags(behind + 1, ep, FlagEnPassant));
    }
    if (board->squares[behind - 1] == pawn) {
        list_add(list, move_make_flags(behind - 1, ep, FlagEnPassant));
    }
}

static void add_pawn_moves_all(list_t* list, const board_t* board, gen_kind_t kind) {
    const int me = board->side_to_move;
    const int opp_bit = colour_bit(colour_opp(me));
    const int inc = PawnMoveInc[me];
    for (const int* ptr = board->pawn_list[me]; *ptr != NoSquare; ptr++) {
        const int from = *ptr;
        const int to = from + inc;
        const int rank = square_rank_relative(from, me);
        if (kind != GenQuiets) {
            if ((board->squares[to - 1] & opp_bit) != 0) add_pawn_move(list, from, to - 1);
            if ((board->squares[to + 1] & opp_bit) != 0) add_pawn_move(list, from, to + 1);
        }
        if (board->squares[to] != Empty) continue;
        if (rank == Rank7) {
            // Pushes onto the last rank are promotions: tactical moves.
            if (kind != GenQuiets) add_promote(list, move_make(from, to));
            continue;
        }
        if (kind == GenCaptures) continue;
        list_add(list, move_make(from, to));
        if (rank == Rank2 && board->squares[to + inc] == Empty) {
            list_add(list, move_make(from, to + inc));
        }
    }
}

void gen_moves(list_t* list, const board_t* board) {
    list_clear(list);
    add_piece_moves(list, board, GenAll);
    add_pawn_moves_all(list, board, GenAll);
    add_en_passant_captures(list, board);
    add_castle_moves(list, board);
}

void gen_captures(list_t* list, const board_t* board) {
    list_clear(list);
    add_piece_moves(list, board, GenCaptures);
    add_pawn_moves_all(list, board, GenCaptures);
    add_en_passant_captures(list, board);
}

void gen_quiet_moves(list_t* list, const board_t* board) {
    list_clear(list);
    add_piece_moves(list, board, GenQuiets);
    add_pawn_moves_all(list, board, GenQuiets);
    add_castle_moves(list, board);
}

static bool pseudo_is_legal_test(int move, board_t* board) { return pseudo_is_legal(move, board); }

void gen_legal_moves(list_t* list, board_t* board) {
    attack_t attack;
    attack_set(&attack, board);
    if (attack_is_check(&attack)) {
        gen_legal_evasions(list, board, &attack);
    } else {
        gen_moves(list, board);
        list_filter(list, board, pseudo_is_legal_test, true);
    }
}

void add_castle_moves(list_t* list, const board_t* board) {
    const int me = board->side_to_move;
    const int opp = colour_opp(me);
    for (int index = castle_index(me, true); index <= castle_index(me, false); index++) {
        if ((board->castle_flags & (1 << index)) == 0) continue;
        const castle_rule_t& rule = board->castle_rule[index];
        bool open = true;
        for (const int* sq = rule.empty; open && *sq != NoSquare; sq++) {
            open = board->squares[*sq] == Empty;
        }
        for (const int* sq = rule.safe; open && *sq != NoSquare; sq++) {
            open = !is_attacked(board, *sq, opp);
        }
        if (open) list_add(list, rule.move);
    }
}
