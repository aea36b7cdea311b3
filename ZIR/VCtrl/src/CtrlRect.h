#pragma once
// A rectangle of the control tree: origin and size in the parent's space.

namespace VCtrl {

template <class T>
struct TRect
{
    T x = 0;
    T y = 0;
    T width = 0;
    T height = 0;

    TRect() = default;
    TRect(T x_, T y_, T width_, T height_) : x(x_), y(y_), width(width_), height(height_) {}
    bool operator==(const TRect& other) const = default;
};

} // namespace VCtrl
