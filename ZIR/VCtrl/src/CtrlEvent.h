#pragma once
// What a control tells its listeners: an event id, the point and modifiers
// of the input that caused it, and the sender's own data. Editor thread.

#include "SValue.h"
#include "TRect.h"

#include <cstdint>

namespace VCtrl {

class Ctrl;
class ICtrlListener;

class CtrlEvent
{
public:
    // One bit each; a listener's mask holds the bits it wants.
    enum eEventID : uint32_t
    {
        eNone = 0,
        eMouseMove = 0x1,
        eMouseLButtonDown = 0x2,
        eMouseLButtonUp = 0x4,
        eMouseLButtonDblClick = 0x8,
        eMouseRButtonDown = 0x10,
        eMouseRButtonUp = 0x20,
        eMouseOther = 0x40, // a mouse bit of the accepted mask that nothing sends
        eMouseEntered = 0x80,
        eMouseExited = 0x100,
        eMouseWheel = 0x200,
        eFocusGained = 0x400,
        eFocusLost = 0x800,
        eReserved1 = 0x1000, // in the default list; nothing sends these three
        eReserved2 = 0x2000,
        eReserved3 = 0x4000,
        eKeyDown = 0x8000,
        eKeyUp = 0x10000,
        eChar = 0x20000,
        eObjectDropped = 0x40000,
        eDragEntered = 0x80000,
        eDragExited = 0x100000,
        eDragMoved = 0x200000,
        eDragCancelled = 0x400000,
        eRectChanged = 0x800000,
        eModifiersChanged = 0x2000000,
        eCustom = 0x4000000,
        eValueChanged = 0x8000000,
        eLiveResize = 0x10000000,
    };
    // Modifier bits.
    enum : int
    {
        kShift = 1,
        kControl = 2,
        kOption = 4,
        kCommand = 8,
    };

    static constexpr uint64_t kMouseEvents = 0x3FF;
    static constexpr uint64_t kDefaultEvents = 0x8007C00;

    CtrlEvent() = default;
    CtrlEvent(Ctrl* sender, eEventID id, const TPoint<int>& point = {}, int modifiers = 0, int keyCode = 0,
              ICtrlListener* target = nullptr);
    // A custom event with the sender's own id and value.
    CtrlEvent(Ctrl* sender, const VFoundation::SValue& userID, const VFoundation::SValue& userValue,
              ICtrlListener* target = nullptr);
    // A custom event whose value is a null pointer.
    CtrlEvent(Ctrl* sender, int userID, ICtrlListener* target = nullptr);
    CtrlEvent(const CtrlEvent&) = default;
    CtrlEvent& operator=(const CtrlEvent&) = default;
    virtual ~CtrlEvent() = default;

    Ctrl* GetSender() const { return m_sender; }
    void SetSender(Ctrl* sender) { m_sender = sender; }
    eEventID GetEventID() const { return m_eventID; }
    eEventID EventID() const { return m_eventID; }
    void SetEventID(eEventID id) { m_eventID = id; }
    int GetKeyCode() const { return m_keyCode; }
    int GetModifiers() const { return m_modifiers; }
    const TPoint<int>& GetPoint() const { return m_point; }
    void SetPoint(const TPoint<int>& point) { m_point = point; }
    const VFoundation::SValue& GetUserValue() const { return m_userValue; }
    VFoundation::SValue& GetUserValue() { return m_userValue; }
    void SetUserValue(const VFoundation::SValue& value) { m_userValue = value; }
    const VFoundation::SValue& GetUserID() const { return m_userID; }
    void SetUserID(const VFoundation::SValue& id) { m_userID = id; }
    ICtrlListener* GetTargetListener() const { return m_target; }

    // To the target listener only; nothing without one.
    void SendEvent() const;

    static uint64_t AppendMouseEventsToEventList(uint64_t mask) { return mask | kMouseEvents; }
    static uint64_t GetDefaultEventList() { return kDefaultEvents; }

private:
    eEventID m_eventID = eNone;
    int32_t m_keyCode = 0;
    int32_t m_modifiers = 0;
    TPoint<int> m_point;
    VFoundation::SValue m_userValue;
    VFoundation::SValue m_userID;
    Ctrl* m_sender = nullptr; // not retained
    ICtrlListener* m_target = nullptr;
};

} // namespace VCtrl
