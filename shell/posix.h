// Platform services: the non-blocking input test and the two clocks.
#pragma once

// True when a line or the end of standard input is waiting; never reads
// and never blocks.
bool input_available();

// Wall-clock and processor time, in seconds, from arbitrary origins.
double now_real();
double now_cpu();
