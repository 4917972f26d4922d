// Fixed-capacity move lists with one ordering value per move.
#pragma once

#include <cstdint>

#include "board.h"

constexpr int ListSize = 256;

struct list_t {
    int size;
    uint16_t moves[ListSize];
    int16_t values[ListSize];
};

static_assert(sizeof(list_t) == 4 + ListSize * 4, "a move list is two flat arrays");

inline void list_clear(list_t* list) { list->size = 0; }

// The last slot stays free for the sort's sentinel. A position with more
// pseudo-legal moves than that (only an artificial one with many queens
// could have them) loses the excess instead of overrunning the list.
inline void list_add(list_t* list, int move) {
    if (list->size < ListSize - 1) list->moves[list->size++] = static_cast<uint16_t>(move);
}

inline void list_add_value(list_t* list, int move, int value) {
    if (list->size < ListSize - 1) {
        list->moves[list->size] = static_cast<uint16_t>(move);
        list->values[list->size] = static_cast<int16_t>(value);
        list->size++;
    }
}

bool list_is_ok(const list_t* list);
void list_copy(list_t* dst, const list_t* src);
void list_sort(list_t* list);
bool list_contain(const list_t* list, int move);
void list_note(list_t* list);
