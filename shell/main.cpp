// Program entry and the start-up order.

#include "main.h"

#include <cstdio>

#include "board/attack.h"
#include "board/hash.h"
#include "board/piece.h"
#include "board/random.h"
#include "board/square.h"
#include "board/value.h"
#include "board/vector.h"
#include "book/book.h"
#include "eval/pawn.h"
#include "option.h"
#include "protocol.h"
#include "search/trans.h"
#include "util.h"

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
}

#ifndef VIREO_NO_ENTRY
int main() {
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
