// The search control: it takes a request from the command loop and runs
// the search on its threads, the calling thread being thread 0 (the main
// thread), each with iterative deepening and aspiration windows, under the
// limits of the request, the time rules (timing.h) and with the reports
// (report.h). It keeps one record per thread (tree/worker.h) and starts the
// workers, which search beside thread 0 until it stops them.
#pragma once

#include <atomic>
#include <cstdint>

#include "board/board.h"
#include "board/list.h"
#include "eval/eval.h"
#include "report.h"
#include "strength.h"
#include "tablebase/tablebase.h"
#include "timing.h"
#include "tree/search_full.h"
#include "tree/worker.h"

// What a search is asked: the position, the limits of "go" and the options
// the search reads, all fixed as it starts. The search control copies the
// request into its shared record (search_shared_t) and owns the copy until
// the next one.
struct search_request_t {
    board_t board;
    list_t search_moves; // the root moves to search; every legal move when empty
    bool infinite;       // "infinite" or "ponder": no limit ends it before stop or ponderhit
    bool depth_limited;
    int depth_limit;
    int64_t node_limit;   // the nodes of all threads together; 0 for none
    search_clock_t clock; // the clock and the time options
    int multipv;          // "MultiPV"
    bool own_book;        // "OwnBook": a book move is played instead of a search
    search_settings_t settings;
    eval_settings_t eval;
    tablebase_settings_t tablebase;
    strength_t strength; // a level of play below full strength, searched by one thread
    bool show_wdl;       // "UCI_ShowWDL": every score with its win, draw and loss odds
};

// What the search keeps to: the request's limits, its depth limited with a
// single root move, the time budget of its clock, and the last MultiPV
// line (no more lines than root moves).
struct search_limits_t {
    bool depth_limited;
    int depth_limit;
    int64_t node_limit; // the nodes of all threads together; 0 for none
    time_budget_t time;
    int multipv_last;
};

// What all threads of a search share, made by the search control as the
// search starts and written by none of them while they search (each
// thread's record points to it): the request as a level of play leaves
// it, the limits, the legal root moves less those searchmoves left out in
// generation order, with their ranks and values by the tables where these
// rank the root (size 0 otherwise), and the stop state.
struct search_shared_t {
    search_request_t request;
    search_limits_t limits;
    list_t root_list;
    tablebase_root_t ranks;
    // The request's "infinite" until stop or ponderhit come (from the input
    // that thread 0 serves): no limit of the engine's own ends it before.
    std::atomic<bool> infinite;
};

// What the main thread alone keeps of a search: the time rules' flags and
// the reports' lines.
struct search_main_t {
    timing_state_t timing;
    report_state_t report;
};

// The command loop's service of the input that arrives during a search
// (stop, ponderhit, isready, quit): it serves one waiting line and says
// whether there was one. The periodic check of thread 0 runs it until no
// line waits or a stop has come. The loop lies above the search and hands
// it this service at start-up; without one a search reads no input.
void search_set_input_service(bool (*service)());

// Searches the request to its end, a book move or the limits; the figures
// of every thread are then up to date for the closing report.
void search(const search_request_t* request);
// "stop": every thread leaves its search at its next check, thread 0 even
// before its first iteration has ended, and the reply is the best move
// known so far.
void search_stop();
// "ponderhit": the search goes on under its own limits, or stops as on
// "stop" when its time is already up.
void search_ponderhit();
// After a search: it was infinite and neither stop nor ponderhit came, so
// the reply waits for one of them.
bool search_reply_withheld();
// The closing report and "bestmove" of the last search.
void search_send_reply();
// The nodes of all threads in the last search.
int64_t search_total_nodes();
// Their tablebase hits: the probes in the tree that gave a value.
int64_t search_total_tbhits();

// A thread's record made ready to search the root moves of `shared`: its
// board, settings and evaluation settings, its move ordering history
// emptied, its clock started. Every thread is prepared so at the start of
// a search.
void search_prepare_worker(worker_t* worker, const search_shared_t* shared);

// The search threads, 1 to MaxThreads: their records (record 0 is the
// calling thread's; search_worker is for inspection) and the workers that
// search beside thread 0. Setting the count, between searches only and
// before the first, allocates the records' caches and starts the workers,
// parked until the next search.
int search_thread_count();
worker_t* search_worker(int id);
// The main thread's own record (for inspection).
search_main_t* search_main();
void search_set_threads(int count);
// The process is about to end, during a search or between two: the parked
// workers are let go.
void search_quit();

// The shared table emptied ("ucinewgame", "Clear Hash") or sized afresh
// from the "Hash" option, between searches.
void search_clear_table();
void search_resize_table();
// Every thread's evaluation caches emptied, between searches, after the
// evaluation's weights may have changed ("setoption").
void search_clear_caches();
