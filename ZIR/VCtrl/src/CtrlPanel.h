#pragma once
// A plain container whose controls can come from a skin file and are found
// by name, each with at most one change handler.

#include "Ctrl.h"

#include <functional>
#include <map>
#include <string>

namespace VCtrl {

class CtrlPanel : public Ctrl
{
public:
    V_DECLARE_CLASS(CtrlPanel)
    // The look of the class, registered for it at start-up: a new style each call.
    static VObjectRef<CtrlStyle> GetClassStyle();
    using ChangeHandler = std::function<void(Ctrl&)>;

    explicit CtrlPanel(VClass* cls = nullptr) : Ctrl(cls ? cls : TheClass()) {}

    // Replaces the panel's controls by those of the skin: an XML tree "root"
    // whose first child describes the panel; each child node below is a
    // control created by its class name (a plain Ctrl for a name that is no
    // control), named by its instance name, with the attributes "x", "y",
    // "width", "height", "visible" and "displayName", nesting as written.
    // False, with the panel unchanged, for a missing or malformed file.
    bool InitializeSkinFromXMLDefinitionFileNamed(const VFoundation::SString& path);

    // The control of that name anywhere below the panel, or null.
    Ctrl* FindNamedControl(const std::string& name) const;
    // Gives a named control its one change handler (a second replaces the
    // first); false when the panel has no such control.
    bool SetChangeHandler(const std::string& name, ChangeHandler handler);
    // A control's value changed: runs its handler; false when it has none.
    bool ControlValueChanged(Ctrl& control);

private:
    std::map<std::string, VObjectRef<Ctrl>> m_named;
    std::map<const Ctrl*, ChangeHandler> m_handlers;
};

} // namespace VCtrl
