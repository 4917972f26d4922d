// The platform's half for POSIX systems.

#include "posix.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "platform.h"

#ifdef VIREO_PGO_GENERATE
extern "C" {
#include <gcov.h>
}
#endif

// A web page's engine has no standard input of its own: base/web.cpp.
#ifndef __EMSCRIPTEN__
int system_read_input(char buffer[], int size) {
    for (;;) {
        const ssize_t count = read(STDIN_FILENO, buffer, static_cast<size_t>(size));
        if (count >= 0) return static_cast<int>(count);
        if (errno != EINTR) return -1;
    }
}

bool system_input_pending() {
    pollfd request = {STDIN_FILENO, POLLIN, 0};
    const int ready = poll(&request, 1, 0);
    // An error or a hang-up counts as input: the read that follows then
    // meets the end of input and the command loop ends the process.
    if (ready < 0) return true;
    return ready > 0 && (request.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0;
}
#endif

static double clock_seconds(clockid_t clock) {
    timespec now;
    // A system without a processor-time clock (WebAssembly) counts the
    // wall-clock time instead: the thread has the processor to itself.
    if (clock_gettime(clock, &now) != 0) clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double now_real() { return clock_seconds(CLOCK_MONOTONIC); }

double now_cpu() { return clock_seconds(CLOCK_PROCESS_CPUTIME_ID); }

namespace {

struct thread_start_t {
    void (*body)(void*);
    void* argument;
};

void* thread_main(void* data) {
    const thread_start_t start = *static_cast<thread_start_t*>(data);
    delete static_cast<thread_start_t*>(data);
    start.body(start.argument);
    return nullptr;
}

} // namespace

bool platform_thread_start(void (*body)(void*), void* argument, size_t stack_size) {
    thread_start_t* start = new (std::nothrow) thread_start_t{body, argument};
    if (start == nullptr) {
        errno = ENOMEM;
        return false;
    }
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, stack_size);
    pthread_t thread;
    const int error = pthread_create(&thread, &attributes, thread_main, start);
    pthread_attr_destroy(&attributes);
    if (error != 0) {
        delete start;
        errno = error;
        return false;
    }
    pthread_detach(thread);
    return true;
}

void platform_exit(int status) {
#ifdef VIREO_PGO_GENERATE
    // A profiling build writes its profile here: the process ends without
    // the exit handlers that would write it otherwise.
    __gcov_dump();
#endif
    _exit(status);
}

path_kind_t platform_path_kind(const char path[], uint64_t* size) {
    struct stat status;
    if (stat(path, &status) != 0) return PathNone;
    *size = static_cast<uint64_t>(status.st_size);
    if (S_ISDIR(status.st_mode)) return PathFolder;
    return S_ISREG(status.st_mode) ? PathFile : PathOther;
}

const char* platform_error() { return strerror(errno); }
