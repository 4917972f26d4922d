// The UCI command loop and the shell's state flags.
#pragma once

void loop();
void loop_step();
void event();

// Executes one command line as the loop would (the line may be changed).
void protocol_execute(char line[]);
// While detached, searches neither read commands nor write protocol lines.
void protocol_detach(bool detached);
