// Run-time utilities: fatal errors, memory, heap strings, random numbers,
// rounding and the stopwatch used by every search thread.
#pragma once

#include <cstddef>
#include <cstdint>

// Allocation failure ends the process, so callers never get null; a stopwatch needs a reset before
// its first start, which leaves its totals alone.
struct my_timer_t {
    double real_start;
    double cpu_start;
    double real_total;
    double cpu_total;
    bool running;
};

void util_init();

[[noreturn]] void my_fatal(const char format[], ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void my_exit(int status);

void* my_malloc(size_t size);
void my_free(void* address);

void my_random_init();
// For positive n, 0 to n - 1: n = 6 with a raw draw of 16384 gives 3.
int my_random(int n);

// Halves go up: -2.5 gives -2.
int my_round(double x);
int64_t my_atoll(const char string[]);
int my_atoi(const char string[]);

bool my_string_empty(const char string[]);
bool my_string_equal(const char string_1[], const char string_2[]);
char* my_strdup(const char string[]);
void my_string_clear(const char** variable);
// Frees the old text before copying, so string must not point into it.
void my_string_set(const char** variable, const char string[]);

void my_timer_reset(my_timer_t* timer);
void my_timer_start(my_timer_t* timer);
double my_timer_elapsed_real(const my_timer_t* timer);
double my_timer_elapsed_cpu(const my_timer_t* timer);
double my_timer_cpu_usage(const my_timer_t* timer);
