// The static evaluation.
#pragma once

#include "board/board.h"
#include "material.h"
#include "pawn.h"

// What the options set of the evaluation: the weights of its terms (256 is
// 100 %) and its lazy exits. Read once per search.
struct eval_settings_t {
    material_weights_t material;
    int pawn_structure;       // "Pawn Structure"
    int piece_activity;       // "Piece Activity"
    int king_safety;          // "King Safety"
    int passed_pawns;         // "Passed Pawns"
    bool lazy;                // "Vireo Lazy Eval"
    int lazy_margin;          // "Vireo Lazy Eval Margin", before the pawn terms
    int lazy_mobility_margin; // "Vireo Lazy Eval Mobility Margin", before piece activity
    // The bound of every static value: ValueEvalLimit, or less while
    // tablebase values must stay above every evaluation.
    int bound;
};

// What one search thread's evaluation works with: the settings of its
// search, copied as it starts, and its own caches of pawn and material
// records.
struct eval_state_t {
    eval_settings_t settings;
    pawn_cache_t pawns;
    material_cache_t materials;
};

// The rows of the explanation, in the order the evaluation adds them.
enum eval_row_t {
    RowMaterial,
    RowPst,
    RowTempo,
    RowPattern,
    RowPawn,
    RowKing,
    RowPassed,
    RowActivity,
    RowNb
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
    // Each side's own part of each row, from its own point of view, opening
    // and endgame, after the term's weight. The weight is applied to the
    // difference, and material holds bonuses of the balance of both sides
    // besides the men: the row's terms above are the evaluation's.
    int sides[RowNb][ColourNb][2];
    bool evaluated[RowNb]; // the row was reached (a recogniser's draw ends early)
};

void eval_init();
void eval_settings_read(eval_settings_t* settings);
// Allocates the caches, empty; eval_state_free gives them back.
void eval_state_alloc(eval_state_t* state);
void eval_state_free(eval_state_t* state);
// Empties the caches: a record holds the weights it was computed with, so
// once the weights may have changed no search may find it.
void eval_state_clear(eval_state_t* state);
int eval(const board_t* board, int alpha, int beta, eval_state_t* state);
// The evaluation with the full window, term by term.
int eval_explain(const board_t* board, eval_state_t* state, eval_terms_t* terms);

// Per-colour parts, for inspection; scores are this colour's own.
int shelter_square(const board_t* board, int square, int colour);
