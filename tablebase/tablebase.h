// Syzygy endgame tablebases. The one module that knows the prober (Fathom,
// built from Debian's source package): it loads the tables, once their
// files are checked (table_files.h), probes them, and turns what they say
// into the engine's values and root move ranks. Loading happens between searches only; during a
// search every thread may probe.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "board/list.h"

// The root's moves ranked by the tables (size 0 when the root is not):
// a higher rank is better, and moves of one rank are equally good. Each
// move's value is the one to show for it when the search finds no mate.
struct tablebase_root_t {
    int size;
    uint16_t moves[ListSize];
    int ranks[ListSize];
    int values[ListSize];
};

// How a probe's value bounds the position's true value.
enum tablebase_bound_t { TablebaseExact, TablebaseLower, TablebaseUpper };

// Loads the tables of the folders in `path` (separated by ':', or ';' on
// Windows) and tells the controller what it found, and which folders and
// files it could not use; "" or "<empty>" switches the tables off.
void tablebase_load(const char path[]);
// The men of the largest table loaded; 0 when none is.
int tablebase_largest();

// Reads the probing options for one search, before any thread starts;
// `allowed` false keeps the tables out of it.
void tablebase_settings(bool allowed);

// The position's value at `height` from the tables, for a node below the
// root with `depth` to go; false when the options, the position (castling
// rights, a move since the last capture or pawn move) or the tables leave
// it unknown.
bool tablebase_probe(const board_t* board, int depth, int height, int* value,
                     tablebase_bound_t* bound);

// Ranks the root's moves (any subset of its legal moves) by the tables:
// by the distance to the next capture or pawn move where the tables have
// it, by win, draw or loss otherwise, with the fifty-move counter and
// threefold repetition counted. False, with root->size 0, when the root is
// not in them.
bool tablebase_rank_root(board_t* board, const list_t* moves, tablebase_root_t* root);
// The rank of a root move (a move not ranked: the lowest).
int tablebase_root_rank(const tablebase_root_t* root, int move);
// The value to show for a root move whose search found `value`.
int tablebase_root_value(const tablebase_root_t* root, int move, int value);
