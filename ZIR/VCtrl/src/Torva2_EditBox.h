#pragma once
// Our own one-line text fields, laid over a root's host view while the user
// types: Torva2_EditBox and Torva2_PasswordBox, the second never showing or
// letting out what is typed. The host layer draws the shown field after the
// tree and hands it the keys and the presses; what a key does is decided in
// the order the toolkit relies on:
// - a press with Ctrl held, or of a function key (arrows, Delete, Home...),
//   first runs PerformKeyEquivalent; a press it answers YES to ends there;
// - otherwise a press without Ctrl is interpreted: a command (Return, Tab,
//   Escape, BackSpace...) goes through DoCommandBySelector, whose NO lets the
//   field perform it, and other characters are inserted; a Ctrl chord types
//   nothing;
// - a release runs KeyUp.
// Ctrl stands for Command and Alt for Option (toolkit bits 8 and 4).
// Editor thread.

#include "TRect.h"

#include "SString.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

typedef struct _cairo cairo_t;

namespace VCtrl {

class CtrlPopupEditBox;
class CtrlRoot;
class CtrlStyle;
class ICtrlListener;
class SColour;

// One key as a field takes it: the first character in the form the command
// table speaks (0xF702 left, 0xF703 right, 0xF728 forward delete, 0x7F
// backspace, 0x0D return, 0x09 tab, 0x19 back-tab, 0x1B escape...), what it
// types, the character ignoring modifiers (lower case) and the toolkit bits.
struct FieldKey
{
    uint32_t character = 0;
    std::string text;
    uint32_t unmodified = 0;
    int modifiers = 0;
};

// An X key (keysym and the UTF-8 the input method gave) as the field takes it.
FieldKey FieldKeyOf(uint32_t keysym, std::string_view text, int modifiers);

// The text the rest of the program exchanges with other programs. The X
// selections fill it; tests give their own.
class FieldClipboard
{
public:
    virtual ~FieldClipboard() = default;
    // CLIPBOARD; true when it was taken.
    virtual bool SetClipboardText(const std::string& text) = 0;
    // What CLIPBOARD holds now; nothing when it has no text.
    virtual std::optional<std::string> GetClipboardText() = 0;
    // PRIMARY follows a selection in an edit box.
    virtual void SetPrimaryText(const std::string& text) = 0;
};

class Torva2_TextField
{
public:
    // The commands of the host's field editor that the fields answer for.
    enum class Command
    {
        kMoveUp,
        kMoveDown,
        kMoveToBeginningOfLine,
        kMoveToEndOfLine,
        kMoveToBeginningOfParagraph,
        kMoveToEndOfParagraph,
        kSelectAll,
        kSelectParagraph,
        kSelectLine,
        kSelectWord,
        kDeleteForward,
        kDeleteWordForward,
        kDeleteToEndOfLine,
        kDeleteToBeginningOfLine,
        kMoveBackward,
        kMoveLeft,
        kMoveForward,
        kMoveRight,
        kDeleteBackward,
        kInsertNewline,
        kInsertTab,
        kInsertBacktab,
        kCancelOperation,
        kOther,
    };

    static constexpr int kMinimumHeight = 22;
    // The frame every field is made with, in host units.
    static TRect<int> InitialFrame() { return {500, 500, 100, 22}; }

    virtual ~Torva2_TextField();
    Torva2_TextField(const Torva2_TextField&) = delete;
    Torva2_TextField& operator=(const Torva2_TextField&) = delete;

    virtual bool IsPassword() const = 0;

    // --- Placement and look
    // Over a toolkit rectangle of the root: at least 22 high, centred on a
    // lower one; the frame in host units, y up. Nothing without a root.
    void setRect(const TRect<int>* rect);
    // Font 26 (else the default font), fill 9 and text 12 (a transparent fill
    // gives white on black), alignment 28. No style: default font, white, black.
    void setStyle(const CtrlStyle* style);
    const TRect<int>& GetFrame() const { return m_frame; }
    unsigned char GetAlignment() const { return m_alignment; } // 0 left, 1 centre, 2 right
    const SColour& GetFillColour() const;
    const SColour& GetTextColour() const;
    int GetFontSize() const { return m_fontSize; }

    // --- Text and wiring
    void setText(const VFoundation::SString& text);
    void getText(VFoundation::SString* out) const;
    void setListener(ICtrlListener* listener) { m_listener = listener; }
    ICtrlListener* GetListener() const { return m_listener; }
    void setPopupBox(CtrlPopupEditBox* box) { m_popupEditBox = box; }
    CtrlPopupEditBox* getPopupBox() const { return m_popupEditBox; }
    CtrlRoot* getRoot() const { return m_root; }
    void* GetFrameView() const { return m_frameView; }

    // --- Shown, hidden, first responder
    bool IsHidden() const { return m_hidden; }
    // Shown and first responder, all text selected.
    void Show();
    // Hidden and no longer first responder.
    void Hide();
    // Leaves its view: no popup box, no longer first responder.
    void Detach();
    bool IsFirstResponder() const { return m_firstResponder; }
    // The host's end of editing: the notice, then the field no longer
    // first responder.
    void EndEditingFromHost();
    bool IsDragging() const { return m_dragging; }
    // Leaves its view and goes; while one of its calls runs (a listener
    // removing it from inside an event), it goes when that call ends.
    void Release();
    // The field shown and editing in the view, or null.
    static Torva2_TextField* EditingIn(void* view);
    // The fields shown in the view, to draw over the tree.
    static std::vector<Torva2_TextField*> ShownIn(void* view);
    // Whether the pointer is one of the fields now living.
    static bool IsLive(const void* field);

    // --- Editing state (byte offsets on character boundaries)
    const std::string& Text() const { return m_text; }
    size_t Caret() const { return m_caret; }
    size_t Anchor() const { return m_anchor; }
    bool HasSelection() const { return m_caret != m_anchor; }
    void SelectAll();
    // Byte offsets, each moved back to a character's start.
    void SetSelectedRange(size_t anchor, size_t caret);

    // --- The host's calls
    void KeyDown(const FieldKey& key);
    bool PerformKeyEquivalent(const FieldKey& key);
    void KeyUp(const FieldKey& key);
    // YES: handled, the field performs nothing more.
    virtual bool DoCommandBySelector(Command command) = 0;
    // The host's notice that editing ended (a press elsewhere in the root,
    // the window losing the keyboard focus).
    virtual void ControlTextDidEndEditing() = 0;
    void EditingConfirmed() { CancelEditing(true); }
    // YES sends value changed, NO focus lost; editing goes on.
    void CancelEditing(bool confirm);
    // Presses and drags in the field, in root units; a press answers whether
    // it landed in the field.
    bool MouseDown(const TPoint<int>& point, int modifiers);
    void MouseDragged(const TPoint<int>& point);
    void MouseUp();
    bool ContainsRootPoint(const TPoint<int>& point) const;

    // Draws the field in host pixels into the view's buffer; viewHeight in
    // host pixels.
    void Draw(cairo_t* cr, int viewHeight);
    // The field's rectangle in host pixels, y down.
    TRect<int> PixelRect(int viewHeight) const;

    // The menus' Cut, Copy and Paste, as Ctrl+X, C and V edit (without
    // their character events); the password box gives nothing out.
    void Cut();
    void Copy();
    void Paste();

    // Not owned; null: cut and copy take nothing, paste finds nothing.
    static void SetClipboard(FieldClipboard* clipboard);
    static FieldClipboard* GetClipboard();

protected:
    Torva2_TextField(CtrlRoot* root, const TRect<int>* rect, const CtrlStyle* style);
    // Keeps the field while a call that sends events runs.
    class Busy
    {
    public:
        explicit Busy(Torva2_TextField* field);
        ~Busy();
        Busy(const Busy&) = delete;
        Busy& operator=(const Busy&) = delete;

    private:
        Torva2_TextField* m_field;
    };

    // The popup box's handler for the id first, then the listener.
    void SendEvent(uint32_t eventID, const FieldKey* key, int keyCode, ICtrlListener* listener);
    void SendLostFocusEvent();
    void SendValueChangedEvent();
    void SendNotificationForEvent(const FieldKey& key);
    void SendTabEvent(ICtrlListener* listener);
    // End of editing, sending by the popup box's setting (focus lost without one).
    void EndEditingByPopupSetting();
    virtual void ForgetPendingEnd() {}
    // What the field does when the command table answers NO.
    void Perform(Command command);
    virtual bool CanCopy() const = 0;
    virtual bool KeepsUndo() const = 0;
    virtual std::string DisplayText() const = 0;
    // Zeroes the bytes before the text goes.
    void ReplaceText(std::string text);

    ICtrlListener* m_listener = nullptr;
    CtrlPopupEditBox* m_popupEditBox = nullptr; // not retained
    CtrlRoot* m_root = nullptr;                 // not retained
    void* m_frameView = nullptr;

private:
    struct Snapshot
    {
        std::string text;
        size_t caret = 0;
        size_t anchor = 0;
    };
    enum class Edit
    {
        kTyping,
        kOther
    };
    void Undo();
    void Redo();
    void Insert(std::string_view text, Edit edit);
    void DeleteBackward();
    void DeleteForward();
    void DeleteRange(size_t from, size_t to);
    void MoveTo(size_t offset, bool extend);
    void NoteSelection();
    void Remember(Edit edit);
    void Invalidate();
    size_t OffsetAtPixel(double x) const;
    // Where the text starts in the field, in host pixels.
    double TextOrigin(double textWidth) const;

    TRect<int> m_frame = InitialFrame();
    std::string m_text;
    size_t m_caret = 0;
    size_t m_anchor = 0;
    std::vector<Snapshot> m_undo;
    std::vector<Snapshot> m_redo;
    bool m_typingRun = false;
    bool m_hidden = false;
    bool m_firstResponder = false;
    bool m_dragging = false;
    int m_busy = 0;
    int m_keyModifiers = 0; // of the last key pressed
    bool m_doomed = false;
    double m_scroll = 0.0; // host pixels the text is moved left by
    struct Look;
    std::unique_ptr<Look> m_look;
    unsigned char m_alignment = 1;
    int m_fontSize = 12;
};

class Torva2_EditBox : public Torva2_TextField
{
public:
    Torva2_EditBox(CtrlRoot* root, const TRect<int>* rect, const CtrlStyle* style);
    bool IsPassword() const override { return false; }
    bool DoCommandBySelector(Command command) override;
    void ControlTextDidEndEditing() override;
    bool BlocksNextEndEdit() const { return m_blockNextEndEdit; }

protected:
    bool CanCopy() const override { return true; }
    bool KeepsUndo() const override { return true; }
    std::string DisplayText() const override { return Text(); }
    void ForgetPendingEnd() override { m_blockNextEndEdit = false; }

private:
    bool m_blockNextEndEdit = false;
};

class Torva2_PasswordBox : public Torva2_TextField
{
public:
    Torva2_PasswordBox(CtrlRoot* root, const TRect<int>* rect, const CtrlStyle* style);
    bool IsPassword() const override { return true; }
    bool DoCommandBySelector(Command command) override;
    void ControlTextDidEndEditing() override;

protected:
    // Nothing of the text leaves the field but through its events.
    bool CanCopy() const override { return false; }
    bool KeepsUndo() const override { return false; }
    // One bullet per character.
    std::string DisplayText() const override;
};

} // namespace VCtrl
