// Replaces the global allocation of the test program, so that a test can make one allocation
// of another thread (the join worker's) fail as it would when memory runs out.
#pragma once

// The allocation numbered `index` (from 0) that a thread other than the calling one makes from
// now on throws std::bad_alloc; every other allocation goes through.
void failAllocationOfOtherThreads(long index);
// No allocation fails any more. True when the one chosen had been made (and failed).
bool stopFailingAllocations();
