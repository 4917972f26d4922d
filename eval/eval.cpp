// The evaluation driver and the terms that need the whole board: piece
// activity, king safety and passed pawns.

#include "eval.h"

#include <cstdint>
#include <initializer_list>

#include "base/option.h"
#include "board/attack.h"
#include "board/move.h"
#include "board/see.h"
#include "board/value.h"
#include "board/vector.h"
#include "material.h"
#include "pawn.h"
#include "pst.h"
#include "recog.h"

namespace {

constexpr int TempoOpening = 20, TempoEndgame = 10;

// Indexed by the number of usable targets, at most 8 for a knight, so the entries from 9 on are
// not reached.
constexpr int knight_mob_opening[16] = {-16, -12, -8, -4, 0, 4, 8, 12, 16};
constexpr int knight_mob_endgame[16] = {-16, -12, -8, -4, 0, 4, 8, 12, 16};
// Eight entries are enough because only the two forward diagonals are counted, and together they
// hold at most 7 squares.
constexpr int bishop_mob_opening[8] = {-15, -10, -5, 0, 5, 10, 15, 20};
constexpr int bishop_mob_endgame[8] = {-15, -10, -5, 0, 5, 10, 15, 20};
// Indexed by the squares reached on all four lines, 0 to 14; RookMobilityOffset is then taken off
// both phases.
constexpr int rook_mob_opening[16] = {-14, -12, -10, -8, -6, -4, -2, 0, 2, 4, 6, 8, 10, 12, 14};
constexpr int rook_mob_endgame[16] = {-28, -24, -20, -16, -12, -8, -4, 0, 4, 8, 12, 16, 20, 24, 28};
// Indexed by the number of pieces in the enemy half and multiplied by their summed weights, so
// company raises the worth of each piece. A lone rook gives 2 * 2 = 4, a rook and a queen (2 + 4)
// * 5 = 30.
constexpr int SSpaceWeight[16] = {0, 2, 5, 8, 12, 15, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20};
constexpr int RookMobilityOffset = 10;

// clang-format off
constexpr int KnightOutpostMatrix[2][64] = {
    {
        0, 0, 0, 0,  0,  0, 0, 0, // rank 1
        0, 0, 0, 0,  0,  0, 0, 0, //
        0, 0, 0, 0,  0,  0, 0, 0, //
        0, 2, 5, 10, 10, 5, 2, 0, // rank 4
        0, 2, 5, 10, 10, 5, 2, 0, //
        0, 0, 4, 5,  5,  4, 0, 0, // rank 6
        0, 0, 0, 0,  0,  0, 0, 0, //
        0, 0, 0, 0,  0,  0, 0, 0, // rank 8
    },
    {
        0, 0, 0, 0,  0,  0, 0, 0, // rank 1
        0, 0, 0, 0,  0,  0, 0, 0, //
        0, 0, 4, 5,  5,  4, 0, 0, // rank 3
        0, 2, 5, 10, 10, 5, 2, 0, //
        0, 2, 5, 10, 10, 5, 2, 0, // rank 5
        0, 0, 0, 0,  0,  0, 0, 0, //
        0, 0, 0, 0,  0,  0, 0, 0, //
        0, 0, 0, 0,  0,  0, 0, 0, // rank 8
    },
};

// clang-format on
constexpr int PawnShelterFront[7] = {72, 70, 64, 54, 40, 22, 0};
// The three shelter tables are penalties indexed by 11 minus the rank of the nearest own pawn. A
// pawn on its second rank (5) gives index 6 and no penalty, one on the third gives index 5, and
// rank value 11 gives the largest penalty.
constexpr int PawnShelterOpenSide[7] = {36, 35, 32, 26, 18, 14, 0};
constexpr int PawnShelterClosedSide[7] = {36, 35, 32, 27, 19, 9, 0};
// Share of the attack that counts, in 256ths, by number of attackers. A single attacker counts for
// nothing, two for half, and ten or more for the whole.
constexpr int KingAttackWeight[16] = {0,   0,   128, 192, 224, 240, 248, 252,
                                      254, 255, 256, 256, 256, 256, 256, 256};
// Stands in for a shelter penalty of exactly 0, so even a king behind unmoved pawns carries a
// small one.
constexpr int ShelterPerfect = 11;

// Endgame base values of a passed pawn, before the king distances are added and the rank scales
// the sum.
constexpr int UnstoppablePasser = 920;
constexpr int BlockedPasser = 120;
constexpr int FreePasser = 180;

// Points for the two phases, kept apart until blend() mixes them.
struct score_t {
    int opening = 0;
    int endgame = 0;
    void add(int op, int eg) { opening += op, endgame += eg; }
};

// ---- patterns ------------------------------------------------------------

bool on(const board_t* board, int square, int piece) { return board->squares[square] == piece; }
bool occupied(const board_t* board, int square) { return board->squares[square] != Empty; }

// One pattern: both men must stand on their squares. The value is signed from White's side, so a
// trapped white bishop is negative and a trapped black one positive.
struct trap_t {
    int bishop_square;
    int bishop;
    int pawn_square;
    int pawn;
    int value;
};

// A bishop shut in by an enemy pawn, and a bishop behind its own pawn on
// d2/e2 (or d7/e7) with the square ahead taken.
constexpr trap_t BishopTraps[12] = {
    {A7, WhiteBishop, B6, BlackPawn, -100}, {B8, WhiteBishop, C7, BlackPawn, -100},
    {H7, WhiteBishop, G6, BlackPawn, -100}, {G8, WhiteBishop, F7, BlackPawn, -100},
    {A2, BlackBishop, B3, WhitePawn, +100}, {B1, BlackBishop, C2, WhitePawn, +100},
    {H2, BlackBishop, G3, WhitePawn, +100}, {G1, BlackBishop, F2, WhitePawn, +100},
    {A6, WhiteBishop, B5, BlackPawn, -50},  {H6, WhiteBishop, G5, BlackPawn, -50},
    {A3, BlackBishop, B4, WhitePawn, +50},  {H3, BlackBishop, G4, WhitePawn, +50},
};

// The man on blocked_square may be of either colour; what matters is that the pawn cannot step
// forward and open the bishop's diagonal.
struct blocked_bishop_t {
    int pawn_square;
    int pawn;
    int blocked_square;
    int bishop_square;
    int bishop;
    int value;
};

constexpr blocked_bishop_t BlockedBishops[4] = {
    {D2, WhitePawn, D3, C1, WhiteBishop, -50},
    {E2, WhitePawn, E3, F1, WhiteBishop, -50},
    {D7, BlackPawn, D6, C8, BlackBishop, +50},
    {E7, BlackPawn, E6, F8, BlackBishop, +50},
};

// The king may stand on either of its squares and the rook on any of its three. The king's second
// square is also a rook square, which matters when the king is on the first one.
struct trapped_rook_t {
    int king_squares[2];
    int rook_squares[3];
    int king;
    int rook;
    int value;
};

// A rook shut in by its own uncastled king.
constexpr trapped_rook_t TrappedRooks[4] = {
    {{C1, B1}, {A1, A2, B1}, WhiteKing, WhiteRook, -50},
    {{F1, G1}, {H1, H2, G1}, WhiteKing, WhiteRook, -50},
    {{C8, B8}, {A8, A7, B8}, BlackKing, BlackRook, +50},
    {{F8, G8}, {H8, H7, G8}, BlackKing, BlackRook, +50},
};

// Each side's own patterns, from its own point of view (the tables hold
// White's).
void patterns(const board_t* board, score_t own[ColourNb]) {
    own[White] = own[Black] = score_t{};
    const auto add = [own](int piece, int op, int eg) {
        const int sign = piece_colour(piece) == White ? 1 : -1;
        own[piece_colour(piece)].add(sign * op, sign * eg);
    };
    for (const trap_t& t : BishopTraps) {
        if (on(board, t.bishop_square, t.bishop) && on(board, t.pawn_square, t.pawn)) {
            add(t.bishop, t.value, t.value);
        }
    }
    for (const blocked_bishop_t& b : BlockedBishops) {
        if (on(board, b.pawn_square, b.pawn) && occupied(board, b.blocked_square) &&
            on(board, b.bishop_square, b.bishop)) {
            add(b.bishop, b.value, 0);
        }
    }
    for (const trapped_rook_t& r : TrappedRooks) {
        // The king's square is known: the rook's squares are read only when
        // the king stands beside them.
        const int king = king_square(board, piece_colour(r.king));
        if (king != r.king_squares[0] && king != r.king_squares[1]) continue;
        if (on(board, r.rook_squares[0], r.rook) || on(board, r.rook_squares[1], r.rook) ||
            on(board, r.rook_squares[2], r.rook)) {
            add(r.rook, r.value, 0);
        }
    }
}

// ---- piece activity ------------------------------------------------------

bool attacked_by_pawn(const board_t* board, int square, int colour) {
    // A pawn of `colour` attacks `square` from behind it, seen from that colour.
    // Both squares are read and compared without a branch: which one holds
    // the pawn, if any, is hard to predict.
    const int inc = PawnMoveInc[colour];
    const int pawn = PawnMake[colour];
    // For a white pawn attacking e4 (0x78) this reads d3 (0x67) and f3 (0x69). The square may
    // itself lie off the board, as a knight's target can: the wide border keeps both reads inside
    // the array.
    return (board->squares[square - inc - 1] == pawn) | (board->squares[square - inc + 1] == pawn);
}

// The lines of the sliders, walked without a loop: a walk that stops at the
// first man is hard to predict, so the first man on a line is found by a bit
// scan of the board's occupied squares (LineRay's directions).
//
// Per square and direction, the bit of the square a scan stops at when no
// man stands on the line: its last square, or the square itself when the
// line leaves the board at once.
uint64_t LineEnd[64][8];

// The squares along the line up to its first man, that man included unless
// he is one of the side's own pawns or its king (`fixed`): the walk's count
// (MobUnit). A line whose squares are all empty stops on its last square,
// which then counts; a line that leaves the board at once stops on the
// slider's own square: no step. All by 64-square indexes: along a rank the
// steps are the index difference, along any other line the rank difference.
template <int Dir> int line_mobility(uint64_t men, uint64_t fixed, int sq_64) {
    const int to_64 = line_first((LineRay[sq_64][Dir] & men) | LineEnd[sq_64][Dir], Dir);
    constexpr bool along_rank = Dir == inc_dir(-1) || Dir == inc_dir(+1);
    const int steps = along_rank ? to_64 - sq_64 : (to_64 >> 3) - (sq_64 >> 3);
    return (Dir >= 4 ? steps : -steps) - static_cast<int>((fixed >> to_64) & 1);
}

// The men of a set, counted without a loop (the programs need not have a
// population-count instruction).
int set_count(uint64_t set) {
    set -= (set >> 1) & 0x5555555555555555;
    set = (set & 0x3333333333333333) + ((set >> 2) & 0x3333333333333333);
    set = (set + (set >> 4)) & 0x0f0f0f0f0f0f0f0f;
    return static_cast<int>((set * 0x0101010101010101) >> 56);
}

// A line's last square is the first of its squares in the opposite direction
// (QueenInc lists opposite steps at mirrored places: 7 - dir).
void line_init() {
    for (int sq_64 = 0; sq_64 < 64; sq_64++) {
        for (int dir = 0; dir < 8; dir++) {
            const uint64_t ray = LineRay[sq_64][dir];
            const int last = ray == 0 ? sq_64 : line_first(ray, 7 - dir);
            LineEnd[sq_64][dir] = uint64_t{1} << last;
        }
    }
}

// Rewards a knight on a listed square that no enemy pawn attacks now and at least one own pawn
// protects. A second protector adds half the base, and the enemy pawn count scales the result.
// Base 10 with two protectors gives 15, which becomes 15 * 14 / 10 = 21 against eight pawns and 15
// * 6 / 10 = 9 against none.
int knight_outpost(const board_t* board, int sq, int me, int opp) {
    const int base = KnightOutpostMatrix[me][SquareTo64[sq]];
    if (base == 0 || attacked_by_pawn(board, sq, opp)) return 0;
    const int inc = PawnMoveInc[me];
    const int pawn = PawnMake[me];
    const int protectors =
        (board->squares[sq - inc - 1] == pawn) + (board->squares[sq - inc + 1] == pawn);
    int outpost = 0;
    if (protectors == 1) outpost = base;
    if (protectors == 2) outpost = base + base / 2;
    if (outpost > 0) outpost = outpost * (board->pawn_count[opp] + 6) / 10;
    return outpost;
}

// By colour at compile time: the pawn directions and the tables of the side
// become constants, and so do the bishops' forward diagonals and the
// direction in which the enemy pawns attack.
template <int Me>
score_t activity(const board_t* board, const material_info_t* mat, const pawn_info_t* pawn,
                 uint64_t men) {
    constexpr int me = Me;
    const int opp = colour_opp(me);
    const int opp_king = king_square(board, opp);
    score_t score;
    int space_count = 0, space_weight = 0;
    // The seventh rank counts while enemy pawns stand on it or it confines
    // the enemy king; that holds for every piece or for none.
    const bool seventh_counts = (pawn->pawn_flags[opp] & SecondRankPawnFlag) != 0 ||
                                square_rank_relative(opp_king, me) > Rank6;

    // The squares no knight or slider of the side counts: those of its own
    // pawns and king, and for a knight those the enemy pawns attack.
    const uint64_t fixed = board->kinds[Pawn12 + me] | board->kinds[King12 + me];
    const uint64_t knight_squares =
        ~(fixed | pawn_attacks<colour_opp(Me)>(board->kinds[Pawn12 + opp]));

    for (const int* ptr = &board->piece_list[me][1]; *ptr != NoSquare; ptr++) {
        const int sq = *ptr;
        const int sq_64 = SquareTo64[sq];
        const int piece = board->squares[sq];
        const int rank = square_rank_relative(sq, me);
        const bool enemy_half = rank >= Rank5;
        const bool seventh = rank == Rank7 && seventh_counts;
        if (piece_is_knight(piece)) {
            const int mob = set_count(KnightReach[sq_64] & knight_squares);
            score.add(knight_mob_opening[mob], knight_mob_endgame[mob]);
            score.add(knight_outpost(board, sq, me, opp), 0);
            if (enemy_half) space_count++, space_weight += 1;
        } else if (piece_is_bishop(piece)) {
            constexpr int left = me == White ? inc_dir(+15) : inc_dir(-17);
            constexpr int right = me == White ? inc_dir(+17) : inc_dir(-15);
            const int mob =
                line_mobility<left>(men, fixed, sq_64) + line_mobility<right>(men, fixed, sq_64);
            score.add(bishop_mob_opening[mob], bishop_mob_endgame[mob]);
            if (enemy_half) space_count++, space_weight += 1;
        } else if (piece_is_rook(piece)) {
            const int mob = line_mobility<inc_dir(+16)>(men, fixed, sq_64) +
                            line_mobility<inc_dir(-16)>(men, fixed, sq_64) +
                            line_mobility<inc_dir(-1)>(men, fixed, sq_64) +
                            line_mobility<inc_dir(+1)>(men, fixed, sq_64);
            score.add(rook_mob_opening[mob] - RookMobilityOffset,
                      rook_mob_endgame[mob] - RookMobilityOffset);
            const int file = square_file(sq);
            if (board->pawn_file_bits[me][file] == 0) {
                score.add(10, 10);
                if (board->pawn_file_bits[opp][file] == 0) score.add(10, 10);
                if ((mat->side_flags[opp] & KingSafetyFlag) != 0) {
                    const int king_file = square_file(opp_king);
                    const int gap = file > king_file ? file - king_file : king_file - file;
                    if (gap <= 1) score.add(10, 0);
                    if (gap == 0) score.add(10, 0);
                }
            }
            if (seventh) score.add(20, 40);
            if (enemy_half) space_count++, space_weight += 2;
        } else if (piece_is_queen(piece)) {
            if (seventh) score.add(10, 20);
            if (enemy_half) space_count++, space_weight += 4;
        }
    }
    score.add(space_weight * SSpaceWeight[space_count], 0);
    return score;
}

// ---- king safety ---------------------------------------------------------

int shelter_file(const int own[], int file, int mask, const int table[]) {
    // The mask drops pawns behind the king, so the first remaining bit is the nearest pawn level
    // with it or ahead of it.
    return table[11 - BitFirst[own[file] & mask]];
}

// The storm of an enemy file by its pawn bits: its most advanced pawn on
// its fourth, fifth or sixth rank gives 10, 20 or 30. A table, since the
// files around a king are looked up a dozen times per evaluation.
int StormOfFile[256];

// Pawn bits are ranks seen from the pawn's own side, so the last bit is the most advanced pawn.
// Only that pawn decides: an enemy pawn on its fifth rank gives 20 whatever stands behind it.
int storm_of_bits(int bits) {
    switch (BitLast[bits]) {
        case Rank4: return 10;
        case Rank5: return 20;
        case Rank6: return 30;
        default: return 0;
    }
}

int storm_file(const board_t* board, int file, int me) {
    return StormOfFile[board->pawn_file_bits[colour_opp(me)][file]];
}

// The a and h files have a single neighbour, so the storm there reaches at most 60, against 90
// elsewhere.
int storm_around(const board_t* board, int file, int me) {
    int storm = storm_file(board, file, me);
    if (file != FileA) storm += storm_file(board, file - 1, me);
    if (file != FileH) storm += storm_file(board, file + 1, me);
    return storm;
}

// The shelter of a king square by its own pawns alone, without the storm.
int pawn_shelter(const board_t* board, int square, int colour) {
    const int file = square_file(square);
    // Ranks are relative to the king's colour, as the pawn bits are, so one mask and one set of
    // tables serve both sides.
    const int mask = BitGE[square_rank_relative(square, colour)];
    const int* own = board->pawn_file_bits[colour];
    int penalty = shelter_file(own, file, mask, PawnShelterFront);
    // The neighbour towards the centre uses the open-side table and the one towards the edge the
    // closed-side table. On the d and e files both neighbours count as closed, and on the a and h
    // files the only neighbour counts as open.
    switch (file) {
        case FileA: penalty += shelter_file(own, FileB, mask, PawnShelterOpenSide); break;
        case FileB:
        case FileC:
            penalty += shelter_file(own, file - 1, mask, PawnShelterClosedSide) +
                       shelter_file(own, file + 1, mask, PawnShelterOpenSide);
            break;
        case FileD:
        case FileE:
            penalty += shelter_file(own, file - 1, mask, PawnShelterClosedSide) +
                       shelter_file(own, file + 1, mask, PawnShelterClosedSide);
            break;
        case FileF:
        case FileG:
            penalty += shelter_file(own, file - 1, mask, PawnShelterOpenSide) +
                       shelter_file(own, file + 1, mask, PawnShelterClosedSide);
            break;
        default: penalty += shelter_file(own, FileG, mask, PawnShelterOpenSide); break;
    }
    // With its own pawns still on their second rank in front and beside it, the king's sum is 0,
    // and ShelterPerfect is returned in its place.
    return penalty == 0 ? ShelterPerfect : penalty;
}

// By colour at compile time, as the activity.
template <int Me> int king_safety(const board_t* board, const material_info_t* mat, uint64_t men) {
    constexpr int me = Me;
    if ((mat->side_flags[me] & KingSafetyFlag) == 0) return 0;
    const int opp = colour_opp(me);
    const int king = king_square(board, me);

    // The storm of the king's files counts in its own square's shelter and
    // once more on its own.
    const int storm = storm_around(board, square_file(king), me);
    const int s0 = pawn_shelter(board, king, me) + storm;
    int best = s0;
    const int flags = board->castle_flags;
    const int king_side = me == White ? FlagsWhiteKingCastle : FlagsBlackKingCastle;
    const int queen_side = me == White ? FlagsWhiteQueenCastle : FlagsBlackQueenCastle;
    if ((flags & king_side) != 0) {
        const int shelter = shelter_square(board, me == White ? G1 : G8, me);
        if (shelter < best) best = shelter;
    }
    if ((flags & queen_side) != 0) {
        const int shelter = shelter_square(board, me == White ? B1 : B8, me);
        if (shelter < best) best = shelter;
    }
    int penalty = (s0 + best) / 2;
    penalty += storm;
    int score = -penalty;

    // The units: a minor one, a rook two, a queen four.
    const uint64_t bearing = men_bearing_on_king(board, men, opp, king);
    const uint64_t heavy = bearing & (board->kinds[Rook12 + opp] | board->kinds[Queen12 + opp]);
    const int attackers = set_count(bearing);
    const int units =
        attackers + set_count(heavy) + 2 * set_count(bearing & board->kinds[Queen12 + opp]);
    score -= units * 20 * KingAttackWeight[attackers] / 256;
    return score;
}

// ---- passed pawns --------------------------------------------------------

bool man_ahead_on_file(const board_t* board, int me, int file, int rank) {
    // Starts at entry 0 so that the king is included: it too can stand in the way of its own pawn.
    for (const int* ptr = board->piece_list[me]; *ptr != NoSquare; ptr++) {
        if (square_file(*ptr) == file && square_rank_relative(*ptr, me) > rank) return true;
    }
    return false;
}

bool unstoppable(const board_t* board, int me, int sq, int rank, int prom) {
    const int opp = colour_opp(me);
    const int file = square_file(sq);
    const int my_king = king_square(board, me);
    const int opp_king = king_square(board, opp);
    if (!man_ahead_on_file(board, me, file, rank)) {
        // A pawn on its second rank can move two squares at once, so its race is counted from one
        // square further on.
        const int start = rank == Rank2 ? sq + PawnMoveInc[me] : sq;
        // The defending king gains a move when it is its side's turn.
        const int tempo = board->side_to_move == opp ? 1 : 0;
        // A king step and a pawn step each cover one square, so the race is a comparison of
        // distances. A pawn on e5 is 3 from e8: with the enemy king to move, that king must be
        // more than 4 away for the pawn to get home.
        if (distance(opp_king, prom) > distance(start, prom) + tempo) return true;
    }
    // The own king escorts the pawn home, unless it blocks a rook pawn.
    return distance(my_king, prom) <= 1 && distance(my_king, sq) <= 1 &&
           !(square_file(my_king) == file && (file == FileA || file == FileH));
}

// No piece of `Colour` stands where he could take on a passed pawn's stop
// square on an empty board, nor behind a man on its lines: no exchange can
// start there, and the step onto it holds. Most steps are decided so,
// without building the exchange. No enemy pawn can take there: he would
// stand beside the passed pawn's file further up, and it would not be
// passed.
template <int Colour> bool nothing_reaches(const board_t* board, int square) {
    const int sq_64 = SquareTo64[square];
    const uint64_t* kinds = board->kinds + Colour;
    const uint64_t reach = (KnightReach[sq_64] & kinds[Knight12]) |
                           (BishopReach[sq_64] & (kinds[Bishop12] | kinds[Queen12])) |
                           (RookReach[sq_64] & (kinds[Rook12] | kinds[Queen12])) |
                           (KingReach[sq_64] & kinds[King12]);
    return reach == 0;
}

// By colour at compile time, as the activity.
template <int Me> score_t passed_pawns(const board_t* board, const pawn_info_t* pawn) {
    constexpr int me = Me;
    const int opp = colour_opp(me);
    score_t score;
    for (int bits = pawn->passed_files[me]; bits != 0; bits &= bits - 1) {
        const int file = BitFirst[bits & -bits];
        const int rank = BitLast[board->pawn_file_bits[me][file]];
        const int sq = square_make(file, rank ^ RankMask[me]);
        const int ahead = sq + PawnMoveInc[me];
        const int prom = PromoteRank[me] | file;

        score.add(quad(10, 70, rank), 0);
        score.add(0, 20);
        // The endgame bonus below grows with the rank and is nothing this
        // far back: the exchange and the kings need not be looked at.
        if (quad_is_low(rank)) continue;
        int value = 0;
        if (board->piece_count[opp] == 1 && unstoppable(board, me, sq, rank, prom)) {
            value = UnstoppablePasser;
        } else if (board->squares[ahead] != Empty ||
                   (!nothing_reaches<colour_opp(Me)>(board, ahead) &&
                    !see_at_least(move_make(sq, ahead), board, 0))) {
            value = BlockedPasser;
        } else {
            value = FreePasser;
        }
        value += 20 * distance(ahead, king_square(board, opp)) -
                 5 * distance(ahead, king_square(board, me));
        if (value > 0) score.add(0, quad(0, value, rank));
    }
    return score;
}

// ---- driver --------------------------------------------------------------

int clamp_eval(int value, int bound) {
    if (value > bound) return bound;
    if (value < -bound) return -bound;
    return value;
}

int blend(int opening, int endgame, int phase) {
    // Phase 0 is pure opening and 256 pure endgame. With opening 40, endgame 100 and phase 64 the
    // result is (40 * 192 + 100 * 64) / 256 = 55.
    return (opening * (256 - phase) + endgame * phase) / 256;
}

// Decides whether the terms still to come could matter. It blends the sums so far, turns them to
// the side to move, as alpha and beta are, and sets *value only when it returns true.
bool lazy_exit(const board_t* board, int opening, int endgame, int phase, int alpha, int beta,
               const eval_settings_t* settings, int margin, int* value) {
    // With few men on either side the estimate is not used, and the full evaluation, including the
    // material scale, always runs.
    if (!settings->lazy || board->piece_count[White] <= 3 || board->piece_count[Black] <= 3)
        return false;
    int v = blend(opening, endgame, phase);
    if (board->side_to_move == Black) v = -v;
    // The margin stands for the most the remaining terms are expected to change. With beta 50 and
    // a margin of 200, a score of 260 exits because 60 is still at or above beta.
    if (v - margin >= beta || v + margin <= alpha) {
        // Unscaled, but never outside the score scale: only extreme weights
        // can carry it there, and no static score may look like a mate.
        *value = clamp_eval(v, settings->bound);
        return true;
    }
    return false;
}

// A bishop ending with the bishops on squares of opposite colours.
bool opposite_bishops(const board_t* board, const material_info_t* mat) {
    if ((mat->draw_flags & BishopEndingFlag) == 0) return false;
    const int a = board->piece_list[White][1], b = board->piece_list[Black][1];
    // The lowest bit of file XOR rank is a square's colour, so the combined XOR is 1 exactly when
    // the two bishops stand on different colours. Entry 1 of each list is the bishop, since the
    // material flag was tested first.
    return ((a ^ (a >> 4) ^ b ^ (b >> 4)) & 1) != 0;
}

// The weight is in 256ths and applies to the difference: (40 - 10) * 128 / 256 = 15.
int weighted(int white, int black, int weight) { return (white - black) * weight / 256; }

// The running sums of one evaluation and the record the explanation tool
// reads of its terms. The search evaluates without a record (Explain
// false): every note then compiles away.
template <bool Explain> struct sums_t {
    // Null when Explain is false; each access sits behind if constexpr, so the pointer is never
    // followed then.
    eval_terms_t* terms;
    int opening = 0;
    int endgame = 0;

    explicit sums_t(eval_terms_t* record) : terms(record) {
        if constexpr (Explain) *terms = eval_terms_t{};
    }
    void add(int (eval_terms_t::*term)[2], int op, int eg) {
        opening += op, endgame += eg;
        if constexpr (Explain) (terms->*term)[0] = op, (terms->*term)[1] = eg;
    }
    void note(int eval_terms_t::*field, int value) {
        if constexpr (Explain) terms->*field = value;
    }
    void note_scale(const int scale[2]) {
        if constexpr (Explain) terms->scale[0] = scale[0], terms->scale[1] = scale[1];
    }
    int result(int value) {
        note(&eval_terms_t::value, value);
        return value;
    }
    // Each side's own part of a row, its own point of view.
    void sides(eval_row_t row, int white_op, int white_eg, int black_op, int black_eg) {
        if constexpr (Explain) {
            terms->sides[row][White][0] = white_op, terms->sides[row][White][1] = white_eg;
            terms->sides[row][Black][0] = black_op, terms->sides[row][Black][1] = black_eg;
            terms->evaluated[row] = true;
        }
    }
    void sides(eval_row_t row, const int white[2], const int black[2]) {
        sides(row, white[0], white[1], black[0], black[1]);
    }
    void sides(eval_row_t row, score_t white, score_t black, int weight) {
        sides(row, white.opening * weight / 256, white.endgame * weight / 256,
              black.opening * weight / 256, black.endgame * weight / 256);
    }
};

// Each side's own piece-square sum (the table is White's point of view).
void pst_sides(const board_t* board, int own[ColourNb][2]) {
    for (int colour = 0; colour < ColourNb; colour++) {
        const int sign = colour == White ? 1 : -1;
        own[colour][0] = own[colour][1] = 0;
        for (const int* list : {board->piece_list[colour], board->pawn_list[colour]}) {
            for (const int* sq = list; *sq != NoSquare; sq++) {
                own[colour][0] += sign * pst_value(board->squares[*sq], *sq, Opening);
                own[colour][1] += sign * pst_value(board->squares[*sq], *sq, Endgame);
            }
        }
    }
}

// The sides of the rows that need work of their own: only the explanation
// computes them.
template <bool Explain>
void material_and_pst_sides(const board_t* board, const eval_settings_t* settings,
                            sums_t<Explain>* sums) {
    if constexpr (Explain) {
        int white[2], black[2];
        material_side_scores(board, White, &settings->material, white);
        material_side_scores(board, Black, &settings->material, black);
        sums->sides(RowMaterial, white, black);
        int pst[ColourNb][2];
        pst_sides(board, pst);
        sums->sides(RowPst, pst[White], pst[Black]);
    }
}

template <bool Explain>
void pawn_sides(const board_t* board, const eval_settings_t* settings, sums_t<Explain>* sums) {
    if constexpr (Explain) {
        int white[2], black[2];
        pawn_side_scores(board, White, settings->pawn_structure, white);
        pawn_side_scores(board, Black, settings->pawn_structure, black);
        sums->sides(RowPawn, white, black);
    }
}

template <bool Explain>
int evaluate(const board_t* board, int alpha, int beta, eval_state_t* state, eval_terms_t* terms) {
    const eval_settings_t* settings = &state->settings;
    pawn_prefetch(board, &state->pawns);
    material_info_t mat;
    material_get_info(&mat, board, &state->materials, &settings->material);
    // The pawn record is a table probe, often a cache miss, and the first
    // lazy exit comes before the pawn terms: it is read after that exit
    // unless the draw rules of this material need it sooner.
    pawn_info_t pawn{};
    const bool pawns_first = recog_scale_reads_pawns(&mat);
    if (pawns_first) pawn_get_info(&pawn, board, &state->pawns, settings->pawn_structure);
    sums_t<Explain> sums(terms);
    sums.add(&eval_terms_t::material, mat.opening, mat.endgame);
    sums.add(&eval_terms_t::pst, board->pst_opening, board->pst_endgame);
    material_and_pst_sides(board, settings, &sums);
    const int phase = mat.phase;
    sums.note(&eval_terms_t::phase, phase);

    int scale[2] = {mat.scale[White], mat.scale[Black]};
    recog_scale(board, &mat, &pawn, scale);
    for (int c = 0; c < ColourNb; c++) {
        if (scale[c] > mat.scale[c]) scale[c] = mat.scale[c];
    }
    sums.note_scale(scale);
    if (scale[White] == 0 && scale[Black] == 0) return sums.result(0);

    const int tempo = board->side_to_move == White ? 1 : -1;
    sums.add(&eval_terms_t::tempo, tempo * TempoOpening, tempo * TempoEndgame);
    sums.sides(RowTempo, tempo > 0 ? TempoOpening : 0, tempo > 0 ? TempoEndgame : 0,
               tempo < 0 ? TempoOpening : 0, tempo < 0 ? TempoEndgame : 0);
    score_t pattern[ColourNb];
    patterns(board, pattern);
    sums.add(&eval_terms_t::pattern, pattern[White].opening - pattern[Black].opening,
             pattern[White].endgame - pattern[Black].endgame);
    sums.sides(RowPattern, pattern[White], pattern[Black], 256);

    int value;
    if (lazy_exit(board, sums.opening, sums.endgame, phase, alpha, beta, settings,
                  settings->lazy_margin, &value)) {
        sums.note(&eval_terms_t::lazy_exit, 1);
        return sums.result(value);
    }

    if (!pawns_first) pawn_get_info(&pawn, board, &state->pawns, settings->pawn_structure);
    sums.add(&eval_terms_t::pawn, pawn.opening, pawn.endgame);
    pawn_sides(board, settings, &sums);
    const uint64_t men = board->occupied[White] | board->occupied[Black];
    const int white_king = king_safety<White>(board, &mat, men);
    const int black_king = king_safety<Black>(board, &mat, men);
    sums.add(&eval_terms_t::king, weighted(white_king, black_king, settings->king_safety), 0);
    sums.sides(RowKing, {white_king, 0}, {black_king, 0}, settings->king_safety);
    const score_t white_passed = passed_pawns<White>(board, &pawn);
    const score_t black_passed = passed_pawns<Black>(board, &pawn);
    sums.add(&eval_terms_t::passed,
             weighted(white_passed.opening, black_passed.opening, settings->passed_pawns),
             weighted(white_passed.endgame, black_passed.endgame, settings->passed_pawns));
    sums.sides(RowPassed, white_passed, black_passed, settings->passed_pawns);

    if (lazy_exit(board, sums.opening, sums.endgame, phase, alpha, beta, settings,
                  settings->lazy_mobility_margin, &value)) {
        sums.note(&eval_terms_t::lazy_exit, 2);
        return sums.result(value);
    }

    const score_t white_activity = activity<White>(board, &mat, &pawn, men);
    const score_t black_activity = activity<Black>(board, &mat, &pawn, men);
    sums.add(&eval_terms_t::activity,
             weighted(white_activity.opening, black_activity.opening, settings->piece_activity),
             weighted(white_activity.endgame, black_activity.endgame, settings->piece_activity));
    sums.sides(RowActivity, white_activity, black_activity, settings->piece_activity);

    value = blend(sums.opening, sums.endgame, phase);
    sums.note(&eval_terms_t::blended, value);

    if (opposite_bishops(board, &mat)) {
        for (int& s : scale) {
            if (s == 16) s = 8;
        }
        sums.note_scale(scale);
    }
    if (value > 0) value = value * scale[White] / 16;
    if (value < 0) value = value * scale[Black] / 16;
    value = clamp_eval(value, settings->bound);
    return sums.result(board->side_to_move == White ? value : -value);
}

} // namespace

// Copies the options into the state's settings, which is where the evaluation reads them. An
// option changed later has no effect until this is called again.
void eval_settings_read(eval_settings_t* settings) {
    material_weights_read(&settings->material);
    settings->pawn_structure = option_get_weight("Pawn Structure");
    settings->piece_activity = option_get_weight("Piece Activity");
    settings->king_safety = option_get_weight("King Safety");
    settings->passed_pawns = option_get_weight("Passed Pawns");
    settings->lazy = option_get_bool("Vireo Lazy Eval");
    settings->lazy_margin = option_get_int("Vireo Lazy Eval Margin");
    settings->lazy_mobility_margin = option_get_int("Vireo Lazy Eval Mobility Margin");
    // value_is_mate() tests strictly beyond this limit, so a score clamped to it is still not
    // taken for a mate.
    settings->bound = ValueEvalLimit;
}

void eval_init() {
    for (int bits = 0; bits < 256; bits++) StormOfFile[bits] = storm_of_bits(bits);
    line_init();
}

// Both sizes must be powers of two, since the cache finds a slot by masking the key. The settings
// are not touched and have to be read separately.
void eval_state_alloc(eval_state_t* state) {
    cache_alloc(&state->pawns, PawnCacheSize);
    cache_alloc(&state->materials, MaterialCacheSize);
}

void eval_state_free(eval_state_t* state) {
    cache_free(&state->pawns);
    cache_free(&state->materials);
}

void eval_state_clear(eval_state_t* state) {
    cache_clear(&state->pawns);
    cache_clear(&state->materials);
}

// The result is from the side to move. After a lazy exit it is only an estimate, good enough to
// place the score outside alpha and beta.
int eval(const board_t* board, int alpha, int beta, eval_state_t* state) {
    return evaluate<false>(board, alpha, beta, state, nullptr);
}

// The full score range as window keeps the lazy exits out of the way with ordinary margins, so the
// record covers the terms the search may skip.
int eval_explain(const board_t* board, eval_state_t* state, eval_terms_t* terms) {
    return evaluate<true>(board, -ValueMate, ValueMate, state, terms);
}

// The whole penalty of a king on this square, pawns and storm together, lower being better. The
// king need not stand there, which lets king_safety compare castling squares.
int shelter_square(const board_t* board, int square, int colour) {
    return pawn_shelter(board, square, colour) + storm_around(board, square_file(square), colour);
}
