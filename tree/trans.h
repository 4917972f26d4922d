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

// The entries a search thread has filled: an entry is filled when a store
// takes one not written since the table was last dated ("info hashfull").
// Each thread keeps its own, in its record: a counter shared by all threads
// would be written by all of them, often, and its cache line would travel
// between their processors. Written by its thread, read by the reports of
// thread 0: atomic, but with plain loads and stores.
struct trans_counter_t {
    std::atomic<uint64_t> n;
    void inc() { n.store(n.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed); }
    uint64_t get() const { return n.load(std::memory_order_relaxed); }
    void clear() { n.store(0, std::memory_order_relaxed); }
};

// Read by every thread at every probe and store: the record fills cache
// lines of its own, so that no variable written during a search (the
// linker may place any beside it) makes their copies travel between the
// threads' processors.
struct alignas(64) trans {
    entry_t* entries;
    uint32_t entry_count;
    uint32_t index_mask;
    int date;
};

// The bound a stored value is: the true value is at most it (upper), at
// least it (lower), or it (exact). The two bits also serve as a mask.
constexpr int BoundUpper = 1;
constexpr int BoundLower = 2;
constexpr int BoundExact = 3;

constexpr int TransMaxMegabytes = 1024;
constexpr int TransClusterSize = 4;

extern trans Trans[1];

void trans_init(trans* table);
void trans_alloc(trans* table);
void trans_free(trans* table);
void trans_clear(trans* table);
// A new search: the entries written so far become older. The counters of
// the entries filled belong to the searching threads, which clear them.
void trans_inc_date(trans* table);
// `filled` is the storing thread's counter.
void trans_store(trans* table, uint64_t key, int move, int depth, int bound, int value,
                 trans_counter_t* filled);
bool trans_retrieve(const trans* table, uint64_t key, int* move, int* depth, int* bound,
                    int* value);
// The first entry of a key's cluster.
inline entry_t* trans_cluster(const trans* table, uint64_t key) {
    return &table->entries[static_cast<uint32_t>(key) & table->index_mask];
}
// Starts loading the cluster of a key that is about to be probed.
inline void trans_prefetch(const trans* table, uint64_t key) {
    const entry_t* entry = trans_cluster(table, key);
    __builtin_prefetch(entry);
    __builtin_prefetch(entry + TransClusterSize - 1);
}
// The share of the table, in permille, that `filled` entries are: never
// above 1000.
double trans_hashfull(const trans* table, uint64_t filled);
// Entries for a "Hash" value in megabytes, including the three spares.
uint32_t trans_entry_count(int megabytes);
