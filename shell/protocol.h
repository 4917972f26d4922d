// The UCI command loop, the protocol writer and the shell's state flags.
#pragma once

#include <cstdio>

void loop();
void loop_step();
void event();
void send(const char format[], ...) __attribute__((format(printf, 1, 2)));

// Executes one command line as the loop would (the line may be changed).
void protocol_execute(char line[]);
// Where protocol lines go: standard output unless a tool or test says
// otherwise.
void send_set_output(FILE* file);
// While detached, searches neither read commands nor write protocol lines.
void protocol_detach(bool detached);
