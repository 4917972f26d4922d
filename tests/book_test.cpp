// Opening book: lookup, weighted choice and move translation, on the
// published book in the shared data and on small files written here.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "board/move.h"
#include "board/piece.h"
#include "board/square.h"
#include "book/book.h"
#include "engine_fixture.h"

namespace {

const std::string StartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
const std::string RealBook = shared_data_path("books/gm2001.bin");
const char NoRealBook[] =
    "no opening book: ../shared/data/books/gm2001.bin is not beside the checkout";

// Book move code of a coordinate text such as "e1h1" or "b7b8" (squares
// a1 = 0 ... h8 = 63, destination in the low six bits), with the promotion
// piece in bits 12-14.
int book_code(const std::string& text, int promotion = 0) {
    const int from = (text[1] - '1') * 8 + (text[0] - 'a');
    const int to = (text[3] - '1') * 8 + (text[2] - 'a');
    return (promotion << 12) | (from << 6) | to;
}

std::string code_text(int code) {
    std::string text;
    for (const int square : {(code >> 6) & 63, code & 63}) {
        text += static_cast<char>('a' + square % 8);
        text += static_cast<char>('1' + square / 8);
    }
    const int promotion = (code >> 12) & 7;
    if (promotion != 0) text += "nbrq"[promotion - 1];
    return text;
}

struct entry_t {
    uint64_t key;
    int move;
    int weight;
};

std::string encode(const std::vector<entry_t>& entries) {
    std::string bytes;
    auto put = [&](uint64_t value, int size) {
        for (int i = size - 1; i >= 0; i--) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    for (const entry_t& entry : entries) {
        put(entry.key, 8);
        put(static_cast<uint64_t>(entry.move), 2);
        put(static_cast<uint64_t>(entry.weight), 2);
        put(0x1234, 2); // the two trailing fields are read but never used
        put(0xABCD, 2);
    }
    return bytes;
}

uint64_t key_of(const std::string& fen) { return board_load(fen)->key; }

// Every entry of the book file, read independently of the engine.
std::vector<entry_t> read_book(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::vector<entry_t> entries;
    unsigned char raw[16];
    while (file.read(reinterpret_cast<char*>(raw), 16)) {
        uint64_t key = 0;
        for (int i = 0; i < 8; i++) key = (key << 8) | raw[i];
        entries.push_back({key, (raw[8] << 8) | raw[9], (raw[10] << 8) | raw[11]});
    }
    return entries;
}

bool file_exists(const std::string& path) { return access(path.c_str(), R_OK) == 0; }

class book_test : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        char pattern[] = "/tmp/vireo_book_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        Dir = pattern;
    }
    static void TearDownTestSuite() {
        for (const std::string& path : Files) std::remove(path.c_str());
        rmdir(Dir.c_str());
    }
    void SetUp() override { book_close(); }
    void TearDown() override {
        book_close();
        engine_reset_options();
    }

    static std::string write_bytes(const std::string& name, const std::string& bytes) {
        const std::string path = Dir + "/" + name;
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        Files.insert(path);
        return path;
    }
    static std::string write_book(const std::string& name, const std::vector<entry_t>& entries) {
        return write_bytes(name, encode(entries));
    }

    // How often each move text comes out of the open book in `count` probes.
    static std::map<std::string, int> draws(const std::string& fen, int count, unsigned seed) {
        auto board = board_load(fen);
        std::map<std::string, int> seen;
        srand(seed);
        for (int i = 0; i < count; i++) {
            const int move = book_move(board.get());
            seen[move == NoMove ? "none" : move_text(move)]++;
        }
        return seen;
    }

    static std::string draw_once(const std::string& fen) {
        auto board = board_load(fen);
        const int move = book_move(board.get());
        return move == NoMove ? "none" : move_text(move);
    }

    static inline std::string Dir;
    static inline std::set<std::string> Files;
};

// ---------------------------------------------------------------------------
// The published book.

TEST_F(book_test, RealBookStartPositionGivesExactlyItsMovesInProportion) {
    REQUIRE_OR_SKIP(file_exists(RealBook), NoRealBook);
    ASSERT_EQ(key_of(StartFen), 0x463B96181691FC9CULL);
    book_open(RealBook.c_str());

    const std::map<std::string, int> weights = {{"e2e4", 10439}, {"d2d4", 10366}, {"g1f3", 2146},
                                                {"c2c4", 1645},  {"g2g3", 102},   {"b2b3", 32},
                                                {"b1c3", 5},     {"f2f4", 3}};
    double total = 0;
    for (const auto& [move, weight] : weights) total += weight;

    const int count = 20000;
    const std::map<std::string, int> seen = draws(StartFen, count, 12345);
    for (const auto& [move, times] : seen) {
        EXPECT_TRUE(weights.count(move)) << move << " is not a book move of the start position";
    }
    for (const auto& [move, weight] : weights) {
        const double expected = count * weight / total;
        const int times = seen.count(move) ? seen.at(move) : 0;
        if (expected >= 500) {
            EXPECT_NEAR(times, expected, 0.1 * expected) << move;
        } else {
            EXPECT_LE(times, 3 * expected + 10) << move;
        }
    }
}

TEST_F(book_test, RealBookEveryCodeOfTheStartPositionIsLegal) {
    REQUIRE_OR_SKIP(file_exists(RealBook), NoRealBook);
    auto board = board_load(StartFen);
    std::set<std::string> texts;
    for (const entry_t& entry : read_book(RealBook)) {
        if (entry.key != board->key) continue;
        const int move = book_move_to_engine(entry.move, board.get());
        EXPECT_NE(move, NoMove) << code_text(entry.move);
        texts.insert(move_text(move));
    }
    EXPECT_EQ(texts, (std::set<std::string>{"e2e4", "d2d4", "g1f3", "c2c4", "g2g3", "b2b3", "b1c3",
                                            "f2f4"}));
}

TEST_F(book_test, RealBookPositionsOutsideTheBookGiveNoMove) {
    REQUIRE_OR_SKIP(file_exists(RealBook), NoRealBook);
    book_open(RealBook.c_str());
    for (const std::string fen : {
             "4k3/8/8/8/8/8/8/4K2R w K - 0 1",
             "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1", // start, Black to move
             "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN1 w Qkq - 0 1",
         }) {
        auto board = board_load(fen);
        for (int i = 0; i < 20; i++) EXPECT_EQ(book_move(board.get()), NoMove) << fen;
    }
}

// Walks the whole book from the start position along its own moves (read
// from the file here, not through the engine) and checks at every position
// reached that the engine finds the run under its position key, that each
// code names a legal move, and that king-takes-rook codes become the
// engine's castling moves.
TEST_F(book_test, RealBookWalkTranslatesEveryCodeIncludingCastling) {
    REQUIRE_OR_SKIP(file_exists(RealBook), NoRealBook);
    const std::vector<entry_t> entries = read_book(RealBook);
    ASSERT_TRUE(std::is_sorted(entries.begin(), entries.end(),
                               [](const entry_t& a, const entry_t& b) { return a.key < b.key; }));
    auto run_of = [&](uint64_t key) {
        auto first = std::lower_bound(entries.begin(), entries.end(), key,
                                      [](const entry_t& e, uint64_t k) { return e.key < k; });
        std::vector<entry_t> run;
        for (; first != entries.end() && first->key == key; ++first) run.push_back(*first);
        return run;
    };
    book_open(RealBook.c_str());

    const std::map<std::string, std::string> castles = {
        {"e1h1", "e1g1"}, {"e1a1", "e1c1"}, {"e8h8", "e8g8"}, {"e8a8", "e8c8"}};
    std::map<std::string, int> castles_found;
    int positions = 0, en_passant_positions = 0;
    std::set<uint64_t> visited;
    std::vector<std::string> pending = {StartFen};
    while (!pending.empty()) {
        const std::string fen = pending.back();
        pending.pop_back();
        auto board = board_load(fen);
        if (!visited.insert(board->key).second) continue;
        const std::vector<entry_t> run = run_of(board->key);
        if (run.empty()) continue;
        positions++;
        if (board->en_passant_square != NoSquare) en_passant_positions++;

        std::set<std::string> book_texts;
        for (const entry_t& entry : run) {
            const std::string code = code_text(entry.move);
            std::string text = code;
            const int from = code[1] == '1' ? E1 : E8;
            const int king = code[1] == '1' ? WhiteKing : BlackKing;
            if (castles.count(code) && board->squares[from] == king) {
                text = castles.at(code);
                castles_found[code]++;
            }
            const int expected = move_parse(text, board.get());
            ASSERT_NE(expected, NoMove) << fen << " book code " << code;
            EXPECT_EQ(book_move_to_engine(entry.move, board.get()), expected)
                << fen << " book code " << code;
            if (text != code) {
                EXPECT_TRUE(move_is_castle(expected)) << fen << " " << code;
            }
            book_texts.insert(text);
            auto child = board_load(fen);
            play(child.get(), {text});
            pending.push_back(board_fen(child.get()));
        }
        const int move = book_move(board.get());
        ASSERT_NE(move, NoMove) << fen;
        EXPECT_TRUE(book_texts.count(move_text(move))) << fen << " gave " << move_text(move);
    }
    EXPECT_GT(positions, 20000); // of the 23813 keys in the file
    EXPECT_GT(en_passant_positions, 0) << "no position with an en passant key was found";
    for (const auto& [code, castle] : castles) {
        EXPECT_GT(castles_found[code], 0) << "no position with book code " << code << " reached";
    }
}

// ---------------------------------------------------------------------------
// Hand-made files.

TEST_F(book_test, FilesShorterThanOneEntryHoldNoMove) {
    const std::string whole = encode({{key_of(StartFen), book_code("e2e4"), 1}});
    for (const size_t size : {size_t{0}, size_t{1}, size_t{8}, size_t{15}}) {
        const std::string path =
            write_bytes("short" + std::to_string(size) + ".bin", whole.substr(0, size));
        book_open(path.c_str());
        EXPECT_EQ(draw_once(StartFen), "none") << size << " bytes";
        book_close();
    }
}

// Only whole entries are counted, so an entry cut short at the end of the
// file is never read: no fatal end-of-file, and its move is never played.
TEST_F(book_test, TrailingPartialEntryIsIgnored) {
    const uint64_t key = key_of(StartFen);
    const std::string partial = encode({{key, book_code("c2c3"), 100}}).substr(0, 12);
    for (const bool two_entries : {false, true}) {
        std::vector<entry_t> entries = {{key, book_code("a2a3"), 1}};
        if (two_entries) entries.push_back({key, book_code("b2b3"), 1});
        const std::string path = write_bytes("partial.bin", encode(entries) + partial);
        book_open(path.c_str());
        const std::map<std::string, int> seen = draws(StartFen, 200, 7);
        EXPECT_EQ(seen.count("c2c3"), 0u);
        EXPECT_EQ(seen.count("none"), 0u);
        EXPECT_GT(seen.at("a2a3"), 0);
        if (two_entries) {
            EXPECT_GT(seen.at("b2b3"), 0);
        }
        book_close();
    }
}

// A file cut short after it was opened ends inside an entry that the lookup
// reads: fatal. The file is far larger than any stdio buffer, so that the
// cut is seen by the read and not hidden by data buffered at open.
TEST_F(book_test, FileThatShrinksAfterOpeningIsFatalAtTheCutEntry) {
    const uint64_t key = key_of(StartFen);
    std::vector<entry_t> entries;
    for (uint64_t i = 1; i < 65536; i++) entries.push_back({i, book_code("a2a3"), 1});
    entries.push_back({key, book_code("e2e4"), 1});
    const std::string path = write_book("shrink.bin", entries);
    const off_t cut = static_cast<off_t>(entries.size() * 16 - 8);
    EXPECT_EXIT(
        {
            book_open(path.c_str());
            if (truncate(path.c_str(), cut) != 0) std::exit(2);
            auto board = board_load(StartFen);
            book_move(board.get());
            std::exit(0);
        },
        ::testing::ExitedWithCode(1), "read_integer\\(\\): fgetc\\(\\): EOF reached");
}

TEST_F(book_test, WeightsDrawInProportion) {
    const uint64_t key = key_of(StartFen);
    struct weight_case_t {
        std::vector<int> weights; // for a2a3, b2b3, c2c3 in file order
        std::vector<double> shares;
    };
    const std::vector<weight_case_t> cases = {
        {{1, 3}, {0.25, 0.75}},       {{3, 1}, {0.75, 0.25}}, {{0, 5, 0}, {0.0, 1.0, 0.0}},
        {{5, 0}, {1.0, 0.0}},         {{1}, {1.0}},           {{1, 1, 2}, {0.25, 0.25, 0.5}},
        {{65535, 65535}, {0.5, 0.5}},
    };
    const std::vector<std::string> moves = {"a2a3", "b2b3", "c2c3"};
    const int count = 4000;
    for (size_t n = 0; n < cases.size(); n++) {
        const weight_case_t& c = cases[n];
        std::vector<entry_t> entries;
        for (size_t i = 0; i < c.weights.size(); i++) {
            entries.push_back({key, book_code(moves[i]), c.weights[i]});
        }
        book_open(write_book("weights.bin", entries).c_str());
        const std::map<std::string, int> seen = draws(StartFen, count, 99);
        EXPECT_EQ(seen.count("none"), 0u);
        for (size_t i = 0; i < c.weights.size(); i++) {
            const int times = seen.count(moves[i]) ? seen.at(moves[i]) : 0;
            const double expected = c.shares[i] * count;
            // Five standard deviations and more; exact where the share is 0 or 1.
            EXPECT_NEAR(times, expected, 0.04 * count) << moves[i] << " in case " << n;
            if (c.shares[i] == 0.0 || c.shares[i] == 1.0) {
                EXPECT_EQ(times, expected) << moves[i] << " in case " << n;
            }
        }
        book_close();
    }
}

TEST_F(book_test, AllWeightsZeroGiveNoMove) {
    const uint64_t key = key_of(StartFen);
    book_open(
        write_book("zero.bin", {{key, book_code("a2a3"), 0}, {key, book_code("e2e4"), 0}}).c_str());
    EXPECT_EQ(draws(StartFen, 100, 3), (std::map<std::string, int>{{"none", 100}}));
}

// The binary search must find a run wherever it lies, with keys compared as
// unsigned numbers (the key after 1.e4 has its top bit set).
TEST_F(book_test, LookupFindsRunsAnywhereInSortedFile) {
    const std::string after_e4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1";
    const uint64_t start = key_of(StartFen), black = key_of(after_e4);
    ASSERT_LT(start, black);
    ASSERT_GE(black, 0x8000000000000000ULL);

    std::vector<entry_t> low, between, high;
    for (int i = 0; i < 40; i++) low.push_back({1000u + i, book_code("a2a3"), 1});
    for (int i = 0; i < 41; i++) between.push_back({start + 1 + i, book_code("a2a3"), 1});
    for (int i = 0; i < 39; i++) high.push_back({0xFFFFFFFFFFFFFF00ULL + i, book_code("a2a3"), 1});
    const std::vector<entry_t> start_run = {{start, book_code("d2d4"), 1},
                                            {start, book_code("g1f3"), 1}};
    const std::vector<entry_t> black_run = {{black, book_code("e7e5"), 1},
                                            {black, book_code("c7c5"), 1}};

    struct layout_t {
        const char* name;
        bool below; // fillers with keys below the start run
        bool above; // fillers with keys above the run of the black position
    };
    for (const layout_t layout :
         {layout_t{"runs inside", true, true}, layout_t{"start run first", false, true},
          layout_t{"black run last", true, false}, layout_t{"runs at both ends", false, false}}) {
        std::vector<entry_t> file;
        if (layout.below) file.insert(file.end(), low.begin(), low.end());
        file.insert(file.end(), start_run.begin(), start_run.end());
        file.insert(file.end(), between.begin(), between.end());
        file.insert(file.end(), black_run.begin(), black_run.end());
        if (layout.above) file.insert(file.end(), high.begin(), high.end());
        book_open(write_book("sorted.bin", file).c_str());
        const std::map<std::string, int> white = draws(StartFen, 200, 5);
        EXPECT_EQ(white.size(), 2u) << layout.name;
        EXPECT_GT(white.count("d2d4"), 0u) << layout.name;
        EXPECT_GT(white.count("g1f3"), 0u) << layout.name;
        const std::map<std::string, int> reply = draws(after_e4, 200, 5);
        EXPECT_EQ(reply.size(), 2u) << layout.name;
        EXPECT_GT(reply.count("e7e5"), 0u) << layout.name;
        EXPECT_GT(reply.count("c7c5"), 0u) << layout.name;
        // A key absent from the file finds nothing.
        EXPECT_EQ(draw_once("4k3/8/8/8/8/8/8/4K3 w - - 0 1"), "none") << layout.name;
        book_close();
    }
}

// The lookup trusts the order of the file: out of order, moves are missed,
// but nothing fails.
TEST_F(book_test, UnsortedFileMissesMovesWithoutError) {
    const uint64_t key = key_of(StartFen);
    const uint64_t low = 1, high = 0xFFFFFFFFFFFFFFF0ULL;
    struct unsorted_case_t {
        const char* name;
        std::vector<entry_t> entries;
        std::set<std::string> found;
    };
    const std::vector<unsorted_case_t> cases = {
        // The run is split by a higher key: only its first part is read.
        {"split run",
         {{low, book_code("h2h3"), 1},
          {key, book_code("a2a3"), 1},
          {high, book_code("h2h3"), 1},
          {key, book_code("b2b3"), 1}},
         {"a2a3"}},
        // A higher key in front steers the search away from the run.
        {"descending",
         {{high, book_code("h2h3"), 1}, {key, book_code("a2a3"), 1}, {low, book_code("h2h3"), 1}},
         {"none"}},
    };
    for (const unsorted_case_t& c : cases) {
        book_open(write_book("unsorted.bin", c.entries).c_str());
        std::set<std::string> found;
        for (const auto& [move, times] : draws(StartFen, 200, 11)) found.insert(move);
        EXPECT_EQ(found, c.found) << c.name;
        book_close();
    }
}

TEST_F(book_test, CodesNamingNoLegalMoveGiveNoMove) {
    struct code_case_t {
        std::string fen;
        int code;
        std::string expected; // "none" when no legal move is named
    };
    const std::vector<code_case_t> cases = {
        {StartFen, book_code("e2e5"), "none"},    // no such pawn move
        {StartFen, book_code("e7e5"), "none"},    // the other side's move
        {StartFen, book_code("e3e4"), "none"},    // empty origin
        {StartFen, book_code("e1h1"), "none"},    // king on e1, but castling is blocked
        {StartFen, 0, "none"},                    // a1a1
        {StartFen, book_code("e2e4", 4), "none"}, // promotion bits on a pawn push
        {"4k3/8/8/8/8/8/4r3/4K2R w K - 0 1", book_code("e1h1"), "none"}, // castling out of check
        {"4k3/8/8/8/8/8/8/R3K2r w Q - 0 1", book_code("e1a1"), "none"},  // castling out of check
        {"4k3/8/8/8/8/8/3N4/4K2q w - - 0 1", book_code("d2f3"), "none"}, // king left in check
        {"4k3/8/8/8/8/8/3N4/4K3 w - - 0 1", book_code("d2f3"), "d2f3"},  // the same move, legal
    };
    for (const code_case_t& c : cases) {
        auto board = board_load(c.fen);
        const int move = book_move_to_engine(c.code, board.get());
        EXPECT_EQ(move == NoMove ? "none" : move_text(move), c.expected)
            << c.fen << " " << code_text(c.code);

        book_open(write_book("illegal.bin", {{board->key, c.code, 1}}).c_str());
        EXPECT_EQ(draw_once(c.fen), c.expected) << c.fen << " " << code_text(c.code);
        book_close();
    }
}

TEST_F(book_test, PromotionBitsSelectThePiece) {
    const std::string fen = "r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1";
    auto board = board_load(fen);
    struct promotion_case_t {
        std::string square_text;
        int bits;
        std::string expected; // "none" when no legal move is named
    };
    const std::vector<promotion_case_t> cases = {
        {"b7b8", 1, "b7b8n"},
        {"b7b8", 2, "b7b8b"},
        {"b7b8", 3, "b7b8r"},
        {"b7b8", 4, "b7b8q"},
        {"b7a8", 1, "b7a8n"},
        {"b7a8", 4, "b7a8q"},
        {"b7b8", 5, "none"},
        {"b7b8", 7, "none"},
        // Without its piece the code names none of the four promotions.
        {"b7b8", 0, "none"},
    };
    for (const promotion_case_t& c : cases) {
        const int code = book_code(c.square_text, c.bits);
        const int move = book_move_to_engine(code, board.get());
        EXPECT_EQ(move == NoMove ? "none" : move_text(move), c.expected)
            << c.square_text << " bits " << c.bits;
        if (move != NoMove) {
            EXPECT_TRUE(move_is_promote(move));
        }

        book_open(write_book("promote.bin", {{board->key, code, 1}}).c_str());
        EXPECT_EQ(draw_once(fen), c.expected) << c.square_text << " bits " << c.bits;
        book_close();
    }

    // A pinned pawn cannot promote, whatever the code says.
    auto pinned = board_load("4k3/rP5K/8/8/8/8/8/8 w - - 0 1");
    for (int bits = 1; bits <= 4; bits++) {
        EXPECT_EQ(book_move_to_engine(book_code("b7b8", bits), pinned.get()), NoMove) << bits;
    }
    // Black promotes the same way.
    auto black = board_load("4k3/8/8/8/8/8/6p1/K7 b - - 0 1");
    EXPECT_EQ(move_text(book_move_to_engine(book_code("g2g1", 3), black.get())), "g2g1r");
}

TEST_F(book_test, KingTakesRookCodesBecomeCastlingOnlyWhenLegal) {
    struct castle_case_t {
        const char* fen;
        std::string code;
        std::string expected; // engine move text, "none" for no legal move
        bool castle;
    };
    const std::vector<castle_case_t> cases = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1h1", "e1g1", true},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1a1", "e1c1", true},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8h8", "e8g8", true},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8a8", "e8c8", true},
        // The engine's own notation is accepted as well.
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", "e1g1", true},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8c8", "e8c8", true},
        // Rights lost: no castling.
        {"r3k2r/8/8/8/8/8/8/R3K2R w Qkq - 0 1", "e1h1", "none", false},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQk - 0 1", "e8a8", "none", false},
        // The king would cross an attacked square (f1) or one side is blocked.
        {"4kr2/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1h1", "none", false},
        {"4kr2/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1a1", "e1c1", true},
        {"r3k2r/8/8/8/8/8/8/RN2K2R w KQkq - 0 1", "e1a1", "none", false},
        // The wrong side to move.
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e1h1", "none", false},
        // Not a king on the initial square: the code is an ordinary move.
        {"7k/8/8/8/8/8/8/K3R3 w - - 0 1", "e1h1", "e1h1", false},
        {"7k/8/8/8/8/8/8/K3R3 w - - 0 1", "e1a1", "none", false},
        {"k7/8/8/8/8/8/8/4QK1R w - - 0 1", "e1h1", "none", false},
        {"4r2k/8/8/8/8/8/8/K7 b - - 0 1", "e8a8", "e8a8", false},
    };
    for (const castle_case_t& c : cases) {
        auto board = board_load(c.fen);
        const int move = book_move_to_engine(book_code(c.code), board.get());
        EXPECT_EQ(move == NoMove ? "none" : move_text(move), c.expected) << c.fen << " " << c.code;
        EXPECT_EQ(move != NoMove && move_is_castle(move), c.castle) << c.fen << " " << c.code;
    }
}

TEST_F(book_test, MissingFileIsNoErrorAndPrintsNothing) {
    const std::string path = Dir + "/no such book.bin";
    output_capture_t capture;
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    book_open(path.c_str());
    const std::string move = draw_once(StartFen);
    book_close();
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(move, "none");
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "");
    EXPECT_TRUE(capture.lines().empty());
}

// ---------------------------------------------------------------------------
// The options and the search driver.

TEST_F(book_test, OptionsOpenSwitchAndCloseTheBook) {
    const uint64_t key = key_of(StartFen);
    // A space in the name: the value of setoption is the rest of the line.
    const std::string first = write_book("first book.bin", {{key, book_code("a2a3"), 1}});
    const std::string second = write_book("second.bin", {{key, book_code("h2h3"), 1}});

    engine_setoption("BookFile", first);
    EXPECT_EQ(draw_once(StartFen), "none") << "OwnBook is still false";
    engine_setoption("OwnBook", "true");
    EXPECT_EQ(draw_once(StartFen), "a2a3");
    engine_setoption("BookFile", second);
    EXPECT_EQ(draw_once(StartFen), "h2h3");

    // Any setoption reopens the file, also one without a value: a book
    // rewritten on disk is read afresh.
    write_book("second.bin", {{key, book_code("g2g3"), 1}});
    engine_command("setoption name OwnBook");
    EXPECT_EQ(draw_once(StartFen), "g2g3");
    engine_setoption("Futility Margin", "100");
    write_book("second.bin", {{key, book_code("f2f3"), 1}});
    engine_setoption("MultiPV", "1");
    EXPECT_EQ(draw_once(StartFen), "f2f3");

    engine_setoption("OwnBook", "false");
    EXPECT_EQ(draw_once(StartFen), "none");
    engine_setoption("MultiPV", "1");
    EXPECT_EQ(draw_once(StartFen), "none") << "a later setoption must not open it again";

    // A missing file behind the option: no book, no error.
    engine_setoption("OwnBook", "true");
    engine_setoption("BookFile", Dir + "/missing.bin");
    EXPECT_EQ(draw_once(StartFen), "none");
}

// Feeds text to the command loop's standard input for the length of one
// search; the write end stays open so that the end of input is never met.
class stdin_feed_t {
  public:
    explicit stdin_feed_t(const std::string& text) {
        saved = dup(STDIN_FILENO);
        if (pipe(fds) != 0 ||
            write(fds[1], text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
            ADD_FAILURE() << "cannot feed standard input";
        }
        dup2(fds[0], STDIN_FILENO);
    }
    ~stdin_feed_t() {
        dup2(saved, STDIN_FILENO);
        close(saved);
        close(fds[0]);
        close(fds[1]);
    }

  private:
    int saved = -1;
    int fds[2] = {-1, -1};
};

// A queen move the book holds but no search would play: Qc4 leaves the
// queen to the pawn on d5.
const std::string HangFen = "7k/8/8/3p4/4Q3/8/8/4K3 w - - 0 1";

TEST_F(book_test, SearchPlaysTheBookMoveAtOnce) {
    const std::string path = write_book("go.bin", {{key_of(HangFen), book_code("e4c4"), 1}});
    engine_setoption("BookFile", path);
    engine_setoption("OwnBook", "true");
    engine_command("position fen " + HangFen);
    output_capture_t capture;
    engine_command("go depth 3");
    const std::vector<std::string> lines = capture.lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "bestmove e4c4");
    // The progress lines: one multipv line, no iteration of a tree search.
    std::vector<std::string> progress;
    for (const std::string& line : lines) {
        if (line.rfind("info multipv ", 0) == 0) progress.push_back(line);
        EXPECT_NE(line.rfind("info depth ", 0), 0u) << "a tree search was started: " << line;
    }
    ASSERT_EQ(progress.size(), 1u);
    EXPECT_EQ(progress[0].rfind("info multipv 1 depth 1 ", 0), 0u) << progress[0];
    EXPECT_NE(progress[0].find(" score cp 1 "), std::string::npos) << progress[0];
    EXPECT_NE(progress[0].find(" nodes 0 "), std::string::npos) << progress[0];
    EXPECT_EQ(progress[0].substr(progress[0].size() - 8), " pv e4c4") << progress[0];
}

TEST_F(book_test, SearchIgnoresTheBookWhenOffInfiniteOrPondering) {
    const std::string path = write_book("go.bin", {{key_of(HangFen), book_code("e4c4"), 1}});
    struct go_case_t {
        const char* go;
        bool own_book;
        bool needs_stop;
    };
    const std::vector<go_case_t> cases = {
        {"go depth 3", false, false},
        {"go infinite", true, true},
        {"go ponder wtime 60000 btime 60000", true, true},
    };
    for (const go_case_t& c : cases) {
        engine_setoption("BookFile", path);
        engine_setoption("OwnBook", c.own_book ? "true" : "false");
        engine_command("position fen " + HangFen);
        output_capture_t capture;
        {
            // The search reads "stop" from its input at its first check.
            stdin_feed_t feed(c.needs_stop ? "stop\n" : "");
            engine_command(c.go);
        }
        // Releases a withheld reply if the book answered an endless search.
        engine_command("stop");
        const std::vector<std::string> lines = capture.lines();
        ASSERT_FALSE(lines.empty()) << c.go;
        EXPECT_TRUE(std::find(lines.begin(), lines.end(), "info depth 1") != lines.end())
            << c.go << ": no tree search";
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& l) { return l.rfind("bestmove", 0) == 0; }),
                  1)
            << c.go;
        EXPECT_EQ(lines.back().rfind("bestmove ", 0), 0u) << c.go;
        EXPECT_EQ(lines.back().rfind("bestmove e4c4", 0), std::string::npos)
            << c.go << ": " << lines.back();
    }
}

} // namespace
