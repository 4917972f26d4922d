// The score scale, nominal piece values and mate-score conversions.
#pragma once

#include <cstdint>

constexpr int ValueMate = 30000;
constexpr int ValueEvalLimit = ValueMate - 256; // 29744
constexpr int ValueWinBand = 3000;
constexpr int ValueDraw = 0;
constexpr int ValueNone = -32767;

// Tablebase values. A position the tables call won is worth ValueTBWin less
// its height (one per ply from the root, as a mate is), a lost one the
// negation: above every evaluation while tables are loaded, below every
// mate. A win the fifty-move rule spoils, or a loss it saves, is worth
// ValueTBCursed or its negation when the rule counts.
constexpr int ValueTBWin = 20000;
constexpr int ValueTBWinMin = ValueTBWin - 256; // a win at the greatest height
constexpr int ValueTBCursed = 1;
// The bound of the evaluation while tables are loaded: below the tablebase
// values with room for the margins the search adds to a static value, and
// low enough that the table's 40 per ply shift of the winning band keeps
// every stored value of that band below the mates.
constexpr int ValueEvalTablebase = 16000;

constexpr int ValuePawn = 100;
constexpr int ValueKnight = 325;
constexpr int ValueBishop = 325;
constexpr int ValueRook = 500;
constexpr int ValueQueen = 1000;
constexpr int ValueKing = 10000;

extern int ValuePiece[256];

void value_init();

bool value_is_ok(int value);
bool range_is_ok(int min, int max);
bool value_is_mate(int value);
// A tablebase win or loss (not a cursed one).
bool value_is_tablebase(int value);
int value_to_mate(int value);
int value_to_trans(int value, int height);
// A score squeezed into a 16-bit field, saturating instead of wrapping.
int16_t value_to_int16(int value);
int value_from_trans(int value, int height);
