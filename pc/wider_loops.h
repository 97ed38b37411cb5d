// WIDER_WHERE_THE_PROCESSOR_HAS_IT before a function with a loop over samples compiles it three
// times on x86-64: for any processor, for one with AVX2 (eight lanes at once) and for one with
// AVX-512 as well (sixteen, and fewer steps to move lanes and to convert them); the program
// takes the one its processor runs at load time. Each version computes the same numbers. A
// ThreadSanitizer build takes the one version for any processor: the sanitizer instruments the
// function that chooses, and the loader calls it before the sanitizer is set up. Elsewhere (no
// ELF loader to choose, another processor) the macro is empty.
#ifndef WAVOR_WIDER_LOOPS_H
#define WAVOR_WIDER_LOOPS_H

#if defined(__SANITIZE_THREAD__)
#define ONE_VERSION_OF_THE_SAMPLE_LOOPS
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ONE_VERSION_OF_THE_SAMPLE_LOOPS
#endif
#endif
#if defined(__x86_64__) && defined(__ELF__) && defined(__has_attribute) && \
    !defined(ONE_VERSION_OF_THE_SAMPLE_LOOPS)
#if __has_attribute(target_clones)
#define WIDER_WHERE_THE_PROCESSOR_HAS_IT \
    __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#endif
#endif
#ifndef WIDER_WHERE_THE_PROCESSOR_HAS_IT
#define WIDER_WHERE_THE_PROCESSOR_HAS_IT
#endif

#endif
