// The opening book: a file of 16-byte big-endian entries sorted by key.
#pragma once

#include <cstdint>

#include "board/board.h"

struct book_entry_t {
    uint64_t key;
    uint16_t move;
    uint16_t weight;
    uint16_t aux1;
    uint16_t aux2;
};

void book_init();
void book_open(const char file_name[]);
void book_close();
int book_move(board_t* board);
// Translates a move code of the book file into the engine's legal move, or
// NoMove when it names none.
int book_move_to_engine(int book_code, board_t* board);
