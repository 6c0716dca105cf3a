// Whether this test program was built with a sanitizer. Timing bounds set
// for a normal build mean little there (ThreadSanitizer slows every memory
// access several times, unevenly); tests loosen or skip them and say so.
#pragma once

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define PL_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define PL_TEST_SANITIZED 1
#endif
#endif

namespace pl::test {

#if defined(PL_TEST_SANITIZED)
inline constexpr bool kUnderSanitizer = true;
#else
inline constexpr bool kUnderSanitizer = false;
#endif

// What a time bound is multiplied by: ten times looser under a sanitizer,
// still far below what the quadratic or stalled behaviour the bound guards
// against takes there.
inline constexpr int kTimingScale = kUnderSanitizer ? 10 : 1;

}  // namespace pl::test
