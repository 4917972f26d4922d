// Counting the leaves of the legal move tree with the engine's own
// generator, make and unmake: the move generator's check against published
// counts, for the protocol's "go perft" and the perft tool.
#pragma once

#include <cstdint>

#include "board/board.h"

// A count that can be given up: `stop` (nullptr for none) is asked every
// PerftPollNodes nodes whether to give up; once it says so the count
// unwinds at once and `stopped` is set, the figures then meaningless.
struct perft_t {
    bool (*stop)();
    int countdown;
    bool stopped;
};

constexpr int PerftPollNodes = 16384;

void perft_start(perft_t* perft, bool (*stop)());
// The leaves `depth` plies below the board (1 for depth 0); the board is
// left as it was.
int64_t perft_count(board_t* board, int depth, perft_t* perft);
// The same, divided by root move: `root_move` is told each legal move and
// the leaves below it, in generation order, until the count is given up.
int64_t perft_divide(board_t* board, int depth, perft_t* perft,
                     void (*root_move)(int move, int64_t nodes));
