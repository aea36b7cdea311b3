#include "PatternEditorTrackControls.h"

#include "CtrlButton.h"
#include "CtrlEvent.h"
#include "CtrlKnob.h"
#include "CtrlLabel.h"
#include "CtrlRoot.h"
#include "CtrlStyle.h"
#include "Defines.h"
#include "IEditorDelegate.h"
#include "MessageType.h"
#include "Pad.h"
#include "Paths.h"
#include "PatternEditMessages.h"
#include "SerializationNode.h"
#include "StepPattern.h"
#include "ToolTipProviders.h"
#include "Track.h"
#include "UndoAllocator.h"
#include "UndoManager.h"
#include "UndoObject.h"
#include "VXMLFile.h"

V_IMPLEMENT_CLASS_RECORD(PatternEditorTrackControls, VCtrl::CtrlPanel, "PatternEditorTrackControls")
V_IMPLEMENT_CLASS_NO_FACTORY(PatternEditorTrackControls)
V_IMPLEMENT_CLASS_EMPTY_HOOKS(PatternEditorTrackControls)

using VCtrl::CtrlEvent;
using VFoundation::SString;
using VFoundation::SValue;
using VFoundation::VObjectRef;
using MT = MessageType::EMessageType;

namespace {

constexpr const char* kMuteUndo = "Set track mute state";
constexpr const char* kSoloUndo = "Set track solo state";
constexpr const char* kExclusiveSoloUndo = "Exclusive track mute state";

} // namespace

PatternEditorTrackControls::PatternEditorTrackControls(unsigned track)
    : CtrlPanel(TheClass()), m_trackIndex(track),
      m_selectedStyle(VCtrl::CtrlStyle::FindStyleWithName(SString("TrackSelectedStyle"))),
      m_notSelectedStyle(VCtrl::CtrlStyle::FindStyleWithName(SString("TrackNotSelectedStyle")))
{
    SetStyle(VCtrl::CtrlStyle::GetInvisibleStyle());
}

PatternEditorTrackControls::~PatternEditorTrackControls()
{
    m_selectedStyle = nullptr;
    m_notSelectedStyle = nullptr;
}

bool PatternEditorTrackControls::ReadSkinNode(VFoundation::SerializationNode& node)
{
    SString path = Paths::GetResourcePath();
    if (path.IsEmpty()) return false;
    path.AppendPathComponent(SString(kSkinName));
    return VFoundation::VXMLFile::Load(path, node);
}

void PatternEditorTrackControls::LoadSkin(VFoundation::SerializationNode& node)
{
    InitializeSkinFromSerializationNode(node, true, false, false, true);
    Connect(&m_muteButton, SString("MuteButton"), [this](const CtrlEvent&) { SendMuteMessage(); },
            &VCtrl::SharedOnOffToolTip(), -1);
    Connect(&m_soloButton, SString("SoloButton"), [this](const CtrlEvent&) { SendSoloMessage(); },
            &VCtrl::SharedOnOffToolTip(), -1);
    Connect(&m_automateButton, SString("AutomateButton"), [this](const CtrlEvent& e) { AutomateChanged(e); },
            &VCtrl::SharedNameToolTip(), -1);
    if (Connect(&m_levelKnob, SString("PadLevel"), [this](const CtrlEvent&) { LevelChanged(); }, -1))
    {
        // Before the drag's first step: one press and drag is one undo step.
        m_levelKnob->SetListener(CtrlEvent::eMouseLButtonDown, [this](const CtrlEvent&) { LevelPressed(); });
        m_knobEvents = m_levelKnob->GetAcceptedEventMask();
    }
    Connect(&m_nameLabel, SString("SelectArea"), -1, nullptr);
    Connect(&m_highlightPanel, SString("HighlightPanel"), -1, nullptr);
    if (m_nameLabel)
    {
        m_nameLabel->SetValue(VFoundation::VString(SString::WithFormat<32>("Pad %d", static_cast<int>(m_trackIndex) + 1)));
        m_nameLabel->SetListener(CtrlEvent::eMouseLButtonDown, [this](const CtrlEvent&) { NamePressed(); });
        m_nameLabel->SetListener(CtrlEvent::eMouseLButtonDblClick, [this](const CtrlEvent&) { NameDoubleClicked(); });
    }
    SetListener(CtrlEvent::eMouseRButtonDown,
                [this](const CtrlEvent& e) { DoShowTrackMenu(e.GetPoint(), e.GetSender() ? e.GetSender() : this); });
    UpdateKnobInput();
}

void PatternEditorTrackControls::SetTrackIndex(unsigned track)
{
    m_trackIndex = track;
    DoUpdate();
}

// --- refresh

bool PatternEditorTrackControls::IsSelected() const
{
    return m_delegate && m_delegate->GetCurrentPadOfCurrentEngineIndex() == static_cast<int>(m_trackIndex);
}

bool PatternEditorTrackControls::ReadTrackState(bool solo) const
{
    if (!m_delegate) return false;
    const StepPattern* pattern =
        m_delegate->GetPattern(m_delegate->GetCurrentEngineIndex(), m_delegate->GetCurrentPatternOfCurrentEngineIndex());
    const Track* track = pattern ? pattern->GetTrackPtr(m_trackIndex) : nullptr;
    if (!track) return false;
    return solo ? track->IsSoloed() : track->IsMuted();
}

void PatternEditorTrackControls::DoUpdateBackgroundColour()
{
    if (m_highlightPanel)
    {
        // A style the sheet lacks leaves the panel as the skin made it.
        const VObjectRef<VCtrl::CtrlStyle>& style = IsSelected() ? m_selectedStyle : m_notSelectedStyle;
        if (style && m_highlightPanel->GetStyle().get() != style.get()) m_highlightPanel->SetStyle(style);
    }
    Invalidate();
}

void PatternEditorTrackControls::DoUpdate()
{
    DoUpdateBackgroundColour();
    DoUpdateName();
    DoUpdateMuteAndSolo();
}

void PatternEditorTrackControls::DoUpdateName()
{
    if (!m_delegate || !m_nameLabel) return;
    const VObjectRef<Pad> pad = m_delegate->GetPad(m_delegate->GetCurrentEngineIndex(), static_cast<int>(m_trackIndex));
    if (!pad) return;
    const SString name(pad->GetName().CString());
    if (m_nameLabel->StringValue() != VFoundation::VString(name)) m_nameLabel->SetValue(VFoundation::VString(name));
}

void PatternEditorTrackControls::DoUpdateMuteAndSolo()
{
    if (!m_delegate) return;
    const int engine = m_delegate->GetCurrentEngineIndex();
    if (const StepPattern* pattern = m_delegate->GetPattern(engine, m_delegate->GetCurrentPatternOfCurrentEngineIndex()))
    {
        const Track* track = pattern->GetTrackPtr(m_trackIndex);
        if (m_muteButton)
        {
            m_muteButton->SetValue(track && track->IsMuted());
            m_muteButton->SetEnabled(true);
        }
        if (m_soloButton)
        {
            m_soloButton->SetValue(track && track->IsSoloed());
            m_soloButton->SetEnabled(true);
        }
    }
    const VObjectRef<Pad> pad = m_delegate->GetPad(engine, static_cast<int>(m_trackIndex));
    // The knob itself ignores this while the user drags it.
    if (pad && m_levelKnob) m_levelKnob->SetValue(pad->GetParameter(Pad::Gain, Defines::ActualParameter));
}

void PatternEditorTrackControls::HandleMessage(VMessaging::Message* message)
{
    if (!message) return;
    switch (message->GetMessageType())
    {
    case MT::e_updateSelectedPatternChanged:
    case MT::e_updateEngineSelectionChanged:
    case MT::e_updatePattern:
    case MT::e_updateAllPads: DoUpdate(); return;
    case MT::e_updatePadSelectionChanged: DoUpdateBackgroundColour(); return;
    case MT::e_updatePad:
        if (message->GetMessageIndex(1) == static_cast<int32_t>(m_trackIndex)) DoUpdate();
        return;
    case MT::e_updatePadParameter:
        if (message->GetMessageIndex(1) == static_cast<int32_t>(m_trackIndex) && m_delegate &&
            message->GetMessageIndex(0) == m_delegate->GetCurrentEngineIndex())
            DoUpdate();
        return;
    default: return;
    }
}

// --- mute and solo

void PatternEditorTrackControls::SendMuteMessage()
{
    if (!m_delegate || !m_muteButton) return;
    const int engine = m_delegate->GetCurrentEngineIndex();
    const int pattern = m_delegate->GetCurrentPatternOfCurrentEngineIndex();
    const int t = static_cast<int>(m_trackIndex);
    const bool previous = ReadTrackState(false);
    // The entry is recorded only once a message was had: a mute that
    // cannot be sent leaves no undo step behind.
    PatternEditMessages::Send(m_delegate, MT::e_setTrackMuteStatus, {engine, t, -1, pattern, t, -1},
                              SValue(m_muteButton->BoolValue()), {}, {}, [&] {
                                  if (UndoManager* undo = m_delegate->GetUndoManager())
                                      undo->AddUndoObject(this, SString(kMuteUndo), MT::e_setTrackMuteStatus, engine,
                                                          t, -1, pattern, t, -1, SValue(previous), SValue(0),
                                                          SValue(0));
                              });
}

void PatternEditorTrackControls::SendSoloMessage()
{
    if (!m_delegate || !m_soloButton) return;
    const VCtrl::CtrlRoot* root = GetRoot();
    // The keys held now, or with the press that switched the button (a host
    // that tells no keys still tells them with the mouse).
    const int modifiers = root ? root->GetModifiers() | root->GetMouseDownModifiers() : 0;
    const int engine = m_delegate->GetCurrentEngineIndex();
    const int pattern = m_delegate->GetCurrentPatternOfCurrentEngineIndex();
    const int t = static_cast<int>(m_trackIndex);
    const bool on = m_soloButton->BoolValue();
    if ((modifiers & CtrlEvent::kOption) && on)
    {
        // One snapshot: a single undo brings back every track's solo.
        PatternEditMessages::ApplyPendingEditsIfIdle(m_delegate);
        if (UndoAllocator* undo = m_delegate->GetUndoAllocator())
            undo->CreatePatternUndo(SString(kExclusiveSoloUndo), engine, pattern);
        for (int i = 0; i < 64; ++i)
            PatternEditMessages::Send(m_delegate, MT::e_setTrackSoloStatus, {engine, i, -1, pattern, i, -1},
                                      SValue(i == t));
        return;
    }
    const bool previous = ReadTrackState(true);
    if (UndoManager* undo = m_delegate->GetUndoManager())
        undo->AddUndoObject(this, SString(kSoloUndo), MT::e_setTrackSoloStatus, engine, t, -1, pattern, t, -1,
                            SValue(previous), SValue(0), SValue(0));
    PatternEditMessages::Send(m_delegate, MT::e_setTrackSoloStatus, {engine, t, -1, pattern, t, -1}, SValue(on));
}

VObjectRef<UndoObject> PatternEditorTrackControls::GetRedoObject(const UndoObject& entry)
{
    UndoManager* undo = m_delegate ? m_delegate->GetUndoManager() : nullptr;
    const VObjectRef<VMessaging::Message>& message = entry.GetMessage();
    if (!undo || !message) return {};
    if (!m_delegate->GetPad(m_delegate->GetCurrentEngineIndex(), static_cast<int>(m_trackIndex))) return {};
    const uint32_t type = message->GetMessageType();
    if (type != MT::e_setTrackMuteStatus && type != MT::e_setTrackSoloStatus) return {};
    VObjectRef<UndoObject> redo;
    undo->GetUndoObject(redo, this, entry, SValue(ReadTrackState(type == MT::e_setTrackSoloStatus)), SValue(0),
                        SValue(0));
    return redo;
}

// --- automation switch

bool PatternEditorTrackControls::IsAutomationOpen() const
{
    return m_automateButton && m_automateButton->BoolValue();
}

void PatternEditorTrackControls::SetAutomationOpen(bool open)
{
    if (!m_automateButton) return;
    m_automateButton->SetValue(open);
    m_automateButton->Invalidate();
}

void PatternEditorTrackControls::SetAutomationDisabled(bool disabled)
{
    if (!m_automateButton) return;
    m_automateButton->SetEnabled(!disabled);
    m_automateButton->Invalidate();
}

void PatternEditorTrackControls::AutomateChanged(const CtrlEvent& event)
{
    NotifyListeners(CtrlEvent::eValueChanged, SValue(IsAutomationOpen()), event.GetModifiers());
    // The automate click also makes the pad current, as a click on the name does.
    if (m_nameLabel) m_nameLabel->NotifyListeners(CtrlEvent::eMouseLButtonDown, event.GetPoint(), event.GetModifiers());
}

// --- level

void PatternEditorTrackControls::SetRect(int x, int y, int width, int height)
{
    CtrlPanel::SetRect(x, y, width, height);
    UpdateKnobInput();
}

void PatternEditorTrackControls::UpdateKnobInput()
{
    // Below 20 px the press falls through to the header: the knob still
    // shows the level but does not take it.
    if (m_levelKnob) m_levelKnob->SetAcceptedEventMask(Height() >= kKnobMinimumHeight ? m_knobEvents : 0);
}

void PatternEditorTrackControls::LevelPressed()
{
    if (!m_delegate) return;
    if (UndoAllocator* undo = m_delegate->GetUndoAllocator())
        undo->CreatePadParameterUndo(m_delegate->GetCurrentEngineIndex(), static_cast<int>(m_trackIndex), Pad::Gain,
                                     Defines::ActualParameter);
}

void PatternEditorTrackControls::LevelChanged()
{
    if (!m_delegate || !m_levelKnob) return;
    PatternEditMessages::Send(m_delegate, MT::e_setPadParameter,
                              {m_delegate->GetCurrentEngineIndex(), static_cast<int>(m_trackIndex)},
                              SValue(m_levelKnob->FloatValue()), SValue(static_cast<int>(Pad::Gain)),
                              SValue(static_cast<int>(Defines::ActualParameter)));
}

// --- name

void PatternEditorTrackControls::NamePressed()
{
    if (!m_delegate) return;
    PatternEditMessages::Send(m_delegate, MT::e_selectPad,
                              {m_delegate->GetCurrentEngineIndex(), static_cast<int>(m_trackIndex)});
}

void PatternEditorTrackControls::NameDoubleClicked()
{
    if (!m_delegate) return;
    const int engine = m_delegate->GetCurrentEngineIndex();
    const int pattern = m_delegate->GetCurrentPatternOfCurrentEngineIndex();
    const SValue zero(0);
    m_delegate->SendMessageToSynth(MT::e_clearPatternSelections, engine, -1, -1, pattern, -1, -1, zero, zero, zero);
    PatternEditMessages::Send(m_delegate, MT::e_selectTrackSteps,
                              {engine, -1, -1, pattern, static_cast<int>(m_trackIndex)});
}
