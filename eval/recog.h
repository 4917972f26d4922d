// Rules for small endings: draws the search can return at once, and the
// draw tests that scale the evaluation.
#pragma once

#include "board/board.h"
#include "eval.h"
#include "material.h"
#include "pawn.h"

bool recog_draw(board_t* board, eval_state_t* state);

// The draw tests of material that has any (its side flags or its ending
// say so): they may lower scale[White] and scale[Black].
void recog_scale_rules(const board_t* board, const material_info_t* mat, const pawn_info_t* pawn,
                       int scale[2]);
constexpr int ScaleRuleFlags = WrongBishopFlag | BlockedPawnFlag | KnightPawnFlag;

// The evaluation's draw tests. They read the pawn record only where
// recog_scale_reads_pawns says so. Most material has none at all: that is
// told here, without a call, once per evaluation.
inline void recog_scale(const board_t* board, const material_info_t* mat, const pawn_info_t* pawn,
                        int scale[2]) {
    if (((mat->side_flags[White] | mat->side_flags[Black]) & ScaleRuleFlags) != 0 ||
        mat->ending != EndingNone) {
        recog_scale_rules(board, mat, pawn, scale);
    }
}
bool recog_scale_reads_pawns(const material_info_t* mat);

void draw_init_list(int list[], const board_t* board, int pawn_colour);
bool draw_kpkq(const int list[], int flag);
bool draw_kpkr(const int list[], int flag);
bool kpk_draw(int pawn, int king, int defender, int flag);
