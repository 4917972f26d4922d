// A cache of the records computed from one part of the position (its pawn
// structure, its material), one cache per search thread: slots chosen by the
// low bits of that part's key, each record keeping the high 32 bits of the
// key that computed it. A miss computes the record and overwrites the slot.
// The pawn and material tables are this cache with their own records.
#pragma once

#include <cstdint>

#include "base/util.h"

// A record type has a `key_high` field; an empty slot is a value-initialised
// record (key_high 0).
template <typename Record> struct cache_t {
    Record* slots;
    uint32_t mask;
};

// Empties every slot.
template <typename Record> void cache_clear(cache_t<Record>* cache) {
    for (uint32_t i = 0; i <= cache->mask; i++) cache->slots[i] = Record{};
}

// Allocates `size` empty slots (a power of two).
template <typename Record> void cache_alloc(cache_t<Record>* cache, uint32_t size) {
    cache->slots = static_cast<Record*>(my_malloc(size * sizeof(Record)));
    cache->mask = size - 1;
    cache_clear(cache);
}

template <typename Record> void cache_free(cache_t<Record>* cache) {
    my_free(cache->slots);
    cache->slots = nullptr;
    cache->mask = 0;
}

template <typename Record> Record* cache_slot(const cache_t<Record>* cache, uint64_t key) {
    return &cache->slots[static_cast<uint32_t>(key) & cache->mask];
}

// The record of `key` into *record: the slot's when it holds that key,
// otherwise compute(record), which is then kept in the slot.
template <typename Record, typename Compute>
void cache_get(cache_t<Record>* cache, uint64_t key, Record* record, Compute compute) {
    Record* slot = cache_slot(cache, key);
    const uint32_t key_high = static_cast<uint32_t>(key >> 32);
    if (slot->key_high == key_high) {
        *record = *slot;
        return;
    }
    compute(record);
    record->key_high = key_high;
    *slot = *record;
}
