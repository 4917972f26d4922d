// Syzygy endgame tablebases. The one module that knows the prober (Fathom,
// built from Debian's source package): it loads the tables, once their
// files are checked (table_files.h), probes them, and turns what they say
// into the engine's values and root move ranks. Loading happens between searches only; during a
// search every thread may probe.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "board/list.h"

// A root move as the tables rank it: a higher rank is better, and moves of
// one rank are equally good. Its value is the one to show for it when the
// search finds no mate.
struct tablebase_move_t {
    uint16_t move;
    int rank;
    int value;
};

// The root's moves ranked by the tables (size 0 when the root is not), in
// the order of the moves ranked, each with its rank and value.
struct tablebase_root_t {
    int size;
    tablebase_move_t moves[ListSize];
};

// The probing settings of one search, from the options: whether the tables
// take part, the most men probed, the least depth at which a node with the
// most men loaded is probed, and whether the fifty-move rule is counted.
struct tablebase_settings_t {
    bool probing;
    int probe_limit;
    int probe_depth;
    bool rule50;
};

// How a probe's value bounds the position's true value.
enum tablebase_bound_t { TablebaseExact, TablebaseLower, TablebaseUpper };

// Loads the tables of the folders in `path` (separated by ':', or ';' on
// Windows) and tells the controller what it found, and which folders and
// files it could not use; "" or "<empty>" switches the tables off.
void tablebase_load(const char path[]);
// The men of the largest table loaded; 0 when none is.
int tablebase_largest();

// The probing options as they stand, for one search.
tablebase_settings_t tablebase_settings_read();

// The position's value at `height` from the tables, for a node below the
// root with `depth` to go; false when the options, the position (castling
// rights, a move since the last capture or pawn move) or the tables leave
// it unknown.
bool tablebase_probe(const tablebase_settings_t* settings, const board_t* board, int depth,
                     int height, int* value, tablebase_bound_t* bound);

// Ranks the root's moves (any subset of its legal moves) by the tables:
// by the distance to the next capture or pawn move where the tables have
// it, by win, draw or loss otherwise, with the fifty-move counter and
// threefold repetition counted. False, with root->size 0, when the root is
// not in them.
bool tablebase_rank_root(const tablebase_settings_t* settings, board_t* board, const list_t* moves,
                         tablebase_root_t* root);
// A root move's entry; nullptr for a move not ranked.
const tablebase_move_t* tablebase_root_move(const tablebase_root_t* root, int move);
// The value to show for a root move whose search found `value`.
int tablebase_root_value(const tablebase_root_t* root, int move, int value);
