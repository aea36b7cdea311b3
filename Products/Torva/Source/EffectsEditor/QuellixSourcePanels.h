#pragma once
// The editors of the seven modulator types besides the mini sequencer. Each
// names its skin below "Quellix", fills its popups and registers the texts
// of its controls; binding, messages, menus and undo are the frame's. The
// sample-and-hold and maths editors feed their plot themselves (their output
// is a running average, not a shape), and the maths editor names, in its
// source popups, the modulators the slots hold. Editor thread.

#include "QuellixChildPanel.h"

class QuellixLFOPanel : public QuellixChildPanel
{
public:
    V_DECLARE_CLASS(QuellixLFOPanel)
    QuellixLFOPanel();
};

class QuellixMorphLFOPanel : public QuellixChildPanel
{
public:
    V_DECLARE_CLASS(QuellixMorphLFOPanel)
    QuellixMorphLFOPanel();
};

class QuellixSampleAndHoldPanel : public QuellixChildPanel
{
public:
    V_DECLARE_CLASS(QuellixSampleAndHoldPanel)
    QuellixSampleAndHoldPanel();
    // Pushes the gain-scaled output onto the plot, then the frame's tick.
    void ATC_Tick() override;
};

class QuellixEnvPanel : public QuellixChildPanel
{
public:
    V_DECLARE_CLASS(QuellixEnvPanel)
    QuellixEnvPanel();
};

class QuellixMathPanel : public QuellixChildPanel
{
public:
    V_DECLARE_CLASS(QuellixMathPanel)
    QuellixMathPanel();

    // The source popups name what each slot holds now; both selections stay.
    void UpdateSourceNames();
    void HandleMessage(VMessaging::Message* message) override;
    // Keeps the delegate from the plot, which this editor feeds.
    void SetDelegate(IEditorDelegate* delegate) override;
    void ATC_Tick() override;
};

class QuellixConstantPanel : public QuellixChildPanel
{
public:
    V_DECLARE_CLASS(QuellixConstantPanel)
    QuellixConstantPanel();
};

class QuellixBouncingBallPanel : public QuellixChildPanel
{
public:
    V_DECLARE_CLASS(QuellixBouncingBallPanel)
    QuellixBouncingBallPanel();
};

namespace QuellixSourcePanels {

// The first source a maths input can take; popup item k is source k + 3.
constexpr int kFirstMathsSource = 3;
constexpr int kMathsSourceCount = 26;

// A push of a modulator's mean output o at gain g: g x o for a unipolar
// source, else (g x (2 o - 1) + 1) / 2.
float PlotValue(float output, float gain, bool unipolar) noexcept;

} // namespace QuellixSourcePanels
