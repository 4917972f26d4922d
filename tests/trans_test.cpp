// Transposition table: sizing, replacement, same-key updates, dates,
// counters and the hashfull report, and lock-free use by several threads.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/option.h"
#include "board/move.h"
#include "engine_fixture.h"
#include "tree/trans.h"

namespace {

constexpr uint32_t Entries4MB = (1u << 18) + 3;

// A key whose cluster starts at `index` (the low 32 bits) and whose other
// bits tell keys of one cluster apart.
uint64_t key_at(uint32_t index, uint32_t tag) { return static_cast<uint64_t>(tag) << 32 | index; }

struct found_t {
    bool found;
    int move, depth, bound, value;
};

found_t probe(trans* table, uint64_t key) {
    found_t f = {false, -1, -1, -1, -1};
    f.found = trans_retrieve(table, key, &f.move, &f.depth, &f.bound, &f.value);
    return f;
}

// A private table sized by a chosen "Hash" value, so that the shared one
// that every search uses is left alone.
class TransTest : public ::testing::Test {
  protected:
    void SetUp() override { alloc("4"); }
    void TearDown() override {
        if (table->entries != nullptr) trans_free(table);
    }

    // A new search, as the search control begins one: the table is dated
    // anew and the searching thread counts the entries it fills afresh.
    void new_search() {
        trans_inc_date(table);
        filled.clear();
    }
    // Emptied, as "ucinewgame" empties it.
    void clear() {
        trans_clear(table);
        filled.clear();
    }
    void store(uint64_t key, int move, int depth, int bound, int value) {
        trans_store(table, key, move, depth, bound, value, &filled);
    }
    // "info hashfull" as the reports print it.
    int hashfull() const {
        return static_cast<int>(std::nearbyint(trans_hashfull(table, filled.get())));
    }

    void alloc(const char* megabytes) {
        if (table->entries != nullptr) trans_free(table);
        const std::string saved = option_get("Hash");
        option_set("Hash", megabytes);
        trans_init(table);
        trans_alloc(table);
        option_set("Hash", saved.c_str());
    }

    trans table[1] = {};
    trans_counter_t filled{};
};

TEST(TransSizing, EntryCountFollowsHashOption) {
    struct {
        int megabytes;
        uint32_t entries;
    } const cases[] = {
        {4, (1u << 18) + 3},
        {5, (1u << 18) + 3},
        {7, (1u << 18) + 3},
        {8, (1u << 19) + 3},
        {100, (1u << 22) + 3},
        {127, (1u << 22) + 3},
        {128, (1u << 23) + 3},
        {1023, (1u << 25) + 3},
        {1024, (1u << 26) + 3},
        // At or below 3 the default of 128 applies.
        {3, (1u << 23) + 3},
        {1, (1u << 23) + 3},
        {0, (1u << 23) + 3},
        {-5, (1u << 23) + 3},
        // Beyond the declared maximum the 32-bit size arithmetic would give
        // three entries; the size is capped at 1024 instead.
        {1025, (1u << 26) + 3},
        {2048, (1u << 26) + 3},
        {4096, (1u << 26) + 3},
        {1 << 20, (1u << 26) + 3},
        {2147483647, (1u << 26) + 3},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(trans_entry_count(c.megabytes), c.entries) << "Hash " << c.megabytes;
    }
}

TEST_F(TransTest, AllocSizesTheTableFromTheOption) {
    EXPECT_EQ(table->entry_count, Entries4MB);
    EXPECT_EQ(table->index_mask, (1u << 18) - 1);
    alloc("3");
    EXPECT_EQ(table->entry_count, (1u << 23) + 3);
    EXPECT_EQ(table->index_mask, (1u << 23) - 1);
    EXPECT_EQ(hashfull(), 0);
    trans_free(table);
    EXPECT_EQ(table->entries, nullptr);
    EXPECT_EQ(table->entry_count, 0u);
    EXPECT_EQ(table->index_mask, 0u);
}

TEST(TransShared, HashOptionReallocatesOnlyAboveThree) {
    engine_setoption("Hash", "4");
    EXPECT_EQ(Trans->entry_count, Entries4MB);
    EXPECT_EQ(Trans->index_mask, (1u << 18) - 1);
    const uint64_t key = key_at(12345, 77);
    trans_counter_t filled{};
    trans_store(Trans, key, 0x0123, 6, 3, 42, &filled);

    // 3 is below the declared range: the option changes, the table stays.
    engine_setoption("Hash", "3");
    EXPECT_EQ(Trans->entry_count, Entries4MB);
    EXPECT_TRUE(probe(Trans, key).found);

    engine_setoption("Hash", "128");
    EXPECT_EQ(Trans->entry_count, (1u << 23) + 3);
    EXPECT_FALSE(probe(Trans, key).found) << "a reallocated table starts empty";
}

void expect_date(const trans* table, int date) { ASSERT_EQ(table->date, date); }

TEST_F(TransTest, DatesWrapAfterSixteen) {
    expect_date(table, 0);
    for (int n = 1; n <= 40; n++) {
        new_search();
        expect_date(table, n % 16);
    }
    clear();
    expect_date(table, 0);

    trans record[1];
    trans_init(record);
    EXPECT_EQ(record->entries, nullptr);
    EXPECT_EQ(record->entry_count, 0u);
    EXPECT_EQ(record->index_mask, 0u);
    expect_date(record, 0);
}

TEST_F(TransTest, EntriesReadBackAsStored) {
    new_search();
    struct {
        int move, depth, bound, value;
        int read_depth, read_value;
    } const cases[] = {
        {0x0FFF, 12, 3, 250, 12, 250},
        {0xFFFF, 0, 1, -32768, 0, -32768}, // quiescence depth, extreme value
        {0x8123, 63, 2, 32767, 63, 32767},
        {0x0001, -127, 0, -30000, 129, -30000},  // the variation filler's entry
        {0x0002, -1, 1, 5, 255, 5},              // depths keep their low 8 bits
        {0x0003, 7, 3, 40000, 7, 40000 - 65536}, // values keep their low 16 bits
        {0x0004, 7, 3, -39943, 7, -39943 + 65536},
        {NoMove, 9, 2, -7, 9, -7},
    };
    uint32_t index = 1000;
    for (const auto& c : cases) {
        const uint64_t key = key_at(index, 0xABCD0000u + index);
        index += 8;
        store(key, c.move, c.depth, c.bound, c.value);
        const found_t f = probe(table, key);
        ASSERT_TRUE(f.found) << c.move;
        EXPECT_EQ(f.move, c.move);
        EXPECT_EQ(f.depth, c.read_depth) << c.move;
        EXPECT_EQ(f.bound, c.bound) << c.move;
        EXPECT_EQ(f.value, c.read_value) << c.move;
    }
}

TEST_F(TransTest, MissLeavesOutputsAlone) {
    new_search();
    const uint64_t key = key_at(500, 1);
    store(key, 0x0111, 4, 3, 10);
    int move = -11, depth = -12, bound = -13, value = -14;
    // Same cluster and same low word, other high word: a full-key mismatch.
    EXPECT_FALSE(trans_retrieve(table, key_at(500, 2), &move, &depth, &bound, &value));
    EXPECT_FALSE(trans_retrieve(table, key_at(900, 1), &move, &depth, &bound, &value));
    EXPECT_EQ(move, -11);
    EXPECT_EQ(depth, -12);
    EXPECT_EQ(bound, -13);
    EXPECT_EQ(value, -14);
}

// Four keys fill one cluster during a search; a fifth one evicts the entry
// least worth keeping.
TEST_F(TransTest, FullClusterLosesShallowestThenLoosestBound) {
    struct {
        const char* name;
        int depth[4];
        int bound[4];
        int victim;
    } const cases[] = {
        {"smallest depth", {7, 3, 9, 5}, {3, 3, 3, 3}, 1},
        {"upper before exact", {4, 4, 4, 4}, {3, 3, 1, 3}, 2},
        {"lower before exact", {4, 4, 4, 4}, {3, 2, 3, 2}, 1},
        {"upper before lower", {6, 6, 6, 6}, {2, 3, 2, 1}, 3},
        {"earliest on a tie", {4, 4, 4, 4}, {3, 3, 3, 3}, 0},
        {"depth before bound", {2, 3, 3, 3}, {3, 1, 1, 1}, 0},
        {"quiescence entry first", {1, 0, 2, 3}, {1, 3, 1, 1}, 1},
        {"filler counts as depth 129", {-127, 100, 60, 90}, {0, 3, 3, 3}, 2},
    };
    uint32_t index = 4000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clear();
        new_search();
        index += 16;
        for (int i = 0; i < 4; i++) {
            store(key_at(index, 10 + i), 0x0100 + i, c.depth[i], c.bound[i], i);
        }
        for (int i = 0; i < 4; i++) ASSERT_TRUE(probe(table, key_at(index, 10 + i)).found) << i;
        store(key_at(index, 99), 0x0200, 50, 3, 0);
        EXPECT_TRUE(probe(table, key_at(index, 99)).found);
        for (int i = 0; i < 4; i++) {
            EXPECT_EQ(probe(table, key_at(index, 10 + i)).found, i != c.victim) << "entry " << i;
        }
        EXPECT_EQ(filled.get(), 4u) << "the fifth key took a current entry";
    }
}

TEST_F(TransTest, EntriesOfEarlierSearchesGoFirst) {
    const uint32_t index = 777;
    new_search();
    const uint64_t old_key = key_at(index, 1);
    store(old_key, 0x0101, 20, 3, 0);
    new_search();
    // The deep entry of the last search outranks nothing of this one.
    for (uint32_t tag = 2; tag <= 4; tag++) store(key_at(index, tag), 0x0102, 1, 1, 0);
    store(key_at(index, 5), 0x0103, 1, 1, 0);
    EXPECT_FALSE(probe(table, old_key).found);
    for (uint32_t tag = 2; tag <= 5; tag++) EXPECT_TRUE(probe(table, key_at(index, tag)).found);
    EXPECT_EQ(filled.get(), 4u) << "the fifth key took the old entry";
}

// An entry of date d looks as recent as a current one again 16 searches on.
TEST_F(TransTest, AgeWrapsAfterSixteenSearches) {
    struct {
        int searches;
        bool old_survives;
    } const cases[] = {{1, false}, {15, false}, {16, true}, {17, false}, {32, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.searches);
        clear();
        new_search();
        const uint32_t index = 2000;
        store(key_at(index, 1), 0x0101, 50, 3, 0);
        for (uint32_t tag = 2; tag <= 4; tag++) {
            store(key_at(index, tag), 0x0102, 10, 3, 0);
        }
        for (int i = 0; i < c.searches; i++) new_search();
        // Refreshed in the new search: current entries of depth 10.
        for (uint32_t tag = 2; tag <= 4; tag++) {
            store(key_at(index, tag), 0x0102, 10, 3, 0);
        }
        store(key_at(index, 9), 0x0103, 10, 3, 0);
        EXPECT_EQ(probe(table, key_at(index, 1)).found, c.old_survives);
        EXPECT_EQ(probe(table, key_at(index, 2)).found, !c.old_survives);
    }
}

TEST_F(TransTest, SameKeyStores) {
    struct {
        const char* name;
        int move1, depth1, bound1, value1;
        int move2, depth2, bound2, value2;
        int move, depth, bound, value;
    } const cases[] = {
        {"deeper entry stays", 0x0101, 5, 2, 100, 0x0202, 3, 3, 50, 0x0101, 5, 2, 100},
        {"deeper entry learns a move", NoMove, 5, 2, 100, 0x0202, 3, 3, 50, 0x0202, 5, 2, 100},
        {"equal depth overwrites", 0x0101, 3, 1, 10, 0x0202, 3, 3, 20, 0x0202, 3, 3, 20},
        {"equal depth keeps the move", 0x0101, 3, 1, 10, NoMove, 3, 2, 20, 0x0101, 3, 2, 20},
        {"deeper store overwrites", 0x0101, 3, 1, 10, 0x0202, 8, 2, -20, 0x0202, 8, 2, -20},
        {"deeper store keeps the move", 0x0101, 3, 1, 10, NoMove, 8, 2, -20, 0x0101, 8, 2, -20},
        {"quiescence over quiescence", 0x0101, 0, 1, 10, 0x0202, 0, 2, 11, 0x0202, 0, 2, 11},
        {"filler outlasts real depths", 0x0101, -127, 0, -30000, 0x0202, 128, 3, 77, 0x0101, 129, 0,
         -30000},
        {"filler without move takes one", NoMove, -127, 0, -30000, 0x0202, 20, 3, 5, 0x0202, 129, 0,
         -30000},
        {"filler over a result keeps it", 0x0101, 12, 3, 250, 0x0202, -127, 0, -30000, 0x0101, 12,
         3, 250},
    };
    uint32_t index = 3000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clear();
        new_search();
        index += 8;
        const uint64_t key = key_at(index, 5);
        store(key, c.move1, c.depth1, c.bound1, c.value1);
        store(key, c.move2, c.depth2, c.bound2, c.value2);
        const found_t f = probe(table, key);
        ASSERT_TRUE(f.found);
        EXPECT_EQ(f.move, c.move);
        EXPECT_EQ(f.depth, c.depth);
        EXPECT_EQ(f.bound, c.bound);
        EXPECT_EQ(f.value, c.value);
        EXPECT_EQ(filled.get(), 1u) << "the second store found the first";
    }
}

TEST_F(TransTest, SameKeyStoreRefreshesTheDate) {
    const uint32_t index = 5000;
    new_search();
    for (uint32_t tag = 1; tag <= 4; tag++) store(key_at(index, tag), 0x0101, 9, 3, 0);
    new_search();
    // A shallower result leaves the entry's contents but makes it current.
    store(key_at(index, 1), 0x0202, 2, 1, 0);
    EXPECT_EQ(filled.get(), 1u);
    store(key_at(index, 9), 0x0303, 1, 1, 0);
    EXPECT_TRUE(probe(table, key_at(index, 1)).found);
    EXPECT_FALSE(probe(table, key_at(index, 2)).found);
    EXPECT_EQ(probe(table, key_at(index, 1)).depth, 9);
    EXPECT_EQ(filled.get(), 2u) << "the new key took an old entry";
}

TEST_F(TransTest, ClusterIsChosenByTheLowKeyBits) {
    new_search();
    // Index bits above the mask and the whole high word are ignored.
    const uint32_t index = 300;
    const uint64_t keys[5] = {key_at(index, 1), key_at(index | 1u << 18, 1),
                              key_at(index | 1u << 31, 1), key_at(index, 2),
                              key_at(index | 1u << 20, 3)};
    const int depth[5] = {8, 2, 8, 8, 8};
    for (int i = 0; i < 5; i++) store(keys[i], 0x0100 + i, depth[i], 3, 0);
    for (int i = 0; i < 5; i++) EXPECT_EQ(probe(table, keys[i]).found, i != 1) << i;

    // Clusters overlap: one starting an entry later sees entries 1..4.
    clear();
    new_search();
    const int depths[4] = {1, 5, 6, 7};
    for (int i = 0; i < 4; i++) store(key_at(index, 10 + i), 0x0100, depths[i], 3, 0);
    store(key_at(index + 1, 20), 0x0100, 9, 3, 0); // takes the free entry 4
    EXPECT_EQ(filled.get(), 5u);
    store(key_at(index + 1, 21), 0x0100, 9, 3, 0); // evicts depth 5, not 1
    EXPECT_TRUE(probe(table, key_at(index, 10)).found);
    EXPECT_FALSE(probe(table, key_at(index, 11)).found);
    EXPECT_TRUE(probe(table, key_at(index + 1, 20)).found);
    EXPECT_TRUE(probe(table, key_at(index + 1, 21)).found);
}

TEST_F(TransTest, LastClusterUsesTheSpareEntries) {
    new_search();
    // Both low words select the last cluster, which runs into the spares.
    const uint32_t last = table->index_mask;
    const uint64_t keys[4] = {key_at(last, 1), key_at(0xFFFFFFFFu, 2), key_at(last, 3),
                              key_at(0xFFFFFFFFu, 4)};
    for (int i = 0; i < 4; i++) store(keys[i], 0x0100 + i, 5, 3, 7);
    for (int i = 0; i < 4; i++) {
        const found_t f = probe(table, keys[i]);
        EXPECT_TRUE(f.found) << i;
        EXPECT_EQ(f.move, 0x0100 + i);
    }
    EXPECT_EQ(filled.get(), 4u);
}

TEST_F(TransTest, FilledCountsOnlyEntriesNewToTheSearch) {
    // Before the first search the empty entries carry the current date, so
    // filling one does not count as a new entry.
    store(key_at(10, 1), 0x0101, 3, 3, 0);
    EXPECT_EQ(filled.get(), 0u);

    new_search();
    const uint32_t index = 64;
    for (uint32_t tag = 1; tag <= 4; tag++) store(key_at(index, tag), 0x0101, 4, 3, 0);
    EXPECT_EQ(filled.get(), 4u);
    store(key_at(index, 2), 0x0102, 6, 3, 0); // same key, same date
    store(key_at(index, 5), 0x0103, 6, 3, 0); // evicts a current entry
    EXPECT_EQ(filled.get(), 4u);

    int hits = 0;
    for (uint32_t tag = 1; tag <= 6; tag++) hits += probe(table, key_at(index, tag)).found;
    EXPECT_EQ(hits, 4);

    new_search();
    EXPECT_EQ(filled.get(), 0u);
}

TEST_F(TransTest, HashfullReportsTheShareFilledThisSearch) {
    EXPECT_EQ(hashfull(), 0) << "after alloc";

    new_search();
    EXPECT_EQ(hashfull(), 0) << "after inc_date";
    // 2622 of 2^18 + 3 entries: 10.002 permille.
    for (uint32_t i = 0; i < 2622; i++) store(key_at(4 * i, 1), 0x0101, 3, 3, 0);
    EXPECT_EQ(filled.get(), 2622u);
    EXPECT_EQ(hashfull(), 10);

    // A new search: nothing filled yet; storing the same keys again dates
    // them anew and counts them again.
    new_search();
    EXPECT_EQ(hashfull(), 0) << "after the next inc_date";
    for (uint32_t i = 0; i < 26215; i++) store(key_at(4 * i, 1), 0x0101, 3, 3, 0);
    EXPECT_EQ(filled.get(), 26215u);
    EXPECT_EQ(hashfull(), 100);

    clear();
    EXPECT_EQ(hashfull(), 0) << "after clear";
    EXPECT_FALSE(probe(table, key_at(0, 1)).found);
    EXPECT_FALSE(probe(table, key_at(400, 1)).found);
    EXPECT_EQ(table->date, 0);
}

// Several threads store and look up keys crowded into a few clusters, as
// search threads do; every hit must carry the data of the key asked for.
TEST_F(TransTest, ConcurrentStoresNeverMixKeys) {
    constexpr int Threads = 4;
    constexpr int Operations = 300000;
    constexpr int KeysPerThread = 48;
    constexpr uint32_t Clusters[3] = {100, 101, 4096};
    new_search();

    // Move and value follow from the key; depth and bound vary per store.
    auto move_of = [](uint64_t key) { return static_cast<int>((key >> 40) & 0xFFFF) | 1; };
    auto value_of = [](uint64_t key) { return static_cast<int>(static_cast<int16_t>(key >> 24)); };

    std::vector<uint64_t> keys;
    std::mt19937_64 random(12345);
    // Some keys are shared by all threads, the rest belong to one thread.
    for (int i = 0; i < (Threads + 1) * KeysPerThread; i++) {
        const uint32_t index = Clusters[i % 3];
        keys.push_back(key_at(index, static_cast<uint32_t>(random() >> 32) | 1u << 31));
    }

    std::atomic<long> hits{0}, bad{0};
    auto worker = [&](int id) {
        std::mt19937 rng(1000 + id);
        long my_hits = 0, my_bad = 0;
        trans_counter_t mine{};
        for (int op = 0; op < Operations; op++) {
            const int pick = static_cast<int>(rng() % (2 * KeysPerThread));
            const uint64_t key =
                keys[pick < KeysPerThread ? pick : (id + 1) * KeysPerThread + pick - KeysPerThread];
            if (rng() % 2 == 0) {
                trans_store(table, key, move_of(key), static_cast<int>(rng() % 40),
                            1 + static_cast<int>(rng() % 3), value_of(key), &mine);
            } else {
                int move, depth, bound, value;
                if (trans_retrieve(table, key, &move, &depth, &bound, &value)) {
                    my_hits++;
                    if (move != move_of(key) || value != value_of(key) || depth >= 40 ||
                        bound < 1 || bound > 3) {
                        my_bad++;
                    }
                }
            }
        }
        hits += my_hits;
        bad += my_bad;
    };
    std::vector<std::thread> threads;
    for (int id = 0; id < Threads; id++) threads.emplace_back(worker, id);
    for (std::thread& t : threads) t.join();

    EXPECT_EQ(bad.load(), 0);
    EXPECT_GT(hits.load(), 1000) << "the lookups should find many of the keys";
    // After the threads have finished, every entry found is whole.
    for (const uint64_t key : keys) {
        const found_t f = probe(table, key);
        if (!f.found) continue;
        EXPECT_EQ(f.move, move_of(key));
        EXPECT_EQ(f.value, value_of(key));
    }
}

} // namespace
