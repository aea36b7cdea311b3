#pragma once
// Skin keys of the value controls: one call for both directions, a number
// written against its default (so an unchanged one is dropped) and a key
// missing on restore giving the default. Floats keep 16 digits.

#include "Ctrl.h"
#include "SerializationNode.h"

#include <cmath>
#include <type_traits>

namespace VCtrl::ValueKeys {

template <class T>
void Serialize(VFoundation::SerializationNode& node, const char* key, T& value,
               VFoundation::ESerializationMode mode, T defaultValue)
{
    const VFoundation::SString name(key);
    if (mode == VFoundation::ISerializable::kSerializeStore)
    {
        if constexpr (std::is_floating_point_v<T>)
            node.SetAttribute(name, value, defaultValue, 16);
        else
            node.SetAttribute(name, value, defaultValue);
        return;
    }
    if constexpr (std::is_same_v<T, bool>)
    {
        value = defaultValue;
        node.GetAttributeIfExists(name, value);
    }
    else
    {
        value = node.HasAttributeNamed(name) ? node.GetAttribute<T>(name) : defaultValue;
    }
}

// Half away from zero, as the drawings place their pixels.
inline int Round(float v) { return static_cast<int>(std::lround(v)); }

inline float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// Shift alone among Shift, Control, Option and Command.
inline bool IsFine(int modifiers) { return (modifiers & 0xF) == 1; }

// The sliders' drag divisor: 1, or a tenth of the style's macro scalar
// (20 by default) with Shift alone.
inline float SliderDragDivisor(const Ctrl& control, int modifiers)
{
    if (!IsFine(modifiers)) return 1.0f;
    const VFoundation::VObjectRef<CtrlStyle> style = control.GetEffectiveStyle();
    return (style ? style->GetFloatAttribute(CtrlStyle::realMacroValueScalar) : 200.0f) * 0.1f;
}

} // namespace VCtrl::ValueKeys
