// Reading and writing positions as FEN text.
#pragma once

#include "board.h"

extern const char StartFen[];

constexpr int FenStringSize = 92;

void board_from_fen(board_t* board, const char fen[]);
// The board keeps no move number: the writer is given one (the protocol's
// "d" counts the moves of its position command).
bool board_to_fen(const board_t* board, char fen[], int size, int move_number = 1);
// The full-move number of a FEN's last field; 1 where it has none that reads.
int fen_move_number(const char fen[]);
// Whether the FEN only makes sense as Chess960: its castling field names a
// rook by its file, or a right's king and rook stand off the standard
// squares. A malformed placement is fatal as in board_from_fen.
bool fen_is_chess960(const char fen[]);
