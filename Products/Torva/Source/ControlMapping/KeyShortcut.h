#pragma once
// One record of the key table: a key with the exact modifiers that must be
// held, and the command it runs.

#include "KeyboardAccelerator.h"

#include <cstdint>

struct KeyShortcut
{
    KeyboardAccelerator::MenuItems m_command;
    // VCtrl key numbering (VKeyCodes.h).
    int32_t m_keyCode;
    // 0 or 1 each, in this order.
    uint8_t m_shift;
    uint8_t m_control;
    uint8_t m_option;
    uint8_t m_commandKey;

    // The key code is the same and each of the four flags equals its bit of
    // the modifier word; the word's other bits do not count.
    bool Matches(int32_t keyCode, int32_t modifiers) const noexcept;
};
