// The constant key table shared by the position keys and the book.
#pragma once

#include <cstdint>

// Where each part of the table starts: the men (twelve kinds on 64
// squares), the four castling rights, the eight en-passant files (file a
// first), the side to move.
constexpr int RandomNb = 781;
constexpr int RandomPiece = 0;
constexpr int RandomCastle = 768;
constexpr int RandomEnPassant = 772;
constexpr int RandomTurn = 780;

extern const uint64_t Random64[RandomNb];

void random_init();
