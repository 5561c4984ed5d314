// What the processor offers beyond the base instruction set, asked once with cpuid.
#pragma once

// A 32-bit thread of Windows may start with its stack aligned to 4 bytes only, and GCC does not
// realign the frame of every function that keeps vector values there: the vector code's entry
// points realign it themselves.
#if defined(__i386__)
#define VECTOR_ENTRY __attribute__((force_align_arg_pointer))
#else
#define VECTOR_ENTRY
#endif

// The SHA extensions (SHA-1 and SHA-256 rounds) with the SSSE3 and SSE4.1 shuffles and blends
// their code needs.
bool cpuHasShaExtensions();
// SSSE3's vector shuffles.
bool cpuHasSsse3();
// BMI2's rotations that leave their source alone.
bool cpuHasBmi2();
// AVX2's 256-bit integer instructions, with the system saving their registers.
bool cpuHasAvx2();
// AVX-512VL's instructions on 128- and 256-bit registers, with the system saving the AVX-512
// state.
bool cpuHasAvx512Vl();
