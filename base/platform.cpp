// Standard input through a buffer of the engine's own: lines are cut here,
// and whether one is waiting is known without a C library's internals.
// Also the quieting of the C library's output, with the descriptor calls
// both systems' C libraries have.

#include "platform.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>

#if defined(_WIN32)
#include <io.h>

#include "win32.h"
#else
#include <unistd.h>

#include "posix.h"
#endif

namespace {

#if defined(_WIN32)
constexpr const char* Nowhere = "NUL";
#else
constexpr const char* Nowhere = "/dev/null";
#endif

constexpr int InputSize = 65536;

// Bytes read from standard input and not yet returned: start..end. Only
// the command-loop thread reads input.
struct input_t {
    char bytes[InputSize];
    int start;
    int end;
    bool ended;
};

input_t Input;

// Refills the empty buffer, waiting for the first byte: the number of
// bytes read, 0 at the end of input (and at every call after it), -1 on
// an error.
int input_fill() {
    if (Input.ended) return 0;
    const int count = system_read_input(Input.bytes, InputSize);
    Input.start = 0;
    Input.end = count > 0 ? count : 0;
    Input.ended = count == 0;
    return count;
}

} // namespace

input_result_t input_read_line(char line[], int size) {
    int length = 0;
    bool newline = false;
    while (length < size - 1) {
        if (Input.start == Input.end) {
            const int count = input_fill();
            if (count < 0) return InputError;
            if (count == 0) break;
        }
        const char c = Input.bytes[Input.start++];
        if (c == '\n') {
            newline = true;
            break;
        }
        line[length++] = c;
    }
    if (length == 0 && !newline && Input.ended) return InputEnd;
    // Windows controllers end their lines with "\r\n".
    if (newline && length > 0 && line[length - 1] == '\r') length--;
    line[length] = '\0';
    return InputLine;
}

bool input_available() {
    if (Input.ended) return true;
    const int held = Input.end - Input.start;
    // A full buffer without a line end is the first piece of a long line.
    if (held == InputSize) return true;
    if (memchr(Input.bytes + Input.start, '\n', static_cast<size_t>(held)) != nullptr) return true;
    return system_input_pending();
}

void platform_quiet_stdio(bool quiet) {
    static int saved[2] = {-1, -1};
    fflush(stdout);
    fflush(stderr);
    for (int i = 0; i < 2; i++) {
        const int fd = fileno(i == 0 ? stdout : stderr);
        if (quiet && saved[i] < 0) {
            const int nowhere = open(Nowhere, O_WRONLY);
            if (nowhere < 0) continue;
            saved[i] = dup(fd);
            dup2(nowhere, fd);
            close(nowhere);
        } else if (!quiet && saved[i] >= 0) {
            dup2(saved[i], fd);
            close(saved[i]);
            saved[i] = -1;
        }
    }
}
