// The tree search: root search, full-width search and quiescence search.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "board/list.h"

struct worker_t;

constexpr int NodePV = 0;
constexpr int NodeCut = 1;
constexpr int NodeAll = -1;

// The settings of the search that the options hold, read once per search
// and copied into every thread's record before it searches.
struct search_settings_t {
    bool null_move;            // "NullMove Pruning" other than "Never"
    bool null_move_fail_high;  // "Fail High": only where the static value reaches beta
    int null_reduction;        // "NullMove Reduction"
    bool late_move_reductions; // "History Pruning" (history pruning itself is always on)
    int history_threshold;     // "History Threshold", as a share of HistoryMax
    bool futility;             // "Futility Pruning", with move-count pruning
    int futility_margin;       // "Futility Margin", at depth 1
    int futility_margin_deep;  // "Extended Futility Margin", deeper
    bool delta;                // "Delta Pruning" in the quiescence search
    int delta_margin;          // "Delta Margin"
    int qs_check_plies;        // "Quiescence Check Plies": quiet checks below the full width
};

void search_settings_read(search_settings_t* settings);
// Per-thread set-up: quiescence check plies, the per-ply stack and the
// first root order.
void search_full_init(list_t* list, board_t* board, worker_t* worker);
// How the root searches its moves: for the best one (every move after the
// first with a null window first, the window narrowing as moves improve it),
// or for a value of every move (each with the whole window, as the first
// iteration does so that the ordering and the easy-move rule can compare
// them).
enum root_search_t { RootFindBest, RootValueEveryMove };

// One search of the root: its window, its depth and how it searches.
struct root_call_t {
    int alpha;
    int beta;
    int depth;
    root_search_t search_type;
};

int search_full_root(list_t* list, board_t* board, root_call_t call, worker_t* worker);
// The move the root search of line 0 takes first from the thread's root
// list as it stands: the first in its order, of the best rank where the
// tablebases rank the root; NoMove for an empty list.
int search_full_first_root_move(const worker_t* worker);
// A search below the root: the window, the depth left, the node's height
// from the root and where its line goes.
struct search_call_t {
    int alpha;
    int beta;
    int depth;
    int height;
    uint16_t* pv;
};

// The move that led to the node, and whether it took the capture
// extension, are the thread's ply at its height (search_ply_t).
int full_search(board_t* board, search_call_t call, int node_type, worker_t* worker);
// Quiet checks are searched down to the depth the thread last set for the
// quiescence search (search_current_t::qs_check_depth).
int full_quiescence(board_t* board, search_call_t call, worker_t* worker);
void pv_fill(const uint16_t pv[], board_t* board, worker_t* worker);

// Reduction tables, exposed for inspection.
int search_reduction(bool pv_node, int depth, int moves);
