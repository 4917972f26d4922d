// Position, pawn and material keys.
#pragma once

#include <cstdint>

#include "board.h"
#include "random.h"

extern uint64_t Castle64[16];

void hash_init();

inline uint64_t hash_piece_key(int piece, int square) {
    return Random64[RandomPiece + 64 * (PieceTo12[piece] ^ 1) + SquareTo64[square]];
}
inline uint64_t hash_castle_key(int flags) { return Castle64[flags & 0xF]; }
inline uint64_t hash_ep_key(int square) {
    return Random64[RandomEnPassant + square_file(square) - FileA];
}
inline uint64_t hash_turn_key(int colour) { return colour == White ? Random64[RandomTurn] : 0; }
// Entry of the material key for the (count+1)-th man of a 12-way index.
inline uint64_t hash_material_term(int piece_12, int count) {
    return Random64[16 * piece_12 + count];
}

uint64_t hash_key(const board_t* board);
uint64_t hash_pawn_key(const board_t* board);
uint64_t hash_material_key(const board_t* board);
