#pragma once
// Counts the bytes the process holds from the C heap (every malloc, calloc, realloc and aligned
// allocation, of every thread) and the most it held since the last ResetAllocationPeak. Only a test
// program that compiles AllocationPeak.cpp among its sources counts: it takes the place of the C
// library's allocation functions, whose own forms it calls.
#include <cstdint>

// Starts a new peak at what is held now.
void ResetAllocationPeak();
// The most held since the last reset, above what was held at that reset, in bytes.
std::int64_t AllocationPeakAboveReset();
