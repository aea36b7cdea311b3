#pragma once
// The envelope's stage counter over a stretch of samples where only the
// count moves (hold and sustain): the same float sums the sample-by-sample
// loop makes, without their chain of dependent additions where the sums
// are known to step by one fixed amount. Audio thread.

namespace EnvelopeCounter {

// Steps counter by step at most n times as the loop
//     for (...) { reached = counter >= end; counter += step; if (reached)
//     break; }
// does, with the same bits; returns the steps taken. An end that is not a
// number is never reached.
unsigned Advance(float &counter, float step, float end, unsigned n,
                 bool &reached) noexcept;

} // namespace EnvelopeCounter
