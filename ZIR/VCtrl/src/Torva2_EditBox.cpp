/*
 * Implements a single-line text field drawn with cairo and Pango inside a host view, in a plain
 * and a password form. The text is UTF-8, and caret and anchor are byte offsets into it. A key
 * becomes a FieldKey and goes to KeyDown, which tries PerformKeyEquivalent, then the box's
 * DoCommandBySelector, and lets Perform do what that declines. Edits end in ReplaceText, while
 * commits and cancels leave through SendEvent. Event handlers may release the field in the middle
 * of a call, so the methods around them hold a Busy, which delays the deletion.
 */
#include "Torva2_EditBox.h"

#include "CocoaConvert.h"
#include "CtrlEvent.h"
#include "CtrlPopupEditBox.h"
#include "CtrlRoot.h"
#include "CtrlStyle.h"
#include "ICtrlListener.h"
#include "PlatformText.h"
#include "SColour.h"
#include "VFont.h"

#include <X11/keysym.h>
#include <cairo.h>
#include <pango/pango.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace VCtrl {

namespace {

namespace P = VFoundation::Platform;

// Codes for keys that produce no character. They lie between 0xF700 and 0xF8FF, the range KeyDown
// tests to recognise function keys.
constexpr uint32_t kUpArrow = 0xF700;
constexpr uint32_t kDownArrow = 0xF701;
constexpr uint32_t kLeftArrow = 0xF702;
constexpr uint32_t kRightArrow = 0xF703;
constexpr uint32_t kDeleteFunction = 0xF728;
constexpr uint32_t kHome = 0xF729;
constexpr uint32_t kEnd = 0xF72B;
constexpr uint32_t kClearLine = 0xF73E;
constexpr uint32_t kBackspace = 0x08;
// The Backspace key arrives as this code, since FieldKeyOf maps XK_BackSpace to it. KeyDown takes
// both this and kBackspace as deleting backward.
constexpr uint32_t kDelete = 0x7F;

// Shared by all fields and not owned here. While it is null, cutting, copying and pasting do
// nothing.
FieldClipboard* g_clipboard = nullptr;
// Holds each field from construction to destruction, in creation order. The list does not own
// them: the destructor takes its own pointer out.
std::vector<Torva2_TextField*> g_fields;

// In UTF-8 the bytes after a character's first have the form 10xxxxxx, so the top two bits tell
// them from a character's start.
bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Steps over one byte, then over the continuation bytes behind it. In the bytes 61 C3 A9 62,
// offset 1 gives 3. At or past the end the result is the size.
size_t NextBoundary(const std::string& text, size_t offset)
{
    if (offset >= text.size()) return text.size();
    ++offset;
    while (offset < text.size() && IsContinuation(static_cast<unsigned char>(text[offset]))) ++offset;
    return offset;
}

// The reverse step: in the bytes 61 C3 A9 62, offset 3 gives 1. Offset 0 stays 0, so deleting
// backward at the start yields an empty range.
size_t PreviousBoundary(const std::string& text, size_t offset)
{
    if (offset == 0) return 0;
    --offset;
    while (offset > 0 && IsContinuation(static_cast<unsigned char>(text[offset]))) --offset;
    return offset;
}

// Reads one code point without checking its form. Bytes missing at the end count as 0, and an
// offset at the end gives 0. C3 A9 gives (3 << 6) | 0x29, which is 0xE9.
uint32_t DecodeAt(std::string_view text, size_t offset)
{
    if (offset >= text.size()) return 0;
    const auto b = [&](size_t i) { return offset + i < text.size() ? static_cast<unsigned char>(text[offset + i]) : 0u; };
    const unsigned c = b(0);
    if (c < 0x80) return c;
    if ((c & 0xE0) == 0xC0) return ((c & 0x1F) << 6) | (b(1) & 0x3F);
    if ((c & 0xF0) == 0xE0) return ((c & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    return ((c & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
}

// Everything beyond ASCII counts as part of a word, so an accented letter does not stop a word
// jump, but neither does a non-ASCII punctuation mark.
bool IsWordCharacter(uint32_t c)
{
    return c >= 0x80 || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// Counts the character starts before byteOffset. Paired with OffsetOfCharacter it carries a
// position between the real and the displayed text, whose characters may differ in byte length.
size_t CharacterCount(const std::string& text, size_t byteOffset)
{
    size_t count = 0;
    for (size_t i = 0; i < byteOffset && i < text.size(); ++i)
        if (!IsContinuation(static_cast<unsigned char>(text[i]))) ++count;
    return count;
}

// An index past the last character gives the size of the text.
size_t OffsetOfCharacter(const std::string& text, size_t index)
{
    size_t offset = 0;
    for (size_t i = 0; i < index && offset < text.size(); ++i) offset = NextBoundary(text, offset);
    return offset;
}

// Valid UTF-8 only: the layout refuses anything else, and a field must
// never split a character.
std::string ValidUtf8(std::string_view text)
{
    std::string out;
    const char* end = nullptr;
    const char* data = text.data();
    size_t left = text.size();
    while (left > 0)
    {
        // On failure `end` points at the first bad byte. The good part before it is kept, that one
        // byte is skipped and the check resumes behind it. As a length is passed, an embedded null
        // byte also counts as bad and is dropped.
        if (g_utf8_validate(data, static_cast<gssize>(left), &end))
        {
            out.append(data, left);
            break;
        }
        out.append(data, static_cast<size_t>(end - data));
        left -= static_cast<size_t>(end - data) + 1;
        data = end + 1;
    }
    // Control characters do not belong in a one-line field.
    std::erase_if(out, [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
    return out;
}

void Zero(std::string& text)
{
    // explicit_bzero is used because a compiler may remove an ordinary memset on memory that is
    // not read again. It covers size() bytes, so it has to run before clear().
    if (!text.empty()) explicit_bzero(text.data(), text.size());
    text.clear();
}

struct LayoutDeleter
{
    void operator()(PangoLayout* layout) const { g_object_unref(layout); }
};
struct ContextDeleter
{
    void operator()(PangoContext* context) const { g_object_unref(context); }
};

} // namespace

// What Draw and MakeLine need from a style. The constructor and setStyle fall back to a default
// VFont, so the font is set before any drawing.
struct Torva2_TextField::Look
{
    SColour fill{255, 255, 255, 255};
    SColour text{0, 0, 0, 255};
    VFoundation::VObjectRef<VFont> font;
};

// Translates an X11 keysym and its text into the codes the field works with. Named keys return
// early without text, so KeyDown sees them as commands and not as something to insert.
FieldKey FieldKeyOf(uint32_t keysym, std::string_view text, int modifiers)
{
    FieldKey key;
    key.modifiers = modifiers;
    switch (keysym)
    {
    case XK_Left:
    case XK_KP_Left: key.character = kLeftArrow; break;
    case XK_Right:
    case XK_KP_Right: key.character = kRightArrow; break;
    case XK_Up:
    case XK_KP_Up: key.character = kUpArrow; break;
    case XK_Down:
    case XK_KP_Down: key.character = kDownArrow; break;
    case XK_Delete:
    case XK_KP_Delete: key.character = kDeleteFunction; break;
    case XK_Home:
    case XK_KP_Home: key.character = kHome; break;
    case XK_End:
    case XK_KP_End: key.character = kEnd; break;
    case XK_BackSpace: key.character = kDelete; break;
    case XK_Return: key.character = 0x0D; break;
    case XK_KP_Enter: key.character = 0x03; break;
    case XK_Linefeed: key.character = 0x0A; break;
    case XK_Tab: key.character = 0x09; break;
    case XK_ISO_Left_Tab: key.character = 0x19; break;
    case XK_Escape: key.character = 0x1B; break;
    default: break;
    }
    if (key.character != 0)
    {
        key.unmodified = key.character;
        return key;
    }
    // With Ctrl the characters are the key's own, as Command leaves them.
    const bool latin = keysym >= 0x20 && keysym <= 0x7E;
    // With Ctrl held the text can be a control character, so the keysym is used instead: from 0x20
    // to 0x7E keysyms equal ASCII.
    if ((modifiers & CtrlEvent::kCommand) && latin)
        key.character = keysym;
    else if (!text.empty())
        key.character = DecodeAt(text, 0);
    else if (latin)
        key.character = keysym;
    // Left empty with Ctrl, so a shortcut carries nothing that could be typed into the field.
    if (!(modifiers & CtrlEvent::kCommand)) key.text = ValidUtf8(text);
    // Lower case lets a shortcut match with Shift too: Ctrl+Shift+V has the character 'V' but is
    // compared as 'v'.
    key.unmodified = latin ? static_cast<uint32_t>(std::tolower(static_cast<int>(keysym))) : key.character;
    return key;
}

Torva2_TextField::Torva2_TextField(CtrlRoot* root, const TRect<int>* rect, const CtrlStyle* style)
    : m_root(root), m_frameView(root ? root->GetHostView() : nullptr), m_look(std::make_unique<Look>())
{
    // Registered even without a root or a host view. Such a field counts as live, but no view
    // finds it because its m_frameView is null.
    g_fields.push_back(this);
    m_look->font = VFoundation::MakeRef<VFont>();
    if (m_root && m_frameView)
    {
        setStyle(style);
        setRect(rect);
    }
}

Torva2_TextField::~Torva2_TextField()
{
    // From here on IsLive is false for this address.
    std::erase(g_fields, this);
    Zero(m_text);
}

void Torva2_TextField::SetClipboard(FieldClipboard* clipboard) { g_clipboard = clipboard; }

FieldClipboard* Torva2_TextField::GetClipboard() { return g_clipboard; }

Torva2_TextField* Torva2_TextField::EditingIn(void* view)
{
    if (!view) return nullptr;
    // Hidden and detached fields are passed over. With several candidates the one created first
    // wins.
    for (Torva2_TextField* field : g_fields)
        if (field->m_frameView == view && !field->m_hidden && field->m_firstResponder) return field;
    return nullptr;
}

bool Torva2_TextField::IsLive(const void* field)
{
    // Compares addresses and never reads through the pointer, so it may be called with a pointer
    // to a deleted field. A new field at the same address would count as live.
    return std::find(g_fields.begin(), g_fields.end(), field) != g_fields.end();
}

std::vector<Torva2_TextField*> Torva2_TextField::ShownIn(void* view)
{
    std::vector<Torva2_TextField*> shown;
    if (!view) return shown;
    for (Torva2_TextField* field : g_fields)
        if (field->m_frameView == view && !field->m_hidden) shown.push_back(field);
    return shown;
}

// --- Placement and look

void Torva2_TextField::setRect(const TRect<int>* rect)
{
    if (!rect || !m_root) return;
    // Marks the old place for redrawing; the call at the end marks the new one. Without both, a
    // moved field would leave its old picture behind.
    Invalidate();
    const int h = std::max(rect->height, kMinimumHeight);
    // A rectangle that is too low grows around its middle: half of the missing height goes above
    // it, rounded down.
    const int y = rect->height < kMinimumHeight ? rect->y - (kMinimumHeight - rect->height) / 2 : rect->y;
    const float s = m_root->GetScalingFactor();
    const int H = m_root->Height();
    // The given rectangle measures y from the top in root units, the stored frame from the bottom
    // in pixels. With H 400, h 20, y 100 and scale 2, the frame's y is (400 - 20 - 100) * 2 = 560.
    m_frame = TRect<int>(static_cast<int>(static_cast<float>(rect->x) * s), static_cast<int>(static_cast<float>(H - h - y) * s),
                         static_cast<int>(static_cast<float>(rect->width) * s), static_cast<int>(static_cast<float>(h) * s));
    Invalidate();
}

void Torva2_TextField::setStyle(const CtrlStyle* style)
{
    // No style means the default font with black on white. The alignment keeps its earlier value.
    if (!style)
    {
        m_look->font = VFoundation::MakeRef<VFont>();
        m_fontSize = m_look->font->GetSize();
        m_look->fill = SColour(255, 255, 255, 255);
        m_look->text = SColour(0, 0, 0, 255);
        Invalidate();
        return;
    }
    VFoundation::VObjectRef<VFont> font = style->HasAttribute(CtrlStyle::font) ? style->GetFontAttribute(CtrlStyle::font) : nullptr;
    m_look->font = font ? font : VFoundation::MakeRef<VFont>();
    m_fontSize = m_look->font->GetSize();
    SColour fill = style->GetColourAttribute(CtrlStyle::colFill);
    SColour text = style->GetColourAttribute(CtrlStyle::colText);
    // A fully transparent fill makes both colours fall back to black on white, the style's own
    // text colour included, so the pair stays readable.
    if (fill.iAlpha() == 0)
    {
        fill = SColour(255, 255, 255, 255);
        text = SColour(0, 0, 0, 255);
    }
    m_look->fill = fill;
    m_look->text = text;
    const unsigned char align = style->GetEnumAttribute(CtrlStyle::enumTextHorizontalAlign);
    // TextOrigin reads 0 as left, 2 as right and the rest as centred. A value above 2 leaves the
    // alignment as it was.
    if (align <= 2) m_alignment = align;
    Invalidate();
}

const SColour& Torva2_TextField::GetFillColour() const { return m_look->fill; }

const SColour& Torva2_TextField::GetTextColour() const { return m_look->text; }

// --- Text and state

void Torva2_TextField::ReplaceText(std::string text)
{
    // The old characters are overwritten first, since the assignment below may free their buffer
    // without clearing it.
    Zero(m_text);
    m_text = std::move(text);
    // The clamp keeps the offsets in range but may land inside a character. Callers that put in
    // new text therefore set both offsets afterwards; callers that empty the field end at 0.
    m_caret = std::min(m_caret, m_text.size());
    m_anchor = std::min(m_anchor, m_text.size());
    Invalidate();
}

void Torva2_TextField::setText(const VFoundation::SString& text)
{
    ReplaceText(ValidUtf8(text.StdString()));
    m_caret = m_anchor = m_text.size();
    // The history belongs to the former text: its snapshots would bring that text back, with
    // offsets made for it.
    m_undo.clear();
    m_redo.clear();
    m_typingRun = false;
}

void Torva2_TextField::getText(VFoundation::SString* out) const
{
    if (out) *out = VFoundation::SString(m_text);
}

void Torva2_TextField::Show()
{
    // A new edit: an end of editing left pending by the last one's Return
    // must not swallow this one's.
    ForgetPendingEnd();
    m_hidden = false;
    m_firstResponder = true;
    m_scroll = 0.0;
    // The whole text is selected, so the first typed character replaces it.
    SelectAll();
    Invalidate();
}

void Torva2_TextField::Hide()
{
    m_firstResponder = false;
    m_dragging = false;
    Invalidate();
    m_hidden = true;
    // A password is dropped as soon as its box goes out of sight, so the next Show starts empty.
    if (IsPassword()) ReplaceText(std::string());
}

void Torva2_TextField::Detach()
{
    // Has to come before m_frameView is cleared, because Invalidate does nothing without a view.
    Invalidate();
    m_popupEditBox = nullptr;
    m_firstResponder = false;
    m_dragging = false;
    m_frameView = nullptr;
}

// Ends the owner's use of the field. If one of its methods is still running further up the stack,
// the object is only marked, and the last Busy deletes it. The caller must not touch the field
// afterwards in either case.
void Torva2_TextField::Release()
{
    Detach();
    if (m_busy > 0)
        m_doomed = true;
    else
        delete this;
}

// Counts the calls in progress on the field. Nested calls each add one, so the object outlives the
// outermost of them.
Torva2_TextField::Busy::Busy(Torva2_TextField* field) : m_field(field) { ++field->m_busy; }

Torva2_TextField::Busy::~Busy()
{
    // May delete the field, so nothing may use it once the outermost Busy has gone. A method
    // called from another one is covered by its caller's Busy.
    if (--m_field->m_busy == 0 && m_field->m_doomed) delete m_field;
}

void Torva2_TextField::EndEditingFromHost()
{
    Busy busy(this);
    ControlTextDidEndEditing();
    // A handler may have released the field during the call above. It is then detached already,
    // and the Busy deletes it on return.
    if (m_doomed) return;
    m_firstResponder = false;
    m_dragging = false;
    Invalidate();
}

void Torva2_TextField::SelectAll()
{
    m_anchor = 0;
    m_caret = m_text.size();
    m_typingRun = false;
    NoteSelection();
    Invalidate();
}

void Torva2_TextField::SetSelectedRange(size_t anchor, size_t caret)
{
    // Pulls an offset inside a character back to that character's start and one past the end to
    // the end, so a later edit cannot split a character.
    const auto start = [this](size_t offset) {
        offset = std::min(offset, m_text.size());
        while (offset > 0 && offset < m_text.size() && IsContinuation(static_cast<unsigned char>(m_text[offset]))) --offset;
        return offset;
    };
    m_anchor = start(anchor);
    m_caret = start(caret);
    m_typingRun = false;
    NoteSelection();
    Invalidate();
}

void Torva2_TextField::NoteSelection()
{
    // Offers the selection as the primary text, apart from the clipboard that Copy fills. An empty
    // selection returns early and leaves the former primary text in place.
    if (!CanCopy() || !HasSelection() || !g_clipboard) return;
    const size_t from = std::min(m_caret, m_anchor), to = std::max(m_caret, m_anchor);
    g_clipboard->SetPrimaryText(m_text.substr(from, to - from));
}

// Must run before the text changes, since it stores the state to return to. A run of typing shares
// one snapshot: typing "abc" into an empty field stores only the empty text, and one Undo removes
// all three letters.
void Torva2_TextField::Remember(Edit edit)
{
    if (!KeepsUndo()) return;
    // The undone states followed from a text that this edit replaces, so they can no longer be
    // redone.
    m_redo.clear();
    if (edit == Edit::kTyping && m_typingRun) return;
    m_undo.push_back({m_text, m_caret, m_anchor});
    m_typingRun = edit == Edit::kTyping;
}

void Torva2_TextField::Undo()
{
    if (m_undo.empty()) return;
    // The present state goes to the other stack first, so Redo can return to it, selection
    // included.
    m_redo.push_back({m_text, m_caret, m_anchor});
    Snapshot s = std::move(m_undo.back());
    m_undo.pop_back();
    ReplaceText(std::move(s.text));
    // Set after ReplaceText, which clamps the offsets of the old state and does not know those of
    // the snapshot.
    m_caret = s.caret;
    m_anchor = s.anchor;
    m_typingRun = false;
}

void Torva2_TextField::Redo()
{
    if (m_redo.empty()) return;
    // Pushed directly and not through Remember, which would clear m_redo and lose the remaining
    // steps.
    m_undo.push_back({m_text, m_caret, m_anchor});
    Snapshot s = std::move(m_redo.back());
    m_redo.pop_back();
    ReplaceText(std::move(s.text));
    m_caret = s.caret;
    m_anchor = s.anchor;
    m_typingRun = false;
}

void Torva2_TextField::Insert(std::string_view text, Edit edit)
{
    const std::string clean = ValidUtf8(text);
    // Nothing to insert and nothing selected leaves the history alone. Empty text over a selection
    // does go on and deletes it.
    if (clean.empty() && !HasSelection()) return;
    Remember(edit);
    const size_t from = std::min(m_caret, m_anchor), to = std::max(m_caret, m_anchor);
    // The new text takes the place of the selection. With bytes 1 to 3 of "hello" selected,
    // inserting "XY" gives "hXYlo", and the caret lands at 1 + 2 = 3.
    std::string next = m_text.substr(0, from);
    next.append(clean).append(m_text, to, std::string::npos);
    ReplaceText(std::move(next));
    m_caret = m_anchor = from + clean.size();
}

void Torva2_TextField::DeleteRange(size_t from, size_t to)
{
    // Returns before Remember, so deleting at either end of the text adds no undo step and keeps
    // the redo steps.
    if (from >= to) return;
    Remember(Edit::kOther);
    std::string next = m_text.substr(0, from);
    next.append(m_text, to, std::string::npos);
    ReplaceText(std::move(next));
    m_caret = m_anchor = from;
}

void Torva2_TextField::DeleteBackward()
{
    if (HasSelection())
        DeleteRange(std::min(m_caret, m_anchor), std::max(m_caret, m_anchor));
    else
        DeleteRange(PreviousBoundary(m_text, m_caret), m_caret);
}

void Torva2_TextField::DeleteForward()
{
    if (HasSelection())
        DeleteRange(std::min(m_caret, m_anchor), std::max(m_caret, m_anchor));
    else
        DeleteRange(m_caret, NextBoundary(m_text, m_caret));
}

void Torva2_TextField::MoveTo(size_t offset, bool extend)
{
    // Limits the offset to the text but does not look for a character start; callers pass one from
    // the boundary functions.
    m_caret = std::min(offset, m_text.size());
    if (!extend) m_anchor = m_caret;
    // Moving the caret ends the run of typing, so what is typed at the new place gets its own undo
    // step.
    m_typingRun = false;
    if (extend) NoteSelection();
    Invalidate();
}

void Torva2_TextField::Cut()
{
    if (!CanCopy() || !HasSelection() || !g_clipboard) return;
    const size_t from = std::min(m_caret, m_anchor), to = std::max(m_caret, m_anchor);
    // Only what the clipboard took leaves the field.
    if (g_clipboard->SetClipboardText(m_text.substr(from, to - from))) DeleteRange(from, to);
}

void Torva2_TextField::Copy()
{
    if (!CanCopy() || !HasSelection() || !g_clipboard) return;
    const size_t from = std::min(m_caret, m_anchor), to = std::max(m_caret, m_anchor);
    g_clipboard->SetClipboardText(m_text.substr(from, to - from));
}

void Torva2_TextField::Paste()
{
    if (!g_clipboard) return;
    std::optional<std::string> text = g_clipboard->GetClipboardText();
    // An empty optional means the clipboard gave no text, and the selection then stays as it is.
    if (!text) return;
    // One line: line breaks become spaces.
    std::replace_if(text->begin(), text->end(), [](char c) { return c == '\n' || c == '\r' || c == '\t'; }, ' ');
    // The breaks had to be replaced before this call: Insert drops control characters, so "a\nb"
    // would otherwise join to "ab" and not become "a b".
    Insert(*text, Edit::kOther);
    Zero(*text);
}

// --- Events

void Torva2_TextField::SendEvent(uint32_t eventID, const FieldKey* key, int keyCode, ICtrlListener* listener)
{
    CtrlEvent event(m_popupEditBox, static_cast<CtrlEvent::eEventID>(eventID), TPoint<int>(0, 0),
                    key ? key->modifiers : 0, keyCode, nullptr);
    // A password travels in its commit only: the other events of the
    // password box carry no text for a listener, log or tooltip to see.
    const bool carriesText = !IsPassword() || eventID == CtrlEvent::eValueChanged;
    event.GetUserValue().SetValueToString(carriesText ? VFoundation::SString(m_text) : VFoundation::SString());
    // The handler registered on the popup box runs before the listener, and both get the same
    // event object. The listener came in as an argument, so a handler that changes m_listener does
    // not redirect this event.
    if (m_popupEditBox)
        if (Ctrl::EventFunction handler = m_popupEditBox->GetListenerForEvent(static_cast<int>(eventID))) handler(event);
    if (listener) listener->HandleControlEvent(event);
    // The event's copy of a password goes with it.
    event.GetUserValue().SetValueToString(VFoundation::SString());
}

void Torva2_TextField::SendLostFocusEvent() { SendEvent(CtrlEvent::eFocusLost, nullptr, 0, m_listener); }

void Torva2_TextField::SendValueChangedEvent() { SendEvent(CtrlEvent::eValueChanged, nullptr, 0, m_listener); }

void Torva2_TextField::SendNotificationForEvent(const FieldKey& key)
{
    SendEvent(CtrlEvent::eChar, &key, static_cast<int>(key.character), m_listener);
}

void Torva2_TextField::SendTabEvent(ICtrlListener* listener)
{
    // Tab or Shift-Tab: the listener tells them apart by the modifiers.
    FieldKey key;
    // Taken from the last KeyDown, since a command reaches DoCommandBySelector without its key.
    key.modifiers = m_keyModifiers;
    SendEvent(CtrlEvent::eReserved3, &key, 0, listener);
}

// Reports the end of an edit: value changed when confirmed, focus lost otherwise. It neither hides
// the field nor takes its focus, which is left to whoever receives the event.
void Torva2_TextField::CancelEditing(bool confirm)
{
    Busy busy(this);
    if (confirm)
        SendValueChangedEvent();
    else
        SendLostFocusEvent();
    // Committed or cancelled, a password is not kept for the next edit.
    if (IsPassword() && !m_doomed) ReplaceText(std::string());
}

void Torva2_TextField::EndEditingByPopupSetting()
{
    // Once Hide or Detach has run, the field no longer holds the focus, so an edit that a handler
    // has already closed is not reported again.
    if (!m_firstResponder) return;
    // Without a popup box the edit counts as cancelled.
    CancelEditing(m_popupEditBox && m_popupEditBox->DoesSendValueChangeMessageWhenFocusLost());
}

// --- Keys

bool Torva2_TextField::PerformKeyEquivalent(const FieldKey& key)
{
    // The result tells KeyDown whether to stop: true for a key dealt with here, false for one that
    // may go on to the command table.
    Busy busy(this);
    const int m = key.modifiers;
    if (m & CtrlEvent::kCommand)
    {
        bool known = true;
        switch (key.unmodified)
        {
        case 'x': Cut(); break;
        case 'c': Copy(); break;
        case 'v': Paste(); break;
        case 'a': SelectAll(); break;
        default: known = false; break;
        }
        if (known)
        {
            // Cutting and pasting are reported because they can change the text; copying and
            // selecting all are not. A field that forbids copying reports none of them.
            if (CanCopy() && (key.unmodified == 'x' || key.unmodified == 'v')) SendNotificationForEvent(key);
            return true;
        }
    }
    if (m_firstResponder)
    {
        const bool extend = (m & CtrlEvent::kShift) != 0;
        const uint32_t c = key.character;
        if (c == kLeftArrow || c == kRightArrow)
        {
            const bool left = c == kLeftArrow;
            // Option has precedence over Ctrl, which jumps to an end of the line. Without Shift an
            // existing selection collapses to its edge on the arrow's side, and only then do plain
            // arrows step by one character.
            size_t to = m_caret;
            // A word jump first skips what lies between words and then the word itself. In "foo
            // bar", going left from 7 stops at 4, and going right from 0 stops at 3.
            if (m & CtrlEvent::kOption)
            {
                if (left)
                {
                    while (to > 0 && !IsWordCharacter(DecodeAt(m_text, PreviousBoundary(m_text, to)))) to = PreviousBoundary(m_text, to);
                    while (to > 0 && IsWordCharacter(DecodeAt(m_text, PreviousBoundary(m_text, to)))) to = PreviousBoundary(m_text, to);
                }
                else
                {
                    while (to < m_text.size() && !IsWordCharacter(DecodeAt(m_text, to))) to = NextBoundary(m_text, to);
                    while (to < m_text.size() && IsWordCharacter(DecodeAt(m_text, to))) to = NextBoundary(m_text, to);
                }
            }
            else if (m & CtrlEvent::kCommand)
                to = left ? 0 : m_text.size();
            else if (!extend && HasSelection())
                to = left ? std::min(m_caret, m_anchor) : std::max(m_caret, m_anchor);
            else
                to = left ? PreviousBoundary(m_text, m_caret) : NextBoundary(m_text, m_caret);
            MoveTo(to, extend);
            return true;
        }
        if (c == kHome || c == kEnd)
        {
            MoveTo(c == kHome ? 0 : m_text.size(), extend);
            return true;
        }
        if (c == kDeleteFunction || c == kClearLine || c == kDelete)
            DeleteForward();
        else if (c == kBackspace)
            DeleteBackward();
        else if (c == 'z' || c == 'Z')
        {
            if ((m & CtrlEvent::kCommand) && (m & CtrlEvent::kShift))
                Redo();
            else
                Undo();
        }
    }
    // Deletions, undo, redo and keys not used above are reported as eChar. After the false,
    // KeyDown goes on to the command table, where both boxes answer kDeleteForward with true, so a
    // forward deletion done here is not repeated.
    SendNotificationForEvent(key);
    return false;
}

void Torva2_TextField::KeyDown(const FieldKey& key)
{
    Busy busy(this);
    m_keyModifiers = key.modifiers;
    const bool command = (key.modifiers & CtrlEvent::kCommand) != 0;
    const bool function = key.character >= 0xF700 && key.character <= 0xF8FF;
    if ((command || function) && PerformKeyEquivalent(key)) return;
    // A Ctrl combination never types anything. After a release by a handler the field is detached,
    // and nothing more should happen to it.
    if (command || m_doomed) return;
    Command cmd = Command::kOther;
    switch (key.character)
    {
    case 0x0D:
    case 0x03: cmd = Command::kInsertNewline; break;
    case 0x09: cmd = Command::kInsertTab; break;
    case 0x19: cmd = Command::kInsertBacktab; break;
    case 0x1B: cmd = Command::kCancelOperation; break;
    case kDelete:
    case kBackspace: cmd = Command::kDeleteBackward; break;
    case kDeleteFunction: cmd = Command::kDeleteForward; break;
    case kLeftArrow: cmd = Command::kMoveLeft; break;
    case kRightArrow: cmd = Command::kMoveRight; break;
    case kUpArrow: cmd = Command::kMoveUp; break;
    case kDownArrow: cmd = Command::kMoveDown; break;
    case kHome: cmd = Command::kMoveToBeginningOfLine; break;
    case kEnd: cmd = Command::kMoveToEndOfLine; break;
    default:
        // The character is only the first code point of the text, while the whole text is
        // inserted, so input that arrives as several characters at once stays complete.
        if (key.character >= 0x20 && key.character != kDelete && !function && !key.text.empty())
        {
            Insert(key.text, Edit::kTyping);
            return;
        }
        break;
    }
    // True means the box has finished with the command or suppresses it; false asks for the
    // standard action. m_doomed is read after the call because its handlers may have released the
    // field.
    if (!DoCommandBySelector(cmd) && !m_doomed) Perform(cmd);
}

void Torva2_TextField::KeyUp(const FieldKey& key)
{
    Busy busy(this);
    // Ordinary typing enters the text in KeyDown without an event and is reported here on release,
    // when the text already holds the character. Linefeed commits on release, while Return does so
    // on the press.
    if (key.character == kBackspace)
        PerformKeyEquivalent(key);
    else if (key.character == 0x0A)
        CancelEditing(true);
    else
        SendNotificationForEvent(key);
}

void Torva2_TextField::Perform(Command command)
{
    switch (command)
    {
    case Command::kMoveLeft:
    case Command::kMoveBackward:
        // With a selection the caret goes to its left edge and does not step further. The anchor
        // follows, since these commands do not extend.
        MoveTo(HasSelection() ? std::min(m_caret, m_anchor) : PreviousBoundary(m_text, m_caret), false);
        break;
    case Command::kMoveRight:
    case Command::kMoveForward:
        MoveTo(HasSelection() ? std::max(m_caret, m_anchor) : NextBoundary(m_text, m_caret), false);
        break;
    case Command::kDeleteBackward: DeleteBackward(); break;
    case Command::kDeleteForward: DeleteForward(); break;
    // The host ends the editing of a one-line field on these.
    case Command::kInsertNewline:
    case Command::kInsertTab:
    case Command::kInsertBacktab: ControlTextDidEndEditing(); break;
    default: break;
    }
}

// --- Mouse

bool Torva2_TextField::ContainsRootPoint(const TPoint<int>& point) const
{
    if (!m_root || m_hidden) return false;
    const float s = m_root->GetScalingFactor();
    // The point counts from the top in root units and the frame from the bottom in pixels, so the
    // frame is flipped and the point scaled before they are compared.
    const TRect<int> r = PixelRect(static_cast<int>(std::lround(static_cast<float>(m_root->Height()) * s)));
    const float px = static_cast<float>(point.x) * s, py = static_cast<float>(point.y) * s;
    // The right and bottom edges are excluded, so a point on the border between two touching
    // fields belongs to one of them.
    return px >= static_cast<float>(r.x) && px < static_cast<float>(r.x + r.width) && py >= static_cast<float>(r.y) &&
           py < static_cast<float>(r.y + r.height);
}

bool Torva2_TextField::MouseDown(const TPoint<int>& point, int modifiers)
{
    if (!ContainsRootPoint(point)) return false;
    const float s = m_root->GetScalingFactor();
    m_firstResponder = true;
    m_dragging = true;
    // OffsetAtPixel measures from the field's left edge, hence the subtraction. Without Shift the
    // anchor moves along and becomes the start of the selection that MouseDragged extends.
    MoveTo(OffsetAtPixel(static_cast<double>(point.x) * s - m_frame.x), (modifiers & CtrlEvent::kShift) != 0);
    return true;
}

void Torva2_TextField::MouseDragged(const TPoint<int>& point)
{
    // Needs a MouseDown inside the field first. From then on the pointer may leave the field, as
    // its position is not tested again.
    if (!m_dragging || !m_root) return;
    const float s = m_root->GetScalingFactor();
    MoveTo(OffsetAtPixel(static_cast<double>(point.x) * s - m_frame.x), true);
}

void Torva2_TextField::MouseUp() { m_dragging = false; }

// --- Drawing

TRect<int> Torva2_TextField::PixelRect(int viewHeight) const
{
    // Flips the bottom-based frame for cairo, whose y grows downward. In a view 400 high, a frame
    // with y 350 and height 20 starts 30 below the top.
    return {m_frame.x, viewHeight - m_frame.y - m_frame.height, m_frame.width, m_frame.height};
}

namespace {

struct FieldLine
{
    std::unique_ptr<PangoContext, ContextDeleter> context;
    std::unique_ptr<PangoLayout, LayoutDeleter> layout;
    double width = 0;
};

FieldLine MakeLine(const VFont* font, const std::string& text, double scale)
{
    FieldLine line;
    line.context.reset(P::CreateTextContext(false));
    // Without a font the description comes from a temporary VFont that is gone after this
    // statement, so it is copied within it. The copy also lets the size be changed without
    // touching the shared font.
    PangoFontDescription* desc = pango_font_description_copy(font && font->GetPlatformFont() ? font->GetPlatformFont()
                                                                                              : VFont().GetPlatformFont());
    // An absolute size is in device units times PANGO_SCALE, so multiplying by the interface scale
    // makes the text grow with the field.
    if (desc)
        pango_font_description_set_absolute_size(
            desc, static_cast<double>(font ? font->GetSize() : 12) * scale * PANGO_SCALE);
    line.layout.reset(P::CreateTextLine(line.context.get(), desc, text.c_str()));
    if (desc) pango_font_description_free(desc);
    if (line.layout) line.width = P::MeasureTextLine(line.layout.get()).width;
    return line;
}

double XOfOffset(PangoLayout* layout, size_t offset)
{
    if (!layout) return 0;
    PangoRectangle pos;
    // Gives the place of the character at this byte offset in Pango units, which the next line
    // turns into pixels.
    pango_layout_index_to_pos(layout, static_cast<int>(offset), &pos);
    return static_cast<double>(pos.x) / PANGO_SCALE;
}

} // namespace

size_t Torva2_TextField::OffsetAtPixel(double x) const
{
    const std::string shown = DisplayText();
    const float s = m_root ? m_root->GetScalingFactor() : 1.0f;
    FieldLine line = MakeLine(m_look->font.get(), shown, s);
    // Without a layout no position can be found, so the caret stays where it is.
    if (!line.layout) return m_caret;
    const double textX = x - TextOrigin(line.width);
    int index = 0, trailing = 0;
    pango_layout_xy_to_index(line.layout.get(), static_cast<int>(textX * PANGO_SCALE), 0, &index, &trailing);
    size_t offset = static_cast<size_t>(std::max(index, 0));
    // `trailing` is above 0 when the point lies on the far half of a character, so a click there
    // puts the caret behind it.
    for (int i = 0; i < trailing; ++i) offset = NextBoundary(shown, offset);
    if (textX <= 0) offset = 0;
    // The offset belongs to the displayed text and is converted by counting characters. In a
    // password box showing three-byte bullets, offset 6 is two characters, which is offset 2 in
    // the text "abcd".
    return OffsetOfCharacter(m_text, CharacterCount(shown, offset));
}

double Torva2_TextField::TextOrigin(double textWidth) const
{
    const float s = m_root ? m_root->GetScalingFactor() : 1.0f;
    const double pad = 3.0 * s;
    const double inner = std::max(0.0, static_cast<double>(m_frame.width) - 2 * pad);
    // Text wider than the field ignores the alignment and is shifted by the scroll position alone.
    if (textWidth > inner) return pad - m_scroll;
    // For a width of 100 at scale 1, pad is 3 and inner 94. Text 40 wide then starts at 3 on the
    // left, at 57 on the right and at 30 when centred.
    switch (m_alignment)
    {
    case 0: return pad;
    case 2: return pad + inner - textWidth;
    default: return pad + (inner - textWidth) / 2;
    }
}

void Torva2_TextField::Draw(cairo_t* cr, int viewHeight)
{
    if (m_hidden || !cr) return;
    const float s = m_root ? m_root->GetScalingFactor() : 1.0f;
    const TRect<int> r = PixelRect(viewHeight);
    const std::string shown = DisplayText();
    FieldLine line = MakeLine(m_look->font.get(), shown, s);
    // Caret and anchor count bytes of m_text, not of what is shown, so both are converted through
    // the number of characters before the layout is asked for a position.
    const size_t caretShown = OffsetOfCharacter(shown, CharacterCount(m_text, m_caret));
    const size_t anchorShown = OffsetOfCharacter(shown, CharacterCount(m_text, m_anchor));
    const double pad = 3.0 * s;
    const double inner = std::max(0.0, static_cast<double>(r.width) - 2 * pad);
    // Keep the caret in sight when the text is wider than the field.
    const double caretX = XOfOffset(line.layout.get(), caretShown);
    // With 94 of room and the caret at 120, the scroll becomes 26 and the caret sits at the right
    // edge. It has to be settled before TextOrigin, and OffsetAtPixel uses the value left by the
    // last drawing.
    if (line.width <= inner)
        m_scroll = 0;
    else if (caretX - m_scroll > inner)
        m_scroll = caretX - inner;
    else if (caretX < m_scroll)
        m_scroll = caretX;
    const double origin = TextOrigin(line.width);

    cairo_save(cr);
    cairo_rectangle(cr, r.x, r.y, r.width, r.height);
    cairo_clip(cr);
    const SColour& fill = m_look->fill;
    cairo_set_source_rgba(cr, fill.iRed() / 255.0, fill.iGreen() / 255.0, fill.iBlue() / 255.0, fill.iAlpha() / 255.0);
    cairo_paint(cr);
    const double border = std::max(1.0, static_cast<double>(s));
    cairo_set_source_rgb(cr, 0.55, 0.55, 0.55);
    cairo_set_line_width(cr, border);
    // cairo centres a stroke on its path, so the path is moved in by half the line width.
    // Otherwise the clip would cut off the outer half.
    cairo_rectangle(cr, r.x + border / 2, r.y + border / 2, r.width - border, r.height - border);
    cairo_stroke(cr);

    if (line.layout)
    {
        const P::TextExtent extent = P::MeasureTextLine(line.layout.get());
        const double top = r.y + (r.height - extent.height) / 2.0;
        const double baseline = top + extent.ascent;
        // Painted before the text, which would otherwise be covered. Without the focus neither
        // selection nor caret is shown.
        if (m_firstResponder && caretShown != anchorShown)
        {
            const double a = XOfOffset(line.layout.get(), std::min(caretShown, anchorShown));
            const double b = XOfOffset(line.layout.get(), std::max(caretShown, anchorShown));
            cairo_set_source_rgb(cr, 181 / 255.0, 213 / 255.0, 1.0);
            cairo_rectangle(cr, r.x + origin + a, top, b - a, extent.height);
            cairo_fill(cr);
        }
        const SColour& text = m_look->text;
        cairo_set_source_rgba(cr, text.iRed() / 255.0, text.iGreen() / 255.0, text.iBlue() / 255.0, text.iAlpha() / 255.0);
        P::DrawTextLine(cr, line.layout.get(), r.x + origin, baseline, r.x + pad, r.y, inner, r.height);
        if (m_firstResponder && caretShown == anchorShown)
        {
            // Rounding the position and width down to whole pixels keeps the caret from blurring
            // over two columns.
            cairo_rectangle(cr, std::floor(r.x + origin + caretX), top, std::max(1.0, std::floor(static_cast<double>(s))), extent.height);
            cairo_fill(cr);
        }
    }
    cairo_restore(cr);
}

void Torva2_TextField::Invalidate()
{
    // Nothing is marked before setRect has given the field a width, or after Detach has removed
    // the view.
    if (!m_frameView || m_frame.width <= 0) return;
    CocoaConvert::SetNeedsDisplayInRect(m_frameView, GraphicsRect(static_cast<float>(m_frame.x), static_cast<float>(m_frame.y),
                                                                   static_cast<float>(m_frame.width),
                                                                   static_cast<float>(m_frame.height)));
}

// --- The edit box

Torva2_EditBox::Torva2_EditBox(CtrlRoot* root, const TRect<int>* rect, const CtrlStyle* style)
    : Torva2_TextField(root, rect, style)
{
}

// Decides what a command means while editing. The commands answered with false go on to Perform,
// which moves, deletes or ends the editing; the default suppresses the rest.
bool Torva2_EditBox::DoCommandBySelector(Command command)
{
    Busy busy(this);
    switch (command)
    {
    case Command::kMoveBackward:
    case Command::kMoveLeft:
    case Command::kMoveForward:
    case Command::kMoveRight:
    case Command::kDeleteBackward:
    case Command::kOther: return false;
    case Command::kInsertNewline:
        // The false below leads KeyDown to Perform, which calls ControlTextDidEndEditing. The flag
        // makes that call do nothing, so Return does not report the end of the edit a second time.
        m_blockNextEndEdit = true;
        CancelEditing(true);
        return false;
    case Command::kInsertTab:
    case Command::kInsertBacktab:
    {
        // Read before the commit, so the tab event goes to the listener that was set when the key
        // came, even if a handler changes it.
        ICtrlListener* listener = m_listener;
        m_blockNextEndEdit = true;
        CancelEditing(true);
        // Set again because handlers of the commit may have ended the editing and used up the
        // flag, while the end that Perform brings is still to come.
        m_blockNextEndEdit = true;
        SendTabEvent(listener);
        return false;
    }
    case Command::kCancelOperation: CancelEditing(false); return true;
    default: return true;
    }
}

void Torva2_EditBox::ControlTextDidEndEditing()
{
    Busy busy(this);
    if (!m_popupEditBox) return;
    // The flag holds for one call: it is cleared here, and the next end of editing is reported as
    // usual.
    if (m_blockNextEndEdit)
    {
        m_blockNextEndEdit = false;
        return;
    }
    EndEditingByPopupSetting();
}

// --- The password box

Torva2_PasswordBox::Torva2_PasswordBox(CtrlRoot* root, const TRect<int>* rect, const CtrlStyle* style)
    : Torva2_TextField(root, rect, style)
{
}

// Arrow movement is suppressed at this stage; for a focused box PerformKeyEquivalent has already
// handled the arrow keys.
bool Torva2_PasswordBox::DoCommandBySelector(Command command)
{
    Busy busy(this);
    switch (command)
    {
    case Command::kDeleteBackward:
    case Command::kOther: return false;
    case Command::kInsertNewline: CancelEditing(true); return false;
    case Command::kInsertTab:
    case Command::kInsertBacktab:
    {
        // Kept from before the commit, whose handlers may replace m_listener.
        ICtrlListener* listener = m_listener;
        CancelEditing(true);
        SendTabEvent(listener);
        return false;
    }
    case Command::kCancelOperation: CancelEditing(false); return true;
    default: return true;
    }
}

void Torva2_PasswordBox::ControlTextDidEndEditing()
{
    Busy busy(this);
    EndEditingByPopupSetting();
}

std::string Torva2_PasswordBox::DisplayText() const
{
    std::string bullets;
    // One bullet for each character, not for each byte, so the picture shows the number of
    // characters typed and the caret can be placed by counting them.
    for (size_t i = CharacterCount(Text(), Text().size()); i > 0; --i) bullets.append("\xE2\x80\xA2");
    return bullets;
}

} // namespace VCtrl
