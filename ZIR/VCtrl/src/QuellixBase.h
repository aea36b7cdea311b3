#pragma once
// The modulation mix-in of the knob and the slider that edit a modulatable
// parameter: the value, the modulation end (the secondary, value plus
// depth), the drag mode with its cursors, the polarity, the live modulated
// position and the flags that switch the modulation drawing on. The
// controls call back through Redraw. Editor thread.

#include "CtrlEvent.h"
#include "CtrlStyle.h"
#include "SerializationNode.h"
#include "VMouseCursor.h"
#include "VObject.h"

#include <vector>

namespace VCtrl {

class Ctrl;

class QuellixBase
{
public:
    enum DragMode : int
    {
        eDragNone = 0,
        eDragPrimary = 1, // the value alone
        eDragSecondary = 2, // the modulation end alone
        eDragBoth = 3, // both, the depth kept
    };
    // Carried in a value-changed event's user value.
    enum ControlPartID : int
    {
        ePartPrimary = 666,
        ePartDepth = 667,
        ePartBoth = 668,
    };
    enum ModCursor : int
    {
        eCursorPrimary = 0,
        eCursorSecondary = 1,
        eCursorBoth = 2,
    };

    QuellixBase() = default;
    QuellixBase(const QuellixBase&) = delete;
    QuellixBase& operator=(const QuellixBase&) = delete;
    virtual ~QuellixBase();

    virtual void SetValue(float value, ControlPartID part) = 0;
    virtual float FloatValue(ControlPartID part) const = 0;
    // Each redraws when the flag changes.
    virtual void ShouldDrawSecondary(bool on);
    // Stored clamped to 0..1 when it moved by 1e-6 or more.
    virtual void SetModulationPosition(float position);
    virtual void Redraw() = 0;
    void SetPolarState(bool polar);
    void SetIsModulated(bool on);

    // The clamped value, secondary and mirror of the secondary about the
    // value; true when they are not all equal (a range to draw).
    bool GetValues(float& a, float& b, float& c) const;

    // The part a drag mode reports; 0 for none.
    static int PartForDragMode(DragMode mode);

    // The control's own cursor, else the class's; none leaves the pointer's.
    void SetCursorForDragMode(DragMode mode);
    void SetCursor(ModCursor index);
    void SetCursor(const VFoundation::VObjectRef<VMouseCursor>& cursor, ModCursor index);
    static void SetClassCursor(const VFoundation::VObjectRef<VMouseCursor>& cursor, ModCursor index);
    // "cursorPrimary", "cursorSecondary", "cursorBoth" by the pool's names.
    void SerializeCursors(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode);
    const std::vector<VFoundation::VObjectRef<VMouseCursor>>& GetCursors() const { return m_cursors; }

    DragMode GetCurrentDragMode() const { return m_dragMode; }
    bool IsDrawingSecondary() const { return m_drawSecondary; }
    bool IsPolar() const { return m_polar; }
    bool IsModulated() const { return m_isModulated; }
    float GetModulationPosition() const { return m_modulationPosition; }
    float GetSecondaryValue() const { return m_secondary; }

    static const char* const cursorNames[3];

protected:
    // What both controls' FloatValue(part) answers.
    float PartValue(ControlPartID part) const;
    // What both controls' SetValue(v, part) stores; true when the number it
    // changed moved by 1e-6 or more. A value set moves the live position.
    bool StorePartValue(float value, ControlPartID part);
    // One wheel turn in a zone: delta / 150, or / 300 with Shift, each part
    // clamped by itself.
    void ApplyWheel(DragMode zone, float delta, int modifiers);
    // The event convention: nothing for mode 0, else the part as the user
    // value, point (0, 0) and no modifiers.
    static void NotifyPart(Ctrl& control, CtrlEvent::eEventID id, DragMode mode);

    DragMode m_dragMode = eDragNone;
    bool m_drawSecondary = false;
    bool m_polar = false;
    float m_startValue = 0.0f;
    float m_startSecondary = 0.0f;
    float m_primaryValue = 0.0f;
    float m_secondary = 0.0f;
    float m_modulationPosition = 0.0f;
    int m_startModifiers = 0;
    bool m_isModulated = false;
    std::vector<VFoundation::VObjectRef<VMouseCursor>> m_cursors;

    static std::vector<VFoundation::VObjectRef<VMouseCursor>> ms_cursors;
};

// The style of both modulation controls: six colours after the base table.
class CtrlQuellixStyle : public CtrlStyle
{
public:
    V_DECLARE_CLASS(CtrlQuellixStyle)
    enum Attributes : unsigned
    {
        colHandleBorder = kNumBaseAttributes,
        colHandleFill,
        colModTrackFill,
        colDepth,
        colModulationPos,
        colModulationIndication,
        kEnd
    };
    explicit CtrlQuellixStyle(VFoundation::VClass* cls = nullptr);
    const char* GetAttributeInformation(unsigned index, Type* type = nullptr,
                                        CtrlStyleAttribute* defaultValue = nullptr) const override;
    // 32 to 38.
    void GetAttributeRange(unsigned& first, unsigned& end) const override;
};

} // namespace VCtrl
