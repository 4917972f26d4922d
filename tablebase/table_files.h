// The table files checked before the prober sees their folders. The
// prober checks no more than a file's size and its first four bytes, and
// maps a table cut short, which crashes the first probe that reads past
// its end: a table with a bad file is reported here and never probed, nor
// any position whose captures and promotions could lead into it (a probe
// also reads the tables its captures lead to). A folder holding a table
// name that is neither a file nor a folder (a pipe, a device) is left out:
// the prober would open it, and an open can wait for ever there.
#pragma once

#include "board/board.h"

// The longest path of folders taken.
constexpr int TablePathSize = 8192;

// What a check found: the folders the prober may be given, as a path, and
// the tables whose files are whole (a WDL file, with or without its DTZ).
struct table_files_t {
    char path[TablePathSize];
    int wdl;
    int dtz;
    int largest; // the men of the largest
};

// Checks every table of the folders in `path` (shorter than TablePathSize,
// separated by ':', or ';' on Windows), telling the controller which
// folders and files it cannot use. Between searches only.
void table_files_check(const char path[], table_files_t* found);
// Forgets the bad tables of the last check: no tables are loaded.
void table_files_clear();
// Whether the position's captures and promotions could lead into a table
// with a bad file (of the last check).
bool table_files_lead_to_bad(const board_t* board);
