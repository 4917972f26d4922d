// Shared set-up and helpers of the unit tests.

#include "engine_fixture.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <sstream>
#include <unistd.h>

#include "base/option.h"
#include "base/send.h"
#include "base/util.h"
#include "board/fen.h"
#include "board/move.h"
#include "eval/eval.h"
#include "movegen/move_do.h"
#include "movegen/move_gen.h"
#include "search/search.h"
#include "shell/main.h"
#include "shell/protocol.h"

namespace {

// Where engine output goes while no capture is alive: engine_setup opens it, and the
// output_capture_t destructor switches back to it.
FILE* Silent = nullptr;

struct engine_environment_t : ::testing::Environment {
    void SetUp() override { engine_setup(); }
};

// The initialiser runs during static initialisation, so the environment is registered before the
// tests start. Googletest owns the object from here on and deletes it.
const auto* const Environment = ::testing::AddGlobalTestEnvironment(new engine_environment_t);

} // namespace

void engine_setup() {
    static bool done = false;
    if (done) return;
    done = true;
    int fds[2];
    // The write end, fds[1], stays open for the life of the process; closing it would turn the
    // empty pipe into an end of file.
    if (pipe(fds) == 0) dup2(fds[0], STDIN_FILENO);
    main_init();
    Silent = fopen("/dev/null", "w");
    // Output is redirected before the two commands, so that their replies do not mix with the test
    // report.
    send_set_output(Silent);
    engine_command("setoption name OwnBook value false");
    engine_command("isready");
}

void engine_command(const std::string& line) {
    std::vector<char> buffer(line.begin(), line.end());
    buffer.push_back('\0');
    protocol_execute(buffer.data());
}

worker_t* engine_worker() { return search_worker(0); }

eval_state_t* engine_eval() {
    eval_state_t* state = &engine_worker()->eval;
    eval_settings_read(&state->settings);
    return state;
}

void engine_setoption(const std::string& name, const std::string& value) {
    engine_command("setoption name " + name + " value " + value);
}

void engine_reset_options() {
    for (option_t* opt = Option; opt->name != nullptr; opt++) {
        const std::string name = opt->name;
        // These keep whatever a test has set; a test that changes them must put them back itself.
        if (name == "Hash" || name == "Number of Threads" || name == "Threads") continue;
        option_set(opt->name, opt->default_text);
    }
    engine_setoption("OwnBook", "false");
}

std::unique_ptr<board_t> board_load(const std::string& fen) {
    auto board = std::make_unique<board_t>();
    board_from_fen(board.get(), fen.c_str());
    return board;
}

std::string board_fen(const board_t* board) {
    char fen[FenStringSize];
    board_to_fen(board, fen, sizeof(fen));
    return fen;
}

int move_parse(const std::string& text, board_t* board) {
    // The text must match the spelling of move_to_string exactly. The result is the generator's
    // own move code, ready for move_do.
    list_t list;
    gen_legal_moves(&list, board);
    for (int i = 0; i < list.size; i++) {
        if (move_text(list.moves[i]) == text) return list.moves[i];
    }
    return NoMove;
}

std::string move_text(int move) {
    char text[8];
    move_to_string(move, text, sizeof(text));
    return text;
}

std::vector<std::string> list_texts(const list_t* list) {
    std::vector<std::string> texts;
    for (int i = 0; i < list->size; i++) texts.push_back(move_text(list->moves[i]));
    return texts;
}

void play(board_t* board, const std::vector<std::string>& moves) {
    for (const std::string& text : moves) {
        const int move = move_parse(text, board);
        // The assertion returns from play alone: the calling test goes on, with the board as it
        // stood after the last legal move.
        ASSERT_NE(move, NoMove) << text << " is not legal in " << board_fen(board);
        undo_t undo;
        move_do(board, move, &undo);
    }
}

std::string data_path(const std::string& name) {
    std::string path = VIREO_TEST_DATA; // appended, not chained: see report_test.cpp
    path += '/';
    path += name;
    return path;
}

std::string shared_data_path(const std::string& name) {
    const std::string folder = VIREO_SHARED_DATA;
    return folder.empty() ? "" : folder + "/" + name;
}

bool running_under_ci() {
    const char* value = std::getenv("CI");
    if (value == nullptr) return false;
    std::string text = value;
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text == "true" || text == "1" || text == "yes";
}

std::vector<perft_case_t> perft_suite(const std::string& name) {
    // A line such as "FEN ;D1 20 ;D2 400" gives counts {20, 400}. The depth word is read and
    // dropped, so the file must list depths in order from 1 without gaps. A file that cannot be
    // opened gives an empty list.
    std::vector<perft_case_t> cases;
    std::ifstream file(data_path(name));
    for (std::string line; std::getline(file, line);) {
        if (line.empty()) continue;
        perft_case_t entry;
        std::stringstream fields(line);
        std::string field;
        std::getline(fields, field, ';');
        entry.fen = field.substr(0, field.find_last_not_of(' ') + 1);
        while (std::getline(fields, field, ';')) {
            std::stringstream parts(field);
            std::string depth;
            long long count;
            parts >> depth >> count;
            entry.counts.push_back(count);
        }
        cases.push_back(entry);
    }
    return cases;
}

std::vector<std::string> random_positions(int count, unsigned seed) {
    // The C++ standard fixes the sequence of mt19937, and plain remainders avoid the library's
    // distributions, whose results differ between implementations.
    std::mt19937 random(seed);
    const std::vector<perft_case_t> suite = perft_suite();
    std::vector<std::string> fens;
    auto board = std::make_unique<board_t>();
    while (static_cast<int>(fens.size()) < count) {
        board_from_fen(board.get(), suite[random() % suite.size()].fen.c_str());
        const int plies = 1 + static_cast<int>(random() % 40);
        for (int ply = 0; ply < plies; ply++) {
            list_t list;
            gen_legal_moves(&list, board.get());
            if (list.size == 0) break;
            undo_t undo;
            move_do(board.get(), list.moves[random() % list.size], &undo);
            // Positions are stored after a move, not before the first one. A game ends when no
            // legal move is left, at its limit of 1 to 40 plies, or when count is reached.
            fens.push_back(board_fen(board.get()));
            if (static_cast<int>(fens.size()) == count) break;
        }
    }
    return fens;
}

output_capture_t::output_capture_t() {
    file = open_memstream(&buffer, &size);
    send_set_output(file);
}

output_capture_t::~output_capture_t() {
    // The engine is redirected first, so that it does not hold a closed file. The buffer is freed
    // after fclose, which may still write to it; open_memstream leaves freeing it to the caller.
    send_set_output(Silent);
    fclose(file);
    free(buffer);
}

std::vector<std::string> output_capture_t::lines() {
    // buffer and size are up to date only after a flush. The text is kept, so a second call
    // returns the earlier lines again.
    fflush(file);
    std::vector<std::string> result;
    std::stringstream text(std::string(buffer, size));
    for (std::string line; std::getline(text, line);) result.push_back(line);
    return result;
}
