// Move generators over the mailbox: the men in list order (king, queens,
// rooks, bishops, knights), each along its direction table, then pawns.

#include "move_gen.h"

#include <bit>
#include <iterator>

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

// The moves of one man along the steps of its direction table, in table
// order (the table's closing 0 is not a step): all of them or the quiet
// ones; add_man_captures gives the captures. Kind, the man's reach and
// the steps are known when this is compiled, so the steps are built into
// the code and only the squares are read.
template <gen_kind_t Kind, bool Slider, int N>
static void add_man_moves(list_t* list, const board_t* board, int from, int opp_bit,
                          const int (&incs)[N]) {
    static_assert(Kind != GenCaptures);
#pragma GCC unroll 8
    for (int dir = 0; dir < N - 1; dir++) {
        const int inc = incs[dir];
        int to = from + inc;
        if constexpr (Slider) {
            for (; board->squares[to] == Empty; to += inc) list_add(list, move_make(from, to));
        } else if (board->squares[to] == Empty) {
            list_add(list, move_make(from, to));
            continue;
        }
        if constexpr (Kind != GenQuiets) {
            if ((board->squares[to] & opp_bit) != 0) list_add(list, move_make(from, to));
        }
    }
}

// Whether a direction table's steps grow: those of a king or a knight then
// go up the 64-square index in table order too.
template <int N> constexpr bool steps_ascend(const int (&incs)[N]) {
    for (int i = 1; i < N - 1; i++) {
        if (incs[i] <= incs[i - 1]) return false;
    }
    return true;
}

// The captures of one man, in the order of add_man_moves. Most men have
// nothing to take, which the set of squares they reach tells at once; a
// slider's first man along each line comes from the sets of occupied
// squares instead of a walk to it.
template <const auto& Incs, bool Slider>
static void add_man_captures(list_t* list, const board_t* board, int from, uint64_t reach) {
    const int opp = colour_opp(board->side_to_move);
    const uint64_t targets = board->occupied[opp];
    if ((reach & targets) == 0) return;
    const int from_64 = SquareTo64[from];
    if constexpr (!Slider) {
        // The men it takes come in table order bit by bit.
        static_assert(steps_ascend(Incs));
        for (uint64_t taken = reach & targets; taken != 0; taken &= taken - 1) {
            list_add(list, from_64 << 6 | std::countr_zero(taken));
        }
    } else {
        const uint64_t men = board->occupied[White] | board->occupied[Black];
        constexpr int Steps = static_cast<int>(std::size(Incs)) - 1;
#pragma GCC unroll 8
        for (int i = 0; i < Steps; i++) {
            const int dir = inc_dir(Incs[i]);
            const uint64_t on_line = LineRay[from_64][dir] & men;
            const int first = line_first(on_line, dir);
            if (((on_line & targets) >> first & 1) != 0) list_add(list, from_64 << 6 | first);
        }
    }
}

template <gen_kind_t Kind> static void add_king_moves(list_t* list, const board_t* board) {
    const int me = board->side_to_move;
    const int king = king_square(board, me);
    if constexpr (Kind == GenCaptures) {
        add_man_captures<KingInc, false>(list, board, king, KingReach[SquareTo64[king]]);
    } else {
        add_man_moves<Kind, false>(list, board, king, colour_bit(colour_opp(me)), KingInc);
    }
}

// Moves of the pieces after the king, in list order and direction order.
// The list holds the king, then the pieces from the most valuable kind down
// (queens, rooks, bishops, knights), so each kind is one run of it.
template <gen_kind_t Kind> static void add_other_piece_moves(list_t* list, const board_t* board) {
    const int me = board->side_to_move;
    const int opp_bit = colour_bit(colour_opp(me));
    const int* ptr = &board->piece_list[me][1];
    auto run_of = [&](int kind) { return piece_kind(board->squares[*ptr]) == kind; };
    // The list ends with NoSquare, an off-board square: no queen, rook or
    // bishop stands there, but its marker shares the knight's bit, so the
    // knights' run looks for the end itself.
    if constexpr (Kind == GenCaptures) {
        auto reach = [&](const uint64_t* table) { return table[SquareTo64[*ptr]]; };
        for (; run_of(QueenFlags); ptr++) {
            const uint64_t lines = reach(BishopReach) | reach(RookReach);
            add_man_captures<QueenInc, true>(list, board, *ptr, lines);
        }
        for (; run_of(RookBit); ptr++)
            add_man_captures<RookInc, true>(list, board, *ptr, reach(RookReach));
        for (; run_of(BishopBit); ptr++)
            add_man_captures<BishopInc, true>(list, board, *ptr, reach(BishopReach));
        for (; *ptr != NoSquare; ptr++) {
            assert(run_of(KnightBit));
            add_man_captures<KnightInc, false>(list, board, *ptr, reach(KnightReach));
        }
    } else {
        for (; run_of(QueenFlags); ptr++)
            add_man_moves<Kind, true>(list, board, *ptr, opp_bit, QueenInc);
        for (; run_of(RookBit); ptr++)
            add_man_moves<Kind, true>(list, board, *ptr, opp_bit, RookInc);
        for (; run_of(BishopBit); ptr++)
            add_man_moves<Kind, true>(list, board, *ptr, opp_bit, BishopInc);
        for (; *ptr != NoSquare; ptr++) {
            assert(run_of(KnightBit));
            add_man_moves<Kind, false>(list, board, *ptr, opp_bit, KnightInc);
        }
    }
}

template <gen_kind_t Kind> static void add_piece_moves(list_t* list, const board_t* board) {
    add_king_moves<Kind>(list, board);
    add_other_piece_moves<Kind>(list, board);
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

// The pawns that have a man to take or stand on their seventh rank: the
// only ones with tactical moves, and most often there are none. A pawn can
// take a man exactly where a pawn of the other side standing on the man's
// square would attack it.
static uint64_t pawns_with_tactics(const board_t* board) {
    const int me = board->side_to_move;
    const uint64_t pawns = board->kinds[Pawn12 + me];
    const uint64_t men = board->occupied[colour_opp(me)];
    if (me == White) return pawns & (pawn_attacks<Black>(men) | 0x00FF000000000000);
    return pawns & (pawn_attacks<White>(men) | 0xFF00);
}

template <gen_kind_t Kind>
static void add_pawn_moves(list_t* list, const board_t* board, int from) {
    const int me = board->side_to_move;
    const int opp_bit = colour_bit(colour_opp(me));
    const int inc = PawnMoveInc[me];
    const int to = from + inc;
    const int rank = square_rank_relative(from, me);
    if constexpr (Kind != GenQuiets) {
        if ((board->squares[to - 1] & opp_bit) != 0) add_pawn_move(list, from, to - 1);
        if ((board->squares[to + 1] & opp_bit) != 0) add_pawn_move(list, from, to + 1);
    }
    // Few pawns stand on the seventh rank, whatever is in front of them.
    if (Kind == GenCaptures && rank != Rank7) return;
    if (board->squares[to] != Empty) return;
    if (rank == Rank7) {
        // Pushes onto the last rank are promotions: tactical moves.
        if constexpr (Kind != GenQuiets) add_promote(list, move_make(from, to));
        return;
    }
    if constexpr (Kind == GenCaptures) return;
    list_add(list, move_make(from, to));
    if (rank == Rank2 && board->squares[to + inc] == Empty)
        list_add(list, move_make(from, to + inc));
}

// The pawns in list order. For captures only those with tactical moves, and
// a lone one without the list.
template <gen_kind_t Kind> static void add_pawn_moves_all(list_t* list, const board_t* board) {
    const int* pawns = board->pawn_list[board->side_to_move];
    if constexpr (Kind == GenCaptures) {
        const uint64_t active = pawns_with_tactics(board);
        if (active == 0) return;
        if ((active & (active - 1)) == 0) {
            add_pawn_moves<Kind>(list, board, SquareFrom64[std::countr_zero(active)]);
            return;
        }
        for (const int* ptr = pawns; *ptr != NoSquare; ptr++) {
            if ((active & square_bit(*ptr)) != 0) add_pawn_moves<Kind>(list, board, *ptr);
        }
        return;
    }
    for (const int* ptr = pawns; *ptr != NoSquare; ptr++) add_pawn_moves<Kind>(list, board, *ptr);
}

// The castling moves whose squares are empty and whose crossed squares pass
// `is_safe`.
template <typename SquareIsSafe>
static void add_castle_moves_if(list_t* list, const board_t* board, SquareIsSafe is_safe) {
    const int me = board->side_to_move;
    for (int index = castle_index(me, true); index <= castle_index(me, false); index++) {
        if ((board->castle_flags & (1 << index)) == 0) continue;
        const castle_rule_t& rule = board->castle_rule[index];
        bool open = true;
        for (const int* sq = rule.empty; open && *sq != NoSquare; sq++) {
            open = board->squares[*sq] == Empty;
        }
        for (const int* sq = rule.safe; open && *sq != NoSquare; sq++) open = is_safe(*sq);
        if (open) list_add(list, rule.move);
    }
}

void add_castle_moves(list_t* list, const board_t* board) {
    const int opp = colour_opp(board->side_to_move);
    add_castle_moves_if(list, board, [board, opp](int sq) { return !is_attacked(board, sq, opp); });
}

void gen_moves(list_t* list, const board_t* board) {
    list_clear(list);
    add_piece_moves<GenAll>(list, board);
    add_pawn_moves_all<GenAll>(list, board);
    add_en_passant_captures(list, board);
    add_castle_moves(list, board);
}

void gen_captures(list_t* list, const board_t* board) {
    list_clear(list);
    add_piece_moves<GenCaptures>(list, board);
    add_pawn_moves_all<GenCaptures>(list, board);
    add_en_passant_captures(list, board);
}

void gen_quiet_moves(list_t* list, const board_t* board) {
    list_clear(list);
    add_piece_moves<GenQuiets>(list, board);
    add_pawn_moves_all<GenQuiets>(list, board);
    add_castle_moves(list, board);
}

// The moves of gen_moves (Kind GenAll) or gen_quiet_moves (GenQuiets) in
// its order, each kind tested only where it can be illegal: out of check,
// only the king's moves, a pinned man's, en passant and castling can leave
// the king attacked.
template <gen_kind_t Kind>
static void gen_legal_out_of_check(list_t* list, board_t* board, const pins_t* pins) {
    list_clear(list);
    add_king_moves<Kind>(list, board);
    list_keep_legal(list, 0, board, pins);
    const int king_steps = list->size;
    add_other_piece_moves<Kind>(list, board);
    add_pawn_moves_all<Kind>(list, board);
    if (pins->count != 0) list_keep_legal(list, king_steps, board, pins);
    const int special = list->size;
    if constexpr (Kind == GenAll) add_en_passant_captures(list, board);
    // An empty square next to the king is safe exactly when the king's step
    // there was kept: the square the king crosses in standard castling.
    const int king = king_square(board, board->side_to_move);
    const int opp = colour_opp(board->side_to_move);
    add_castle_moves_if(list, board, [list, board, king, opp, king_steps](int sq) {
        if (distance(king, sq) != 1 || board->squares[sq] != Empty) {
            return !is_attacked(board, sq, opp);
        }
        const int step = move_make(king, sq);
        for (int i = 0; i < king_steps; i++) {
            if (list->moves[i] == step) return true;
        }
        return false;
    });
    if (list->size != special) list_keep_legal(list, special, board, pins);
}

void gen_legal_moves(list_t* list, board_t* board) {
    attack_t attack;
    attack_set(&attack, board);
    if (attack_is_check(&attack)) {
        gen_legal_evasions(list, board, &attack);
        return;
    }
    pins_t pins;
    pins_set(&pins, board, board->side_to_move);
    gen_legal_out_of_check<GenAll>(list, board, &pins);
}

void gen_legal_quiet_moves(list_t* list, board_t* board) {
    pins_t pins;
    pins_set(&pins, board, board->side_to_move);
    gen_legal_out_of_check<GenQuiets>(list, board, &pins);
}
