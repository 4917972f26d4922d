// Syzygy tablebases through Fathom. The library's header and its names
// (TB_WIN, TB_MAX_MOVES, ...) stay in this file; the checks of the files
// that its loading relies on are in table_files.cpp.
//
// What this module does around the library, and why:
// - The library's own messages while loading (on standard output and
//   error) are held back: the checks of the files have said it all.
// - Switching the tables off is a flag of our own: the library, given an
//   empty path after a loaded one, keeps its old figures over freed memory,
//   and it is never freed either, for the same reason.
// - Values come from the win-draw-loss class and the distance to zeroing,
//   never from the library's scores (which assume another mate value).
// - The root's moves are ranked here from the library's per-move results,
//   not by its own root ranking (whose scale turns the longest cursed wins
//   into losses); the library knows no game history, so a move into a
//   threefold repetition is ranked a draw here.

#include "tablebase.h"

#include <tbprobe.h>

#include <cstring>

#include "base/option.h"
#include "base/platform.h"
#include "base/send.h"
#include "base/util.h"
#include "board/move.h"
#include "board/value.h"
#include "movegen/board_status.h"
#include "movegen/move_do.h"
#include "table_files.h"

namespace {

// Ranks: the win-draw-loss class, then the distance to zeroing within it.
constexpr int RankClass = 1 << 16;

// The men of the largest table loaded, written between searches only.
int Largest;

// ---- probing -------------------------------------------------------------

int men_of(const board_t* board) {
    return board->piece_count[White] + board->piece_count[Black] + board->pawn_count[White] +
           board->pawn_count[Black];
}

// The position as the library takes it: bitboards with a1 = bit 0.
struct position_t {
    uint64_t white, black, kings, queens, rooks, bishops, knights, pawns;
    unsigned ep;
    bool turn;
};

uint64_t* kind_board(position_t* pos, int piece) {
    if (piece_is_king(piece)) return &pos->kings;
    if (piece_is_queen(piece)) return &pos->queens;
    if (piece_is_rook(piece)) return &pos->rooks;
    if (piece_is_bishop(piece)) return &pos->bishops;
    return &pos->knights;
}

position_t position_of(const board_t* board) {
    position_t pos = {};
    for (int colour = 0; colour < ColourNb; colour++) {
        uint64_t* side = colour == White ? &pos.white : &pos.black;
        for (int i = 0; i < board->piece_count[colour]; i++) {
            const int square = board->piece_list[colour][i];
            const uint64_t bit = uint64_t{1} << SquareTo64[square];
            *side |= bit;
            *kind_board(&pos, board->squares[square]) |= bit;
        }
        for (int i = 0; i < board->pawn_count[colour]; i++) {
            const uint64_t bit = uint64_t{1} << SquareTo64[board->pawn_list[colour][i]];
            *side |= bit;
            pos.pawns |= bit;
        }
    }
    const int ep = board->en_passant_square;
    pos.ep = ep != NoSquare ? static_cast<unsigned>(SquareTo64[ep]) : 0;
    pos.turn = board->side_to_move == White;
    return pos;
}

// The win-draw-loss class (TB_LOSS .. TB_WIN) of the position for the side
// to move, the fifty-move counter taken as 0; TB_RESULT_FAILED if unknown.
unsigned probe_wdl(const board_t* board) {
    const position_t p = position_of(board);
    return tb_probe_wdl(p.white, p.black, p.kings, p.queens, p.rooks, p.bishops, p.knights, p.pawns,
                        0, 0, p.ep, p.turn);
}

// A class as the option counts it: without the fifty-move rule a cursed
// win is a win and a blessed loss a loss.
unsigned counted_class(const tablebase_settings_t* settings, unsigned wdl) {
    if (settings->rule50) return wdl;
    if (wdl == TB_CURSED_WIN) return TB_WIN;
    if (wdl == TB_BLESSED_LOSS) return TB_LOSS;
    return wdl;
}

bool probe_allowed(const tablebase_settings_t* settings, const board_t* board) {
    return settings->probing && board->castle_flags == 0 &&
           men_of(board) <= settings->probe_limit && !table_files_lead_to_bad(board);
}

// ---- the root ------------------------------------------------------------

int class_value(const tablebase_settings_t* settings, unsigned wdl) {
    switch (counted_class(settings, wdl)) {
        case TB_WIN: return ValueTBWin - 1;
        case TB_CURSED_WIN: return ValueTBCursed;
        case TB_BLESSED_LOSS: return -ValueTBCursed;
        case TB_LOSS: return -(ValueTBWin - 1);
        default: return ValueDraw;
    }
}

// Within a winning class the fastest zeroing is best, within a losing one
// the slowest.
int class_rank(const tablebase_settings_t* settings, unsigned wdl, int dtz) {
    const int counted = static_cast<int>(counted_class(settings, wdl));
    const int base = counted * RankClass;
    if (counted > TB_DRAW) return base - dtz;
    if (counted < TB_DRAW) return base + dtz;
    return base;
}

bool move_repeats_threefold(board_t* board, int move) {
    undo_t undo;
    move_do(board, move, &undo);
    const bool threefold = board_repetition_count(board) >= 2;
    move_undo(board, move, &undo);
    return threefold;
}

// A move's result: its class and distance to zeroing by the library.
struct move_result_t {
    int move;
    unsigned wdl;
    int dtz;
};

void add_root_move(const tablebase_settings_t* settings, tablebase_root_t* root, board_t* board,
                   move_result_t result) {
    if (move_repeats_threefold(board, result.move)) result.wdl = TB_DRAW, result.dtz = 0;
    root->moves[root->size++] = {static_cast<uint16_t>(result.move),
                                 class_rank(settings, result.wdl, result.dtz),
                                 class_value(settings, result.wdl)};
}

unsigned library_promotion(int move) {
    if (!move_is_promote(move)) return TB_PROMOTES_NONE;
    switch (move & PromoteQueen) {
        case PromoteQueen: return TB_PROMOTES_QUEEN;
        case PromoteRook: return TB_PROMOTES_ROOK;
        case PromoteBishop: return TB_PROMOTES_BISHOP;
        default: return TB_PROMOTES_KNIGHT;
    }
}

// The library's result for a move among those of tb_probe_root.
const unsigned* result_of(const unsigned results[], int move) {
    for (const unsigned* r = results; *r != TB_RESULT_FAILED; r++) {
        if (TB_GET_FROM(*r) == static_cast<unsigned>(SquareTo64[move_from(move)]) &&
            TB_GET_TO(*r) == static_cast<unsigned>(SquareTo64[move_to(move)]) &&
            TB_GET_PROMOTES(*r) == library_promotion(move)) {
            return r;
        }
    }
    return nullptr;
}

// By the distance to zeroing of each move, which tb_probe_root works out
// with the position's fifty-move counter.
bool rank_by_dtz(const tablebase_settings_t* settings, board_t* board, const list_t* moves,
                 tablebase_root_t* root) {
    unsigned results[TB_MAX_MOVES];
    const position_t p = position_of(board);
    const unsigned counter = board->reversible_plies < 255 ? board->reversible_plies : 255;
    const unsigned result = tb_probe_root(p.white, p.black, p.kings, p.queens, p.rooks, p.bishops,
                                          p.knights, p.pawns, counter, 0, p.ep, p.turn, results);
    if (result == TB_RESULT_FAILED || result == TB_RESULT_CHECKMATE ||
        result == TB_RESULT_STALEMATE) {
        return false;
    }
    for (int i = 0; i < moves->size; i++) {
        const unsigned* r = result_of(results, moves->moves[i]);
        if (r == nullptr) return false;
        add_root_move(settings, root, board,
                      {moves->moves[i], TB_GET_WDL(*r), static_cast<int>(TB_GET_DTZ(*r))});
    }
    return true;
}

// By win, draw or loss after each move, where the distances are missing.
bool rank_by_wdl(const tablebase_settings_t* settings, board_t* board, const list_t* moves,
                 tablebase_root_t* root) {
    for (int i = 0; i < moves->size; i++) {
        undo_t undo;
        move_do(board, moves->moves[i], &undo);
        const unsigned child = probe_wdl(board);
        move_undo(board, moves->moves[i], &undo);
        if (child == TB_RESULT_FAILED) return false;
        add_root_move(settings, root, board, {moves->moves[i], TB_WIN - child, 0});
    }
    return true;
}

} // namespace

void tablebase_load(const char path[]) {
    Largest = 0;
    table_files_clear();
    if (my_string_empty(path) || my_string_equal(path, "<empty>")) return;
    if (strlen(path) >= TablePathSize) {
        send("info string SyzygyPath is too long: no tablebases loaded");
        return;
    }
    static table_files_t found;
    table_files_check(path, &found);
    if (found.wdl == 0) {
        send("info string no tablebases found in %s", path);
        return;
    }
    // The library reports on its own, in words of its own, what has been
    // reported here already (and, on a reload, a spurious line per table).
    platform_quiet_stdio(true);
    tb_init(found.path);
    platform_quiet_stdio(false);
    Largest =
        found.largest < static_cast<int>(TB_LARGEST) ? found.largest : static_cast<int>(TB_LARGEST);
    send("info string found %d WDL and %d DTZ tables, up to %d men", found.wdl, found.dtz, Largest);
}

int tablebase_largest() { return Largest; }

tablebase_settings_t tablebase_settings_read() {
    tablebase_settings_t settings;
    const int limit = option_get_int("SyzygyProbeLimit");
    settings.probe_limit = limit < Largest ? limit : Largest;
    settings.probing = settings.probe_limit > 0;
    settings.probe_depth = option_get_int("SyzygyProbeDepth");
    settings.rule50 = option_get_bool("Syzygy50MoveRule");
    return settings;
}

bool tablebase_probe(const tablebase_settings_t* settings, const board_t* board, int depth,
                     int height, int* value, tablebase_bound_t* bound) {
    if (board->reversible_plies != 0 || !probe_allowed(settings, board)) return false;
    if (men_of(board) == Largest && depth < settings->probe_depth) return false;
    const unsigned wdl = probe_wdl(board);
    if (wdl == TB_RESULT_FAILED) return false;
    switch (counted_class(settings, wdl)) {
        case TB_WIN:
            *value = ValueTBWin - height;
            *bound = TablebaseLower;
            break;
        case TB_LOSS:
            *value = height - ValueTBWin;
            *bound = TablebaseUpper;
            break;
        default:
            *value = class_value(settings, wdl);
            *bound = TablebaseExact;
            break;
    }
    return true;
}

bool tablebase_rank_root(const tablebase_settings_t* settings, board_t* board, const list_t* moves,
                         tablebase_root_t* root) {
    root->size = 0;
    if (moves->size == 0 || !probe_allowed(settings, board)) return false;
    if (rank_by_dtz(settings, board, moves, root)) return true;
    root->size = 0;
    if (rank_by_wdl(settings, board, moves, root)) return true;
    root->size = 0;
    return false;
}

const tablebase_move_t* tablebase_root_move(const tablebase_root_t* root, int move) {
    for (int i = 0; i < root->size; i++) {
        if (root->moves[i].move == move) return &root->moves[i];
    }
    return nullptr;
}

int tablebase_root_value(const tablebase_root_t* root, int move, int value) {
    if (value_is_mate(value)) return value;
    const tablebase_move_t* entry = tablebase_root_move(root, move);
    return entry != nullptr ? entry->value : value;
}
