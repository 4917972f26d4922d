// Principal-variation arrays.

#include "pv.h"

#include <cstring>

#include "move.h"

bool pv_is_ok(const uint16_t pv[]) {
    if (pv == nullptr) return false;
    for (int pos = 0; pos < PvSize; pos++) {
        if (pv[pos] == NoMove) return true;
        if (!move_is_ok(pv[pos])) return false;
    }
    return false;
}

void pv_cat(uint16_t dst[], const uint16_t src[], int move) {
    // A line one move longer than the buffer is cut: the child's line
    // always fits because every height below the root has one slot less.
    dst[0] = static_cast<uint16_t>(move);
    int pos = 0;
    for (; src[pos] != NoMove && pos < PvSize - 2; pos++) dst[pos + 1] = src[pos];
    dst[pos + 1] = NoMove;
}

bool pv_to_string(const uint16_t pv[], char string[], int size) {
    if (size < PvStringSize) return false;
    // Only whole moves are written: a line too long for the buffer loses
    // its tail rather than overrunning it.
    int length = 0;
    string[0] = '\0';
    for (int pos = 0; pv[pos] != NoMove; pos++) {
        char move_string[8];
        move_to_string(pv[pos], move_string, sizeof(move_string));
        const int move_length = static_cast<int>(strlen(move_string));
        const int needed = (length == 0 ? 0 : 1) + move_length;
        if (length + needed >= size) break;
        if (length != 0) string[length++] = ' ';
        memcpy(&string[length], move_string, move_length + 1);
        length += move_length;
    }
    return true;
}
