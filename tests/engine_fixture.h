// Shared set-up for the unit tests: the engine's start-up and first-use
// initialisation, run once, and small helpers for positions and moves.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/list.h"

struct eval_state_t;
struct worker_t;

// Start-up tables, option defaults and the option-dependent tables. Run
// once before any test; standard input is replaced by an empty pipe so that
// a search polling for commands never meets the end of input.
void engine_setup();
// Restores every option to its default and rebuilds what depends on them.
void engine_reset_options();
// Sets an option through the command loop, with its side effects.
void engine_setoption(const std::string& name, const std::string& value);
// Runs one command line through the command loop.
void engine_command(const std::string& line);
// The record of search thread 0, and its evaluation state with the
// evaluation's settings as the options hold them now (a search reads them
// as it starts): the tests evaluate and search with the caches the
// engine's own searches use.
worker_t* engine_worker();
eval_state_t* engine_eval();

std::unique_ptr<board_t> board_load(const std::string& fen);
std::string board_fen(const board_t* board);
// The move with this text among the legal moves; NoMove if there is none.
int move_parse(const std::string& text, board_t* board);
std::string move_text(int move);
std::vector<std::string> list_texts(const list_t* list);
// Plays moves given as text; each must be legal.
void play(board_t* board, const std::vector<std::string>& moves);

struct perft_case_t {
    std::string fen;
    std::vector<long long> counts; // counts[d - 1] for depth d
};
// The positions and counts of a perft file in the test data.
std::vector<perft_case_t> perft_suite(const std::string& name = "perft.epd");
std::string data_path(const std::string& name);
// A file of the reference data beside the checkout (../shared/data); empty
// when the build found no such folder.
std::string shared_data_path(const std::string& name);

// True under continuous integration (CI=true), where the environment is set
// up in full.
bool running_under_ci();
// Ends a test that lacks something the environment should provide: a skip
// that says what is missing, or under CI a failure that says it.
#define REQUIRE_OR_SKIP(available, missing)                                                        \
    do {                                                                                           \
        if (!(available)) {                                                                        \
            if (running_under_ci()) FAIL() << "missing under CI: " << (missing);                   \
            GTEST_SKIP() << (missing);                                                             \
        }                                                                                          \
    } while (0)
// FENs reached by random legal play from the suite's positions; the same
// for the same seed.
std::vector<std::string> random_positions(int count, unsigned seed);

// The protocol speaks Chess960 while the record lives (the variant is
// process-wide, as the option is).
struct chess960_scope_t {
    chess960_scope_t() : before(Chess960) { Chess960 = true; }
    ~chess960_scope_t() { Chess960 = before; }
    const bool before;
    chess960_scope_t(const chess960_scope_t&) = delete;
    chess960_scope_t& operator=(const chess960_scope_t&) = delete;
};

// Collects the protocol lines the engine writes while it lives.
struct output_capture_t {
    output_capture_t();
    ~output_capture_t();
    std::vector<std::string> lines();

  private:
    char* buffer = nullptr;
    size_t size = 0;
    FILE* file = nullptr;
};
