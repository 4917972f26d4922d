// The one writer of protocol lines. Every module that reports (the option
// listing, the search's progress, the table's fill) writes through it, so
// it sits below them all and knows nothing of the protocol itself.
#pragma once

#include <cstdio>

// Writes one line, whole, with its line end.
void send(const char format[], ...) __attribute__((format(printf, 1, 2)));
// Where protocol lines go: standard output unless a tool or test says
// otherwise.
void send_set_output(FILE* file);
// While muted nothing is written: the engine's own searches (the bench)
// print no protocol lines.
void send_mute(bool muted);
