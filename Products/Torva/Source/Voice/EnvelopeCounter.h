#pragma once
// The envelope's stage counter over a stretch of samples where only the
// count moves (hold and sustain): the same float sums the sample-by-sample
// loop makes, without their chain of dependent additions where the sums
// are known to step by one fixed amount. Audio thread.

#include <bit>
#include <cstdint>

namespace EnvelopeCounter {

// Steps counter by step at most n times as the loop
//     for (...) { reached = counter >= end; counter += step; if (reached)
//     break; }
// does, with the same bits; returns the steps taken. An end that is not a
// number is never reached.
unsigned Advance(float &counter, float step, float end, unsigned n,
                 bool &reached) noexcept;

// What the steps ahead of a count are known to be: from the count's bits
// `from`, under step and end of these bits, each of the next `plain` steps
// adds `units` to the bits, stays in the count's binade and starts below
// the end.
struct Run {
  uint32_t from = 0;
  uint32_t stepBits = 0;
  uint32_t endBits = 0;
  uint32_t units = 0;
  unsigned plain = 0;
};

// Advance where run does not hold, and run made anew for the next call.
// Audio thread.
unsigned AdvanceAndLookAhead(float &counter, float step, float end, unsigned n,
                             bool &reached, Run &run) noexcept;

// Advance, taken from run where it holds (one addition checks its units
// under the rounding in force), and run made anew for the next call. Inline:
// most held blocks of a note take the run, and a call costs more than it.
// Audio thread.
inline unsigned Advance(float &counter, float step, float end, unsigned n,
                        bool &reached, Run &run) noexcept {
  const auto bits = std::bit_cast<uint32_t>(counter);
  if (n > 0 && run.plain >= n && bits == run.from &&
      std::bit_cast<uint32_t>(step) == run.stepBits &&
      std::bit_cast<uint32_t>(end) == run.endBits &&
      std::bit_cast<uint32_t>(counter + step) == bits + run.units) {
    reached = false;
    run.from = bits + n * run.units;
    run.plain -= n;
    counter = std::bit_cast<float>(run.from);
    return n;
  }
  return AdvanceAndLookAhead(counter, step, end, n, reached, run);
}

} // namespace EnvelopeCounter
