#pragma once
// The easing curves of animations, from the linear progress t in 0..1. Any
// thread.

namespace VCtrl {

class AnimationCurves
{
public:
    // t.
    static float Linear(float t);
    // t to the power 10: starts very slowly and ends fast.
    static float Logarithmic(float t);
    // 1 - e^(-5t) up to t = 0.98 and t itself above: starts fast and settles.
    // Not monotonic: it steps back by about 0.0126 just after 0.98.
    static float Exponential(float t);
};

} // namespace VCtrl
