// Making and unmaking moves and null moves, with every derived field of
// the board kept incrementally.
#pragma once

#include <cstdint>

#include "board/board.h"

struct undo_t {
    bool was_capture;
    int capture_square;
    int capture_piece;
    int capture_index;
    int pawn_index;
    int side_to_move;
    int castle_flags;
    int en_passant_square;
    int reversible_plies;
    int pst_opening;
    int pst_endgame;
    uint64_t key;
    uint64_t pawn_key;
    uint64_t material_key;
};

void move_do(board_t* board, int move, undo_t* undo);
// The key move_do gives the board, without making the move: the search
// starts loading the child's table cluster as soon as it knows the move.
uint64_t move_do_key(const board_t* board, int move);
void move_undo(board_t* board, int move, const undo_t* undo);
void move_do_null(board_t* board, undo_t* undo);
void move_undo_null(board_t* board, const undo_t* undo);
