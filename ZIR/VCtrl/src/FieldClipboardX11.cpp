/*
 * Routes the text fields' copy, paste and primary text to the X selections: a write takes
 * ownership of CLIPBOARD or PRIMARY, and a paste reads CLIPBOARD. One shared object serves the
 * fields once Install has found a display.
 */
#include "FieldClipboardX11.h"

#include "PlatformHooks.h"
#include "X11Display.h"
#include "X11Selection.h"

namespace VCtrl {

namespace X11 = VFoundation::Platform::X11;

FieldClipboardX11& FieldClipboardX11::Shared()
{
    static FieldClipboardX11 clipboard;
    return clipboard;
}

bool FieldClipboardX11::Install()
{
    if (!X11::SharedDisplay()) return false;
    // Each slot is filled only while empty, so a clipboard or hook set earlier stays.
    if (!Torva2_TextField::GetClipboard()) Torva2_TextField::SetClipboard(&Shared());
    if (!VFoundation::Platform::GetClipboardHook())
        VFoundation::Platform::SetClipboardHook(
            [](const std::string& text) { return X11::OwnSelection(X11::Selection::kClipboard, text); });
    return true;
}

bool FieldClipboardX11::SetClipboardText(const std::string& text)
{
    return X11::OwnSelection(X11::Selection::kClipboard, text);
}

std::optional<std::string> FieldClipboardX11::GetClipboardText()
{
    return X11::ReadSelection(X11::Selection::kClipboard);
}

void FieldClipboardX11::SetPrimaryText(const std::string& text) { X11::OwnSelection(X11::Selection::kPrimary, text); }

} // namespace VCtrl
