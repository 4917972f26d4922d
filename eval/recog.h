// Rules for small endings: draws the search can return at once, and the
// draw tests that scale the evaluation.
#pragma once

#include "board/board.h"
#include "eval.h"
#include "material.h"
#include "pawn.h"

bool recog_draw(board_t* board, eval_state_t* state);

// The evaluation's draw tests: they may lower scale[White] and scale[Black].
// They read the pawn record only where recog_scale_reads_pawns says so.
void recog_scale(const board_t* board, const material_info_t* mat, const pawn_info_t* pawn,
                 int scale[2]);
bool recog_scale_reads_pawns(const material_info_t* mat);

void draw_init_list(int list[], const board_t* board, int pawn_colour);
bool draw_kpkq(const int list[], int flag);
bool draw_kpkr(const int list[], int flag);
bool kpk_draw(int pawn, int king, int defender, int flag);
