/*
 * Tests a key press against one key row: the key code must be equal and the four modifiers held
 * exactly as stored.
 */
#include "KeyShortcut.h"

#include "VKeyCodes.h"

bool KeyShortcut::Matches(int32_t keyCode, int32_t modifiers) const noexcept
{
    const auto held = [modifiers](int32_t bit) -> uint8_t { return (modifiers & bit) != 0 ? 1 : 0; };
    return keyCode == m_keyCode && m_shift == held(VCtrl::kModifierShift) &&
           m_control == held(VCtrl::kModifierControl) && m_option == held(VCtrl::kModifierOption) &&
           m_commandKey == held(VCtrl::kModifierCommand);
}
