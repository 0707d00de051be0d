#ifndef VORX_VECTORISED_LOOPS_H
#define VORX_VECTORISED_LOOPS_H

// For the few loops that run over every sample of a converted file: on
// x86-64 the compiler makes the function twice, for the baseline processor
// and for AVX2, and the loader picks the one the processor runs. Both give
// the same values: the loops hold integer work and single IEEE operations,
// and AVX2 alone brings no fused multiply-add that could merge two roundings.
// The sanitizers' builds keep the baseline only: the loader runs the choice
// before their run-time is set up. So they test the baseline loops, and the
// other builds the AVX2 ones where the processor has it.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VORX_SANITIZED_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer) || \
    __has_feature(undefined_behavior_sanitizer)
#define VORX_SANITIZED_BUILD 1
#endif
#endif

#if defined(__x86_64__) && defined(__ELF__) && (defined(__GNUC__) || defined(__clang__)) && !defined(VORX_SANITIZED_BUILD)
#define VORX_VECTORISED_LOOP __attribute__((target_clones("avx2", "default")))
#else
#define VORX_VECTORISED_LOOP
#endif

#endif
