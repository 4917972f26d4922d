// FEN input with its exact tolerance and error positions, and FEN output.

#include "fen.h"

#include <cstdio>

#include "board/vector.h"
#include "shell/util.h"

const char StartFen[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

[[noreturn]] static void fen_fatal(int pos) {
    my_fatal("board_from_fen(): bad FEN (pos=%d)\n", pos);
}

static int read_placement(board_t* board, const char fen[], int pos) {
    for (int rank = Rank8; rank >= Rank1; rank--) {
        for (int file = FileA; file <= FileH;) {
            const int c = fen[pos];
            if (c >= '1' && c <= '8') {
                const int len = c - '0';
                if (file + len > FileH + 1) fen_fatal(pos);
                file += len;
            } else {
                const int piece = piece_from_char(c);
                if (piece == Empty) fen_fatal(pos);
                board->squares[square_make(file, rank)] = piece;
                file++;
            }
            pos++;
        }
        if (fen[pos] != (rank == Rank1 ? ' ' : '/')) fen_fatal(pos);
        pos++;
    }
    return pos;
}

static int read_side(board_t* board, const char fen[], int pos) {
    switch (fen[pos]) {
        case 'w': board->side_to_move = White; break;
        case 'b': board->side_to_move = Black; break;
        default: fen_fatal(pos);
    }
    pos++;
    if (fen[pos] != ' ') fen_fatal(pos);
    return pos + 1;
}

struct castle_letter_t {
    char letter;
    int flag;
    int king, king_square;
    int rook, rook_square;
};

static const castle_letter_t CastleLetters[4] = {
    {'K', FlagsWhiteKingCastle, WhiteKing, E1, WhiteRook, H1},
    {'Q', FlagsWhiteQueenCastle, WhiteKing, E1, WhiteRook, A1},
    {'k', FlagsBlackKingCastle, BlackKing, E8, BlackRook, H8},
    {'q', FlagsBlackQueenCastle, BlackKing, E8, BlackRook, A8},
};

static int read_castling(board_t* board, const char fen[], int pos) {
    if (fen[pos] == '-') {
        pos++;
    } else {
        // Letters in the order K, Q, k, q, each at most once; a letter whose
        // king or rook has left its square is accepted and grants nothing.
        int next = 0;
        while (fen[pos] != ' ') {
            int i = next;
            while (i < 4 && CastleLetters[i].letter != fen[pos]) i++;
            if (i == 4) fen_fatal(pos);
            const castle_letter_t& cl = CastleLetters[i];
            if (board->squares[cl.king_square] == cl.king &&
                board->squares[cl.rook_square] == cl.rook) {
                board->castle_flags |= cl.flag;
            }
            next = i + 1;
            pos++;
        }
    }
    if (fen[pos] != ' ') fen_fatal(pos);
    return pos + 1;
}

static int read_en_passant(board_t* board, const char fen[], int pos) {
    if (fen[pos] == '-') return pos + 1;
    if (fen[pos] < 'a' || fen[pos] > 'h') fen_fatal(pos);
    const int file = file_from_char(fen[pos]);
    pos++;
    const int me = board->side_to_move;
    if (fen[pos] != (me == White ? '6' : '3')) fen_fatal(pos);
    const int rank = rank_from_char(fen[pos]);
    pos++;

    // Recorded only when a capture is really on: the square is empty, the
    // pawn that has just advanced stands behind it and one of ours beside.
    const int sq = square_make(file, rank);
    const int pawn_sq = sq - PawnMoveInc[me];
    const int opp_pawn = PawnMake[colour_opp(me)];
    const int my_pawn = PawnMake[me];
    if (board->squares[sq] == Empty && board->squares[pawn_sq] == opp_pawn &&
        (board->squares[pawn_sq - 1] == my_pawn || board->squares[pawn_sq + 1] == my_pawn)) {
        board->en_passant_square = sq;
    }
    return pos;
}

static void read_clock(board_t* board, const char fen[], int pos) {
    board->reversible_plies = 0;
    if (fen[pos] != ' ' || fen[pos + 1] < '0' || fen[pos + 1] > '9') return;
    pos++;
    // Saturates long before an int could overflow; any clock above 100
    // already means a draw by the 50-move rule.
    int plies = 0;
    for (; fen[pos] >= '0' && fen[pos] <= '9'; pos++) {
        if (plies < 1000000) plies = plies * 10 + (fen[pos] - '0');
    }
    board->reversible_plies = plies;
}

void board_from_fen(board_t* board, const char fen[]) {
    board_clear(board);
    int pos = read_placement(board, fen, 0);
    pos = read_side(board, fen, pos);
    pos = read_castling(board, fen, pos);
    pos = read_en_passant(board, fen, pos);
    read_clock(board, fen, pos);
    board_init_list(board);
}

bool board_to_fen(const board_t* board, char fen[], int size) {
    if (size < FenStringSize) return false;
    int pos = 0;
    for (int rank = Rank8; rank >= Rank1; rank--) {
        int empty = 0;
        for (int file = FileA; file <= FileH; file++) {
            const int piece = board->squares[square_make(file, rank)];
            if (piece == Empty) {
                empty++;
                continue;
            }
            if (empty > 0) fen[pos++] = static_cast<char>('0' + empty);
            empty = 0;
            fen[pos++] = static_cast<char>(piece_to_char(piece));
        }
        if (empty > 0) fen[pos++] = static_cast<char>('0' + empty);
        if (rank != Rank1) fen[pos++] = '/';
    }
    fen[pos++] = ' ';
    fen[pos++] = board->side_to_move == White ? 'w' : 'b';
    fen[pos++] = ' ';
    if (board->castle_flags == 0) fen[pos++] = '-';
    for (const castle_letter_t& cl : CastleLetters) {
        if ((board->castle_flags & cl.flag) != 0) fen[pos++] = cl.letter;
    }
    fen[pos++] = ' ';
    if (board->en_passant_square == NoSquare) {
        fen[pos++] = '-';
    } else {
        square_to_string(board->en_passant_square, &fen[pos], 3);
        pos += 2;
    }
    fen[pos++] = ' ';
    snprintf(&fen[pos], size - pos, "%d 1", board->reversible_plies);
    return true;
}
