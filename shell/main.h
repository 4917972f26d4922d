// Program start-up.
#pragma once

// Runs the start-up routine of every module in the fixed order: option
// defaults, then the constant and start-up tables, the transposition table
// record and the book, both without memory or file yet; last, it hands the
// search the command loop's service of input waiting during a search.
void main_init();
