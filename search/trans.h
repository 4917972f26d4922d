// The transposition table shared by all search threads.
#pragma once

#include <atomic>
#include <cstdint>

// One 16-byte entry in two words, each read and written as a relaxed
// atomic: `lock` holds the position key XORed with `data`, so a lookup
// that meets the two halves of different stores sees a key that does not
// match and ignores the entry.
struct entry_t {
    std::atomic<uint64_t> lock;
    std::atomic<uint64_t> data;
};

static_assert(sizeof(entry_t) == 16, "a cluster of four entries spans 64 bytes");
static_assert(std::atomic<uint64_t>::is_always_lock_free, "table words need plain loads");

// Counters shared by all threads: updated without read-modify-write
// instructions, so increments may be lost; they are statistics only.
struct trans_counter_t {
    std::atomic<uint64_t> n;
    void inc() { n.store(n.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed); }
    uint64_t get() const { return n.load(std::memory_order_relaxed); }
    void clear() { n.store(0, std::memory_order_relaxed); }
};

struct trans {
    entry_t* entries;
    uint32_t entry_count;
    uint32_t index_mask;
    int date;
    int date_age[16];
    trans_counter_t filled;
    trans_counter_t probes, probe_hits, stores, store_hits, store_collisions;
};

constexpr int TransMaxMegabytes = 1024;
constexpr int TransClusterSize = 4;

extern trans Trans[1];

void trans_init(trans* table);
void trans_alloc(trans* table);
void trans_free(trans* table);
void trans_clear(trans* table);
void trans_inc_date(trans* table);
void trans_store(trans* table, uint64_t key, int move, int depth, int bound, int value);
bool trans_retrieve(trans* table, uint64_t key, int* move, int* depth, int* bound, int* value);
void trans_stats(const trans* table);
// Entries for a "Hash" value in megabytes, including the three spares.
uint32_t trans_entry_count(int megabytes);
