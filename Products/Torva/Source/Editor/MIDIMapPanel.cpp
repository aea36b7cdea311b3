/*
 * Shows the controller and host-parameter bindings as a table and turns edits in it into messages
 * to the synth. The rows are built from m_bindings, copies taken from the delegate's binding map;
 * a row control changes its copy by index, and PostRowEdit sends a further copy through the
 * message port. A change notice takes fresh copies and rebuilds the table. A timer tick selects
 * the row that matches the last controller received. A separate popup holds a tree of bindable
 * controls, whose selected leaf can be bound to a controller or host parameter. Without a delegate
 * the table is empty and events are ignored.
 */
#include "MIDIMapPanel.h"

#include "BindingMap.h"
#include "Convertor.h"
#include "CtrlAnchorPanel.h"
#include "CtrlButton.h"
#include "CtrlCellHost.h"
#include "CtrlEvent.h"
#include "CtrlOptionMenu.h"
#include "CtrlPopupButton.h"
#include "CtrlRoot.h"
#include "CtrlScrollBar.h"
#include "CtrlScrollView.h"
#include "CtrlTableColumn.h"
#include "CtrlTableHeader.h"
#include "CtrlTableView.h"
#include "CtrlTableViewPanelStyle.h"
#include "CtrlValueBox.h"
#include "CtrlValueStepper.h"
#include "Engine.h"
#include "FileDialog.h"
#include "GraphicsContext.h"
#include "IEditorDelegate.h"
#include "Layer.h"
#include "MessageType.h"
#include "OptionKeys.h"
#include "Options.h"
#include "Pad.h"
#include "Paths.h"
#include "RootControl.h"
#include "ToolTipProviders.h"
#include "VColour.h"
#include "VFont.h"

#include <algorithm>
#include <cstdio>

V_IMPLEMENT_CLASS(MIDIMapPanel, VCtrl::CtrlPanel)

using VCtrl::Ctrl;
using VCtrl::CtrlEvent;
using VFoundation::SString;
using VFoundation::SValue;
using VFoundation::VObjectRef;
using VFoundation::VValue;

namespace {

using InstrumentMessage = VMessaging::TMessage<6, 3>;

VCtrl::ToolTipBoolProvider& s_onOffToolTip = VCtrl::SharedOnOffToolTip();
VCtrl::ToolTipNameProvider& s_nameToolTip = VCtrl::SharedNameToolTip();

// The format must take exactly one int: "Param %d" with 7 gives "Param 7". Text beyond 31
// characters is cut off.
SString Numbered(const char* format, int number)
{
    char text[32];
    std::snprintf(text, sizeof text, format, number);
    return SString(text);
}

// The indexes count from zero. Channel and host parameter are shown from one, the controller as
// stored: major 0 with minor 74 reads "MIDI Ch 1 CC 74", and host major 4 reads "Host param 5".
SString LocaleOf(const Binding& binding)
{
    char text[48];
    if (binding.IsMIDI())
        std::snprintf(text, sizeof text, "MIDI Ch %d CC %d", binding.GetMajorIndex() + 1, binding.GetMinorIndex());
    else
        std::snprintf(text, sizeof text, "Host param %d", binding.GetMajorIndex() + 1);
    return SString(text);
}

MIDIMapPanel::BindingRef CopyOf(const Binding& binding)
{
    return MIDIMapPanel::BindingRef(new Binding(binding));
}

// Types stored from 0 to 1 and shown from 0 to 100, so a stored 0.25 appears as 25. Both
// conversions and the stepper's range depend on this one list, which keeps them in agreement.
bool IsPercent(uint32_t type)
{
    switch (type)
    {
    case MessageType::e_setPadSendLevel:
    case MessageType::e_setFXMix:
    case MessageType::e_setFXLevel:
    case MessageType::e_setFXTrim:
    case MessageType::e_setLayerSendDepth:
    case MessageType::e_setEngineSwingTemplateDepth:
    case MessageType::e_setEngineSendLevel: return true;
    default: return false;
    }
}

// Types whose stored 0 to 1 is spread evenly over -100 to 6: a stored 0.5 shows as -47.
bool IsGain(uint32_t type)
{
    switch (type)
    {
    case MessageType::e_setMetronomeLevel:
    case MessageType::e_setGlobalAuxGain:
    case MessageType::e_setMasterChannelGain:
    case MessageType::e_updateBrowserPreviewVolume: return true;
    default: return false;
    }
}

constexpr float kFullLevelScale = 128.0f;
constexpr float kPercentScale = 100.0f;

// A pad, engine or layer parameter of the prototype, with its index checked
// against the model's table: a mapping file can name any index, and an
// unknown one is shown as a plain row instead of reaching a model's tables.
struct ModelParameter
{
    enum Kind
    {
        kNone,
        kPad,
        kEngine,
        kLayer
    } kind = kNone;
    // Stays -1 for kNone; with another kind, ParameterOf returns only an index inside that model's
    // table.
    int index = -1;
};

// Pad and engine messages carry the parameter in message value 1, layer messages in value 0.
// Callers test kind before using the index, and the casts in the helpers below rely on the range
// check made here.
ModelParameter ParameterOf(const Binding& binding)
{
    const VMessaging::Message* prototype = binding.GetMessagePrototype();
    if (!prototype) return {};
    ModelParameter p;
    switch (prototype->GetMessageType())
    {
    case MessageType::e_setPadParameter:
        p = {ModelParameter::kPad, prototype->GetMessageValue(1).ValueAsInt()};
        if (p.index < 0 || p.index >= Pad::kNumberOfPadParameters) return {};
        return p;
    case MessageType::e_setEngineParameter:
        p = {ModelParameter::kEngine, prototype->GetMessageValue(1).ValueAsInt()};
        if (p.index < 0 || p.index >= Engine::kNumberOfEngineParameters) return {};
        return p;
    case MessageType::e_setLayerParameter:
        p = {ModelParameter::kLayer, prototype->GetMessageValue(0).ValueAsInt()};
        if (p.index < 0 || p.index >= Layer::kNumberOfLayerParameters) return {};
        return p;
    default: return {};
    }
}

MIDIMapPanel::Range ModelRange(const ModelParameter& p)
{
    ParameterRows::Range r{0.0f, 1.0f, 0.0f};
    switch (p.kind)
    {
    case ModelParameter::kPad: r = Pad::GetParameterMinMaxRange(static_cast<Pad::PadParameters>(p.index)); break;
    case ModelParameter::kEngine:
        r = Engine::GetParameterMinMaxRange(static_cast<Engine::EngineParameters>(p.index));
        break;
    case ModelParameter::kLayer: r = Layer::GetParameterMinMaxRange(p.index); break;
    case ModelParameter::kNone: break;
    }
    return {r.minimum, r.maximum, r.step};
}

// The model does the mapping, so it need not be linear. ModelFromShown is the way back, and a kind
// added here has to be added there and in ModelRange too. kNone passes the value through.
float ModelToShown(const ModelParameter& p, float v)
{
    switch (p.kind)
    {
    case ModelParameter::kPad: return Pad::ConvertValueToMinMaxRange(static_cast<Pad::PadParameters>(p.index), v);
    case ModelParameter::kEngine:
        return Engine::ConvertValueToMinMaxRange(static_cast<Engine::EngineParameters>(p.index), v);
    case ModelParameter::kLayer: return Layer::ConvertValueToMinMaxRange(p.index, v);
    case ModelParameter::kNone: break;
    }
    return v;
}

float ModelFromShown(const ModelParameter& p, float x)
{
    switch (p.kind)
    {
    case ModelParameter::kPad: return Pad::ConvertValueFromMinMaxRange(static_cast<Pad::PadParameters>(p.index), x);
    case ModelParameter::kEngine:
        return Engine::ConvertValueFromMinMaxRange(static_cast<Engine::EngineParameters>(p.index), x);
    case ModelParameter::kLayer: return Layer::ConvertValueFromMinMaxRange(p.index, x);
    case ModelParameter::kNone: break;
    }
    return x;
}

// Climbs the parents up to the root. A control counts as inside itself; a null control or ancestor
// gives false.
bool IsInside(const Ctrl* control, const Ctrl* ancestor)
{
    for (const Ctrl* c = control; c; c = c->GetParent())
        if (c == ancestor) return true;
    return false;
}

struct TreeLeaf
{
    // Heading the leaf is listed under. Only path and name go into the leaf's own binding.
    const char* group;
    const char* path;
    const char* name;
    Binding::BindingType type;
    uint32_t messageType;
    bool editorOnly;
};

// Rows of one group must stay together, because AllocateControlTree starts a new heading whenever
// the group text differs from the row before. Undo and Redo are listed under Transport although
// their path is Global.
constexpr TreeLeaf kTreeLeaves[] = {
    {"Transport", "Transport", "Play", Binding::kLatching, MessageType::e_togglePlayback, false},
    {"Transport", "Transport", "Record", Binding::kLatching, MessageType::e_toggleRecord, false},
    {"Transport", "Transport", "Retro", Binding::kTrigger, MessageType::e_grabRetroRecording, false},
    {"Transport", "Transport", "Panic", Binding::kTrigger, MessageType::e_panic, false},
    {"Transport", "Transport", "Metronome", Binding::kLatching, MessageType::e_toggleMetronome, false},
    {"Transport", "Transport", "Metronome Volume", Binding::kContinuous, MessageType::e_setMetronomeLevel, false},
    {"Transport", "Transport", "Quantize", Binding::kLatching, MessageType::e_toggleQuantize, false},
    {"Transport", "Transport", "Song", Binding::kLatching, MessageType::e_songSetActive, false},
    {"Transport", "Transport", "Loop", Binding::kLatching, MessageType::e_songSetInternalLoopActive, false},
    {"Transport", "Transport", "Restart", Binding::kLatching, MessageType::e_returnToZero, false},
    {"Transport", "Global", "Undo", Binding::kTrigger, MessageType::e_updateUndo, true},
    {"Transport", "Global", "Redo", Binding::kTrigger, MessageType::e_updateRedo, true},
    {"Browser", "Browser", "Next file", Binding::kTrigger, MessageType::e_updateBrowserNextFile, true},
    {"Browser", "Browser", "Previous file", Binding::kTrigger, MessageType::e_updateBrowserPrevFile, true},
    {"Browser", "Browser", "Next location", Binding::kTrigger, MessageType::e_updateBrowserNextLocation, true},
    {"Browser", "Browser", "Previous location", Binding::kTrigger, MessageType::e_updateBrowserPrevLocation, true},
    {"Browser", "Browser", "Refresh", Binding::kTrigger, MessageType::e_updateBrowserRefresh, true},
    {"Browser", "Browser", "Enter location", Binding::kTrigger, MessageType::e_updateBrowserEnter, true},
    {"Browser", "Browser", "Parent location", Binding::kTrigger, MessageType::e_updateBrowserParent, true},
};

} // namespace

MIDIMapPanel::MIDIMapPanel() : CtrlPanel(TheClass()), CAutoTimerCallback(1)
{
    SetBoundsResizeMode(3);
    LoadSkin();
    // Last, so that a tick finds the controls bound and the columns made.
    StartTimerCallbacks();
}

MIDIMapPanel::~MIDIMapPanel()
{
    // Before any member goes: a tick may be about to reach the panel.
    StopTimerCallbacks();
    // The tree points back to this panel and may be kept alive by its popup, so the link is cut
    // before the panel goes.
    if (m_popupTree) m_popupTree->m_delegate = nullptr;
    // The port outlives the editor's controls; a notice must not reach a
    // panel that is gone.
    if (m_registeredWith)
        if (auto* list = m_registeredWith->EditorHandlers().Find(InstrumentMessage::TheClass()))
            std::erase(*list, static_cast<VMessaging::IMessageHandler*>(this));
}

// --- skin

void MIDIMapPanel::LoadSkin()
{
    SString skin = Paths::GetResourcePath();
    if (!skin.IsEmpty())
    {
        skin.AppendPathComponent(SString(kSkinFolder));
        skin.AppendPathComponent(SString(kSkinName));
        InitializeSkinFromXMLDefinitionFileNamed(skin, true, true, false, false);
    }

    // Made before any row exists: AddRow gives this style to the Clear buttons, whose glyph is
    // drawn with the icon font.
    m_iconFont = VObjectRef<VCtrl::VFont>(new VCtrl::VFont(SString(kIconFontName), kIconFontSize));
    m_iconStyle = VFoundation::MakeRef<VCtrl::CtrlStyle>();
    m_iconStyle->AddParentStyle(VCtrl::CtrlStyle::GetInvisibleStyle());
    m_iconStyle->SetAttribute(VCtrl::CtrlStyle::font, m_iconFont);

    // Binding goes by the child's name in the skin, so it follows the skin load. A child the skin
    // lacks leaves its member unset, hence the null tests throughout. The buttons given "this"
    // report to HandleControlEvent.
    Connect(m_tableView, SString("TableView"), 0, nullptr);
    Connect(m_lock, SString("Lock"), 0, this);
    Connect(m_clear, SString("Clear"), 0, this);
    Connect(m_sendNotes, SString("SendNotesButton"), 0, this);
    Connect(m_sendCC, SString("SendCCButton"), 0, this);
    Connect(m_select, SString("Select"), 0, this);
    if (m_lock)
    {
        m_lock->SetValue(Options::ReadBoolean(SString(OptionKeys::kOptionKeyBindingsLocked), false));
        m_lock->SetToolTipProvider(&s_onOffToolTip);
    }
    if (m_select)
    {
        m_select->SetValue(Options::ReadBoolean(SString(OptionKeys::kOptionKeySelectMIDIBinding), true));
        m_select->SetToolTipProvider(&s_onOffToolTip);
    }
    if (m_clear) m_clear->SetToolTipProvider(&s_nameToolTip);
    if (m_sendNotes) m_sendNotes->SetToolTipProvider(&s_onOffToolTip);
    if (m_sendCC) m_sendCC->SetToolTipProvider(&s_onOffToolTip);

    // Nothing turns the button on again: the popup is reached only where a
    // skin or a test shows it.
    if (Connect(m_add, SString("AddButton"), [this](const CtrlEvent&) { OpenBindingPopup(); }, -1))
        m_add->SetUserEnableState(false);

    // Makes the columns, without which FitColumns below would return at once. Rows come later,
    // when SetDelegate has bindings to copy.
    if (m_tableView) UpdateTable();
    SetListener(CtrlEvent::eRectChanged, [this](const CtrlEvent& event) {
        if (event.GetSender() == this) FitColumns();
    });
    // A page given the skin's own size sees no change of size: the fit runs
    // once now, and again whenever the table itself is resized.
    if (m_tableView)
        m_tableView->SetListener(CtrlEvent::eRectChanged, [this](const CtrlEvent&) { FitColumns(); });
    FitColumns();
}

// Takes the exact skin name. An unknown name and a button missing from the skin both give null;
// the name itself must not be null, as a string is built from it.
VCtrl::CtrlButton* MIDIMapPanel::GetButton(const char* name) const
{
    const std::string n(name);
    if (n == "Lock") return m_lock.get();
    if (n == "Clear") return m_clear.get();
    if (n == "AddButton") return m_add.get();
    if (n == "SendNotesButton") return m_sendNotes.get();
    if (n == "SendCCButton") return m_sendCC.get();
    if (n == "Select") return m_select.get();
    return nullptr;
}

// --- attaching and messages

IEditorDelegate::Port* MIDIMapPanel::GetPort() const
{
    return m_delegate ? m_delegate->GetMessagePort() : nullptr;
}

// May be called repeatedly. The panel registers only with a port it does not already hold, so a
// repeat call does not add it twice, and moving to another port first takes it off the old list.
// With a null delegate or port the old registration stays, and HandleMessage ignores notices for
// want of a delegate.
void MIDIMapPanel::SetDelegate(IEditorDelegate* delegate)
{
    EditorDelegateUser::SetDelegate(delegate);
    if (IEditorDelegate::Port* port = GetPort(); port && port != m_registeredWith)
    {
        if (m_registeredWith)
            if (auto* list = m_registeredWith->EditorHandlers().Find(InstrumentMessage::TheClass()))
                std::erase(*list, static_cast<VMessaging::IMessageHandler*>(this));
        port->RegisterHandler(InstrumentMessage::TheClass(), this, port->EditorHandlers());
        m_registeredWith = port;
    }
    RefreshBindings();
    UpdateTable();
    ReadSendOptions();
}

// Replaces all the copies. Rows name them by index, so UpdateTable has to follow; until it does, a
// row's control could edit a different binding from the one it shows.
void MIDIMapPanel::RefreshBindings()
{
    m_bindings.clear();
    if (!m_delegate) return;
    if (BindingMap* map = m_delegate->GetBindingMap()) map->CopyBindings(m_bindings);
    // The array holds no empty entries.
    std::erase(m_bindings, BindingRef());
}

void MIDIMapPanel::ReadSendOptions()
{
    if (!m_delegate) return;
    // Both start true, so the buttons show on if the delegate writes neither.
    bool notes = true;
    bool controllers = true;
    m_delegate->GetMIDISendOptions(notes, controllers);
    if (m_sendNotes) m_sendNotes->SetValue(notes);
    if (m_sendCC) m_sendCC->SetValue(controllers);
}

// True while the root's modal control is the table or something in it, such as a row's stepper.
// Without a root it is false.
bool MIDIMapPanel::ModalControlInTable() const
{
    const VCtrl::CtrlRoot* root = GetRoot();
    return root && m_tableView && root->GetModalCtrl() && IsInside(root->GetModalCtrl(), m_tableView.get());
}

void MIDIMapPanel::HandleMessage(VMessaging::Message* message)
{
    if (!message || !m_delegate) return;
    switch (message->GetMessageType())
    {
    // Refreshes the two send buttons only; the bindings have their own notice below.
    case MessageType::e_updateAll: ReadSendOptions(); break;
    case MessageType::e_updateBindingChanged:
        // A stepper or popup being edited in the table would be pulled from
        // under the user.
        if (ModalControlInTable()) return;
        RefreshBindings();
        UpdateTable();
        break;
    default: break;
    }
}

// --- the table

void MIDIMapPanel::MakeColumns()
{
    struct ColumnShape
    {
        Column column;
        const char* title;
        int width;
        unsigned minimum;
        unsigned maximum;
    };
    constexpr unsigned kNoMax = VCtrl::CtrlTableColumn::kNoMaximumWidth;
    // Columns are added in the order written here but stored by their enum value. Equal width,
    // minimum and maximum hold Clear and Focus at 40.
    const ColumnShape shapes[] = {
        {kClearColumn, "Clear", 40, 40, 40}, {kLocaleColumn, "Locale", 170, 90, kNoMax},
        {kPathColumn, "Path", 170, 90, kNoMax}, {kNameColumn, "Name", 170, 90, kNoMax},
        {kMinColumn, "Min", 90, 90, kNoMax},  {kMaxColumn, "Max", 90, 90, kNoMax},
        {kTypeColumn, "Type", 90, 90, kNoMax}, {kFocusColumn, "Focus", 40, 40, 40},
    };
    for (const ColumnShape& s : shapes)
    {
        m_columns[s.column] = m_tableView->AddColumn(SString(s.title), s.width, s.minimum, s.maximum);
        // The same height in every column keeps the cells of one row level with each other.
        if (m_columns[s.column]) m_columns[s.column]->SetChildDimension(kRowHeight);
    }
    m_tableView->SetAllowsMultiRowSelection(false);
    m_tableView->SetSortDelegate(this);
    // Forty pixels hold the title or the sort mark, not both; the rows keep
    // their order whichever mark a title shows, so the narrow two show titles.
    for (const Column c : {kClearColumn, kFocusColumn})
        if (auto cell = m_tableView->GetTableHeader()->GetCellWithColumn(m_columns[c])) cell->SetSortDelegate(nullptr);
    const VObjectRef<VCtrl::CtrlStyle> invisible = VCtrl::CtrlStyle::GetInvisibleStyle();
    // A style that cannot be found by name leaves the panel with the one it already had.
    if (auto style = VCtrl::CtrlStyle::FindStyleWithName(SString("BrowserListViewStyle")))
        m_tableView->GetTableViewPanel()->SetStyle(style);
    m_tableView->SetStyle(invisible);
    if (VCtrl::CtrlScrollView* view = m_tableView->GetScrollView()) view->SetStyle(invisible);
    if (auto style = VCtrl::CtrlStyle::FindStyleWithName(SString("BrowserListViewHeaderStyle")))
        m_tableView->GetTableHeader()->SetStyle(style);
}

// Rebuilds every row from m_bindings, making the columns on first use. The controls of the earlier
// rows leave the table, so a cell pointer should not be kept across this call.
void MIDIMapPanel::UpdateTable()
{
    if (!m_tableView) return;
    if (!m_columns[kClearColumn]) MakeColumns();

    for (const ColumnRef& column : m_columns)
    {
        if (!column) continue;
        column->RemoveAllChildren();
        column->SetRect(column->X(), 0, column->Width(), Height());
        // Holds back the layout while cells are added, so that a column is laid out once at the
        // end and not for each new cell. The loop after the rows has to lift this again.
        column->PreventChildRectsBeingUpdated(true);
    }
    auto textStyle = VFoundation::MakeRef<VCtrl::CtrlStyle>();
    textStyle->SetAttribute(VCtrl::CtrlStyle::enumTextHorizontalAlign,
                            static_cast<unsigned char>(VCtrl::GraphicsContext::kAlignLeft));
    textStyle->SetAttribute(VCtrl::CtrlStyle::realTextOffset, 2.0f);
    VObjectRef<VCtrl::VFont> large;
    // Without a registered font of this name, large stays null and the Focus boxes keep their own
    // font.
    for (const VObjectRef<VCtrl::VFont>& font : VCtrl::VFont::GetAllRegisteredObjects())
        if (font && font->GetObjectName() == SString("ExLarge"))
        {
            large = font;
            break;
        }

    // The row number is the index into m_bindings. Selection, row menus and the row controls'
    // listeners all count on the two being equal.
    for (unsigned r = 0; r < m_bindings.size(); ++r) AddRow(r, *m_bindings[r], textStyle, large);

    for (const ColumnRef& column : m_columns)
        if (column)
        {
            // Lifted before the update, which would otherwise still be held back.
            column->PreventChildRectsBeingUpdated(false);
            column->UpdateChildRects();
        }
    m_tableView->UpdateLayout();
    Invalidate();
}

// The row number travels as the control's ID, and HandleControlEvent reads it back from whichever
// control took the press. A hosted control covers its cell, so both are registered.
void MIDIMapPanel::ListenForRowMenu(Ctrl* control, unsigned row)
{
    control->SetID(static_cast<int>(row));
    control->AddListener(this, CtrlEvent::eMouseRButtonDown);
}

// Appends a cell that is to hold a control, which the caller then puts in. The position in the
// column decides the row, so calls must come in row order.
VObjectRef<VCtrl::CtrlCell> MIDIMapPanel::AddHostCell(Column column, unsigned row)
{
    auto cell = VCtrl::CtrlCellHost::NewTyped();
    m_columns[column]->AddChild(cell.get());
    // Its full size before it takes a control: a control hosted in an empty
    // cell would stay empty, as nothing resizes from nothing.
    if (cell->Width() == 0) cell->SetRect(0, 0, m_columns[column]->Width(), kRowHeight);
    // After joining: the column gives each row its own id.
    ListenForRowMenu(cell.get(), row);
    return cell;
}

// Adds one cell to every column, blank where the binding has nothing to edit, because a skipped
// cell would move the later rows up in that column. The listeners capture the row number and not
// the binding, and the number is checked against m_bindings before use, as the list may have
// shrunk since the row was built.
void MIDIMapPanel::AddRow(unsigned r, const Binding& binding, const VObjectRef<VCtrl::CtrlStyle>& textStyle,
                          const VObjectRef<VCtrl::VFont>& large)
{
    const auto addText = [&](Column column, const SString& text) {
        VObjectRef<VCtrl::CtrlCell> cell = m_columns[column]->AddCell(text);
        if (!cell) return;
        ListenForRowMenu(cell.get(), r);
        cell->SetStyle(textStyle);
    };
    addText(kLocaleColumn, LocaleOf(binding));
    addText(kPathColumn, SString(binding.GetPath().CString()));
    addText(kNameColumn, SString(binding.GetName().CString()));

    const VObjectRef<VCtrl::CtrlStyle> invisible = VCtrl::CtrlStyle::GetInvisibleStyle();

    // Type.
    {
        auto host = AddHostCell(kTypeColumn, r);
        auto popup = VCtrl::CtrlPopupButton::NewTyped();
        // The types go in by enum order and the popup's value is cast straight to the enum, so
        // item numbers and enum values have to stay the same.
        for (int t = Binding::kContinuous; t <= Binding::kFlipFlop; ++t)
            popup->AddItem(SString(Binding::ToString(static_cast<Binding::BindingType>(t)).CString()));
        // Set before the listener is attached, so building a row does not post an edit. The Focus
        // button and the steppers below keep the same order.
        popup->SetValue(static_cast<int>(binding.GetBindingType()));
        popup->SetStyle(invisible);
        static_cast<VCtrl::CtrlCellHost*>(host.get())->SetHostedControl(popup.get());
        ListenForRowMenu(popup.get(), r);
        // A plain pointer, since a counted reference held by the control's own listener would keep
        // the control alive for good.
        VCtrl::CtrlPopupButton* raw = popup.get();
        popup->SetListener(CtrlEvent::eValueChanged, [this, r, raw](const CtrlEvent&) {
            if (r >= m_bindings.size()) return;
            m_bindings[r]->SetBindingType(static_cast<Binding::BindingType>(raw->IntValue()));
            PostRowEdit(MessageType::e_bindingChanged, r);
        });
    }
    // Clear.
    {
        auto host = AddHostCell(kClearColumn, r);
        auto button = VCtrl::CtrlButton::NewTyped();
        button->SetIsMomentary(true);
        button->SetText(SString(kClearGlyph));
        button->SetStyle(m_iconStyle);
        static_cast<VCtrl::CtrlCellHost*>(host.get())->SetHostedControl(button.get());
        ListenForRowMenu(button.get(), r);
        // Only asks for the removal. The row stays until a change notice brings a new list.
        button->SetListener(CtrlEvent::eValueChanged,
                            [this, r](const CtrlEvent&) { PostRowEdit(MessageType::e_removeBinding, r); });
    }
    // Focus.
    {
        auto host = AddHostCell(kFocusColumn, r);
        if (binding.IsEnterTargetMode())
        {
            const VMessaging::Message* prototype = binding.GetMessagePrototype();
            // A forced type shows a ticked box that cannot be changed, whatever target mode the
            // binding itself holds.
            const bool forced = prototype && IsFocusForced(prototype->GetMessageType());
            auto button = VCtrl::CtrlButton::NewTyped();
            static_cast<VCtrl::CtrlCellHost*>(host.get())
                ->SetHostedControl(button.get(), {{{Ctrl::FixedNear, 0.0f},
                                                   {Ctrl::Center, 0.0f},
                                                   {Ctrl::None, 0.0f},
                                                   {Ctrl::None, 0.0f}}});
            // Centres a square box of the row's height: in a cell 40 wide, the left edge lies at
            // 20 minus half that height.
            button->SetRect(host->Width() / 2 - kRowHeight / 2, 0, kRowHeight, kRowHeight);
            button->SetValue(binding.IsTargetMode());
            button->SetText(SString(binding.IsTargetMode() || forced ? kTicked : kUnticked));
            button->SetStyle(invisible);
            if (large) button->SetStyleAttribute(VCtrl::CtrlStyle::font, large);
            button->SetEnabled(!forced);
            ListenForRowMenu(button.get(), r);
            VCtrl::CtrlButton* raw = button.get();
            button->SetListener(CtrlEvent::eValueChanged, [this, r, raw](const CtrlEvent&) {
                if (r >= m_bindings.size()) return;
                m_bindings[r]->SetTargetMode(raw->BoolValue());
                // The box shows what was just chosen, not what the row was built with.
                raw->SetText(SString(raw->BoolValue() ? kTicked : kUnticked));
                PostRowEdit(MessageType::e_bindingChanged, r);
            });
        }
    }
    // Min and Max: only a Continuous binding has a range to edit.
    for (const bool isMax : {false, true})
    {
        // Added before the type is tested, so a binding of another type still takes up its place
        // in the column.
        auto host = AddHostCell(isMax ? kMaxColumn : kMinColumn, r);
        if (binding.GetBindingType() != Binding::kContinuous) continue;
        auto stepper = VCtrl::CtrlValueStepper::NewTyped();
        stepper->SetStyle(invisible);
        // The number in the ink of the table's rows: the box's own default
        // is the toolkit's black, which sinks into the dark rows.
        if (const VObjectRef<VCtrl::CtrlStyle> rows = m_tableView ? m_tableView->GetTableViewPanel()->GetStyle()
                                                                   : VObjectRef<VCtrl::CtrlStyle>())
            for (const unsigned colour : {VCtrl::CtrlStyle::colText, VCtrl::CtrlStyle::colAltText})
                if (rows->SetsAttribute(colour))
                    stepper->GetValueBox().SetStyleAttribute(colour, rows->GetColourAttribute(colour));
        UpdateStepper(stepper.get(), isMax, binding);
        static_cast<VCtrl::CtrlCellHost*>(host.get())->SetHostedControl(stepper.get());
        // Needed for the Max stepper, which does not go through ListenForRowMenu.
        stepper->SetID(static_cast<int>(r));
        // The Max stepper leaves its right presses to its cell.
        if (!isMax) ListenForRowMenu(stepper.get(), r);
        VCtrl::CtrlValueStepper* raw = stepper.get();
        stepper->SetListener(CtrlEvent::eValueChanged, [this, r, raw, isMax](const CtrlEvent&) {
            if (r >= m_bindings.size()) return;
            Binding& copy = *m_bindings[r];
            // Back to the stored scale before the copy is changed: a percentage of 25 in the
            // stepper gives 0.25.
            const float v = GetValue01ForStepperChange(copy, raw->FloatValue());
            if (isMax)
                copy.SetMax(v);
            else
                copy.SetMin(v);
            PostRowEdit(MessageType::e_bindingChanged, r);
        });
    }
}

// Serves changes and removals alike, sending the row's binding as it now stands. A listener
// therefore changes its copy first and calls this afterwards. Nothing is sent without a port.
void MIDIMapPanel::PostRowEdit(uint32_t type, unsigned row)
{
    // A control left from before the copies changed names no copy.
    if (row >= m_bindings.size()) return;
    IEditorDelegate::Port* port = GetPort();
    if (!port) return;
    // A separate object for the message, as the row's own copy may be edited again after the post.
    const BindingRef copy = CopyOf(*m_bindings[row]);
    // A refused message takes its copy back with it.
    port->PostAllocatableMessageToSynth(type, {}, {VValue(copy.get())}, InstrumentMessage::TheClass());
}

// Clearing first makes the toggle switch the row on; toggling a row that was already selected
// would switch it off.
void MIDIMapPanel::SelectRow(unsigned row)
{
    if (!m_tableView) return;
    m_tableView->ClearRowSelection();
    m_tableView->ToggleRowSelection(row);
}

void MIDIMapPanel::ShowRowMenu(unsigned r, const CtrlEvent& event)
{
    if (!m_delegate) return;
    // Sent before the menu is asked for, so it goes out even if no menu can be had.
    m_delegate->SendMessageToSynth(MessageType::e_clearTargetLearnBinding, -1, -1, -1, -1, -1, -1, SValue(0),
                                   SValue(0), SValue(0));
    VCtrl::CtrlRoot* root = GetRoot();
    if (!root) return;
    const VObjectRef<VCtrl::CtrlOptionMenu> menu = root->GetOptionMenu(true, true, true, {});
    if (!menu) return;
    // The menu may stay open across a rebuild: row r then holds another
    // binding, which the items must not touch.
    const BindingRef shown = r < m_bindings.size() ? m_bindings[r] : BindingRef();
    // The same object has to be in row r still; an equal binding in a new object does not count.
    // Because shown holds a reference, the old object's address cannot be taken by a new binding
    // while the menu is open.
    const auto stillShown = [this, r, shown] { return shown && r < m_bindings.size() && m_bindings[r] == shown; };
    // Builds a menu handler that checks the row, changes its copy and posts it. The change is a
    // plain function pointer, so the lambdas given to it must capture nothing.
    const auto edit = [this, r, stillShown](void (*change)(Binding&)) {
        return [this, r, stillShown, change](const CtrlEvent&) {
            if (!stillShown()) return;
            change(*m_bindings[r]);
            PostRowEdit(MessageType::e_bindingChanged, r);
        };
    };
    menu->AddItem(SString("Remove mapping"),
                  [this, r, stillShown](const CtrlEvent&) {
                      if (stillShown()) PostRowEdit(MessageType::e_removeBinding, r);
                  },
                  true, nullptr);
    // Marks the row the menu speaks of, as the press may have landed on one that was not selected.
    SelectRow(r);
    menu->AddDivider();
    // Swaps the two ends: 0.2 to 0.9 becomes 0.9 to 0.2. The old minimum is kept aside because
    // SetMin overwrites it.
    menu->AddItem(SString("Invert range"), edit([](Binding& b) {
                      const float min = b.GetMin();
                      b.SetMin(b.GetMax());
                      b.SetMax(min);
                  }),
                  true, nullptr);
    // 0 and 1 here are in the stored scale, so they mean the ends of the full range whatever units
    // the stepper shows.
    menu->AddItem(SString("Reset min"), edit([](Binding& b) { b.SetMin(0.0f); }), true, nullptr);
    menu->AddItem(SString("Reset max"), edit([](Binding& b) { b.SetMax(1.0f); }), true, nullptr);
    menu->AddItem(SString("Reset min and max"), edit([](Binding& b) {
                      b.SetMin(0.0f);
                      b.SetMax(1.0f);
                  }),
                  true, nullptr);
    menu->Appear(event.GetPoint(), event.GetSender(), 0);
}

// Takes the right presses of the row controls and the value changes of the panel's own buttons;
// value changes in a row go to that row's listeners. Without a delegate it returns before anything
// is sent or any option is written.
void MIDIMapPanel::HandleControlEvent(const CtrlEvent& event)
{
    Ctrl* sender = event.GetSender();
    if (!sender || !m_delegate) return;
    if (event.GetEventID() == CtrlEvent::eMouseRButtonDown)
    {
        if (sender->ID() >= 0) ShowRowMenu(static_cast<unsigned>(sender->ID()), event);
        return;
    }
    if (event.GetEventID() != CtrlEvent::eValueChanged) return;
    if (sender == m_lock.get())
    {
        const bool locked = m_lock->BoolValue();
        // LoadSkin reads this option back into the button the next time a panel is built.
        Options::WriteBoolean(SString(OptionKeys::kOptionKeyBindingsLocked), locked);
        m_delegate->SendMessageToSynth(MessageType::e_lockBindings, -1, -1, -1, -1, -1, -1, SValue(locked), SValue(0),
                                       SValue(0));
    }
    else if (sender == m_clear.get())
    {
        // Answered in the editor's window; the delegate is asked for again then.
        VCtrl::FileDialog::DialogYesNo(this, kClearQuestion, [this](int answer) {
            if (answer != VCtrl::FileDialog::kYes || !m_delegate) return;
            m_delegate->SendMessageToSynth(MessageType::e_removeAllBindings, -1, -1, -1, -1, -1, -1, SValue(0),
                                           SValue(0), SValue(0));
        });
    }
    else if (sender == m_select.get())
    {
        Options::WriteBoolean(SString(OptionKeys::kOptionKeySelectMIDIBinding), m_select->BoolValue());
    }
    else if (sender == m_sendNotes.get() || sender == m_sendCC.get())
    {
        // One message carries both states, so a change to either button sends the pair. A button
        // the skin lacks counts as off.
        const bool notes = m_sendNotes && m_sendNotes->BoolValue();
        const bool controllers = m_sendCC && m_sendCC->BoolValue();
        if (IEditorDelegate::Port* port = GetPort())
            port->PostAllocatableMessageToSynth(MessageType::e_registryMIDIOptionsChanged, {-1, -1, -1, -1, -1, -1},
                                                {VValue(notes), VValue(controllers)}, InstrumentMessage::TheClass());
        // Written even when there was no port to take the message.
        Options::WriteBoolean(SString(OptionKeys::kOptionKeySendMIDINotes), notes);
        Options::WriteBoolean(SString(OptionKeys::kOptionKeySendMIDICCs), controllers);
    }
}

// Clear has no sort direction and the others start downwards. The null test matters before the
// columns exist, when an empty Clear entry would equal a null column.
MIDIMapPanel::SortDirection MIDIMapPanel::GetDefaultSortDirection(ColumnRef column) const
{
    return column && column == m_columns[kClearColumn] ? kSortNone : kSortDown;
}

// Divides what the scroll bar and the five narrow columns leave equally between Locale, Path and
// Name. With 785 pixels beside the bar and columns of 40, 40, 90, 90 and 90, 435 remain and each
// gets 145, provided that 435 reaches kFitThreshold; below it the widths stay as they are. The
// division drops up to two pixels.
void MIDIMapPanel::FitColumns()
{
    if (!m_tableView || !m_columns[kClearColumn]) return;
    int rest = m_tableView->Width();
    if (const VCtrl::CtrlScrollBar* bar = m_tableView->GetVerticalScrollBar()) rest -= bar->Width();
    for (const Column c : {kClearColumn, kFocusColumn, kMinColumn, kMaxColumn, kTypeColumn})
        if (m_columns[c]) rest -= m_columns[c]->Width();
    if (rest < kFitThreshold) return;
    VCtrl::CtrlTableHeader* header = m_tableView->GetTableHeader();
    for (const Column c : {kLocaleColumn, kPathColumn, kNameColumn})
        if (auto cell = header->GetCellWithColumn(m_columns[c])) cell->SetRect(cell->X(), cell->Y(), rest / 3, cell->Height());
}

// --- following incoming controllers

void MIDIMapPanel::ATC_Tick()
{
    if (!m_delegate) return;
    // The controller's details come in two parts, the minor number as the result and the major
    // through the argument. -1 in either means there is nothing to follow.
    int major = -1;
    // Read on every tick: what arrives while the page is hidden is dropped.
    const int minor = m_delegate->GetLastMIDICCDetails(major);
    if (major == -1 || minor == -1) return;
    if (!IsVisibleWithParents() || (m_select && !m_select->BoolValue())) return;
    const VCtrl::CtrlRoot* root = GetRoot();
    // An open row menu belongs to the selected row, so the selection must not move beneath it.
    if (root && root->OptionMenuIsVisible()) return;

    // A host parameter change comes as major 20 with the parameter as minor.
    const bool midi = major < static_cast<int>(BindingMap::kNumChannels);
    // Major 0 with minor 74 finds the MIDI binding on channel index 0 and controller 74; major 20
    // with minor 4 finds the host binding whose major index is 4. The first match wins, and row
    // equals the list's size if there is none.
    unsigned row = 0;
    for (; row < m_bindings.size(); ++row)
    {
        const Binding& b = *m_bindings[row];
        if (midi ? (b.IsMIDI() && b.GetMajorIndex() == major && b.GetMinorIndex() == minor)
                 : (!b.IsMIDI() && b.GetMajorIndex() == minor))
            break;
    }
    if (row == m_bindings.size() || !m_tableView) return;
    SelectRow(row);
    const VObjectRef<VCtrl::CtrlCell> cell = m_tableView->GetCellAt(0, row);
    if (!cell) return;
    const VCtrl::CtrlScrollView* view = m_tableView->GetScrollView();
    const Ctrl* content = view ? view->GetScrollingControl() : nullptr;
    // Scrolling down gives the content a negative Y. At -100 in a table 300 high, a cell whose top
    // lies from 100 to 399 counts as visible, and one at 420 is scrolled to.
    const int s = content ? content->Y() : 0;
    const bool xInside = cell->X() >= 0 && cell->X() <= m_tableView->Width() - 1;
    const bool yInside = cell->Y() >= -s && cell->Y() <= m_tableView->Height() - s - 1;
    if (!xInside || !yInside) m_tableView->ScrollTo(0, cell->Y());
}

// --- learn mode

void MIDIMapPanel::SetUserEnableState(bool enabled)
{
    // Enabling the panel is also what turns learn mode on. The root gets the new state before the
    // editor's handlers are told, so a handler that asks the root finds it up to date. Under any
    // other kind of root, only the panel's own state changes.
    CtrlPanel::SetUserEnableState(enabled);
    auto* root = dynamic_cast<RootControl*>(GetRoot());
    if (!root) return;
    root->SetMIDILearnState(enabled);
    if (IEditorDelegate::Port* port = GetPort())
        port->PostGlobalMessageToEditor(MessageType::e_updateMIDILearnStateChanged, {VValue(enabled)});
}

// --- Min and Max

bool MIDIMapPanel::IsFocusForced(uint32_t type)
{
    // AddRow ticks and locks the Focus box for these types. The size is written out, so adding a
    // type means raising it too.
    static const std::array<uint32_t, 14> kForced = {
        MessageType::e_updatePatternLengthFromBinding,      MessageType::e_updateStepLengthFromBinding,
        MessageType::e_updateDecreasePatternLengthFromBinding, MessageType::e_updateIncreasePatternLengthFromBinding,
        MessageType::e_updateDuplicatePatternFromBinding,   MessageType::e_updateNudgeBackFromBinding,
        MessageType::e_updateNudgeForwardFromBinding,       MessageType::e_updateNudgeTrackBackFromBinding,
        MessageType::e_updateNudgeTrackForwardFromBinding,  MessageType::e_updateQuantizeFromBinding,
        MessageType::e_updatePatternGateFromBinding,        MessageType::e_updatePatternRestartFromBinding,
        MessageType::e_updatePatternRemixFromBinding,       MessageType::e_updatePatternCopyToNextFromBinding};
    return std::find(kForced.begin(), kForced.end(), type) != kForced.end();
}

// The range that the stored 0 to 1 stands for in the linear conversions. The stepper may show
// another one: a percentage has 0 to 1 here but 0 to 100 in UpdateStepper.
MIDIMapPanel::Range MIDIMapPanel::GetBindingMinMax(const Binding& binding)
{
    const VMessaging::Message* prototype = binding.GetMessagePrototype();
    if (!prototype) return {0.0f, 1.0f, 0.1f};
    const uint32_t type = prototype->GetMessageType();
    if (IsGain(type)) return {-100.0f, 6.0f, 3.0f};
    if (const ModelParameter p = ParameterOf(binding); p.kind != ModelParameter::kNone) return ModelRange(p);
    if (IsPercent(type)) return {0.0f, 1.0f, 0.1f};
    if (type == MessageType::e_setMasterChannelTune) return {-12.0f, 12.0f, 1.0f};
    return {0.0f, 1.0f, 0.0f};
}

// Turns a stored value into the number shown. The types with a scale of their own are tried first
// and the linear range comes last: 0.5 gives 64 for the full level, 50 for a percentage and -47
// for a gain. Without a prototype the result is 0.
float MIDIMapPanel::GetBindingValue(const Binding& binding, float v)
{
    const VMessaging::Message* prototype = binding.GetMessagePrototype();
    if (!prototype) return 0.0f;
    if (const ModelParameter p = ParameterOf(binding); p.kind != ModelParameter::kNone) return ModelToShown(p, v);
    // These show through their own factors; their ranges are not the shown ones.
    const uint32_t type = prototype->GetMessageType();
    if (type == MessageType::e_setFullLevelLevel) return v * kFullLevelScale;
    if (IsPercent(type)) return v * kPercentScale;
    if (type == MessageType::e_setMasterChannelTune)
        return static_cast<float>(Convertor::ConvertNormalisedValueToPitch(v, false));
    const Range r = GetBindingMinMax(binding);
    return r.minimum + (r.maximum - r.minimum) * v;
}

// Turns a stepper's number into the value to store: 75 as a percentage gives 0.75, and a gain of
// -47 gives 53 / 106, or 0.5.
float MIDIMapPanel::GetValue01ForStepperChange(const Binding& binding, float x)
{
    const VMessaging::Message* prototype = binding.GetMessagePrototype();
    if (!prototype) return 0.0f;
    if (const ModelParameter p = ParameterOf(binding); p.kind != ModelParameter::kNone) return ModelFromShown(p, x);
    const uint32_t type = prototype->GetMessageType();
    if (type == MessageType::e_setFullLevelLevel) return x / kFullLevelScale;
    if (IsPercent(type)) return x / kPercentScale;
    const Range r = GetBindingMinMax(binding);
    // A range of a single value would divide by zero below.
    if (r.maximum == r.minimum) return x;
    return (x - r.minimum) / (r.maximum - r.minimum);
}

void MIDIMapPanel::UpdateStepper(VCtrl::CtrlValueStepper* stepper, bool isMax, const Binding& binding) const
{
    if (!stepper) return;
    const VMessaging::Message* prototype = binding.GetMessagePrototype();
    // With no message type to choose a scale by, the stepper keeps the settings it was made with.
    if (!prototype) return;
    const float v = isMax ? binding.GetMax() : binding.GetMin();
    stepper->SetCanBeDragged(true);
    const uint32_t type = prototype->GetMessageType();
    Range shown{0.0f, 1.0f, 0.1f};
    bool integer = true;
    if (type == MessageType::e_setFullLevelLevel)
        shown = {0.0f, kFullLevelScale, 1.0f};
    else if (IsPercent(type))
        shown = {0.0f, kPercentScale, 1.0f};
    else if (IsGain(type))
        shown = {-100.0f, 6.0f, 3.0f};
    else if (const ModelParameter p = ParameterOf(binding); p.kind != ModelParameter::kNone)
        shown = ModelRange(p);
    else if (type == MessageType::e_setMasterChannelTune)
        shown = {-12.0f, 12.0f, 1.0f};
    else
        integer = false;
    // The plain 0 to 1 range needs decimals, since whole numbers could show only its two ends.
    if (integer)
        stepper->SetValueConvertor(&VCtrl::CtrlValueBoxIntConvertor::ms_defaultConvertor);
    else
        stepper->SetValueConvertor(&VCtrl::CtrlValueBoxFloatConvertor::ms_defaultConvertor);
    // The range goes in before the value, so that the value meets the limits it belongs to.
    stepper->SetMinMax(shown.minimum, shown.maximum, shown.step);
    stepper->SetValue(GetBindingValue(binding, v));
}

// --- the bindable-control tree

void MIDIMapPanel::AllocateControlTree()
{
    if (m_treeRoot) return;
    // Built once and kept by the panel, because the tree view and its cells hold plain pointers to
    // the nodes.
    m_treeRoot = std::make_shared<Node>();
    Node* group = nullptr;
    const char* groupName = "";
    for (const TreeLeaf& leaf : kTreeLeaves)
    {
        // Compares the text and not the pointers, as equal literals need not share an address.
        if (!group || std::string(groupName) != leaf.group)
        {
            groupName = leaf.group;
            // A heading has no message type or conversion functions. Its children also keep it
            // from being selected for binding.
            group = m_treeRoot->AddNewChild(Binding::Text(leaf.group), Binding::Text(""), Binding::kLatching, 0u, false,
                                            nullptr, nullptr, 0.0f, 1.0f, true);
        }
        group->AddNewChild(Binding::Text(leaf.path), Binding::Text(leaf.name), leaf.type, leaf.messageType,
                           leaf.editorOnly, &Binding::StuffToValue0, &Binding::GetValueFromValue0, 0.0f, 1.0f, true);
    }
}

bool MIDIMapPanel::DoesNodeHaveChildren(Node* node) const
{
    return node && !node->children.empty();
}

VObjectRef<VCtrl::CtrlCell> MIDIMapPanel::GetCellForNodeAndColumn(Node* node, ColumnRef column)
{
    auto* tree = dynamic_cast<VCtrl::CtrlTreeColumn<Binding>*>(column.get());
    if (!tree) return {};
    VObjectRef<VCtrl::CtrlCell> cell = tree->MakeCellForNode(node);
    if (!cell) return {};
    cell->SetStyleAttribute(VCtrl::CtrlStyle::enumTextHorizontalAlign,
                            static_cast<unsigned char>(VCtrl::GraphicsContext::kAlignLeft));
    // A heading has an empty name and falls back to its path, so the group shows "Transport" and a
    // leaf below it "Play".
    if (node)
        cell->SetText(SString(node->payload.GetName().IsEmpty() ? node->payload.GetPath().CString()
                                                                : node->payload.GetName().CString()));
    VCtrl::CtrlCell* raw = cell.get();
    // A press on a leaf keeps a counted reference, so the choice is still valid when a bind menu
    // is answered later. A press on a heading clears the choice, and binding then does nothing.
    cell->SetListener(CtrlEvent::eMouseLButtonDown, [this, raw, node](const CtrlEvent&) {
        if (node && node->children.empty())
            m_selectedTreeCell = VObjectRef<VCtrl::CtrlCell>(raw);
        else
            m_selectedTreeCell = nullptr;
    });
    return cell;
}

void MIDIMapPanel::OpenBindingPopup()
{
    auto popup = VCtrl::CtrlAnchorPanel::NewTyped();
    SString skin = Paths::GetResourcePath();
    if (!skin.IsEmpty())
    {
        skin.AppendPathComponent(SString(kSkinFolder));
        skin.AppendPathComponent(SString(kPopupSkinName));
        popup->InitializeSkinFromXMLDefinitionFileNamed(skin, true, true, false, false);
    }
    const VCtrl::TRect<int> addRect = m_add ? m_add->GetRect() : VCtrl::TRect<int>();
    // The size comes from the popup's skin, which therefore has to be loaded first. An Add button
    // at x 200 puts the popup's left edge at 190.
    const VCtrl::TRect<int> rect(addRect.x - 10, addRect.Bottom(), popup->Width(), popup->Height());

    // A popup opened earlier may still hold its tree, which must stop calling this panel before
    // the panel lets go of it.
    if (m_popupTree) m_popupTree->m_delegate = nullptr;
    m_popupTree = nullptr;
    if (Ctrl* placeholder = popup->GetChildWithNameAndClass(SString("TreePanel"), VCtrl::CtrlPanel::TheClass(), true))
    {
        auto tree = VFoundation::MakeRef<VCtrl::CtrlTreeView<Binding>>();
        // The skin marks the tree's place with a plain panel. Its parent and rectangle are read
        // before it is removed, as it may not outlive the removal.
        Ctrl* parent = placeholder->GetParent();
        tree->Init(0, placeholder->GetRect(), parent);
        parent->RemoveChild(placeholder);
        tree->SetAllowsRowSelection(true);
        tree->SetAllowsColumnSelection(false);
        tree->SetAllowsMultiRowSelection(false);
        tree->SetAllowsMultiColumnSelection(false);
        // Set before the root column brings in nodes, since the tree turns to its delegate for
        // cells and children.
        tree->m_delegate = this;
        tree->SetHeaderHeight(0);
        AllocateControlTree();
        auto column = tree->AddRootColumn(m_treeRoot.get(), SString("Controls"), static_cast<unsigned>(tree->Width()), 0,
                                          VCtrl::CtrlTableColumn::kNoMaximumWidth);
        // The root node was made without a path or name, so its cell gets its text by hand.
        if (VObjectRef<VCtrl::CtrlCell> cell = column->MakeCellForNode(m_treeRoot.get()))
        {
            cell->SetParent(column.get());
            cell->SetStyleAttribute(VCtrl::CtrlStyle::enumTextHorizontalAlign,
                                    static_cast<unsigned char>(VCtrl::GraphicsContext::kAlignLeft));
            cell->SetText(SString("Controls"));
        }
        if (VCtrl::CtrlTableViewPanel* panel = tree->GetTableViewPanel())
        {
            panel->SetStyleAttribute(VCtrl::CtrlTableViewPanelStyle::colAltFill,
                                     VCtrl::SColour(VCtrl::VColour::LightGrey()).GetLighterCopy(0.95f));
            panel->SetStyleAttribute(VCtrl::CtrlTableViewPanelStyle::colRowDivider,
                                     VCtrl::SColour(VCtrl::VColour::Transparent()));
        }
        m_popupTree = tree;
    }
    // Needed only as targets for Connect; the work is done by the listeners given with them.
    VCtrl::CtrlButton* midi = nullptr;
    VCtrl::CtrlButton* host = nullptr;
    popup->Connect(&midi, SString("BindToMIDI"), [this](const CtrlEvent& e) { ShowMIDIBindMenu(e); }, -1);
    popup->Connect(&host, SString("BindToHost"), [this](const CtrlEvent& e) { ShowHostBindMenu(e); }, -1);
    popup->Appear(rect, this, 20, Ctrl::Top, 20);
    // Keeps the popup referenced after this method returns, and lets go of one opened before.
    m_popup = popup;
}

void MIDIMapPanel::ShowMIDIBindMenu(const CtrlEvent& event)
{
    VCtrl::CtrlRoot* root = GetRoot();
    const VObjectRef<VCtrl::CtrlOptionMenu> menu = root ? root->GetOptionMenu(true, true, true, {}) : nullptr;
    if (!menu) return;
    for (int c = 0; c < static_cast<int>(BindingMap::kNumChannels); ++c)
    {
        // In the shipped menu style, as the menu itself.
        auto channel = VFoundation::MakeRef<VCtrl::CtrlOptionMenu>(menu.get(), nullptr);
        for (int k = 1; k <= static_cast<int>(BindingMap::kNumControllers); ++k)
            channel->AddItem(Numbered("CC %d", k), [this, c, k](const CtrlEvent&) { BindSelectedToMIDICC(c, k - 1); }, true,
                             nullptr);
        // Labels count channels from one and the handlers from zero, so "Channel 1" binds channel
        // 0.
        menu->AddSubMenu(Numbered("Channel %d", c + 1), channel, true, nullptr);
    }
    menu->Appear(event.GetPoint(), event.GetSender(), 0);
}

void MIDIMapPanel::ShowHostBindMenu(const CtrlEvent& event)
{
    VCtrl::CtrlRoot* root = GetRoot();
    const VObjectRef<VCtrl::CtrlOptionMenu> menu = root ? root->GetOptionMenu(true, true, true, {}) : nullptr;
    if (!menu) return;
    // "Param 5" passes 4, which LocaleOf shows as "Host param 5" once it is the binding's major
    // index.
    for (int k = 1; k <= static_cast<int>(BindingMap::kNumHostParameters); ++k)
        menu->AddItem(Numbered("Param %d", k), [this, k](const CtrlEvent&) { BindSelectedToHost(k - 1); }, true, nullptr);
    menu->Appear(event.GetPoint(), event.GetSender(), 0);
}

namespace {

// Gives the binding inside the tree's node, not a copy, so callers copy it before changing or
// posting it. No cell, a cell of another kind and a cell without a node all give null.
const Binding* LeafOf(const VCtrl::CtrlCell* cell)
{
    const auto* node = dynamic_cast<const VCtrl::CtrlCellNode<Binding>*>(cell);
    return node && node->m_node ? &node->m_node->payload : nullptr;
}

} // namespace

void MIDIMapPanel::BindSelectedToMIDICC(int channel, int controller)
{
    const Binding* leaf = LeafOf(m_selectedTreeCell.get());
    IEditorDelegate::Port* port = GetPort();
    if (!leaf || !port) return;
    const BindingRef copy = CopyOf(*leaf);
    // Channel and controller travel beside the copy, whose own indexes are left as the leaf has
    // them.
    port->PostAllocatableMessageToSynth(MessageType::e_bindToMIDICC, {},
                                        {VValue(channel), VValue(controller), VValue(copy.get())},
                                        InstrumentMessage::TheClass());
}

void MIDIMapPanel::BindSelectedToHost(int parameter)
{
    const Binding* leaf = LeafOf(m_selectedTreeCell.get());
    IEditorDelegate::Port* port = GetPort();
    if (!leaf || !port) return;
    const BindingRef copy = CopyOf(*leaf);
    // Here the copy itself is made a host binding. The leaf in the tree stays unchanged and can be
    // bound again.
    copy->SetMIDI(false);
    copy->SetMajorIndex(parameter);
    port->PostAllocatableMessageToSynth(MessageType::e_bindToVSTParameter, {}, {VValue(parameter), VValue(copy.get())},
                                        InstrumentMessage::TheClass());
}
