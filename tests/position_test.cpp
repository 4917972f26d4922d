// The position command: the position it leaves after start positions, FENs and
// move lists, checked field by field against positions an outside engine
// reached with the same moves (the full-move number aside, which the engine
// does not keep).

#include <gtest/gtest.h>

#include <memory>

#include "board/fen.h"
#include "engine_fixture.h"
#include "movegen/board_status.h"
#include "shell/protocol.h"

namespace {

// FEN without its full-move number.
std::string fen_fields(const std::string& fen) { return fen.substr(0, fen.find_last_of(' ')); }

} // namespace

TEST(PositionCommand, ReachesThePositionOfItsMoves) {
    struct {
        const char* command;
        const char* fen;
    } const cases[] = {
        // Several spaces between moves, castling king side for both.
        {"position startpos moves e2e4 e7e5   g1f3  b8c6 f1c4 g8f6    e1g1 f8c5",
         "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/5N2/PPPP1PPP/RNBQ1RK1 w kq - 6"},
        // Queen side castling for both from a FEN.
        {"position fen r3k2r/pppq1ppp/2npbn2/2b1p3/2B1P3/2NPBN2/PPPQ1PPP/R3K2R w KQkq - 4 8 "
         "moves e1c1 e8c8 h2h3 h7h6",
         "2kr3r/pppq1pp1/2npbn1p/2b1p3/2B1P3/2NPBN1P/PPPQ1PP1/2KR3R w - - 0"},
        // En passant, then the recapture.
        {"position startpos moves e2e4 a7a6 e4e5 d7d5 e5d6 c7d6",
         "rnbqkbnr/1p2pppp/p2p4/8/8/8/PPPP1PPP/RNBQKBNR w KQkq - 0"},
        // Promotions for both colours; the list ends at the king move into
        // the new knight's check.
        {"position fen 8/P5k1/8/8/8/8/5K1p/8 w - - 0 1 moves a7a8q h2h1n f2g3 g7h7",
         "Q7/6k1/8/8/8/8/5K2/7n w - - 0"},
        // An under-promotion that gives check; the black promotion that
        // follows ignores the check and ends the list.
        {"position fen 4k3/1P6/8/8/8/8/6p1/4K3 w - - 0 1 moves b7b8r g2g1b b8b1",
         "1R2k3/8/8/8/8/8/6p1/4K3 b - - 0"},
        // Any word in place of startpos; "moves" with nothing after it.
        {"position anything moves ", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0"},
        // A move that does not read, and a last move text too short to be one.
        {"position startpos moves e2e4 e7e5 e2x4 d2d4",
         "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0"},
        {"position startpos moves e2e4 e7",
         "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0"},
        // A promotion without its letter names no legal move.
        {"position fen 8/P5k1/8/8/8/8/5K2/8 w - - 0 1 moves a7a8 g7g6",
         "8/P5k1/8/8/8/8/5K2/8 w - - 0"},
    };
    for (const auto& c : cases) {
        engine_command(c.command);
        const board_t* board = protocol_position();
        EXPECT_EQ(fen_fields(board_fen(board)), c.fen) << c.command;
        // The incremental keys agree with keys computed from the FEN alone.
        auto fresh = board_load(board_fen(board));
        EXPECT_EQ(board->key, fresh->key) << c.command;
        EXPECT_EQ(board->pawn_key, fresh->pawn_key) << c.command;
        EXPECT_EQ(board->material_key, fresh->material_key) << c.command;
    }
}

TEST(PositionCommand, LongGamesKeepRoomForTheSearch) {
    // Knights shuffling for 3000 plies: the key stack keeps only the recent
    // history, the clock still says the game is drawn.
    std::string command = "position startpos moves";
    for (int i = 0; i < 750; i++) command += " g1f3 g8f6 f3g1 f6g8";
    engine_command(command);
    auto board = std::make_unique<board_t>(*protocol_position());
    EXPECT_LE(board->stack_top, KeyStackSize - KeyStackSearchRoom);
    EXPECT_EQ(board->reversible_plies, 3000);
    EXPECT_TRUE(board_is_repetition(board.get()));
    engine_command("position startpos");
}
