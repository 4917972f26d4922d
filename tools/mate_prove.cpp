// vireo_mate_prove [--nodes LIMIT] [--mated] FEN N
// Decides by exhaustive search whether the side to move forces mate within
// N moves (with --mated: whether it is mated within N, whatever it plays): every attacking move is
// tried and, below it, every defence, with nothing pruned and nothing evaluated; only the move
// generator and the rules of the game are trusted, never the engine's search. It prints "mate" (a
// forced mate within N exists), "none" (none exists) or "unknown" (the node limit, 50 million by
// default, came first), and the nodes visited. The fifty-move rule and repetitions are left out: a
// mate problem's short lines never reach them.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "board/fen.h"
#include "board/list.h"
#include "board/move.h"
#include "movegen/board_status.h"
#include "movegen/move_check.h"
#include "movegen/move_do.h"
#include "movegen/move_gen.h"
#include "shell/main.h"

namespace {

// What is known of a position with the attacker to move: a mate within
// `mate_within` moves (0: none known), none within `none_within` moves.
struct known_t {
    int mate_within = 0;
    int none_within = 0;
};

struct prover_t {
    std::unordered_map<uint64_t, known_t> known;
    long long nodes = 0;
    long long limit = 0;
    bool out_of_nodes = false;
};

// The attacker's moves, checks first: most mates in a few moves go
// through checks, and the first mating move found ends the node.
void attacking_moves(list_t* list, board_t* board, bool checks_only) {
    list_t all;
    gen_legal_moves(&all, board);
    list_clear(list);
    for (int pass = 0; pass < 2; pass++) {
        for (int i = 0; i < all.size; i++) {
            const bool check = move_is_check(all.moves[i], board);
            if (check == (pass == 0) && (check || !checks_only)) {
                list->moves[list->size++] = all.moves[i];
            }
        }
    }
}

bool mates_within(prover_t* prover, board_t* board, int moves);

// After the attacker's move: mated now, or mated within `moves` more
// whatever the defence.
bool defence_fails(prover_t* prover, board_t* board, int moves) {
    list_t list;
    gen_legal_moves(&list, board);
    if (list.size == 0) return board_is_check(board);
    if (moves == 0) return false;
    for (int i = 0; i < list.size; i++) {
        undo_t undo;
        move_do(board, list.moves[i], &undo);
        const bool fails = mates_within(prover, board, moves);
        move_undo(board, list.moves[i], &undo);
        if (!fails || prover->out_of_nodes) return false;
    }
    return true;
}

bool mates_within(prover_t* prover, board_t* board, int moves) {
    known_t& known = prover->known[board->key];
    if (known.mate_within != 0 && known.mate_within <= moves) return true;
    if (known.none_within >= moves) return false;
    if (++prover->nodes > prover->limit) prover->out_of_nodes = true;
    if (prover->out_of_nodes) return false;

    list_t list;
    attacking_moves(&list, board, moves == 1);
    bool mate = false;
    for (int i = 0; i < list.size && !mate && !prover->out_of_nodes; i++) {
        undo_t undo;
        move_do(board, list.moves[i], &undo);
        mate = defence_fails(prover, board, moves - 1);
        move_undo(board, list.moves[i], &undo);
    }
    if (prover->out_of_nodes) return false;
    // The reference may have moved while the subtree grew the map.
    known_t& entry = prover->known[board->key];
    if (mate) {
        entry.mate_within = moves;
    } else if (moves > entry.none_within) {
        entry.none_within = moves;
    }
    return mate;
}

void usage() {
    fprintf(stderr, "usage: vireo_mate_prove [--nodes LIMIT] [--mated] FEN N\n");
    exit(2);
}

} // namespace

int main(int argc, char* argv[]) {
    long long limit = 50000000;
    bool mated = false;
    int arg = 1;
    for (; arg < argc && strncmp(argv[arg], "--", 2) == 0; arg++) {
        if (strcmp(argv[arg], "--mated") == 0) {
            mated = true;
        } else if (strcmp(argv[arg], "--nodes") == 0 && arg + 1 < argc) {
            limit = atoll(argv[++arg]);
        } else {
            usage();
        }
    }
    if (argc - arg != 2) usage();
    const int moves = atoi(argv[arg + 1]);
    if (moves < 1 || limit < 1) usage();

    main_init();
    static board_t board;
    board_from_fen(&board, argv[arg]);
    prover_t prover;
    prover.limit = limit;
    // Mated within N: every move lets the other side mate within N.
    const bool mate =
        mated ? defence_fails(&prover, &board, moves) : mates_within(&prover, &board, moves);
    printf("%s %lld\n", prover.out_of_nodes ? "unknown" : mate ? "mate" : "none", prover.nodes);
    return 0;
}
