#pragma once
// The randomized tables and sweeps run under the sanitizers too, with a
// third of their rounds: the sanitizer build is several times slower.

#if defined(__SANITIZE_ADDRESS__)
constexpr int kSanitizerRoundsDivisor = 3;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr int kSanitizerRoundsDivisor = 3;
#else
constexpr int kSanitizerRoundsDivisor = 1;
#endif
#else
constexpr int kSanitizerRoundsDivisor = 1;
#endif
