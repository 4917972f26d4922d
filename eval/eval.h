// The static evaluation.
#pragma once

#include "board/board.h"
#include "material.h"
#include "pawn.h"

// What one search thread's evaluation owns: its caches of pawn and
// material records.
struct eval_state_t {
    pawn_cache_t pawns;
    material_cache_t materials;
};

// Every term of one evaluation, White's point of view, opening and endgame.
struct eval_terms_t {
    int material[2];
    int pst[2];
    int pattern[2];
    int tempo[2];
    int pawn[2];
    int king[2];     // king safety (opening only), after its weight
    int passed[2];   // after its weight
    int activity[2]; // after its weight
    int phase;
    int scale[2];  // the draw factors, sixteenths
    int blended;   // before draw scaling
    int lazy_exit; // 0 none, 1 or 2 for the lazy exit taken
    int value;     // the result, from the side to move's point of view
};

void eval_init();
void eval_parameter();
// Allocates the caches, empty; eval_state_free gives them back.
void eval_state_alloc(eval_state_t* state);
void eval_state_free(eval_state_t* state);
int eval(const board_t* board, int alpha, int beta, eval_state_t* state);
// The evaluation with the full window, term by term.
int eval_explain(const board_t* board, eval_state_t* state, eval_terms_t* terms);

// Per-colour parts, for inspection; scores are this colour's own.
int shelter_square(const board_t* board, int square, int colour);
