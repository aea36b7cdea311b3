#pragma once
// A scripted key stream for one of our text fields, without X: each key is
// pressed and released as the host view would hand it over, by keysym, the
// text it types and the toolkit's modifier bits. FieldLog hears the field's
// events (and the popup box's handlers, in the order they run), and
// MemoryClipboard stands for the X selections.
//
//     FieldDriver drive(*field);
//     drive.Type("abc");
//     drive.Tap(XK_Left, CtrlEvent::kShift);
//     drive.Tap(XK_c, CtrlEvent::kCommand);

#include "CtrlEvent.h"
#include "ICtrlListener.h"
#include "Torva2_EditBox.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace VCtrl {
class CtrlPopupEditBox;
}

namespace VCtrl::TestSupport {

class FieldDriver
{
public:
    explicit FieldDriver(Torva2_TextField& field) : m_field(field) {}

    void Press(uint32_t keysym, int modifiers = 0, std::string_view text = {});
    void Release(uint32_t keysym, int modifiers = 0, std::string_view text = {});
    // Press and release.
    void Tap(uint32_t keysym, int modifiers = 0, std::string_view text = {});
    // Each character of the UTF-8 text as its own key.
    void Type(std::string_view utf8);

private:
    Torva2_TextField& m_field;
};

// "value <text>", "focus <text>", "char <code>", "tab <text>"; the popup
// box's handlers log "box value" and so on before the listener.
class FieldLog : public ICtrlListener
{
public:
    void HandleControlEvent(const CtrlEvent& event) override;
    // The popup box's handlers for the four events, logging into this.
    void HandleOn(CtrlPopupEditBox& box);
    static std::string Line(const CtrlEvent& event, const char* prefix);

    std::vector<std::string> lines;
};

class MemoryClipboard : public FieldClipboard
{
public:
    MemoryClipboard() { Torva2_TextField::SetClipboard(this); }
    ~MemoryClipboard() override { Torva2_TextField::SetClipboard(nullptr); }
    MemoryClipboard(const MemoryClipboard&) = delete;
    MemoryClipboard& operator=(const MemoryClipboard&) = delete;

    bool SetClipboardText(const std::string& text) override
    {
        clipboard = text;
        ++clipboardSets;
        return true;
    }
    std::optional<std::string> GetClipboardText() override { return clipboard; }
    void SetPrimaryText(const std::string& text) override
    {
        primary = text;
        ++primarySets;
    }

    std::optional<std::string> clipboard;
    std::optional<std::string> primary;
    int clipboardSets = 0;
    int primarySets = 0;
};

} // namespace VCtrl::TestSupport
