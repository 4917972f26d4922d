// The search thread count.

#include "threads.h"

int NumberThreads = 1;
