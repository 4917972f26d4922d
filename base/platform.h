// The platform layer: everything the engine asks of the operating system.
// This module keeps standard input in a buffer of its own, the same on
// every system, so that "input is waiting" depends on no C library's
// internals; the system's half (raw input, clocks, threads, the process
// exit) is posix.cpp or win32.cpp, whichever the build compiles.
#pragma once

#include <cstddef>
#include <cstdint>

enum input_result_t { InputLine, InputEnd, InputError };

// The next line of standard input without its line end ("\n" or "\r\n"),
// at most size - 1 bytes: a longer line comes in pieces, one per call, as
// from fgets. At the end of input a last line without a line end still
// counts; InputError leaves the reason to platform_error().
input_result_t input_read_line(char line[], int size);

// True when a line (or the end of input) is waiting: a whole line or a
// full buffer is held here, or the system has bytes not yet read. Never
// reads and never blocks.
bool input_available();

// The most threads a search can have on this system: one in a web page's
// engine built without threads (base/web.cpp), the engine's own most
// (MaxThreads) elsewhere.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr int PlatformThreadLimit = 1;
#else
constexpr int PlatformThreadLimit = 16;
#endif

// The system's half.

// Wall-clock and processor time, in seconds, from arbitrary origins.
double now_real();
double now_cpu();

// Starts a thread running body(argument) on a stack of stack_size bytes.
// Nobody joins it: it ends with the process or by returning. False when
// the system refuses, with the reason in platform_error().
bool platform_thread_start(void (*body)(void*), void* argument, size_t stack_size);

// Ends the process at once with the status: no destructors, no exit
// handlers, no waiting for other threads.
[[noreturn]] void platform_exit(int status);

// What a path names; for a file, *size is its size in bytes.
enum path_kind_t { PathNone, PathFile, PathFolder, PathOther };
path_kind_t platform_path_kind(const char path[], uint64_t* size);

// While `quiet`, what the C library writes to standard output and error
// goes nowhere: for a library that writes there on its own while the engine
// itself writes nothing.
void platform_quiet_stdio(bool quiet);

// The system's text for the error of the last call that failed.
const char* platform_error();
