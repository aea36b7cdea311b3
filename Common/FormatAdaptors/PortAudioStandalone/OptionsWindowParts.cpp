/*
 * Shared building blocks for the preferences windows: loading a skin panel, making table columns
 * and rows, and a window base class. A derived window builds its controls in BuildControls,
 * usually through LoadSkinPanel, which also wires the Refresh and Close buttons. Tables are filled
 * between BeginRows and EndRows, which hold back layout while rows are added. WindowBase is its
 * own window delegate and runs a timer from construction to destruction.
 */
#include "OptionsWindowParts.h"

#include "ButtonRenderers.h"
#include "CtrlCellHost.h"
#include "CtrlEvent.h"
#include "CtrlRoot.h"
#include "CtrlStyle.h"
#include "SColour.h"

#include <algorithm>

namespace OptionsWindowParts {

using VCtrl::Ctrl;
using VFoundation::SString;
using VFoundation::VObjectRef;

namespace {

constexpr int kCheckColumnWidth = 50;

} // namespace

VCtrl::VWindowAttributes Attributes(const char* title, int width, int height)
{
    return VCtrl::VWindowAttributes(SString(title), VCtrl::VWindowAttributes::kFixedWindow2,
                                    VCtrl::TRect<int>(0, 0, width, height), 0, VCtrl::TSize<int>(-1, -1));
}

VObjectRef<VCtrl::CtrlPanel> LoadPanel(Ctrl& root, const std::string& skinPath)
{
    if (skinPath.empty()) return {};
    // Set before the skin is read, so the root has its black fill even when the skin fails to load
    // and an empty reference is returned.
    root.SetStyleAttribute(Ctrl::colFill, VCtrl::SColour(0, 0, 0, 255));
    auto panel = VFoundation::MakeRef<VCtrl::CtrlPanel>();
    if (!panel->InitializeSkinFromXMLDefinitionFileNamed(VFoundation::VString(skinPath.c_str()), false, false, false,
                                                         false))
        return {};
    panel->Init(panel->ID(), VCtrl::TRect<int>(0, 0, root.Width(), root.Height()), &root);
    panel->SetBoundsResizeMode(3);
    // Not used on this platform.
    if (Ctrl* settings = panel->GetChildWithName(SString("WinSettingPanel"), true))
        if (Ctrl* parent = settings->ParentCtrl()) parent->RemoveChild(settings);
    return panel;
}

VObjectRef<VCtrl::CtrlStyle> TakeCheckBoxStyle(VCtrl::CtrlPanel& panel)
{
    VCtrl::CtrlButton* box = nullptr;
    // The skin holds one sample box that serves only as a source of style. Without it the result
    // is empty, and AddCheckBoxRow then leaves its boxes with their default style.
    if (!panel.Connect(&box, SString("CheckBox"), 0, nullptr)) return {};
    // Holds the button through RemoveChild, which may drop the last other reference to it.
    const VObjectRef<VCtrl::CtrlButton> keep(box);
    // A style assigned to the box itself is preferred over the one it otherwise uses.
    VObjectRef<VCtrl::CtrlStyle> style = box->GetAssignedStyle() ? box->GetAssignedStyle() : box->GetStyle();
    if (Ctrl* parent = box->ParentCtrl()) parent->RemoveChild(box);
    return style;
}

VObjectRef<VCtrl::CtrlTableColumn> AddCheckColumn(VCtrl::CtrlTableView& table, const char* title)
{
    // The same value for all three widths keeps the column from being resized.
    return table.AddColumn(SString(title), kCheckColumnWidth, kCheckColumnWidth, kCheckColumnWidth);
}

VObjectRef<VCtrl::CtrlTableColumn> AddDescriptionColumn(VCtrl::CtrlTableView& table, int fixed)
{
    const int rest = table.Width() - fixed;
    // Clamped before the cast, as a negative rest would become a huge unsigned number. A table 400
    // wide with 50 fixed gives a width and minimum of 350 and a maximum of 700.
    const unsigned minimum = static_cast<unsigned>(std::max(0, rest));
    return table.AddColumn(SString("Description"), rest, minimum, 2 * minimum);
}

void BeginRows(std::initializer_list<VCtrl::CtrlTableColumn*> columns)
{
    for (VCtrl::CtrlTableColumn* column : columns)
    {
        // The old rows go first, then layout is held. Each column given here must also be given to
        // EndRows, or its cells stay without updated rectangles.
        column->RemoveAllChildren();
        column->PreventChildRectsBeingUpdated(true);
    }
}

void EndRows(std::initializer_list<VCtrl::CtrlTableColumn*> columns)
{
    for (VCtrl::CtrlTableColumn* column : columns)
    {
        column->PreventChildRectsBeingUpdated(false);
        column->Invalidate();
    }
}

void AddTextRow(VCtrl::CtrlTableColumn& column, const std::string& text)
{
    const VObjectRef<VCtrl::CtrlCell> cell = column.AddCell(SString(text.c_str()));
    cell->SetStyleAttribute(VCtrl::CtrlStyle::enumTextHorizontalAlign, static_cast<unsigned char>(0));
    cell->SetStyleAttribute(VCtrl::CtrlStyle::realTextOffset, 2.0f);
}

VObjectRef<VCtrl::CtrlButton> AddCheckBoxRow(VCtrl::CtrlTableColumn& column, const VObjectRef<VCtrl::CtrlStyle>& style,
                                             bool on, std::function<void(bool)> handler)
{
    auto box = VFoundation::MakeRef<VCtrl::CtrlButton>();
    // The renderer is a class singleton, shared by all check boxes rather than owned by one.
    box->SetRenderer(static_cast<VCtrl::GraphicsRenderer*>(
        VFoundation::VClass::Singleton(VCtrl::CheckBoxButtonRenderer::TheClass())));
    box->SetIsMomentary(false);
    if (style) box->SetStyle(style);
    box->SetValue(on);
    auto host = VFoundation::MakeRef<VCtrl::CtrlCellHost>();
    column.AddChild(host.get());
    host->SetHostedControl(box.get(), {Ctrl::AxisResizeInfo {Ctrl::FixedNear, 2.0f},
                                       Ctrl::AxisResizeInfo {Ctrl::FixedNear, 17.0f},
                                       Ctrl::AxisResizeInfo {Ctrl::FixedNear, 2.0f},
                                       Ctrl::AxisResizeInfo {Ctrl::FixedNear, 17.0f}});
    box->SetRect(17, 2, 16, 16);
    VCtrl::CtrlButton* raw = box.get();
    // The listener is set after the initial value, so filling a row does not call the handler. It
    // captures a raw pointer because a counted reference inside the box's own listener would keep
    // the box alive for good.
    box->SetListener(VCtrl::CtrlEvent::eValueChanged,
                     [raw, handler = std::move(handler)](const VCtrl::CtrlEvent&) { handler(raw->BoolValue()); });
    return box;
}

WindowBase::WindowBase(VFoundation::VClass* cls, const char* title, int width, int height)
    : VWindow(nullptr, cls), VCtrl::CAutoTimerCallback(1),
      m_windowAttributes(OptionsWindowParts::Attributes(title, width, height))
{
    // Being its own delegate is what brings the window's close request to WindowClosed.
    SetWindowDelegate(this);
    StartTimerCallbacks();
}

WindowBase::~WindowBase()
{
    // Undoes the constructor, ending ticks and delegate calls before the base classes are
    // destroyed.
    StopTimerCallbacks();
    SetWindowDelegate(nullptr);
}

bool WindowBase::CreateControls()
{
    VCtrl::CtrlRoot* root = GetRootControl();
    // A window without a root control reports success and simply gets no controls.
    return !root || BuildControls(*root);
}

bool WindowBase::WindowClosed(VCtrl::VWindow*)
{
    // Closing from the window's frame and pressing the skin's Close button both end in OnClose.
    OnClose();
    return true;
}

VCtrl::CtrlPanel* WindowBase::LoadSkinPanel(Ctrl& root, const std::string& skinPath)
{
    // The member keeps the panel alive; the pointer returned is borrowed from it, and null means
    // no skin was loaded.
    m_panel = OptionsWindowParts::LoadPanel(root, skinPath);
    if (!m_panel) return nullptr;
    m_panel->Connect(m_refresh, SString("Refresh"), [this](const VCtrl::CtrlEvent&) { OnRefresh(); }, 0);
    m_panel->Connect(m_close, SString("Close"), [this](const VCtrl::CtrlEvent&) { OnClose(); }, 0);
    return m_panel.get();
}

void WindowBase::OnClose()
{
    HideModalVWindow(OwnerWindow());
}

} // namespace OptionsWindowParts
