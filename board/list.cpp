// Move list operations. The sort is stable, which the search relies on:
// moves of equal value keep the order in which they were generated.

#include "list.h"

#include <cassert>

#include "move.h"

bool list_is_ok(const list_t* list) {
    return list != nullptr && list->size >= 0 && list->size < ListSize;
}

void list_copy(list_t* dst, const list_t* src) {
    assert(list_is_ok(src));
    dst->size = src->size;
    for (int i = 0; i < src->size; i++) {
        dst->moves[i] = src->moves[i];
        dst->values[i] = src->values[i];
    }
}

void list_sort(list_t* list) {
    // Insertion sort from the end with a sentinel past the last entry,
    // which a list keeps room for.
    assert(list_is_ok(list));
    const int size = list->size;
    list->values[size] = -32768;
    for (int i = size - 2; i >= 0; i--) {
        const uint16_t move = list->moves[i];
        const int16_t value = list->values[i];
        int j = i;
        for (; value < list->values[j + 1]; j++) {
            list->moves[j] = list->moves[j + 1];
            list->values[j] = list->values[j + 1];
        }
        list->moves[j] = move;
        list->values[j] = value;
    }
}

bool list_contain(const list_t* list, int move) {
    for (int i = 0; i < list->size; i++) {
        if (list->moves[i] == move) return true;
    }
    return false;
}

void list_note(list_t* list) {
    for (int i = 0; i < list->size; i++) {
        list->values[i] = static_cast<int16_t>(-move_order(list->moves[i]));
    }
}

void list_filter(list_t* list, board_t* board, bool (*test)(int move, board_t* board), bool keep) {
    int kept = 0;
    for (int i = 0; i < list->size; i++) {
        const int move = list->moves[i];
        if (test(move, board) == keep) {
            list->moves[kept] = list->moves[i];
            list->values[kept] = list->values[i];
            kept++;
        }
    }
    list->size = kept;
}
