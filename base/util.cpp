// Run-time utilities shared by every module.

#include "util.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform.h"

void util_init() {
    // Every protocol line reaches the controller the moment it is written.
    // Standard input is not read through the C library at all (platform.h).
    setvbuf(stdout, nullptr, _IONBF, 0);
}

void my_fatal(const char format[], ...) {
    va_list ap;
    va_start(ap, format);
    vfprintf(stderr, format, ap);
    va_end(ap);
    my_exit(1);
}

void my_exit(int status) {
    // Worker threads may still be running: leave without static destructors
    // or thread joins, exactly as the controller expects a quit to behave.
    fflush(stdout);
    fflush(stderr);
    platform_exit(status);
}

void* my_malloc(size_t size) {
    void* address = malloc(size);
    if (address == nullptr) my_fatal("my_malloc(): malloc(): %s\n", strerror(errno));
    return address;
}

void my_free(void* address) { free(address); }

void my_random_init() { srand(static_cast<unsigned>(time(nullptr))); }

int my_random(int n) {
    // The generator's range is at least 0..32767; keep exactly that
    // resolution so that the draw is the same on every platform.
    const int r = rand() & 0x7FFF;
    return static_cast<int>(floor(static_cast<double>(n) * (1.0 / 32768.0) * r));
}

int my_round(double x) { return static_cast<int>(floor(x + 0.5)); }

int64_t my_atoll(const char string[]) {
    // strtoll saturates on overflow where the formatted-input routine would
    // be undefined; otherwise the two agree.
    return strtoll(string, nullptr, 10);
}

int my_atoi(const char string[]) {
    // Like atoi, but a number too large for an int saturates instead of
    // being undefined.
    const long long n = strtoll(string, nullptr, 10);
    if (n > 2147483647LL) return 2147483647;
    if (n < -2147483647LL) return -2147483647;
    return static_cast<int>(n);
}

bool my_string_empty(const char string[]) { return string == nullptr || string[0] == '\0'; }

bool my_string_equal(const char string_1[], const char string_2[]) {
    for (;; string_1++, string_2++) {
        const int c1 = tolower(static_cast<unsigned char>(*string_1));
        const int c2 = tolower(static_cast<unsigned char>(*string_2));
        if (c1 != c2) return false;
        if (c1 == '\0') return true;
    }
}

char* my_strdup(const char string[]) {
    const size_t size = strlen(string) + 1;
    char* copy = static_cast<char*>(my_malloc(size));
    memcpy(copy, string, size);
    return copy;
}

void my_string_clear(const char** variable) {
    if (*variable != nullptr) {
        my_free(const_cast<char*>(*variable));
        *variable = nullptr;
    }
}

void my_string_set(const char** variable, const char string[]) {
    my_string_clear(variable);
    *variable = my_strdup(string);
}

void my_timer_reset(my_timer_t* timer) {
    timer->real_start = 0.0;
    timer->cpu_start = 0.0;
    timer->real_total = 0.0;
    timer->cpu_total = 0.0;
    timer->running = false;
}

void my_timer_start(my_timer_t* timer) {
    timer->running = true;
    timer->real_start = now_real();
    timer->cpu_start = now_cpu();
}

double my_timer_elapsed_real(const my_timer_t* timer) {
    double elapsed = timer->real_total;
    if (timer->running) elapsed += now_real() - timer->real_start;
    return elapsed < 0.0 ? 0.0 : elapsed;
}

double my_timer_elapsed_cpu(const my_timer_t* timer) {
    double elapsed = timer->cpu_total;
    if (timer->running) elapsed += now_cpu() - timer->cpu_start;
    return elapsed < 0.0 ? 0.0 : elapsed;
}

double my_timer_cpu_usage(const my_timer_t* timer) {
    const double real = my_timer_elapsed_real(timer);
    const double cpu = my_timer_elapsed_cpu(timer);
    if (cpu > 0.0 && real > 0.0) {
        const double usage = cpu / real;
        return usage > 1.0 ? 1.0 : usage;
    }
    return 0.0;
}
