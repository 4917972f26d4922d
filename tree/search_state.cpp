// The per-thread search records.

#include "search_state.h"

// Defines the per-thread record arrays, indexed by thread number, and the range checks for depths
// and heights.
search_info_t SearchInfo[MaxThreads];
search_root_t SearchRoot[MaxThreads];
search_current_t SearchCurrent[MaxThreads];
search_best_t SearchBest[MaxThreads][MultiPVMax];

bool depth_is_ok(int depth) { return depth >= -127 && depth < DepthMax; }
bool height_is_ok(int height) { return height >= 0 && height < HeightMax; }
