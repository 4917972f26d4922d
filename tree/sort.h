// The staged move picker and the per-thread learning tables behind it:
// killers, counter moves, history scores and history success ratios.
#pragma once

#include <cstdint>

#include "base/threads.h"
#include "board/attack.h"
#include "board/board.h"
#include "board/list.h"

struct sort_t {
    int trans_move;
    int killer1;
    int killer2;
    int refutation_move;
    int stage_pos;
    int test;
    int list_pos;
    int history_move; // the quiet move last handed out, or NoMove
    board_t* board;
    const attack_t* attack;
    list_t list;
    list_t bad;
};

constexpr int HistoryMax = 16384;
constexpr int HistorySize = 12 * 64;

extern uint16_t Killer[MaxThreads][256][2];
extern uint16_t Refutation[MaxThreads][12][64][64];
extern int16_t History[MaxThreads][HistorySize];
extern uint16_t HistHit[MaxThreads][HistorySize];
extern uint16_t HistTot[MaxThreads][HistorySize];

void sort_init(int thread);
void sort_init(sort_t* sort, board_t* board, const attack_t* attack, int height, int trans_move,
               int last_move, int thread);
int sort_next(sort_t* sort, int thread);
// The ordering value of the move last handed out: a quiet move's history
// success ratio (0 to HistoryMax), HistoryMax for every other move. Found
// when asked, since only history pruning reads it.
int sort_move_value(const sort_t* sort, int thread);
void sort_init_qs(sort_t* sort, board_t* board, const attack_t* attack, bool checks);
int sort_next_qs(sort_t* sort);

void good_move(int move, const board_t* board, int depth, int height, int thread);
void bad_move(int move, const board_t* board, int depth, int height, int thread);
void history_good(int move, const board_t* board, int thread);
void history_bad(int move, const board_t* board, int thread);
void refutation_update(int move, int last_move, const board_t* board, int thread);
void note_moves(list_t* list, const board_t* board, int height, int trans_move, int thread);
