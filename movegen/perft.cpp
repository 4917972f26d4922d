// Perft: the legal move tree counted, the last ply by the size of its move
// lists.

#include "perft.h"

#include "board/list.h"
#include "move_do.h"
#include "move_gen.h"

namespace {

bool perft_poll(perft_t* perft) {
    if (perft->stopped) return true;
    // Without a stop function the countdown is never touched. With one, calls 1 to 16383 after
    // perft_start return here and call 16384 asks it.
    if (perft->stop == nullptr || --perft->countdown > 0) return false;
    perft->countdown = PerftPollNodes;
    perft->stopped = perft->stop();
    return perft->stopped;
}

} // namespace

void perft_start(perft_t* perft, bool (*stop)()) { *perft = {stop, PerftPollNodes, false}; }

int64_t perft_count(board_t* board, int depth, perft_t* perft) {
    if (depth <= 0) return 1;
    // Polled after the depth test, so the nodes counted are those whose moves get generated, not
    // the leaves.
    if (perft_poll(perft)) return 0;
    list_t list;
    gen_legal_moves(&list, board);
    if (depth == 1) return list.size;
    int64_t nodes = 0;
    for (int i = 0; i < list.size && !perft->stopped; i++) {
        undo_t undo;
        move_do(board, list.moves[i], &undo);
        nodes += perft_count(board, depth - 1, perft);
        // Undone before the loop tests `stopped`, so a count given up deep down still restores the
        // board at each level.
        move_undo(board, list.moves[i], &undo);
    }
    return nodes;
}

// A depth of 0 gives the same result as 1: each root move counts as one leaf.
int64_t perft_divide(board_t* board, int depth, perft_t* perft,
                     void (*root_move)(int move, int64_t nodes)) {
    list_t list;
    gen_legal_moves(&list, board);
    int64_t total = 0;
    for (int i = 0; i < list.size; i++) {
        undo_t undo;
        move_do(board, list.moves[i], &undo);
        const int64_t nodes = perft_count(board, depth - 1, perft);
        move_undo(board, list.moves[i], &undo);
        // The interrupted move's partial count is neither reported nor added.
        if (perft->stopped) break;
        root_move(list.moves[i], nodes);
        total += nodes;
    }
    return total;
}
