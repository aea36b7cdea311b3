#pragma once
// The text fields' clipboard on X: CLIPBOARD and PRIMARY through the
// selections of the shared connection. Install also fills the program's
// clipboard hook, so any part of it can copy text. Editor thread.

#include "Torva2_EditBox.h"

namespace VCtrl {

class FieldClipboardX11 : public FieldClipboard
{
public:
    static FieldClipboardX11& Shared();
    // The fields' clipboard and the program's clipboard hook, when neither
    // is set yet; false without a display.
    static bool Install();

    bool SetClipboardText(const std::string& text) override;
    std::optional<std::string> GetClipboardText() override;
    void SetPrimaryText(const std::string& text) override;
};

} // namespace VCtrl
