// The position's inspection commands.

#include "inspect.h"

#include "base/send.h"
#include "board/attack.h"
#include "board/fen.h"
#include "board/move.h"
#include "movegen/perft.h"
#include "tree/worker.h"

namespace {

// Formats a position, or a move count from it, as text lines passed to send. The board display
// builds each rank and the checkers line in a small local buffer, while the perft hands
// send_root_move to the counter as a callback, so the lines per move come from inside the count.
constexpr const char* RankLine = " +---+---+---+---+---+---+---+---+";

// A rank takes the leading space and four characters a file, 1 + 8 * 4 = 33, before the
// terminator; send adds the closing bar.
void send_rank(const board_t* board, int rank) {
    char line[64];
    int pos = 0;
    line[pos++] = ' ';
    for (int file = FileA; file <= FileH; file++) {
        const int piece = board->squares[square_make(file, rank)];
        line[pos++] = '|';
        line[pos++] = ' ';
        line[pos++] = piece == Empty ? ' ' : static_cast<char>(piece_to_char(piece));
        line[pos++] = ' ';
    }
    line[pos] = '\0';
    send("%s| %d", line, rank - Rank1 + 1);
}

// "Checkers: " and the square of each man giving check, each followed by
// a space, as the scripts written for other engines split it.
void send_checkers(const board_t* board) {
    attack_t attack;
    attack_set(&attack, board);
    char line[32] = "Checkers: ";
    // The length of the prefix, so the first square overwrites its terminator.
    int pos = 10;
    for (int i = 0; i < attack.checker_count; i++) {
        // Size 3 is two characters and a terminator, which the space then replaces: "Checkers: e7
        // h5 ".
        square_to_string(attack.checker_square[i], &line[pos], 3);
        pos += 2;
        line[pos++] = ' ';
    }
    line[pos] = '\0';
    send("%s", line);
}

void send_root_move(int move, int64_t nodes) {
    char text[8];
    move_to_string(move, text, sizeof(text));
    send("%s: %lld", text, static_cast<long long>(nodes));
}

} // namespace

void inspect_board(const board_t* board, int move_number) {
    send("%s", "");
    send("%s", RankLine);
    for (int rank = Rank8; rank >= Rank1; rank--) {
        send_rank(board, rank);
        send("%s", RankLine);
    }
    send("   a   b   c   d   e   f   g   h");
    send("%s", "");
    send("Side to move: %s", board->side_to_move == White ? "white" : "black");
    char fen[FenStringSize + 16];
    board_to_fen(board, fen, sizeof(fen), move_number);
    send("Fen: %s", fen);
    send("Key: %016llX", static_cast<unsigned long long>(board->key));
    send_checkers(board);
}

void inspect_perft(const board_t* board, int depth, bool (*stop)()) {
    if (depth < 1 || depth >= DepthMax) {
        send("info string perft depth %d is outside 1 to %d", depth, DepthMax - 1);
        return;
    }
    static board_t copy; // not on the stack: it holds the key history
    // The count plays on a copy, so a "d" served while it runs still shows the position as set.
    // The copy being static, two counts must not overlap; the protocol refuses a second while one
    // runs.
    board_copy(&copy, board);
    perft_t perft;
    perft_start(&perft, stop);
    const int64_t total = perft_divide(&copy, depth, &perft, send_root_move);
    // Tested before the total is sent, since a stopped count is incomplete.
    if (perft.stopped) {
        send("info string perft stopped");
        return;
    }
    send("%s", "");
    send("Nodes searched: %lld", static_cast<long long>(total));
    send("%s", "");
}
