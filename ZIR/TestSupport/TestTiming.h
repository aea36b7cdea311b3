#pragma once

// Time bounds that tell "at once" from "for seconds" hold in a sanitizer
// build too, where everything runs several times slower, only when scaled.
namespace TorvaTest
{

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr int kSanitizerTimeScale = 10;
#else
inline constexpr int kSanitizerTimeScale = 1;
#endif

} // namespace TorvaTest
