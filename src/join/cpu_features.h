// What the processor offers beyond the base instruction set, asked once with cpuid.
#pragma once

// The SHA extensions (SHA-1 and SHA-256 rounds) with the SSSE3 and SSE4.1 shuffles and blends
// their code needs.
bool cpuHasShaExtensions();
// SSSE3's vector shuffles.
bool cpuHasSsse3();
// BMI2's rotations that leave their source alone.
bool cpuHasBmi2();
