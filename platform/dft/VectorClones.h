// STARFILTER_VECTOR_CLONES: compile a hot loop for the widest vector unit present as well as for
// the baseline. Each such loop runs the same operations in the same order on every lane in every
// clone, so its results do not depend on which clone runs.

#ifndef STARFILTER_PLATFORM_DFT_VECTORCLONES_H
#define STARFILTER_PLATFORM_DFT_VECTORCLONES_H

#if defined(__x86_64__) && defined(__has_attribute)
#if __has_attribute(target_clones)
#define STARFILTER_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#endif
#endif
#ifndef STARFILTER_VECTOR_CLONES
#define STARFILTER_VECTOR_CLONES
#endif

#endif  // STARFILTER_PLATFORM_DFT_VECTORCLONES_H
