// Endgame recognisers: the search's draw test, the evaluation's scale
// tests and the rules for single-pawn endings.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/square.h"
#include "engine_fixture.h"
#include "eval/eval.h"
#include "eval/material.h"
#include "eval/pawn.h"
#include "eval/recog.h"

namespace {

// The scale factors after the evaluation's draw tests.
std::vector<int> scales(const std::string& fen) {
    // Builds the two records recog_scale reads, with the engine's current settings. The factors
    // start as those of the material record, and recog_scale changes them in place where a draw
    // rule applies. The result is in the order White, Black.
    const auto board = board_load(fen);
    material_info_t mat{};
    pawn_info_t pawn{};
    material_comp_info(&mat, board.get(), &engine_eval()->settings.material);
    pawn_comp_info(&pawn, board.get(), engine_eval()->settings.pawn_structure);
    int scale[2] = {mat.scale[White], mat.scale[Black]};
    recog_scale(board.get(), &mat, &pawn, scale);
    return {scale[White], scale[Black]};
}

// Neighbouring rows mostly differ in one feature, so a failure points at one condition. With a
// white pawn on h5 and the black king on g8, the bishop on f1 gives a draw because it runs on
// light squares and cannot control the dark corner h8. The bishop on c1 can, so that row is not a
// draw. For Black's a-pawn the corner is a1, also dark, hence the draw with the bishop on f5 and
// none with it on e5.
TEST(RecogDraw, Positions) {
    const struct {
        const char* fen;
        bool draw;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", true},
        {"4k3/8/8/8/8/8/8/4K3 b - - 0 1", true},
        {"4k3/8/8/8/8/8/8/1N2K3 w - - 0 1", true},
        {"4k3/8/8/8/8/8/8/2B1K3 b - - 0 1", true},
        {"1n2k3/8/8/8/8/8/8/4K3 w - - 0 1", true},
        {"2b1k3/8/8/8/8/8/8/4K3 w - - 0 1", true},
        // Not flagged by the material record.
        {"4k3/8/8/8/8/8/8/1NN1K3 w - - 0 1", false},
        {"1n2k3/8/8/8/8/8/8/1N2K3 w - - 0 1", false},
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", false},
        {"4k3/8/8/8/8/8/8/3QK3 w - - 0 1", false},
        {"4k3/4p3/8/8/8/8/4P3/4K3 w - - 0 1", false},
        // Bishops: only on squares of the same colour.
        {"4kb2/8/8/8/8/8/8/2B1K3 w - - 0 1", true},
        {"2b1k3/8/8/8/8/8/8/2B1K3 w - - 0 1", false},
        // King and pawn against king.
        {"4k3/8/4P3/4K3/8/8/8/8 w - - 0 1", true},
        {"4k3/8/4P3/4K3/8/8/8/8 b - - 0 1", true},
        {"k7/P1K5/8/8/8/8/8/8 w - - 0 1", true},
        {"k7/P1K5/8/8/8/8/8/8 b - - 0 1", true},
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", false},
        {"k7/8/8/8/P7/8/8/4K3 w - - 0 1", true},
        {"7k/8/8/7P/8/8/8/K7 w - - 0 1", true},
        {"8/8/8/8/4k3/4p3/8/4K3 b - - 0 1", true},
        {"8/8/8/8/8/8/3p4/3K3k b - - 0 1", false},
        // King, bishop and rook pawn against king.
        {"6k1/8/8/7P/8/8/8/4KB2 w - - 0 1", true},
        {"6k1/8/8/7P/8/8/8/2B1K3 w - - 0 1", false},
        {"8/5k2/8/7P/8/8/8/4KB2 w - - 0 1", false},
        {"6k1/8/8/6P1/8/8/8/4KB2 w - - 0 1", false},
        {"4k3/8/8/5b2/p7/8/K7/8 w - - 0 1", true},
        {"4k3/8/8/4b3/p7/8/K7/8 w - - 0 1", false},
    };
    for (const auto& c : cases) {
        const auto board = board_load(c.fen);
        EXPECT_EQ(recog_draw(board.get(), engine_eval()), c.draw) << c.fen;
    }
}

// The squares of the pawn, its own king and the defending king, passed straight to kpk_draw. They
// are already seen from the pawn's side, with the pawn moving up the board on files a to d. The
// flag is 0 when the pawn's side is to move and 1 when the defender is.
struct kpk_case_t {
    int pawn, king, defender, flag;
    bool draw;
};

// Rows that differ only in the flag show the opposition at work: with the kings on d5 and d7 and
// the pawn on d4, it is a draw if the pawn's side must move and not if the defender must. A result
// of false says only that no rule claims the draw, not that the ending is won: d7, h1, d8 with
// flag 0 is false although the defending king stands next to an unprotected pawn.
TEST(RecogRules, KingAndPawnAgainstKing) {
    const kpk_case_t cases[] = {
        // Defender directly in front.
        {D5, A1, D6, 0, true},
        {D6, H1, D7, 1, true},
        {D6, H1, D7, 0, true},
        {D7, C6, D8, 0, true},
        {D7, H1, D8, 0, false},
        {A7, C7, A8, 0, true},
        {D7, E6, D8, 1, false},
        {D7, H1, D8, 1, true},
        {A7, B6, A8, 1, true},
        // Defender two squares in front.
        {D5, H1, D7, 0, true},
        {D6, H1, D8, 1, true},
        {D6, C6, D8, 0, false},
        {D6, E5, D8, 0, true},
        // Defender two squares in front of the attacking king.
        {D4, D5, D7, 0, true},
        {D4, D5, D7, 1, false},
        {D3, E4, E6, 0, true},
        {D5, D6, D8, 0, false},
        {D5, E5, E7, 0, true},
        {D5, E5, E7, 1, false},
        // The rook-pawn rule.
        {A4, H1, B7, 0, true},
        {A4, A1, C6, 0, true},
        {A4, A1, C4, 0, false},
        {A2, A1, C3, 0, false},
        {A2, A1, C4, 0, true},
        {B4, H1, A8, 0, false},
    };
    for (const kpk_case_t& c : cases) {
        // Squares are printed in hexadecimal, as the board's own numbers and not as names.
        EXPECT_EQ(kpk_draw(c.pawn, c.king, c.defender, c.flag), c.draw)
            << std::hex << c.pawn << " " << c.king << " " << c.defender << " flag " << c.flag;
    }
}

// A man list as the two functions below expect it, written by hand. Four squares are used, and the
// fifth entry fills the place after the last man, where draw_init_list puts its end mark. The flag
// is 0 when the pawn's side is to move.
struct list_case_t {
    int list[5];
    int flag;
    bool draw;
};

// What decides most rows is how far the queen's king is from the promotion square, counted in king
// steps. For the king on c8 and the pawn on c7, h3 is five steps from c8 and enough for a draw
// only if the pawn's side moves; with the queen's side to move it takes six, as from h2. In the
// rows with the king on b7, f5 is three steps away and draws against the queen on h1 but not on
// h7, where g4, four steps away, is needed.
TEST(RecogRules, KingAndPawnAgainstKingAndQueen) {
    // [pawn side's king, pawn, queen side's king, queen]
    const list_case_t cases[] = {
        {{B8, A7, E4, H1, 0}, 0, true},
        {{B8, A7, E4, H1, 0}, 1, false},
        {{B7, A7, F3, H1, 0}, 1, true},
        {{A8, A7, F3, C1, 0}, 0, true},
        {{A8, A7, F3, B1, 0}, 1, true},
        {{A8, A7, F3, C1, 0}, 1, false},
        {{A8, A7, E4, B1, 0}, 0, false},
        {{C8, A7, F3, A8, 0}, 0, false},
        {{C7, A7, F3, B3, 0}, 1, true},
        {{C7, A7, F3, D3, 0}, 1, false},
        {{C7, A7, F3, D3, 0}, 0, true},
        {{C8, C7, H3, A1, 0}, 0, true},
        {{C8, C7, H3, A1, 0}, 1, false},
        {{C8, C7, H2, A1, 0}, 1, true},
        // The defending king behind c7 as seen from the queen counts one more.
        {{B7, C7, F5, H7, 0}, 0, false},
        {{B7, C7, F5, H1, 0}, 0, true},
        {{B7, C7, G4, H7, 0}, 0, true},
        {{B8, C7, F5, E5, 0}, 0, false},
        {{B8, C7, F5, E1, 0}, 0, true},
        {{B7, C7, F5, H1, 0}, 1, false},
        {{B7, C7, G4, H1, 0}, 1, true},
        {{D7, C7, G4, A7, 0}, 0, false},
        {{D7, C7, G4, A1, 0}, 0, true},
        {{D8, C7, H3, A1, 0}, 1, true},
        {{A8, C7, G4, C8, 0}, 0, false},
        {{A8, C7, G4, B1, 0}, 1, true},
        {{A8, C7, G4, D1, 0}, 1, false},
        {{A7, C7, G4, D1, 0}, 0, true},
        {{A7, C7, F5, D1, 0}, 0, false},
        {{E8, C7, H3, C8, 0}, 0, false},
        {{E8, C7, H3, D1, 0}, 1, true},
        {{E8, C7, H3, B1, 0}, 1, false},
        {{E7, C7, H3, B1, 0}, 0, true},
        {{E7, C7, G4, B1, 0}, 0, false},
        // Other pawn squares and defending king squares: never.
        {{B8, B7, H1, H2, 0}, 0, false},
        {{C7, C6, H1, H2, 0}, 0, false},
        {{B6, A7, H1, H2, 0}, 0, false},
        {{C6, C7, H1, H2, 0}, 0, false},
    };
    for (const list_case_t& c : cases) {
        // The list skips draw_init_list, so it must already be normalised: pawn moving up, on
        // files a to d.
        EXPECT_EQ(draw_kpkq(c.list, c.flag), c.draw)
            << std::hex << c.list[0] << " " << c.list[1] << " " << c.list[2] << " " << c.list[3]
            << " flag " << c.flag;
    }
}

// Again the distance of the stronger side's king matters, measured here in steps to the promotion
// square. With the king on d6 and the pawn on d5, g3 is five steps from d8 and draws when the
// pawn's side moves and the rook is on a1, but not with the rook on a8 or d1. When the rook's side
// is to move, five steps from e3 are too few and six from d2 are enough.
TEST(RecogRules, KingAndPawnAgainstKingAndRook) {
    // [pawn side's king, pawn, rook side's king, rook]
    const list_case_t cases[] = {
        {{H8, D4, A1, A2, 0}, 0, false},
        {{D6, D5, H1, A1, 0}, 0, true},
        {{D6, D5, F5, A1, 0}, 0, false},
        {{D6, D5, D2, A1, 0}, 1, true},
        {{D6, D5, E3, A1, 0}, 1, false},
        {{A6, A5, H1, B1, 0}, 0, false},
        // Two squares apart: level or one rank off, and the rook between.
        {{F5, D4, D1, E1, 0}, 1, true},
        {{F5, D4, A3, E1, 0}, 1, false},
        {{F5, D4, D1, H1, 0}, 1, false},
        {{F5, D4, D1, H1, 0}, 0, true},
        {{F5, D4, A3, H1, 0}, 0, false},
        {{F6, D4, D1, E1, 0}, 0, false},
        {{D6, D4, H1, A1, 0}, 0, false},
        // On the promotion square.
        {{D8, D7, F6, A1, 0}, 0, true},
        {{D8, D7, E7, A1, 0}, 0, false},
        // A rook on the eighth rank or on the pawn's file counts one more.
        {{D6, D5, G3, A8, 0}, 0, false},
        {{D6, D5, G3, A1, 0}, 0, true},
        {{D6, D5, G3, D1, 0}, 0, false},
    };
    for (const list_case_t& c : cases) {
        EXPECT_EQ(draw_kpkr(c.list, c.flag), c.draw)
            << std::hex << c.list[0] << " " << c.list[1] << " " << c.list[2] << " " << c.list[3]
            << " flag " << c.flag;
    }
}

// The side named by the colour comes first, its king leading, then its pieces and last its pawn;
// the other side follows, again king first. In the third row, Black's pawn on f4 is flipped to f5
// and mirrored to c5. Every other man gets the same treatment: the king on c3 becomes f6, the rook
// on d8 becomes e1 and the king on h1 becomes a8.
TEST(RecogRules, NormalisedList) {
    const struct {
        const char* fen;
        int colour;
        std::vector<int> list;
    } cases[] = {
        {"4k3/8/8/8/8/8/3P4/RQ2K3 w - - 0 1", White, {E1, B1, A1, D2, E8, NoSquare}},
        // A pawn on files e to h is mirrored onto a to d.
        {"4k3/8/8/8/8/8/4P3/R3K3 w - - 0 1", White, {D1, H1, D2, D8, NoSquare}},
        // Black's pawn is also flipped to move up the board.
        {"3R4/8/8/8/5p2/2k5/8/7K w - - 0 1", Black, {F6, C5, A8, E1, NoSquare}},
        {"4k3/8/8/8/8/2p5/8/R3K3 w - - 0 1", Black, {E1, C6, E8, A8, NoSquare}},
    };
    for (const auto& c : cases) {
        const auto board = board_load(c.fen);
        // A board holds at most 32 men, so 40 entries leave room for them and the end mark.
        int list[40];
        draw_init_list(list, board.get(), c.colour);
        // The expected list includes NoSquare, so the end mark is checked as well as the men
        // before it.
        for (size_t i = 0; i < c.list.size(); i++) {
            EXPECT_EQ(list[i], c.list[i]) << c.fen << " entry " << i;
        }
    }
}

// Factors are in sixteenths, White's first: 16 keeps the full score and 1 leaves almost nothing,
// which is how the draw rules mark a draw. Rows where no rule applies show the material record's
// own factors, such as 16 and 2 for rook and pawn against rook. The row marked mirrored and
// flipped is the first row again from Black's side: f2, f1, h8 and a6 turn into c7, c8, a1 and h3,
// so it must give the same answer.
TEST(RecogScale, EndingTests) {
    const struct {
        const char* name;
        const char* fen;
        std::vector<int> scale;
    } cases[] = {
        {"KPKQ c7 c8, pawn side to move", "2K5/2P5/8/8/8/7k/8/q7 w - - 0 1", {1, 1}},
        {"KPKQ c7 c8, queen side to move", "2K5/2P5/8/8/8/7k/8/q7 b - - 0 1", {16, 16}},
        {"KQKP mirrored and flipped", "7Q/8/K7/8/8/8/5p2/5k2 b - - 0 1", {1, 1}},
        {"KQKP, queen side to move", "7Q/8/K7/8/8/8/5p2/5k2 w - - 0 1", {16, 16}},
        {"KPKR", "8/8/3K4/3P4/8/8/8/r6k w - - 0 1", {1, 1}},
        {"KPKR, attacking king nearer", "8/8/3K4/3P4/8/6k1/8/r7 w - - 0 1", {1, 1}},
        {"KPKR, rook side to move", "8/8/3K4/3P4/8/6k1/8/r7 b - - 0 1", {8, 16}},
        {"KBKP, bishop sees the path", "4k3/8/8/8/2p5/B7/8/4K3 w - - 0 1", {1, 1}},
        {"KBKP, own king blocks", "4k3/8/8/8/2p5/B7/1K6/8 w - - 0 1", {0, 8}},
        {"KBKP, the other king does not block", "8/8/8/8/2p5/B7/1k6/4K3 b - - 0 1", {1, 1}},
        {"KBKP, bishop on the promotion square", "4k3/8/8/8/2p5/8/8/2B1K3 w - - 0 1", {1, 1}},
        {"KBKP, bishop off the path", "4k3/8/8/8/2p5/8/8/4K1B1 w - - 0 1", {0, 8}},
        {"KNKP, rook pawn: promotion square not counted",
         "4k3/8/8/8/p7/1N6/8/4K3 w - - 0 1",
         {0, 8}},
        {"KNKP, rook pawn path", "4k3/8/8/8/p7/2N5/8/4K3 w - - 0 1", {1, 1}},
        {"KNKP, promotion square counts", "4k3/8/8/8/2p5/3N4/8/4K3 w - - 0 1", {1, 1}},
        {"KNPK a7, king b7", "8/Pk6/8/8/8/8/8/1N2K3 w - - 0 1", {1, 1}},
        {"KNPK a7, king c7", "8/P1k5/8/8/8/8/8/1N2K3 w - - 0 1", {16, 2}},
        {"KNPK h7 mirrored", "8/6kP/8/8/8/8/8/1N2K3 w - - 0 1", {1, 1}},
        {"KKNP", "4k3/8/8/8/8/8/pK6/6n1 w - - 0 1", {1, 1}},
        {"KRPKR, king on promotion square, rook beyond",
         "2k5/4r3/8/2P5/8/8/8/R6K w - - 0 1",
         {1, 1}},
        {"KRPKR, king on promotion square, rook short side",
         "2k5/r7/8/2P5/8/8/8/R6K w - - 0 1",
         {16, 2}},
        {"KRPKR mirrored", "5k2/3r4/8/5P2/8/8/8/R6K w - - 0 1", {1, 1}},
        {"KRPKR, king in front", "8/2k5/8/2P5/8/8/r7/R6K w - - 0 1", {1, 1}},
        {"KRPKR, rook in front, rook behind low", "R7/P5k1/8/2K5/8/8/r7/8 w - - 0 1", {1, 1}},
        {"KRPKR, rook behind on the fourth", "R7/P5k1/8/2K5/r7/8/8/8 w - - 0 1", {16, 2}},
        {"KRPKR, king far", "R7/P5k1/8/8/r7/3K4/8/8 w - - 0 1", {1, 1}},
        {"KRPKR, no rule", "8/8/8/2P1k3/8/8/r7/R6K w - - 0 1", {16, 2}},
        {"KRKRP", "r6k/8/8/8/2p5/8/4R3/2K5 b - - 0 1", {1, 1}},
        {"KBPKB, defender's bishop sees the path", "4k3/8/8/b1P5/8/8/8/4KB2 w - - 0 1", {1, 1}},
        {"KBPKB, same coloured bishops", "4k3/8/8/b1P5/8/8/8/2B1K3 w - - 0 1", {4, 0}},
        {"KBPKB, defending king blocks", "8/8/1k6/b1P5/8/8/8/5B1K b - - 0 1", {4, 0}},
        {"KBPKB, attacking king does not block", "4k3/8/1K6/b1P5/8/8/8/5B2 w - - 0 1", {1, 1}},
    };
    // The whole pair is compared at once, so a rule that sets only one side's factor fails here
    // too.
    for (const auto& c : cases) EXPECT_EQ(scales(c.fen), c.scale) << c.name << ": " << c.fen;
}

// These rules lower the factor of one side only and leave the other as the material record gave
// it. The wrong bishop takes White from 16 to 0 while Black stays at 2. In the blocked pawn rows
// the black king on d6 stands on a dark square in the pawn's path: the light-squared bishop cannot
// attack it there and White drops from 4 to 1, whereas the bishop on c1 keeps the 4.
TEST(RecogScale, ColourTests) {
    const struct {
        const char* name;
        const char* fen;
        std::vector<int> scale;
    } cases[] = {
        {"wrong bishop", "7k/8/8/7P/8/8/8/4KB2 w - - 0 1", {0, 2}},
        {"right bishop", "7k/8/8/7P/8/8/8/2B1K3 w - - 0 1", {16, 2}},
        {"wrong bishop, king far", "3k4/8/8/7P/8/8/8/4KB2 w - - 0 1", {16, 2}},
        {"wrong bishop, king two squares off", "5k2/8/8/7P/8/8/8/4KB2 w - - 0 1", {16, 2}},
        {"wrong bishop, two pawns on the file", "7k/8/8/7P/7P/8/8/4KB2 w - - 0 1", {0, 2}},
        {"rook pawn alone", "7k/8/8/7P/8/8/8/4K3 w - - 0 1", {0, 2}},
        {"wrong bishop for Black", "4k3/8/8/5b2/p7/8/K7/8 w - - 0 1", {2, 0}},
        {"blocked pawn", "n7/8/3k4/8/3P4/8/8/4KB2 w - - 0 1", {1, 0}},
        {"blocked pawn, bishop of the king's colour", "n7/8/3k4/8/3P4/8/8/2B1K3 w - - 0 1", {4, 0}},
        {"blocked pawn, king behind", "n7/8/8/8/3P4/3k4/8/4KB2 b - - 0 1", {4, 0}},
        {"knight pawn", "b7/4k3/8/4P3/8/8/8/1N2K3 w - - 0 1", {1, 0}},
        {"knight pawn on the sixth", "b3k3/8/4P3/8/8/8/8/1N2K3 w - - 0 1", {1, 0}},
        {"knight pawn on the seventh", "b3k3/4P3/8/8/8/8/8/1N2K3 w - - 0 1", {4, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(scales(c.fen), c.scale) << c.name << ": " << c.fen;
}

// The evaluation reads the pawn record late unless recog_scale_reads_pawns
// says that the draw tests need it: everywhere else a blank record must
// give the same factors.
TEST(RecogScale, ReadsThePawnRecordOnlyWhereItSaysSo) {
    std::vector<std::string> fens = {
        "7k/8/8/7P/8/8/8/4KB2 w - - 0 1",        // wrong bishop
        "4k3/8/8/5b2/p7/8/K7/8 w - - 0 1",       // wrong bishop for Black
        "n7/8/3k4/8/3P4/8/8/4KB2 w - - 0 1",     // blocked pawn
        "b7/4k3/8/4P3/8/8/8/1N2K3 w - - 0 1",    // knight pawn
        "2K5/2P5/8/8/8/7k/8/q7 w - - 0 1",       // KPKQ
        "2k5/4r3/8/2P5/8/8/8/R6K w - - 0 1",     // KRPKR
        "4k3/8/8/b1P5/8/8/8/4KB2 w - - 0 1",     // KBPKB
        "4k3/ppp1b3/8/8/8/8/PP6/4KB2 w - - 0 1", // opposite bishops
    };
    // The chosen positions cover the known rules, and the random ones look for material that
    // nobody thought of listing.
    for (const std::string& fen : random_positions(3000, 7)) fens.push_back(fen);
    int reading = 0;
    for (const std::string& fen : fens) {
        const auto board = board_load(fen);
        material_info_t mat{};
        pawn_info_t pawn{};
        material_comp_info(&mat, board.get(), &engine_eval()->settings.material);
        pawn_comp_info(&pawn, board.get(), engine_eval()->settings.pawn_structure);
        // Positions where the predicate says the pawn record is needed are only counted, since a
        // blank record may rightly change their factors.
        if (recog_scale_reads_pawns(&mat)) {
            reading++;
            continue;
        }
        const pawn_info_t blank{};
        // Both arrays start from the same material factors, so a difference afterwards can come
        // only from the pawn record.
        int scale[2] = {mat.scale[White], mat.scale[Black]};
        int blank_scale[2] = {mat.scale[White], mat.scale[Black]};
        recog_scale(board.get(), &mat, &pawn, scale);
        recog_scale(board.get(), &mat, &blank, blank_scale);
        EXPECT_EQ(blank_scale[White], scale[White]) << fen;
        EXPECT_EQ(blank_scale[Black], scale[Black]) << fen;
    }
    // Guards against a predicate that never says yes. The two wrong bishop positions and the
    // blocked pawn make up the three.
    EXPECT_GE(reading, 3) << "the wrong bishop and the blocked pawn read it";
}

TEST(RecogScale, EvaluationTakesTheDrawFactors) {
    // King and queen against king and pawn on c7, the defending king on c8,
    // the pawn side to move, the queen's king five squares from c8.
    auto board = board_load("2K5/2P5/8/8/8/7k/8/q7 w - - 0 1");
    eval_terms_t terms{};
    const int value = eval_explain(board.get(), engine_eval(), &terms);
    EXPECT_EQ(terms.scale[White], 1);
    EXPECT_EQ(terms.scale[Black], 1);
    // With both factors at 1 it does not matter which side the blended score favours: one
    // sixteenth of it is left, by integer division that truncates toward zero.
    EXPECT_EQ(value, terms.blended / 16);

    // A draw test never raises a factor: K+B against K+P keeps White's 0.
    board = board_load("4k3/8/8/8/2p5/B7/8/4K3 w - - 0 1");
    eval_explain(board.get(), engine_eval(), &terms);
    // For this position recog_scale alone answers 1 and 1, as the ending tests show, while the
    // material record has 0 and 8. The evaluation takes the lower of each pair, so White stays at
    // 0 and Black falls from 8 to 1.
    EXPECT_EQ(terms.scale[White], 0);
    EXPECT_EQ(terms.scale[Black], 1);
}

} // namespace
