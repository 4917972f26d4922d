// Reading and writing positions as FEN text.
#pragma once

#include "board.h"

extern const char StartFen[];

constexpr int FenStringSize = 92;

void board_from_fen(board_t* board, const char fen[]);
bool board_to_fen(const board_t* board, char fen[], int size);
