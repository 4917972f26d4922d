// Attack tables indexed by square difference, and the attack queries built
// on them: attacked squares, pins, checkers, pieces bearing on a king.
#pragma once

#include <cassert>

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

void attack_init();

bool is_attacked(const board_t* board, int to, int colour);
bool line_is_empty(const board_t* board, int from, int to);
bool is_pinned(const board_t* board, int square, int colour);
void attack_set(attack_t* attack, const board_t* board);
bool attack_is_ok(const attack_t* attack);
bool piece_attack_king(const board_t* board, int piece, int from, int king);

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
