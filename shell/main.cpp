// Program entry and the start-up order.

#include "main.h"

#include <cstdio>
#include <cstring>

#include "base/option.h"
#include "base/platform.h"
#include "base/util.h"
#include "bench.h"
#include "board/attack.h"
#include "board/hash.h"
#include "board/piece.h"
#include "board/random.h"
#include "board/square.h"
#include "board/value.h"
#include "board/vector.h"
#include "book/book.h"
#include "eval/pawn.h"
#include "protocol.h"
#include "search/search.h"
#include "tree/trans.h"

void main_init() {
    option_init();
    square_init();
    piece_init();
    pawn_init_bit();
    value_init();
    vector_init();
    attack_init();
    random_init();
    hash_init();
    trans_init(Trans);
    book_init();
    search_set_input_service(protocol_serve_waiting_line);
}

#ifndef VIREO_NO_ENTRY
// "bench [DEPTH [THREADS [HASH_MB]]]": the benchmark, for testing frameworks
// that check a build by its signature without speaking the protocol.
static int main_bench(int argc, const char* const argv[]) {
    bench_args_t args;
    if (!bench_parse_args(argc, argv, &args)) {
        fprintf(stderr, "usage: bench [DEPTH 1-40 [THREADS 1-%d [HASH_MB 4-1024]]]\n",
                PlatformThreadLimit);
        return 1;
    }
    util_init();
    main_init();
    bench_run(&args);
    my_exit(0);
}

// Any other argument is ignored: the engine is configured through options.
int main(int argc, char* argv[]) {
    if (argc >= 2 && strcmp(argv[1], "bench") == 0) return main_bench(argc - 2, argv + 2);
    util_init();
    my_random_init();
    printf("Vireo II 280613 UCI, a chess engine built on an earlier engine by three authors,"
           " with settings by its tuner\n");
    printf("Derived from Vireo 1.0, modified and corrected by the Vireo contributors\n");
    printf("This is only a test version!\n");
    main_init();
    loop();
    return 0;
}
#endif
