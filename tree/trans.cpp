// Transposition table: clusters of four entries, replacement by age, depth
// and bound, and the "info hashfull" figure.

#include "trans.h"

#include <cstddef>
#include <new>
#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#endif

#include "base/option.h"
#include "base/util.h"
#include "board/move.h"

trans Trans[1];

namespace {

constexpr int EmptyDepth = 128;

struct fields_t {
    uint64_t key;
    int move;
    int depth; // as stored: 0..255
    int date;
    int bound;
    int value; // as stored: 16-bit signed
};

uint64_t pack(int move, int depth, int date, int bound, int value) {
    return static_cast<uint64_t>(move & 0xFFFF) | static_cast<uint64_t>(depth & 0xFF) << 16 |
           static_cast<uint64_t>(((date & 0xF) << 4) | (bound & 3)) << 24 |
           static_cast<uint64_t>(value & 0xFFFF) << 32;
}

fields_t fields_of(uint64_t key, uint64_t data) {
    fields_t f;
    f.key = key;
    f.move = static_cast<int>(data & 0xFFFF);
    f.depth = static_cast<int>((data >> 16) & 0xFF);
    f.date = static_cast<int>((data >> 28) & 0xF);
    f.bound = static_cast<int>((data >> 24) & 3);
    f.value = static_cast<int16_t>((data >> 32) & 0xFFFF);
    return f;
}

void write_entry(entry_t* entry, const fields_t& f) {
    const uint64_t data = pack(f.move, f.depth, f.date, f.bound, f.value);
    entry->data.store(data, std::memory_order_relaxed);
    entry->lock.store(f.key ^ data, std::memory_order_relaxed);
}

void set_date(trans* table, int date) { table->date = date; }

// An empty entry has key 0 and depth 128, above every real depth (0 to 63,
// the variation filler's 129 aside): among the entries of its own date it
// is replaced last. Its value is meaningless and left alone.
constexpr fields_t EmptyEntry = {0, NoMove, EmptyDepth, 0, 0, 0};

void empty_entries(trans* table) {
    for (uint32_t i = 0; i < table->entry_count; i++) write_entry(&table->entries[i], EmptyEntry);
}

// The entries start on a 2 MB boundary: a cluster whose index is a multiple
// of four then fills exactly one cache line, and the system may back the
// table with 2 MB pages, which spares the address translation a miss of its
// own on nearly every probe. Large pages are only asked for; where the
// system has none the table works the same on small ones.
constexpr size_t TableAlignment = size_t{1} << 21;

entry_t* alloc_entries(uint32_t count) {
    const size_t bytes = static_cast<size_t>(count) * sizeof(entry_t);
    void* memory = ::operator new (bytes, std::align_val_t{TableAlignment}, std::nothrow);
    if (memory == nullptr) my_fatal("trans_alloc(): no memory for %u entries\n", count);
#ifdef MADV_HUGEPAGE
    madvise(memory, bytes, MADV_HUGEPAGE);
#endif
    // Each entry comes to life empty, in one pass over the memory.
    entry_t* entries = static_cast<entry_t*>(memory);
    for (uint32_t i = 0; i < count; i++) {
        new (&entries[i]) entry_t;
        write_entry(&entries[i], EmptyEntry);
    }
    return entries;
}

void free_entries(entry_t* entries) {
    ::operator delete (entries, std::align_val_t{TableAlignment});
}

} // namespace

uint32_t trans_entry_count(int megabytes) {
    // The size arithmetic is 32-bit: beyond 1024 MB the next power of two
    // would not fit, so larger values are capped there.
    if (megabytes <= 3) megabytes = 128;
    if (megabytes > TransMaxMegabytes) megabytes = TransMaxMegabytes;
    const uint32_t bytes = static_cast<uint32_t>(megabytes) << 20;
    uint32_t power = 1;
    while (power <= bytes) power <<= 1;
    return power / 32 + 3;
}

void trans_init(trans* table) {
    table->entries = nullptr;
    table->entry_count = 0;
    table->index_mask = 0;
    set_date(table, 0);
}

void trans_alloc(trans* table) {
    const uint32_t count = trans_entry_count(option_get_int("Hash"));
    table->entries = alloc_entries(count);
    table->entry_count = count;
    table->index_mask = count - 3 - 1;
    set_date(table, 0);
}

void trans_free(trans* table) {
    free_entries(table->entries);
    table->entries = nullptr;
    table->entry_count = 0;
    table->index_mask = 0;
}

void trans_clear(trans* table) {
    set_date(table, 0);
    empty_entries(table);
}

void trans_inc_date(trans* table) { set_date(table, (table->date + 1) % 16); }

namespace {

// The first entry of the cluster that holds `key`, or -1. The words read
// are kept in `data`, so that the entry found is the one whose lock was
// checked even if another thread writes it meanwhile.
int find_key(const entry_t* entries, uint64_t key, uint64_t data[TransClusterSize]) {
    for (int i = 0; i < TransClusterSize; i++) {
        const uint64_t lock = entries[i].lock.load(std::memory_order_relaxed);
        data[i] = entries[i].data.load(std::memory_order_relaxed);
        if ((lock ^ data[i]) == key) return i;
    }
    return -1;
}

// The entry a new key takes: the first of the highest replacement score
// (oldest, then shallowest, then of the weakest bound). The score goes
// above the entry's place in the cluster, counted from the end, so that one
// maximum finds it without a branch per entry.
static_assert((TransClusterSize & (TransClusterSize - 1)) == 0, "a place is a low-bit mask");

int replaced_entry(const trans* table, const uint64_t data[TransClusterSize]) {
    int best = INT32_MIN;
    for (int i = 0; i < TransClusterSize; i++) {
        const fields_t f = fields_of(0, data[i]);
        // The searches since the entry's, the dates counting modulo 16.
        const int age = (table->date - f.date) & 15;
        const int score = (age * 256 - f.depth) * 4 - f.bound;
        const int ranked = score * TransClusterSize + (TransClusterSize - 1 - i);
        best = ranked > best ? ranked : best;
    }
    return TransClusterSize - 1 - (best & (TransClusterSize - 1));
}

} // namespace

void trans_store(trans* table, uint64_t key, int move, int depth, int bound, int value,
                 trans_counter_t* filled) {
    entry_t* entries = trans_cluster(table, key);
    const int stored_depth = depth & 0xFF;

    // The entry of this key if it holds one, else the one to replace.
    uint64_t data[TransClusterSize];
    const int found = find_key(entries, key, data);
    if (found >= 0) {
        fields_t f = fields_of(key, data[found]);
        if (f.date != table->date) filled->inc();
        if (f.depth > depth) {
            // The deeper result stays; it only learns a move and is dated.
            if (f.move == NoMove) f.move = move;
        } else {
            if (move != NoMove) f.move = move;
            f.depth = stored_depth;
            f.bound = bound;
            f.value = value;
        }
        f.date = table->date;
        write_entry(&entries[found], f);
        return;
    }

    const int best = replaced_entry(table, data);
    if (fields_of(0, data[best]).date != table->date) filled->inc();
    const fields_t f = {key, move, stored_depth, table->date, bound, value};
    write_entry(&entries[best], f);
}

bool trans_retrieve(const trans* table, uint64_t key, int* move, int* depth, int* bound,
                    int* value) {
    const entry_t* entries = trans_cluster(table, key);
    for (int i = 0; i < TransClusterSize; i++) {
        const uint64_t lock = entries[i].lock.load(std::memory_order_relaxed);
        const uint64_t data = entries[i].data.load(std::memory_order_relaxed);
        if ((lock ^ data) != key) continue;
        const fields_t f = fields_of(key, data);
        *move = f.move;
        *depth = f.depth;
        *bound = f.bound;
        *value = f.value;
        return true;
    }
    return false;
}

double trans_hashfull(const trans* table, uint64_t filled) {
    if (table->entry_count == 0) return 0.0;
    // Two threads that fill one entry at the same moment both count it: the
    // count may pass the table's size, the share may not.
    if (filled > table->entry_count) filled = table->entry_count;
    return static_cast<double>(filled) / table->entry_count * 1000.0;
}
