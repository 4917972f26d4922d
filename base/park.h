// Parking: where a thread waits, without spinning, until another wakes it.
// A wake-up is a counter step, so one that arrives before its thread has
// parked is not lost: the thread then does not wait at all.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

struct park_t {
    std::mutex mutex;
    std::condition_variable cond;
    uint64_t wakes = 0;
    uint64_t seen = 0;
};

// Waits until a wake-up this thread has not yet seen.
void park_wait(park_t* park);
// Wakes the thread parked (or about to park) here.
void park_wake(park_t* park);
// Forgets the wake-ups given so far, for a thread about to be started.
void park_reset(park_t* park);
