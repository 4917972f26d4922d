// The UCI command loop: dispatch, the handshake, options with their side
// effects, the first-use initialisation, and the position and go commands.

#include "protocol.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/option.h"
#include "base/platform.h"
#include "base/send.h"
#include "base/util.h"
#include "board/fen.h"
#include "board/list.h"
#include "board/move.h"
#include "book/book.h"
#include "eval/eval.h"
#include "eval/material.h"
#include "eval/pawn.h"
#include "eval/pst.h"
#include "movegen/move_do.h"
#include "movegen/move_gen.h"
#include "search/search.h"
#include "tree/trans.h"

namespace {

constexpr int LineSize = 65536;

// Set while the engine runs searches of its own (the bench): commands are
// not read and protocol lines not written.
bool Detached;

bool Init;
bool Searching;
bool Infinite;
bool Delay;

bool starts_with(const char line[], const char prefix[]) {
    return strncmp(line, prefix, strlen(prefix)) == 0;
}

int thread_count_from_option() {
    // Below the declared minimum a controller gets one thread; above the
    // maximum, sixteen.
    int count = option_get_int("Number of Threads");
    if (count < 1) count = 1;
    if (count > MaxThreads) count = MaxThreads;
    return count;
}

void book_reopen() {
    book_close();
    if (option_get_bool("OwnBook")) book_open(option_get_string("BookFile"));
}

void init() {
    if (Init) return;
    Init = true;
    book_reopen();
    trans_alloc(Trans);
    pawn_init();
    pst_init();
    eval_init();
    SearchInput->exit_requested = false;
    search_set_threads(thread_count_from_option());
}

void change_thread_count() {
    search_set_threads(thread_count_from_option());
    search_clear();
}

bool is_thread_option(const char name[]) {
    return my_string_equal(name, "Number of Threads") || my_string_equal(name, "Threads");
}

// The structures an option sizes are rebuilt when it is set after the
// first-use initialisation; a button acts.
void apply_option(const char name[]) {
    if (!Init) return;
    if (my_string_equal(name, "Hash") && option_get_int("Hash") > 3) search_resize_table();
    if (is_thread_option(name) && thread_count_from_option() != search_thread_count()) {
        change_thread_count();
    }
    if (my_string_equal(name, "Clear Hash")) search_clear_table();
}

// "setoption name N value V"; a button is set by its name alone.
void parse_setoption(char line[]) {
    char* name = strstr(line, "name ");
    char* value = strstr(line, "value ");
    if (name != nullptr && value != nullptr && name < value) {
        name += 5;
        // The separating space before "value " ends the name; a name that
        // would have to end before it starts is empty.
        value[-1] = '\0';
        if (value - 1 < name) name = value - 1;
        value += 6;
        option_set(name, value);
        apply_option(name);
    } else if (name != nullptr && value == nullptr && option_is_button(name + 5)) {
        apply_option(name + 5);
    }
    book_reopen();
    pst_init();
    Chess960 = option_get_bool("UCI_Chess960");
}

// The move a text names if it is legal on the board, NoMove otherwise.
int legal_move_from_text(const char text[], board_t* board) {
    const int move = move_from_string(text, board);
    if (move == NoMove) return NoMove;
    list_t list;
    gen_legal_moves(&list, board);
    return list_contain(&list, move) ? move : NoMove;
}

// Plays the moves of a position command. A move that does not read or is
// not legal where it stands ends the list: the board stays a legal
// position, the one reached before it.
void play_moves(const char moves[], board_t* board) {
    const char* ptr = moves;
    while (*ptr != '\0') {
        char text[6];
        int length = 0;
        while (length < 4 && ptr[length] != '\0') {
            text[length] = ptr[length];
            length++;
        }
        if (length < 4) return;
        if (ptr[4] != '\0' && ptr[4] != ' ') {
            text[4] = ptr[4];
            length = 5;
        }
        text[length] = '\0';

        const int move = legal_move_from_text(text, board);
        if (move == NoMove) return;
        undo_t undo;
        move_do(board, move, &undo);
        board_trim_stack(board);

        ptr += length;
        while (*ptr == ' ') ptr++;
    }
}

// A position no game reaches (more than nine white bishops) is played all
// the same, with a warning line for the controller: twice, as it has always
// come (the check was once made in each colour's pass of the loader).
void load_position(board_t* board, const char fen[]) {
    board_from_fen(board, fen);
    if (!board_too_many_white_bishops(board)) return;
    for (int colour = 0; colour < ColourNb; colour++) send("illegal position!");
}

void parse_position(char line[]) {
    board_t* board = &SearchInput->board;
    char* fen = strstr(line, "fen ");
    char* moves = strstr(line, "moves ");
    if (fen != nullptr) {
        if (moves != nullptr && moves > fen) moves[-1] = '\0';
        load_position(board, fen + 4);
    } else {
        load_position(board, StartFen);
    }
    if (moves != nullptr) play_moves(moves + 6, board);
}

struct go_args_t {
    double wtime = -1.0, btime = -1.0, winc = -1.0, binc = -1.0, movetime = -1.0;
    int movestogo = -1, depth = -1, mate = -1;
    int64_t nodes = 0;
    bool ponder = false, infinite = false;
    list_t search_moves = {};
};

const char* next_token(char** cursor) {
    char* ptr = *cursor;
    while (*ptr == ' ') ptr++;
    if (*ptr == '\0') {
        *cursor = ptr;
        return nullptr;
    }
    char* token = ptr;
    while (*ptr != ' ' && *ptr != '\0') ptr++;
    if (*ptr == ' ') *ptr++ = '\0';
    *cursor = ptr;
    return token;
}

const char* argument(char** cursor) {
    const char* token = next_token(cursor);
    if (token == nullptr) my_fatal("parse_go(): missing argument\n");
    return token;
}

// A clock or move time in seconds. A controller whose clock has run past
// zero may send a negative time: that is no time at all, not the "not
// given" of a missing argument, which would let the search run unlimited.
double given_time(const char text[]) {
    const int ms = my_atoi(text);
    return (ms < 0 ? 0 : ms) * 0.001;
}

bool is_go_keyword(const char token[]) {
    static const char* const Keywords[] = {"wtime",    "btime",     "winc",     "binc",
                                           "movetime", "movestogo", "depth",    "mate",
                                           "nodes",    "ponder",    "infinite", "searchmoves"};
    for (const char* keyword : Keywords) {
        if (strcmp(token, keyword) == 0) return true;
    }
    return false;
}

// A searchmoves entry is kept when it names a legal move of the position,
// once; any other text is skipped.
void add_search_move(const char token[], list_t* moves) {
    const size_t length = strlen(token);
    if (length < 4 || length > 5) return;
    const int move = legal_move_from_text(token, &SearchInput->board);
    if (move != NoMove && !list_contain(moves, move)) list_add(moves, move);
}

go_args_t parse_go_args(char line[]) {
    go_args_t args;
    char* cursor = line;
    next_token(&cursor); // "go"
    // The moves after "searchmoves" run up to the next keyword.
    bool reading_moves = false;
    for (const char* token; (token = next_token(&cursor)) != nullptr;) {
        if (reading_moves && !is_go_keyword(token)) {
            add_search_move(token, &args.search_moves);
            continue;
        }
        reading_moves = false;
        if (strcmp(token, "wtime") == 0) {
            args.wtime = given_time(argument(&cursor));
        } else if (strcmp(token, "btime") == 0) {
            args.btime = given_time(argument(&cursor));
        } else if (strcmp(token, "winc") == 0) {
            args.winc = my_atoi(argument(&cursor)) * 0.001;
        } else if (strcmp(token, "binc") == 0) {
            args.binc = my_atoi(argument(&cursor)) * 0.001;
        } else if (strcmp(token, "movetime") == 0) {
            args.movetime = given_time(argument(&cursor));
        } else if (strcmp(token, "movestogo") == 0) {
            args.movestogo = my_atoi(argument(&cursor));
        } else if (strcmp(token, "depth") == 0) {
            args.depth = my_atoi(argument(&cursor));
        } else if (strcmp(token, "mate") == 0) {
            args.mate = my_atoi(argument(&cursor));
        } else if (strcmp(token, "nodes") == 0) {
            args.nodes = my_atoll(argument(&cursor));
        } else if (strcmp(token, "searchmoves") == 0) {
            reading_moves = true;
        } else if (strcmp(token, "ponder") == 0) {
            args.ponder = true;
        } else if (strcmp(token, "infinite") == 0) {
            args.infinite = true;
        }
    }
    return args;
}

void send_best_move() {
    const int64_t nodes = search_total_nodes();
    double speed = 0.0;
    for (int t = 0; t < search_thread_count(); t++) {
        speed += search_worker(t)->current.speed.load(std::memory_order_relaxed);
    }
    const search_current_t* main = &search_worker(0)->current;
    send("info time %.0f nodes %lld nps %.0f cpuload %.0f",
         main->time.load(std::memory_order_relaxed) * 1000.0, static_cast<long long>(nodes), speed,
         main->cpu_usage.load(std::memory_order_relaxed) * 1000.0);
    search_send_hashfull();

    // The deepest result wins, then the higher value, then the lower thread.
    const worker_t* chosen = search_worker(0);
    for (int t = 1; t < search_thread_count(); t++) {
        const search_best_t* best = &search_worker(t)->best[0];
        const search_best_t* current = &chosen->best[0];
        if (best->depth > current->depth ||
            (best->depth == current->depth && best->value > current->value)) {
            chosen = search_worker(t);
        }
    }
    const search_best_t* best = &chosen->best[0];
    if (best->move == NoMove) {
        // No legal move: the game is over, which the controller is told in
        // the words most of them expect.
        send(board_is_check(&SearchInput->board) ? "info depth 0 score mate 0"
                                                 : "info depth 0 score cp 0");
        send("bestmove (none)");
        return;
    }
    search_show_final_line(chosen);
    char move_string[8], ponder_string[8];
    move_to_string(best->move, move_string, sizeof(move_string));
    if (best->pv[0] == best->move && move_is_ok(best->pv[1])) {
        move_to_string(best->pv[1], ponder_string, sizeof(ponder_string));
        send("bestmove %s ponder %s", move_string, ponder_string);
    } else {
        send("bestmove %s", move_string);
    }
}

void parse_go(char line[]) {
    const go_args_t args = parse_go_args(line);
    search_input_t* input = SearchInput;
    search_clear();
    search_set_node_limit(args.nodes);
    list_copy(&input->search_moves, &args.search_moves);

    const int depth_option = option_get_int("Search Depth");
    if (depth_option > 0) {
        input->depth_limited = true;
        input->depth_limit = depth_option;
    } else if (args.depth >= 0) {
        input->depth_limited = true;
        input->depth_limit = args.depth;
    } else if (args.mate >= 0) {
        input->depth_limited = true;
        input->depth_limit = args.mate * 2 - 1;
    }

    const bool white = input->board.side_to_move == White;
    search_clock_t clock;
    clock.time = white ? args.wtime : args.btime;
    clock.inc = white ? args.winc : args.binc;
    clock.movetime = args.movetime;
    clock.movestogo = args.movestogo;
    search_set_time(&clock);

    Infinite = args.ponder || args.infinite;
    input->infinite = Infinite;

    // The piece-square tables may have been rebuilt by an option since the
    // position was set: its sums are brought up to date before searching.
    input->board.pst_opening = board_opening(&input->board);
    input->board.pst_endgame = board_endgame(&input->board);

    Searching = true;
    Delay = false;
    search();
    Searching = false;
    Delay = Infinite;
    if (!Delay) send_best_move();
}

void uci() {
    send(sizeof(void*) == 8 ? "id name Vireo II 280513_x64" : "id name Vireo II 280513");
    send("id author Quenlit");
    option_list();
    send("uciok");
}

void stop_or_release(bool stop) {
    if (Searching) {
        if (stop) {
            search_stop();
        } else {
            SearchInput->infinite = false;
        }
        Infinite = false;
    } else if (Delay) {
        send_best_move();
        Delay = false;
    }
}

void execute(char line[]) {
    if (starts_with(line, "debug ")) {
        return;
    } else if (starts_with(line, "go ")) {
        if (Searching || Delay) return;
        init();
        parse_go(line);
    } else if (strcmp(line, "isready") == 0) {
        if (!Searching && !Delay) init();
        send("readyok");
    } else if (strcmp(line, "ponderhit") == 0) {
        stop_or_release(false);
    } else if (starts_with(line, "position ")) {
        if (Searching || Delay) return;
        init();
        parse_position(line);
    } else if (strcmp(line, "quit") == 0) {
        search_quit();
        my_exit(0);
    } else if (starts_with(line, "setoption ")) {
        if (Searching || Delay) return;
        parse_setoption(line);
    } else if (strcmp(line, "stop") == 0) {
        stop_or_release(true);
    } else if (strcmp(line, "uci") == 0) {
        uci();
    } else if (strcmp(line, "ucinewgame") == 0) {
        if (!Searching && !Delay && Init) search_clear_table();
    }
}

} // namespace

void loop() {
    Init = Searching = Infinite = Delay = false;
    search_clear();
    board_from_fen(&SearchInput->board, StartFen);
    for (;;) loop_step();
}

void loop_step() {
    char line[LineSize];
    const input_result_t read = input_read_line(line, LineSize);
    if (read == InputError) my_fatal("loop_step(): input_read_line(): %s\n", platform_error());
    if (read == InputEnd) my_exit(0);
    execute(line);
}

void protocol_execute(char line[]) { execute(line); }

void protocol_detach(bool detached) {
    Detached = detached;
    send_mute(detached);
}

void event() {
    if (Detached) return;
    while (!search_worker(0)->info.stop.load() && input_available()) loop_step();
}
