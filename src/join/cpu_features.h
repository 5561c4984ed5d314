// What the processor offers beyond the base instruction set, asked once with cpuid.
#pragma once

// The SHA extensions (SHA-1 and SHA-256 rounds) with the SSSE3 and SSE4.1 shuffles and blends
// their code needs.
bool cpuHasShaExtensions();
// SSSE3 for vector shuffles and BMI2 for rotations that leave their source alone.
bool cpuHasSsse3AndBmi2();
