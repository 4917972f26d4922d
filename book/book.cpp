// Book lookup: binary search for the position's key, a weighted random
// choice among its entries, and the translation to a legal move.

#include "book.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/platform.h"
#include "base/util.h"
#include "board/list.h"
#include "board/move.h"
#include "movegen/move_gen.h"

static FILE* BookFile;
static int BookSize;

void book_init() {
    BookFile = nullptr;
    BookSize = 0;
}

void book_open(const char file_name[]) {
    // A name that is not a regular file means no book, as a missing one
    // does: a directory would end the engine at the first probe, a pipe
    // without a writer stop it at the open.
    uint64_t bytes;
    if (platform_path_kind(file_name, &bytes) != PathFile) return;
    BookFile = fopen(file_name, "rb");
    if (BookFile == nullptr) return;
    if (fseek(BookFile, 0, SEEK_END) == -1) my_fatal("book_open(): fseek(): %s\n", strerror(errno));
    const long size = ftell(BookFile);
    if (size == -1) my_fatal("book_open(): ftell(): %s\n", strerror(errno));
    BookSize = static_cast<int>(size / 16);
}

void book_close() {
    if (BookFile != nullptr && fclose(BookFile) == EOF) {
        my_fatal("book_close(): fclose(): %s\n", strerror(errno));
    }
    BookFile = nullptr;
    BookSize = 0;
}

static uint64_t read_integer(int size) {
    uint64_t n = 0;
    for (int i = 0; i < size; i++) {
        const int b = fgetc(BookFile);
        if (b == EOF) {
            if (feof(BookFile)) my_fatal("read_integer(): fgetc(): EOF reached\n");
            my_fatal("read_integer(): fgetc(): %s\n", strerror(errno));
        }
        n = (n << 8) | static_cast<uint64_t>(b);
    }
    return n;
}

static void read_entry(book_entry_t* entry, int n) {
    if (fseek(BookFile, static_cast<long>(n) * 16, SEEK_SET) == -1) {
        my_fatal("read_entry(): fseek(): %s\n", strerror(errno));
    }
    entry->key = read_integer(8);
    entry->move = static_cast<uint16_t>(read_integer(2));
    entry->weight = static_cast<uint16_t>(read_integer(2));
    entry->aux1 = static_cast<uint16_t>(read_integer(2));
    entry->aux2 = static_cast<uint16_t>(read_integer(2));
}

static int find_first_entry(uint64_t key) {
    int lo = 0, hi = BookSize - 1;
    book_entry_t entry;
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        read_entry(&entry, mid);
        if (entry.key >= key) {
            hi = mid;
        } else {
            lo = mid + 1;
        }
    }
    return lo;
}

int book_move(board_t* board) {
    if (BookFile == nullptr || BookSize == 0) return NoMove;

    const uint64_t key = board->key;
    const int first = find_first_entry(key);
    book_entry_t entry;
    read_entry(&entry, first);
    if (entry.key != key) return NoMove;

    // One pass over the run of entries: each entry replaces the choice
    // with probability weight / (sum so far), which draws it in proportion
    // to its weight overall.
    int sum = 0;
    int chosen = NoMove;
    for (int pos = first; pos < BookSize; pos++) {
        read_entry(&entry, pos);
        if (entry.key != key) break;
        sum += entry.weight;
        if (my_random(sum) < entry.weight) chosen = entry.move;
    }
    if (chosen == NoMove) return NoMove;
    return book_move_to_engine(chosen, board);
}

// Books of this format write castling as the king taking its own rook, and
// promotions in three extra bits (1 knight ... 4 queen); both are mapped to
// the engine's codes so that every legal book move can be played.
static bool book_squares_match(int move, int from, int to) {
    if (move_from(move) != from) return false;
    if (move_to(move) == to) return true;
    if (!move_is_castle(move)) return false;
    int king_to, rook_from, rook_to;
    move_castle_squares(move, &king_to, &rook_from, &rook_to);
    return rook_from == to;
}

int book_move_to_engine(int book_code, board_t* board) {
    const int from = SquareFrom64[(book_code >> 6) & 63];
    const int to = SquareFrom64[book_code & 63];
    const int promotion = (book_code >> 12) & 7;

    list_t list;
    gen_legal_moves(&list, board);
    for (int i = 0; i < list.size; i++) {
        const int move = list.moves[i];
        if (!book_squares_match(move, from, to)) continue;
        if (move_is_promote(move) || promotion != 0) {
            if (!move_is_promote(move) || promotion < 1 || promotion > 4) continue;
            if (((move >> 12) & 3) != promotion - 1) continue;
        }
        return move;
    }
    return NoMove;
}
