// The protocol writer.

#include "send.h"

#include <cstdarg>
#include <cstring>

namespace {

constexpr int SendSize = 4096;

FILE* Output = nullptr;
bool Muted;

} // namespace

void send_set_output(FILE* file) { Output = file; }

void send_mute(bool muted) { Muted = muted; }

void send(const char format[], ...) {
    if (Muted) return;
    char buffer[SendSize];
    va_list ap;
    va_start(ap, format);
    vsnprintf(buffer, sizeof(buffer), format, ap);
    va_end(ap);
    // One write per line, so that a line never reaches the controller in
    // pieces.
    const size_t length = strlen(buffer);
    buffer[length] = '\n';
    fwrite(buffer, 1, length + 1, Output != nullptr ? Output : stdout);
}
