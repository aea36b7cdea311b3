// The Mapping page on the real instrument: its table over bindings the audio
// side made (learned from a controller in a block, bound by message), the
// ranges in the target's units, every edit as the copy it posts and as the
// live map after the audio side applied it, the header buttons, following
// incoming controllers, and the popup that binds a control from a tree.
#include <gtest/gtest.h>

#include "TorvaTestSupport.h"

#include "Binding.h"
#include "BindingMap.h"
#include "CtrlAnchorPanel.h"
#include "CtrlButton.h"
#include "CtrlButtonGroup.h"
#include "CtrlCellHost.h"
#include "CtrlOptionMenu.h"
#include "CtrlOptionMenuItem.h"
#include "CtrlPopupButton.h"
#include "CtrlScrollBar.h"
#include "CtrlScrollView.h"
#include "CtrlStyle.h"
#include "CtrlTableHeader.h"
#include "CtrlTableView.h"
#include "CtrlValueStepper.h"
#include "Editor.h"
#include "Engine.h"
#include "GoldenImage.h"
#include "Layer.h"
#include "MIDIMapPanel.h"
#include "MessageType.h"
#include "OffscreenGraphicsContext.h"
#include "OptionKeys.h"
#include "Options.h"
#include "Pad.h"
#include "RootControl.h"
#include "RootDriver.h"
#include "ScriptedDialogs.h"
#include "SkinLint.h"
#include "StepperLegibility.h"
#include "Torva.h"
#include "VImage.h"
#include "VST2Interface.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using TorvaTest::InstrumentTest;
using TorvaTest::TestBundle;
using VCtrl::CtrlEvent;
using VFoundation::SString;
using VFoundation::VObjectRef;
using VFoundation::VValue;
using BindingRef = MIDIMapPanel::BindingRef;
using Message = VMessaging::TMessage<6, 3>;

// Every binding gets the path "Test" and carries its value in message value 0. Targets that need a
// parameter index have it written into the message prototype afterwards. The last flag only lets a
// binding take part in Focus: one made with true still starts with its Focus box off, unless its
// message type forces it on.
BindingRef Make(const char* name, Binding::BindingType type, uint32_t messageType, bool enterTargetMode,
                float min = 0.0f, float max = 1.0f)
{
    return BindingRef(new Binding(Binding::Text("Test"), Binding::Text(name), type, messageType, false,
                                  &Binding::StuffToValue0, &Binding::GetValueFromValue0, min, max, enterTargetMode));
}

// The instrument with the build's resources, its editor open and the
// Mapping page in front.
class MappingPage : public InstrumentTest
{
protected:
    // The order matters: the resources are in place before the instrument is made, the editor is
    // open before its panel is fetched, and the Mapping page is in front before audio starts. A
    // missing panel ends the set-up at the assertion, before the page is shown.
    void SetUp() override
    {
        InstrumentTest::SetUp();
        m_bundle.emplace(TestBundle::BuiltResources{});
        m_torva = MakeInstrument();
        m_host.Dispatch(effEditOpen, 0, 0, &m_window);
        m_editor = m_torva->GetEditor();
        m_panel = m_editor->GetControls().mappingPanel.get();
        ASSERT_NE(m_panel, nullptr);
        Show();
        m_host.Start(44100.0f, 512);
    }
    // Undoes SetUp from the editor inwards. The resource bundle goes last, so it outlives both the
    // open editor and whatever the base class tears down.
    void TearDown() override
    {
        m_host.Dispatch(effEditClose);
        InstrumentTest::TearDown();
        m_bundle.reset();
    }
    // Hands the message straight to the editor, so the page has been switched when this returns,
    // with no port or idle in between.
    void Show()
    {
        auto message = VFoundation::MakeRef<Message>();
        message->SetMessageType(MessageType::e_switchToMappingPanel);
        m_editor->HandleMessage(message.get());
    }
    // Delivers a notice to the panel at once, on the calling thread. Tests use it to rebuild the
    // table when they have changed the map themselves; a test of the real notice path runs the
    // editor tick instead.
    void Notify(uint32_t type)
    {
        auto message = VFoundation::MakeRef<Message>();
        message->SetMessageType(type);
        m_panel->HandleMessage(message.get());
    }
    // Through the port, as any editor would, then the audio side's pass.
    void BindMIDI(int channel, int controller, const BindingRef& binding)
    {
        m_torva->GetMessagePort()->PostAllocatableMessageToSynth(
            MessageType::e_bindToMIDICC, {}, {VValue(channel), VValue(controller), VValue(binding.get())},
            Message::TheClass());
        // The post only queues the binding; this pass puts it in the map. The table still shows
        // its old rows until a notice arrives. Channels count from 0 here and from 1 on screen:
        // channel 2, controller 9 reads "MIDI Ch 3 CC 9".
        m_torva->ProcessMessages();
    }
    // The parameter counts from 0, while the table counts from 1: parameter 0 reads "Host param
    // 1". As with a MIDI binding, the panel is not told.
    void BindHost(int parameter, const BindingRef& binding)
    {
        m_torva->GetMessagePort()->PostAllocatableMessageToSynth(
            MessageType::e_bindToVSTParameter, {}, {VValue(parameter), VValue(binding.get())}, Message::TheClass());
        m_torva->ProcessMessages();
    }
    // The next controller to arrive is bound to it.
    void Learn(const BindingRef& binding)
    {
        m_torva->GetMessagePort()->PostAllocatableMessageToSynth(MessageType::e_setTargetLearnBinding, {},
                                                                 {VValue(binding.get())}, Message::TheClass());
        // After this pass the binding is pending, not yet in the map. It gets there when a
        // controller arrives in a block, or is dropped when a row menu cancels the learn.
        m_torva->ProcessMessages();
    }
    // One block carrying a controller change on the audio side.
    void SendController(int channel, int controller, int value = 64)
    {
        // Clearing first keeps the block to this one event. The channel is merged into the low
        // four bits of the status byte, so it must lie in 0 to 15: channel 4 gives 0xB4.
        m_host.ClearEvents();
        m_host.AddMidiEvent(0, static_cast<unsigned char>(0xB0 | channel), static_cast<unsigned char>(controller),
                            static_cast<unsigned char>(value));
        m_host.SendEvents();
        m_host.ProcessReplacing(512);
    }
    // Goes through the effect's own setParameter entry as a host would, then plays a block so that
    // the audio side has run before the panel is asked to follow.
    void MoveHostParameter(int parameter, float value)
    {
        m_host.Effect()->setParameter(m_host.Effect(), parameter, value);
        m_host.ProcessReplacing(512);
    }
    // Returns references to the bindings in the map's order, which is also the order of the
    // table's rows after a rebuild. The list is a snapshot: later changes to the map neither add
    // to it nor shorten it.
    std::vector<BindingRef> Live() const
    {
        std::vector<BindingRef> all;
        m_torva->GetBindingMap()->CopyBindings(all);
        return all;
    }
    // The audio side applies what the panel posted.
    std::vector<BindingRef> Applied()
    {
        // Without this pass the map would still be in its state before the edit, since the panel's
        // edits are posted rather than written into the map.
        m_torva->ProcessMessages();
        return Live();
    }
    std::string Text(MIDIMapPanel::Column column, unsigned row) const
    {
        auto cell = m_panel->GetColumn(column)->GetCellAt(row);
        return cell ? cell->GetText().StdString() : "<none>";
    }
    // Returns null when the row has no cell, when the cell hosts no control, or when the control
    // is of another class. Tests rely on that null to prove that a row lacks a stepper or a Focus
    // button.
    template <class T>
    T* Hosted(MIDIMapPanel::Column column, unsigned row) const
    {
        auto cell = m_panel->GetColumn(column)->GetCellAt(row);
        auto* host = dynamic_cast<VCtrl::CtrlCellHost*>(cell.get());
        return host ? dynamic_cast<T*>(host->GetHostedControl()) : nullptr;
    }
    // Tests set a control's value first and then call this, which runs the panel's listener as a
    // user's edit would. The listener reads the new value from the control, so the two steps
    // cannot be swapped.
    static void Changed(VCtrl::Ctrl* control) { control->NotifyListeners(CtrlEvent::eValueChanged); }
    VObjectRef<VCtrl::CtrlOptionMenu> Menu() const
    {
        return m_editor->GetRoot()->GetOptionMenu(false, false, false, {});
    }
    // A null menu is allowed and finds nothing, because the loop tests it before asking for the
    // count. With equal titles the first item wins.
    static VCtrl::CtrlOptionMenuItem* Row(VCtrl::CtrlOptionMenu* menu, const std::string& title)
    {
        for (size_t i = 0; menu && i < menu->Count(); ++i)
            if (menu->GetItem(i)->StringValue().StdString() == title) return menu->GetItem(i);
        return nullptr;
    }
    // Fires the item directly, without a pointer, and closes the menu by hand. The assertion
    // leaves only this helper, so a title that is not found fails the test but does not stop the
    // caller.
    void Choose(const std::string& title)
    {
        VCtrl::CtrlOptionMenuItem* item = Row(Menu().get(), title);
        ASSERT_NE(item, nullptr) << title;
        item->FireEvent();
        Menu()->Disappear();
    }
    // A right press on a cell, through the root as the mouse would.
    void RightPressOn(MIDIMapPanel::Column column, unsigned row)
    {
        auto cell = m_panel->GetColumn(column)->GetCellAt(row);
        ASSERT_TRUE(cell);
        // Press and release both go through the root at the cell's centre, so hit testing and
        // bubbling are part of what is tested. Callers check afterwards that a menu opened, since
        // a failed assertion here returns only from the helper.
        VCtrl::TestSupport::RootDriver drive(*m_editor->GetRoot());
        drive.RightPress(VCtrl::TestSupport::RootDriver::CentreOf(*cell));
        drive.RightRelease(VCtrl::TestSupport::RootDriver::CentreOf(*cell));
    }
    VObjectRef<VCtrl::VImage> DrawRoot()
    {
        VCtrl::OffscreenGraphicsContext offscreen;
        if (!offscreen.StartDrawing(1400, 850, 1.0f, 0, 0)) return {};
        // The qualified call is not dispatched virtually, so it runs the plain control drawing and
        // not an override in the root. The picture is 1400 by 850 at scale 1; an empty reference
        // means that drawing could not start or finish.
        m_editor->GetRoot()->Ctrl::Draw(*offscreen.GetGraphicsContext());
        return offscreen.StopDrawing() ? offscreen.GetImage() : VObjectRef<VCtrl::VImage>();
    }
    // A host binding (Momentary), a MIDI Continuous tune binding with a
    // range, a Focus-forced nudge binding and a Focus binding of the
    // metronome, bound out of order: the table shows the map's order.
    void BindFour()
    {
        // Once bound, the rows are 0 Tune, 1 Metronome, 2 Nudge and 3 Host Momentary: MIDI by
        // channel and then controller, host parameters after them. Other tests address rows by
        // these numbers, so a binding added here would shift them.
        BindHost(0, Make("Host Momentary", Binding::kMomentary, MessageType::e_togglePlayback, false));
        BindMIDI(2, 9, Make("Nudge", Binding::kTrigger, MessageType::e_updateNudgeBackFromBinding, true));
        BindMIDI(0, 7, Make("Tune", Binding::kContinuous, MessageType::e_setMasterChannelTune, false, 0.25f, 0.75f));
        BindMIDI(0, 20, Make("Metronome", Binding::kContinuous, MessageType::e_setMetronomeLevel, true));
        Notify(MessageType::e_updateBindingChanged);
    }

    std::optional<TestBundle> m_bundle;
    Torva* m_torva = nullptr;
    Editor* m_editor = nullptr;
    MIDIMapPanel* m_panel = nullptr;
    // Only its address is used, as the parent handle passed when the editor opens; the value is
    // never read.
    int m_window = 0;
};

// Pairs each control name with the class it is expected to have in that skin. A control renamed in
// a skin has to be renamed here and where the panel looks it up.
const SkinLint::Entry kMappingSkins[] = {
    {"Products/Torva/Resources/Automation/AutoMapPanel.skin",
     {{"TableView", "CtrlTableView"},
      {"Lock", "CtrlButton"},
      {"Clear", "CtrlButton"},
      {"AddButton", "CtrlButton"},
      {"SendNotesButton", "CtrlButton"},
      {"SendCCButton", "CtrlButton"},
      {"Select", "CtrlButton"}}},
    {"Products/Torva/Resources/Automation/AddAnchor.skin",
     {{"TreePanel", "CtrlPanel"}, {"BindToMIDI", "CtrlButton"}, {"BindToHost", "CtrlButton"}}},
};

TEST_F(MappingPage, SkinsHaveEveryControlThePanelLooksUp)
{
    // Uses ADD_FAILURE so that one run lists every problem in both skins instead of ending at the
    // first.
    for (const SkinLint::Entry& entry : kMappingSkins)
        for (const std::string& problem : SkinLint::CheckEntry(entry, TORVA_SOURCE_ROOT)) ADD_FAILURE() << problem;
    ASSERT_NE(m_panel->GetTableView(), nullptr);
    VCtrl::CtrlButton* add = m_panel->GetButton("AddButton");
    ASSERT_NE(add, nullptr);
    EXPECT_FALSE(add->IsVisible()) << "the popup's button starts hidden";
    EXPECT_FALSE(add->IsEnabled());
}

TEST_F(MappingPage, TableShowsOneRowPerBindingInTheMapsOrderWithTheControlsOfItsType)
{
    const char* titles[] = {"Clear", "Locale", "Path", "Name", "Min", "Max", "Type", "Focus"};
    // Columns are fetched by screen position here and by their enum value everywhere else, so this
    // loop is what ties the visible order to the titles.
    for (size_t i = 0; i < 8; ++i)
    {
        auto column = m_panel->GetTableView()->GetColumnAt(static_cast<unsigned>(i));
        ASSERT_TRUE(column);
        EXPECT_EQ(column->GetTitle().StdString(), titles[i]) << "screen position " << i;
    }
    EXPECT_EQ(m_panel->GetColumn(MIDIMapPanel::kClearColumn)->GetCellAt(0), nullptr) << "no bindings: no rows";

    BindFour();
    ASSERT_EQ(m_panel->GetBindingCopies().size(), 4u);
    using C = MIDIMapPanel;
    // What one table row must show. The Focus column has three forms: no button at all, a button
    // the user can toggle, and a ticked one that is disabled because the message type forces
    // Focus.
    struct Row
    {
        const char* locale;
        const char* name;
        int type;
        bool steppers;
        const char* focus; // null: no Focus button
        bool focusEnabled;
    };
    const Row rows[] = {
        {"MIDI Ch 1 CC 7", "Tune", Binding::kContinuous, true, nullptr, false},
        {"MIDI Ch 1 CC 20", "Metronome", Binding::kContinuous, true, "\xE2\x98\x90", true},
        {"MIDI Ch 3 CC 9", "Nudge", Binding::kTrigger, false, "\xE2\x98\x91", false},
        {"Host param 1", "Host Momentary", Binding::kMomentary, false, nullptr, false},
    };
    for (unsigned r = 0; r < 4; ++r)
    {
        SCOPED_TRACE(rows[r].name);
        EXPECT_EQ(Text(C::kLocaleColumn, r), rows[r].locale);
        EXPECT_EQ(Text(C::kPathColumn, r), "Test");
        EXPECT_EQ(Text(C::kNameColumn, r), rows[r].name);
        auto* type = Hosted<VCtrl::CtrlPopupButton>(C::kTypeColumn, r);
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(type->IntValue(), rows[r].type);
        EXPECT_NE(Hosted<VCtrl::CtrlButton>(C::kClearColumn, r), nullptr);
        // Only Continuous bindings have a range to edit, so for the other types both stepper cells
        // must come back null.
        EXPECT_EQ(Hosted<VCtrl::CtrlValueStepper>(C::kMinColumn, r) != nullptr, rows[r].steppers);
        EXPECT_EQ(Hosted<VCtrl::CtrlValueStepper>(C::kMaxColumn, r) != nullptr, rows[r].steppers);
        auto* focus = Hosted<VCtrl::CtrlButton>(C::kFocusColumn, r);
        ASSERT_EQ(focus != nullptr, rows[r].focus != nullptr);
        if (!focus) continue;
        EXPECT_EQ(focus->GetText().StdString(), rows[r].focus);
        EXPECT_EQ(focus->IsEnabled(), rows[r].focusEnabled);
    }
    // The six type names in order, and the tune range shown in semitones.
    auto* type = Hosted<VCtrl::CtrlPopupButton>(C::kTypeColumn, 0);
    ASSERT_EQ(type->GetItemCount(), 6u);
    EXPECT_EQ(type->GetTitleOfItemAtIndex(5).StdString(), "Flip Flop");
    // The tune range runs from -12 to 12 semitones: the stored 0.25 becomes -12 + 0.25 x 24 = -6,
    // and 0.75 becomes 6.
    EXPECT_FLOAT_EQ(Hosted<VCtrl::CtrlValueStepper>(C::kMinColumn, 0)->FloatValue(), -6.0f);
    EXPECT_FLOAT_EQ(Hosted<VCtrl::CtrlValueStepper>(C::kMaxColumn, 0)->FloatValue(), 6.0f);
}

// No Notify here: the audio side finishes the learn inside the block and posts the notice itself,
// and the editor tick carries it to the panel. The row then shows channel 4 as "Ch 5" and the
// stored maximum of 0.5 as 50 percent.
TEST_F(MappingPage, ALearnedControllerReachesTheTableThroughTheAudioSidesNotice)
{
    Learn(Make("Learned", Binding::kContinuous, MessageType::e_setFXMix, false, 0.0f, 0.5f));
    SendController(4, 33);
    m_torva->RunEditorTick(); // the notice reaches the panel
    ASSERT_EQ(m_panel->GetBindingCopies().size(), 1u);
    EXPECT_EQ(Text(MIDIMapPanel::kLocaleColumn, 0), "MIDI Ch 5 CC 33");
    EXPECT_FLOAT_EQ(Hosted<VCtrl::CtrlValueStepper>(MIDIMapPanel::kMaxColumn, 0)->FloatValue(), 50.0f);
}

TEST_F(MappingPage, ABindingFileTheInstrumentSavedShowsItsRowsAndAnUnknownParameterAsAPlainRow)
{
    BindingRef layer = Make("Layer", Binding::kContinuous, MessageType::e_setLayerParameter, false, 0.2f, 0.9f);
    // Message value 0 holds the layer parameter's index, written through the reference the getter
    // returns. This is the number later edited in the saved file.
    layer->GetMessagePrototype()->GetMessageValue(0) = VValue(5);
    BindMIDI(1, 1, layer);
    BindHost(4, Make("Host", Binding::kMomentary, MessageType::e_togglePlayback, false));
    const std::string saved = TestTools::TempPath("mapping.xml");
    // The last argument picks the direction: false writes the map to the file, true in the loop
    // below reads it back.
    ASSERT_TRUE(m_torva->SerializeBindingMap(SString(saved.c_str()), false));
    // The same file naming a layer parameter past the model's table.
    std::string text;
    {
        std::ifstream in(saved);
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::string known = "type=\"int\" value=\"5\"";
    // Replacing at a position that was not found would throw, so a change in the file's format
    // ends the test here with a clear failure. Only the first match is edited, which is enough
    // with one layer binding in the file.
    ASSERT_NE(text.find(known), std::string::npos);
    text.replace(text.find(known), known.size(), "type=\"int\" value=\"999\"");
    const std::string edited = TestTools::TempPath("mapping-edited.xml");
    // The temporary stream closes at the end of the statement, so the whole text is on disk before
    // the file is loaded.
    std::ofstream(edited) << text;

    struct Case
    {
        const std::string& file;
        float shownMin;
        float rangeMax;
    };
    const auto range = Layer::GetParameterMinMaxRange(5);
    // With index 5 the minimum is shown in the layer parameter's own units. With index 999 there
    // is no parameter to ask, so the stored 0.2 is shown as it is, in a range that ends at 1.
    const Case cases[] = {
        {saved, Layer::ConvertValueToMinMaxRange(5, 0.2f), range.maximum},
        {edited, 0.2f, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        // Empties the map first, so the two rows counted below can only come from the file.
        m_torva->GetBindingMap()->RemoveAllBindings();
        ASSERT_TRUE(m_torva->SerializeBindingMap(SString(c.file.c_str()), true));
        Notify(MessageType::e_updateBindingChanged);
        ASSERT_EQ(m_panel->GetBindingCopies().size(), 2u);
        EXPECT_EQ(Text(MIDIMapPanel::kLocaleColumn, 0), "MIDI Ch 2 CC 1");
        EXPECT_EQ(Text(MIDIMapPanel::kLocaleColumn, 1), "Host param 5");
        auto* min = Hosted<VCtrl::CtrlValueStepper>(MIDIMapPanel::kMinColumn, 0);
        ASSERT_NE(min, nullptr);
        EXPECT_NEAR(min->FloatValue(), c.shownMin, 1e-4f);
        EXPECT_FLOAT_EQ(min->GetValueBox().GetMax(), c.rangeMax);
    }
}

// Both directions of every kind of row, pad, engine and layer parameters
// through the models' own conversions.
TEST(MappingRanges, EveryKindOfTargetShowsAndStoresInItsOwnUnits)
{
    // One target and the pair of values that must convert into each other. Value 0 and value 1 are
    // message values: a layer parameter keeps its index in the first, pad and engine parameters in
    // the second.
    struct Case
    {
        const char* what;
        uint32_t type;
        int value0;
        int value1;
        float v;     // stored
        float shown; // NAN: the model's conversion
        MIDIMapPanel::Range range;
    };
    // Marks rows whose shown value is worked out in the loop by the model's static conversion, so
    // the table repeats no numbers that belong to Pad, Engine or Layer.
    const float model = NAN;
    const auto padRange = Pad::GetParameterMinMaxRange(Pad::PadParameters(3));
    const auto engineRange = Engine::GetParameterMinMaxRange(Engine::EngineParameters(0));
    const auto layerRange = Layer::GetParameterMinMaxRange(5);
    // Worked values: gain at 0.5 is -100 + 0.5 x 106 = -47, tune at 0.25 is -12 + 0.25 x 24 = -6,
    // and a full level of 0.5 is 64, a factor of 128 and not 127. The three indices outside their
    // tables must fall back to the plain range from 0 to 1.
    const Case cases[] = {
        {"full level", MessageType::e_setFullLevelLevel, 0, 0, 0.5f, 64.0f, {0, 1, 0}},
        {"fx mix percent", MessageType::e_setFXMix, 0, 0, 0.5f, 50.0f, {0, 1, 0.1f}},
        {"send depth percent", MessageType::e_setLayerSendDepth, 0, 0, 0.8f, 80.0f, {0, 1, 0.1f}},
        {"master gain", MessageType::e_setMasterChannelGain, 0, 0, 0.5f, -47.0f, {-100, 6, 3}},
        {"preview volume top", MessageType::e_updateBrowserPreviewVolume, 0, 0, 1.0f, 6.0f, {-100, 6, 3}},
        {"tune", MessageType::e_setMasterChannelTune, 0, 0, 0.25f, -6.0f, {-12, 12, 1}},
        {"pad pitch", MessageType::e_setPadParameter, 0, 3, 0.3f, model,
         {padRange.minimum, padRange.maximum, padRange.step}},
        {"engine parameter 0", MessageType::e_setEngineParameter, 0, 0, 0.7f, model,
         {engineRange.minimum, engineRange.maximum, engineRange.step}},
        {"layer parameter 5", MessageType::e_setLayerParameter, 5, 0, 0.6f, model,
         {layerRange.minimum, layerRange.maximum, layerRange.step}},
        // An index a mapping file made up: a plain row, no model lookup.
        {"layer index past the table", MessageType::e_setLayerParameter, Layer::kNumberOfLayerParameters, 0, 0.6f,
         0.6f, {0, 1, 0}},
        {"negative pad index", MessageType::e_setPadParameter, 0, -1, 0.4f, 0.4f, {0, 1, 0}},
        {"engine index past the table", MessageType::e_setEngineParameter, 0, 9999, 0.4f, 0.4f, {0, 1, 0}},
        {"plain message", MessageType::e_togglePlayback, 0, 0, 0.3f, 0.3f, {0, 1, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        BindingRef b = Make("x", Binding::kContinuous, c.type, false);
        b->GetMessagePrototype()->GetMessageValue(0) = VValue(c.value0);
        b->GetMessagePrototype()->GetMessageValue(1) = VValue(c.value1);
        float shown = c.shown;
        // NAN compares unequal even to itself, so the marker can only be found with isnan.
        if (std::isnan(shown))
        {
            if (c.type == MessageType::e_setPadParameter)
                shown = Pad::ConvertValueToMinMaxRange(Pad::PadParameters(c.value1), c.v);
            else if (c.type == MessageType::e_setEngineParameter)
                shown = Engine::ConvertValueToMinMaxRange(Engine::EngineParameters(c.value1), c.v);
            else
                shown = Layer::ConvertValueToMinMaxRange(c.value0, c.v);
            // Guards the test itself: if the model returned the stored value unchanged, a panel
            // that skipped the conversion would pass too.
            EXPECT_NE(shown, c.v) << "the model's units differ from the stored value";
        }
        const MIDIMapPanel::Range r = MIDIMapPanel::GetBindingMinMax(*b);
        EXPECT_FLOAT_EQ(r.minimum, c.range.minimum);
        EXPECT_FLOAT_EQ(r.maximum, c.range.maximum);
        EXPECT_FLOAT_EQ(r.step, c.range.step);
        EXPECT_NEAR(MIDIMapPanel::GetBindingValue(*b, c.v), shown, 1e-4f);
        // Feeds the shown value back and expects the stored one, so the two conversions must be
        // inverses. The small tolerance covers float rounding on the way there and back.
        EXPECT_NEAR(MIDIMapPanel::GetValue01ForStepperChange(*b, shown), c.v, 1e-4f);
    }
    BindingRef none = Make("none", Binding::kContinuous, MessageType::e_setFXMix, false);
    // A binding without a prototype has no message type to choose units by. Both conversions then
    // return 0 whatever they are given, and the range has a step of 0.1, unlike the step of 0 that
    // a plain message gets.
    none->SetMessagePrototype({});
    EXPECT_EQ(MIDIMapPanel::GetBindingValue(*none, 0.7f), 0.0f);
    EXPECT_EQ(MIDIMapPanel::GetValue01ForStepperChange(*none, 0.7f), 0.0f);
    EXPECT_FLOAT_EQ(MIDIMapPanel::GetBindingMinMax(*none).step, 0.1f);
}

TEST_F(MappingPage, CellEditsPostACopyOfTheirRowAndTheAudioSideAppliesIt)
{
    BindFour();
    using C = MIDIMapPanel;
    // Held as a reference, so the pointer comparisons below stay valid even if the panel were to
    // replace its copy.
    const BindingRef before = m_panel->GetBindingCopies()[0];

    // Min stepper of the tune row: 6 semitones is 0.75.
    auto* min = Hosted<VCtrl::CtrlValueStepper>(C::kMinColumn, 0);
    // The stepper works in semitones: 6 is stored as (6 + 12) / 24 = 0.75. The maximum is 0.75
    // already, so the range is now a single point, which is accepted.
    min->SetValue(6.0f);
    Changed(min);
    auto live = Applied();
    EXPECT_FLOAT_EQ(live[0]->GetMin(), 0.75f);
    EXPECT_STREQ(live[0]->GetName().CString(), "Tune");
    EXPECT_EQ(m_panel->GetBindingCopies()[0], before) << "the panel's copy changes, not the live binding";
    // Panel and map must not share an object: the audio side reads the live binding while the
    // editor writes to its copy.
    EXPECT_NE(live[0].get(), before.get());

    // Type of the tune row.
    auto* type = Hosted<VCtrl::CtrlPopupButton>(C::kTypeColumn, 0);
    type->SetValue(Binding::kGated);
    Changed(type);
    EXPECT_EQ(Applied()[0]->GetBindingType(), Binding::kGated);

    // Focus of the metronome row.
    auto* focus = Hosted<VCtrl::CtrlButton>(C::kFocusColumn, 1);
    focus->SetValue(true);
    Changed(focus);
    EXPECT_TRUE(Applied()[1]->IsTargetMode());
    EXPECT_EQ(focus->GetText().StdString(), "\xE2\x98\x91") << "the box follows the toggle";
    EXPECT_FALSE(Live()[0]->IsTargetMode()) << "only its own row";

    // The Clear cell of the nudge row.
    Changed(Hosted<VCtrl::CtrlButton>(C::kClearColumn, 2));
    // From here the map and the table differ: the map has three bindings, the table still four
    // rows. Row 3 of the table is the host binding, which now sits at index 2 in the map.
    live = Applied();
    ASSERT_EQ(live.size(), 3u);
    for (const BindingRef& b : live) EXPECT_STRNE(b->GetName().CString(), "Nudge");
    EXPECT_EQ(m_panel->GetBindingCopies().size(), 4u) << "single edits get no notice: the row stays";

    // A control from before a rebuild that emptied the copies posts nothing.
    // (Held here: the rebuild drops the table's own reference.)
    const VObjectRef<VCtrl::CtrlPopupButton> stale(Hosted<VCtrl::CtrlPopupButton>(C::kTypeColumn, 3));
    // Empties the map directly, without a message, so the notice on the next line is what makes
    // the panel drop its copies.
    m_torva->GetBindingMap()->RemoveAllBindings();
    Notify(MessageType::e_updateBindingChanged);
    ASSERT_TRUE(m_panel->GetBindingCopies().empty());
    // The control still works and still has its listener, but its row no longer has a copy behind
    // it. The listener has to check that before it posts.
    stale->SetValue(Binding::kTrigger);
    Changed(stale.get());
    EXPECT_TRUE(Applied().empty());
}

TEST_F(MappingPage, RowMenuClearsTheLearnTargetSelectsTheRowAndEditsItsRange)
{
    BindFour();
    using C = MIDIMapPanel;
    // A menu item and the range it must leave behind, starting from 0.25 to 0.75. Inverting swaps
    // the two ends, so a minimum above the maximum is a valid stored range.
    struct Case
    {
        const char* item;
        float min;
        float max;
    };
    const Case cases[] = {
        {"Invert range", 0.75f, 0.25f},
        {"Reset min", 0.0f, 0.75f},
        {"Reset max", 0.25f, 1.0f},
        {"Reset min and max", 0.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.item);
        // A fresh copy of the tune row for each case: 0.25 .. 0.75.
        m_torva->GetBindingMap()->RemoveAllBindings();
        BindMIDI(0, 7, Make("Tune", Binding::kContinuous, MessageType::e_setMasterChannelTune, false, 0.25f, 0.75f));
        // A second row that no item may touch; its minimum of 0 is checked after each edit.
        BindHost(3, Make("Host", Binding::kMomentary, MessageType::e_togglePlayback, false));
        Notify(MessageType::e_updateBindingChanged);
        // Puts a learn in the pending state, so that opening the menu has something to cancel. The
        // check comes after Applied, when whatever the panel posted has been processed.
        Learn(Make("pending", Binding::kContinuous, MessageType::e_setFXMix, false));
        ASSERT_TRUE(m_torva->HasPendingLearnBinding());
        RightPressOn(C::kPathColumn, 0);
        ASSERT_TRUE(Menu() && Menu()->IsOpen());
        EXPECT_TRUE(m_panel->GetTableView()->IsRowSelected(0));
        Choose(c.item);
        const auto live = Applied();
        EXPECT_FALSE(m_torva->HasPendingLearnBinding()) << "the menu cancels a pending learn";
        ASSERT_EQ(live.size(), 2u);
        EXPECT_FLOAT_EQ(live[0]->GetMin(), c.min);
        EXPECT_FLOAT_EQ(live[0]->GetMax(), c.max);
        EXPECT_FLOAT_EQ(live[1]->GetMin(), 0.0f) << "the other row is untouched";
        // No notice follows a single edit, so the stepper still shows -6, the old 0.25, whatever
        // the map now holds.
        EXPECT_FLOAT_EQ(Hosted<VCtrl::CtrlValueStepper>(C::kMinColumn, 0)->FloatValue(), -6.0f)
            << "the cells wait for the next rebuild";
    }
    // The Momentary host row offers the same menu from any of its cells.
    RightPressOn(C::kTypeColumn, 1);
    ASSERT_TRUE(Menu() && Menu()->IsOpen());
    EXPECT_TRUE(m_panel->GetTableView()->IsRowSelected(1));
    EXPECT_FALSE(m_panel->GetTableView()->IsRowSelected(0));
    EXPECT_NE(Row(Menu().get(), "Invert range"), nullptr);
    Choose("Remove mapping");
    const auto live = Applied();
    ASSERT_EQ(live.size(), 1u);
    // The host row was the one removed, so the binding that remains must be the MIDI one.
    EXPECT_TRUE(live[0]->IsMIDI());

    // A rebuild while the menu is open puts another binding in row 0: the
    // items leave it alone.
    RightPressOn(C::kPathColumn, 0);
    // Channel 0, controller 0 sorts ahead of the tune binding on controller 7, so after the notice
    // row 0 holds a different binding from the one the menu was opened on.
    BindMIDI(0, 0, Make("Came first", Binding::kContinuous, MessageType::e_setFXMix, false, 0.3f, 0.6f));
    Notify(MessageType::e_updateBindingChanged);
    ASSERT_EQ(std::string(m_panel->GetBindingCopies()[0]->GetName().CString()), "Came first");
    VCtrl::CtrlOptionMenuItem* reset = Row(Menu().get(), "Reset min and max");
    VCtrl::CtrlOptionMenuItem* remove = Row(Menu().get(), "Remove mapping");
    ASSERT_TRUE(reset && remove);
    // Had the items gone by row number alone, the reset would turn 0.3 to 0.6 into 0 to 1 and the
    // removal would leave one binding. Two bindings and an untouched range show that neither
    // acted.
    reset->FireEvent();
    remove->FireEvent();
    Menu()->Disappear();
    const auto after = Applied();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_FLOAT_EQ(after[0]->GetMin(), 0.3f);
    EXPECT_FLOAT_EQ(after[0]->GetMax(), 0.6f);
}

// Each button is changed through its listener and checked where its state ends up: in the stored
// option, in the instrument after a message pass, or in both. The fallback given to each
// ReadBoolean is the opposite of the expected value, so a key that was never written fails.
TEST_F(MappingPage, HeaderButtonsWriteTheirKeysAndTellTheAudioSide)
{
    BindFour();
    VCtrl::CtrlButton* lock = m_panel->GetButton("Lock");
    VCtrl::CtrlButton* select = m_panel->GetButton("Select");
    VCtrl::CtrlButton* notes = m_panel->GetButton("SendNotesButton");
    VCtrl::CtrlButton* cc = m_panel->GetButton("SendCCButton");
    VCtrl::CtrlButton* clear = m_panel->GetButton("Clear");
    ASSERT_TRUE(lock && select && notes && cc && clear);
    EXPECT_TRUE(notes->BoolValue() && cc->BoolValue()) << "from the instrument's send options";

    lock->SetValue(true);
    Changed(lock);
    m_torva->ProcessMessages();
    EXPECT_TRUE(m_torva->GetBindingMap()->IsLocked());
    EXPECT_TRUE(Options::ReadBoolean(SString(OptionKeys::kOptionKeyBindingsLocked), false));

    // Select concerns only the editor, so its option is checked without a pass of the audio side.
    select->SetValue(false);
    Changed(select);
    EXPECT_FALSE(Options::ReadBoolean(SString(OptionKeys::kOptionKeySelectMIDIBinding), true));

    cc->SetValue(false);
    Changed(cc);
    m_torva->ProcessMessages();
    // Both start as the opposite of what is expected, so a call that left them alone would fail.
    bool sendNotes = false, sendCC = true;
    m_torva->GetMIDISendOptions(sendNotes, sendCC);
    EXPECT_TRUE(sendNotes);
    EXPECT_FALSE(sendCC);
    EXPECT_TRUE(Options::ReadBoolean(SString(OptionKeys::kOptionKeySendMIDINotes), false));
    EXPECT_FALSE(Options::ReadBoolean(SString(OptionKeys::kOptionKeySendMIDICCs), true));

    // "Clear": "No" keeps every binding, "Yes" removes them and the notice
    // empties the table.
    VCtrl::ScriptedDialogs dialogs;
    // The answer is queued before the press because the question is asked, and answered, inside
    // the button's listener.
    dialogs.QueueAnswer(VCtrl::FileDialog::kNo);
    Changed(clear);
    EXPECT_EQ(Applied().size(), 4u);
    dialogs.QueueAnswer(VCtrl::FileDialog::kYes);
    Changed(clear);
    // The map is still locked from the first step, so this also shows that Clear works on locked
    // bindings.
    EXPECT_TRUE(Applied().empty());
    const auto questions = dialogs.Calls(VCtrl::ScriptedDialogs::Kind::Question);
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions[0].text, MIDIMapPanel::kClearQuestion);
    // The map is already empty, but the table hears of it only when the tick delivers the audio
    // side's notice.
    m_torva->RunEditorTick();
    EXPECT_TRUE(m_panel->GetBindingCopies().empty());
    EXPECT_EQ(m_panel->GetColumn(MIDIMapPanel::kLocaleColumn)->GetCellAt(0), nullptr);

    // The keys come back in a new panel.
    Options::WriteBoolean(SString(OptionKeys::kOptionKeySelectMIDIBinding), false);
    // A panel that was never on screen reads the options while it is built, so its buttons show
    // the stored state without any message.
    auto fresh = MIDIMapPanel::NewTyped();
    EXPECT_TRUE(fresh->GetButton("Lock")->BoolValue());
    EXPECT_FALSE(fresh->GetButton("Select")->BoolValue());
    // The options are static and outlast the fixture, so they are set back for the tests that run
    // after this one.
    Options::WriteBoolean(SString(OptionKeys::kOptionKeyBindingsLocked), false);
    Options::WriteBoolean(SString(OptionKeys::kOptionKeySelectMIDIBinding), true);
    Options::WriteBoolean(SString(OptionKeys::kOptionKeySendMIDICCs), true);
}

TEST_F(MappingPage, IncomingControllersSelectAndScrollToTheFirstMatchingRowOnlyWhenAllowed)
{
    // Two bindings on channel 1 controller 0, a host binding on parameter 0
    // and enough host rows to scroll.
    BindMIDI(0, 0, Make("First", Binding::kContinuous, MessageType::e_setFXMix, false));
    // Same controller but another target, so the map keeps both. The rows are 0 First, 1 Second,
    // and 2 + p for host parameter p, which puts parameter 29 in row 31.
    BindMIDI(0, 0, Make("Second", Binding::kContinuous, MessageType::e_setFXLevel, false));
    for (int p = 0; p < 30; ++p) BindHost(p, Make(("Host " + std::to_string(p)).c_str(), Binding::kMomentary,
                                                MessageType::e_togglePlayback, false));
    Notify(MessageType::e_updateBindingChanged);
    ASSERT_EQ(m_panel->GetBindingCopies().size(), 32u);
    VCtrl::CtrlTableView* table = m_panel->GetTableView();
    const auto selected = [table]() {
        std::vector<int> rows;
        table->GetTableViewPanel()->GetRowSelections().GetSelected(rows);
        return rows;
    };

    SendController(0, 0);
    // The block only records which controller arrived last; the panel picks it up in its tick.
    // Without this call the selection would not move.
    m_panel->ATC_Tick();
    EXPECT_EQ(selected(), std::vector<int>{0}) << "the first of two on the same controller";

    // Host parameter 0 selects the host row, never the MIDI row on
    // channel 0 controller 0.
    MoveHostParameter(0, 0.5f);
    m_panel->ATC_Tick();
    // Host parameter 0 and channel 0, controller 0 share the same first index, so the match has to
    // compare the kind of binding as well.
    EXPECT_EQ(selected(), std::vector<int>{2});

    // A row below the visible part scrolls to the top.
    const VCtrl::Ctrl* content = table->GetScrollView()->GetScrollingControl();
    EXPECT_EQ(content->Y(), 0);
    MoveHostParameter(29, 0.5f);
    m_panel->ATC_Tick();
    EXPECT_EQ(selected(), std::vector<int>{31});
    // The content starts at 0 and moves up as the table scrolls down, so a negative Y means it has
    // scrolled.
    EXPECT_LT(content->Y(), 0) << "scrolled";

    // Refusals: each drops the detail.
    int channel = 0;
    // A condition under which the panel must not follow. Each one is undone at the end of its
    // pass, so the next is tested alone.
    struct Refusal
    {
        const char* what;
        std::function<void()> set;
        std::function<void()> unset;
    };
    VCtrl::CtrlButton* select = m_panel->GetButton("Select");
    const Refusal refusals[] = {
        {"Select off", [&] { select->SetValue(false); }, [&] { select->SetValue(true); }},
        {"a menu open",
         [&] {
             m_editor->GetRoot()->GetOptionMenu(true, true, true, {})->AddItem(SString("x"), [](const CtrlEvent&) {},
                                                                                true, nullptr);
             Menu()->Appear({10, 10}, m_panel, 0);
         },
         [&] { Menu()->Disappear(); }},
        {"page hidden", [&] { m_panel->SetVisible(false); }, [&] { m_panel->SetVisible(true); }},
    };
    for (const Refusal& r : refusals)
    {
        SCOPED_TRACE(r.what);
        // Clears the row left by the previous step, so a selection found afterwards could only
        // come from this controller.
        table->ClearRowSelection();
        r.set();
        SendController(0, 0);
        m_panel->ATC_Tick();
        EXPECT_TRUE(selected().empty());
        // A result of -1 means that the tick already took the detail. If it were kept, the table
        // would jump to an old controller as soon as the condition ended.
        EXPECT_EQ(m_torva->GetLastMIDICCDetails(channel), -1) << "read and cleared anyway";
        r.unset();
    }
}

TEST_F(MappingPage, ColumnsShareWideRoomAndNoticesWaitForAModalEditInTheTable)
{
    BindFour();
    using C = MIDIMapPanel;
    const auto width = [this](C::Column c) { return m_panel->GetColumn(c)->Width(); };
    VCtrl::CtrlTableView* table = m_panel->GetTableView();
    const auto fitted = [&] {
        int rest = table->Width() - 350;
        if (table->GetVerticalScrollBar()) rest -= table->GetVerticalScrollBar()->Width();
        EXPECT_GE(rest, MIDIMapPanel::kFitThreshold);
        // Integer division leaves up to two pixels over. The helper also checks that the room
        // reaches the threshold, as the share formula holds only from there on.
        return rest / 3;
    };
    // The page as it first shows has run the fit: no band at the right.
    for (const C::Column c : {C::kLocaleColumn, C::kPathColumn, C::kNameColumn}) EXPECT_EQ(width(c), fitted());
    const int shown = width(C::kLocaleColumn);
    // Too narrow for a share, so all three columns keep their last fitted width instead of
    // shrinking. The wide rectangle after it shows that fitting starts again.
    m_panel->SetRect(0, 0, 600, 371);
    EXPECT_EQ(width(C::kLocaleColumn), shown) << "below the threshold the widths stay";
    EXPECT_EQ(width(C::kPathColumn), shown);
    m_panel->SetRect(0, 0, 1400, 371);
    for (const C::Column c : {C::kLocaleColumn, C::kPathColumn, C::kNameColumn}) EXPECT_EQ(width(c), fitted());
    EXPECT_EQ(width(C::kClearColumn), 40);

    // A stepper held modal by the root: the notice is ignored.
    const BindingRef first = m_panel->GetBindingCopies()[0];
    // Stands for a stepper in the middle of an edit. A rebuild now would replace the very control
    // the root is sending its input to.
    m_editor->GetRoot()->SetModalCtrl(Hosted<VCtrl::CtrlValueStepper>(C::kMinColumn, 0));
    BindMIDI(9, 9, Make("New", Binding::kContinuous, MessageType::e_setFXMix, false));
    Notify(MessageType::e_updateBindingChanged);
    // The new binding is already in the map, yet the panel keeps its four copies and even the same
    // objects. A notice sent once the modal control is released brings in the fifth.
    EXPECT_EQ(m_panel->GetBindingCopies().size(), 4u);
    EXPECT_EQ(m_panel->GetBindingCopies()[0], first);
    m_editor->GetRoot()->SetModalCtrl(nullptr);
    Notify(MessageType::e_updateBindingChanged);
    EXPECT_EQ(m_panel->GetBindingCopies().size(), 5u);
}

// Enabling the page turns on learn mode in the root, and disabling it turns that off and hides the
// panel. The page is enabled again at the end, so the tear-down finds it as the set-up left it.
TEST_F(MappingPage, UserEnableStateSwitchesLearnMode)
{
    RootControl* root = m_editor->GetRoot();
    m_panel->SetUserEnableState(true);
    EXPECT_TRUE(root->GetMIDILearnState());
    m_panel->SetUserEnableState(false);
    EXPECT_FALSE(root->GetMIDILearnState());
    EXPECT_FALSE(m_panel->IsVisible());
    m_panel->SetUserEnableState(true);
}

// The popup is opened through the hidden button's own handler.
class BindingPopup : public MappingPage
{
protected:
    void Open()
    {
        VCtrl::CtrlButton* add = m_panel->GetButton("AddButton");
        ASSERT_NE(add, nullptr);
        // The button is hidden and disabled, so no click could reach it; notifying its listeners
        // runs the same handler.
        Changed(add);
        ASSERT_NE(m_panel->GetPopup(), nullptr);
    }
    using Tree = VCtrl::CtrlTreeView<Binding>;
    // The pointer holds no reference of its own, so it is good only while the tree keeps the cell.
    // Rows are counted over what is visible, so expanding a row moves those below it.
    VCtrl::CtrlCell* CellAt(unsigned row) const
    {
        Tree* tree = m_panel->GetPopupTree();
        return tree ? tree->GetCellAt(0, row).get() : nullptr;
    }
    void Expand(unsigned row)
    {
        Tree* tree = m_panel->GetPopupTree();
        tree->ExpandCell(VObjectRef<VCtrl::CtrlCell>(CellAt(row)));
    }
    // Notifies the cell's listeners of a button press without going through the root, so the
    // panel's selection changes but the tree's own row highlight does not.
    static void Press(VCtrl::CtrlCell* cell) { cell->NotifyListeners(CtrlEvent::eMouseLButtonDown); }
    VCtrl::CtrlButton* PopupButton(const char* name) const
    {
        return dynamic_cast<VCtrl::CtrlButton*>(
            m_panel->GetPopup()->GetChildWithNameAndClass(SString(name), VCtrl::CtrlButton::TheClass(), true));
    }
};

TEST_F(BindingPopup, TreeHoldsTheTwoGroupsAndTheirLeavesBuiltOnce)
{
    Open();
    MIDIMapPanel::Node* root = m_panel->GetTreeRoot();
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->children.size(), 2u);
    EXPECT_STREQ(root->children[0]->payload.GetPath().CString(), "Transport");
    EXPECT_EQ(root->children[0]->children.size(), 12u);
    EXPECT_STREQ(root->children[1]->payload.GetPath().CString(), "Browser");
    EXPECT_EQ(root->children[1]->children.size(), 7u);
    // The Transport group also holds entries whose own path differs: this one is "Global". The
    // path stored in a binding is therefore not always its group's name.
    const Binding& undo = root->children[0]->children[10]->payload;
    EXPECT_STREQ(undo.GetPath().CString(), "Global");
    EXPECT_STREQ(undo.GetName().CString(), "Undo");
    EXPECT_TRUE(undo.IsEditorOnly());
    EXPECT_EQ(undo.GetBindingType(), Binding::kTrigger);
    const Binding& play = root->children[0]->children[0]->payload;
    EXPECT_EQ(play.GetMessagePrototype()->GetMessageType(), MessageType::e_togglePlayback);
    EXPECT_FALSE(play.IsEditorOnly());
    EXPECT_TRUE(play.IsEnterTargetMode());

    ASSERT_NE(m_panel->GetPopupTree(), nullptr);
    EXPECT_EQ(m_panel->GetPopup()->GetChildWithName(SString("TreePanel"), true), nullptr) << "the tree took its place";
    ASSERT_NE(CellAt(0), nullptr);
    EXPECT_EQ(CellAt(0)->GetText().StdString(), "Controls");
    // Opening the root puts the two groups in rows 1 and 2. Opening Browser in row 2 then puts its
    // first leaf in row 3, while Transport above it stays closed.
    Expand(0);
    EXPECT_EQ(CellAt(1)->GetText().StdString(), "Transport");
    EXPECT_EQ(CellAt(2)->GetText().StdString(), "Browser");
    Expand(2);
    EXPECT_EQ(CellAt(3)->GetText().StdString(), "Next file");
    auto* leaf = dynamic_cast<VCtrl::CtrlCellNode<Binding>*>(CellAt(3));
    ASSERT_NE(leaf, nullptr);
    EXPECT_FALSE(leaf->GetDisclosureButton()->IsVisible()) << "a leaf has no disclosure";

    // A second opening shows the same tree without building it again.
    auto* firstTree = m_panel->GetPopupTree();
    m_panel->GetPopup()->Disappear();
    Open();
    EXPECT_EQ(m_panel->GetTreeRoot(), root);
    // The nodes are kept for the panel's lifetime, but each popup gets a new tree control over
    // them. The old control is compared by address only, as the closed popup may have taken it
    // along.
    EXPECT_NE(m_panel->GetPopupTree(), firstTree);
}

TEST_F(BindingPopup, MenusBindTheSelectedLeafAndAGroupClickClearsTheSelection)
{
    Open();
    Expand(0);
    Expand(1); // Transport: Play is row 2
    ASSERT_EQ(CellAt(2)->GetText().StdString(), "Play");
    Press(CellAt(2));
    ASSERT_NE(m_panel->GetSelectedTreeCell(), nullptr);

    Changed(PopupButton("BindToMIDI"));
    VObjectRef<VCtrl::CtrlOptionMenu> menu = Menu();
    ASSERT_TRUE(menu && menu->IsOpen());
    // One item for each channel, with a submenu of 128 controllers under it. Titles count from 1
    // and the bound indices from 0, so "CC 1" under the first channel gives 0 and 0.
    ASSERT_EQ(menu->Count(), 16u);
    EXPECT_EQ(menu->GetItem(15)->StringValue().StdString(), "Channel 16");
    VCtrl::CtrlOptionMenu* channel1 = menu->GetItem(0)->GetSubMenu();
    ASSERT_EQ(channel1->Count(), 128u);
    EXPECT_EQ(channel1->GetItem(0)->StringValue().StdString(), "CC 1");
    // The channels' menus read as the shipped menu style has it, as the menu does.
    const auto shipped = VCtrl::CtrlStyle::FindStyleWithName(SString("MenuStyle"));
    ASSERT_TRUE(shipped);
    EXPECT_EQ(menu->GetEffectiveStyle().get(), shipped.get());
    EXPECT_EQ(channel1->GetTextColour(false, true), menu->GetTextColour(false, true));
    EXPECT_EQ(channel1->GetTextColour(true, true), menu->GetTextColour(true, true));
    EXPECT_EQ(VCtrl::CtrlStyle::GetColour(channel1, VCtrl::CtrlStyle::colFill, {}),
              VCtrl::CtrlStyle::GetColour(menu.get(), VCtrl::CtrlStyle::colFill, {}));
    channel1->GetItem(0)->FireEvent();
    menu->Disappear();
    auto live = Applied();
    ASSERT_EQ(live.size(), 1u);
    EXPECT_STREQ(live[0]->GetName().CString(), "Play");
    EXPECT_TRUE(live[0]->IsMIDI());
    // For a MIDI binding the major index is the channel and the minor index the controller. For a
    // host binding the major index is the parameter.
    EXPECT_EQ(live[0]->GetMajorIndex(), 0);
    EXPECT_EQ(live[0]->GetMinorIndex(), 0);

    // The selection outlives the popup: a later popup's host menu binds it.
    m_panel->GetPopup()->Disappear();
    Open();
    // Nothing has been pressed in this second popup, so the binding can only come from the
    // selection made in the first.
    Changed(PopupButton("BindToHost"));
    menu = Menu();
    ASSERT_EQ(menu->Count(), 128u);
    EXPECT_EQ(menu->GetItem(127)->StringValue().StdString(), "Param 128");
    menu->GetItem(127)->FireEvent();
    menu->Disappear();
    // The same control bound again moves: the map keeps one binding equal
    // to it.
    live = Applied();
    ASSERT_EQ(live.size(), 1u);
    EXPECT_FALSE(live[0]->IsMIDI());
    EXPECT_EQ(live[0]->GetMajorIndex(), 127);
    Notify(MessageType::e_updateBindingChanged);
    EXPECT_EQ(Text(MIDIMapPanel::kLocaleColumn, 0), "Host param 128");

    // A group click clears the selection: the menus send nothing.
    Expand(0);
    Press(CellAt(1));
    EXPECT_EQ(m_panel->GetSelectedTreeCell(), nullptr);
    // Called directly, past the menus, to show that the check for a selection lies in the binding
    // calls themselves. The map keeps its one binding.
    m_panel->BindSelectedToMIDICC(3, 3);
    m_panel->BindSelectedToHost(3);
    EXPECT_EQ(Applied().size(), 1u);
}

// The Min and Max steppers of the two Continuous rows (one on a plain row,
// one on the other rows' shade): each number reads at 4.5:1 on its cell at
// rest, under the pointer, a step held and disabled.
TEST_F(MappingPage, TheRangeSteppersReadOnTheirRowsInEveryState)
{
    BindFour();
    VCtrl::TestSupport::RootDriver drive(*m_editor->GetRoot());
    // A point on the Path cell of the first row, clear of both stepper columns, where the pointer
    // is parked for the states that need it elsewhere.
    const VCtrl::TPoint<int> away =
        VCtrl::TestSupport::RootDriver::CentreOf(*m_panel->GetColumn(MIDIMapPanel::kPathColumn)->GetCellAt(0));
    int measured = 0;
    for (unsigned row = 0; row < 4; ++row)
        for (const MIDIMapPanel::Column column : {MIDIMapPanel::kMinColumn, MIDIMapPanel::kMaxColumn})
        {
            auto* stepper = Hosted<VCtrl::CtrlValueStepper>(column, row);
            if (!stepper) continue;
            ++measured;
            for (const auto& [state, contrast] : VCtrl::TestSupport::StepperContrasts(drive, *stepper, away))
                EXPECT_GE(contrast, VCtrl::kLegibleContrast)
                    << "row " << row << (column == MIDIMapPanel::kMinColumn ? " Min, " : " Max, ") << state;
        }
    // Rows without steppers are skipped above, so this count keeps the test from passing when
    // nothing was measured.
    EXPECT_EQ(measured, 4) << "two Continuous rows, a Min and a Max stepper each";
}

TEST_F(MappingPage, MappingPanelGolden)
{
    BindFour();
    auto image = DrawRoot();
    ASSERT_TRUE(image);
    EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*image, TORVA_GOLDEN_DIR, "mapping-panel.png"));
}

TEST_F(BindingPopup, BindingPopupGolden)
{
    m_panel->GetButton("AddButton")->SetUserEnableState(true);
    Open();
    Expand(0);
    Expand(1);
    Press(CellAt(2));
    // The press only tells the panel which leaf is chosen; the highlight seen in the picture is
    // set here.
    m_panel->GetPopupTree()->ToggleRowSelection(2);
    auto image = DrawRoot();
    ASSERT_TRUE(image);
    EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*image, TORVA_GOLDEN_DIR, "binding-popup.png"));
}

} // namespace

// Last: the X headers define None.
#include "HostWindowProbe.h"
#include "XServerTest.h"

namespace {

// The in-process instrument's editor in a window of the test's X server.
class XServerMappingPage : public InstrumentTest
{
protected:
    // A machine without Xvfb skips the test, but a server that is installed and does not run is a
    // failure. The editor is not opened here, because the test first needs a window of its own to
    // put it in.
    void SetUp() override
    {
        TorvaTest::XvfbServer& server = TorvaTest::XvfbServer::Shared();
        if (server.NotInstalled()) GTEST_SKIP() << server.Problem();
        ASSERT_TRUE(server.Running()) << server.Problem();
        InstrumentTest::SetUp();
        m_bundle.emplace(TestBundle::BuiltResources{});
        m_torva = MakeInstrument();
    }
    void TearDown() override
    {
        // TearDown runs even when SetUp skipped or failed early, and then there is no instrument
        // to close an editor on.
        if (m_torva) m_host.Dispatch(effEditClose);
        InstrumentTest::TearDown();
        m_bundle.reset();
    }
    std::optional<TestBundle> m_bundle;
    Torva* m_torva = nullptr;
};

// The colours of one strip of a picture.
std::set<uint32_t> StripColours(cairo_surface_t* shot, int x, int y, int width, int height)
{
    // Gathers the distinct colours of the strip, with the top byte masked off. Flat background
    // gives very few, while smoothed text adds many shades, so the size of the set tells a written
    // cell from an empty one. The strip must lie inside the picture, as nothing is clipped.
    std::set<uint32_t> colours;
    const unsigned char* data = cairo_image_surface_get_data(shot);
    const int stride = cairo_image_surface_get_stride(shot);
    for (int j = y; j < y + height; ++j)
        for (int i = x; i < x + width; ++i)
            colours.insert(*reinterpret_cast<const uint32_t*>(data + j * stride + 4 * i) & 0xFFFFFFu);
    return colours;
}

TEST_F(XServerMappingPage, AControllerLearnedInTheWindowShowsItsRowAfterAClickOnTheMappingTab)
{
    TorvaTest::XTestClient client;
    const Window parent = client.MakeWindow(0, 0, 1400, 850);
    m_host.Dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(parent));
    // The child window appears on the server with some delay, so the test polls for it before it
    // asks for its handle.
    ASSERT_TRUE(WaitFor([&] { return TorvaTest::ChildWindows(client.GetDisplay(), parent).size() == 1; }, client));
    const Window child = TorvaTest::ChildWindows(client.GetDisplay(), parent).front();
    MIDIMapPanel* panel = m_torva->GetEditor()->GetControls().mappingPanel.get();
    ASSERT_NE(panel, nullptr);

    // The learn completes in a block: channel 3, controller 40.
    BindingRef target(new Binding(Binding::Text("X"), Binding::Text("Learned in the window"), Binding::kContinuous,
                                  MessageType::e_setFXMix, false, &Binding::StuffToValue0,
                                  &Binding::GetValueFromValue0, 0.0f, 1.0f, false));
    m_torva->GetMessagePort()->PostAllocatableMessageToSynth(MessageType::e_setTargetLearnBinding, {},
                                                             {VValue(target.get())}, Message::TheClass());
    m_torva->ProcessMessages();
    m_host.Start(44100.0f, 512);
    m_host.ClearEvents();
    // Status 0xB2 is a controller change on channel index 2, which the table shows as "MIDI Ch 3".
    m_host.AddMidiEvent(0, 0xB2, 40, 64);
    m_host.SendEvents();
    m_host.ProcessReplacing(512);
    std::vector<BindingRef> all;
    m_torva->GetBindingMap()->CopyBindings(all);
    ASSERT_EQ(all.size(), 1u) << "the audio side completed the learn";

    // The Mapping tab, clear of its title.
    const VCtrl::TRect<int> tab = m_torva->GetEditor()->GetControls().editorTabButtons->GetChildAtIndex(6)->AbsRect();
    // A little inside the tab's top left corner. The server's pointer does the clicking, so the
    // event travels the way a user's click would.
    client.MoveTo(tab.x + 8, tab.y + 6);
    client.Click(1);
    ASSERT_TRUE(WaitFor(
        [&] {
            // The idle call is where the editor handles the click and the waiting notice, so it
            // has to run on each pass. The wait needs both: the page visible and its table filled.
            m_host.Dispatch(effEditIdle);
            return panel->IsVisibleWithParents() && !panel->GetBindingCopies().empty();
        },
        client));
    EXPECT_EQ(panel->GetColumn(MIDIMapPanel::kLocaleColumn)->GetCellAt(0)->GetText().StdString(), "MIDI Ch 3 CC 40");

    // On screen: the first row carries text, a row below it none.
    const VCtrl::TRect<int> locale = panel->GetColumn(MIDIMapPanel::kLocaleColumn)->AbsRect();
    const auto painted = [&] {
        m_host.Dispatch(effEditIdle);
        cairo_surface_t* shot = TorvaTest::Screenshot(client.GetDisplay(), child, 1400, 850);
        const size_t first = StripColours(shot, locale.x + 4, locale.y + 2, 120, 16).size();
        // Five rows of 20 pixels further down. With a single binding that strip is bare table,
        // which gives the colour count to compare against.
        const size_t empty = StripColours(shot, locale.x + 4, locale.y + 2 + 5 * 20, 120, 16).size();
        // Written on each attempt, so after a failed wait the file holds the last picture that was
        // judged.
        cairo_surface_write_to_png(shot, TestTools::TempPath("mapping-window.png").c_str());
        cairo_surface_destroy(shot);
        // The margin of two allows for a few stray shades in the empty strip, such as a row line
        // or another row tint.
        return first > empty + 2;
    };
    EXPECT_TRUE(WaitFor(painted, client)) << "see " << TestTools::TempPath("mapping-window.png");
}

} // namespace
