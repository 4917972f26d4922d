// Program start-up.
#pragma once

// Runs the start-up routine of every module in the fixed order: option
// defaults, then the constant and start-up tables, the transposition table
// record and the book, both without memory or file yet.
void main_init();
