// The staged move picker and the per-thread learning tables behind it:
// killers, counter moves, history scores and history success ratios.
#pragma once

#include <cstdint>

#include "board/attack.h"
#include "board/board.h"
#include "board/list.h"
#include "board/move.h"

// Heights a search reaches, the root's being 0: its lines and its
// per-height tables (the killers) have this many slots.
constexpr int HeightMax = 256;

constexpr int HistoryMax = 16384;
constexpr int HistorySize = 12 * 64;

// What one search thread's picker learns as it searches, kept from one
// search to the next. History entries are indexed by the moving man (0 to
// 11) and the destination square (0 to 63).
struct sort_tables_t {
    uint16_t killer[HeightMax][2];
    uint16_t refutation[12][64][64]; // by the last move's man, origin and destination
    int16_t history[HistorySize];
    uint16_t hist_hit[HistorySize]; // the cut-offs the move made
    uint16_t hist_tot[HistorySize]; // the times it was searched before one
};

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
    sort_tables_t* tables; // the searching thread's; none in the quiescence search
    list_t list;
    list_t bad;
};

// Empties the tables: no killers or counter moves, every history score 0,
// every success ratio 1 of 1.
void sort_clear(sort_tables_t* tables);
void sort_init(sort_t* sort, board_t* board, const attack_t* attack, int height, int trans_move,
               int last_move, sort_tables_t* tables);
int sort_next(sort_t* sort);
// The ordering value of the move last handed out: a quiet move's history
// success ratio (0 to HistoryMax), HistoryMax for every other move. Found
// when asked, since only history pruning reads it.
int sort_move_value(const sort_t* sort);
void sort_init_qs(sort_t* sort, board_t* board, const attack_t* attack, bool checks);
int sort_next_qs(sort_t* sort);
// The move the picker will try next in its current stage, or NoMove at a
// stage's end: a hint only, which the picker may still turn down.
inline int sort_peek(const sort_t* sort) {
    return sort->list_pos < sort->list.size ? sort->list.moves[sort->list_pos] : NoMove;
}

void good_move(int move, const board_t* board, int depth, int height, sort_tables_t* tables);
void bad_move(int move, const board_t* board, int depth, sort_tables_t* tables);
void history_good(int move, const board_t* board, sort_tables_t* tables);
void history_bad(int move, const board_t* board, sort_tables_t* tables);
void refutation_update(int move, int last_move, const board_t* board, sort_tables_t* tables);
void note_moves(list_t* list, const board_t* board, int height, int trans_move,
                const sort_tables_t* tables);
