#pragma once
// Skin tests' two steps: a panel read from a skin file, and a child of it
// by name and class.

#include "CtrlPanel.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace VCtrl::TestSupport {

// The skin's controls below a fresh panel; a file that does not load fails
// the test.
inline VFoundation::VObjectRef<CtrlPanel> LoadSkinPanel(const std::string& path)
{
    VFoundation::VObjectRef<CtrlPanel> panel = CtrlPanel::NewTyped();
    EXPECT_TRUE(panel->InitializeSkinFromXMLDefinitionFileNamed(VFoundation::SString(path), false, false, false, false));
    return panel;
}

// Throws when the panel has no direct child of that name and class.
template <class T>
T& SkinChild(CtrlPanel& panel, const char* name)
{
    auto* control = dynamic_cast<T*>(panel.GetChildWithName(VFoundation::SString(name), false));
    if (!control) throw std::runtime_error(std::string("no ") + name);
    return *control;
}

} // namespace VCtrl::TestSupport
