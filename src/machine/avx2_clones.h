#pragma once

// A loop worth a second compile for AVX2, chosen when the program loads where the processor has
// it. Only x86 has that choice: elsewhere (the page's WebAssembly) the plain form alone is built,
// and so it is where the build asks for no load-time choice (ZORVAN_NO_IFUNC, for
// ThreadSanitizer, whose run time starts after such choices are made).
#if (defined(__x86_64__) || defined(__i386__)) && !defined(ZORVAN_NO_IFUNC)
#define ZORVAN_AVX2_CLONES [[gnu::target_clones("avx2", "default")]]
#else
#define ZORVAN_AVX2_CLONES
#endif
