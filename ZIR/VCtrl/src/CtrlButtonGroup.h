#pragma once
// Turns the buttons among its children into one radio choice: at most one is
// on, and the value is its number (its place by x + y, or its ID), -1 for
// none. Lays the children out in equal slices, a row by default, and tells
// its listeners once per choice. Editor thread.

#include "CtrlLayoutBox.h"
#include "ICtrlListener.h"

#include <vector>

namespace VCtrl {

class CtrlButton;

class CtrlButtonGroup : public CtrlLayoutBox, public ICtrlListener
{
public:
    V_DECLARE_CLASS(CtrlButtonGroup)
    // The look of the class, registered for it at start-up: a new style each call.
    static VObjectRef<CtrlStyle> GetClassStyle();

    explicit CtrlButtonGroup(VClass* cls = nullptr) : CtrlButtonGroup(VObjectRef<CtrlStyle>(), cls) {}
    CtrlButtonGroup(const VObjectRef<CtrlStyle>& style, VClass* cls);
    // Stops listening to every member: a button may outlive the group.
    ~CtrlButtonGroup() override;

    // The container's keys, then "optUseChildID" and "optAllOffAllowed".
    void Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode) override;
    bool Init(int id, const TRect<int>& rect, Ctrl* parent, ICtrlListener* listener = nullptr) override;
    // Each of these rescans after the base operation.
    bool AddChild(Ctrl* child) override;
    bool RemoveChild(Ctrl* child) override;
    bool RemoveAllChildren() override;
    bool AddChildToArrayOnly(Ctrl* child) override;
    bool RemoveChildFromArrayOnly(Ctrl* child) override;
    // The group, then every member.
    void SetEnabled(bool enabled) override;

    virtual int IntValue() const { return m_value; }
    // The base's float value stays reachable beside this one.
    using Ctrl::SetValue;
    // Switches the buttons to match; tells no listener.
    virtual void SetValue(int value);

    // Rebuilds the member list in numbering order and returns its size.
    size_t RescanButtons();
    void SetUseChildIDs(bool use);
    bool GetUseChildIDs() const { return m_useChildIDs; }
    void SetAllOffAllowed(bool allowed) { m_allOffAllowed = allowed; }
    bool GetAllOffAllowed() const { return m_allOffAllowed; }
    void SetButtonStyle(const VObjectRef<CtrlStyle>& style);
    const std::vector<VObjectRef<CtrlButton>>& GetButtons() const { return m_buttons; }

    // What the members report.
    void HandleControlEvent(const CtrlEvent& event) override;

private:
    bool m_useChildIDs = false;
    bool m_allOffAllowed = false;
    int m_value = 0;
    std::vector<VObjectRef<CtrlButton>> m_buttons;
};

} // namespace VCtrl
