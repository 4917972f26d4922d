// Pawn structure: the bit tables, the interpolation, the scored pawn
// records and the per-thread cache.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "board/fen.h"
#include "engine_fixture.h"
#include "eval/eval.h"
#include "eval/pawn.h"

namespace {

// Scores the pawns directly, bypassing the cache, with whatever weight the engine settings hold at
// the moment of the call, so an option has to be set before calling it. The record starts zeroed,
// and key_high is left for callers that need it to fill in.
pawn_info_t computed(const std::string& fen) {
    const auto board = board_load(fen);
    pawn_info_t info{};
    pawn_comp_info(&info, board.get(), engine_eval()->settings.pawn_structure);
    return info;
}

// Includes key_high, so two records with equal scores but different key tags still count as
// different.
bool same_record(const pawn_info_t& a, const pawn_info_t& b) {
    return a.key_high == b.key_high && a.opening == b.opening && a.endgame == b.endgame &&
           a.pawn_flags[0] == b.pawn_flags[0] && a.pawn_flags[1] == b.pawn_flags[1] &&
           a.passed_files[0] == b.passed_files[0] && a.passed_files[1] == b.passed_files[1] &&
           a.lone_file_front[0] == b.lone_file_front[0] &&
           a.lone_file_front[1] == b.lone_file_front[1];
}

// Fresh, empty tables: changing the thread count reallocates them.
void fresh_tables() {
    engine_setoption("Number of Threads", "2");
    engine_setoption("Number of Threads", "1");
}

// Engine options and pawn tables outlive a single test, so teardown restores both. The tables are
// emptied after the options are reset, so no record scored under a test's own weight reaches the
// next test.
class PawnTest : public ::testing::Test {
  protected:
    void TearDown() override {
        engine_reset_options();
        fresh_tables();
    }
};

TEST_F(PawnTest, RankTables) {
    // Bit 0 stands for the first rank and bit 7 for the eighth.
    EXPECT_EQ(BitEQ[Rank1], 1);
    EXPECT_EQ(BitEQ[Rank8], 128);
    EXPECT_EQ(BitLT[Rank1], 0);
    EXPECT_EQ(BitLT[Rank4], 0x07);
    EXPECT_EQ(BitLE[Rank4], 0x0F);
    EXPECT_EQ(BitGT[Rank4], 0xF0);
    EXPECT_EQ(BitGE[Rank4], 0xF8);
    EXPECT_EQ(BitGE[Rank1], 0xFF);
    EXPECT_EQ(BitGT[Rank8], 0);
    EXPECT_EQ(BitLE[Rank8], 0xFF);
    // BitRank1, BitRank2 and BitRank3 cover the next one, two or three ranks ahead, leaving out
    // the rank itself. From Rank2 one step is bit 2, hence 0x04. Ranks past the eighth drop off,
    // so three steps from Rank6 leave only bits 6 and 7, 0xC0.
    EXPECT_EQ(BitRank1[Rank2], 0x04);
    EXPECT_EQ(BitRank1[Rank8], 0);
    EXPECT_EQ(BitRank2[Rank2], 0x0C);
    EXPECT_EQ(BitRank2[Rank7], 0x80);
    EXPECT_EQ(BitRank3[Rank2], 0x1C);
    EXPECT_EQ(BitRank3[Rank6], 0xC0);
    // Rank values off the board have no bits.
    for (const int r : {0, 1, 2, 3, 12, 13, 14, 15}) {
        EXPECT_EQ(BitEQ[r] | BitLT[r] | BitLE[r] | BitGT[r] | BitGE[r], 0) << r;
        EXPECT_EQ(BitRank1[r] | BitRank2[r] | BitRank3[r], 0) << r;
    }
}

TEST_F(PawnTest, ByteTables) {
    // An empty byte has no lowest or highest bit, so the results are the opposite extremes: first
    // is Rank8 and last is Rank1.
    EXPECT_EQ(BitFirst[0], Rank8);
    EXPECT_EQ(BitLast[0], Rank1);
    EXPECT_EQ(BitFirst[0x28], Rank4);
    EXPECT_EQ(BitLast[0x28], Rank6);
    EXPECT_EQ(BitCount[0xFF], 8);
    EXPECT_EQ(BitRev[0x01], 0x80);
    EXPECT_EQ(BitRev[0x0F], 0xF0);
    EXPECT_EQ(BitRev[0x12], 0x48);
    // Starts at 1 because the two scans below stop only at a set bit, and zero has none.
    for (int b = 1; b < 256; b++) {
        int low = 0;
        while ((b & (1 << low)) == 0) low++;
        int high = 7;
        while ((b & (1 << high)) == 0) high--;
        EXPECT_EQ(BitFirst[b], Rank1 + low) << b;
        EXPECT_EQ(BitLast[b], Rank1 + high) << b;
        EXPECT_EQ(BitCount[b], __builtin_popcount(static_cast<unsigned>(b))) << b;
        EXPECT_EQ(BitRev[BitRev[b]], b) << b;
        // Reversing the byte mirrors the ranks, so the lowest bit of the reverse is the mirrored
        // highest bit of the original. For 0x12 the highest bit is on Rank5; the reverse, 0x48,
        // starts on Rank4, and Rank5 and Rank4 add up to Rank1 plus Rank8.
        EXPECT_EQ(BitFirst[BitRev[b]], Rank8 + Rank1 - BitLast[b]) << b;
    }
}

TEST_F(PawnTest, Quad) {
    // Low up to the third rank, then 16, 28, 46, 70 on ranks 4 to 7.
    const int expected[16] = {10, 10, 10, 10, 10, 10, 10, 16, 28, 46, 70, 10, 10, 10, 10, 10};
    // Indexes are raw rank values, where Rank1 is 4 and Rank8 is 11, so the 16 at index 7 belongs
    // to Rank4. Rank8 and the values off the board give the low bound.
    for (int r = 0; r < 16; r++) EXPECT_EQ(quad(10, 70, r), expected[r]) << r;
    EXPECT_EQ(quad(5, 55, Rank4), 10);
    EXPECT_EQ(quad(10, 110, Rank4), 20);
    // The rounding division truncates toward zero.
    EXPECT_EQ(quad(0, -100, Rank5), -29);
    // Rank7 has the full weight. Adding half the divisor before truncating turns -1 into -0.5,
    // which becomes 0, while 1 turns into 1.5, which becomes 1.
    EXPECT_EQ(quad(0, -1, Rank7), 0);
    EXPECT_EQ(quad(0, 1, Rank7), 1);
}

struct structure_case_t {
    const char* name;
    const char* fen;
    // White's score minus Black's: a weak black pawn raises it, as the lone d3 pawn does with +20.
    int opening, endgame;
    // In these cases the flag is 1 exactly when that side has a pawn on its own second rank.
    int flags_white, flags_black;
    // One bit per file, the a-file being bit 0: passed pawns on d and e give 0x18.
    int passed_white, passed_black;
    // Zero when there is none, otherwise the front pawn's rank value times 16 plus its file, with
    // the a-file as 4. Pawns on a2 and a3 give 0x64, from Rank3 = 6. Ranks count from the owner's
    // side, so a black pawn on d3 stands on its sixth rank and gives 0x97.
    int lone_white, lone_black;
};

TEST_F(PawnTest, StructureRecords) {
    // Several cases differ by one detail to isolate a rule. Moving Black's pawn from e6 to e5
    // stops d4 from being a candidate and takes 10 and 20 off the scores, while c4 stays passed in
    // both. With f5 present, e2 can no longer join d4 safely, because that pawn attacks e4.
    const structure_case_t cases[] = {
        {"start", StartFen, 0, 0, 1, 1, 0, 0, 0, 0},
        {"a2 a3: doubled, isolated", "4k3/8/8/8/8/P7/P7/4K3 w - - 0 1", -40, -60, 1, 0, 0x01, 0,
         0x64, 0},
        {"black d3 alone", "4k3/8/8/8/8/3p4/8/4K3 w - - 0 1", 20, 20, 0, 0, 0, 0x08, 0, 0x97},
        {"d4 e4 duo", "4k3/8/8/8/3PP3/8/8/4K3 w - - 0 1", 6, 6, 0, 0, 0x18, 0, 0, 0},
        {"e2 joins d4 by a double step", "4k3/8/8/8/3P4/8/4P3/4K3 w - - 0 1", 0, 0, 1, 0, 0x18, 0,
         0, 0},
        {"e2 backward behind f5", "4k3/8/8/5p2/3P4/8/4P3/4K3 w - - 0 1", 4, 10, 1, 0, 0x08, 0, 0,
         0},
        {"e2 backward, e4 blocked", "4k3/8/8/8/3Pp3/8/4P3/4K3 w - - 0 1", 2, 10, 1, 0, 0x08, 0, 0,
         0x88},
        {"d3 backward behind e4", "4k3/8/8/2p5/4P3/3P4/8/4K3 w - - 0 1", 8, 14, 0, 0, 0x10, 0, 0,
         0},
        {"d3 e4 chain", "4k3/8/8/8/4P3/3P4/8/4K3 w - - 0 1", 4, 4, 0, 0, 0x18, 0, 0, 0},
        {"d4 candidate", "4k3/8/4p3/8/2PP4/8/8/4K3 w - - 0 1", 35, 45, 0, 0, 0x04, 0, 0, 0},
        {"d4 no candidate", "4k3/8/8/4p3/2PP4/8/8/4K3 w - - 0 1", 25, 25, 0, 0, 0x04, 0, 0, 0},
        {"d5 e5 f4", "4k3/8/8/3PP3/5P2/8/8/4K3 w - - 0 1", 10, 10, 0, 0, 0x38, 0, 0, 0},
        {"duos that are also linked", "4k3/8/8/8/3PP3/2P2P2/8/4K3 w - - 0 1", 9, 9, 0, 0, 0x3C, 0,
         0, 0},
        {"h-file pair", "4k3/8/8/7P/8/7P/8/4K3 w - - 0 1", -40, -60, 0, 0, 0x80, 0, 0x8B, 0},
        {"lone file with enemy neighbour ahead", "4k3/8/6p1/8/8/8/7P/4K3 w - - 0 1", 0, 0, 1, 0, 0,
         0, 0, 0},
    };
    for (const structure_case_t& c : cases) {
        // Adds the case name to each failure message, since the checks below are shared by the
        // whole table.
        SCOPED_TRACE(c.name);
        const pawn_info_t info = computed(c.fen);
        EXPECT_EQ(info.opening, c.opening);
        EXPECT_EQ(info.endgame, c.endgame);
        EXPECT_EQ(info.pawn_flags[White], c.flags_white);
        EXPECT_EQ(info.pawn_flags[Black], c.flags_black);
        EXPECT_EQ(info.passed_files[White], c.passed_white);
        EXPECT_EQ(info.passed_files[Black], c.passed_black);
        EXPECT_EQ(info.lone_file_front[White], c.lone_white);
        EXPECT_EQ(info.lone_file_front[Black], c.lone_black);
    }
}

TEST_F(PawnTest, NoPawnsNoRecord) {
    const pawn_info_t info = computed("r3k3/8/8/8/8/8/8/R3K2N w - - 0 1");
    EXPECT_EQ(info.opening, 0);
    EXPECT_EQ(info.endgame, 0);
    EXPECT_EQ(info.pawn_flags[White] | info.pawn_flags[Black], 0);
    EXPECT_EQ(info.passed_files[White] | info.passed_files[Black], 0);
    EXPECT_EQ(info.lone_file_front[White] | info.lone_file_front[Black], 0);
}

TEST_F(PawnTest, StructureWeight) {
    const char* fen = "4k3/8/8/8/3Pp3/8/4P3/4K3 w - - 0 1";
    // At full weight this position scores 2 and 10, so the zeros come from the weight and not from
    // the pawns.
    engine_setoption("Pawn Structure", "0");
    pawn_info_t info = computed(fen);
    EXPECT_EQ(info.opening, 0);
    EXPECT_EQ(info.endgame, 0);
    // Everything but the scores is still computed.
    EXPECT_EQ(info.pawn_flags[White], 1);
    EXPECT_EQ(info.passed_files[White], 0x08);
    EXPECT_EQ(info.lone_file_front[Black], 0x88);

    // 37% is 95/256, applied to White's minus Black's, truncating toward zero.
    engine_setoption("Pawn Structure", "37");
    info = computed("4k3/8/4p3/8/2PP4/8/8/4K3 w - - 0 1");
    // 35 * 95 / 256 is 12.99 and 45 * 95 / 256 is 16.7, both cut down. Below, -40 gives -14.8 and
    // ends as -14, where rounding down would give -15.
    EXPECT_EQ(info.opening, 12);
    EXPECT_EQ(info.endgame, 16);
    info = computed("4k3/8/8/8/8/P7/P7/4K3 w - - 0 1");
    EXPECT_EQ(info.opening, -14);
    EXPECT_EQ(info.endgame, -22);
    info = computed(fen);
    EXPECT_EQ(info.opening, 0);
    EXPECT_EQ(info.endgame, 3);
}

TEST_F(PawnTest, TableAgreesWithComputation) {
    std::vector<std::string> fens;
    for (const perft_case_t& c : perft_suite()) fens.push_back(c.fen);
    for (const std::string& fen : random_positions(3000, 5)) fens.push_back(fen);
    // The second pass meets tables already filled by the first, so lookups may hit stored records
    // or find slots taken over by other pawns. Both must give the same result as a direct
    // computation.
    for (int pass = 0; pass < 2; pass++) {
        for (const std::string& fen : fens) {
            const auto board = board_load(fen);
            pawn_info_t expected{};
            pawn_comp_info(&expected, board.get(), engine_eval()->settings.pawn_structure);
            // The table tags a record with the upper half of the pawn key, which the direct
            // computation does not supply, so it is set here before comparing.
            expected.key_high = static_cast<uint32_t>(board->pawn_key >> 32);
            pawn_info_t info{};
            pawn_get_info(&info, board.get(), &engine_eval()->pawns,
                          engine_eval()->settings.pawn_structure);
            ASSERT_TRUE(same_record(info, expected)) << fen << " pass " << pass;
        }
    }
}

TEST_F(PawnTest, HitsKeepStoredRecordsUntilOverwritten) {
    fresh_tables();
    const char* fen = "4k3/8/8/8/8/P7/P7/4K3 w - - 0 1";
    const auto board = board_load(fen);
    pawn_info_t info{};
    pawn_get_info(&info, board.get(), &engine_eval()->pawns,
                  engine_eval()->settings.pawn_structure);
    EXPECT_EQ(info.opening, -40);

    // A hit returns the stored record, whatever weight the caller has now.
    const int weight = (37 * 256 + 50) / 100;
    pawn_get_info(&info, board.get(), &engine_eval()->pawns, weight);
    EXPECT_EQ(info.opening, -40) << "a hit returns the record stored under the old weight";

    // Find pawns whose key picks the same slot, and let them overwrite it.
    const uint64_t key = board->pawn_key;
    // The fixed seed makes every run try the same sequence of positions.
    std::mt19937 random(1);
    // The slot depends on 14 key bits, so about one try in 16384 should match, or roughly twelve
    // in the whole loop.
    for (int tries = 0; tries < 200000; tries++) {
        // Up to eight white pawns on ranks 2 to 6, clear of the black king.
        int cells[5][8] = {};
        const int count = 1 + static_cast<int>(random() % 8);
        // Two draws may pick the same cell, so there can be fewer pawns than count, but at least
        // one.
        for (int i = 0; i < count; i++) cells[random() % 5][random() % 8] = 1;
        std::string other_fen = "4k3/8";
        // Row 4 is the sixth rank and row 0 the second, in the top-down order FEN uses. Runs of
        // empty squares become digits: pawns on b and e give 1P2P3.
        for (int r = 4; r >= 0; r--) {
            other_fen += '/';
            int empty = 0;
            for (int f = 0; f < 8; f++) {
                if (cells[r][f] == 0) {
                    empty++;
                    continue;
                }
                if (empty > 0) other_fen += static_cast<char>('0' + empty);
                other_fen += 'P';
                empty = 0;
            }
            if (empty > 0) other_fen += static_cast<char>('0' + empty);
        }
        other_fen += "/4K3 w - - 0 1";
        const auto other = board_load(other_fen);
        const uint64_t k = other->pawn_key;
        // Needs the same low 14 bits, which pick the slot, but a different upper half. With an
        // equal tag the lookup would count as a hit and nothing would be overwritten.
        if ((k & 16383) != (key & 16383) || (k >> 32) == (key >> 32)) continue;
        pawn_info_t expected{};
        pawn_comp_info(&expected, other.get(), weight);
        expected.key_high = static_cast<uint32_t>(k >> 32);
        pawn_get_info(&info, other.get(), &engine_eval()->pawns, weight);
        EXPECT_TRUE(same_record(info, expected)) << other_fen;
        // The first pawns have lost their slot, so they are scored again under the new weight: -14
        // instead of the stored -40.
        pawn_get_info(&info, board.get(), &engine_eval()->pawns, weight);
        EXPECT_EQ(info.opening, -14);
        EXPECT_EQ(info.endgame, -22);
        return;
    }
    FAIL() << "no pawn configuration sharing the slot";
}

// Every setoption re-reads the weights, and the records scored with the
// old ones go with them: the next lookup scores the pawns afresh.
TEST_F(PawnTest, SetoptionEmptiesTheCache) {
    fresh_tables();
    const auto board = board_load("4k3/8/8/8/8/P7/P7/4K3 w - - 0 1");
    pawn_info_t info{};
    pawn_get_info(&info, board.get(), &engine_eval()->pawns,
                  engine_eval()->settings.pawn_structure);
    EXPECT_EQ(info.opening, -40);
    // The pawns and their key stay the same, so a surviving record would be a hit and still return
    // -40.
    engine_setoption("Pawn Structure", "37");
    pawn_get_info(&info, board.get(), &engine_eval()->pawns,
                  engine_eval()->settings.pawn_structure);
    EXPECT_EQ(info.opening, -14);
    EXPECT_EQ(info.endgame, -22);
}

} // namespace
