// The platform's half for a web page's engine (WebAssembly, emscripten):
// standard input. A page has none; its lines arrive as messages to the
// engine's worker (node's CLI feeds its own standard input the same way),
// and web/engine.js hands them on. The clocks, threads and process exit
// are posix.cpp's.

#include <emscripten.h>

#include "posix.h"

#include "platform.h"

#ifdef __EMSCRIPTEN_PTHREADS__

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>

// The command loop runs in a thread of its own and waits here, as for a
// pipe, for the bytes the page's thread puts in.
namespace {

struct web_input_t {
    std::mutex lock;
    std::condition_variable arrived;
    std::string bytes;
    bool ended = false;
};

web_input_t WebInput;

} // namespace

// Called by the page's thread (web/engine.js) with the bytes of each
// message.
extern "C" EMSCRIPTEN_KEEPALIVE void web_input(const char bytes[], int size) {
    {
        std::lock_guard<std::mutex> guard(WebInput.lock);
        WebInput.bytes.append(bytes, static_cast<size_t>(size));
    }
    WebInput.arrived.notify_one();
}

extern "C" EMSCRIPTEN_KEEPALIVE void web_input_end() {
    {
        std::lock_guard<std::mutex> guard(WebInput.lock);
        WebInput.ended = true;
    }
    WebInput.arrived.notify_one();
}

int system_read_input(char buffer[], int size) {
    std::unique_lock<std::mutex> guard(WebInput.lock);
    WebInput.arrived.wait(guard, [] { return !WebInput.bytes.empty() || WebInput.ended; });
    const size_t count = std::min(WebInput.bytes.size(), static_cast<size_t>(size));
    memcpy(buffer, WebInput.bytes.data(), count);
    WebInput.bytes.erase(0, count);
    return static_cast<int>(count);
}

bool system_input_pending() {
    std::lock_guard<std::mutex> guard(WebInput.lock);
    return !WebInput.bytes.empty() || WebInput.ended;
}

#else

// One thread does everything: the bytes wait in the JavaScript of
// web/engine.js, and the waits are Asyncify's, which leave the C++ stack
// as it is while the worker's message queue runs.
namespace {

// How often a search gives the message queue a turn: often enough that a
// stop is seen at once, seldom enough that the turns and Asyncify together
// keep the search within a few percent of the threads build's one thread.
constexpr double YieldInterval = 0.01;

} // namespace

// The number of waiting bytes moved into the buffer (at most size), 0 at
// the end of input, -1 when none is waiting.
EM_JS(int, web_take_input, (char* buffer, int size),
      { return Module.vireoTakeInput(buffer, size); });
EM_JS(int, web_input_waiting, (), { return Module.vireoInputWaiting(); });
EM_ASYNC_JS(void, web_wait_for_input, (), { await Module.vireoInputArrival(); });
EM_ASYNC_JS(void, web_yield, (), { await Module.vireoYield(); });

int system_read_input(char buffer[], int size) {
    for (;;) {
        const int count = web_take_input(buffer, size);
        if (count >= 0) return count;
        web_wait_for_input();
    }
}

bool system_input_pending() {
    static double last_yield = 0.0;
    if (now_real() - last_yield >= YieldInterval) {
        web_yield();
        last_yield = now_real();
    }
    return web_input_waiting() != 0;
}

#endif
