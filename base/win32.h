// The platform's half for Windows: the clocks, threads and process exit of
// platform.h, and the raw standard input under its buffer, a console or a
// pipe alike.
#pragma once

// Reads at most size bytes of standard input, waiting for the first: the
// number read, 0 at the end of input (a closed pipe), -1 on an error.
int system_read_input(char buffer[], int size);

// True when standard input has bytes not yet read (a pipe) or a typed line
// (a console), or when its end or an error is waiting; never blocks.
bool system_input_pending();
