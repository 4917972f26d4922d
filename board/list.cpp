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

namespace {

// Insertion sort from the end with a sentinel past the last entry, which a
// list keeps room for.
void insertion_sort(list_t* list) {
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

// The rank count below is built where the processor has vector compares:
// SSE2 on x86, NEON on 64-bit ARM.
#if defined(__SSE2__) || (defined(__aarch64__) && defined(__ARM_NEON))
#define VIREO_RANK_SORT

// The ranks are counted for RankLanes entries at once: one vector compare
// of theirs against each key in turn. Below RankSortMin entries the
// insertion sort is the quicker one: on x86, timed on the lists of a search
// (most capture lists are shorter); on ARM, counted in instructions run on
// the bench's lists, where AArch64's 32 vector registers hold the counts of
// twice as many entries.
#ifdef __SSE2__
constexpr int RankLanes = 4;
constexpr int RankSortMin = 9;
#else
constexpr int RankLanes = 8;
constexpr int RankSortMin = 12;
#endif

// Each entry's place is the number of entries that go before it: those of
// higher value and those of equal value earlier in the list. With the
// position in the low bits of a sort key, that is the number of greater
// keys, a count without branches. It takes a comparison per pair, which on
// the long lists (the quiet moves) beats the mispredicted branches of an
// insertion sort, where the processor has vector compares to do several at
// once.
void rank_sort(list_t* list) {
    const int size = list->size;
    const int padded = (size + RankLanes - 1) / RankLanes * RankLanes;
    int32_t keys[ListSize];
    uint16_t moves[ListSize];
    int16_t values[ListSize];
    for (int i = 0; i < size; i++) {
        keys[i] = list->values[i] * ListSize + (ListSize - 1 - i);
        moves[i] = list->moves[i];
        values[i] = list->values[i];
    }
    // The padding is ranked but never placed, and no key is below it: the
    // counts run over whole blocks of keys.
    for (int i = size; i < padded; i++) keys[i] = INT32_MIN;
    for (int first = 0; first < padded; first += RankLanes) {
        int32_t place[RankLanes] = {};
        for (int block = 0; block < padded; block += RankLanes) {
            for (int j = block; j < block + RankLanes; j++) {
                for (int lane = 0; lane < RankLanes; lane++)
                    place[lane] += keys[j] > keys[first + lane];
            }
        }
        for (int lane = 0; lane < RankLanes && first + lane < size; lane++) {
            list->moves[place[lane]] = moves[first + lane];
            list->values[place[lane]] = values[first + lane];
        }
    }
}
#endif

} // namespace

void list_sort(list_t* list) {
    assert(list_is_ok(list));
    // Where the compares must be made one at a time, the insertion sort is
    // always the quicker, and the only one built.
#ifdef VIREO_RANK_SORT
    if (list->size >= RankSortMin) {
        rank_sort(list);
        return;
    }
#endif
    insertion_sort(list);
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
