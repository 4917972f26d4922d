// Principal variations: move arrays ended by NoMove.
#pragma once

#include <cstdint>

constexpr int PvSize = 256;
constexpr int PvStringSize = 512;

bool pv_is_ok(const uint16_t pv[]);
void pv_cat(uint16_t dst[], const uint16_t src[], int move);
bool pv_to_string(const uint16_t pv[], char string[], int size);
