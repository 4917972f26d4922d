// Platform services for POSIX systems.

#include "posix.h"

#include <cstdio>
#include <poll.h>
#include <time.h>
#include <unistd.h>

static bool stdio_buffer_holds_input() {
#if defined(__GLIBC__)
    // Characters the standard library has already read from the descriptor
    // (a pushed-back character on an unbuffered stream) are invisible to
    // poll; they count as waiting input.
    return stdin->_IO_read_ptr < stdin->_IO_read_end;
#else
    return false;
#endif
}

bool input_available() {
    if (stdio_buffer_holds_input()) return true;
    pollfd request = {STDIN_FILENO, POLLIN, 0};
    const int ready = poll(&request, 1, 0);
    // An error or a hang-up counts as input: the read that follows then
    // meets the end of input and the command loop ends the process.
    if (ready < 0) return true;
    return ready > 0 && (request.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0;
}

static double clock_seconds(clockid_t clock) {
    timespec now;
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double now_real() { return clock_seconds(CLOCK_MONOTONIC); }

double now_cpu() { return clock_seconds(CLOCK_PROCESS_CPUTIME_ID); }
