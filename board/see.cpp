// Static exchange evaluation on the board as it stands: captured men stay
// on their squares and only the attacker lists change, with x-ray
// attackers added as the men in front of them leave.
//
// The lists are built once from the men of each kind that stand on a line
// or a knight's jump from the square. A slider whose line to the square is
// blocked is noted with the man that blocks it, the first one on the way:
// when that man leaves the square, the slider joins in. So no line is
// walked a second time during the exchange.

#include "see.h"

#include <bit>

#include "attack.h"
#include "move.h"
#include "value.h"

namespace {

// An attacker is its man and square in one number, so that ordering and
// valuing it need no look at the board.
constexpr int attacker_make(int piece, int square) { return piece << 8 | square; }
constexpr int attacker_piece(int attacker) { return attacker >> 8; }
constexpr int attacker_square(int attacker) { return attacker & 0xFF; }

// Room for fifteen attackers; in crowded positions later ones are left
// out, which decides some outcomes there.
struct alist_t {
    int size;
    int attacker[15];
};

struct exchange_t {
    int to;
    alist_t alists[ColourNb];
    // Sliders behind a man on their line to `to`, by that man's square.
    int screen_size;
    int screen_blocker[2 * 16];
    int screen_slider[2 * 16];
    // The squares the move itself leaves (the mover's, en passant the
    // captured pawn's; NoSquare in a crowded position), and the sliders
    // behind them that the builders met.
    int mover;
    int captured_pawn;
    int behind_mover;
    int behind_pawn;
};

// Ordered by piece code, largest first, so the last entry is the least
// valuable attacker. Of equal men the one added later leaves first, or,
// with `as_first`, the new one goes where it would had it come first.
void alist_add(alist_t* alist, int attacker, bool as_first = false) {
    if (alist->size >= 15) return;
    const int limit = attacker_make(attacker_piece(attacker) + (as_first ? 1 : 0), 0);
    int pos = alist->size;
    while (pos > 0 && alist->attacker[pos - 1] < limit) {
        alist->attacker[pos] = alist->attacker[pos - 1];
        pos--;
    }
    alist->attacker[pos] = attacker;
    alist->size++;
}

void alist_remove(alist_t* alist, int square) {
    int pos = 0;
    while (pos < alist->size && attacker_square(alist->attacker[pos]) != square) pos++;
    if (pos == alist->size) return;
    for (; pos < alist->size - 1; pos++) alist->attacker[pos] = alist->attacker[pos + 1];
    alist->size--;
}

int alist_pop(alist_t* alist) { return alist->attacker[--alist->size]; }

void add_attacker(exchange_t* ex, int attacker, bool as_first = false) {
    alist_add(&ex->alists[piece_colour(attacker_piece(attacker))], attacker, as_first);
}

// The slider that the man on `square` screens from `to`, or 0. A man
// stands on one line through `to` and screens at most the first man
// behind him.
int screened_by(const exchange_t* ex, int square) {
    for (int i = 0; i < ex->screen_size; i++) {
        if (ex->screen_blocker[i] == square) return ex->screen_slider[i];
    }
    return 0;
}

// The man of `colour` on `from`, which can reach `to` on an empty board,
// goes to the list when nothing stands between, else to the screens with
// the man that blocks him.
void exchange_add(exchange_t* ex, const board_t* board, int colour, int from, uint64_t men) {
    const int to = ex->to;
    const int piece = board->squares[from];
    // A king or knight that can reach the square at all stands next to
    // it or a knight's jump away: only a slider's line can be blocked.
    if (!piece_is_slider(piece)) {
        alist_add(&ex->alists[colour], attacker_make(piece, from));
        return;
    }
    // The men between the slider and the square; the one that blocks it is
    // the nearest to the slider.
    const uint64_t between = squares_between(from, to) & men;
    if (between == 0) {
        alist_add(&ex->alists[colour], attacker_make(piece, from));
        return;
    }
    const int dir = IncDir[IncBias + delta_inc_line(to - from)];
    const int blocker = SquareFrom64[line_first(between, dir)];
    ex->screen_blocker[ex->screen_size] = blocker;
    ex->screen_slider[ex->screen_size] = attacker_make(piece, from);
    ex->screen_size++;
    if (blocker == ex->mover) ex->behind_mover = attacker_make(piece, from);
    if (blocker == ex->captured_pawn) ex->behind_pawn = attacker_make(piece, from);
}

// The men of one kind on `squares`, in the order of the piece list, which
// decides among equals who leaves first. Mostly there is one.
void exchange_add_kind(exchange_t* ex, const board_t* board, int colour, uint64_t squares,
                       uint64_t men) {
    if (squares == 0) return;
    if ((squares & (squares - 1)) == 0) {
        exchange_add(ex, board, colour, SquareFrom64[std::countr_zero(squares)], men);
        return;
    }
    int from[16];
    int count = 0;
    for (; squares != 0 && count < 16; squares &= squares - 1) {
        const int sq = SquareFrom64[std::countr_zero(squares)];
        int pos = count++;
        for (; pos > 0 && board->list_index[from[pos - 1]] > board->list_index[sq]; pos--) {
            from[pos] = from[pos - 1];
        }
        from[pos] = sq;
    }
    for (int i = 0; i < count; i++) exchange_add(ex, board, colour, from[i], men);
}

// The men of `colour` that attack `to` go to its list; its sliders
// blocked on the way go to the screens, with the man that blocks them.
// They come as the piece list has them, the most valuable kind first, then
// the pawns; only the men on a knight's jump or a line from the square are
// looked at.
void exchange_build(exchange_t* ex, const board_t* board, int colour) {
    const int to = ex->to;
    const int to_64 = SquareTo64[to];
    const uint64_t men =
        (board->occupied[White] | board->occupied[Black]) & ~(uint64_t{1} << to_64);
    const uint64_t* kinds = board->kinds + colour;
    const uint64_t diagonals = BishopReach[to_64];
    const uint64_t straights = RookReach[to_64];
    exchange_add_kind(ex, board, colour, KingReach[to_64] & kinds[King12], men);
    exchange_add_kind(ex, board, colour, (diagonals | straights) & kinds[Queen12], men);
    exchange_add_kind(ex, board, colour, straights & kinds[Rook12], men);
    exchange_add_kind(ex, board, colour, diagonals & kinds[Bishop12], men);
    exchange_add_kind(ex, board, colour, KnightReach[to_64] & kinds[Knight12], men);
    const int inc = PawnMoveInc[colour];
    const int pawn = PawnMake[colour];
    if (board->squares[to - inc + 1] == pawn) {
        alist_add(&ex->alists[colour], attacker_make(pawn, to - inc + 1));
    }
    if (board->squares[to - inc - 1] == pawn) {
        alist_add(&ex->alists[colour], attacker_make(pawn, to - inc - 1));
    }
}

// The man on `square` has left it: the slider behind him joins in.
void uncover(exchange_t* ex, int square) {
    const int slider = screened_by(ex, square);
    if (slider != 0) add_attacker(ex, slider);
}

// The slider behind `from` on its line to `to`, or 0, found by walking the
// line.
int slider_behind(const board_t* board, int from, int to) {
    const int inc = delta_inc_line(to - from);
    if (inc == 0) return 0;
    int sq = from - inc;
    while (board->squares[sq] == Empty) sq -= inc;
    const int piece = board->squares[sq];
    if ((piece & inc_mask(inc)) != 0 && (piece & 3) != 0) return attacker_make(piece, sq);
    return 0;
}

// Lists the sliders that the move itself uncovers, behind the mover and,
// en passant, behind the captured pawn, as the last builder met them. They
// join before every man of the lists, so added after them they still go
// first among their equals. In a crowded position a list could be full,
// and which men it keeps depends on when each came: there the lines are
// walked before the lists are built instead.
void add_uncovered(exchange_t* ex) {
    if (ex->behind_pawn != 0) add_attacker(ex, ex->behind_pawn, true);
    if (ex->behind_mover != 0) add_attacker(ex, ex->behind_mover, true);
    ex->behind_pawn = ex->behind_mover = 0;
}

// What a man taking on `to` is worth there: a pawn arriving on the last
// rank fights on as a queen, its promotion added to what it gains.
int taker_value(int piece, int to, int* gain) {
    if (piece_is_pawn(piece) && SquareIsPromote[to]) {
        *gain += ValueQueen - ValuePawn;
        return ValueQueen;
    }
    return ValuePiece[piece];
}

int see_rec(exchange_t* ex, int colour, int piece_value) {
    alist_t* mine = &ex->alists[colour];
    if (mine->size == 0) return 0;
    const int taker = alist_pop(mine);
    uncover(ex, attacker_square(taker));
    if (piece_value == ValueKing) return ValueKing;

    const int value = taker_value(attacker_piece(taker), ex->to, &piece_value);

    alist_t* theirs = &ex->alists[colour_opp(colour)];
    int answer = 0;
    if (theirs->size != 0) {
        const int taker_2 = alist_pop(theirs);
        uncover(ex, attacker_square(taker_2));
        if (value == ValueKing) {
            answer = ValueKing;
        } else {
            int gain = value;
            const int value_2 = taker_value(attacker_piece(taker_2), ex->to, &gain);
            const int rest = gain - see_rec(ex, colour, value_2);
            answer = rest > 0 ? rest : 0;
        }
    }
    const int gain = piece_value - answer;
    return gain > 0 ? gain : 0;
}

// Whether see_rec(ex, colour, piece_value) would be at least `limit`, a
// positive number. It stops as soon as bounds decide: the men still to
// come can only lower a side's gain to nothing or raise it to all it takes.
bool see_rec_at_least(exchange_t* ex, int colour, int piece_value, int limit) {
    alist_t* mine = &ex->alists[colour];
    if (mine->size == 0) return false;
    const int taker = alist_pop(mine);
    uncover(ex, attacker_square(taker));
    if (piece_value == ValueKing) return ValueKing >= limit;

    const int value = taker_value(attacker_piece(taker), ex->to, &piece_value);
    // The gain is piece_value less the answer: the answer may be at most
    // `most`.
    const int most = piece_value - limit;
    if (most < 0) return false;
    alist_t* theirs = &ex->alists[colour_opp(colour)];
    if (theirs->size == 0) return true;
    if (value == ValueKing) return ValueKing <= most;
    int gain = value;
    const int value_2 =
        taker_value(attacker_piece(theirs->attacker[theirs->size - 1]), ex->to, &gain);
    if (gain <= most) return true;
    uncover(ex, attacker_square(alist_pop(theirs)));
    return see_rec_at_least(ex, colour, value_2, gain - most);
}

// The exchange of `move` as far as the first answer: `ex` gets the list of
// the side that answers, `*piece_value` what that side would take. Returns
// what the move gains, a promotion's gain with its capture. Castling takes
// nothing, and a legal one never puts the king on an attacked square (its
// destination may even hold the king's own rook): its lists stay empty.
int exchange_begin(exchange_t* ex, int move, const board_t* board, int* piece_value) {
    ex->alists[White].size = ex->alists[Black].size = 0;
    if (move_is_castle(move)) {
        *piece_value = 0;
        return 0;
    }
    const int from = move_from(move);
    const int to = move_to(move);
    int piece = board->squares[from];
    if (move_is_promote(move)) piece = move_promote(move);
    *piece_value = ValuePiece[piece];

    int value = ValuePiece[board->squares[to]];
    if (move_is_promote(move)) value += *piece_value - ValuePawn;
    const int captured_pawn = move_is_en_passant(move) ? to ^ 0x10 : NoSquare;
    if (captured_pawn != NoSquare) value += ValuePawn;

    // Only the first `size` entries of a list are ever read.
    ex->to = to;
    ex->screen_size = 0;

    // With at most eleven pieces a side, a list holds everything the
    // move uncovers and its builder finds.
    const bool crowded = board->piece_count[White] > 11 || board->piece_count[Black] > 11;
    ex->mover = crowded ? NoSquare : from;
    ex->captured_pawn = crowded ? NoSquare : captured_pawn;
    ex->behind_mover = ex->behind_pawn = 0;
    if (crowded) {
        const int slider = slider_behind(board, from, to);
        if (slider != 0) add_attacker(ex, slider);
        const int slider_2 =
            captured_pawn != NoSquare ? slider_behind(board, captured_pawn, to) : 0;
        if (slider_2 != 0) add_attacker(ex, slider_2);
    }

    exchange_build(ex, board, colour_opp(piece_colour(board->squares[from])));
    add_uncovered(ex);
    return value;
}

// The mover's side joins, the mover itself already on `to`, and the
// answering side's first man takes it. Returns that man.
int exchange_answer(exchange_t* ex, int move, const board_t* board) {
    const int from = move_from(move);
    const int me = piece_colour(board->squares[from]);
    exchange_build(ex, board, me);
    add_uncovered(ex);
    alist_remove(&ex->alists[me], from);
    const int taker = alist_pop(&ex->alists[colour_opp(me)]);
    uncover(ex, attacker_square(taker));
    return taker;
}

} // namespace

int see_move(int move, const board_t* board) {
    exchange_t ex;
    int piece_value;
    const int value = exchange_begin(&ex, move, board, &piece_value);
    const int me = piece_colour(board->squares[move_from(move)]);
    if (ex.alists[colour_opp(me)].size == 0) return value;
    const int taker = exchange_answer(&ex, move, board);
    if (piece_value == ValueKing) return value - ValueKing;
    const int value_2 = taker_value(attacker_piece(taker), ex.to, &piece_value);
    const int rest = piece_value - see_rec(&ex, me, value_2);
    return value - (rest > 0 ? rest : 0);
}

// The exchange gives at most what the move takes and at least that less
// the mover (taken by a pawn that promotes, that pawn's promotion too):
// the rest of the exchange is built only when these bounds do not decide.
bool see_at_least(int move, const board_t* board, int limit) {
    exchange_t ex;
    int piece_value;
    const int value = exchange_begin(&ex, move, board, &piece_value);
    if (value < limit) return false;
    const int me = piece_colour(board->squares[move_from(move)]);
    const alist_t* theirs = &ex.alists[colour_opp(me)];
    if (theirs->size == 0) return true;
    if (piece_value == ValueKing) return value - ValueKing >= limit;
    const int room = value - limit;
    const int value_2 =
        taker_value(attacker_piece(theirs->attacker[theirs->size - 1]), ex.to, &piece_value);
    if (piece_value <= room) return true;
    // The mover's side can win back no more than the man that took, with a
    // promotion of its own on top.
    const int needed = piece_value - room;
    if (value_2 + (SquareIsPromote[ex.to] ? ValueQueen - ValuePawn : 0) < needed) return false;
    exchange_answer(&ex, move, board);
    return see_rec_at_least(&ex, me, value_2, needed);
}
