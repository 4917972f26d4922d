// Pseudo-legal move generation. The order in which moves are appended is
// fixed: moves of equal ordering value keep it when sorted.
#pragma once

#include "board/board.h"
#include "board/list.h"

void gen_moves(list_t* list, const board_t* board);
void gen_legal_moves(list_t* list, board_t* board);
void gen_captures(list_t* list, const board_t* board);
void gen_quiet_moves(list_t* list, const board_t* board);
// The legal moves of gen_quiet_moves, in its order; out of check only.
void gen_legal_quiet_moves(list_t* list, board_t* board);

void add_pawn_move(list_t* list, int from, int to);
void add_promote(list_t* list, int move);
void add_castle_moves(list_t* list, const board_t* board);
