#pragma once

namespace VFoundation {

// Exchanges two variables through T's own copy and assignment, so reference
// counts and capacity limits of the type apply as in any assignment.
template <typename T>
void SwapVariables(T& first, T& second)
{
    T temporary(first);
    first = second;
    second = temporary;
}

} // namespace VFoundation
