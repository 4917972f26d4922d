// The score scale, nominal piece values and mate-score conversions.
#pragma once

#include <cstdint>

constexpr int ValueMate = 30000;
constexpr int ValueEvalLimit = ValueMate - 256; // 29744
constexpr int ValueWinBand = 3000;
constexpr int ValueDraw = 0;
constexpr int ValueNone = -32767;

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
int value_to_mate(int value);
int value_to_trans(int value, int height);
// A score squeezed into a 16-bit field, saturating instead of wrapping.
int16_t value_to_int16(int value);
int value_from_trans(int value, int height);
