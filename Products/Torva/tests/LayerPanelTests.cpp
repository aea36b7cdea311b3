// The layer panel on the real instrument, hosted in the pad and layer page
// as the inspector hosts it, over layers holding sox files the instrument
// loaded: the settings toolbar (undo entry, message, echo, undo), its enable
// rules, the hosted waveform and its per-layer zoom, the message table, the
// tick's playback cursor and modulation rings, drops and MIDI learn.

#include "LayerPanelBench.h"

#include "Binding.h"
#include "BrowserDragList.h"
#include "CtrlButton.h"
#include "CtrlButtonGroup.h"
#include "CtrlPopupButton.h"
#include "CtrlQuellixKnob.h"
#include "EngineState.h"
#include "LayerDrawPanel.h"
#include "LayerWaveDisplay.h"
#include "Options.h"
#include "PadState.h"
#include "RecordingAllocationManager.h"
#include "RecordingGraphicsContext.h"
#include "SkinLint.h"
#include "VColour.h"
#include "VFileInfo.h"
#include "WaveDisplayZoomSlider.h"

#include <cmath>

namespace TorvaTest {
namespace {

namespace MT = MessageType;
using VCtrl::TPoint;
using VFoundation::SString;
using VFoundation::SValue;
using VFoundation::VObjectRef;

using LayerPanelTest = LayerPanelBench;

// Nothing is clicked or changed here: it reads the panel as SetUp leaves it, on layer 0 with a
// file loaded. The names, menu rows and cache prefix checked here are the ones the later tests
// build on, so a break in the skin or the wiring is best looked for here first.
TEST_F(LayerPanelTest, IsMadeByNameAndFindsItsToolbarWaveformAndDrawPanels)
{
    VFoundation::VClass* cls = VFoundation::VClass::ClassForClassName("LayerPanel");
    ASSERT_NE(cls, nullptr);
    // The parent is compared by its class name in the VClass registry, which is separate from the
    // C++ base class; a wrong parent given at registration would show only here.
    EXPECT_STREQ(cls->Parent()->Name(), "CtrlPanel");
    ASSERT_NE(VFoundation::VClass::ClassForClassName("LayerDrawPanel"), nullptr);

    const auto& settings = m_panel->GetSettingControls();
    // This has to be fatal, because the loop below indexes both the panel's list and the six names
    // in order[]; a shorter list would be read past its end.
    ASSERT_EQ(settings.size(), 6u);
    const char* order[] = {"Reverse", "Phase", "PlayMode", "Choke", "EnvMode", "LayerMode"};
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(settings[i]->GetName().StdString(), order[i]);
    VCtrl::CtrlPopupButton* choke = m_panel->GetChokePopup();
    // The row order matters because a menu's value is what gets sent as the setting. The toolbar
    // test expects 2 for "Gated", between "Length bound" at 1 and "Looping" at 3, and 6 for
    // "Engine group 1", after "Pad type" at 5.
    ASSERT_EQ(choke->GetItemCount(), 16u);
    EXPECT_EQ(choke->GetTitleOfItemAtIndex(0).StdString(), "Not cut");
    EXPECT_EQ(choke->GetTitleOfItemAtIndex(5).StdString(), "Pad type");
    EXPECT_EQ(choke->GetTitleOfItemAtIndex(15).StdString(), "Global group 8");
    VCtrl::CtrlPopupButton* play = m_panel->GetPlayModePopup();
    ASSERT_EQ(play->GetItemCount(), 4u);
    EXPECT_EQ(play->GetTitleOfItemAtIndex(1).StdString(), "Length bound");
    EXPECT_EQ(play->GetTitleOfItemAtIndex(3).StdString(), "Looping");

    LayerWaveDisplay* wave = m_panel->GetWaveDisplay();
    ASSERT_NE(wave, nullptr);
    EXPECT_EQ(wave->GetStyle(), VCtrl::CtrlStyle::FindStyleWithName(SString("WaveDisplayStyle")));
    // These four letters begin the keys of the waveform's cached images. The message table test
    // builds its keys from the same text, so a change here must be made there too.
    EXPECT_EQ(wave->GetDrawingCacheUID().StdString(), "lpwd");
    EXPECT_EQ(wave->GetTimelineRegistryName().StdString(), "PadEdit");
    // Panel and waveform must hold the same slider object, not two alike: the zoom test reads the
    // slider through the panel to learn what the waveform shows.
    EXPECT_EQ(wave->GetZoomSlider().get(), m_panel->GetZoomSlider());
    EXPECT_EQ(wave->GetLayer().get(), LayerAt(0)) << "the layer id goes to the waveform";
    EXPECT_EQ(wave->GetAudioFile().get(), m_files[0].get()) << "a real WAV on the layer shows";

    for (int b = 0; b < 4; ++b)
    {
        ASSERT_NE(m_panel->GetMarkerButton(b), nullptr);
        EXPECT_FALSE(m_panel->GetMarkerButton(b)->IsEnabled()) << "a learn target only";
    }

    // Both groups of knobs have their draw panel wired by name.
    std::vector<VObjectRef<VCtrl::Ctrl>> panels;
    m_panel->GetChildrenWithClass(LayerDrawPanel::TheClass(), panels, true);
    ASSERT_EQ(panels.size(), 2u);
    std::vector<std::string> hubs;
    for (const auto& p : panels)
    {
        auto* draw = static_cast<LayerDrawPanel*>(p.get());
        // Fatal, since the three names are read through these pointers in the next statement, and
        // a link left unset would be null there.
        ASSERT_TRUE(draw->GetHubControl() && draw->GetFirstLinkedControl() && draw->GetSecondLinkedControl());
        hubs.push_back(draw->GetHubControl()->GetName().StdString() + ">" +
                       draw->GetFirstLinkedControl()->GetName().StdString() + "," +
                       draw->GetSecondLinkedControl()->GetName().StdString());
    }
    // Sorting makes the comparison independent of the order in which the search returns the two
    // panels. "CoarseTune" comes before "Cutoff" because 'o' sorts before 'u'.
    std::sort(hubs.begin(), hubs.end());
    EXPECT_EQ(hubs, (std::vector<std::string>{"CoarseTune>Octave,FineTune", "Cutoff>Resonance,FilterDrive"}));
}

// Checks the skin file itself rather than the panel made from it, so a missing or wrongly typed
// control is reported by name instead of showing up as a null pointer in some other test.
TEST_F(LayerPanelTest, TheSkinHoldsEveryControlThePanelConnects)
{
    SkinLint::Entry entry{"Products/Torva/Resources/Pad Editor/LayerPanel.skin",
                          {{"Reverse", "CtrlButton"},
                           {"Phase", "CtrlButton"},
                           {"PlayMode", "CtrlPopupButton"},
                           {"Choke", "CtrlPopupButton"},
                           {"EnvMode", "CtrlButton"},
                           {"LayerMode", "CtrlButton"},
                           {"PS", "CtrlButton"},
                           {"PE", "CtrlButton"},
                           {"LS", "CtrlButton"},
                           {"LE", "CtrlButton"},
                           {"WaveDisplayPanel", "CtrlPanel"},
                           {"WaveDisplay", "LayerWaveDisplay"},
                           {"ZoomInButton", "CtrlButton"},
                           {"ZoomOutButton", "CtrlButton"},
                           {"WaveZoomSlider", "WaveDisplayZoomSlider"},
                           {"ShowAmpEnvButton", "CtrlButton"},
                           {"ShowFreeEnvButton", "CtrlButton"},
                           {"AutoZoomGroup", "CtrlButtonGroup"},
                           {"ParamScroller", "CtrlScrollContainer"}}};
    // CheckEntry returns its findings as text, and each becomes a non-fatal failure, so one run
    // lists the whole set of problems and an empty result passes.
    for (const std::string& problem : SkinLint::CheckEntry(entry, TORVA_SOURCE_ROOT)) ADD_FAILURE() << problem;
    ASSERT_NE(m_panel->GetAutoZoomGroup(), nullptr);
    EXPECT_EQ(m_panel->GetAutoZoomGroup()->GetButtons().size(), 3u);
}

// Each setting: one undo entry (its text), then the message; the layer
// after the audio side; the control shown from the echo; undo restores it.
TEST_F(LayerPanelTest, EveryToolbarSettingRecordsItsUndoThenPostsAndShowsTheEcho)
{
    struct Row
    {
        const char* control;
        const char* choice; // a menu row, or null for a button click
        uint32_t type;
        // Read only for rows with a menu choice. For the buttons the expected value is worked out
        // from the layer at run time, so the 1 in those rows is never compared.
        int sent;
        const char* undo;
        // Reads the setting from the layer, not from the control, so a control that changes its
        // own look without the message getting through still fails. Two-state settings are mapped
        // to 0 and 1 to share one comparison with the menu values.
        std::function<int(const Layer&)> read;
    };
    // The undo texts count from one while the message indices count from zero, so "E 1 P 1 L 1"
    // stands for engine 0, pad 0, layer 0.
    const Row rows[] = {
        {"Reverse", nullptr, MT::e_setLayerReverseStatus, 1, "Changed Reverse on E 1 P 1 L 1",
         [](const Layer& l) { return l.IsReversed() ? 1 : 0; }},
        {"Phase", nullptr, MT::e_setLayerPhasePosition, 1, "Changed Phase on E 1 P 1 L 1",
         [](const Layer& l) { return l.GetPhasePosition() == Layer::kPhaseInverted ? 1 : 0; }},
        {"PlayMode", "Gated", MT::e_setLayerPlayMode, 2, "Changed Play mode on E 1 P 1 L 1",
         [](const Layer& l) { return l.GetLayerPlaybackMode(); }},
        {"Choke", "Engine group 1", MT::e_setLayerCutMode, 6, "Changed Cut mode on E 1 P 1 L 1",
         [](const Layer& l) { return l.GetLayerCutMode(); }},
        {"EnvMode", nullptr, MT::e_setLayerEnvelopeTracking, 1, "Changed Env mode on E 1 P 1 L 1",
         [](const Layer& l) { return l.GetEnvTracksPitch() ? 1 : 0; }},
        {"LayerMode", nullptr, MT::e_setLayerSynthesisMode, 1, "Changed Synthesis mode on E 1 P 1 L 1",
         [](const Layer& l) { return l.GetLayerSynthesisMode(); }},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.control);
        // Taken before the click because it serves twice: a button is expected to send 1 - before,
        // and undo must lead back to it. With Reverse off, before is 0, the click must send 1, and
        // after the undo the layer must read 0 again.
        const int before = row.read(*LayerAt(0));
        // A button turns over what the layer holds.
        const int want = row.choice ? row.sent : 1 - before;
        const int undos = UndoCount();
        // Emptied right before the click, so the count of exactly one message below covers this
        // click and nothing sent earlier. A control that posts twice would fail there.
        m_recorder.seen.clear();
        Drive().Click(In(row.control));
        // For the two menus the click only opens the list and the choice is what sends the
        // message; a button has already acted on the click itself.
        if (row.choice) ChooseByText(row.choice);
        Settle();
        EXPECT_EQ(UndoCount(), undos + 1);
        EXPECT_EQ(UndoTop(), row.undo);
        const auto sent = m_recorder.Of(row.type);
        ASSERT_EQ(sent.size(), 1u);
        // Index 2 is the layer, after engine and pad, in the same order in which the bench's Send
        // passes them.
        EXPECT_EQ(sent[0].indices[2], 0);
        EXPECT_EQ(sent[0].values[0].ValueAsInt(), want);
        EXPECT_EQ(row.read(*LayerAt(0)), want);
        VCtrl::Ctrl* control = Named(row.control);
        // The two menus hold a number and the four buttons an on/off state, so the shown value is
        // read in two ways. The static_cast in the other branch relies on the skin making the rest
        // CtrlButtons, which the skin test checks.
        if (auto* menu = dynamic_cast<VCtrl::CtrlPopupButton*>(control))
            EXPECT_EQ(menu->IntValue(), want);
        else
            EXPECT_EQ(static_cast<VCtrl::CtrlButton*>(control)->BoolValue(), want != 0);
        // Undoing inside the loop also puts the layer back for the next row, so no row runs with a
        // play mode or phase left by the one before it.
        Undo();
        EXPECT_EQ(row.read(*LayerAt(0)), before) << "undo restores the layer";
    }
}

// The toolbar and the parameters follow the layer: empty, loaded, locked
// layer, locked pad, each play mode.
TEST_F(LayerPanelTest, EnableRulesFollowTheLayerItsLocksAndThePlayMode)
{
    // Takes a Layer parameter number, not a position in the panel. The control is used without a
    // null check, so it may be called only for parameters the panel has a control for.
    auto enabled = [&](int p) { return m_panel->GetParameterControl(p)->IsEnabled(); };
    // Counts the enabled settings instead of returning one flag, so a toolbar that is only partly
    // switched shows as a number between 1 and 5 and fails against the expected 0 or 6.
    auto toolbar = [&] {
        int on = 0;
        for (const auto& c : m_panel->GetSettingControls()) on += c->IsEnabled() ? 1 : 0;
        return on;
    };
    struct Row
    {
        const char* name;
        int layer;
        bool lockLayer, lockPad;
        int mode;
        int toolbarOn;
        // Each flag covers more than its name: decay is checked against amplitude decay and free
        // envelope sustain, loop against the loop start and the crossfade curve, and cutoff
        // against CoarseTune, since the filter's own knob stays disabled in these rows.
        bool decay, loop, cutoff;
    };
    // Layer 5 is empty because the bench fills layers 0 and 1 only. Both locked rows use Looping,
    // the mode in which the unlocked layer has everything in these columns enabled, so their zeros
    // can come only from the lock.
    const Row rows[] = {
        {"loaded one shot", 0, false, false, Layer::OneShot, 6, true, false, true},
        {"loaded length bound", 0, false, false, Layer::OneShotLengthBound, 6, false, false, true},
        {"loaded gated", 0, false, false, Layer::Gated, 6, true, false, true},
        {"loaded looping", 0, false, false, Layer::Looping, 6, true, true, true},
        {"empty layer", 5, false, false, Layer::OneShot, 0, false, false, false},
        {"locked layer", 0, true, false, Layer::Looping, 0, false, false, false},
        {"locked pad", 0, false, true, Layer::Looping, 0, false, false, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        m_panel->SetID(row.layer);
        if (row.layer == 0)
        {
            // Both locks are written for each row on layer 0, including the false ones, so the
            // layer lock of one row cannot carry over into the locked pad row. The pad's lock is
            // set directly on the pad and posts no message here; the refreshes that follow have to
            // pick it up.
            Send(MT::e_setLayerLock, 0, SValue(row.lockLayer));
            m_torva->GetPadPtr(0, 0)->SetLockState(row.lockPad);
            // Played through the toolbar's echo, as the Part's rule runs.
            Send(MT::e_setLayerPlayMode, 0, SValue(row.mode));
        }
        // The order of these two lines decides the length bound row. SetID refreshes the whole
        // panel, which by itself would enable decay; the echo of the play mode message then comes
        // last and disables it. Swapped, the row would find decay enabled.
        m_panel->SetID(row.layer);
        Send(MT::e_setLayerPlayMode, row.layer, SValue(row.mode));
        EXPECT_EQ(toolbar(), row.toolbarOn);
        EXPECT_EQ(enabled(Layer::AmpEnvDecay), row.decay);
        EXPECT_EQ(enabled(Layer::FreeEnvSustain), row.decay);
        EXPECT_EQ(enabled(Layer::SampleLoopStartPoint), row.loop);
        EXPECT_EQ(enabled(Layer::XFadeLoopCurve), row.loop);
        // Expected false in all seven rows, so it has no column of its own. Learn mode, further
        // down, is what enables this knob.
        EXPECT_EQ(enabled(Layer::FilterCutoff), false) << "the filter switch is off by default";
        EXPECT_EQ(enabled(Layer::CoarseTune), row.cutoff) << "editable";
    }
    // The last row leaves the pad locked. Without this, decay would read disabled below because of
    // the lock, and the length bound checks would pass or fail for the wrong reason.
    m_torva->GetPadPtr(0, 0)->SetLockState(false);
    Send(MT::e_setLayerLock, 0, SValue(false));

    // Length bound: the echo disables decay and sustain; the following full
    // refresh runs the per-parameter rule, which enables them again.
    Send(MT::e_setLayerPlayMode, 0, SValue(static_cast<int>(Layer::OneShotLengthBound)));
    m_panel->SetID(0);
    Send(MT::e_setLayerPlayMode, 0, SValue(static_cast<int>(Layer::OneShotLengthBound)));
    EXPECT_FALSE(enabled(Layer::AmpEnvDecay));
    // The knob shows 0 to 1 while the layer's actual value may lie outside that range, so the
    // expected value is clamped first: a hold of 1.4 must show as 1.0.
    EXPECT_FLOAT_EQ(m_panel->GetParameterControl(Layer::AmpEnvHold)->FloatValue(),
                    std::clamp(LayerAt(0)->GetLayerParameter(Layer::AmpEnvHold, Defines::ActualParameter), 0.0f, 1.0f))
        << "the hold the audio side set";
    m_panel->SetID(0);
    EXPECT_TRUE(enabled(Layer::AmpEnvDecay)) << "the full refresh's per-parameter rule";

    // Learn mode enables everything and the four marker buttons; leaving
    // restores the layer's rules.
    m_panel->SetID(5);
    Root().SetMIDILearnState(true);
    m_port->PostGlobalMessageToEditor(MT::e_updateMIDILearnStateChanged, {SValue(true)});
    Settle();
    EXPECT_EQ(toolbar(), 6);
    EXPECT_TRUE(enabled(Layer::FilterCutoff));
    EXPECT_TRUE(m_panel->GetMarkerButton(0)->IsEnabled());
    Root().SetMIDILearnState(false);
    m_port->PostGlobalMessageToEditor(MT::e_updateMIDILearnStateChanged, {SValue(false)});
    Settle();
    EXPECT_EQ(toolbar(), 0);
    EXPECT_FALSE(enabled(Layer::FilterCutoff));
    EXPECT_FALSE(m_panel->GetMarkerButton(0)->IsEnabled());
}

// A hand zoom is kept per layer in the pad's state: it survives switching
// layers and pads; with an auto-zoom mode nothing is stored.
TEST_F(LayerPanelTest, TheZoomOfEachLayerComesBackAfterSwitchingLayersAndPads)
{
    WaveDisplayZoomSlider* slider = m_panel->GetZoomSlider();
    LayerWaveDisplay* wave = m_panel->GetWaveDisplay();
    // A precondition for what follows: a zoom is stored only in mode 0, so with another mode left
    // in force the comparison with the pad's state would fail for a reason unrelated to storing.
    ASSERT_EQ(wave->GetAutoZoomMode(), 0);
    Drive().Click(In("ZoomInButton"));
    Drive().Click(In("ZoomInButton"));
    const float start = slider->GetStart();
    const float size = slider->GetVisibleSize();
    // Two clicks must leave less than half of the file visible. That keeps the stored size well
    // away from 1.0, the size expected of a layer that was never zoomed, so the two cannot be
    // confused below.
    ASSERT_LT(size, 0.5f);
    // Held by reference on purpose: later reads through it see what the panel has written since,
    // without looking the pad up again.
    const PadState& state = m_torva->GetEngineState(0)->GetPadState(0);
    EXPECT_FLOAT_EQ(state.GetLayerWaveDisplaySettings(0).start, start);
    // The field called end holds the visible size, not the position where the view ends. A view
    // starting at 0.4 with size 0.25 is stored as 0.4 and 0.25, not as 0.4 and 0.65.
    EXPECT_FLOAT_EQ(state.GetLayerWaveDisplaySettings(0).end, size);

    m_panel->SetID(1);
    EXPECT_FLOAT_EQ(slider->GetVisibleSize(), 1.0f) << "layer 2 was never zoomed";
    // The indices are engine and pad. Selecting pad 3 and then layer 0 shows a different layer 0,
    // so a zoom kept by layer number alone, or only in the slider, could be overwritten here and
    // would not come back.
    Post(MT::e_selectPad, {0, 3}, {});
    m_panel->SetID(0);
    Post(MT::e_selectPad, {0, 0}, {});
    m_panel->SetID(0);
    EXPECT_FLOAT_EQ(slider->GetStart(), start);
    EXPECT_FLOAT_EQ(slider->GetVisibleSize(), size);

    // An auto-zoom mode stores nothing.
    Drive().Click(In("ZoomToStart"));
    ASSERT_EQ(wave->GetAutoZoomMode(), 2);
    // A copy, unlike the reference it is read through. A reference would follow any later write,
    // and the comparison after the zoom click could then never fail.
    const PadState::LayerWaveDisplaySettings kept = state.GetLayerWaveDisplaySettings(0);
    Drive().Click(In("ZoomOutButton"));
    EXPECT_EQ(state.GetLayerWaveDisplaySettings(0), kept);
    // Back to hand zoom, so the rest of the test does not run with the auto-zoom mode chosen
    // above.
    m_panel->GetAutoZoomGroup()->SetValue(0);

    // The show-envelope buttons write their options and redraw.
    Drive().Click(In("ShowAmpEnvButton"));
    // The default passed is the opposite of what is expected, so an option that was never written
    // returns true and fails. The read after the second click turns the default round for the same
    // reason.
    EXPECT_FALSE(Options::ReadBoolean(SString("AmpEnvVisible"), true));
    EXPECT_FALSE(wave->IsAmpEnvelopeShown());
    Drive().Click(In("ShowAmpEnvButton"));
    EXPECT_TRUE(Options::ReadBoolean(SString("AmpEnvVisible"), false));
    EXPECT_TRUE(wave->IsAmpEnvelopeShown());
    // The learned overlay switch arrives as the editor-side message.
    m_port->PostGlobalMessageToEditor(MT::e_updateShowFreeEnvDisplay, {SValue(0.2f)});
    Settle();
    // The message carries a number rather than a flag, as a learned controller would send it: 0.2
    // has to count as off and 1.0 as on. Button, waveform and stored option must agree afterwards,
    // since none of them was clicked.
    EXPECT_FALSE(m_panel->GetShowFreeEnvButton()->BoolValue());
    EXPECT_FALSE(wave->IsFreeEnvelopeShown());
    EXPECT_FALSE(Options::ReadBoolean(SString("FreeEnvVisible"), true));
    m_port->PostGlobalMessageToEditor(MT::e_updateShowFreeEnvDisplay, {SValue(1.0f)});
    Settle();
    EXPECT_TRUE(wave->IsFreeEnvelopeShown());
}

// The message table as rows: what each notice refreshes, the slicer guard
// and the tempo notice dropping only the timeline image.
TEST_F(LayerPanelTest, TheMessageTableRefreshesWhatEachNoticeNames)
{
    VCtrl::Ctrl* coarse = m_panel->GetParameterControl(Layer::CoarseTune);
    // Behind the panel's back: the control moves, the layer does not.
    coarse->SetValue(0.9f);
    // Index 2 names layer 1 while the panel shows layer 0. The 0.9 put into the knob works as a
    // marker: a refresh would replace it with the layer's own 0.5, so finding 0.9 still there
    // means the notice was ignored.
    m_port->PostMessageToEditor(MT::e_updateLayerParameter, {0, 0, 1}, {SValue(static_cast<int>(Layer::CoarseTune))});
    Settle();
    EXPECT_FLOAT_EQ(coarse->FloatValue(), 0.9f) << "another layer's notice";
    m_port->PostMessageToEditor(MT::e_updateLayerParameter, {0, 0, 0}, {SValue(static_cast<int>(Layer::CoarseTune))});
    Settle();
    EXPECT_FLOAT_EQ(coarse->FloatValue(), 0.5f) << "its own: the layer's value";

    // The slicer page opened through the editor: no refreshes.
    m_port->PostGlobalMessageToEditor(MT::e_switchToSlicerPanel, {});
    Settle();
    ASSERT_TRUE(m_torva->IsSlicerOpen());
    coarse->SetValue(0.9f);
    // Another marker, this time for the settings: 7 is set on the menu alone, so it survives only
    // while no refresh reads the layer's cut mode.
    m_panel->GetChokePopup()->SetValue(7);
    // Four notices of different reach, from one parameter up to everything, each of which could
    // overwrite a marker. The value differs by type: a setting notice carries the message type of
    // the setting that changed, the others here carry a parameter number.
    for (uint32_t type : {MT::e_updateLayerParameter, MT::e_updateLayerSetting, MT::e_updatePad, MT::e_updateAll})
        m_port->PostMessageToEditor(type, {0, 0, 0},
                                    {SValue(type == MT::e_updateLayerSetting ? static_cast<int>(MT::e_setLayerCutMode)
                                                                             : static_cast<int>(Layer::CoarseTune))});
    Settle();
    EXPECT_FLOAT_EQ(coarse->FloatValue(), 0.9f);
    EXPECT_EQ(m_panel->GetChokePopup()->IntValue(), 7);
    m_port->PostGlobalMessageToEditor(MT::e_closeSlicingPanel, {});
    Settle();
    ASSERT_FALSE(m_torva->IsSlicerOpen());
    // With the slicer closed the same kind of notice must work again. It names only the cut mode,
    // so only the menu is checked after it; the knob is checked after the whole-layer notice that
    // follows.
    m_port->PostMessageToEditor(MT::e_updateLayerSetting, {0, 0, 0}, {SValue(static_cast<int>(MT::e_setLayerCutMode))});
    Settle();
    EXPECT_EQ(m_panel->GetChokePopup()->IntValue(), LayerAt(0)->GetLayerCutMode());
    m_port->PostMessageToEditor(MT::e_updateLayer, {0, 0, 0}, {});
    Settle();
    EXPECT_FLOAT_EQ(coarse->FloatValue(), 0.5f) << "the whole layer again";

    // The tempo notice drops the timeline image alone.
    LayerWaveDisplay* wave = m_panel->GetWaveDisplay();
    // A cache key is made of three parts: the waveform's prefix, a postfix for the state of the
    // layer shown, and the name of the image, "bkg" or "tlne". A key without the right postfix
    // would miss the image the notice is meant to drop.
    const std::string prefix = "lpwd" + wave->GetDefaultLayerStateInfoPostfix().StdString();
    const VObjectRef<VCtrl::VImage> image = VCtrl::VImage::NewTyped();
    // One image goes in under both keys, so the two entries differ in nothing but their names, and
    // whichever is gone afterwards was dropped by key.
    for (const char* key : {"bkg", "tlne"}) Root().SetCachedImage(SString(prefix + key), image);
    m_port->PostGlobalMessageToEditor(MT::e_updateSetTempo, {SValue(140.0f)});
    Settle();
    // The answer has one slot for each key asked, in the same order, and an empty slot where
    // nothing is cached. That is why the size is still 2 after one image has been dropped.
    const auto images = Root().GetCachedImagesForHandles(
        {{SString(prefix + "bkg"), VCtrl::TRect<int>()}, {SString(prefix + "tlne"), VCtrl::TRect<int>()}});
    ASSERT_EQ(images.size(), 2u);
    EXPECT_TRUE(images[0]) << "the background stays";
    EXPECT_FALSE(images[1]) << "the timeline depends on the tempo";

    // A modulation source: the knobs draw its depth ring with its polarity.
    m_port->PostGlobalMessageToEditor(MT::e_quellixSourceChanged, {SValue(3)});
    Settle();
    EXPECT_EQ(m_panel->GetCurrentModulationSource(), 3u);
    auto* knob = dynamic_cast<VCtrl::CtrlQuellixKnob*>(coarse);
    ASSERT_NE(knob, nullptr);
    EXPECT_TRUE(knob->IsDrawingSecondary());
    // The knob's flag is the inverse of the instrument's polarity flag: a source whose polarity
    // reads true must give a knob that is not polar.
    EXPECT_EQ(knob->IsPolar(), !m_torva->GetModulationPolarity(3));
    m_port->PostGlobalMessageToEditor(MT::e_updateModulationSourcePolarStateChanged, {SValue(0)});
    Settle();
    EXPECT_FALSE(knob->IsDrawingSecondary());

    // Entering a source lights the knobs it modulates; leaving clears them.
    Parameter(Layer::FilterCutoff, 0.4f, 5);
    // The depth of 0.4 was written to column 5 of the cutoff, and the column number is the source
    // number, so entering source 5 must light this knob. CoarseTune was given nothing in that
    // column and has to stay dark.
    m_port->PostGlobalMessageToEditor(MT::e_quellixSourceEntered, {SValue(5)});
    Settle();
    auto* cutoff = dynamic_cast<VCtrl::QuellixBase*>(m_panel->GetParameterControl(Layer::FilterCutoff));
    EXPECT_TRUE(cutoff->IsModulated());
    EXPECT_FALSE(knob->IsModulated());
    m_port->PostGlobalMessageToEditor(MT::e_quellixSourceExited, {SValue(5)});
    Settle();
    EXPECT_FALSE(cutoff->IsModulated());
}

// The shown file previewed through real audio blocks moves the cursor,
// only while it lies inside the markers; the ring follows the pad state's
// modulated value; a stop notice clears the cursor only for this file.
TEST_F(LayerPanelTest, TheTickMovesTheCursorInsideTheMarkersAndTheRingsFromThePadState)
{
    LayerWaveDisplay* wave = m_panel->GetWaveDisplay();
    // Moves the start marker away from zero, so the preview's position can be told from a cursor
    // that simply rests at the beginning of the file.
    Send(MT::e_setLayerAudioFileStartSample, 0, SValue(2000));
    wave->UpdateDisplay(false);
    // No playback reports a negative position, so a cursor that matches the voice after the tick
    // must have been written by that tick.
    wave->SetPlaybackPosition(-1.0);
    // Calls the zone handler directly instead of sending a click through the window. The right
    // button pressed in the wave zone starts the preview of the layer's region.
    wave->OnZoneMouseButtonRightDown(TPoint<int>(40, 100), WaveDisplay::kZoneWave, 0, 0);
    void* buffer = nullptr;
    double playing = 0.0;
    // The voice may need some blocks before it reports anything, so blocks are rendered until the
    // buffer pointer is filled in, with 40 as the limit that keeps a failed preview from hanging
    // the test.
    for (int block = 0; block < 40 && !buffer; ++block)
    {
        Block();
        playing = m_torva->GetPreviewVoicePlaybackPosition(buffer);
    }
    // The buffer's address identifies the file being played. Without this check a position from
    // some other file could pass for the right one.
    ASSERT_EQ(buffer, m_files[0]->GetAudioBuffer().get());
    m_panel->ATC_Tick();
    EXPECT_GE(playing, 2000.0) << "the preview plays the region";
    EXPECT_DOUBLE_EQ(wave->GetPlaybackPosition(), playing);

    // Outside the markers the cursor stays.
    Send(MT::e_setLayerAudioFileStartSample, 0, SValue(50000));
    // Read again, because the edit just sent was settled in between. The start marker now lies at
    // 50000 of 59800 frames, ahead of the playing position, so the position is outside the region
    // and the tick must leave the cursor where it was.
    playing = m_torva->GetPreviewVoicePlaybackPosition(buffer);
    ASSERT_LT(playing, 50000.0);
    const double shown = wave->GetPlaybackPosition();
    m_panel->ATC_Tick();
    EXPECT_DOUBLE_EQ(wave->GetPlaybackPosition(), shown);
    Send(MT::e_setLayerAudioFileStartSample, 0, SValue(0));
    // Lets the preview run out before the ring and stop checks, for at most 400 blocks, so that
    // its own end does not fall in the middle of them.
    for (int block = 0; block < 400 && m_torva->GetPreviewAudioFile(); ++block) Block();

    // The ring: the pad state's value, clamped.
    PadState& state = m_torva->GetEngineState(0)->GetPadState(0);
    state.SetLayerQuellixValue(0, Layer::FilterCutoff, 0.3f);
    // Chosen beyond the ring's range to show the clamp: 1.7 must come out as 1.0, while the 0.3
    // above passes through unchanged.
    state.SetLayerQuellixValue(0, Layer::CoarseTune, 1.7f);
    m_panel->ATC_Tick();
    auto ring = [&](int p) {
        return dynamic_cast<VCtrl::QuellixBase*>(m_panel->GetParameterControl(p))->GetModulationPosition();
    };
    EXPECT_FLOAT_EQ(ring(Layer::FilterCutoff), 0.3f);
    EXPECT_FLOAT_EQ(ring(Layer::CoarseTune), 1.0f);

    // A stop of another file leaves the cursor alone; of this file it goes.
    Settle(); // the preview's own stop notice first
    // Switches the cursor on by hand, since the preview that had shown it is over. Starting with
    // it hidden, the check after the shown file's notice would pass without proving anything.
    wave->DrawPlaybackPosition(true);
    PostPlaybackStopped(m_files[1]);
    EXPECT_TRUE(wave->IsCursorShown());
    PostPlaybackStopped(m_files[0]);
    EXPECT_FALSE(wave->IsCursorShown());
}

// Runs a note and a preview of the same file at once, so two voices offer two positions in one
// buffer, and checks which of them the tick passes to the waveform.
TEST_F(LayerPanelTest, APreviewOfTheShownFileTakesPrecedenceOverTheLayersVoice)
{
    LayerWaveDisplay* wave = m_panel->GetWaveDisplay();
    m_host.ClearEvents();
    // A note-on for note 36 at full velocity, which plays layer 0 of pad 0, the layer the panel
    // shows. The note-off at the end has to use the same number or the voice would go on.
    m_host.AddMidiEvent(0, 0x90, 36, 127);
    m_host.SendEvents();
    // Gives the note a head start of six blocks. The preview starts after that, so its position
    // stays behind the note's and the two can be told apart.
    for (int block = 0; block < 6; ++block) Block();
    // The waveform previews the layer's region from its start while the
    // note plays on.
    wave->OnZoneMouseButtonRightDown(TPoint<int>(40, 100), WaveDisplay::kZoneWave, 0, 0);
    for (int block = 0; block < 2; ++block) Block();
    void* preview = nullptr;
    const double previewed = m_torva->GetPreviewVoicePlaybackPosition(preview);
    void* voice = nullptr;
    const double played = m_torva->GetCurrentEngineAndPadVoicePlaybackPosition(0, 0, voice);
    ASSERT_EQ(preview, m_files[0]->GetAudioBuffer().get()) << "the preview plays the shown file";
    // Fatal because with equal positions the final comparison would hold whichever voice the tick
    // had followed.
    ASSERT_NE(previewed, played);
    m_panel->ATC_Tick();
    EXPECT_DOUBLE_EQ(wave->GetPlaybackPosition(), previewed);
    m_host.ClearEvents();
    m_host.AddMidiEvent(0, 0x80, 36, 0);
    m_host.SendEvents();
    // Renders the release until no voice plays the layer, for at most 60 blocks, so that the bench
    // does not normally take its files down while the note still reads from them.
    for (int block = 0; block < 60 && m_torva->GetNumberOfVoicesPlayingLayer(0, 0, 0) > 0; ++block) Block();
}

// Drops: a real WAV path loads into the panel's layer; browser lists by
// layer and count; locked refusals; the overlay drawn.
TEST_F(LayerPanelTest, DroppedFilesLoadIntoTheLayerAndBrowserListsMustFit)
{
    // The length of 4410 frames differs from the 59800 of the bench's own files, so the frame
    // count alone tells whether the dropped file has arrived.
    const std::string path = WaveTestFiles::Sines("layer-drop.wav", 4410, {3.0});
    // What the drop asks for: this layer, the current pattern, no preview,
    // pending loads cancelled.
    RecordingAllocationManager recording;
    m_panel->SetAllocationManager(&recording);
    m_panel->SetID(7);
    DropFiles(In("WaveDisplay"), {path});
    m_panel->SetAllocationManager(nullptr);
    ASSERT_EQ(recording.calls.size(), 1u);
    EXPECT_EQ(recording.calls[0], RecordingAllocationManager::Load(path, 0, 0, 7, m_torva->GetCurrentPatternOfCurrentEngineIndex(),
                                                                   false, true));
    // A single sample, not a loop to slice across pads.
    m_torva->GetAllocationManager()->SetAutoSliceMode(false);
    for (int layer : {7, 2})
    {
        SCOPED_TRACE(layer);
        m_panel->SetID(layer);
        DropFiles(In("WaveDisplay"), {path});
        // Loading runs in the background, so the drop returns before the layer has its file. The
        // condition is asked again until it holds, and it checks the layer pointer first because
        // there may be no layer there yet.
        EXPECT_TRUE(WaitFor([&] {
            const Layer* l = LayerAt(layer);
            return l && l->IsWaveformValid() && l->GetAudioFilePtr()->GetNumberOfFrames() == 4410;
        })) << "loaded into the panel's layer";
        EXPECT_FALSE(m_panel->IsDropHighlighted()) << "the drag's end clears the overlay";
    }

    struct Row
    {
        int layer;
        int count;
        bool accepted, highlighted, dropped;
        int pad, target;
        bool spread;
    };
    // A list fits when the layer plus the count is at most 8, as the files take one layer each
    // from the shown one on. Three files on layer 5 give 8 and are accepted, on layer 6 they give
    // 9 and are refused; eight files fit only from layer 0. The spread flag is set for more than
    // one file, and -1 means the list was left without a target.
    const Row rows[] = {
        {0, 1, true, true, true, 0, 0, false},  {7, 1, true, true, true, 0, 7, false},
        {5, 3, true, true, true, 0, 5, true},   {6, 3, false, false, false, -1, -1, false},
        {0, 8, true, true, true, 0, 0, true},   {1, 8, false, false, false, -1, -1, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.layer) + " x " + std::to_string(row.count));
        m_panel->SetID(row.layer);
        VObjectRef<BrowserDragList> list = AudioList(row.count);
        EXPECT_EQ(m_panel->CanAcceptDraggedObject(nullptr, list.get()), row.accepted);
        // DragEnter returns true here even for a list that does not fit, so the return value
        // cannot tell the cases apart; only the highlight does. A locked layer or pad is different
        // and returns false, as checked further down.
        EXPECT_TRUE(m_panel->DragEnter(nullptr, list.get(), TPoint<int>(10, 10), 0));
        EXPECT_EQ(m_panel->IsDropHighlighted(), row.highlighted);
        EXPECT_EQ(m_panel->OnDroppedObject(TPoint<int>(10, 10), 0, list.get(), nullptr), row.dropped);
        // The engine index reads 0 for refused lists as well, so it does not show whether a drop
        // was taken. The pad and layer indices do.
        EXPECT_EQ(list->GetDropEngineIndex(), 0);
        EXPECT_EQ(list->GetFirstDropIndex(), row.pad);
        EXPECT_EQ(list->GetSecondDropIndex(), row.target);
        EXPECT_EQ(list->GetSpreadFlag(), row.spread);
        m_panel->DragExit(nullptr, list.get());
        EXPECT_FALSE(m_panel->IsDropHighlighted());
    }
    EXPECT_FALSE(m_panel->CanAcceptDraggedObject(nullptr, AudioList(0).get())) << "an empty list";

    // Locked layer, then locked pad: refused, the overlay cleared.
    m_panel->SetID(0);
    for (bool padLock : {false, true})
    {
        SCOPED_TRACE(padLock ? "pad" : "layer");
        if (padLock)
            m_torva->GetPadPtr(0, 0)->SetLockState(true);
        else
            Send(MT::e_setLayerLock, 0, SValue(true));
        VObjectRef<BrowserDragList> list = AudioList(1);
        // Lights the overlay with a plain path first, which works even with the lock on. Otherwise
        // the overlay would already be dark, and the check that the refused list clears it would
        // prove nothing.
        m_panel->DragEnter(nullptr, VFoundation::VString::NewString(path.c_str()).get(), TPoint<int>(4, 4), 0);
        ASSERT_TRUE(m_panel->IsDropHighlighted());
        EXPECT_FALSE(m_panel->DragEnter(nullptr, list.get(), TPoint<int>(4, 4), 0));
        EXPECT_FALSE(m_panel->IsDropHighlighted());
        EXPECT_FALSE(m_panel->OnDroppedObject(TPoint<int>(4, 4), 0, list.get(), nullptr));
        EXPECT_EQ(list->GetFirstDropIndex(), -1) << "untouched";
        // Both locks are released at the end of each pass, whichever was set, so the second pass
        // tests the pad's lock alone.
        m_torva->GetPadPtr(0, 0)->SetLockState(false);
        Send(MT::e_setLayerLock, 0, SValue(false));
    }

    // The overlay: one solid rectangle, 10 pixels short of the right edge.
    m_panel->DragEnter(nullptr, VFoundation::VString::NewString(path.c_str()).get(), TPoint<int>(4, 4), 0);
    VCtrl::TestSupport::RecordingGraphicsContext context;
    m_panel->Draw(context);
    const auto fills = VCtrl::TestSupport::CallsNamed(context, "DrawRectSolid");
    ASSERT_FALSE(fills.empty());
    // The last solid rectangle drawn is the one on top, so the overlay is looked for at the end;
    // other fills may come before it. Its arguments are x, y, width and height, and the alpha of
    // 120 lets the panel show through.
    const auto& overlay = fills.back();
    EXPECT_EQ(overlay.args[0], 0.0f);
    EXPECT_EQ(overlay.args[1], 0.0f);
    EXPECT_EQ(overlay.args[2], static_cast<float>(m_panel->Width() - 10));
    EXPECT_EQ(overlay.args[3], static_cast<float>(m_panel->Height()));
    EXPECT_EQ(overlay.colours[0], VCtrl::SColour(200, 200, 200, 120));
    m_panel->DragExit(nullptr, VFoundation::VString::NewString(path.c_str()).get());
}

// The Part's binding table for one layer; after a layer change the learning
// controller re-asks and the bindings name the new layer.
TEST_F(LayerPanelTest, BindingsNameTheLayerAndFollowItAfterARebind)
{
    Post(MT::e_selectPad, {0, 4}, {});
    m_panel->SetID(1);
    struct Row
    {
        VCtrl::Ctrl* control;
        const char* name;
        uint32_t type;
        // Tells which slot of the message receives the learned value. A toolbar setting takes it
        // in value 0. A layer parameter already has its number in value 0 and its column in value
        // 2, so the learned value must go to value 1.
        bool value1;
    };
    auto named = [&](const char* n) { return Named(n); };
    // The names a binding shows are not the skin's control names: "Choke" is bound as "Cut Mode"
    // and "LayerMode" as "Vintage Mode", so both are listed.
    const Row rows[] = {
        {named("Reverse"), "Reverse", MT::e_setLayerReverseStatus, false},
        {named("Phase"), "Phase", MT::e_setLayerPhasePosition, false},
        {named("PlayMode"), "Play Mode", MT::e_setLayerPlayMode, false},
        {named("Choke"), "Cut Mode", MT::e_setLayerCutMode, false},
        {named("EnvMode"), "Envelope Mode", MT::e_setLayerEnvelopeTracking, false},
        {named("LayerMode"), "Vintage Mode", MT::e_setLayerSynthesisMode, false},
        {named("PS"), "Play Start", MT::e_setLayerAudioFileStartSample01, false},
        {named("PE"), "Play End", MT::e_setLayerAudioFileEndSample01, false},
        {named("LS"), "Loop Start", MT::e_setLayerAudioFileLoopStartSample01, false},
        {named("LE"), "Loop End", MT::e_setLayerAudioFileLoopEndSample01, false},
        {m_panel->GetParameterControl(Layer::FilterCutoff), "Cutoff", MT::e_setLayerParameter, true},
        {m_panel->GetParameterControl(Layer::PreDelay), "PreDelayTime", MT::e_setLayerParameter, true},
        {m_panel->GetParameterControl(Layer::AmpEnvAttack), "AmpEnvAttack", MT::e_setLayerParameter, true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        ASSERT_NE(row.control, nullptr);
        EXPECT_TRUE(Root().IsLearnable(row.control));
        VObjectRef<Binding> binding;
        m_panel->GetBindingForControl(row.control, binding);
        ASSERT_TRUE(binding);
        // The path counts from one and the message indices below count from zero: pad 4 and layer
        // 1 read as "Pad 5 | Layer 2". Pad and layer differ from each other and from engine 0, so
        // swapped indices would be noticed.
        EXPECT_STREQ(binding->GetPath().CString(), "Engine 1 | Pad 5 | Layer 2");
        EXPECT_STREQ(binding->GetName().CString(), row.name);
        EXPECT_EQ(binding->GetBindingType(), Binding::kContinuous);
        EXPECT_FLOAT_EQ(binding->GetMin(), 0.0f);
        EXPECT_FLOAT_EQ(binding->GetMax(), 1.0f);
        VMessaging::Message* prototype = binding->GetMessagePrototype();
        ASSERT_NE(prototype, nullptr);
        EXPECT_EQ(prototype->GetMessageType(), row.type);
        EXPECT_EQ(prototype->GetMessageIndex(0), 0);
        EXPECT_EQ(prototype->GetMessageIndex(1), 4);
        EXPECT_EQ(prototype->GetMessageIndex(2), 1);
        // Compares the addresses of the two functions, which shows where a value would be put
        // without sending one.
        EXPECT_EQ(binding->GetStuffer(), row.value1 ? &Binding::StuffToValue1 : &Binding::StuffToValue0);
        if (row.value1)
        {
            // The parameter number is the control's own ID, so a knob with a wrong ID would be
            // learned as another parameter. Column 0 is the one the bench's Parameter writes by
            // default, not a modulation source's.
            EXPECT_EQ(prototype->GetMessageValue(0).ValueAsInt(), row.control->ID());
            EXPECT_EQ(prototype->GetMessageValue(2).ValueAsInt(), 0);
        }
    }
    VObjectRef<Binding> overlay;
    m_panel->GetBindingForControl(m_panel->GetShowAmpEnvButton(), overlay);
    // The overlay switch belongs to no layer, hence the path "Global". It is marked editor-only
    // and its message is of the update kind, the same one the zoom test posts to the editor by
    // hand.
    EXPECT_STREQ(overlay->GetPath().CString(), "Global");
    EXPECT_STREQ(overlay->GetName().CString(), "Show Amp Env Overlay");
    EXPECT_TRUE(overlay->IsEditorOnly());
    EXPECT_EQ(overlay->GetMessagePrototype()->GetMessageType(), MT::e_updateShowAmpEnvDisplay);

    // The learning controller holds the bindings the panel answered; a
    // layer change re-asks them.
    VCtrl::Ctrl* choke = named("Choke");
    // Asks the root for the binding it holds, while the rows above had the panel build a fresh
    // one. Only this way can a binding kept from the previous layer be noticed.
    ASSERT_NE(Root().GetBindingOf(choke), nullptr);
    EXPECT_STREQ(Root().GetBindingOf(choke)->GetPath().CString(), "Engine 1 | Pad 5 | Layer 2");
    // No Settle follows, so the new bindings must be in place by the time SetID returns.
    m_panel->SetID(2);
    EXPECT_STREQ(Root().GetBindingOf(choke)->GetPath().CString(), "Engine 1 | Pad 5 | Layer 3");
    EXPECT_STREQ(Root().GetBindingOf(m_panel->GetParameterControl(Layer::FilterCutoff))->GetPath().CString(),
                 "Engine 1 | Pad 5 | Layer 3");
}

// Recalculates the end points of the lines from the controls' rectangles, so it holds at any size
// of the page, and the truncation to whole pixels must match that of the drawing code exactly.
TEST_F(LayerPanelTest, DrawPanelsDrawTheirTwoLinesAtTheUnitVectors)
{
    std::vector<VObjectRef<VCtrl::Ctrl>> panels;
    m_panel->GetChildrenWithClass(LayerDrawPanel::TheClass(), panels, true);
    ASSERT_EQ(panels.size(), 2u);
    for (const auto& found : panels)
    {
        auto& draw = static_cast<LayerDrawPanel&>(*found);
        const bool filter = draw.GetHubControl()->GetDisplayName().StdString() == "Cutoff";
        SCOPED_TRACE(filter ? "filter" : "tuning");
        VCtrl::TestSupport::RecordingGraphicsContext context;
        draw.DrawLayer(context, 0);
        const auto lines = VCtrl::TestSupport::CallsNamed(context, "DrawLine");
        ASSERT_EQ(lines.size(), 2u);
        // Turns a unit vector into a point on the control's edge: centre plus vector times half
        // the size, cut to whole pixels. For a control 40 wide and high, (0.819152, 0.5735765)
        // gives 16.38 and 11.47, so the point lies 16 right of and 11 below the centre.
        auto at = [&](VCtrl::Ctrl* c, float kx, float ky) {
            const VCtrl::TRect<int> r = c->GetRectRelativeToParent(&draw);
            const int hw = r.width / 2, hh = r.height / 2;
            return std::pair<float, float>(static_cast<float>(r.x + hw + static_cast<int>(kx * static_cast<float>(hw))),
                                           static_cast<float>(r.y + hh + static_cast<int>(ky * static_cast<float>(hh))));
        };
        // One row for each line: first the vector on the hub, then the one on the linked control,
        // x before y, with y growing downwards, so (0, -1) is the middle of the top edge. The last
        // digits matter because of the truncation: with half a width of 20, 0.4999999 gives 9 and
        // not 10, while -0.5000002 gives -10. Do not round them.
        const float k[2][4] = {{filter ? 0.819152f : -0.5000002f, filter ? 0.5735765f : 0.8660253f,
                                filter ? -0.9396926f : 0.0f, filter ? -0.3420204f : -1.0f},
                               {filter ? 0.8660258f : 0.4999999f, filter ? -0.4999993f : 0.8660255f,
                                filter ? -0.9396926f : 0.0f, filter ? -0.3420204f : -1.0f}};
        VCtrl::Ctrl* linked[2] = {draw.GetFirstLinkedControl(), draw.GetSecondLinkedControl()};
        for (int i = 0; i < 2; ++i)
        {
            const auto from = at(draw.GetHubControl(), k[i][0], k[i][1]);
            const auto to = at(linked[i], k[i][2], k[i][3]);
            // The integer line is drawn through the pixel centres.
            EXPECT_EQ(lines[i].args[0], from.first + 0.5f);
            EXPECT_EQ(lines[i].args[1], from.second + 0.5f);
            EXPECT_EQ(lines[i].args[2], to.first + 0.5f);
            EXPECT_EQ(lines[i].args[3], to.second + 0.5f);
            EXPECT_EQ(lines[i].colours[0], VCtrl::SColour(VCtrl::VColour::LightGrey()));
        }
    }
}

// Checks relations between the controls, such as inside, beside and below, rather than fixed
// coordinates, so the skin can be rearranged within those limits without touching the numbers
// here.
TEST_F(LayerPanelTest, LaysOutInsideThePageAtEveryEditorSize)
{
    for (const auto& [w, h] : {std::pair{1150, 650}, std::pair{1400, 850}, std::pair{1777, 1001}, std::pair{2800, 1700}})
    {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        m_torva->sizeWindow(w, h);
        Settle();
        // The panel is made to fill the page after the resize, and its offset is read only after
        // that; taken earlier, it could belong to the old layout and shift each box.
        m_panel->SetRect(0, 0, m_inspector->Width(), m_inspector->Height());
        const TPoint<int> p = m_panel->AbsoluteOffset();
        // Gives a control's rectangle in the panel's coordinates by subtracting the panel's offset
        // from the control's, and on the way checks that it is not empty and does not stick out. A
        // missing control yields an empty rectangle, so the loop goes on and reports the others
        // too.
        const auto box = [&](const char* name) {
            const VCtrl::Ctrl* c = Named(name);
            EXPECT_NE(c, nullptr) << name;
            if (!c) return VCtrl::TRect<int>();
            const TPoint<int> o = c->AbsoluteOffset();
            const VCtrl::TRect<int> r(o.x - p.x, o.y - p.y, c->Width(), c->Height());
            EXPECT_GE(r.x, 0) << name;
            EXPECT_GE(r.y, 0) << name;
            EXPECT_LE(r.x + r.width, m_panel->Width()) << name;
            EXPECT_LE(r.y + r.height, m_panel->Height()) << name;
            EXPECT_GT(r.width, 0) << name;
            EXPECT_GT(r.height, 0) << name;
            return r;
        };
        // The lower edge of the row checked last. It starts at 0, so the first row is only held to
        // the panel's top, and after the loop it is the line the waveform and the knob column must
        // stay below.
        int bottom = 0;
        for (const auto& row : {std::vector<const char*>{"Reverse", "Phase", "PlayMode", "Choke", "EnvMode", "LayerMode"},
                                std::vector<const char*>{"ShowAmpEnvButton", "ShowFreeEnvButton", "PS", "PE", "LS", "LE"}})
        {
            int right = 0;
            for (const char* name : row)
            {
                const VCtrl::TRect<int> r = box(name);
                // Touching is allowed, overlapping is not: after a control at x 10 with width 50,
                // the next may start at 60 but not at 59. This needs the names in each list to run
                // from left to right.
                EXPECT_GE(r.x, right) << name << " clears the control before it";
                EXPECT_GE(r.y, bottom) << name << " below the row before";
                right = r.x + r.width;
            }
            // The height of a row is taken from its first control alone, so a taller control
            // further along the row would not push the limit down.
            bottom = box(row[0]).y + box(row[0]).height;
        }
        const VCtrl::TRect<int> wave = box("WaveDisplayPanel");
        const VCtrl::TRect<int> column = box("ParamScroller");
        // Called for the checks inside box; the rectangles returned by these three calls are not
        // needed.
        box("WaveDisplay");
        box("WaveZoomSlider");
        box("AutoZoomGroup");
        EXPECT_GE(wave.y, bottom) << "the waveform below the toolbar";
        EXPECT_GE(column.y, bottom) << "the column below the toolbar";
        EXPECT_GE(column.x, wave.x + wave.width) << "the column beside the waveform";
        EXPECT_GE(wave.width, 200);
    }
    // Puts the window back to 1400 x 850, so the test does not end at the largest size of the
    // list.
    m_torva->sizeWindow(1400, 850);
    Settle();
}

// Compares a picture, so whatever could change it is set first: play mode, envelope values,
// overlays and zoom. A new setting that alters the drawing has to be fixed here as well.
TEST_F(LayerPanelTest, GoldenToolbarAndWaveformWithBothEnvelopesAndADropOverlay)
{
    Send(MT::e_setLayerPlayMode, 0, SValue(static_cast<int>(Layer::Looping)));
    Parameter(Layer::AmpEnvAttack, 0.35f);
    Parameter(Layer::AmpEnvRelease, 0.45f);
    Parameter(Layer::FreeEnvAttack, 0.5f);
    Parameter(Layer::FreeEnvSustain, 0.3f);
    // Both overlays shown, whatever an earlier test left in the options.
    for (uint32_t type : {MT::e_updateShowAmpEnvDisplay, MT::e_updateShowFreeEnvDisplay})
        m_port->PostGlobalMessageToEditor(type, {SValue(1.0f)});
    // Options outlast a single test, so the stored zoom mode is written as well as the button
    // group; either one left at another mode could change the view in the picture.
    Options::WriteInteger(SString(WaveDisplay::kZoomModeOptionKey), 0);
    m_panel->GetAutoZoomGroup()->SetValue(0);
    m_panel->SetID(0);
    // Must come after SetID, which brings back the zoom stored for the layer. Start 0 and size 1
    // show the whole file.
    m_panel->GetZoomSlider()->UpdateToMatchStartPercentageAndSize(0.0f, 1.0f);
    Settle();
    // The name needs no file behind it, because the drag only enters and is never dropped. The
    // picture has to be taken before DragExit, which removes the overlay.
    m_panel->DragEnter(nullptr, VFoundation::VString::NewString("x.wav").get(), TPoint<int>(4, 4), 0);
    EXPECT_TRUE(Snapshot("layer-toolbar-and-waveform.png", "pad-editor"));
    m_panel->DragExit(nullptr, VFoundation::VString::NewString("x.wav").get());
}

} // namespace
} // namespace TorvaTest
