/*
 * Turns scripted keys into KeyDown and KeyUp calls on the field, and turns the events that come
 * back into text lines. Type splits its text into characters and goes through Tap, which pairs
 * Press with Release. Listener events and popup box handlers append to the same list, so its order
 * is the order they ran in.
 */
#include "FieldDriver.h"

#include "CtrlPopupEditBox.h"

#include <X11/keysym.h>

namespace VCtrl::TestSupport {

void FieldDriver::Press(uint32_t keysym, int modifiers, std::string_view text)
{
    m_field.KeyDown(FieldKeyOf(keysym, text, modifiers));
}

void FieldDriver::Release(uint32_t keysym, int modifiers, std::string_view text)
{
    m_field.KeyUp(FieldKeyOf(keysym, text, modifiers));
}

void FieldDriver::Tap(uint32_t keysym, int modifiers, std::string_view text)
{
    Press(keysym, modifiers, text);
    Release(keysym, modifiers, text);
}

void FieldDriver::Type(std::string_view utf8)
{
    for (size_t i = 0; i < utf8.size();)
    {
        // Takes in the continuation bytes (10xxxxxx) after the lead byte: "é" is C3 A9, so n
        // becomes 2 and it is one tap, not two.
        size_t n = 1;
        while (i + n < utf8.size() && (static_cast<unsigned char>(utf8[i + n]) & 0xC0) == 0x80) ++n;
        const std::string_view one = utf8.substr(i, n);
        // Latin letters have their own keysyms; anything else comes as text.
        const uint32_t keysym = n == 1 ? static_cast<unsigned char>(one[0]) : 0x1000000u;
        Tap(keysym, 0, one);
        i += n;
    }
}

std::string FieldLog::Line(const CtrlEvent& event, const char* prefix)
{
    std::string line = prefix;
    switch (event.GetEventID())
    {
    case CtrlEvent::eValueChanged: line += "value "; break;
    case CtrlEvent::eFocusLost: line += "focus "; break;
    case CtrlEvent::eReserved3: line += "tab "; break;
    // Returns early because this line carries the key code, not the field's value.
    case CtrlEvent::eChar: return line + "char " + std::to_string(event.GetKeyCode());
    default: line += "other "; break;
    }
    VFoundation::SString value;
    event.GetUserValue().ValueAsString(value);
    return line + value.StdString();
}

void FieldLog::HandleControlEvent(const CtrlEvent& event) { lines.push_back(Line(event, "")); }

void FieldLog::HandleOn(CtrlPopupEditBox& box)
{
    // The handlers capture this, so the log must outlive any event the box can still send.
    for (int id : {CtrlEvent::eValueChanged, CtrlEvent::eFocusLost, CtrlEvent::eReserved3, CtrlEvent::eChar})
        box.SetListener(id, [this](const CtrlEvent& event) { lines.push_back(Line(event, "box ")); });
}

} // namespace VCtrl::TestSupport
