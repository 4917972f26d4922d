// Pawn structure: the bit tables over ranks and files, and the per-thread
// cache of scored pawn configurations.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "cache.h"

// Bit r-4 stands for relative rank r (4 = own first rank, 11 = eighth).
extern int BitEQ[16];
extern int BitLT[16];
extern int BitLE[16];
extern int BitGT[16];
extern int BitGE[16];
extern int BitRank1[16];
extern int BitRank2[16];
extern int BitRank3[16];
extern int BitFirst[256];
extern int BitLast[256];
extern int BitCount[256];
extern int BitRev[256];

constexpr int SecondRankPawnFlag = 1;

struct pawn_info_t {
    uint32_t key_high;
    int16_t opening;
    int16_t endgame;
    uint8_t pawn_flags[2];
    uint8_t passed_files[2];
    uint8_t lone_file_front[2];
};

static_assert(sizeof(pawn_info_t) == 16, "pawn table slots are 16 bytes");

using pawn_cache_t = cache_t<pawn_info_t>;
constexpr uint32_t PawnCacheSize = 16384;

void pawn_init_bit();
void pawn_init();
// The record of the board's pawns: the cache's, or one computed with the
// weight of the pawn structure, 256 for 100 % (the cache holds records of
// one weight: it is emptied when the weights may change).
void pawn_get_info(pawn_info_t* info, const board_t* board, pawn_cache_t* cache, int weight);
// Starts loading the cache slot of the board's pawns, read a little later
// by pawn_get_info, so that the work in between hides the cache miss.
inline void pawn_prefetch(const board_t* board, const pawn_cache_t* cache) {
    __builtin_prefetch(cache_slot(cache, board->pawn_key));
}
// One side's own part of the record's scores, opening and endgame, after
// the weight.
void pawn_side_scores(const board_t* board, int colour, int weight, int score[2]);
// Computes the record without the cache.
void pawn_comp_info(pawn_info_t* info, const board_t* board, int weight);
int quad(int low, int high, int rank);
// Does quad() give `low` whatever `high`? So it does below the fourth rank.
bool quad_is_low(int rank);
