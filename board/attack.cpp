// Attack tables and queries. Per square difference the tables say which
// kinds of men can attack across it and along which unit step; the hottest
// queries find the men that could from the board's sets of each kind and
// test the squares in between as a set, the others walk them.

#include "attack.h"

// Builds lookup tables in attack_init and answers from them who attacks a square, who is pinned,
// who gives check and which men bear on a king. attack_init must run before the queries, as its
// later steps read what its earlier ones wrote. The queries take their candidates from the reach
// tables and the board's sets of each kind, then test the squares between as one bit set. They
// also read the board's squares and piece lists, so these must agree with the sets.
int DeltaIncLine[DeltaNb];
int DeltaIncAll[DeltaNb];
int DeltaMask[DeltaNb];
int IncMask[IncNb];
int PieceCode[256];
int PieceDeltaSize[4][256];
int PieceDeltaDelta[4][256][4];
king_ways_t KingWays[64][4][64];
uint64_t KingWaysFrom[64][4];
uint64_t LineRay[64][8];
uint64_t KnightReach[64];
uint64_t KingReach[64];
uint64_t BishopReach[64];
uint64_t RookReach[64];
int IncDir[IncNb];

static void add_delta_bits(int delta, int bits) { DeltaMask[DeltaBias + delta] |= bits; }

// The list of steps ends at a zero. Seven steps is the longest line on the board, so a step of 16
// fills the differences 16, 32 and so on up to 112, each mapped back to 16.
static void init_slider_lines(const int incs[], int bit) {
    for (int dir = 0; incs[dir] != 0; dir++) {
        const int inc = incs[dir];
        IncMask[IncBias + inc] |= bit;
        for (int dist = 1; dist < 8; dist++) {
            const int delta = inc * dist;
            DeltaIncLine[DeltaBias + delta] = inc;
            DeltaIncAll[DeltaBias + delta] = inc;
            add_delta_bits(delta, bit);
        }
    }
}

// The same difference between squares arises from many pairs, so a target found before is skipped.
static void add_king_zone_target(int code, int delta, int target) {
    int* size = &PieceDeltaSize[code][DeltaBias + delta];
    int* list = PieceDeltaDelta[code][DeltaBias + delta];
    for (int i = 0; i < *size; i++) {
        if (list[i] == target) return;
    }
    // A third target is dropped. With four zeroed slots and at most two filled, a zero follows the
    // last entry, and piece_attack_king relies on it to stop.
    if (*size < 2) list[(*size)++] = target;
}

// For each difference from man to king, collects the offsets that bring the man next to the king
// on an empty board. A slider's entry is the whole offset to the first such square of a direction,
// not a unit step: for a rook on a1 and a king on e2 the difference is 20, and the walk along the
// rank stops at d1, giving 3.
static void init_king_zone() {
    for (int code = 0; code < 4; code++) {
        for (int delta = 0; delta < 256; delta++) {
            PieceDeltaSize[code][delta] = 0;
            for (int i = 0; i < 4; i++) PieceDeltaDelta[code][delta][i] = 0;
        }
    }
    static const int* const SliderIncs[4] = {nullptr, BishopInc, RookInc, QueenInc};
    for (int king_64 = 0; king_64 < 64; king_64++) {
        const int king = SquareFrom64[king_64];
        for (int from_64 = 0; from_64 < 64; from_64++) {
            const int from = SquareFrom64[from_64];
            const int delta = king - from;
            for (int dir = 0; KnightInc[dir] != 0; dir++) {
                const int to = from + KnightInc[dir];
                if (square_is_ok(to) && distance(to, king) == 1) {
                    add_king_zone_target(0, delta, KnightInc[dir]);
                }
            }
            for (int code = 1; code < 4; code++) {
                for (int dir = 0; SliderIncs[code][dir] != 0; dir++) {
                    const int inc = SliderIncs[code][dir];
                    for (int to = from + inc; square_is_ok(to); to += inc) {
                        if (distance(to, king) == 1) {
                            add_king_zone_target(code, delta, to - from);
                            break;
                        }
                    }
                }
            }
        }
    }
}

// The squares a slider steps over along `target`'s line until it comes
// within two squares of the king, or the king's square when the board ends
// first.
static uint64_t slider_way(int from, int king, int target) {
    const int step = delta_inc_line(target);
    uint64_t path = 0;
    for (int sq = from + step;; sq += step) {
        // Targets are stored by difference, so one found from other squares may lead off the board
        // from here. The king's bit then marks the way as closed, and the path gathered so far is
        // dropped.
        if (!square_is_ok(sq)) return square_bit(king);
        // The square that ends the walk stays out of the path, so a man on it does not close the
        // way; piece_attack_king tests in the same order. With the rook on a1, the king on e2 and
        // target 3, b1 is three files off and is kept, c1 is two off and ends the walk, so the
        // path is b1 alone.
        if (distance(sq, king) <= 2) return path;
        path |= square_bit(sq);
    }
}

static void init_king_ways() {
    for (int king_64 = 0; king_64 < 64; king_64++) {
        const int king = SquareFrom64[king_64];
        for (int code = 0; code < 4; code++) {
            KingWaysFrom[king_64][code] = 0;
            for (int from_64 = 0; from_64 < 64; from_64++) {
                const int from = SquareFrom64[from_64];
                king_ways_t* ways = &KingWays[king_64][code][from_64];
                // Both ways start closed, so a man with a single target keeps his second way
                // closed.
                ways->blockers[0] = ways->blockers[1] = square_bit(king);
                const int index = DeltaBias + king - from;
                for (int i = 0; i < PieceDeltaSize[code][index]; i++) {
                    const int target = PieceDeltaDelta[code][index][i];
                    if (code != 0) {
                        ways->blockers[i] = slider_way(from, king, target);
                    } else if (square_is_ok(from + target)) {
                        // One landing square on the board is enough: an empty set of blockers
                        // meets no man, so the way is open whatever the position.
                        ways->blockers[0] = 0;
                    }
                }
                // A real path stops before it reaches the king, so his bit is in both sets just
                // when neither way exists.
                if (((ways->blockers[0] & ways->blockers[1]) >> king_64 & 1) == 0) {
                    KingWaysFrom[king_64][code] |= uint64_t{1} << from_64;
                }
            }
        }
    }
}

// Steps that are not unit steps of a line keep -1 in IncDir. The choice between bishop and rook
// reach reads IncMask, which init_slider_lines must have filled.
static void init_reach() {
    for (int inc = 0; inc < IncNb; inc++) IncDir[inc] = -1;
    for (int dir = 0; dir < 8; dir++) IncDir[IncBias + QueenInc[dir]] = dir;
    for (int sq_64 = 0; sq_64 < 64; sq_64++) {
        const int from = SquareFrom64[sq_64];
        KnightReach[sq_64] = KingReach[sq_64] = BishopReach[sq_64] = RookReach[sq_64] = 0;
        for (int dir = 0; KnightInc[dir] != 0; dir++) {
            if (square_is_ok(from + KnightInc[dir])) {
                KnightReach[sq_64] |= square_bit(from + KnightInc[dir]);
            }
        }
        for (int dir = 0; dir < 8; dir++) {
            const int inc = QueenInc[dir];
            if (square_is_ok(from + inc)) KingReach[sq_64] |= square_bit(from + inc);
            LineRay[sq_64][dir] = 0;
            for (int sq = from + inc; square_is_ok(sq); sq += inc) {
                LineRay[sq_64][dir] |= square_bit(sq);
            }
            uint64_t* reach = (inc_mask(inc) & BishopBit) != 0 ? BishopReach : RookReach;
            reach[sq_64] |= LineRay[sq_64][dir];
        }
    }
}

void attack_init() {
    // The masks are built by or-ing bits in, so they must start from zero.
    for (int delta = 0; delta < DeltaNb; delta++) {
        DeltaIncLine[delta] = 0;
        DeltaIncAll[delta] = 0;
        DeltaMask[delta] = 0;
    }
    for (int inc = 0; inc < IncNb; inc++) IncMask[inc] = 0;

    // Differences run from the attacker to the attacked square, so black pawns, which move down
    // the board, have the negative ones.
    add_delta_bits(-17, BlackPawnBit);
    add_delta_bits(-15, BlackPawnBit);
    add_delta_bits(+15, WhitePawnBit);
    add_delta_bits(+17, WhitePawnBit);

    for (int dir = 0; KnightInc[dir] != 0; dir++) {
        const int inc = KnightInc[dir];
        // The jump is entered here but not in DeltaIncLine, whose zero tells line_is_empty that no
        // square lies between.
        DeltaIncAll[DeltaBias + inc] = inc;
        add_delta_bits(inc, KnightBit);
    }
    init_slider_lines(BishopInc, BishopBit);
    init_slider_lines(RookInc, RookBit);
    for (int dir = 0; KingInc[dir] != 0; dir++) add_delta_bits(KingInc[dir], KingBit);

    // Pawns, kings and other values keep -1, which is no valid index into the tables by code.
    for (int piece = 0; piece < 256; piece++) PieceCode[piece] = -1;
    PieceCode[WhiteKnight] = PieceCode[BlackKnight] = 0;
    PieceCode[WhiteBishop] = PieceCode[BlackBishop] = 1;
    PieceCode[WhiteRook] = PieceCode[BlackRook] = 2;
    PieceCode[WhiteQueen] = PieceCode[BlackQueen] = 3;

    // init_king_ways reads the target lists that init_king_zone fills, so this order must stay.
    init_king_zone();
    init_king_ways();
    init_reach();
}

// `men` must include the king's own square; without it a closed way would look open.
static bool king_way_is_open(uint64_t men, int code, int from_64, int king_64) {
    const king_ways_t& ways = KingWays[king_64][code][from_64];
    return ((men & ways.blockers[0]) == 0) | ((men & ways.blockers[1]) == 0);
}

// The sliders of one kind among `candidates` whose way to the king is open.
static uint64_t sliders_bearing(uint64_t candidates, uint64_t men, int code, int king_64) {
    uint64_t bearing = 0;
    // Each round clears the lowest set bit: 1100 and 1011 leave 1000.
    for (; candidates != 0; candidates &= candidates - 1) {
        const int from_64 = std::countr_zero(candidates);
        if (king_way_is_open(men, code, from_64, king_64)) bearing |= uint64_t{1} << from_64;
    }
    return bearing;
}

uint64_t men_bearing_on_king(const board_t* board, uint64_t men, int colour, int king) {
    const int king_64 = SquareTo64[king];
    const uint64_t* from = KingWaysFrom[king_64];
    // Within a kind, the set of colour 1 follows that of colour 0, so moving the pointer by the
    // colour lets the same kind constants serve both sides.
    const uint64_t* kinds = board->kinds + colour;
    return (kinds[Knight12] & from[0]) |
           sliders_bearing(kinds[Bishop12] & from[1], men, 1, king_64) |
           sliders_bearing(kinds[Rook12] & from[2], men, 2, king_64) |
           sliders_bearing(kinds[Queen12] & from[3], men, 3, king_64);
}

// The men between two squares on one line, as a set.
static uint64_t men_between(const board_t* board, int from, int to) {
    // The squares must differ and share a line: otherwise the step is 0 and its direction -1,
    // which is no index into LineRay. Men on the two end squares are not counted.
    return squares_between(from, to) & (board->occupied[White] | board->occupied[Black]);
}

// The sliders of `colour` on a line through `to` of their kind, blocked or
// not, by 64-square index.
static uint64_t sliders_on_lines(const board_t* board, int to, int colour) {
    const int to_64 = SquareTo64[to];
    const uint64_t* kinds = board->kinds + colour;
    // Reach on an empty board is symmetric, so the squares reached from `to` are also those from
    // which such a man reaches it.
    return (BishopReach[to_64] & (kinds[Bishop12] | kinds[Queen12])) |
           (RookReach[to_64] & (kinds[Rook12] | kinds[Queen12]));
}

bool is_attacked(const board_t* board, int to, int colour) {
    const int inc = PawnMoveInc[colour];
    const int pawn = PawnMake[colour];
    // A pawn attacks from the rank behind the target, seen from its own side: for e4 and white
    // these are d3 and f3. Beside the board's edge the lookup meets OffBoard, which matches no
    // pawn, so no range test is needed.
    if (board->squares[to - inc + 1] == pawn || board->squares[to - inc - 1] == pawn) return true;
    const int to_64 = SquareTo64[to];
    const uint64_t* kinds = board->kinds + colour;
    if (((KnightReach[to_64] & kinds[Knight12]) | (KingReach[to_64] & kinds[King12])) != 0)
        return true;
    for (uint64_t sliders = sliders_on_lines(board, to, colour); sliders != 0;
         sliders &= sliders - 1) {
        if (men_between(board, SquareFrom64[std::countr_zero(sliders)], to) == 0) return true;
    }
    return false;
}

// Squares that share no line also give true, so the answer means something only once the man is
// known to reach along that difference, as too_many_checkers checks first with pseudo_attack.
bool line_is_empty(const board_t* board, int from, int to) {
    // A knight's jump has no square between.
    if (delta_inc_line(to - from) == 0) return true;
    return men_between(board, from, to) == 0;
}

bool is_pinned(const board_t* board, int square, int colour) {
    const int king = king_square(board, colour);
    // The step points from the man to the king. It is 0 when they share no line, and also when the
    // square is the king's own.
    const int step = delta_inc_line(king - square);
    if (step == 0) return false;

    // The man beyond is looked at first: an enemy slider of the line's kind
    // there is rarer than an open line to the king, so most calls end sooner.
    const int away = IncDir[IncBias - step];
    const uint64_t beyond =
        LineRay[SquareTo64[square]][away] & (board->occupied[White] | board->occupied[Black]);
    // Without this test line_first would return the corner square, though no man stands beyond.
    if (beyond == 0) return false;
    const int piece = board->squares[SquareFrom64[line_first(beyond, away)]];
    // Opposite steps carry the same bits in IncMask, so the step toward the king serves for a
    // slider on the far side.
    if (!piece_is_colour(piece, colour_opp(colour)) || (piece & inc_mask(step)) == 0) return false;
    return men_between(board, square, king) == 0;
}

// From each enemy slider on a line of its kind through the king: one own
// man on that line, and nothing else, is pinned.
void pins_set(pins_t* pins, const board_t* board, int colour) {
    const int king = king_square(board, colour);
    int count = 0;
    for (uint64_t bits = sliders_on_lines(board, king, colour_opp(colour)); bits != 0;
         bits &= bits - 1) {
        const int from = SquareFrom64[std::countr_zero(bits)];
        const uint64_t between = men_between(board, from, king);
        // No man between means a check, not a pin; a bit left after clearing the lowest means two
        // or more men. Of two sliders in one direction from the king, the farther has the nearer
        // one between as well, so a direction yields at most one pin and the eight slots suffice.
        if (between == 0 || (between & (between - 1)) != 0 ||
            (between & board->occupied[colour]) == 0) {
            continue;
        }
        pins->square[count] = SquareFrom64[std::countr_zero(between)];
        // The step runs from the slider toward the king, the same sense as in is_pinned.
        pins->line[count] = delta_inc_line(king - from);
        count++;
    }
    pins->count = count;
}

void attack_set(attack_t* attack, const board_t* board) {
    const int me = board->side_to_move;
    const int opp = colour_opp(me);
    const int king = king_square(board, me);
    const int inc = PawnMoveInc[opp];
    const int pawn = PawnMake[opp];
    int count = 0;

    // Three men checking at once cannot come from play and are refused when
    // a position is loaded; the bound keeps the record safe regardless.
    auto add_checker = [&](int square, int direction) {
        // The record has three slots; the third is kept for the NoSquare that closes the list.
        if (count < 2) {
            attack->checker_square[count] = square;
            attack->checker_direction[count] = direction;
            count++;
        }
    };

    // Direction 0 marks a check from a pawn or knight, which has no line to follow.
    if (board->squares[king - inc + 1] == pawn) add_checker(king - inc + 1, 0);
    if (board->squares[king - inc - 1] == pawn) add_checker(king - inc - 1, 0);

    // The checking pieces, from the sets; two are put in the piece list's
    // order.
    const int king_64 = SquareTo64[king];
    const uint64_t knights = KnightReach[king_64] & board->kinds[Knight12 + opp];
    uint64_t sliders = 0;
    for (uint64_t bits = sliders_on_lines(board, king, opp); bits != 0; bits &= bits - 1) {
        if (men_between(board, SquareFrom64[std::countr_zero(bits)], king) == 0) {
            // Keeps the lowest set bit alone: 0110 gives 0010.
            sliders |= bits & (~bits + 1);
        }
    }
    // The sign is turned so that the direction leads from the king to the checker: a rook on e8
    // against a king on e1 has step -16 and is stored with +16.
    auto add_slider = [&](int from) { add_checker(from, -delta_inc_line(king - from)); };
    const uint64_t checkers = knights | sliders;
    // True for no checker or a single one, where order does not matter and the piece list need not
    // be walked.
    if ((checkers & (checkers - 1)) == 0) {
        if (knights != 0) add_checker(SquareFrom64[std::countr_zero(knights)], 0);
        if (sliders != 0) add_slider(SquareFrom64[std::countr_zero(sliders)]);
    } else {
        // Starts at index 1 because sort_piece_list puts the king at index 0.
        for (const int* ptr = &board->piece_list[opp][1]; *ptr != NoSquare; ptr++) {
            const uint64_t bit = square_bit(*ptr);
            if ((knights & bit) != 0) add_checker(*ptr, 0);
            if ((sliders & bit) != 0) add_slider(*ptr);
        }
    }

    attack->checker_count = count;
    attack->checker_square[count] = NoSquare;
    attack->checker_direction[count] = 0;
    assert(attack_is_ok(attack));
}

bool attack_is_ok(const attack_t* attack) {
    if (attack == nullptr) return false;
    // The count is checked before it serves as an index below.
    if (attack->checker_count < 0 || attack->checker_count > 2) return false;
    for (int i = 0; i < attack->checker_count; i++) {
        if (!square_is_ok(attack->checker_square[i])) return false;
        const int dir = attack->checker_direction[i];
        if (dir != 0 && !inc_is_ok(dir)) return false;
    }
    return attack->checker_square[attack->checker_count] == NoSquare &&
           attack->checker_direction[attack->checker_count] == 0;
}

// The piece must be a knight, bishop, rook or queen, since the others have code -1. It tests
// whether the man can get near the king, not whether he gives check.
bool piece_attack_king(const board_t* board, int piece, int from, int king) {
    const int code = PieceCode[piece];
    const int* targets = PieceDeltaDelta[code][DeltaBias + king - from];
    if (code == 0) {
        for (; *targets != 0; targets++) {
            // The target comes from the difference alone, so from this square it may fall off the
            // board.
            if (square_is_ok(from + *targets)) return true;
        }
        return false;
    }
    for (; *targets != 0; targets++) {
        const int step = delta_inc_line(*targets);
        for (int sq = from + step;; sq += step) {
            // Distance is tested before the square's content, so a man standing within two squares
            // of the king does not block. Farther out a man ends this way, as does the OffBoard
            // border, and the next target is tried.
            if (square_is_ok(sq) && distance(sq, king) <= 2) return true;
            if (board->squares[sq] != Empty) break;
        }
    }
    return false;
}
