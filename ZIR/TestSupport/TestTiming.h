#pragma once

#include <chrono>
#include <ctime>

// Time bounds that tell "at once" from "for seconds" hold in a sanitizer
// build too, where everything runs several times slower, only when scaled.
namespace TorvaTest
{

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr int kSanitizerTimeScale = 10;
#else
inline constexpr int kSanitizerTimeScale = 1;
#endif

// The calling thread's processor time: bounds on how much work a call does
// hold on a machine that runs many tests at once, where wall time does not.
struct ThreadCpuClock
{
    using duration = std::chrono::nanoseconds;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<ThreadCpuClock>;
    static constexpr bool is_steady = true;

    static time_point now() noexcept
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return time_point(duration(static_cast<rep>(t.tv_sec) * 1000000000 + t.tv_nsec));
    }
};

} // namespace TorvaTest
