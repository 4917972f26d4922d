// Mate, stalemate and repetition.

#include "board_status.h"

#include "board/attack.h"
#include "board/list.h"
#include "move_evasion.h"
#include "move_gen.h"
#include "move_legal.h"

// Answers whether the game is over at the current position. Mate and stalemate combine the check
// test with a search for a legal move. The draw query reads the key stack back through the
// reversible plies and calls the mate test at exactly 100.
bool board_is_mate(board_t* board) {
    attack_t attack;
    attack_set(&attack, board);
    return attack_is_check(&attack) && !legal_evasion_exist(board, &attack);
}

bool board_is_stalemate(board_t* board) {
    if (board_is_check(board)) return false;
    list_t list;
    gen_moves(&list, board);
    for (int i = 0; i < list.size; i++) {
        if (pseudo_is_legal(list.moves[i], board)) return false;
    }
    return true;
}

bool board_is_repetition(board_t* board) {
    const int plies = board->reversible_plies;
    if (plies > 100) return true;
    if (plies == 100) return !board_is_mate(board);
    if (plies < 4) return false;
    for (int i = 4; i <= plies; i += 2) {
        // Same side to move means even steps: with stack_top 10 and 6 plies, entries 6 and 4 are
        // compared.
        if (board->key_stack[board->stack_top - i] == board->key) return true;
    }
    return false;
}

int board_repetition_count(const board_t* board) {
    int count = 0;
    // The second bound keeps the index from going below 0.
    for (int i = 4; i <= board->reversible_plies && i <= board->stack_top; i += 2) {
        if (board->key_stack[board->stack_top - i] == board->key) count++;
    }
    return count;
}
