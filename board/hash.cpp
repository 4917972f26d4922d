// Keys computed from scratch; make and unmake keep them incrementally.

#include "hash.h"

// Builds position, pawn and material keys by XORing table entries, so the order of the men in the
// lists does not matter. hash_key starts from the pawn key and adds the other men, castling, en
// passant and turn. It needs hash_init to have filled Castle64, and the piece terms need PieceTo12
// from piece_init.
uint64_t Castle64[16];

void hash_init() {
    for (int flags = 0; flags < 16; flags++) {
        uint64_t key = 0;
        for (int i = 0; i < 4; i++) {
            // Rights combine by XOR: flags 5 give entries 768 ^ 770, and no rights give 0.
            if ((flags & (1 << i)) != 0) key ^= Random64[RandomCastle + i];
        }
        Castle64[flags] = key;
    }
}

uint64_t hash_key(const board_t* board) {
    uint64_t key = hash_pawn_key(board);
    for (int colour = 0; colour < ColourNb; colour++) {
        for (const int* sq = board->piece_list[colour]; *sq != NoSquare; sq++) {
            key ^= hash_piece_key(board->squares[*sq], *sq);
        }
    }
    key ^= hash_castle_key(board->castle_flags);
    if (board->en_passant_square != NoSquare) key ^= hash_ep_key(board->en_passant_square);
    key ^= hash_turn_key(board->side_to_move);
    return key;
}

uint64_t hash_pawn_key(const board_t* board) {
    uint64_t key = 0;
    for (int colour = 0; colour < ColourNb; colour++) {
        for (const int* sq = board->pawn_list[colour]; *sq != NoSquare; sq++) {
            key ^= hash_piece_key(board->squares[*sq], *sq);
        }
    }
    return key;
}

uint64_t hash_material_key(const board_t* board) {
    uint64_t key = 0;
    for (int piece_12 = 0; piece_12 < 12; piece_12++) {
        for (int count = 0; count < board->kind_count[piece_12]; count++) {
            // Two white knights (index 2) contribute entries 32 and 33.
            key ^= hash_material_term(piece_12, count);
        }
    }
    return key;
}
