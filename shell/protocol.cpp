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
#include "board/value.h"
#include "book/book.h"
#include "eval/eval.h"
#include "eval/explain.h"
#include "eval/pawn.h"
#include "eval/pst.h"
#include "inspect.h"
#include "movegen/move_do.h"
#include "movegen/move_gen.h"
#include "search/search.h"
#include "tablebase/tablebase.h"
#include "tree/trans.h"

namespace {

constexpr int LineSize = 65536;

// Set while the engine runs searches of its own (the bench): commands are
// not read and protocol lines not written.
bool Detached;

// The first-use initialisation has run.
bool Init;
// A search is running (this loop serves the input it waits for), or a
// perft, which is served alike.
bool Searching;
// The running search is a perft; a stop has come for it.
bool Perfting;
bool PerftStopped;
// A search has ended, but its reply waits for stop or ponderhit: it was an
// infinite or ponder search.
bool ReplyWithheld;

// The position of the last "position" command, and its full-move number
// (the board keeps none).
board_t Position;
int MoveNumber = 1;

bool starts_with(const char line[], const char prefix[]) {
    return strncmp(line, prefix, strlen(prefix)) == 0;
}

int thread_count_from_option() {
    // A level of play is one thread's work: more would make it stronger.
    if (option_get_bool("UCI_LimitStrength")) return 1;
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
    search_set_threads(thread_count_from_option());
}

bool is_thread_option(const char name[]) {
    return my_string_equal(name, "Number of Threads") || my_string_equal(name, "Threads") ||
           my_string_equal(name, "UCI_LimitStrength");
}

// The structures an option sizes are rebuilt when it is set after the
// first-use initialisation; a button acts. Loading the tables needs
// nothing of that initialisation.
void apply_option(const char name[]) {
    if (my_string_equal(name, "SyzygyPath")) tablebase_load(option_get_string("SyzygyPath"));
    if (!Init) return;
    if (my_string_equal(name, "Hash") && option_get_int("Hash") > 3) search_resize_table();
    if (is_thread_option(name) && thread_count_from_option() != search_thread_count()) {
        search_set_threads(thread_count_from_option());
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
        if (option_set(name, value)) option_note_range(name);
        apply_option(name);
    } else if (name != nullptr && value == nullptr && option_is_button(name + 5)) {
        apply_option(name + 5);
    }
    book_reopen();
    pst_init();
    // Every setoption re-reads the weights: what the caches computed with
    // the old ones must go with them.
    if (Init) search_clear_caches();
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

// Plays the moves of a position command, counting the full moves. A move
// that does not read or is not legal where it stands ends the list: the
// board stays a legal position, the one reached before it.
void play_moves(const char moves[], board_t* board, int* move_number) {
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
        if (board->side_to_move == White) ++*move_number;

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
    board_t* board = &Position;
    char* fen = strstr(line, "fen ");
    char* moves = strstr(line, "moves ");
    if (fen != nullptr) {
        if (moves != nullptr && moves > fen) moves[-1] = '\0';
        load_position(board, fen + 4);
        MoveNumber = fen_move_number(fen + 4);
    } else {
        load_position(board, StartFen);
        MoveNumber = 1;
    }
    if (moves != nullptr) play_moves(moves + 6, board, &MoveNumber);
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
    const int move = legal_move_from_text(token, &Position);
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

// The depth a go command limits the search to, if any: the "Search Depth"
// option's, a depth's, or a mate distance's.
void set_depth_limit(const go_args_t* args, search_request_t* request) {
    const int depth_option = option_get_int("Search Depth");
    request->depth_limited = true;
    if (depth_option > 0) {
        request->depth_limit = depth_option;
    } else if (args->depth >= 0) {
        request->depth_limit = args->depth;
    } else if (args->mate >= 0) {
        // Past the deepest search any mate distance means the same.
        request->depth_limit = args->mate < DepthMax ? args->mate * 2 - 1 : DepthMax * 2 - 1;
    } else {
        request->depth_limited = false;
        request->depth_limit = 0;
    }
}

void set_clock(const go_args_t* args, search_clock_t* clock) {
    const bool white = Position.side_to_move == White;
    clock->time = white ? args->wtime : args->btime;
    clock->inc = white ? args->winc : args->binc;
    clock->movetime = args->movetime;
    clock->movestogo = args->movestogo;
    clock->overhead = option_get_int("Move Overhead") * 0.001;
    clock->search_time = option_get_int("Search Time");
    clock->ponder = option_get_bool("Ponder");
}

strength_t strength_from_options() {
    const bool limited = option_get_bool("UCI_LimitStrength");
    const uint64_t seed = static_cast<uint64_t>(option_get_int("Strength Seed"));
    const int level = option_get_int("Strength Level");
    if (limited && level > 0) return strength_of_level(level, seed);
    return strength_of(limited, option_get_int("UCI_Elo"), seed);
}

// The evaluation's settings from the options, as the search reads them.
void read_eval_settings(eval_settings_t* settings) {
    eval_settings_read(settings);
    // While tables are loaded the evaluation stays below their values.
    if (tablebase_largest() > 0) settings->bound = ValueEvalTablebase;
}

// The request of a go command: the position, the command's limits and the
// options the search reads.
void build_request(const go_args_t* args, search_request_t* request) {
    // The piece-square tables may have been rebuilt by an option since the
    // position was set: its sums are brought up to date before searching.
    Position.pst_opening = board_opening(&Position);
    Position.pst_endgame = board_endgame(&Position);
    board_copy(&request->board, &Position);
    list_copy(&request->search_moves, &args->search_moves);
    request->infinite = args->ponder || args->infinite;
    set_depth_limit(args, request);
    request->node_limit = args->nodes > 0 ? args->nodes : 0;
    set_clock(args, &request->clock);
    // A level of play changes what the rest asks for: the search applies it.
    request->strength = strength_from_options();
    request->multipv = option_get_int("MultiPV");
    request->own_book = option_get_bool("OwnBook");
    search_settings_read(&request->settings);
    read_eval_settings(&request->eval);
    request->tablebase = tablebase_settings_read();
    request->show_wdl = option_get_bool("UCI_ShowWDL");
}

void parse_go(char line[]) {
    const go_args_t args = parse_go_args(line);
    static search_request_t request; // not on the stack the search recurses on: it holds a board
    build_request(&args, &request);
    Searching = true;
    ReplyWithheld = false;
    search(&request);
    Searching = false;
    ReplyWithheld = search_reply_withheld();
    if (!ReplyWithheld) search_send_reply();
}

// The name a GUI lists: a 64-bit program adds the processor it is built
// for, as its file name does, a web page's engine its build.
const char* id_name() {
#if defined(__aarch64__)
    return "id name Vireo II 280513_arm64";
#elif defined(__EMSCRIPTEN_PTHREADS__)
    return "id name Vireo II 280513_wasm_mt";
#elif defined(__EMSCRIPTEN__)
    return "id name Vireo II 280513_wasm";
#else
    return sizeof(void*) == 8 ? "id name Vireo II 280513_x64" : "id name Vireo II 280513";
#endif
}

void uci() {
    send("%s", id_name());
    send("id author Quenlit");
    option_list();
    send("uciok");
}

// The perft's question whether to give up: the input waiting is served
// first, as a search serves it.
bool perft_stopped() {
    while (!PerftStopped && protocol_serve_waiting_line()) {}
    return PerftStopped;
}

// "go perft N" on the position, served like a search: stop and quit are
// obeyed while it counts, and it leaves the search's state alone.
void parse_perft(const char line[]) {
    Searching = Perfting = true;
    PerftStopped = false;
    inspect_perft(&Position, my_atoi(line + strlen("go perft ")), perft_stopped);
    Searching = Perfting = false;
}

void stop_or_release(bool stop) {
    if (Perfting) {
        PerftStopped = PerftStopped || stop;
    } else if (Searching) {
        if (stop) {
            search_stop();
        } else {
            search_ponderhit();
        }
    } else if (ReplyWithheld) {
        search_send_reply();
        ReplyWithheld = false;
    }
}

void execute(char line[]) {
    if (starts_with(line, "debug ")) {
        return;
    } else if (strcmp(line, "d") == 0) {
        inspect_board(&Position, MoveNumber);
    } else if (strcmp(line, "eval") == 0) {
        if (Searching || ReplyWithheld) return;
        init();
        eval_settings_t settings;
        read_eval_settings(&settings);
        explain_send(&Position, &settings);
    } else if (starts_with(line, "go perft ")) {
        if (Searching || ReplyWithheld) return;
        parse_perft(line);
    } else if (starts_with(line, "go ")) {
        if (Searching || ReplyWithheld) return;
        init();
        parse_go(line);
    } else if (strcmp(line, "isready") == 0) {
        if (!Searching && !ReplyWithheld) init();
        send("readyok");
    } else if (strcmp(line, "ponderhit") == 0) {
        stop_or_release(false);
    } else if (starts_with(line, "position ")) {
        if (Searching || ReplyWithheld) return;
        init();
        parse_position(line);
    } else if (strcmp(line, "quit") == 0) {
        search_quit();
        my_exit(0);
    } else if (starts_with(line, "setoption ")) {
        if (Searching || ReplyWithheld) return;
        parse_setoption(line);
    } else if (strcmp(line, "stop") == 0) {
        stop_or_release(true);
    } else if (strcmp(line, "uci") == 0) {
        uci();
    } else if (strcmp(line, "ucinewgame") == 0) {
        if (!Searching && !ReplyWithheld && Init) search_clear_table();
    }
}

} // namespace

void loop() {
    Init = Searching = ReplyWithheld = false;
    board_from_fen(&Position, StartFen);
    MoveNumber = 1;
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

bool protocol_serve_waiting_line() {
    if (Detached || !input_available()) return false;
    loop_step();
    return true;
}

const board_t* protocol_position() { return &Position; }
