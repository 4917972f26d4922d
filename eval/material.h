// The material table: per material signature, the material scores, the
// game phase, the small-ending code, draw flags and scale factors.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "cache.h"

enum ending_t : uint8_t {
    EndingNone,
    EndingKK,
    EndingKBK,
    EndingKKB,
    EndingKNK,
    EndingKKN,
    EndingKPK,
    EndingKKP,
    EndingKQKQ,
    EndingKQKP,
    EndingKPKQ,
    EndingKRKR,
    EndingKRKP,
    EndingKPKR,
    EndingKBKB,
    EndingKBKP,
    EndingKPKB,
    EndingKBPK,
    EndingKKBP,
    EndingKNKN,
    EndingKNKP,
    EndingKPKN,
    EndingKNPK,
    EndingKKNP,
    EndingKRPKR,
    EndingKRKRP,
    EndingKBPKB,
    EndingKBKBP,
};

constexpr int DrawCandidateFlag = 1 << 0;
constexpr int BishopEndingFlag = 1 << 1;

constexpr int WrongBishopFlag = 1 << 0;
constexpr int BlockedPawnFlag = 1 << 1;
constexpr int KnightPawnFlag = 1 << 2;
constexpr int KingSafetyFlag = 1 << 3;

struct material_info_t {
    uint32_t key_high;
    uint8_t ending;
    uint8_t draw_flags;
    uint8_t side_flags[2];
    uint8_t scale[2];
    int16_t phase;
    int16_t opening;
    int16_t endgame;
};

static_assert(sizeof(material_info_t) == 16, "material table slots are 16 bytes");

using material_cache_t = cache_t<material_info_t>;
constexpr uint32_t MaterialCacheSize = 256;

// What the options set of the material scores: their weight (256 is
// 100 %), the bonus of the side ahead in pieces but behind in pawns, and
// the penalty of the side with more pawns in a rook ending.
struct material_weights_t {
    int weight;            // "Material"
    int exchange_bonus;    // "Vireo Exchange Bonus"
    int rook_pawn_penalty; // "Vireo Rook Pawn Endgame Penalty"
};

void material_weights_read(material_weights_t* weights);
// The record of the board's material: the cache's, or one computed with
// these weights (the cache holds records of one set of weights: it is
// emptied when the weights may change).
void material_get_info(material_info_t* info, const board_t* board, material_cache_t* cache,
                       const material_weights_t* weights);
// One side's own part of the material score, opening and endgame, by
// these weights: its men and its bishop pair. The record's scores hold
// besides the bonuses that belong to the balance of both sides.
void material_side_scores(const board_t* board, int colour, const material_weights_t* weights,
                          int score[2]);
// Computes the record without the cache.
void material_comp_info(material_info_t* info, const board_t* board,
                        const material_weights_t* weights);
