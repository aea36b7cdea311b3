#pragma once
// Easing curves for showing and removing dialogs: both map 0..1 onto 0..1,
// rise monotonically and meet the straight line only at the ends. Input
// outside 0..1 is clamped. Any thread.

namespace VCtrl {

class AnimationCurves
{
public:
    // Starts slowly and ends fast.
    static float Exponential(float t);
    // Starts fast and settles slowly; the inverse of Exponential.
    static float Logarithmic(float t);
};

} // namespace VCtrl
