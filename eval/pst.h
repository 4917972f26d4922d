// Piece-square tables: an opening and an endgame value for every kind of
// man on every square, from White's point of view.
#pragma once

#include <cstdint>

#include "board/piece.h"
#include "board/square.h"

constexpr int Opening = 0, Endgame = 1, StageNb = 2;

extern int16_t Pst[12][64][StageNb];

void pst_init();

inline int pst_value(int piece, int square, int stage) {
    return Pst[PieceTo12[piece]][SquareTo64[square]][stage];
}
