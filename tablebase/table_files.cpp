// The checks of the table files and folders, before the prober sees them.

#include "table_files.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "base/platform.h"
#include "base/send.h"

namespace {

#ifdef _WIN32
constexpr char PathSeparator = ';';
constexpr char FolderSeparator = '\\';
#else
constexpr char PathSeparator = ':';
constexpr char FolderSeparator = '/';
#endif
constexpr char PathSeparatorText[] = {PathSeparator, '\0'};

// The prober reads tables of six and seven men only where the address
// space is large enough for them.
constexpr int MenMax = sizeof(size_t) >= 8 ? 7 : 5;
constexpr int FolderMax = 64;
constexpr int NameSize = 16;
constexpr int FileNameSize = TablePathSize + NameSize + 8;
// The header of a table file, which holds everything the check reads,
// spans some tens of kilobytes at most.
constexpr int HeaderSize = 1 << 18;
constexpr int HeaderStep = 1 << 12;
constexpr int BadMax = 1024;

// The prober's piece letters in the order of its table names.
constexpr char PieceLetters[] = "QRBNP";
// The men of a material, per colour: pawns, knights, bishops, rooks,
// queens (the order of the board's kind counts).
constexpr int KindNb = 5;
constexpr char KindLetters[] = "PNBRQ";

struct material_t {
    int count[ColourNb][KindNb];
};

// The tables with a bad file, of the last check; written between searches
// only.
material_t Bad[BadMax];
int BadCount;

uint8_t Header[HeaderSize];

struct folders_t {
    char text[TablePathSize];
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
        length +=
            snprintf(path + length, TablePathSize - length, "%s%s", separator, folders->names[i]);
    }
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

} // namespace

void table_files_clear() { BadCount = 0; }

void table_files_check(const char path[], table_files_t* found) {
    table_files_clear();
    static scan_t scan;
    scan = {};
    split_path(path, &scan.folders);
    keep_usable_folders(&scan.folders);
    for_each_table_name(scan_table, &scan);
    found->wdl = scan.wdl;
    found->dtz = scan.dtz;
    found->largest = scan.largest;
    library_path(&scan.folders, found->path);
}

bool table_files_lead_to_bad(const board_t* board) {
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
