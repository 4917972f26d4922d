// The material table: signature records (ending codes, flags, scale
// factors, phase and scores), the option weights, and the per-thread cache.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "board/fen.h"
#include "engine_fixture.h"
#include "eval/eval.h"
#include "eval/material.h"

namespace {

// Checks the material evaluation in two ways: by scoring positions directly with
// material_comp_info, and by going through the lookup table with material_get_info. The direct
// path ignores stored records, so the option tests can change a setting and see its effect at
// once. The table tests compare looked-up records with direct ones, then pin down when a record is
// reused, replaced or dropped. Board, settings and table come from one shared engine, so the
// fixture restores the options and empties the tables after each test. Expected numbers assume the
// default options unless a test sets its own.
material_info_t computed(const std::string& fen) {
    const auto board = board_load(fen);
    material_info_t info{};
    material_comp_info(&info, board.get(), &engine_eval()->settings.material);
    return info;
}

// Compares field by field, including key_high, the upper half of the material key. A record made
// by material_comp_info alone must have key_high filled in by the caller before it is compared
// with one from the table, as the table tests below do.
bool same_record(const material_info_t& a, const material_info_t& b) {
    return a.key_high == b.key_high && a.ending == b.ending && a.draw_flags == b.draw_flags &&
           a.side_flags[0] == b.side_flags[0] && a.side_flags[1] == b.side_flags[1] &&
           a.scale[0] == b.scale[0] && a.scale[1] == b.scale[1] && a.phase == b.phase &&
           a.opening == b.opening && a.endgame == b.endgame;
}

// Fresh, empty tables: changing the thread count reallocates them.
void fresh_tables() {
    // Passing through 2 makes sure that the count really changes, even if it was already 1. Ending
    // on 1 leaves a single thread for the test that follows.
    engine_setoption("Number of Threads", "2");
    engine_setoption("Number of Threads", "1");
}

// Base of the tests below. They alter engine-wide options, so a test that left its changes behind
// would shift the expected numbers of the next one.
class MaterialTest : public ::testing::Test {
  protected:
    // Runs even after a failed ASSERT has left the test body early. The options go back first and
    // the tables are emptied last, so no record scored under a test's weights outlives it.
    void TearDown() override {
        engine_reset_options();
        fresh_tables();
    }
};

// One row of the table below. Rows are filled by position, so a new or moved field means changing
// each row to match.
struct signature_case_t {
    const char* name;
    const char* fen;
    int ending;
    int draw_flags;
    // Flags are kept per side. King safety is set on the side whose king is threatened, not on the
    // side that owns the queen.
    int side_white, side_black;
    // In the rows below these run from 0 to 16, and the start position has 16 for both sides. The
    // two sides are set separately: a lone pawn against a bare king gives 16 for the pawn's side
    // and 2 for the other.
    int scale_white, scale_black;
    // Runs from 0 with the full set of pieces to 256 when only kings and pawns are left.
    int phase;
    // Both scores are White minus Black, so swapping the colours flips the sign: KBPK gives 400
    // and 410, KKBP gives -400 and -410.
    int opening, endgame;
};

// Short names keep the rows readable. These four go in the per-side columns, while the two on the
// next line go in the draw column.
constexpr int WB = WrongBishopFlag, BP = BlockedPawnFlag, NP = KnightPawnFlag, KS = KingSafetyFlag;
constexpr int DC = DrawCandidateFlag, BE = BishopEndingFlag;

// Covers whole records, so that a change to one rule shows up in whatever fields it touches.
// Several rows differ by a single man to mark a boundary: with bishops on both sides, 4 pawns to 2
// still carries the bishop-ending flag and 5 to 2 does not.
TEST_F(MaterialTest, SignatureRecords) {
    // The scores can be rebuilt from piece values. A pawn counts 75 and 90, but 150 and 150 when
    // only pawns are left, so 3 to 1 gives 300 and 300. Two bishops are 650 and 640 plus 45 and 65
    // for the pair, hence 695 and 705. Two knights against a pawn are 650 - 75 = 575, plus the
    // exchange bonus of 20, hence 595.
    const signature_case_t cases[] = {
        {"bare kings", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", EndingKK, DC, 0, 0, 2, 2, 256, 0, 0},
        {"KPK", "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", EndingKPK, DC, WB, 0, 16, 2, 256, 150, 150},
        {"KQKQ", "3qk3/8/8/8/8/8/8/3QK3 w - - 0 1", EndingKQKQ, 0, 0, 0, 0, 0, 171, 0, 0},
        {"KRKR", "r3k3/8/8/8/8/8/8/R3K3 w - - 0 1", EndingKRKR, 0, 0, 0, 0, 0, 213, 0, 0},
        {"KBKB", "2b1k3/8/8/8/8/8/8/2B1K3 w - - 0 1", EndingKBKB, DC | BE, 0, 0, 0, 0, 235, 0, 0},
        {"start", StartFen, EndingNone, 0, KS, KS, 16, 16, 0, 0, 0},
        {"no white queen", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNB1KBNR w KQkq - 0 1", EndingNone,
         0, KS, 0, 16, 16, 43, -975, -1000},
        {"KBPK", "4k3/8/8/8/8/8/4P3/2B1K3 w - - 0 1", EndingKBPK, DC, WB, 0, 16, 2, 245, 400, 410},
        {"KKBP", "2b1k3/4p3/8/8/8/8/8/4K3 w - - 0 1", EndingKKBP, DC, 0, WB, 2, 16, 245, -400,
         -410},
        {"KNK", "4k3/8/8/8/8/8/8/1N2K3 w - - 0 1", EndingKNK, DC, 0, 0, 0, 2, 245, 325, 310},
        {"KNKN", "1n2k3/8/8/8/8/8/8/1N2K3 w - - 0 1", EndingKNKN, 0, 0, 0, 0, 0, 235, 0, 0},
        {"KNPK", "4k3/8/8/8/8/8/4P3/1N2K3 w - - 0 1", EndingKNPK, 0, 0, 0, 16, 2, 245, 400, 400},
        {"KQK", "4k3/8/8/8/8/8/8/3QK3 w - - 0 1", EndingNone, 0, 0, 0, 16, 2, 213, 975, 1000},
        {"KBBK, bishop pair", "4k3/8/8/8/8/8/8/2BBK3 w - - 0 1", EndingNone, 0, 0, 0, 16, 2, 235,
         695, 705},
        {"two knights against a pawn", "4k3/4p3/8/8/8/8/8/1NN1K3 w - - 0 1", EndingNone, 0, 0,
         WB | BP, 1, 8, 235, 595, 550},
        {"two bishops against a knight", "4kn2/8/8/8/8/8/8/2BBK3 w - - 0 1", EndingNone, 0, 0, 0, 8,
         0, 224, 370, 395},
        {"rook against bishop", "4kb2/8/8/8/8/8/8/R3K3 w - - 0 1", EndingNone, 0, 0, 0, 2, 0, 224,
         165, 190},
        {"queen against rook", "r3k3/8/8/8/8/8/8/3QK3 w - - 0 1", EndingNone, 0, 0, 0, 16, 2, 192,
         485, 490},
        {"KRPKR", "r3k3/8/8/8/8/8/4P3/R3K3 w - - 0 1", EndingKRPKR, 0, 0, 0, 16, 2, 213, 75, 80},
        {"KRKRP", "r3k3/4p3/8/8/8/8/8/R3K3 w - - 0 1", EndingKRKRP, 0, 0, 0, 2, 16, 213, -75, -80},
        {"KPKQ", "3qk3/8/8/8/8/8/4P3/4K3 w - - 0 1", EndingKPKQ, 0, WB | BP, 0, 16, 16, 213, -920,
         -930},
        {"knight and pawn against rook", "r3k3/8/8/8/8/8/4P3/1N2K3 w - - 0 1", EndingNone, 0, NP, 0,
         4, 2, 224, -110, -130},
        {"rook and pawn against rook and knight", "rn2k3/8/8/8/8/8/4P3/R3K3 w - - 0 1", EndingNone,
         0, 0, 0, 8, 2, 203, -270, -240},
        {"bishop and pawn against knight", "1n2k3/8/8/8/8/8/4P3/2B1K3 w - - 0 1", EndingNone, 0,
         WB | BP, 0, 4, 0, 235, 75, 100},
        {"two bishops and a pawn against a knight", "4kn2/8/8/8/8/8/4P3/2BBK3 w - - 0 1",
         EndingNone, 0, WB, 0, 16, 0, 224, 445, 485},
        {"three majors' weight", "3qkb2/8/8/8/8/8/8/R2QK3 w - - 0 1", EndingNone, 0, KS, KS, 16, 2,
         139, 165, 190},
        {"queen and knight against queen and bishop", "3qkb2/8/8/8/8/8/8/3QKN2 w - - 0 1",
         EndingNone, 0, KS, KS, 2, 2, 149, 0, 0},
        {"the same with a white pawn", "3qkb2/8/8/8/8/8/4P3/3QKN2 w - - 0 1", EndingNone, 0, KS, KS,
         8, 2, 149, 75, 90},
        {"queen and bishop against queen, knight and pawn", "3qkn2/4p3/8/8/8/8/8/3QKB2 w - - 0 1",
         EndingNone, 0, KS, KS, 2, 8, 149, -75, -90},
        {"exchange: rook against bishop and pawn", "4kb2/4p3/8/8/8/8/8/R3K3 w - - 0 1", EndingNone,
         0, 0, WB | BP, 2, 4, 224, 110, 120},
        {"pawn ending", "4k3/4p3/8/8/8/8/PPP5/4K3 w - - 0 1", EndingNone, 0, WB, WB, 16, 16, 256,
         300, 300},
        {"bishops, pawns 4 to 2", "4kb2/pp6/8/8/8/8/PPPP4/2B1K3 w - - 0 1", EndingNone, BE, WB | BP,
         WB | BP, 16, 16, 235, 150, 180},
        {"bishops, pawns 5 to 2", "4kb2/pp6/8/8/8/8/PPPPP3/2B1K3 w - - 0 1", EndingNone, 0, WB | BP,
         WB | BP, 16, 16, 235, 225, 270},
    };
    for (const signature_case_t& c : cases) {
        // Adds the row's name to any failure in this pass. The checks are EXPECT, so one run
        // reports each wrong field of each row.
        SCOPED_TRACE(c.name);
        const material_info_t info = computed(c.fen);
        EXPECT_EQ(info.ending, c.ending);
        EXPECT_EQ(info.draw_flags, c.draw_flags);
        EXPECT_EQ(info.side_flags[White], c.side_white);
        EXPECT_EQ(info.side_flags[Black], c.side_black);
        EXPECT_EQ(info.scale[White], c.scale_white);
        EXPECT_EQ(info.scale[Black], c.scale_black);
        EXPECT_EQ(info.phase, c.phase);
        EXPECT_EQ(info.opening, c.opening);
        EXPECT_EQ(info.endgame, c.endgame);
    }
}

// Codes depend on which side has what, so an uneven ending is listed with both colour assignments
// and its two codes differ. The rows without a code sit close to coded ones: a second pawn, a
// second minor piece or a knight in place of a bishop is enough to lose the code.
TEST_F(MaterialTest, EndingCodes) {
    // The map is keyed by FEN, so a repeated position would be dropped silently, keeping the first
    // entry, and rows are visited in string order rather than as written.
    const std::map<std::string, int> cases = {
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", EndingKK},
        {"4k3/8/8/8/8/8/8/2B1K3 w - - 0 1", EndingKBK},
        {"2b1k3/8/8/8/8/8/8/4K3 w - - 0 1", EndingKKB},
        {"4k3/8/8/8/8/8/8/1N2K3 w - - 0 1", EndingKNK},
        {"1n2k3/8/8/8/8/8/8/4K3 w - - 0 1", EndingKKN},
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", EndingKPK},
        {"4k3/4p3/8/8/8/8/8/4K3 w - - 0 1", EndingKKP},
        {"3qk3/8/8/8/8/8/8/3QK3 w - - 0 1", EndingKQKQ},
        {"4k3/4p3/8/8/8/8/8/3QK3 w - - 0 1", EndingKQKP},
        {"3qk3/8/8/8/8/8/4P3/4K3 w - - 0 1", EndingKPKQ},
        {"r3k3/8/8/8/8/8/8/R3K3 w - - 0 1", EndingKRKR},
        {"4k3/4p3/8/8/8/8/8/R3K3 w - - 0 1", EndingKRKP},
        {"r3k3/8/8/8/8/8/4P3/4K3 w - - 0 1", EndingKPKR},
        {"2b1k3/8/8/8/8/8/8/2B1K3 w - - 0 1", EndingKBKB},
        {"4k3/4p3/8/8/8/8/8/2B1K3 w - - 0 1", EndingKBKP},
        {"2b1k3/8/8/8/8/8/4P3/4K3 w - - 0 1", EndingKPKB},
        {"4k3/8/8/8/8/8/4P3/2B1K3 w - - 0 1", EndingKBPK},
        {"2b1k3/4p3/8/8/8/8/8/4K3 w - - 0 1", EndingKKBP},
        {"1n2k3/8/8/8/8/8/8/1N2K3 w - - 0 1", EndingKNKN},
        {"4k3/4p3/8/8/8/8/8/1N2K3 w - - 0 1", EndingKNKP},
        {"1n2k3/8/8/8/8/8/4P3/4K3 w - - 0 1", EndingKPKN},
        {"4k3/8/8/8/8/8/4P3/1N2K3 w - - 0 1", EndingKNPK},
        {"1n2k3/4p3/8/8/8/8/8/4K3 w - - 0 1", EndingKKNP},
        {"r3k3/8/8/8/8/8/4P3/R3K3 w - - 0 1", EndingKRPKR},
        {"r3k3/4p3/8/8/8/8/8/R3K3 w - - 0 1", EndingKRKRP},
        {"2b1k3/8/8/8/8/8/4P3/2B1K3 w - - 0 1", EndingKBPKB},
        {"2b1k3/4p3/8/8/8/8/8/2B1K3 w - - 0 1", EndingKBKBP},
        // Everything else has no code.
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", EndingNone},
        {"3qk3/8/8/8/8/8/8/4K3 w - - 0 1", EndingNone},
        {"4k3/8/8/8/8/8/8/2BBK3 w - - 0 1", EndingNone},
        {"4k3/8/8/8/8/8/8/1NN1K3 w - - 0 1", EndingNone},
        {"4k3/8/8/8/8/8/3PP3/4K3 w - - 0 1", EndingNone},
        {"4k3/4p3/8/8/8/8/4P3/4K3 w - - 0 1", EndingNone},
        {"r3k3/8/8/8/8/8/8/3QK3 w - - 0 1", EndingNone},
        {"1n2k3/8/8/8/8/8/8/2B1K3 w - - 0 1", EndingNone},
        {"2b1k3/8/8/8/8/8/4P3/R3K3 w - - 0 1", EndingNone},
        {"1n2k3/8/8/8/8/8/4P3/2B1K3 w - - 0 1", EndingNone},
        {"1n2k3/8/8/8/8/8/4P3/1N2K3 w - - 0 1", EndingNone},
        {"r3k3/8/8/8/8/8/3PP3/R3K3 w - - 0 1", EndingNone},
        {"4k3/8/8/8/8/8/4P3/3QK3 w - - 0 1", EndingNone},
    };
    for (const auto& [fen, ending] : cases) {
        EXPECT_EQ(computed(fen).ending, ending) << fen;
    }
}

// The phase starts at 24 and loses 1 for each minor piece, 2 for each rook and 4 for each queen;
// pawns count nothing. A lone rook leaves 22, and (22 * 256 + 12) / 24 = 235 in integer division.
// Fourteen queens would take off 56, which is why the floor at 0 matters.
TEST_F(MaterialTest, PhaseByPieces) {
    const struct {
        const char* fen;
        int phase;
    } cases[] = {
        {StartFen, 0},
        // One queen fewer: ph 4 gives (4 * 256 + 12) / 24 = 43.
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNB1KBNR w KQkq - 0 1", 43},
        // Two queens fewer: ph 8 gives 85.
        {"rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNB1KBNR w KQkq - 0 1", 85},
        // Extra queens never push the phase below 0.
        {"qqqqkqqq/8/8/8/8/8/8/QQQQKQQQ w - - 0 1", 0},
        {"4k3/pppppppp/8/8/8/8/PPPPPPPP/4K3 w - - 0 1", 256},
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", 235},
    };
    for (const auto& c : cases) EXPECT_EQ(computed(c.fen).phase, c.phase) << c.fen;
}

// The flag belongs to the side facing the queen, and the queen needs a knight, bishop or rook
// beside it. Both sides are checked, so a flag stored under the wrong colour would fail here.
TEST_F(MaterialTest, KingSafetyNeedsQueenAndAnotherPiece) {
    // Black's queen alone does not threaten; with a pawn it still does not.
    EXPECT_EQ(computed("3qk3/pppp4/8/8/8/8/8/4K3 w - - 0 1").side_flags[White], 0);
    // One knight beside the queen is enough to flag White.
    EXPECT_EQ(computed("1n1qk3/8/8/8/8/8/8/4K3 w - - 0 1").side_flags[White], KS);
    // Black owns the queen and White has nothing but a king, so Black stays unflagged with or
    // without the knight.
    EXPECT_EQ(computed("3qk3/8/8/8/8/8/8/4K3 w - - 0 1").side_flags[Black], 0);
    EXPECT_EQ(computed("1n1qk3/8/8/8/8/8/8/4K3 w - - 0 1").side_flags[Black], 0);
}

TEST_F(MaterialTest, MaterialWeight) {
    // 37% is (37 * 256 + 50) / 100 = 95; scores truncate toward zero.
    engine_setoption("Material", "37");
    // White lacks a queen: -975 * 95 / 256 is -361.8 and becomes -361. Rounding down would give
    // -362, so the negative score is what tells truncation from flooring.
    material_info_t info = computed("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNB1KBNR w KQkq - 0 1");
    EXPECT_EQ(info.opening, -361);
    EXPECT_EQ(info.endgame, -371);
    EXPECT_EQ(info.phase, 43);
    info = computed("4k3/8/8/8/8/8/4P3/2B1K3 w - - 0 1");
    EXPECT_EQ(info.opening, 148);
    EXPECT_EQ(info.endgame, 152);
    // The weight applies to the two scores only; scale and phase keep the values they have at the
    // default weight.
    EXPECT_EQ(info.scale[White], 16);
    // The exchange bonus is weighted together with the material: (575 + 20) * 95 / 256 = 220.
    info = computed("4k3/4p3/8/8/8/8/8/1NN1K3 w - - 0 1");
    EXPECT_EQ(info.opening, 220);
    EXPECT_EQ(info.endgame, 204);

    // A weight of zero wipes out the scores, but the record must still carry its usual scale and
    // phase.
    engine_setoption("Material", "0");
    info = computed("4k3/8/8/8/8/8/8/3QK3 w - - 0 1");
    EXPECT_EQ(info.opening, 0);
    EXPECT_EQ(info.endgame, 0);
    EXPECT_EQ(info.scale[White], 16);
    EXPECT_EQ(info.phase, 213);

    // 400% becomes (400 * 256 + 50) / 100 = 1024, exactly four times 256, so the queen's 975 and
    // 1000 come out as 3900 and 4000 with no rounding loss.
    engine_setoption("Material", "400");
    info = computed("4k3/8/8/8/8/8/8/3QK3 w - - 0 1");
    EXPECT_EQ(info.opening, 3900);
    EXPECT_EQ(info.endgame, 4000);
}

TEST_F(MaterialTest, ExchangeBonusOption) {
    // Not listed to the controller, yet it sets the exchange bonus.
    const char* ahead = "4kb2/4p3/8/8/8/8/8/R3K3 w - - 0 1";   // more pieces, fewer pawns
    // Each side has one piece here, so the comparison goes by piece strength rather than by
    // number: the rook outranks the knight. The bonus then goes to Black: 325 + 75 - 490 = -90,
    // less 20, is -110.
    const char* behind = "r3k3/8/8/8/8/8/3P4/2N1K3 w - - 0 1"; // fewer pieces, more pawns
    EXPECT_EQ(computed(behind).opening, -110);
    EXPECT_EQ(computed(behind).endgame, -130);
    // The bonus replaces the default 20 and is added to both scores. For the first position that
    // is 90 + 50 = 140 and 100 + 50 = 150; for the second it is subtracted, -90 - 50 = -140.
    engine_setoption("Vireo Exchange Bonus", "50");
    EXPECT_EQ(computed(ahead).opening, 140);
    EXPECT_EQ(computed(ahead).endgame, 150);
    EXPECT_EQ(computed(behind).opening, -140);
    // With no bonus the plain material difference remains: 490 - 325 - 75 = 90, and 510 - 320 - 90
    // = 100.
    engine_setoption("Vireo Exchange Bonus", "0");
    EXPECT_EQ(computed(ahead).opening, 90);
    EXPECT_EQ(computed(ahead).endgame, 100);
    // Equal pieces: no bonus whatever the pawns.
    engine_setoption("Vireo Exchange Bonus", "100");
    // The bishops cancel and four pawns at 75 make -300, so even the largest bonus used here has
    // no effect.
    EXPECT_EQ(computed("2b1k3/pppp4/8/8/8/8/8/2B1K3 w - - 0 1").opening, -300);
}

// The penalty shrinks the lead of the side with the extra pawn, in the endgame score only. At 30
// the pawn's 90 becomes 60 while the opening score stays 75; when Black has the pawn, -90 moves up
// to -60. With a knight added on each side the full 90 remains.
TEST_F(MaterialTest, RookPawnPenaltyOption) {
    const char* white_up = "r3k3/8/8/8/8/8/4P3/R3K3 w - - 0 1";
    const char* black_up = "r3k3/4p3/8/8/8/8/8/R3K3 w - - 0 1";
    engine_setoption("Vireo Rook Pawn Endgame Penalty", "30");
    EXPECT_EQ(computed(white_up).endgame, 60);
    EXPECT_EQ(computed(white_up).opening, 75);
    EXPECT_EQ(computed(black_up).endgame, -60);
    // Two pieces on a side: not a rook ending.
    EXPECT_EQ(computed("rn2k3/8/8/8/8/8/4P3/RN2K3 w - - 0 1").endgame, 90);
}

// Pins down that this option has no influence on the records, in contrast to the two options
// tested above.
TEST_F(MaterialTest, KingPawnEndgameBonusChangesNothing) {
    const std::vector<std::string> fens = random_positions(300, 11);
    std::vector<material_info_t> before;
    // The reference records are taken before the option is touched, so both trial values are
    // compared with the default setting.
    for (const std::string& fen : fens) before.push_back(computed(fen));
    for (const char* value : {"0", "100"}) {
        engine_setoption("Vireo King Pawn Endgame Bonus", value);
        for (size_t i = 0; i < fens.size(); i++) {
            ASSERT_TRUE(same_record(computed(fens[i]), before[i])) << fens[i];
        }
    }
}

// A looked-up record must equal a computed one, whether it was just stored, found again or
// recomputed after another signature took its slot.
TEST_F(MaterialTest, TableAgreesWithComputation) {
    std::vector<std::string> fens;
    for (const perft_case_t& c : perft_suite()) fens.push_back(c.fen);
    for (const std::string& fen : random_positions(2000, 3)) fens.push_back(fen);
    // By the second pass the table is full of records from the first, so lookups meet both
    // matching entries and slots taken over by other material.
    for (int pass = 0; pass < 2; pass++) {
        for (const std::string& fen : fens) {
            const auto board = board_load(fen);
            material_info_t expected{};
            material_comp_info(&expected, board.get(), &engine_eval()->settings.material);
            // The table tags its records with the upper 32 bits of the key. The expected record
            // needs the same tag, or same_record would reject it.
            expected.key_high = static_cast<uint32_t>(board->material_key >> 32);
            material_info_t info{};
            material_get_info(&info, board.get(), &engine_eval()->materials,
                              &engine_eval()->settings.material);
            ASSERT_TRUE(same_record(info, expected)) << fen << " pass " << pass;
            // Asking again at once, with nothing in between to replace the entry, checks the copy
            // that was stored and not just the one handed back on a miss.
            material_get_info(&info, board.get(), &engine_eval()->materials,
                              &engine_eval()->settings.material);
            ASSERT_TRUE(same_record(info, expected)) << fen << " again";
        }
    }
}

// `count` men of one letter at the start of a rank, the rest empty.
std::string rank_text(int count, char man) {
    std::string text(count, man);
    // FEN has no digit 0, so a full rank gets no number. Three pawns give "ppp5" and none give
    // "8".
    if (count < 8) text += std::to_string(8 - count);
    return text;
}

// Another signature whose key picks the same slot as `board`'s.
std::string same_slot(const board_t* board) {
    // The low eight bits of the key choose the slot and the upper 32 bits tell signatures apart
    // within it. The search needs equal low bits and different upper bits, which also rules out
    // the board's own signature.
    const uint64_t key = board->material_key;
    // Tries 8 * 8 * 3 = 192 signatures: up to seven pawns a side and up to two white knights.
    // Seven is the limit for pawns because the loops stop before 8.
    for (int w = 0; w < 8; w++) {
        for (int b = 0; b < 8; b++) {
            for (int n = 0; n < 3; n++) {
                // The knights and the digit after them always fill four squares, which keeps
                // White's king on the e-file and the rank eight squares wide.
                const std::string fen = "4k3/" + rank_text(b, 'p') + "/8/8/8/8/" +
                                        rank_text(w, 'P') + "/" + std::string(n, 'N') +
                                        std::to_string(4 - n) + "K3 w - - 0 1";
                const auto other = board_load(fen);
                const uint64_t k = other->material_key;
                if ((k & 0xFF) == (key & 0xFF) && (k >> 32) != (key >> 32)) return fen;
            }
        }
    }
    // An empty string means that no candidate shares the slot, so callers must check for it before
    // loading a board.
    return "";
}

// Follows one slot through a store, a hit, a replacement and a recomputation. Changing the weights
// between calls is what makes a stored record distinguishable from a fresh one.
TEST_F(MaterialTest, HitsKeepStoredRecordsUntilOverwritten) {
    // The slot must start empty, so that the first lookup scores the position with the weights
    // given here.
    fresh_tables();
    const auto first = board_load("4k3/8/8/8/8/8/4P3/2B1K3 w - - 0 1");
    material_info_t info{};
    material_get_info(&info, first.get(), &engine_eval()->materials,
                      &engine_eval()->settings.material);
    EXPECT_EQ(info.opening, 400);

    // A hit returns the record stored, whatever weights the caller has now.
    material_weights_t weights = engine_eval()->settings.material;
    weights.weight = (37 * 256 + 50) / 100;
    material_get_info(&info, first.get(), &engine_eval()->materials, &weights);
    EXPECT_EQ(info.opening, 400);

    // A signature sharing the slot replaces it; the first is then recomputed.
    const std::string other_fen = same_slot(first.get());
    // Stops the test here if no colliding signature was found, since the replacement could not be
    // exercised without one.
    ASSERT_FALSE(other_fen.empty());
    const auto other = board_load(other_fen);
    material_get_info(&info, other.get(), &engine_eval()->materials, &weights);
    material_info_t expected{};
    material_comp_info(&expected, other.get(), &weights);
    expected.key_high = static_cast<uint32_t>(other->material_key >> 32);
    EXPECT_TRUE(same_record(info, expected)) << other_fen;
    // The first signature has lost its slot, so it is scored again, now with a weight of 95: 400 *
    // 95 / 256 = 148 and 410 * 95 / 256 = 152. Getting 400 would mean the old record had survived.
    material_get_info(&info, first.get(), &engine_eval()->materials, &weights);
    EXPECT_EQ(info.opening, 148);
    EXPECT_EQ(info.endgame, 152);
}

// Every setoption re-reads the weights, and the records scored with the
// old ones go with them: the next lookup scores the material afresh.
TEST_F(MaterialTest, SetoptionEmptiesTheCache) {
    fresh_tables();
    const auto board = board_load("4k3/8/8/8/8/8/4P3/2B1K3 w - - 0 1");
    material_info_t info{};
    material_get_info(&info, board.get(), &engine_eval()->materials,
                      &engine_eval()->settings.material);
    EXPECT_EQ(info.opening, 400);
    // The position stays the same, so a surviving record would be a hit and give 400 again. The
    // 148 below can only come from a new computation with the new weight.
    engine_setoption("Material", "37");
    material_get_info(&info, board.get(), &engine_eval()->materials,
                      &engine_eval()->settings.material);
    EXPECT_EQ(info.opening, 148);
    EXPECT_EQ(info.endgame, 152);
}

} // namespace
