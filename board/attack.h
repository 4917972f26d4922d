// Attack tables indexed by square difference, and the attack queries built
// on them: attacked squares, pins, checkers, pieces bearing on a king.
#pragma once

#include <bit>
#include <cassert>
#include <cstdint>

#include "board.h"
#include "vector.h"

struct attack_t {
    int checker_count;
    int checker_square[3];
    int checker_direction[3];
};

extern int DeltaIncLine[DeltaNb];
extern int DeltaIncAll[DeltaNb];
extern int DeltaMask[DeltaNb];
extern int IncMask[IncNb];
extern int PieceCode[256];
extern int PieceDeltaSize[4][256];
extern int PieceDeltaDelta[4][256][4];

// Sets of squares by 64-square index (board_t::occupied). Per square and
// direction (QueenInc's order), the squares beyond it along that line to
// the edge; per square, the squares a knight, a king, a bishop or a rook
// there reaches on an empty board.
extern uint64_t LineRay[64][8];
extern uint64_t KnightReach[64];
extern uint64_t KingReach[64];
extern uint64_t BishopReach[64];
extern uint64_t RookReach[64];
extern int IncDir[IncNb];

// The direction of a unit step, as LineRay indexes it.
constexpr int inc_dir(int inc) {
    for (int dir = 0; dir < 8; dir++) {
        if (QueenInc[dir] == inc) return dir;
    }
    return -1;
}
// The nearest of `men`, all on one line from a square in direction `dir`,
// by its 64-square index. The last four directions step up the index, the
// first four down. Without men it is the corner where such lines end (h8
// up, a1 down), with no square of the direction beyond it in LineRay.
inline int line_first(uint64_t men, int dir) {
    return dir >= 4 ? std::countr_zero(men | uint64_t{1} << 63) : 63 - std::countl_zero(men | 1);
}

// The tables by difference of two squares: any delta_is_ok difference.
inline int delta_inc_line(int delta) {
    assert(delta_is_ok(delta));
    return DeltaIncLine[DeltaBias + delta];
}
inline int delta_inc_all(int delta) {
    assert(delta_is_ok(delta));
    return DeltaIncAll[DeltaBias + delta];
}
inline int delta_mask(int delta) {
    assert(delta_is_ok(delta));
    return DeltaMask[DeltaBias + delta];
}
inline int inc_mask(int inc) { return IncMask[IncBias + inc]; }
// Can the man, standing `delta` away, reach the square in principle?
inline bool pseudo_attack(int piece, int delta) { return (piece & delta_mask(delta)) != 0; }

// The squares strictly between two squares on one line, as a set.
inline uint64_t squares_between(int from, int to) {
    const int dir = IncDir[IncBias + delta_inc_line(to - from)];
    return (LineRay[SquareTo64[from]][dir] ^ LineRay[SquareTo64[to]][dir]) & ~square_bit(to);
}

// The squares `colour`'s pawns on `pawns` attack, by 64-square indexes.
template <int Colour> uint64_t pawn_attacks(uint64_t pawns) {
    constexpr uint64_t FileA = 0x0101010101010101, FileH = FileA << 7;
    if constexpr (Colour == White) return ((pawns & ~FileH) << 9) | ((pawns & ~FileA) << 7);
    return ((pawns & ~FileA) >> 9) | ((pawns & ~FileH) >> 7);
}

void attack_init();

bool is_attacked(const board_t* board, int to, int colour);
// Whether no man stands between two squares on one line or a knight's
// jump apart.
bool line_is_empty(const board_t* board, int from, int to);
bool is_pinned(const board_t* board, int square, int colour);
void attack_set(attack_t* attack, const board_t* board);
bool attack_is_ok(const attack_t* attack);
bool piece_attack_king(const board_t* board, int piece, int from, int king);

// piece_attack_king by sets, for `men` the squares both sides occupy: along
// each of a man's ways to the king's zone (two at most), the squares that
// must be empty for him to get there. The ways a man lacks, and a way that
// leaves the board first, hold the king's own square, never empty. By the
// king's square, the man's attack code and his square (64-square indexes),
// so that the entries of one king lie together.
struct king_ways_t {
    uint64_t blockers[2];
};
extern king_ways_t KingWays[64][4][64];

// Per king square and attack code, the squares from which such a man has a
// way at all: elsewhere both his ways hold the king's square and he never
// bears on the king. A knight's way needs no empty square: where he has one,
// he bears.
extern uint64_t KingWaysFrom[64][4];

// The men of `colour` but the king and pawns that bear on `king`, as a set:
// only those with a way at all are looked at, which spares most men the
// table load.
uint64_t men_bearing_on_king(const board_t* board, uint64_t men, int colour, int king);

inline bool attack_is_check(const attack_t* attack) { return attack->checker_count != 0; }

// A side's men pinned to its king, each with the unit step of its line: found
// once for a whole move list instead of once per move.
struct pins_t {
    int count;
    int square[8];
    int line[8];
};

void pins_set(pins_t* pins, const board_t* board, int colour);
// The line a man must keep to (0 when it is not pinned).
inline int pins_line(const pins_t* pins, int square) {
    for (int i = 0; i < pins->count; i++) {
        if (pins->square[i] == square) return pins->line[i];
    }
    return 0;
}
