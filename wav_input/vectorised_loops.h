#ifndef VORX_VECTORISED_LOOPS_H
#define VORX_VECTORISED_LOOPS_H

// For the few loops that run over every sample of a converted file: on
// x86-64 the compiler makes the function twice, for the baseline processor
// and for AVX2, and the loader picks the one the processor runs. Both give
// the same values: the loops hold integer work and single IEEE operations,
// and AVX2 alone brings no fused multiply-add that could merge two roundings.
#if defined(__x86_64__) && defined(__ELF__) && (defined(__GNUC__) || defined(__clang__))
#define VORX_VECTORISED_LOOP __attribute__((target_clones("avx2", "default")))
#else
#define VORX_VECTORISED_LOOP
#endif

#endif
