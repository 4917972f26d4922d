// The platform's half for POSIX systems: the clocks, threads and process
// exit of platform.h, and the raw standard input under its buffer (a web
// page's engine has its input from web.cpp).
#pragma once

// Reads at most size bytes of standard input, waiting for the first: the
// number read, 0 at the end of input, -1 on an error.
int system_read_input(char buffer[], int size);

// True when standard input has bytes not yet read, or its end or an error
// is waiting (poll); never blocks.
bool system_input_pending();
