// FEN input with its exact tolerance and error positions, and FEN output.

#include "fen.h"

#include <cstdio>
#include <cstring>

#include "base/util.h"
#include "board/vector.h"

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

// What a letter of the castling field names: the right and its rook
// (NoSquare when the colour's king is off its first rank or no rook of its
// colour stands where the letter points). K, Q, k and q name the outermost
// rook on that side of the king; a file letter names the rook on that file.
struct castle_letter_t {
    bool valid; // a letter of the castling field at all
    bool file;  // a file letter (X-FEN, Shredder-FEN)
    int letter; // 0..3 for K, Q, k, q
    int index;  // the right (castle_index), -1 when no rook is named
    int king;
    int rook;
};

static const char CastleLetters[] = "KQkq";

static int first_rank_king(const board_t* board, int colour) {
    const int rank = colour == White ? Rank1 : Rank8;
    for (int file = FileA; file <= FileH; file++) {
        const int sq = square_make(file, rank);
        if (board->squares[sq] == (colour == White ? WhiteKing : BlackKing)) return sq;
    }
    return NoSquare;
}

static castle_letter_t castle_letter(const board_t* board, int c) {
    castle_letter_t cl = {false, false, -1, -1, NoSquare, NoSquare};
    int colour, file = 0;
    bool king_side = false;
    if (c == 'K' || c == 'Q' || c == 'k' || c == 'q') {
        cl.letter = static_cast<int>(strchr(CastleLetters, c) - CastleLetters);
        colour = cl.letter / 2;
        king_side = cl.letter % 2 == 0;
    } else if ((c >= 'A' && c <= 'H') || (c >= 'a' && c <= 'h')) {
        cl.file = true;
        colour = c >= 'a' ? Black : White;
        file = file_from_char(c >= 'a' ? c : c - 'A' + 'a');
    } else {
        return cl;
    }
    cl.valid = true;

    const int king = first_rank_king(board, colour);
    if (king == NoSquare) return cl;
    cl.king = king;
    const int rook = colour == White ? WhiteRook : BlackRook;
    if (cl.file) {
        const int sq = square_make(file, square_rank(king));
        if (board->squares[sq] != rook) return cl;
        cl.rook = sq;
        king_side = sq > king;
    } else {
        // From the corner toward the king: the first rook met is the outermost.
        const int step = king_side ? -1 : 1;
        const int corner = square_make(king_side ? FileH : FileA, square_rank(king));
        for (int sq = corner; sq != king; sq += step) {
            if (board->squares[sq] == rook) {
                cl.rook = sq;
                break;
            }
        }
        if (cl.rook == NoSquare) return cl;
    }
    cl.index = castle_index(colour, king_side);
    return cl;
}

static bool castle_is_standard(const castle_letter_t& cl) {
    return square_file(cl.king) == FileE &&
           square_file(cl.rook) == ((cl.index & 1) == 0 ? FileH : FileA);
}

static int read_castling(board_t* board, const char fen[], int pos) {
    if (fen[pos] == '-') {
        pos++;
    } else {
        // Each right at most once, and K, Q, k, q in this order. In the
        // standard game a letter whose king or rook is not on its standard
        // square is accepted and grants nothing; a rook that is not there at
        // all is an error for file letters and, in Chess960, for any letter.
        int next_letter = 0;
        int named = 0;
        while (fen[pos] != ' ') {
            const castle_letter_t cl = castle_letter(board, fen[pos]);
            if (!cl.valid) fen_fatal(pos);
            if (cl.letter >= 0) {
                if (cl.letter < next_letter) fen_fatal(pos);
                next_letter = cl.letter + 1;
            }
            if (cl.index < 0) {
                if (cl.file || Chess960) fen_fatal(pos);
            } else {
                if ((named & (1 << cl.index)) != 0) fen_fatal(pos);
                named |= 1 << cl.index;
                if (Chess960 || castle_is_standard(cl)) {
                    board->castle_flags |= 1 << cl.index;
                    board->castle_rule[cl.index].rook = cl.rook;
                }
            }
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

bool fen_is_chess960(const char fen[]) {
    board_t board;
    board_clear(&board);
    int pos = read_placement(&board, fen, 0);
    pos = read_side(&board, fen, pos);
    for (; fen[pos] != ' ' && fen[pos] != '\0'; pos++) {
        const castle_letter_t cl = castle_letter(&board, fen[pos]);
        if (cl.file || (cl.index >= 0 && !castle_is_standard(cl))) return true;
    }
    return false;
}

bool board_to_fen(const board_t* board, char fen[], int size, int move_number) {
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
    for (int index = 0; index < CastleNb; index++) {
        if ((board->castle_flags & (1 << index)) == 0) continue;
        // Chess960 names each rook by its file (Shredder-FEN).
        const int rook_file = file_to_char(square_file(board->castle_rule[index].rook));
        const int file_letter = index < 2 ? rook_file - 'a' + 'A' : rook_file;
        fen[pos++] = static_cast<char>(Chess960 ? file_letter : CastleLetters[index]);
    }
    fen[pos++] = ' ';
    if (board->en_passant_square == NoSquare) {
        fen[pos++] = '-';
    } else {
        square_to_string(board->en_passant_square, &fen[pos], 3);
        pos += 2;
    }
    fen[pos++] = ' ';
    snprintf(&fen[pos], size - pos, "%d %d", board->reversible_plies, move_number);
    return true;
}

int fen_move_number(const char fen[]) {
    // The sixth field, after five runs of text and spaces.
    const char* ptr = fen;
    for (int field = 0; field < 5; field++) {
        while (*ptr == ' ') ptr++;
        if (*ptr == '\0') return 1;
        while (*ptr != ' ' && *ptr != '\0') ptr++;
    }
    while (*ptr == ' ') ptr++;
    int number = 0;
    for (; *ptr >= '0' && *ptr <= '9'; ptr++) {
        if (number > 100000) return 1;
        number = number * 10 + (*ptr - '0');
    }
    return number >= 1 && (*ptr == '\0' || *ptr == ' ') ? number : 1;
}
