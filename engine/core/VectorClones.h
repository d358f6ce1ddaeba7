// Functions whose loops the compiler turns into vector code: marked with
// QUOR_VECTOR_CLONES they are built twice, for the wider vector unit of newer
// x86-64 processors and for the base instruction set, and each call goes to
// the one the processor in use runs (chosen once, when the program loads).
// Both are built from the same source, so their results are the same.
#pragma once

#if defined(__GNUC__) && defined(__x86_64__) && defined(__linux__)
#define QUOR_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define QUOR_VECTOR_CLONES
#endif
