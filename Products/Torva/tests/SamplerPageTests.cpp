// The sampler page on the real instrument, opened headless in the pad panel's
// Sampler mode: its settings on a fresh preference store, every gesture of
// its control table against what is posted and stored and what the sampler
// then holds, the threshold pair, the state table, the source list against a
// sampler whose producers the test sets, the meters from a sine on the
// instrument's inputs, the menus, learning, the alerts and the golden.

#include "EditorPageBench.h"

#include "Application.h"
#include "Binding.h"
#include "BindingMap.h"
#include "ConduvelInstall.h"
#include "CtrlButtonGroup.h"
#include "CtrlKnob.h"
#include "CtrlMultiChannelDBMeter.h"
#include "CtrlOptionMenu.h"
#include "CtrlOptionMenuItem.h"
#include "CtrlPopupButton.h"
#include "CtrlSlider.h"
#include "CtrlSplitterPanel.h"
#include "CtrlTextBox.h"
#include "Defines.h"
#include "EditorPads.h"
#include "EditorSamplerPanel.h"
#include "Engine.h"
#include "FieldDriver.h"
#include "FlashingButton.h"
#include "ILearningController.h"
#include "MessageType.h"
#include "OptionKeys.h"
#include "PanelPicture.h"
#include "Options.h"
#include "PlatformPreferences.h"
#include "SampleBlock.h"
#include "Sampler.h"
#include "ScriptedDialogs.h"
#include "SkinLint.h"
#include "Torva2_EditBox.h"
#include "VRegistry.h"
#include "VST2TestHost.h"

#include <X11/keysym.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <regex>
#include <sstream>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace TorvaTest {
namespace {

namespace MT = MessageType;
namespace OK = OptionKeys;
using VCtrl::Ctrl;
using VCtrl::CtrlEvent;
using VFoundation::SString;
using VFoundation::SValue;
using VFoundation::VObjectRef;
using VFoundation::VValue;
using Page = EditorSamplerPanel;
using Meter = VCtrl::CtrlMultiChannelDBMeter;

// The preference keys that the tests clear before and after each run. A setting that the page
// stores under a key not listed here would outlive its test and change what the next one finds as
// its default.
const char* const kSamplerKeys[] = {OK::kOptionKeySamplerLastStartMode,      OK::kOptionKeySamplerLastSyncMode,
                                    OK::kOptionKeySamplerLastSeconds,        OK::kOptionKeySamplerLastBars,
                                    OK::kOptionKeySamplerLastBeats,          OK::kOptionKeySamplerLastStartThreshold,
                                    OK::kOptionKeySamplerLastStopThreshold,  OK::kOptionKeySamplerLastMonoMode,
                                    OK::kOptionKeySamplerLastThruMode,       OK::kOptionKeySamplerLastAutoCrop};

// Removes the sampler keys from the current user's scope and then drops the preference caches, so
// that later reads see the store itself. The fixture runs it on both sides of a test: before the
// editor exists and after it is gone.
void ForgetSamplerSettings()
{
    namespace Platform = VFoundation::Platform;
    // A key that was never written goes through the same removal, because on a fresh store none of
    // them exists yet.
    for (const char* key : kSamplerKeys)
        Platform::RemovePreference(VFoundation::VRegistry::FileFormat(), Platform::PreferenceScope::kCurrentUser,
                                   Defines::kRegistryRoot, key);
    Platform::ForgetPreferenceCaches();
}

// Reads a setting as the text that is stored. The marker default keeps a key that was never
// written apart from one with a value, so a test that expects "False" cannot pass on a missing
// key.
std::string Stored(const char* key) { return Options::ReadString(SString(key), SString("<absent>")).StdString(); }

// A sampler whose producer list, record source and connect answers the test
// sets; everything else reads as an idle sampler. The page's own rebuild
// asks it to refresh, which hands over the next list the test queued.
class ProducerSampler : public ISamplerEditorDelegate
{
public:
    int32_t GetState() const noexcept override { return 0; }
    void GetMeterLevels(float& l, float& r, bool& a, bool& b) const noexcept override { l = r = 0.0f, a = b = false; }
    StartMode GetStartMode() const noexcept override { return kStartThreshold; }
    TimedMode GetTimedMode() const noexcept override { return kTimedFree; }
    const char* GetStartModeText(StartMode) const noexcept override { return ""; }
    const char* GetTimedModeText(TimedMode) const noexcept override { return ""; }
    float GetInputGain01() const noexcept override { return 1.0f; }
    float GetOutputGain01() const noexcept override { return 1.0f; }
    float GetStartThreshold02() const noexcept override { return 0.1f; }
    float GetStopThreshold02() const noexcept override { return 0.01f; }
    float GetSampleRate() const noexcept override { return rate; }
    SamplerChannelMode GetChannelMode() const noexcept override { return kChannelStereo; }
    bool GetBeatsMode() const noexcept override { return true; }
    void GetRecordTimeBarsBeats(uint32_t& bars, uint32_t& beats) const noexcept override { bars = 1, beats = 0; }
    float GetRecordTimeSecs() const noexcept override { return 1.0f; }
    uint32_t GetNumFadeOutFrames() const noexcept override { return 220; }
    bool GetThruMode() const noexcept override { return false; }
    // Takes the front of the queue as the current list. An empty queue leaves the names and
    // handles alone, so a refresh that nobody planned for changes nothing but the count. With two
    // lists queued, the first two calls consume them and a third keeps showing the second list.
    void UpdateCDVLSources() override
    {
        ++refreshes;
        if (next.empty()) return;
        // Both halves are copied out before the erase, which destroys the front element.
        names = next.front().first;
        handles = next.front().second;
        next.erase(next.begin());
    }
    const std::vector<SString>& GetCDVLSourceNames() const override { return names; }
    const std::vector<ProducerHandle>& GetCDVLSources() const override { return handles; }
    // Notes the index before it answers, so failed attempts are recorded too. The index counts
    // producers from zero: list item 36 is source 41 and arrives here as 2.
    bool ConnectToCDVLSource(int index) override
    {
        connects.push_back(index);
        return connectWorks;
    }
    bool DisconnectFromCDVLSource() override
    {
        ++disconnects;
        return disconnectWorks;
    }
    bool ResyncToCDVLSource() override { return true; }
    const SString& GetDeferredCDVLSourceConnectName() const override { return deferred; }
    bool ConnectDeferredCDVLSource() override { return true; }
    SString GetCDVLSourceStatus() const override { return {}; }
    ProducerHandle GetCDVLConnectedSource() const noexcept override { return nullptr; }
    int32_t GetRecordSource() const noexcept override { return source; }
    // Derived from the source number alone, so a test sets one field and both answers agree: 38 is
    // the external input, 39 and up are producers, and anything below 38 is an output location.
    // Source 33 is therefore an output and source 41 the third producer.
    RecordSourceType GetRecordSourceType() const noexcept override
    {
        return source == 38 ? kSourceExternal : source >= 39 ? kSourceCDVL : kSourceOutputLocation;
    }
    void SetAutoSamplerMode(AutoSamplerMode) noexcept override {}
    AutoSamplerMode GetAutoSamplerMode() const noexcept override { return Single; }
    void SetAutoSamplerTarget(const Target&) noexcept override {}
    void SetAutoSamplerTargetEngine(uint32_t) noexcept override {}
    void SetAutoSamplerTargetPad(uint32_t) noexcept override {}
    void SetAutoSamplerTargetLayer(uint32_t) noexcept override {}
    Target GetAutoSamplerTarget() const noexcept override { return {}; }
    void SetAutoSamplerRecording(bool) noexcept override {}
    bool IsAutoSamplerRecording() const noexcept override { return false; }
    void Serialize(VFoundation::SerializationNode&, VFoundation::ESerializationMode) override {}
    void Callback(int) override {}

    using List = std::pair<std::vector<SString>, std::vector<ProducerHandle>>;
    // Lists waiting to be handed out, one for each refresh, front first.
    std::vector<List> next;
    std::vector<SString> names;
    // Runs parallel to the names: entry i of one belongs to entry i of the other. The handles
    // serve as identities here and are not owned.
    std::vector<ProducerHandle> handles;
    SString deferred;
    // Nothing the page posts reaches this object, so the source stays as it is until the test
    // writes it. A test that wants the sampler to have accepted a change must set it by hand.
    int32_t source = 38;
    // Lowering the rate shortens an hour of recording to a number of frames that a loop can reach
    // quickly.
    float rate = 44100.0f;
    bool connectWorks = true;
    bool disconnectWorks = true;
    std::vector<int> connects;
    int disconnects = 0;
    int refreshes = 0;
};

// Brings up the instrument with its pad panel in Sampler mode, and gives the tests short ways to
// post to the synth, find controls by their skin name, type into text boxes and read what was
// posted or stored.
class SamplerPageTest : public EditorPageBench
{
protected:
    // The settings are forgotten before the bench opens the editor, so whatever is read during
    // opening finds an empty store. The records are cleared at the very end, so a test counts only
    // what it causes itself.
    void SetUp() override
    {
        ForgetSamplerSettings();
        EditorPageBench::SetUp();
        // A fatal assertion in the base set-up returns from that function alone. Without this
        // check the code below would go on with an editor that may not exist.
        if (HasFatalFailure()) return;
        m_pads = OpenPadPage();
        ASSERT_NE(m_pads, nullptr);
        m_page = m_pads->GetSamplerPanel();
        ASSERT_NE(m_page, nullptr);
        // The sampler pane belongs to pads whose engine is the Sampler, so the engine of index 0
        // is switched before the page can be seen.
        Post(MT::e_setEngineMode, {0}, {VValue(static_cast<int>(Engine::Sampler))});
        Tick(30); // the pane slides open
        ASSERT_TRUE(m_page->IsVisibleWithParents());
        // Opening the page and switching the engine post messages of their own. Left in place,
        // they would upset the tests that compare whole sequences or exact counts.
        m_recorder.seen.clear();
        m_notices.notices.Clear();
    }
    // Runs in the reverse order of the set-up: the editor closes first, so settings written while
    // it closes are removed as well.
    void TearDown() override
    {
        EditorPageBench::TearDown();
        ForgetSamplerSettings();
    }
    // Sends a message to the synth and settles, so the sampler can be asked for the result on the
    // next line. A failed assertion leaves this helper but not the calling test, which is then
    // marked as failed and continues.
    void Post(uint32_t type, std::initializer_list<int32_t> indices, std::initializer_list<VValue> values = {})
    {
        ASSERT_TRUE(m_port->PostMessageToSynth(type, indices, values));
        Settle();
    }
    Sampler& TheSampler() const { return *m_torva->GetSamplerDelegate(); }
    // Finds a control of the page by its skin name. The result is null both when the name is
    // missing and when the control is of another class, so a caller that dereferences it at once
    // relies on the skin keeping name and class.
    template <class T = Ctrl>
    T* Control(const char* name) const
    {
        return dynamic_cast<T*>(m_page->GetControl(name));
    }
    std::vector<PostedMessage> Posted(uint32_t type) const { return m_recorder.Of(type); }
    // The types the page posted, in order, of the sampler's range.
    std::vector<uint32_t> PostedTypes() const
    {
        std::vector<uint32_t> types;
        for (const PostedMessage& p : m_recorder.seen) types.push_back(p.type);
        return types;
    }
    // The root has one field editor, which the text boxes share, so the same platform field serves
    // whichever box is being edited. The cast is unchecked and depends on the headless root using
    // this field class.
    VCtrl::Torva2_TextField& Field()
    {
        return *static_cast<VCtrl::Torva2_TextField*>(Root().GetFieldEditor()->GetPlatformField());
    }
    // Enters text as a user would: a click opens the edit, the old content is selected, the new
    // text typed over it and Return commits it. The box must be visible and enabled, or the field
    // stays hidden and the assertion names the box.
    void Type(const char* box, const std::string& text)
    {
        // Taken before the edit opens: taking the field editor resets its handlers.
        VCtrl::Torva2_TextField& field = Field();
        Drive().ClickOn(*Control(box));
        ASSERT_FALSE(field.IsHidden()) << box;
        VCtrl::TestSupport::FieldDriver keys(field);
        // Selecting everything first makes the typed text replace the old value. Otherwise "3"
        // could end up next to the digits already in the box.
        keys.Tap(XK_a, CtrlEvent::kCommand, "a");
        keys.Type(text);
        keys.Tap(XK_Return, 0, "\r");
        Settle();
    }
    // Changes the start mode in the sampler and then has the page read it back. The visibility of
    // the sync and threshold panels depends on that mode, so tests call this before they use a
    // control inside one of them.
    void ShowStartMode(int mode)
    {
        Post(MT::e_samplerSetStartMode, {}, {VValue(mode)});
        m_page->UpdateState();
        Tick();
    }

    EditorPads* m_pads = nullptr;
    Page* m_page = nullptr;
    // Answers the page's dialogs and keeps a record of them, so an alert cannot block the headless
    // run and its text can be compared.
    VCtrl::ScriptedDialogs m_dialogs;
};

// --- the host and the settings ---------------------------------------------------

TEST_F(SamplerPageTest, ThePadPanelMakesThePageAndHandsItTheInstrument)
{
    EXPECT_EQ(m_page->GetEditorDelegate(), static_cast<IEditorDelegate*>(m_torva));
    EXPECT_EQ(m_page->GetAllocationManager(), m_torva->GetAllocationManager());
    EXPECT_EQ(m_page->GetMemoryManagerDelegate(), static_cast<IMemoryManagerDelegate*>(m_torva));
    EXPECT_EQ(m_page->GetSamplerDelegate(), static_cast<ISamplerEditorDelegate*>(m_torva->GetSamplerDelegate()));
    EXPECT_EQ(m_pads->GetSplitter()->GetContent(0), m_page);
    // The Part's order: the allocation manager, the editor delegate, the
    // memory manager, the sampler, and only then the running port.
    const std::vector<Page::HostCall>& order = m_page->GetHostCallOrder();
    // The minimum keeps the range inside the vector when fewer than four calls were recorded. The
    // comparison below then fails with a readable difference instead of reading past the end.
    const std::vector<Page::HostCall> first(order.begin(), order.begin() + std::min<size_t>(order.size(), 4));
    EXPECT_EQ(first, (std::vector<Page::HostCall>{Page::kSetAllocationManager, Page::kSetEditorDelegate,
                                                   Page::kSetMemoryManagerDelegate, Page::kSetSamplerDelegate}));
    const auto posted = std::find(order.begin(), order.end(), Page::kPostMessagingInitialized);
    ASSERT_NE(posted, order.end());
    // Positions 0 to 3 belong to the four setters, so a distance above 3 places the messaging call
    // after them.
    EXPECT_GT(posted - order.begin(), 3);
    EXPECT_EQ(m_page->GetCallCount("PostMessagingInitialized"), 1);
    // The source list was built when the sampler arrived: External, 33 outputs.
    ASSERT_NE(m_page->GetSourceList(), nullptr);
    // One External item and 33 outputs give 34, with no producers present. Item numbers from 34 up
    // are therefore free for producers.
    EXPECT_EQ(m_page->GetSourceList()->GetItemCount(), 34u);
    EXPECT_EQ(m_page->GetSourceList()->GetItemTitle(0).StdString(), "External");
    // The editor-side notices reach the page: e_samplerFull shows its alert.
    ASSERT_TRUE(m_port->PostGlobalMessageToEditor(MT::e_samplerFull, {}));
    Settle();
    const auto alerts = m_dialogs.Calls(VCtrl::ScriptedDialogs::Kind::Alert);
    // This has to be fatal, because the next line indexes the first alert.
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].text, Page::kSamplerFullText);
}

TEST_F(SamplerPageTest, LoadOptionsSendsTheDefaultsInOrderAndTheSamplerThenHoldsThem)
{
    m_page->LoadOptions();
    Settle();
    const std::vector<uint32_t> order = {MT::e_samplerSetStartMode,          MT::e_samplerSetBeatsMode,
                                         MT::e_samplerSetRecordTimeSecs,      MT::e_samplerSetRecordTimeBarsBeats,
                                         MT::e_samplerSetStartThreshold02,    MT::e_samplerSetStopThreshold02,
                                         MT::e_samplerSetMonoMode,            MT::e_samplerSetThruMode};
    // Compares the complete sequence, so an additional, missing or reordered message fails here,
    // before the lines below index the first message of each type.
    EXPECT_EQ(PostedTypes(), order);
    // Mode 3 is the threshold start, which the sampler confirms further down under its enum name.
    EXPECT_EQ(Posted(MT::e_samplerSetStartMode)[0].values[0].ValueAsInt(), 3);
    EXPECT_TRUE(Posted(MT::e_samplerSetBeatsMode)[0].values[0].ValueAsBool());
    EXPECT_FLOAT_EQ(Posted(MT::e_samplerSetRecordTimeSecs)[0].values[0].ValueAsFloat(), 1.0f);
    EXPECT_EQ(Posted(MT::e_samplerSetRecordTimeBarsBeats)[0].values[0].ValueAsInt(), 1);
    EXPECT_EQ(Posted(MT::e_samplerSetRecordTimeBarsBeats)[0].values[1].ValueAsInt(), 0);
    EXPECT_FLOAT_EQ(Posted(MT::e_samplerSetStartThreshold02)[0].values[0].ValueAsFloat(), 0.1f);
    EXPECT_FLOAT_EQ(Posted(MT::e_samplerSetStopThreshold02)[0].values[0].ValueAsFloat(), 0.00562f);
    EXPECT_EQ(Posted(MT::e_samplerSetMonoMode)[0].values[0].ValueAsInt(), 0);
    EXPECT_FALSE(Posted(MT::e_samplerSetThruMode)[0].values[0].ValueAsBool());
    Sampler& s = TheSampler();
    EXPECT_EQ(s.GetStartMode(), ISamplerEditorDelegate::kStartThreshold);
    EXPECT_TRUE(s.GetBeatsMode());
    EXPECT_FLOAT_EQ(s.GetRecordTimeSecs(), 1.0f);
    EXPECT_FLOAT_EQ(s.GetStartThreshold02(), 0.1f);
    EXPECT_FLOAT_EQ(s.GetStopThreshold02(), 0.00562f);
    EXPECT_EQ(s.GetChannelMode(), ISamplerEditorDelegate::kChannelStereo);
    EXPECT_FALSE(s.GetThruMode());

    // A stored Immediate start still opens on Threshold; stored lengths are clamped.
    Options::WriteInteger(SString(OK::kOptionKeySamplerLastStartMode), 0);
    Options::WriteString(SString(OK::kOptionKeySamplerLastSeconds), SString("5000"));
    Options::WriteInteger(SString(OK::kOptionKeySamplerLastMonoMode), 2);
    // Without clearing, index 0 below would still find the messages of the first load.
    m_recorder.seen.clear();
    m_page->LoadOptions();
    Settle();
    EXPECT_EQ(Posted(MT::e_samplerSetStartMode)[0].values[0].ValueAsInt(), 3);
    // The stored 5000 seconds are cut to an hour, 3600, on their way to the sampler. The check is
    // on what is sent, not on the stored text.
    EXPECT_FLOAT_EQ(Posted(MT::e_samplerSetRecordTimeSecs)[0].values[0].ValueAsFloat(), 3600.0f);
    EXPECT_EQ(s.GetChannelMode(), ISamplerEditorDelegate::kChannelSecond);
}

// --- the control table -------------------------------------------------------------

TEST_F(SamplerPageTest, DoubleClicksResetAndTheSlidersSendTheirValues)
{
    struct Row
    {
        const char* control;
        uint32_t type;
        float value;
    };
    // For each control, the message it sends and the value a double click must restore. These
    // match the defaults that loading a fresh store sends for the two thresholds.
    const Row rows[] = {
        {"InputGain", MT::e_samplerSetInputGain01, 1.0f},
        {"PreviewVolume", MT::e_setPreviewVolume, Page::kDefaultPreviewVolume},
        {"StartThresholdSlider", MT::e_samplerSetStartThreshold02, 0.1f},
        {"StopThresholdSlider", MT::e_samplerSetStopThreshold02, 0.00562f},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.control);
        m_recorder.seen.clear();
        Drive().DoubleClickOn(*Control(row.control));
        Settle();
        const auto posted = Posted(row.type);
        ASSERT_FALSE(posted.empty());
        // The last message counts, since a double click begins with an ordinary click that may
        // already move the control and post a value of its own.
        EXPECT_FLOAT_EQ(posted.back().values[0].ValueAsFloat(), row.value);
    }
    EXPECT_FLOAT_EQ(TheSampler().GetInputGain01(), 1.0f);
    EXPECT_FLOAT_EQ(TheSampler().GetStopThreshold02(), 0.00562f);
    // The fallback of 1.0 differs from the expected value, so a reset that reached the sampler but
    // was not stored fails here.
    EXPECT_FLOAT_EQ(static_cast<float>(Options::ReadFloat(SString(OK::kOptionKeySamplerLastStopThreshold), 1.0)),
                    0.00562f);

    // A value change: the gain slider 0..1 is the sampler's 0..4.
    auto* gain = Control<VCtrl::CtrlSlider>("InputGain");
    m_recorder.seen.clear();
    // The slider position is multiplied by four: 0.75 becomes a gain of 3.0, and the default gain
    // of 1.0 sits at a quarter of the travel.
    gain->SetValue(0.75f);
    // The test raises the change event itself, standing in for the drag that would normally come
    // with the new value.
    gain->NotifyListeners(CtrlEvent::eValueChanged, SValue(0), 0);
    Settle();
    ASSERT_EQ(Posted(MT::e_samplerSetInputGain01).size(), 1u);
    EXPECT_FLOAT_EQ(TheSampler().GetInputGain01(), 3.0f);
    auto* start = Control<VCtrl::CtrlSlider>("StartThresholdSlider");
    start->SetValue(Meter::LevelToValue(0.5f));
    start->NotifyListeners(CtrlEvent::eValueChanged, SValue(0), 0);
    Settle();
    // The expected level makes the same trip through the slider scale and back as the value under
    // test, so rounding in the two conversions is not taken for an error.
    EXPECT_NEAR(TheSampler().GetStartThreshold02(), Meter::ValueToLevel(Meter::LevelToValue(0.5f)), 1e-6f);
}

TEST_F(SamplerPageTest, TypedLengthsAreClampedAndStoredByTheirRules)
{
    // The seconds box is visible under two conditions: beats mode is off, which shows its own
    // panel, and the start mode is one that shows the sync panel around it. Host is such a mode.
    Post(MT::e_samplerSetBeatsMode, {}, {VValue(false)});
    ShowStartMode(ISamplerEditorDelegate::kStartHost);
    ASSERT_TRUE(Control("SecsTextBox")->IsVisibleWithParents());
    struct Row
    {
        std::string typed;
        float sent;
        std::string stored;
    };
    // Seconds are limited to 0 through 3600, and the limited value is what gets stored, with three
    // decimals. Typing 5000 sends 3600 and stores "3600.000", and -3 sends 0 and stores "0.000".
    for (const Row& row : {Row{"5000", 3600.0f, "3600.000"}, Row{"-3", 0.0f, "0.000"}, Row{"2.5", 2.5f, "2.500"}})
    {
        SCOPED_TRACE(row.typed);
        m_recorder.seen.clear();
        Type("SecsTextBox", row.typed);
        const auto posted = Posted(MT::e_samplerSetRecordTimeSecs);
        ASSERT_EQ(posted.size(), 1u);
        EXPECT_FLOAT_EQ(posted[0].values[0].ValueAsFloat(), row.sent);
        EXPECT_EQ(Stored(OK::kOptionKeySamplerLastSeconds), row.stored);
        EXPECT_FLOAT_EQ(TheSampler().GetRecordTimeSecs(), row.sent);
    }

    Post(MT::e_samplerSetBeatsMode, {}, {VValue(true)});
    // The page has to read the new length unit before the bars box appears. The visibility check
    // comes first because a click on a hidden box would open no edit.
    m_page->UpdateState();
    Tick();
    ASSERT_TRUE(Control("BarsTextBox")->IsVisibleWithParents());
    m_recorder.seen.clear();
    Type("BarsTextBox", "-2");
    auto posted = Posted(MT::e_samplerSetRecordTimeBarsBeats);
    ASSERT_EQ(posted.size(), 1u);
    // Bars follow another rule than seconds: the negative number is sent as 0 while the preference
    // keeps the text.
    EXPECT_EQ(posted[0].values[0].ValueAsInt(), 0);
    EXPECT_EQ(Stored(OK::kOptionKeySamplerLastBars), "-2") << "stored as typed";
    m_recorder.seen.clear();
    Type("BarsTextBox", "3");
    Type("BeatsTextBox", "2");
    posted = Posted(MT::e_samplerSetRecordTimeBarsBeats);
    // One message for each of the two boxes, and both carry the whole length. The second, caused
    // by the beats box, must repeat the 3 bars entered before it, or the sampler would lose them.
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[1].values[0].ValueAsInt(), 3);
    EXPECT_EQ(posted[1].values[1].ValueAsInt(), 2);
    uint32_t bars = 0;
    uint32_t beats = 0;
    TheSampler().GetRecordTimeBarsBeats(bars, beats);
    EXPECT_EQ(bars, 3u);
    EXPECT_EQ(beats, 2u);
    EXPECT_EQ(Stored(OK::kOptionKeySamplerLastBeats), "2");

    // The sync group: its second button is seconds.
    m_recorder.seen.clear();
    Drive().ClickOn(*Control<VCtrl::CtrlButtonGroup>("SyncButtonGroup")->GetButtons()[1]);
    Settle();
    ASSERT_EQ(Posted(MT::e_samplerSetBeatsMode).size(), 1u);
    EXPECT_FALSE(TheSampler().GetBeatsMode());
    // The setting tells whether beats are in use, so choosing seconds stores "False".
    EXPECT_EQ(Stored(OK::kOptionKeySamplerLastSyncMode), "False");
}

TEST_F(SamplerPageTest, MenusChooseTheStartModeChannelsFollowActionAndPreviewOutput)
{
    // The start-mode popup.
    Drive().ClickOn(*Control("TriggerMode"));
    ASSERT_TRUE(OpenMenu());
    // The order of the rows is part of the contract, because a row's position is the mode number.
    // "Timed MIDI" is the fifth row and is sent and stored as 4.
    EXPECT_EQ(Titles(*OpenMenu()), (std::vector<std::string>{"Immediate", "MIDI", "Host", "Threshold", "Timed MIDI"}));
    ChooseByText("Timed MIDI");
    Settle();
    ASSERT_EQ(Posted(MT::e_samplerSetStartMode).size(), 1u);
    EXPECT_EQ(TheSampler().GetStartMode(), ISamplerEditorDelegate::kStartTimedMIDI);
    EXPECT_EQ(Stored(OK::kOptionKeySamplerLastStartMode), "4");

    // The channel-mode menu.
    Drive().ClickOn(*Control("MonoButton"));
    ASSERT_TRUE(OpenMenu());
    EXPECT_EQ(Titles(*OpenMenu()), (std::vector<std::string>{"Stereo", "Mono (Left)", "Mono (Right)"}));
    ChooseByText("Mono (Right)");
    Settle();
    EXPECT_EQ(TheSampler().GetChannelMode(), ISamplerEditorDelegate::kChannelSecond);
    EXPECT_EQ(Stored(OK::kOptionKeySamplerLastMonoMode), "2");
    m_page->UpdateState();
    // The button carries a short form of the chosen channel, which appears after the page has read
    // the sampler again.
    EXPECT_EQ(Control<VCtrl::CtrlButton>("MonoButton")->GetText().StdString(), "R");

    // The follow action, its names split at the capitals.
    Drive().ClickOn(*Control("Follow"));
    ASSERT_TRUE(OpenMenu());
    EXPECT_EQ(Titles(*OpenMenu()), (std::vector<std::string>{"Slice", "Single", "Next Layer", "Next Pad",
                                                             "Next Layer And Pad", "No Auto Allocation"}));
    ChooseByText("Next Layer And Pad");
    Settle();
    EXPECT_EQ(TheSampler().GetAutoSamplerMode(), ISamplerEditorDelegate::NextLayerAndPad);

    // The preview output: 32 pairs, the check on the current location.
    Post(MT::e_setPreviewOutputLocation, {}, {VValue(3)});
    ASSERT_EQ(m_torva->GetPreviewOutputLocation(), 3);
    // The menu of the preview knob opens on the right button. An ordinary click would work the
    // knob itself.
    Drive().RightPress(RootDriver::CentreOf(*Control("PreviewVolume")));
    Drive().RightRelease(RootDriver::CentreOf(*Control("PreviewVolume")));
    ASSERT_TRUE(OpenMenu());
    const auto rows = Rows(*OpenMenu());
    ASSERT_EQ(rows.size(), 32u);
    // Output locations count from 1 and menu rows from 0, so location 3 puts the check on row 2
    // and on no other. Choosing row 0 below accordingly sends location 1.
    for (size_t k = 0; k < rows.size(); ++k) EXPECT_EQ(rows[k].checked, k == 2) << k;
    m_recorder.seen.clear();
    Choose(OpenMenu()->GetItem(0));
    Settle();
    ASSERT_EQ(Posted(MT::e_setPreviewOutputLocation).size(), 1u);
    EXPECT_EQ(Posted(MT::e_setPreviewOutputLocation)[0].values[0].ValueAsInt(), 1);
    EXPECT_EQ(m_torva->GetPreviewOutputLocation(), 1);

    // The takes menu's check item flips the auto-crop setting.
    Drive().ClickOn(*Control("TakesButton"));
    ASSERT_TRUE(OpenMenu());
    EXPECT_EQ(Titles(*OpenMenu()),
              (std::vector<std::string>{"Save all takes...", "Send all takes to free pads",
                                        "Send all takes to free layers on current pad",
                                        "Send all takes to free layers on free pads", "Auto-crop takes"}));
    // The check is on although nothing was stored, so auto-crop defaults to on and the first
    // choice of the item turns it off.
    EXPECT_TRUE(Rows(*OpenMenu()).back().checked);
    Choose(ItemNamed(*OpenMenu(), "Auto-crop takes"));
    EXPECT_EQ(Stored(OK::kOptionKeySamplerLastAutoCrop), "False");
}

TEST_F(SamplerPageTest, ArmRecordAndThruDriveTheSamplerAndTheStateFollows)
{
    // With a MIDI start the sampler waits after arming, so the armed state can be observed. An
    // Immediate start would go straight on to recording.
    Post(MT::e_samplerSetStartMode, {}, {VValue(static_cast<int>(ISamplerEditorDelegate::kStartMIDI))});
    auto* arm = Control<FlashingButton>("ArmButton");
    auto* rec = Control<FlashingButton>("RecButton");
    Drive().ClickOn(*arm);
    Settle();
    ASSERT_EQ(Posted(MT::e_samplerToggleArmed).size(), 1u);
    EXPECT_EQ(TheSampler().GetState(), Sampler::kArmed);
    EXPECT_FALSE(m_page->GetManualStop());
    EXPECT_TRUE(arm->IsFlashing()) << "the armed state comes back through e_updateSamplerState";
    EXPECT_TRUE(rec->IsEnabled());

    Drive().ClickOn(*rec);
    Settle();
    ASSERT_EQ(Posted(MT::e_samplerToggleRecord).size(), 1u);
    // The flag tells a take that the user started with the button from one that a trigger started.
    // It was still false after arming alone.
    EXPECT_TRUE(m_page->GetManualStop());
    EXPECT_EQ(TheSampler().GetState(), Sampler::kRecording);
    EXPECT_FALSE(arm->IsFlashing());
    EXPECT_EQ(rec->GetText().StdString(), "Stop");
    Drive().ClickOn(*rec);
    Settle();
    // Checks only that the recording has ended. Whether the sampler then rests in idle or stays
    // armed is left open here.
    EXPECT_NE(TheSampler().GetState(), Sampler::kRecording);

    Drive().ClickOn(*Control("ThruButton"));
    Settle();
    EXPECT_TRUE(TheSampler().GetThruMode());
    EXPECT_EQ(Stored(OK::kOptionKeySamplerLastThruMode), "True");
}

// --- thresholds ----------------------------------------------------------------------

TEST_F(SamplerPageTest, TheStopThresholdNeverStaysAboveTheStart)
{
    m_page->SetStartThreshold02(0.2f);
    m_page->SetStopThreshold02(0.05f);
    Settle();
    m_recorder.seen.clear();
    // The start below the stored stop pulls the stop down with it.
    m_page->SetStartThreshold02(0.01f);
    Settle();
    EXPECT_FLOAT_EQ(TheSampler().GetStartThreshold02(), 0.01f);
    EXPECT_FLOAT_EQ(TheSampler().GetStopThreshold02(), 0.01f);
    // A single message shows that the stop is corrected once and that the correction does not set
    // off another round between the two setters.
    EXPECT_EQ(Posted(MT::e_samplerSetStopThreshold02).size(), 1u);
    // The stop above the stored start pushes the start up to it.
    m_page->SetStopThreshold02(0.3f);
    Settle();
    EXPECT_FLOAT_EQ(TheSampler().GetStartThreshold02(), 0.3f);
    EXPECT_FLOAT_EQ(TheSampler().GetStopThreshold02(), 0.3f);
    // Below it, the start stays.
    m_recorder.seen.clear();
    m_page->SetStopThreshold02(0.1f);
    Settle();
    // Lowering the stop must not even resend an unchanged start, so the absence of the message is
    // checked as well as the value.
    EXPECT_TRUE(Posted(MT::e_samplerSetStartThreshold02).empty());
    EXPECT_FLOAT_EQ(TheSampler().GetStartThreshold02(), 0.3f);

    // The tooltips read 2 v^3 in decibels.
    struct Tip
    {
        float value;
        const char* text;
    };
    // For a position of 0.5 the level is 2 x 0.125 = 0.25, which is -12.04 dB, and position 0 has
    // no finite level and shows the infinity sign. The literal is split after that sign because a
    // hex escape takes in every hex digit that follows, and the d and B of "dB" are such digits.
    for (const Tip& tip : {Tip{0.0f, "Stop threshold: -\xE2\x88\x9E" "dB"}, Tip{1.0f, "Stop threshold: 6.00dB"},
                           Tip{0.5f, "Stop threshold: -12.04dB"}})
        EXPECT_EQ(Page::ThresholdToolTip("Stop threshold", tip.value).StdString(), tip.text) << tip.value;
}

// --- the state table --------------------------------------------------------------------

TEST_F(SamplerPageTest, UpdateStateShowsTheSamplersStateStartModeAndLength)
{
    struct Mode
    {
        int mode;
        bool sync;
        bool threshold;
    };
    // The panels that belong to each start mode. A row's position must equal its mode number,
    // because the table is also indexed by the mode the sampler reports.
    const Mode modes[] = {{0, false, false}, {1, false, false}, {2, true, false}, {3, false, true}, {4, true, false}};
    for (int state : {0, 1, 2})
        for (const Mode& mode : modes)
            for (bool beats : {true, false})
            {
                // An armed sampler in Immediate mode records at once.
                if (state == 1 && mode.mode == 0) continue;
                SCOPED_TRACE(testing::Message() << "state " << state << " mode " << mode.mode << " beats " << beats);
                // Idle first: the start mode cannot change while recording.
                if (TheSampler().GetState() != Sampler::kIdle) Post(MT::e_samplerSetNotArmed, {});
                // Disarming does not end a running take, so a sampler that is still busy is
                // stopped too. The unconditional message after it covers a stop that leaves the
                // sampler armed.
                if (TheSampler().GetState() != Sampler::kIdle) Post(MT::e_samplerStopRecord, {});
                Post(MT::e_samplerSetNotArmed, {});
                // Immediate is replaced by MIDI while the sampler is brought into its state, since
                // arming in Immediate mode would start a take at once.
                Post(MT::e_samplerSetStartMode, {}, {VValue(mode.mode == 0 ? 1 : mode.mode)});
                Post(MT::e_samplerSetBeatsMode, {}, {VValue(beats)});
                if (state >= 1) Post(MT::e_samplerToggleArmed, {});
                // Recording is reached through the armed state, so state 2 needs both toggles, in
                // this order.
                if (state == 2) Post(MT::e_samplerToggleRecord, {});
                // Immediate starts at once on arming: set it after.
                if (mode.mode == 0) Post(MT::e_samplerSetStartMode, {}, {VValue(0)});
                // Fatal on purpose: if the sampler is not in the intended state, the expectations
                // below would describe something else.
                ASSERT_EQ(TheSampler().GetState(), state);
                m_page->UpdateState();
                // Asks the sampler instead of trusting the row. For a recording sampler the late
                // switch to Immediate has no effect, so the page must go on showing MIDI, and the
                // expected panels come from that mode.
                const int shownMode = static_cast<int>(TheSampler().GetStartMode());
                const Mode& shown = modes[shownMode];
                EXPECT_EQ(Control("SyncPanel")->IsVisible(), shown.sync);
                EXPECT_EQ(Control("ThresholdPanel")->IsVisible(), shown.threshold);
                EXPECT_EQ(Control("BeatsPanel")->IsVisible(), beats);
                EXPECT_EQ(Control("SecondsPanel")->IsVisible(), !beats);
                auto* arm = Control<FlashingButton>("ArmButton");
                auto* rec = Control<FlashingButton>("RecButton");
                // The arm button flashes only while waiting, stays lit through a recording, and is
                // locked during it so that a take is ended with the record button.
                EXPECT_EQ(arm->IsFlashing(), state == 1);
                EXPECT_EQ(arm->BoolValue(), state != 0);
                EXPECT_EQ(arm->IsEnabled(), state != 2);
                EXPECT_EQ(rec->IsEnabled(), state != 0) << "idle and not learning";
                EXPECT_EQ(rec->GetText().StdString(), state == 2 ? "Stop" : "Rec");
                EXPECT_EQ(rec->BoolValue(), state == 2);
                // The source is fixed as soon as the sampler is armed, whereas the start mode and
                // the lengths below stay editable until recording begins.
                EXPECT_EQ(Control("SourceList")->IsEnabled(), state == 0);
                for (const char* name : {"TriggerMode", "SyncButtonGroup", "SecsTextBox", "BarsTextBox", "BeatsTextBox"})
                    EXPECT_EQ(Control(name)->IsEnabled(), state != 2) << name;
                EXPECT_EQ(Control<VCtrl::CtrlPopupButton>("TriggerMode")->IntValue(), shownMode);
                EXPECT_EQ(Control<VCtrl::CtrlButtonGroup>("SyncButtonGroup")->IntValue(), beats ? 0 : 1);
            }
    // The Rec button is enabled while idle in MIDI-learn mode only.
    Post(MT::e_samplerSetNotArmed, {});
    Post(MT::e_samplerStopRecord, {});
    auto* root = dynamic_cast<RootControl*>(m_page->GetRoot());
    ASSERT_NE(root, nullptr);
    root->SetMIDILearnState(true);
    m_page->UpdateState();
    EXPECT_TRUE(Control("RecButton")->IsEnabled());
    // Learning is switched off again, which also proves that the button goes back to disabled and
    // not merely that learning enables it.
    root->SetMIDILearnState(false);
    m_page->UpdateState();
    EXPECT_FALSE(Control("RecButton")->IsEnabled());
    // The length boxes and the threshold sliders show the sampler's values.
    Post(MT::e_samplerSetRecordTimeSecs, {}, {VValue(2.25f)});
    Post(MT::e_samplerSetStartThreshold02, {}, {VValue(0.25f)});
    m_page->UpdateState();
    EXPECT_EQ(Control<VCtrl::CtrlTextBox>("SecsTextBox")->GetText().StdString(), "2.250");
    // The slider holds a position on the meter's scale and not the level itself, so the expected
    // value is converted.
    EXPECT_FLOAT_EQ(Control<VCtrl::CtrlSlider>("StartThresholdSlider")->FloatValue(), Meter::LevelToValue(0.25f));
}

// --- meters -----------------------------------------------------------------------------

// A page made from a skin that lacks some of its controls (a bundle of its
// own with the skin trimmed): every operation goes on without them.
TEST_F(SamplerPageTest, ASkinWithoutSomeControlsCrashesNothing)
{
    std::ifstream in(std::string(TORVA_SOURCE_ROOT) + "/Products/Torva/Resources/Sampler/SimpleSamplerPanel.skin");
    std::stringstream text;
    text << in.rdbuf();
    // Removes the self-closing elements whose first attribute is one of these names. The raw
    // string needs its own delimiter, because the pattern contains a closing parenthesis followed
    // by a quote, which would end a plain raw string early.
    const std::string trimmed = std::regex_replace(
        text.str(), std::regex(R"re(<\w+ name="(ArmButton|RecButton|StopThresholdSlider|VUMeter|SecsTextBox|SourceList)"[^>]*/>)re"),
        "");
    // Fails when the skin could not be read, as both texts are then empty, and also when the
    // pattern no longer matches anything. In either case the test would otherwise pass without
    // having removed a control.
    ASSERT_LT(trimmed.size(), text.str().size());
    const std::filesystem::path bundle = std::filesystem::path(std::getenv("HOME")) / "trimmed.bundle";
    std::filesystem::create_directories(bundle / "Resources" / "Resources" / "Sampler");
    std::ofstream(bundle / "Resources" / "Resources" / "Sampler" / "SimpleSamplerPanel.skin") << trimmed;
    const std::string application = Application::GetApplicationPath().StdString();
    // Puts the application path back when the scope ends, including when a fatal assertion leaves
    // the test early. Otherwise later tests in this process would load their skins from the
    // trimmed bundle.
    struct Restore
    {
        std::string path;
        ~Restore() { Application::SetModuleGlobalString(Application::kGlobalStringApplicationPath, path.c_str()); }
    } restore{application};
    // Just the path matters here, as no binary is written to it. The resources lie beside its
    // directory inside the bundle, and the path must be switched before the page is made and loads
    // its skin.
    Application::SetModuleGlobalString(Application::kGlobalStringApplicationPath,
                                       (bundle / "x86_64-linux" / "Torva2.so").string().c_str());

    VObjectRef<Page> page = Page::NewTyped();
    page->Init(-1, VCtrl::TRect<int>(0, 0, 508, 80), m_pads, nullptr);
    // The calls follow the order in which the pad panel sets up its own page: the allocation
    // manager, the editor, the memory manager, the sampler and then messaging.
    page->SetAllocationManager(m_torva->GetAllocationManager());
    page->SetEditorDelegate(m_torva);
    page->SetMemoryManagerDelegate(m_torva);
    page->SetSamplerDelegate(&TheSampler());
    page->PostMessagingInitialized();
    ASSERT_TRUE(page->GetControl("InputGain")) << "the rest of the skin loaded";
    // Confirms that the trimmed skin is really in use, so that what follows does run without the
    // controls.
    EXPECT_FALSE(page->GetControl("ArmButton"));
    // Goes through the five start modes, so the code that shows and hides panels and updates
    // meters is run for each while controls are absent.
    for (int mode = 0; mode < 5; ++mode)
    {
        Post(MT::e_samplerSetStartMode, {}, {VValue(mode)});
        page->UpdateState();
        page->ATC_Tick_After_Messages();
    }
    Post(MT::e_samplerToggleArmed, {});
    page->UpdateState();
    page->UpdateSourceList(true);
    // The two calls make each threshold drag the other along, once downwards and once upwards,
    // although the stop slider does not exist.
    page->SetStartThreshold02(0.01f);
    page->SetStopThreshold02(0.5f);
    page->DoChangeThruMode(true);
    page->ATC_Tick_After_Messages();
    Post(MT::e_samplerSetNotArmed, {});
    // The page was made as a child of the pad panel, so it is taken out before the local reference
    // ends. The panel's own page stays as it was.
    m_pads->RemoveChild(page.get());
}

TEST_F(SamplerPageTest, TheMetersShowTheInputByChannelMode)
{
    // A level of -6 dB as a linear factor, about 0.501. The right input gets half of it, about
    // 0.25, so that the channels cannot be confused.
    const float amplitude = std::pow(10.0f, -6.0f / 20.0f);
    // Fills both inputs and runs four blocks. At 44100 Hz a 441 Hz sine repeats every 100 samples,
    // so a block of 512 holds five full periods and reaches the exact peak at sample 25.
    const auto feed = [&] {
        for (int block = 0; block < 4; ++block)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 512; ++i)
                    m_host.Input(c)[i] = (c == 0 ? amplitude : amplitude * 0.5f) *
                                         std::sin(2.0f * 3.14159265f * 441.0f * static_cast<float>(i) / 44100.0f);
            // Blocks alone: the editor's own tick reads the meters and clears them.
            Block();
        }
    };
    Post(MT::e_samplerSetRecordSource, {}, {VValue(Page::kExternalSource)});
    // A MIDI start leaves the sampler armed and waiting while the blocks run, since the test sends
    // no notes.
    Post(MT::e_samplerSetStartMode, {}, {VValue(static_cast<int>(ISamplerEditorDelegate::kStartMIDI))});
    Post(MT::e_samplerToggleArmed, {});
    struct Row
    {
        int mode;
        std::vector<float> levels; // of the left input and the right one
    };
    // Stereo shows two channels, mode 1 the left input alone and mode 2 the right one alone. The
    // numbers are fractions of the amplitude above.
    for (const Row& row : {Row{0, {1.0f, 0.5f}}, Row{1, {1.0f}}, Row{2, {0.5f}}})
    {
        SCOPED_TRACE(row.mode);
        Post(MT::e_samplerSetMonoMode, {}, {VValue(row.mode)});
        // Arming is a toggle, so it is sent only if the change of channel mode left the sampler
        // idle. Sent without the check, it would disarm a sampler that is still armed.
        if (TheSampler().GetState() == Sampler::kIdle) Post(MT::e_samplerToggleArmed, {});
        feed();
        // The meters fall slowly from the last row's louder level.
        for (int tick = 0; tick < 60; ++tick) m_page->ATC_Tick_After_Messages();
        float left = 0.0f;
        float right = 0.0f;
        bool a = false;
        bool b = false;
        TheSampler().GetMeterLevels(left, right, a, b);
        for (const Meter* meter : {m_page->GetVUMeter(), m_page->GetThresholdVU()})
        {
            ASSERT_EQ(meter->GetChannels().size(), row.levels.size());
            for (size_t c = 0; c < row.levels.size(); ++c)
            {
                // The fraction tells which input a meter channel should follow. In mode 2 the
                // first and sole meter channel must show the right input, so the channel index
                // alone would not do. The comparison is exact because the values are literals.
                const float level = row.levels[c] == 1.0f ? left : right;
                EXPECT_NEAR(level, amplitude * row.levels[c], 0.02f);
                // The sampler's level is checked against the signal first and the meter against
                // the sampler second, so a failure shows which of the two went wrong. The envelope
                // is on the meter's scale, hence the conversion.
                EXPECT_NEAR(meter->GetChannels()[c].envelope, Meter::LevelToValue(level), 0.01f) << c;
            }
        }
    }
}

// Two real senders beside the instrument, the exchange bundle installed
// under a private install root.
class SamplerPageExchangeTest : public SamplerPageTest
{
protected:
    void SetUp() override
    {
        // The bundle is installed before the base set-up loads the instrument, so that it is
        // already in place when the exchange is first looked for.
        TestTools::InstallConduvelBundle(CONDUVEL2_BUNDLE);
        SamplerPageTest::SetUp();
    }
    // The titles of the producers alone, skipping External and the outputs that come before them.
    // The result is empty when the list ends with the outputs.
    std::vector<std::string> Items() const
    {
        std::vector<std::string> titles;
        VCtrl::CtrlPopupButton* list = m_page->GetSourceList();
        for (unsigned i = Page::kFirstProducerItem; i < list->GetItemCount(); ++i)
            titles.push_back(list->GetItemTitle(i).StdString());
        return titles;
    }
    void Rebuild()
    {
        // The page is called from the test here and not from the editor's own tick, so the editor
        // lock is held as it works. The mutex is recursive, which lets code further down take it
        // again on this thread.
        std::lock_guard<std::recursive_mutex> lock(m_torva->EditorMutex());
        m_page->UpdateSourceList(true);
    }
};

TEST_F(SamplerPageExchangeTest, TheSourceListFollowsTheChosenSenderWhenOneMovesAndWhenItGoes)
{
    // Held by pointer so that each sender can be destroyed in the middle of the test, which is how
    // a producer disappears from the exchange.
    std::unique_ptr<VST2TestHost> hosts[2];
    for (auto& host : hosts)
    {
        host = std::make_unique<VST2TestHost>();
        std::string error;
        ASSERT_TRUE(host->Load(FLINDER2_BINARY, &error)) << error;
        ASSERT_NE(host->Instantiate(), nullptr);
        host->Start(44100.0f, 64);
    }
    Rebuild();
    ASSERT_EQ(Items(), (std::vector<std::string>{"Flinder 1", "Flinder 2"}));

    // The second sender chosen: connected on its own audio thread.
    VCtrl::CtrlPopupButton* list = m_page->GetSourceList();
    list->SetValue(Page::kFirstProducerItem + 1);
    list->NotifyListeners(CtrlEvent::eValueChanged, SValue(0), 0);
    Settle();
    // The sender processes one block on another thread, as it would in a host, and the join keeps
    // that from overlapping with the rest of the test. The repeated settling gives the connection
    // time to come about.
    std::thread([&] { hosts[1]->ProcessReplacing(64); }).join();
    for (int i = 0; i < 20; ++i) Settle();
    // The record source counts up from the first producer, so the second sender is one above it.
    EXPECT_EQ(TheSampler().GetRecordSource(), Page::kFirstProducerSource + 1);
    EXPECT_EQ(TheSampler().GetState(), Sampler::kIdle) << "connecting arms nothing";

    // The first goes: the chosen one moves up, and its new index is sent.
    hosts[0].reset();
    m_recorder.seen.clear();
    Rebuild();
    EXPECT_EQ(Items(), std::vector<std::string>{"Flinder 2"});
    // The selection follows the sender and not the row. "Flinder 2" was the second producer and is
    // now the first, so both the selected item and the source number go down by one.
    EXPECT_EQ(list->IntValue(), Page::kFirstProducerItem);
    Settle();
    ASSERT_FALSE(Posted(MT::e_samplerSetRecordSource).empty());
    // The sampler knows the producer by its number, so the new number has to be sent even though
    // the user chose nothing new.
    EXPECT_EQ(Posted(MT::e_samplerSetRecordSource).back().values[0].ValueAsInt(), Page::kFirstProducerSource);
    EXPECT_EQ(TheSampler().GetRecordSource(), Page::kFirstProducerSource);

    // The chosen one goes: back to External, shown and sent.
    hosts[1].reset();
    m_recorder.seen.clear();
    Rebuild();
    EXPECT_TRUE(Items().empty());
    EXPECT_EQ(list->IntValue(), 0);
    Settle();
    ASSERT_FALSE(Posted(MT::e_samplerSetRecordSource).empty());
    // With no producer left to follow, the page falls back to External and tells the sampler,
    // which would otherwise keep a source number that no longer stands for anything.
    EXPECT_EQ(Posted(MT::e_samplerSetRecordSource).back().values[0].ValueAsInt(), Page::kExternalSource);
    EXPECT_EQ(TheSampler().GetRecordSource(), Page::kExternalSource);
}

// --- the length cap ----------------------------------------------------------------------

TEST_F(SamplerPageTest, AnHourAtTheSamplersRateStopsTheTakeOnceWithItsAlert)
{
    // At 10 frames a second the hour is 36000 frames: 562 blocks of 64 fit.
    ProducerSampler fake;
    fake.rate = 10.0f;
    m_page->SetSamplerDelegate(&fake);
    SampleBlock block(64, 2);
    ASSERT_TRUE(block.Init(10.0f, 2));
    const std::vector<float> frames(64, 0.25f);
    // Both channels read the same buffer, as only the number of frames matters here.
    const float* channels[] = {frames.data(), frames.data()};
    block.Append(channels, 0, 64, 2, 10.0f);
    m_page->StartTake(0);
    ASSERT_EQ(m_page->GetTakes().size(), 1u);
    // More blocks than fit: 562 blocks are 35968 frames, and one more would pass 36000. The 38
    // blocks after that must be dropped without a second stop message or a second alert.
    for (int i = 0; i < 600; ++i) m_page->RecordDataToCurrentTake(&block);
    EXPECT_EQ(m_page->GetFramesRecorded(), 562u * 64);
    EXPECT_EQ(m_page->GetTakes()[0].region.length, 562 * 64);
    Settle();
    EXPECT_EQ(Posted(MT::e_samplerToggleRecord).size(), 1u);
    const auto alerts = m_dialogs.Calls(VCtrl::ScriptedDialogs::Kind::Alert);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].text, Page::kTakeTooLongText);
    // The next take records again.
    m_page->StartTake(1);
    m_page->RecordDataToCurrentTake(&block);
    EXPECT_EQ(m_page->GetFramesRecorded(), 64u);
    // The page keeps the pointer it was given, so the real sampler goes back in before the local
    // one is destroyed at the end of the scope.
    m_page->SetSamplerDelegate(&TheSampler());
}

// --- learning -----------------------------------------------------------------------------

TEST_F(SamplerPageTest, EachLearnableControlAnswersItsBinding)
{
    struct Row
    {
        const char* control;
        const char* name;
        uint32_t type;
        float max;
    };
    // The upper limit is the range of the message value and not that of the control: the gain
    // slider runs from 0 to 1, but its message carries 0 to 4.
    const Row rows[] = {
        {"ArmButton", "Arm", MT::e_samplerToggleArmed, 1.0f},
        {"RecButton", "Rec", MT::e_samplerToggleRecord, 1.0f},
        {"ThruButton", "Input Thru", MT::e_samplerSetThruMode, 1.0f},
        {"InputGain", "Input Gain", MT::e_samplerSetInputGain01, 4.0f},
        {"PreviewVolume", "Preview Volume", MT::e_setPreviewVolume, 1.0f},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.control);
        VObjectRef<Binding> binding;
        m_page->GetBindingForControl(Control(row.control), binding);
        ASSERT_TRUE(binding);
        EXPECT_EQ(std::string(binding->GetPath().CString()), "Sampler");
        EXPECT_EQ(std::string(binding->GetName().CString()), row.name);
        EXPECT_FLOAT_EQ(binding->GetMin(), 0.0f);
        EXPECT_FLOAT_EQ(binding->GetMax(), row.max);
        EXPECT_EQ(binding->GetBindingType(), Binding::kContinuous);
        // The two functions write and read value 0 of the message. For these five controls that is
        // where a learned controller's value goes.
        EXPECT_STREQ(Binding::StufferName(binding->GetStuffer()), "Binding::StuffToValue0");
        EXPECT_STREQ(Binding::GetterName(binding->GetGetter()), "Binding::GetValueFromValue0");
        ASSERT_TRUE(binding->GetMessagePrototype());
        EXPECT_EQ(binding->GetMessagePrototype()->GetMessageType(), row.type);
    }
    // A control that cannot be learned still gets a binding with the page's path, but it keeps the
    // default name and has no message to send.
    VObjectRef<Binding> other;
    m_page->GetBindingForControl(Control("SourceList"), other);
    ASSERT_TRUE(other);
    EXPECT_EQ(std::string(other->GetPath().CString()), "Sampler");
    EXPECT_EQ(std::string(other->GetName().CString()), std::string(Binding::NewTyped()->GetName().CString()))
        << "the default name";
    EXPECT_FALSE(other->GetMessagePrototype() && other->GetMessagePrototype()->GetMessageType() != 0);
}

TEST_F(SamplerPageTest, EachLearnableControlIsLearnedSavedAndReadBack)
{
    struct Row
    {
        const char* control;
        const char* name;
        uint32_t type;
        float max;
    };
    const Row rows[] = {
        {"ArmButton", "Arm", MT::e_samplerToggleArmed, 1.0f},
        {"RecButton", "Rec", MT::e_samplerToggleRecord, 1.0f},
        {"ThruButton", "Input Thru", MT::e_samplerSetThruMode, 1.0f},
        {"InputGain", "Input Gain", MT::e_samplerSetInputGain01, 4.0f},
        {"PreviewVolume", "Preview Volume", MT::e_setPreviewVolume, 1.0f},
    };
    BindingMap* map = m_torva->GetBindingMap();
    // Existing bindings could already use one of the controllers below, and the check for exactly
    // one binding would then fail.
    map->RemoveAllBindings();
    EXPECT_FALSE(Root().IsLearnable(Control("SourceList")));
    // The five rows take controllers 40 to 44 in order. The check after reloading starts from the
    // same number, so both loops must go through the rows alike.
    unsigned controller = 40;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.control);
        Ctrl* control = Control(row.control);
        ASSERT_TRUE(control);
        ASSERT_TRUE(Root().IsLearnable(control));
        Root().SetMIDILearnState(true);
        Tick();
        // In learn mode a click picks the control as the target instead of working it. The idle
        // check after the loop confirms that the arm and record buttons were not triggered.
        Drive().ClickOn(*control);
        ASSERT_EQ(Root().GetLearnTarget(), control);
        Settle();
        ASSERT_TRUE(m_torva->HasPendingLearnBinding());
        m_host.ClearEvents();
        // Status 0xB0 is a control change on the first MIDI channel, which the map addresses as
        // channel 0. Its arrival completes the pending binding.
        m_host.AddMidiEvent(0, 0xB0, static_cast<unsigned char>(controller), 1);
        m_host.SendEvents();
        Settle();
        Root().SetMIDILearnState(false);
        ASSERT_EQ(map->GetAllCCBindingsFor(0, static_cast<int>(controller)).size(), 1u);
        ++controller;
    }
    EXPECT_EQ(TheSampler().GetState(), Sampler::kIdle) << "learning armed nothing";

    const std::string file = (std::filesystem::path(std::getenv("HOME")) / "sampler.torvabinding").string();
    ASSERT_TRUE(m_torva->SerializeBindingMap(SString(file.c_str()), false));
    // Emptied between saving and loading, so whatever is found afterwards must have come from the
    // file. The flag of the serialize call is false for writing and true for reading.
    map->RemoveAllBindings();
    ASSERT_TRUE(m_torva->SerializeBindingMap(SString(file.c_str()), true));
    controller = 40;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.control);
        const BindingMap::BindingVector found = map->GetAllCCBindingsFor(0, static_cast<int>(controller++));
        ASSERT_EQ(found.size(), 1u);
        const Binding& b = *found[0];
        EXPECT_STREQ(b.GetPath().CString(), "Sampler");
        EXPECT_STREQ(b.GetName().CString(), row.name);
        EXPECT_EQ(b.GetBindingType(), Binding::kContinuous);
        EXPECT_FLOAT_EQ(b.GetMin(), 0.0f);
        EXPECT_FLOAT_EQ(b.GetMax(), row.max);
        // A function cannot be written to the file as an address, so this checks that loading
        // finds its way back to the same function.
        EXPECT_EQ(b.GetStuffer(), &Binding::StuffToValue0);
        VMessaging::Message* prototype = b.GetMessagePrototype();
        ASSERT_NE(prototype, nullptr);
        EXPECT_EQ(prototype->GetMessageType(), row.type);
    }
}

// --- sources --------------------------------------------------------------------------

TEST_F(SamplerPageTest, TheSourceListMapsItemsToSourcesAndFollowsTheRememberedProducer)
{
    ProducerSampler fake;
    // Three separate variables whose addresses serve as distinct producer handles. Their values
    // are not used.
    const int a = 0, b = 0, c = 0;
    const ProducerSampler::List three{{SString("Drums"), SString("Bass"), SString("Vox")}, {&a, &b, &c}};
    fake.next = {three};
    // Handing over the sampler makes the page rebuild its list, which takes the one queued entry.
    // The 34 fixed items and three producers give 37.
    m_page->SetSamplerDelegate(&fake);
    VCtrl::CtrlPopupButton* list = m_page->GetSourceList();
    ASSERT_EQ(list->GetItemCount(), 37u);
    EXPECT_EQ(list->GetItemTitle(0).StdString(), "External");
    EXPECT_EQ(list->GetItemTitle(1).StdString(), "Master");
    EXPECT_EQ(list->GetItemTitle(36).StdString(), "Vox");
    EXPECT_EQ(list->IntValue(), 0);
    // The selection alone, by source type.
    for (const auto& [source, item] : std::vector<std::pair<int, int>>{{38, 0}, {1, 1}, {33, 33}, {39, 34}, {41, 36}})
    {
        fake.source = source;
        // With false the page selects the item for the current source and leaves the list as it
        // is.
        m_page->UpdateSourceList(false);
        EXPECT_EQ(list->IntValue(), item) << source;
    }

    // Choosing items: a producer connects, the rest disconnect first.
    m_recorder.seen.clear();
    for (const auto& [item, source] : std::vector<std::pair<int, int>>{{0, 38}, {5, 5}, {36, 41}})
    {
        list->SetValue(item);
        list->NotifyListeners(CtrlEvent::eValueChanged, SValue(0), 0);
        Settle();
        ASSERT_FALSE(Posted(MT::e_samplerSetRecordSource).empty()) << item;
        EXPECT_EQ(Posted(MT::e_samplerSetRecordSource).back().values[0].ValueAsInt(), source) << item;
    }
    EXPECT_EQ(fake.connects, std::vector<int>{2});
    // Items 0 and 5 each cause a disconnect and item 36 the one connect, to producer index 2.
    EXPECT_EQ(fake.disconnects, 2);

    // Rebuilds with producer 2 ("Vox") selected: kept, moved, gone.
    fake.source = 41;
    m_page->UpdateSourceList(false);
    struct Rebuild
    {
        const char* what;
        ProducerSampler::List list;
        int sent; // -1: nothing sent
        int item;
    };
    // The source number each rebuild should send and the item it should show. "Vox" keeps its
    // place and sends nothing, then moves to the front as source 39 and item 34, and finally is
    // missing, which selects External.
    const Rebuild rebuilds[] = {
        {"kept", three, -1, 36},
        {"moved to the front", {{SString("Vox"), SString("Drums")}, {&c, &a}}, 39, 34},
        {"gone", {{SString("Drums")}, {&a}}, 38, 0},
    };
    for (const Rebuild& r : rebuilds)
    {
        SCOPED_TRACE(r.what);
        fake.next = {r.list};
        m_recorder.seen.clear();
        m_page->UpdateSourceList(true);
        EXPECT_EQ(list->IntValue(), r.item);
        // The sampler takes the source the page sent.
        if (r.sent >= 0) fake.source = r.sent;
        Settle();
        const auto sent = Posted(MT::e_samplerSetRecordSource);
        if (r.sent < 0)
            EXPECT_TRUE(sent.empty());
        else
        {
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0].values[0].ValueAsInt(), r.sent);
        }
        EXPECT_EQ(list->IntValue(), r.item);
        // Back to "Vox" as the third producer, so that the next row starts from the same list and
        // selection whatever this one changed.
        fake.source = 41;
        fake.names = three.first;
        fake.handles = three.second;
        list->SetValue(36);
    }

    // A failed connect or disconnect: the alert, a rebuild, nothing sent.
    fake.next = {three, three};
    m_page->UpdateSourceList(true);
    fake.source = 38;
    fake.connectWorks = false;
    fake.disconnectWorks = false;
    // Item 35 is the second producer and fails while connecting. Item 3 is an output and fails
    // while disconnecting from the previous source.
    for (int item : {35, 3})
    {
        SCOPED_TRACE(item);
        m_dialogs.ClearCalls();
        m_recorder.seen.clear();
        const int refreshes = fake.refreshes;
        list->SetValue(item);
        list->NotifyListeners(CtrlEvent::eValueChanged, SValue(0), 0);
        Settle();
        const auto alerts = m_dialogs.Calls(VCtrl::ScriptedDialogs::Kind::Alert);
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0].text, Page::kFailedToConnectText);
        EXPECT_TRUE(Posted(MT::e_samplerSetRecordSource).empty());
        EXPECT_EQ(fake.refreshes, refreshes + 1);
        // The choice in the list is taken back, because the sampler still reports source 38.
        EXPECT_EQ(list->IntValue(), 0) << "the sampler's own source again";
    }
    // The real sampler is put back while the local one still exists, since the page would
    // otherwise keep a pointer to an object that is gone.
    m_page->SetSamplerDelegate(m_torva->GetSamplerDelegate());
}

TEST_F(SamplerPageTest, GoldenThePageInThresholdModeWithTheInputOnBothMeters)
{
    Post(MT::e_samplerSetStartMode, {}, {VValue(static_cast<int>(ISamplerEditorDelegate::kStartThreshold))});
    Post(MT::e_samplerSetStartThreshold02, {}, {VValue(0.25f)});
    Post(MT::e_samplerSetStopThreshold02, {}, {VValue(0.02f)});
    Post(MT::e_samplerSetRecordSource, {}, {VValue(38)});
    m_page->UpdateSourceList(false);
    m_page->UpdateState();
    const float amplitude = std::pow(10.0f, -6.0f / 20.0f);
    Post(MT::e_samplerSetStartMode, {}, {VValue(static_cast<int>(ISamplerEditorDelegate::kStartThreshold))});
    for (int block = 0; block < 4; ++block)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                m_host.Input(c)[i] = amplitude * (i % 100 == 0 ? 1.0f : 0.0f);
        Block();
    }
    m_page->ATC_Tick_After_Messages();
    Tick();
    // The picture includes the source name, so it is checked on its own first. A wrong selection
    // then gives a clear message as well as a picture that differs.
    EXPECT_EQ(m_page->GetSourceList()->GetItemTitle(static_cast<size_t>(m_page->GetSourceList()->IntValue())).StdString(),
              "External");
    // The page is drawn at normal and at double size, and each size has its own reference picture.
    for (float scale : {1.0f, 2.0f})
    {
        VObjectRef<VCtrl::VImage> picture = DrawOnGround(*m_page, scale, "PanelDark");
        ASSERT_TRUE(picture);
        EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*picture, std::string(TORVA_GOLDEN_DIR) + "/pad-editor",
                                                      scale == 1.0f ? "sampler-page.png" : "sampler-page@2x.png"));
    }
}

// --- skin and picture -------------------------------------------------------------------

TEST_F(SamplerPageTest, TheSkinHoldsEveryControlThePageConnects)
{
    // The names and classes the page expects, checked against the skin file in the source tree. A
    // control renamed or given another class there would make the page's lookup by name and type
    // come back empty.
    SkinLint::Entry skin{"Products/Torva/Resources/Sampler/SimpleSamplerPanel.skin",
                         {{"VUMeter", "CtrlMultiChannelDBMeter"},
                          {"ThresholdVU", "CtrlMultiChannelDBMeter"},
                          {"BeatsPanel", "CtrlPanel"},
                          {"SecondsPanel", "CtrlPanel"},
                          {"TriggerMode", "CtrlPopupButton"},
                          {"ArmButton", "FlashingButton"},
                          {"RecButton", "FlashingButton"},
                          {"SourceList", "CtrlPopupButton"},
                          {"InputGain", "CtrlSlider"},
                          {"PreviewVolume", "CtrlKnob"},
                          {"ThruButton", "FlashingButton"},
                          {"StartThresholdSlider", "CtrlSlider"},
                          {"StopThresholdSlider", "CtrlSlider"},
                          {"SyncButtonGroup", "CtrlButtonGroup"},
                          {"SecsTextBox", "CtrlTextBox"},
                          {"BarsTextBox", "CtrlTextBox"},
                          {"BeatsTextBox", "CtrlTextBox"},
                          {"ThresholdPanel", "CtrlPanel"},
                          {"SyncPanel", "CtrlPanel"},
                          {"MonoButton", "FlashingButton"},
                          {"Follow", "CtrlPopupButton"},
                          {"TakesButton", "CtrlButton"}}};
    // Each problem is added as a failure of its own, so a single run lists everything that is
    // wrong with the skin.
    for (const std::string& problem : SkinLint::CheckEntry(skin, TORVA_SOURCE_ROOT)) ADD_FAILURE() << problem;
    // The same names are looked up in the live page, which shows that the skin it actually loaded
    // creates them, and not just that the source file mentions them.
    for (const char* name : {"VUMeter", "ThresholdVU", "BeatsPanel", "SecondsPanel", "TriggerMode", "ArmButton",
                             "RecButton", "SourceList", "InputGain", "PreviewVolume", "ThruButton",
                             "StartThresholdSlider", "StopThresholdSlider", "SyncButtonGroup", "SecsTextBox",
                             "BarsTextBox", "BeatsTextBox", "ThresholdPanel", "SyncPanel", "MonoButton", "Follow",
                             "TakesButton"})
        EXPECT_NE(m_page->GetControl(name), nullptr) << name;
}

} // namespace
} // namespace TorvaTest
