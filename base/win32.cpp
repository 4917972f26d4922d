// The platform's half for Windows.

#include "win32.h"

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <process.h>
#include <sys/stat.h>
#include <windows.h>

#include "platform.h"

namespace {

constexpr int RelaySize = 4096;
constexpr size_t RelayStackSize = 64u << 10;

// What standard input is, which decides how pending input is seen.
enum input_kind_t {
    InputConsole, // typed lines: console input events
    InputPipe,    // a pipe from a Windows program: peeked
    InputFile,    // a file or a device: a read never waits
    InputRelayed, // a pipe that cannot be peeked: read by the relay thread
};

struct input_t {
    HANDLE handle;
    input_kind_t kind;
};

// Under Wine a pipe from a Linux program cannot be peeked (nor waited
// for): a thread of its own reads it, and what it holds is the input that
// is waiting. It reads again only when all it read has been taken.
struct relay_t {
    std::mutex mutex;
    std::condition_variable cond;
    HANDLE handle;
    char bytes[RelaySize];
    int start = 0;
    int held = 0;
    bool done = false; // the end of input or an error has been read
    int done_result = 0;
    DWORD done_error = 0;
};

// Never destroyed: the relay thread may still wait in a read at the end.
relay_t* const Relay = new relay_t;

// Reads from the handle, waiting for the first byte: the number read, 0 at
// the end of input, -1 on an error (left in GetLastError).
int read_handle(HANDLE handle, char buffer[], int size) {
    DWORD count = 0;
    if (ReadFile(handle, buffer, static_cast<DWORD>(size), &count, nullptr)) {
        return static_cast<int>(count);
    }
    const DWORD error = GetLastError();
    return error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF ? 0 : -1;
}

void relay_main(void*) {
    relay_t* r = Relay;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(r->mutex);
            r->cond.wait(lock, [r] { return r->held == 0; });
        }
        // While nothing is held, the bytes belong to this thread alone.
        const int count = read_handle(r->handle, r->bytes, RelaySize);
        const DWORD error = GetLastError();
        {
            std::lock_guard<std::mutex> lock(r->mutex);
            r->start = 0;
            r->held = count > 0 ? count : 0;
            r->done = count <= 0;
            r->done_result = count;
            r->done_error = error;
        }
        r->cond.notify_all();
        if (count <= 0) return;
    }
}

int relay_read(char buffer[], int size) {
    relay_t* r = Relay;
    std::unique_lock<std::mutex> lock(r->mutex);
    r->cond.wait(lock, [r] { return r->held > 0 || r->done; });
    if (r->held == 0) {
        SetLastError(r->done_error);
        return r->done_result;
    }
    const int count = size < r->held ? size : r->held;
    memcpy(buffer, r->bytes + r->start, static_cast<size_t>(count));
    r->start += count;
    r->held -= count;
    if (r->held == 0) r->cond.notify_all();
    return count;
}

bool relay_pending() {
    std::lock_guard<std::mutex> lock(Relay->mutex);
    return Relay->held > 0 || Relay->done;
}

input_t probe_input() {
    const HANDLE handle = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode;
    if (GetConsoleMode(handle, &mode)) {
        // Keyboard events only: mouse and window events would count as
        // pending input.
        SetConsoleMode(handle, mode & ~(ENABLE_MOUSE_INPUT | ENABLE_WINDOW_INPUT));
        FlushConsoleInputBuffer(handle);
        return {handle, InputConsole};
    }
    if (GetFileType(handle) != FILE_TYPE_PIPE) return {handle, InputFile};
    DWORD bytes;
    if (PeekNamedPipe(handle, nullptr, 0, nullptr, &bytes, nullptr) ||
        GetLastError() == ERROR_BROKEN_PIPE) {
        return {handle, InputPipe};
    }
    Relay->handle = handle;
    if (platform_thread_start(relay_main, nullptr, RelayStackSize)) return {handle, InputRelayed};
    // Without the relay every check reads, waiting for the next line.
    return {handle, InputFile};
}

// Standard input, probed at the first use. Only the command-loop thread
// reads input.
const input_t& standard_input() {
    static const input_t input = probe_input();
    return input;
}

} // namespace

int system_read_input(char buffer[], int size) {
    const input_t& input = standard_input();
    if (input.kind == InputRelayed) return relay_read(buffer, size);
    return read_handle(input.handle, buffer, size);
}

bool system_input_pending() {
    const input_t& input = standard_input();
    switch (input.kind) {
        case InputConsole: {
            // The key release of the Enter that ended the last line read
            // stays behind as one event: a line needs more.
            DWORD events = 0;
            return GetNumberOfConsoleInputEvents(input.handle, &events) && events > 1;
        }
        case InputPipe: {
            // A failed peek is a closed pipe: the read that follows meets
            // the end of input.
            DWORD bytes = 0;
            if (!PeekNamedPipe(input.handle, nullptr, 0, nullptr, &bytes, nullptr)) return true;
            return bytes > 0;
        }
        case InputRelayed: return relay_pending();
        case InputFile: return true;
    }
    return true;
}

double now_real() {
    static const double seconds_per_count = [] {
        LARGE_INTEGER frequency;
        QueryPerformanceFrequency(&frequency);
        return 1.0 / static_cast<double>(frequency.QuadPart);
    }();
    LARGE_INTEGER count;
    QueryPerformanceCounter(&count);
    return static_cast<double>(count.QuadPart) * seconds_per_count;
}

static double filetime_seconds(const FILETIME& time) {
    const ULONGLONG ticks =
        (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    return static_cast<double>(ticks) * 1e-7; // 100-nanosecond ticks
}

double now_cpu() {
    FILETIME creation, exit, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &creation, &exit, &kernel, &user)) return 0.0;
    return filetime_seconds(kernel) + filetime_seconds(user);
}

namespace {

struct thread_start_t {
    void (*body)(void*);
    void* argument;
};

unsigned __stdcall thread_main(void* data) {
    const thread_start_t start = *static_cast<thread_start_t*>(data);
    delete static_cast<thread_start_t*>(data);
    start.body(start.argument);
    return 0;
}

} // namespace

bool platform_thread_start(void (*body)(void*), void* argument, size_t stack_size) {
    thread_start_t* start = new (std::nothrow) thread_start_t{body, argument};
    if (start == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    // The stack is reserved, not committed: pages are taken as it grows.
    const uintptr_t thread = _beginthreadex(nullptr, static_cast<unsigned>(stack_size), thread_main,
                                            start, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (thread == 0) {
        delete start;
        return false;
    }
    CloseHandle(reinterpret_cast<HANDLE>(thread)); // nobody waits for it
    return true;
}

void platform_exit(int status) {
    // At once: the workers may be searching, and nothing of the C library
    // or of the threads' code may run on the way out.
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
    ExitProcess(static_cast<UINT>(status)); // not reached
}

path_kind_t platform_path_kind(const char path[], uint64_t* size) {
    // 64-bit sizes: a table of six or seven men may pass 4 GB.
    struct _stat64 status;
    if (_stat64(path, &status) != 0) return PathNone;
    *size = static_cast<uint64_t>(status.st_size);
    if ((status.st_mode & _S_IFMT) == _S_IFDIR) return PathFolder;
    return (status.st_mode & _S_IFMT) == _S_IFREG ? PathFile : PathOther;
}

const char* platform_error() {
    static char text[256];
    const DWORD error = GetLastError();
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, error, 0, text, sizeof(text), nullptr);
    if (length == 0) {
        snprintf(text, sizeof(text), "system error %lu", static_cast<unsigned long>(error));
    }
    // The system's text ends with a line end of its own.
    for (size_t end = strlen(text); end > 0 && (text[end - 1] == '\r' || text[end - 1] == '\n');) {
        text[--end] = '\0';
    }
    return text;
}
