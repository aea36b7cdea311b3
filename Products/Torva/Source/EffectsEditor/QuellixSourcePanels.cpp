/*
 * Sets up the editors of the LFO, morphing LFO, sample-and-hold, AD envelope, maths, constant and
 * bouncing ball modulators, mostly in their constructors. Each constructor passes its skin name to
 * QuellixChildPanel, fills the popups it has and registers a text conversion per control, after
 * which the frame does the work. The maths editor also rebuilds its source popups when the
 * delegate is set and on two kinds of message. On each tick the sample-and-hold and maths editors
 * push one gain-scaled value to their plot through FeedPlot and PlotValue, then run the frame's
 * tick.
 */
#include "QuellixSourcePanels.h"
#include "RelaxedCell.h"

#include "CtrlPopupButton.h"
#include "IEditorDelegate.h"
#include "LFO.h"
#include "MathModulator.h"
#include "Message.h"
#include "MessageType.h"
#include "QuellixDisplayPanel.h"
#include "Torva.h"
#include "VStringTokenizer.h"

#include <initializer_list>
#include <string>
#include <utility>

V_IMPLEMENT_CLASS_NAMED(QuellixLFOPanel, QuellixChildPanel, "QuellixLFOPanel")
V_IMPLEMENT_CLASS_NAMED(QuellixMorphLFOPanel, QuellixChildPanel, "QuellixMorphLFOPanel")
V_IMPLEMENT_CLASS_NAMED(QuellixSampleAndHoldPanel, QuellixChildPanel, "QuellixSampleAndHoldPanel")
V_IMPLEMENT_CLASS_NAMED(QuellixEnvPanel, QuellixChildPanel, "QuellixEnvPanel")
V_IMPLEMENT_CLASS_NAMED(QuellixMathPanel, QuellixChildPanel, "QuellixMathPanel")
V_IMPLEMENT_CLASS_NAMED(QuellixConstantPanel, QuellixChildPanel, "QuellixConstantPanel")
V_IMPLEMENT_CLASS_NAMED(QuellixBouncingBallPanel, QuellixChildPanel, "QuellixBouncingBallPanel")

using VCtrl::CtrlPopupButton;
using VFoundation::SString;

namespace {

// Turns an enum's camel-case name into the spaced text a popup shows.
SString Words(const char* camelCase)
{
    return SString(VFoundation::VStringTokenizer::ConvertFromCamelCase(camelCase).c_str());
}

// Null when the control is missing or is not a popup, so a skin without it leaves the caller's
// block skipped. Callers must test the result.
CtrlPopupButton* Popup(const QuellixChildPanel& panel, int control)
{
    return dynamic_cast<CtrlPopupButton*>(panel.GetControl(control));
}

// The parameter's own converter for each listed control.
void RegisterConversions(QuellixChildPanel& panel, Modulator::ModulatorType type, std::initializer_list<int> controls)
{
    for (int control : controls)
        panel.SetConversion(static_cast<unsigned>(control), Modulator::GetParameterConversionFunction(type, control));
}

// Control 1's rate, in note lengths while control 0 (Sync) is on.
void RegisterRate(QuellixChildPanel& panel)
{
    // The three panels that call this rely on Sync being control 0 and the rate control 1 of their
    // type. The rate is therefore left out of their RegisterConversions lists, as its text depends
    // on the state of another control.
    constexpr unsigned kSyncControl = 0;
    panel.SetConversion(1, ConversionFunctions(panel.TextToFreq(kSyncControl), panel.FreqToText(kSyncControl),
                                               panel.FreqLabel(kSyncControl), SString("Rate")));
}

// Pushes one value per call, so the plot advances at the pace of the panel's ticks. It does
// nothing until the delegate, the modulator and the plot all exist.
void FeedPlot(IEditorDelegate* delegate, QuellixChildPanel& panel)
{
    Modulator* modulator = panel.GetModulator();
    QuellixDisplayPanel* plot = panel.GetDisplayPanel();
    if (!delegate || !modulator || !plot) return;
    plot->ATC_Pause();
    Torva* torva = delegate->GetTorva();
    // Polarity is kept per modulation source, not per slot, hence the offset by Slot1. Without a
    // Torva the source is drawn as bipolar.
    const bool unipolar = torva && torva->GetModulationPolarity(panel.GetSlot() + Defines::Slot1);
    plot->Push(QuellixSourcePanels::PlotValue(modulator->GetLastOutput(), modulator->GetGain(), unipolar));
}

} // namespace

// A bipolar output is scaled about its centre, 0.5, and a unipolar one about 0. Output 0.75 at
// gain 0.5 gives (0.5 x 0.5 + 1) / 2 = 0.625 when bipolar and 0.375 when unipolar; at gain 0 the
// results are 0.5 and 0.
float QuellixSourcePanels::PlotValue(float output, float gain, bool unipolar) noexcept
{
    return unipolar ? gain * output : (gain * (2.0f * output - 1.0f) + 1.0f) / 2.0f;
}

// --- LFO

QuellixLFOPanel::QuellixLFOPanel() : QuellixChildPanel(SString("LFO"), TheClass())
{
    if (CtrlPopupButton* shapes = Popup(*this, Modulator::kLFOShape))
    {
        // Items are added in enum order, so an item's index is the value of its shape. Leaving one
        // out or sorting them would break that match.
        for (int shape = 0; shape < LFO::kNumberOfShapes; ++shape)
            shapes->AddItem(Words(LFO::ToString(static_cast<LFO::LFOShape>(shape))));
        shapes->SetValue(0);
    }
    RegisterConversions(*this, Modulator::kLFO, {Modulator::kLFOSync, Modulator::kLFOPhase, Modulator::kLFOGain});
    RegisterRate(*this);
    // Called after the popup is filled, so that the fit takes the new items into account.
    FitControls();
}

// --- morphing LFO

QuellixMorphLFOPanel::QuellixMorphLFOPanel() : QuellixChildPanel(SString("MorphingLFO"), TheClass())
{
    RegisterConversions(*this, Modulator::kMorphingLFO,
                        {Modulator::kMorphingLFOSync, Modulator::kMorphingLFOAsymmetry, Modulator::kMorphingLFOPhase,
                         Modulator::kMorphingLFOSwing, Modulator::kMorphingLFOGain});
    RegisterRate(*this);
}

// --- sample and hold

QuellixSampleAndHoldPanel::QuellixSampleAndHoldPanel() : QuellixChildPanel(SString("SampleAndHold"), TheClass())
{
    RegisterConversions(*this, Modulator::kSampleAndHold,
                        {Modulator::kSAndHSync, Modulator::kSAndHSlew, Modulator::kSAndHPhase, Modulator::kSAndHGain});
    RegisterRate(*this);
}

void QuellixSampleAndHoldPanel::ATC_Tick()
{
    FeedPlot(m_delegate, *this);
    QuellixChildPanel::ATC_Tick();
}

// --- AD envelope

QuellixEnvPanel::QuellixEnvPanel() : QuellixChildPanel(SString("ADEnvelope"), TheClass())
{
    RegisterConversions(*this, Modulator::kADEnvelope,
                        {Modulator::kADAttack, Modulator::kADDecay, Modulator::kADAttackCurve,
                         Modulator::kADDecayCurve, Modulator::kADGain});
}

// --- maths

QuellixMathPanel::QuellixMathPanel() : QuellixChildPanel(SString("Math"), TheClass())
{
    if (CtrlPopupButton* operators = Popup(*this, Modulator::kMathOperator))
    {
        // As with the LFO shapes, the item index is the operator's value, so the order must stay
        // that of the enum.
        for (int op = 0; op < MathModulator::kNumberOfOperators; ++op)
            operators->AddItem(Words(MathModulator::ToString(static_cast<MathModulator::MathOperator>(op))));
        operators->SetValue(0);
    }
    for (int control : {Modulator::kMathSourceA, Modulator::kMathSourceB})
        if (CtrlPopupButton* sources = Popup(*this, control))
        {
            // There is no delegate yet, so both popups start with the plain source names;
            // UpdateSourceNames adds what the slots hold later. Item 0 is source 3 and item 25 is
            // source 28.
            for (int k = 0; k < QuellixSourcePanels::kMathsSourceCount; ++k)
                sources->AddItem(Words(Defines::ToString(
                    static_cast<Defines::QuellixSources>(k + QuellixSourcePanels::kFirstMathsSource))));
            sources->SetValue(0);
        }
    if (QuellixDisplayPanel* plot = GetDisplayPanel()) plot->SetUsesSegmentedImageCaching();
    FitControls();
}

// Rebuilds both popups from nothing, because an item's text depends on the modulator now in the
// slot. The list has the same length and order each time, so a selected index means the same
// source before and after.
void QuellixMathPanel::UpdateSourceNames()
{
    CtrlPopupButton* a = Popup(*this, Modulator::kMathSourceA);
    CtrlPopupButton* b = Popup(*this, Modulator::kMathSourceB);
    if (!m_delegate || !a || !b) return;
    // Read before the items are removed, since the selection has to be put back by index once the
    // lists are full again.
    const int selectedA = a->IntValue();
    const int selectedB = b->IntValue();
    a->RemoveAllItems();
    b->RemoveAllItems();
    const IEditorDelegate& delegate = *m_delegate;
    for (int k = 0; k < QuellixSourcePanels::kMathsSourceCount; ++k)
    {
        const auto source = static_cast<Defines::QuellixSources>(k + QuellixSourcePanels::kFirstMathsSource);
        SString name = Words(Defines::ToString(source));
        // Only the slot sources can hold a modulator. An empty slot keeps its plain name; a held
        // one reads as the type's name followed by the slot's name in brackets.
        if (source >= Defines::Slot1 && source <= Defines::Slot16)
            if (const Modulator* held = LoadShared(delegate.GetGlobalModulator(source - Defines::Slot1)))
            {
                SString named = Words(Modulator::ToString(held->GetModulationType()));
                named += " (";
                named += name;
                named += " )";
                name = std::move(named);
            }
        a->AddItem(name);
        b->AddItem(name);
    }
    a->SetValue(selectedA);
    b->SetValue(selectedB);
    FitControls();
}

void QuellixMathPanel::HandleMessage(VMessaging::Message* message)
{
    // The names are refreshed before the frame handles the message, so the popups already hold the
    // current items when it does.
    if (message && (message->GetMessageType() == MessageType::e_updateEngineSelectionChanged ||
                    message->GetMessageType() == MessageType::e_updateModulationSourceChanged))
        UpdateSourceNames();
    QuellixChildPanel::HandleMessage(message);
}

void QuellixMathPanel::SetDelegate(IEditorDelegate* delegate)
{
    // Calls EditorDelegateUser directly instead of the frame's SetDelegate. The names can only be
    // filled in afterwards, as UpdateSourceNames returns at once without a delegate.
    EditorDelegateUser::SetDelegate(delegate);
    UpdateSourceNames();
}

void QuellixMathPanel::ATC_Tick()
{
    FeedPlot(m_delegate, *this);
    QuellixChildPanel::ATC_Tick();
}

// --- constant and bouncing ball

QuellixConstantPanel::QuellixConstantPanel() : QuellixChildPanel(SString("Constant"), TheClass())
{
    RegisterConversions(*this, Modulator::kConstant, {Modulator::kConstModConstant, Modulator::kConstModGain});
}

QuellixBouncingBallPanel::QuellixBouncingBallPanel() : QuellixChildPanel(SString("BouncingBall"), TheClass())
{
    RegisterConversions(*this, Modulator::kBouncingBall,
                        {Modulator::kBouncingBallGravity, Modulator::kBouncingBallSpeed, Modulator::kBouncingBallGain});
}
