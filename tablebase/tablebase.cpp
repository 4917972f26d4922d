// Syzygy tablebases through Fathom. The library's header and its names
// (TB_WIN, TB_MAX_MOVES, ...) stay in this file.
//
// What this module does around the library, and why:
// - Every table file is checked before the library sees the folder: the
//   library checks no more than a file's size and its first four bytes, and
//   maps a table cut short, which crashes the first probe that reads past
//   its end. A table with a bad file is reported and never probed, nor any
//   position whose captures and promotions could lead into it (a probe also
//   reads the tables its captures lead to).
// - A folder holding a table name that is neither a file nor a folder (a
//   pipe, a device) is left out: the library would open it, and an open can
//   wait for ever there.
// - The library's own messages while loading (on standard output and
//   error) are held back: the checks here have said it all.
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

#include <climits>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "base/option.h"
#include "base/platform.h"
#include "base/send.h"
#include "base/util.h"
#include "board/move.h"
#include "board/value.h"
#include "movegen/board_status.h"
#include "movegen/move_do.h"

namespace {

#ifdef _WIN32
constexpr char PathSeparator = ';';
constexpr char FolderSeparator = '\\';
#else
constexpr char PathSeparator = ':';
constexpr char FolderSeparator = '/';
#endif
constexpr char PathSeparatorText[] = {PathSeparator, '\0'};

// The library reads tables of six and seven men only where the address
// space is large enough for them.
constexpr int MenMax = sizeof(size_t) >= 8 ? 7 : 5;
constexpr int PathSize = 8192;
constexpr int FolderMax = 64;
constexpr int NameSize = 16;
constexpr int FileNameSize = PathSize + NameSize + 8;
// The header of a table file, which holds everything the check reads,
// spans some tens of kilobytes at most.
constexpr int HeaderSize = 1 << 18;
constexpr int HeaderStep = 1 << 12;
constexpr int BadMax = 1024;
// Ranks: the win-draw-loss class, then the distance to zeroing within it.
constexpr int RankClass = 1 << 16;

// Fathom's piece letters in the order of its table names.
constexpr char PieceLetters[] = "QRBNP";
// The men of a material, per colour: pawns, knights, bishops, rooks,
// queens (the order of the board's kind counts).
constexpr int KindNb = 5;
constexpr char KindLetters[] = "PNBRQ";

struct material_t {
    int count[ColourNb][KindNb];
};

// The state of the tables loaded, written between searches only.
int Largest;
material_t Bad[BadMax];
int BadCount;

// The settings of the current search.
bool Probing;
int ProbeLimit;
int ProbeDepth;
bool Rule50;

uint8_t Header[HeaderSize];

// ---- loading -------------------------------------------------------------

struct folders_t {
    char text[PathSize];
    const char* names[FolderMax];
    int count;
};

// Splits a path at its separators; empty parts are skipped, as the library
// skips them, and nothing is trimmed (a folder name may hold spaces).
void split_path(const char path[], folders_t* folders) {
    snprintf(folders->text, sizeof(folders->text), "%s", path);
    folders->count = 0;
    char* start = folders->text;
    for (char* p = folders->text;; p++) {
        const bool end = *p == '\0';
        if (end || *p == PathSeparator) {
            *p = '\0';
            if (*start != '\0' && folders->count < FolderMax) {
                folders->names[folders->count++] = start;
            }
            start = p + 1;
        }
        if (end) break;
    }
}

bool set_before(const int a[], const int b[], int size) {
    for (int i = 0; i < size; i++) {
        if (a[i] != b[i]) return a[i] < b[i];
    }
    return false;
}

// Every table name the library looks for: the men of each side in the
// order of PieceLetters, the side with more men (or with the smaller
// letters, at equal numbers) first.
void for_each_table_name(void (*body)(const char name[], void* context), void* context) {
    // The ascending letter sequences of each length, packed as indices.
    static int sets[6][126][5];
    static int set_count[6];
    set_count[0] = 1;
    for (int size = 1; size <= 5; size++) {
        set_count[size] = 0;
        for (int s = 0; s < set_count[size - 1]; s++) {
            const int* prefix = sets[size - 1][s];
            const int first = size == 1 ? 0 : prefix[size - 2];
            for (int letter = first; letter < KindNb; letter++) {
                int* set = sets[size][set_count[size]++];
                memcpy(set, prefix, sizeof(int) * (size - 1));
                set[size - 1] = letter;
            }
        }
    }
    for (int men = 3; men <= MenMax; men++) {
        for (int strong = men - 2; strong >= (men - 1) / 2; strong--) {
            const int weak = men - 2 - strong;
            for (int s = 0; s < set_count[strong]; s++) {
                for (int w = 0; w < set_count[weak]; w++) {
                    if (strong == weak && set_before(sets[weak][w], sets[strong][s], weak))
                        continue;
                    char name[NameSize];
                    int length = 0;
                    name[length++] = 'K';
                    for (int i = 0; i < strong; i++)
                        name[length++] = PieceLetters[sets[strong][s][i]];
                    name[length++] = 'v';
                    name[length++] = 'K';
                    for (int i = 0; i < weak; i++) name[length++] = PieceLetters[sets[weak][w][i]];
                    name[length] = '\0';
                    body(name, context);
                }
            }
        }
    }
}

uint32_t read_u32(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
int read_u16(const uint8_t* p) { return p[0] | (p[1] << 8); }

struct shape_t {
    int men;
    bool pawns;      // a pawn on the board
    bool both_pawns; // pawns of both colours
};

shape_t shape_of(const char name[]) {
    const char* split = strchr(name, 'v');
    const bool white_pawn = memchr(name, 'P', split - name) != nullptr;
    const bool black_pawn = strchr(split, 'P') != nullptr;
    return {static_cast<int>(strlen(name)) - 1, white_pawn || black_pawn, white_pawn && black_pawn};
}

struct pairs_t {
    int block_size;
    uint64_t blocks;
    uint64_t real_blocks;
};

// Whether `count` bytes from `p` lie within the `have` bytes read; past
// them *need says how many bytes the file must hold at least.
bool within(size_t p, size_t count, size_t have, uint64_t* need) {
    if (p + count <= have) return true;
    *need = p + count;
    return false;
}

// The least size a table file can have by what its header says: its
// header, its size tables and its data blocks, each data region aligned to
// 64 bytes, and the 16 bytes of its checksum; only the index tables are
// left out (their size follows from the number of positions, which takes
// the format's whole indexing scheme to work out). So a file cut short by
// less than its index tables (a few kilobytes; 0.4 % of the largest test
// table) and by a multiple of 64 bytes passes the check. A header that runs past the
// `have` bytes read gives the size it needs, with *partial set; 0 when it
// cannot be a header.
uint64_t least_file_size(const uint8_t* h, size_t have, const shape_t* shape, bool dtz,
                         bool* partial) {
    const int tables = shape->pawns ? 4 : 1;
    const int sides = !dtz && (h[4] & 1) != 0 ? 2 : 1;
    size_t p = 5 + tables * (shape->men + 1 + (shape->both_pawns ? 1 : 0));
    p += p & 1;
    pairs_t pairs[8];
    int flags[4];
    int count = 0;
    uint64_t need = 0;
    *partial = true;
    for (int t = 0; t < tables; t++) {
        for (int side = 0; side < sides; side++) {
            if (!within(p, 12, have, &need)) return need;
            if (side == 0) flags[t] = h[p];
            if ((h[p] & 0x80) != 0) {
                pairs[count++] = {0, 0, 0};
                p += 2;
                continue;
            }
            const int block_size = h[p + 1], max_len = h[p + 8], min_len = h[p + 9];
            if (block_size > 31 || min_len > max_len) return 0;
            const int lengths = max_len - min_len + 1;
            if (!within(p, 12 + 2 * lengths, have, &need)) return need;
            const int symbols = read_u16(h + p + 10 + 2 * lengths);
            const uint64_t real_blocks = read_u32(h + p + 4);
            pairs[count++] = {block_size, real_blocks + h[p + 3], real_blocks};
            p += 12 + 2 * lengths + 3 * symbols + (symbols & 1);
        }
    }
    for (int t = 0; dtz && t < tables; t++) {
        if ((flags[t] & 2) == 0) continue;
        const bool wide = (flags[t] & 16) != 0;
        if (wide) p += p & 1;
        for (int i = 0; i < 4; i++) {
            if (!within(p, 2, have, &need)) return need;
            p += wide ? 2 + 2 * read_u16(h + p) : 1 + h[p];
        }
    }
    if (dtz) p += p & 1;
    if (!within(p, 0, have, &need)) return need;
    *partial = false;
    uint64_t end = p;
    for (int i = 0; i < count; i++) end += 2 * pairs[i].blocks;
    for (int i = 0; i < count; i++) {
        end = ((end + 63) & ~uint64_t{63}) + (pairs[i].real_blocks << pairs[i].block_size);
    }
    return end + 16;
}

enum file_state_t { FileAbsent, FileGood, FileBad };

struct file_check_t {
    file_state_t state;
    const char* reason;
    char name[FileNameSize];
};

void file_name(const char folder[], const char table[], const char suffix[], char name[]) {
    snprintf(name, FileNameSize, "%s%c%s%s", folder, FolderSeparator, table, suffix);
}

// Whether the file is a table of its kind, as far as can be told without
// reading it all.
const char* table_fault(FILE* file, uint64_t size, const char table[], bool dtz) {
    if (size == 0) return "is empty";
    if (size % 64 != 16) return "has the size of no table (cut short, or not a table)";
    // Most headers are a few kilobytes: more is read only when asked for.
    const size_t most = size < HeaderSize ? static_cast<size_t>(size) : HeaderSize;
    size_t have = fread(Header, 1, most < HeaderStep ? most : HeaderStep, file);
    static const uint32_t Magic[2] = {0x5d23e871, 0xa50c66d7};
    if (have < 16 || read_u32(Header) != Magic[dtz ? 1 : 0]) return "is not a table of its kind";
    const shape_t shape = shape_of(table);
    bool partial;
    uint64_t least = least_file_size(Header, have, &shape, dtz, &partial);
    while (partial && least <= size && have < most) {
        have += fread(Header + have, 1, most - have, file);
        least = least_file_size(Header, have, &shape, dtz, &partial);
    }
    if (least > size) return "is cut short";
    if (least == 0 || partial) return "has a damaged header";
    return nullptr;
}

// The first folder's file of that name, as the library finds it, checked.
file_check_t check_file(const folders_t* folders, const char table[], bool dtz) {
    file_check_t check = {FileAbsent, nullptr, ""};
    const char* suffix = dtz ? ".rtbz" : ".rtbw";
    for (int i = 0; i < folders->count && check.state == FileAbsent; i++) {
        file_name(folders->names[i], table, suffix, check.name);
        uint64_t size = 0;
        const path_kind_t kind = platform_path_kind(check.name, &size);
        if (kind == PathNone) continue;
        if (kind != PathFile) {
            check.state = FileBad;
            check.reason = kind == PathFolder ? "is a folder" : "is not a file";
        } else if (FILE* file = fopen(check.name, "rb"); file == nullptr) {
            check.state = FileBad;
            check.reason = "cannot be read";
        } else {
            check.reason = table_fault(file, size, table, dtz);
            check.state = check.reason == nullptr ? FileGood : FileBad;
            fclose(file);
        }
    }
    return check;
}

material_t material_of_name(const char table[]) {
    material_t material = {};
    int colour = White;
    for (const char* p = table + 1; *p != '\0'; p++) {
        if (*p == 'v') {
            colour = Black;
        } else if (*p != 'K') {
            material.count[colour][strchr(KindLetters, *p) - KindLetters]++;
        }
    }
    return material;
}

struct scan_t {
    folders_t folders;
    int wdl;
    int dtz;
    int largest;
};

// Reports a file that is there but cannot be used.
bool file_is_bad(const file_check_t* check) {
    if (check->state != FileBad) return false;
    send("info string tablebase file %s %s: the table is not used", check->name, check->reason);
    return true;
}

void scan_table(const char table[], void* context) {
    scan_t* scan = static_cast<scan_t*>(context);
    const file_check_t wdl = check_file(&scan->folders, table, false);
    if (wdl.state == FileAbsent) return;
    const file_check_t dtz = check_file(&scan->folders, table, true);
    const bool wdl_bad = file_is_bad(&wdl);
    if (file_is_bad(&dtz) || wdl_bad) {
        if (BadCount < BadMax) Bad[BadCount++] = material_of_name(table);
        return;
    }
    const int men = static_cast<int>(strlen(table)) - 1;
    if (men > scan->largest) scan->largest = men;
    scan->wdl++;
    if (dtz.state == FileGood) scan->dtz++;
}

struct safety_t {
    const char* folder;
    bool safe;
};

// Whether anything named like a table in the folder is neither a file nor
// a folder.
void check_safety(const char table[], void* context) {
    safety_t* safety = static_cast<safety_t*>(context);
    for (const char* suffix : {".rtbw", ".rtbz"}) {
        char name[FileNameSize];
        file_name(safety->folder, table, suffix, name);
        uint64_t size;
        if (platform_path_kind(name, &size) == PathOther) safety->safe = false;
    }
}

// Keeps the folders that exist and hold nothing the library could wait on
// for ever, saying which are left out.
void keep_usable_folders(folders_t* folders) {
    int kept = 0;
    for (int i = 0; i < folders->count; i++) {
        const char* folder = folders->names[i];
        uint64_t size;
        safety_t safety = {folder, true};
        if (platform_path_kind(folder, &size) != PathFolder) {
            send("info string tablebase folder %s does not exist", folder);
            continue;
        }
        for_each_table_name(check_safety, &safety);
        if (!safety.safe) {
            send("info string tablebase folder %s holds a table name that is not a file: "
                 "the folder is not used",
                 folder);
            continue;
        }
        folders->names[kept++] = folder;
    }
    folders->count = kept;
}

// The path the library is given: the folders kept.
void library_path(const folders_t* folders, char path[]) {
    int length = 0;
    path[0] = '\0';
    for (int i = 0; i < folders->count; i++) {
        const char* separator = length == 0 ? "" : PathSeparatorText;
        length += snprintf(path + length, PathSize - length, "%s%s", separator, folders->names[i]);
    }
}

// ---- probing -------------------------------------------------------------

int men_of(const board_t* board) {
    return board->piece_count[White] + board->piece_count[Black] + board->pawn_count[White] +
           board->pawn_count[Black];
}

// Whether a position of material `from` can lead to the table of material
// `to` by captures and promotions, with either colour's men on either side.
bool can_lead_to(const material_t* from, const material_t* to, bool swap) {
    for (int colour = 0; colour < ColourNb; colour++) {
        const int* have = from->count[colour];
        const int* want = to->count[swap ? colour_opp(colour) : colour];
        if (want[0] > have[0]) return false;
        int promoted = 0;
        for (int kind = 1; kind < KindNb; kind++) {
            if (want[kind] > have[kind]) promoted += want[kind] - have[kind];
        }
        if (promoted > have[0] - want[0]) return false;
    }
    return true;
}

bool leads_to_bad_table(const board_t* board) {
    if (BadCount == 0) return false;
    material_t material;
    for (int colour = 0; colour < ColourNb; colour++) {
        for (int kind = 0; kind < KindNb; kind++) {
            material.count[colour][kind] = board->kind_count[2 * kind + colour];
        }
    }
    for (int i = 0; i < BadCount; i++) {
        if (can_lead_to(&material, &Bad[i], false) || can_lead_to(&material, &Bad[i], true)) {
            return true;
        }
    }
    return false;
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
unsigned counted_class(unsigned wdl) {
    if (Rule50) return wdl;
    if (wdl == TB_CURSED_WIN) return TB_WIN;
    if (wdl == TB_BLESSED_LOSS) return TB_LOSS;
    return wdl;
}

bool probe_allowed(const board_t* board) {
    return Probing && board->castle_flags == 0 && men_of(board) <= ProbeLimit &&
           !leads_to_bad_table(board);
}

// ---- the root ------------------------------------------------------------

int class_value(unsigned wdl) {
    switch (counted_class(wdl)) {
        case TB_WIN: return ValueTBWin - 1;
        case TB_CURSED_WIN: return ValueTBCursed;
        case TB_BLESSED_LOSS: return -ValueTBCursed;
        case TB_LOSS: return -(ValueTBWin - 1);
        default: return ValueDraw;
    }
}

// Within a winning class the fastest zeroing is best, within a losing one
// the slowest.
int class_rank(unsigned wdl, int dtz) {
    const int counted = static_cast<int>(counted_class(wdl));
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

void add_root_move(tablebase_root_t* root, board_t* board, int move, unsigned wdl, int dtz) {
    if (move_repeats_threefold(board, move)) wdl = TB_DRAW, dtz = 0;
    root->moves[root->size] = static_cast<uint16_t>(move);
    root->ranks[root->size] = class_rank(wdl, dtz);
    root->values[root->size] = class_value(wdl);
    root->size++;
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
bool rank_by_dtz(board_t* board, const list_t* moves, tablebase_root_t* root) {
    static unsigned results[TB_MAX_MOVES];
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
        add_root_move(root, board, moves->moves[i], TB_GET_WDL(*r),
                      static_cast<int>(TB_GET_DTZ(*r)));
    }
    return true;
}

// By win, draw or loss after each move, where the distances are missing.
bool rank_by_wdl(board_t* board, const list_t* moves, tablebase_root_t* root) {
    for (int i = 0; i < moves->size; i++) {
        undo_t undo;
        move_do(board, moves->moves[i], &undo);
        const unsigned child = probe_wdl(board);
        move_undo(board, moves->moves[i], &undo);
        if (child == TB_RESULT_FAILED) return false;
        add_root_move(root, board, moves->moves[i], TB_WIN - child, 0);
    }
    return true;
}

} // namespace

void tablebase_load(const char path[]) {
    Largest = 0;
    BadCount = 0;
    if (my_string_empty(path) || my_string_equal(path, "<empty>")) return;
    if (strlen(path) >= PathSize) {
        send("info string SyzygyPath is too long: no tablebases loaded");
        return;
    }
    static scan_t scan;
    scan = {};
    split_path(path, &scan.folders);
    keep_usable_folders(&scan.folders);
    for_each_table_name(scan_table, &scan);
    if (scan.wdl == 0) {
        send("info string no tablebases found in %s", path);
        return;
    }
    static char library[PathSize];
    library_path(&scan.folders, library);
    // The library reports on its own, in words of its own, what has been
    // reported here already (and, on a reload, a spurious line per table).
    platform_quiet_stdio(true);
    tb_init(library);
    platform_quiet_stdio(false);
    Largest =
        scan.largest < static_cast<int>(TB_LARGEST) ? scan.largest : static_cast<int>(TB_LARGEST);
    send("info string found %d WDL and %d DTZ tables, up to %d men", scan.wdl, scan.dtz, Largest);
}

int tablebase_largest() { return Largest; }

void tablebase_settings(bool allowed) {
    const int limit = option_get_int("SyzygyProbeLimit");
    ProbeLimit = limit < Largest ? limit : Largest;
    Probing = allowed && ProbeLimit > 0;
    ProbeDepth = option_get_int("SyzygyProbeDepth");
    Rule50 = option_get_bool("Syzygy50MoveRule");
}

bool tablebase_probe(const board_t* board, int depth, int height, int* value,
                     tablebase_bound_t* bound) {
    if (board->reversible_plies != 0 || !probe_allowed(board)) return false;
    if (men_of(board) == Largest && depth < ProbeDepth) return false;
    const unsigned wdl = probe_wdl(board);
    if (wdl == TB_RESULT_FAILED) return false;
    switch (counted_class(wdl)) {
        case TB_WIN:
            *value = ValueTBWin - height;
            *bound = TablebaseLower;
            break;
        case TB_LOSS:
            *value = height - ValueTBWin;
            *bound = TablebaseUpper;
            break;
        default:
            *value = class_value(wdl);
            *bound = TablebaseExact;
            break;
    }
    return true;
}

bool tablebase_rank_root(board_t* board, const list_t* moves, tablebase_root_t* root) {
    root->size = 0;
    if (moves->size == 0 || !probe_allowed(board)) return false;
    if (rank_by_dtz(board, moves, root)) return true;
    root->size = 0;
    if (rank_by_wdl(board, moves, root)) return true;
    root->size = 0;
    return false;
}

int tablebase_root_rank(const tablebase_root_t* root, int move) {
    for (int i = 0; i < root->size; i++) {
        if (root->moves[i] == move) return root->ranks[i];
    }
    return INT_MIN;
}

int tablebase_root_value(const tablebase_root_t* root, int move, int value) {
    if (value_is_mate(value)) return value;
    for (int i = 0; i < root->size; i++) {
        if (root->moves[i] == move) return root->values[i];
    }
    return value;
}
