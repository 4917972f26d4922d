// Checking moves: discovered checks first, then direct checks by pieces,
// by pawn pushes and by castling.

#include "move_check.h"

#include <bit>
#include <initializer_list>
#include <iterator>

#include "board/attack.h"
#include "board/move.h"
#include "move_do.h"
#include "move_gen.h"

namespace {

// Does the move from `from` to `to` leave the line between `from` and the king?
bool leaves_line(int king, int from, int to) {
    // A man moving towards or away from the king along its line keeps the same increment, such as
    // e4 to e5 with the king on e8, and uncovers nothing.
    return delta_inc_line(to - king) != delta_inc_line(from - king);
}

// Own men standing alone between one of our sliders and the enemy king.
int find_discover_candidates(const board_t* board, int candidates[8]) {
    const int me = board->side_to_move;
    const int king = king_square(board, colour_opp(me));
    int count = 0;
    // Entry 0 is our king, which is no slider.
    for (const int* ptr = &board->piece_list[me][1]; *ptr != NoSquare; ptr++) {
        const int from = *ptr;
        const int piece = board->squares[from];
        if (!piece_is_slider(piece) || !pseudo_attack(piece, king - from)) continue;
        const int inc = delta_inc_line(king - from);
        // The geometry test has placed the enemy king on this line, so both walks stop there at
        // the latest.
        int blocker = from + inc;
        while (board->squares[blocker] == Empty) blocker += inc;
        if (!piece_is_colour(board->squares[blocker], me)) continue;
        int sq = blocker + inc;
        while (board->squares[sq] == Empty) sq += inc;
        // The square behind the first own man must lead straight to the king. The count guards the
        // array, which has one slot for each of the eight directions.
        if (sq == king && count < 8) candidates[count++] = blocker;
    }
    return count;
}

bool is_candidate(const int candidates[], int count, int square) {
    for (int i = 0; i < count; i++) {
        if (candidates[i] == square) return true;
    }
    return false;
}

void add_discovered_checks(list_t* list, const board_t* board, int from) {
    const int me = board->side_to_move;
    const int king = king_square(board, colour_opp(me));
    const int piece = board->squares[from];

    if (piece_is_pawn(piece)) {
        const int rank = square_rank_relative(from, me);
        // A push from the seventh rank promotes and is not listed as a quiet move.
        if (rank == Rank7) return;
        const int inc = PawnMoveInc[me];
        const int to = from + inc;
        // A push along the line opens nothing, and the double step has the same direction, so one
        // test serves both.
        if (board->squares[to] != Empty || !leaves_line(king, from, to)) return;
        list_add(list, move_make(from, to));
        if (rank == Rank2 && board->squares[to + inc] == Empty) {
            list_add(list, move_make(from, to + inc));
        }
        return;
    }

    const bool slider = piece_is_slider(piece);
    for (const int* inc = PieceInc[piece]; *inc != 0; inc++) {
        if (slider) {
            // Every move of a slider leaves the line or gives check itself.
            for (int to = from + *inc; board->squares[to] == Empty; to += *inc) {
                list_add(list, move_make(from, to));
            }
        } else {
            const int to = from + *inc;
            // Knights and kings take one step. The line test matters for the king, which can step
            // along the line and stay in the way.
            if (board->squares[to] == Empty && leaves_line(king, from, to)) {
                list_add(list, move_make(from, to));
            }
        }
    }
}

// The empty squares from which a man would check the enemy king: per kind
// of line (bishop's, rook's), those along it with nothing in between, and
// the knight's jumps. The mover still stands where it is, as in a test of
// the line on the board.
struct check_squares_t {
    uint64_t lines[2];
    uint64_t jumps;
};

// The squares along line `dir` from a square up to the first of `men`,
// that man's square included.
uint64_t line_reach(int square_64, int dir, uint64_t men) {
    const uint64_t line = LineRay[square_64][dir];
    return line & ~LineRay[line_first(line & men, dir)][dir];
}

check_squares_t check_squares(const board_t* board, int king) {
    const uint64_t men = board->occupied[White] | board->occupied[Black];
    const int king_64 = SquareTo64[king];
    check_squares_t squares = {{0, 0}, KnightReach[king_64] & ~men};
    for (int dir = 0; dir < 8; dir++) {
        const int kind = (inc_mask(QueenInc[dir]) & BishopBit) != 0 ? 0 : 1;
        squares.lines[kind] |= line_reach(king_64, dir, men) & ~men;
    }
    return squares;
}

// The quiet moves of one slider that give check, along the steps of its
// direction table in order and nearest first along each: the empty squares
// it reaches that are checking squares of its kind.
template <const auto& Incs>
void add_slider_checks(list_t* list, const board_t* board, int from, uint64_t checks) {
    const uint64_t men = board->occupied[White] | board->occupied[Black];
    const int from_64 = SquareTo64[from];
    constexpr int Steps = static_cast<int>(std::size(Incs)) - 1;
#pragma GCC unroll 8
    for (int i = 0; i < Steps; i++) {
        const int dir = inc_dir(Incs[i]);
        uint64_t hits = line_reach(from_64, dir, men) & ~men & checks;
        for (; hits != 0; hits &= ~(uint64_t{1} << line_first(hits, dir))) {
            list_add(list, from_64 << 6 | line_first(hits, dir));
        }
    }
}

// A piece (never the king) giving check itself. A knight's steps go up the
// square index in table order, so its checks come in that order bit by bit.
// Most pieces have no checking square on their lines even on an empty
// board, which their reach tells before any line is followed.
void add_direct_piece_checks(list_t* list, const board_t* board, int from,
                             const check_squares_t* checks) {
    const int from_64 = SquareTo64[from];
    const int piece = board->squares[from];
    if (piece_is_knight(piece)) {
        for (uint64_t hits = KnightReach[from_64] & checks->jumps; hits != 0; hits &= hits - 1) {
            list_add(list, from_64 << 6 | std::countr_zero(hits));
        }
        return;
    }
    const uint64_t diagonal = BishopReach[from_64] & checks->lines[0];
    const uint64_t straight = RookReach[from_64] & checks->lines[1];
    if (piece_is_queen(piece)) {
        const uint64_t lines = checks->lines[0] | checks->lines[1];
        if (((BishopReach[from_64] | RookReach[from_64]) & lines) != 0) {
            add_slider_checks<QueenInc>(list, board, from, lines);
        }
    } else if (piece_is_bishop(piece)) {
        if (diagonal != 0) add_slider_checks<BishopInc>(list, board, from, checks->lines[0]);
    } else if (straight != 0) {
        add_slider_checks<RookInc>(list, board, from, checks->lines[1]);
    }
}

void add_pawn_push_checks(list_t* list, const board_t* board) {
    const int me = board->side_to_move;
    const int king = king_square(board, colour_opp(me));
    const int inc = PawnMoveInc[me];
    const int pawn = PawnMake[me];
    // Works backwards from the two squares where a pawn would attack the king. For White against a
    // king on e8 these are d7 and f7, reached from d6 and f6. They lie one rank short of the king,
    // so a push found here cannot promote.
    for (int to : {king - inc + 1, king - inc - 1}) {
        if (board->squares[to] != Empty) continue;
        const int from = to - inc;
        if (board->squares[from] == pawn) {
            // A pawn directly behind the target makes a single step. Otherwise that square must be
            // empty, with a pawn on its second rank behind it, for a double step.
            list_add(list, move_make(from, to));
        } else if (board->squares[from] == Empty && board->squares[from - inc] == pawn &&
                   square_rank_relative(from - inc, me) == Rank2) {
            list_add(list, move_make(from - inc, to));
        }
    }
}

void add_castle_checks(list_t* list, board_t* board) {
    list_t castles;
    list_clear(&castles);
    add_castle_moves(&castles, board);
    const int me = board->side_to_move;
    for (int i = 0; i < castles.size; i++) {
        const int move = castles.moves[i];
        undo_t undo;
        // Castling moves two men, so the check is found by playing the move and asking whether the
        // enemy king is attacked. The undo must come before the next candidate is tried.
        move_do(board, move, &undo);
        const bool check = is_attacked(board, king_square(board, colour_opp(me)), me);
        move_undo(board, move, &undo);
        if (check) list_add(list, move);
    }
}

} // namespace

void gen_quiet_checks(list_t* list, board_t* board) {
    list_clear(list);
    int candidates[8];
    const int count = find_discover_candidates(board, candidates);
    for (int i = 0; i < count; i++) add_discovered_checks(list, board, candidates[i]);

    const int me = board->side_to_move;
    const check_squares_t checks = check_squares(board, king_square(board, colour_opp(me)));
    for (const int* ptr = &board->piece_list[me][1]; *ptr != NoSquare; ptr++) {
        if (!is_candidate(candidates, count, *ptr)) {
            add_direct_piece_checks(list, board, *ptr, &checks);
        }
    }
    add_pawn_push_checks(list, board);
    add_castle_checks(list, board);
}

bool move_is_check(int move, board_t* board) {
    const int me = board->side_to_move;
    const int opp = colour_opp(me);
    const int king = king_square(board, opp);

    // Special moves change more than a from and a to square, so they are played, tested and taken
    // back. The enemy king does not move, so its square stays valid.
    if (move_is_special(move)) {
        undo_t undo;
        move_do(board, move, &undo);
        const bool check = is_attacked(board, king, me);
        move_undo(board, move, &undo);
        return check;
    }

    const int from = move_from(move);
    const int to = move_to(move);
    const int piece = board->squares[from];
    // The board still shows the position before the move; the man is tested as if it stood on its
    // target.
    if (pseudo_attack(piece, king - to) && line_is_empty(board, to, king)) return true;
    // A man pinned to the enemy king here is one that shields it from our own slider. Moving it
    // off the line gives a discovered check, while moving along the line does not.
    if (is_pinned(board, from, opp)) return leaves_line(king, from, to);
    return false;
}
