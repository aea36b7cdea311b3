#pragma once
// A slot's mix, output level and input trim when nothing says otherwise: a
// new effect, and a stored effect or preset that leaves them out (the stored
// form omits values at these defaults, so every reader must use the same).

namespace EffectSlotDefaults {

inline constexpr float kMix = 0.5f;
inline constexpr float kOutputLevel = 1.0f;
inline constexpr float kInputTrim = 1.0f;

} // namespace EffectSlotDefaults
