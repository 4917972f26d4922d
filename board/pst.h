// The piece-square table: an opening and an endgame value for every kind
// of man on every square, from White's point of view. The board keeps its
// sums over all men up to date as they move (board_opening, move_do); the
// evaluation's start-up routine (pst_init) sets the values from the
// options.
#pragma once

#include <cstdint>

#include "piece.h"
#include "square.h"

constexpr int Opening = 0, Endgame = 1, StageNb = 2;

extern int16_t Pst[12][64][StageNb];

inline int pst_value(int piece, int square, int stage) {
    return Pst[PieceTo12[piece]][SquareTo64[square]][stage];
}
