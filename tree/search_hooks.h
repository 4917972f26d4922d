// The search control's hooks: the only calls that run from a lower folder
// up to a higher one. search/search.cpp defines them; the tree search
// calls them.
//
// Why they run up: the search control drives the tree search, yet at
// three points the tree search must hand control back to it. Every node
// counts towards the periodic check, which on thread 0 serves the
// commands that arrive during a search, enforces the limits and may
// abandon the whole search; and the root search reports each move it
// starts and each new best line, which thread 0 prints and the time rules
// read. Declared here, at the level of their callers, they leave every
// include pointing down. Keep this header to these three calls.
//
// search_check need not return: a thread that must stop leaves its whole
// search at once with longjmp. What that asks of every frame in between is
// written where the jump is (abandon() in search/search.cpp).
#pragma once

struct worker_t;

// The periodic check, every poll_interval nodes of a thread.
void search_check(worker_t* worker);
// The root search starts a move, or finds that a move may become best
// (`best_may_change`: the time rules must not end the iteration on the
// strength of the old one).
void search_update_root(worker_t* worker, bool best_may_change);
// The root search has a new best line (the thread's best[multipv_index]).
void search_update_best(worker_t* worker);
