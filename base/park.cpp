// Parking of threads.

#include "park.h"

// Two counters under one mutex carry the wake-ups; a wait takes all pending ones at once, so three
// early wakes end only one wait.
void park_wait(park_t* park) {
    std::unique_lock<std::mutex> lock(park->mutex);
    park->cond.wait(lock, [park] { return park->wakes != park->seen; });
    park->seen = park->wakes;
}

void park_wake(park_t* park) {
    {
        std::lock_guard<std::mutex> lock(park->mutex);
        park->wakes++;
    }
    park->cond.notify_one();
}

void park_reset(park_t* park) {
    std::lock_guard<std::mutex> lock(park->mutex);
    park->wakes = park->seen = 0;
}
