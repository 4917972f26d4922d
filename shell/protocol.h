// The UCI command loop, the protocol writer and the shell's state flags.
#pragma once

void loop();
void loop_step();
void event();
void send(const char format[], ...) __attribute__((format(printf, 1, 2)));
