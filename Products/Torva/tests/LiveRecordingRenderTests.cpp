// What a voice reports of its note, heard through the render host: the MIDI
// out the host receives, and the live notes played over a running pattern,
// written into it with the record switch on or kept by the retro recorder
// with it off.
#include "BindingTestSupport.h"
#include "Convertor.h"
#include "Engine.h"
#include "RenderTestSupport.h"
#include "RetroRecorder.h"
#include "Step.h"
#include "StepPattern.h"
#include "StepRecordMessage.h"
#include "TimeInfo.h"
#include "Track.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace {

using TorvaRender::MidiEvent;
using TorvaTest::Note;
using MT = MessageType::EMessageType;

// 120 BPM at 48 kHz: a sixteenth of 6000 samples.
constexpr int kSixteenth = 6000;

class LiveRender : public TorvaTest::RenderTest
{
protected:
    // Engine 0's pattern 0: `steps` steps of `resolution`, playing from the
    // transport's start.
    StepPattern& Pattern(int steps = 16, StepPattern::Resolution resolution = StepPattern::Sixteenth)
    {
        StepPattern& pattern = *T().GetPatternPtr(0, 0);
        pattern.AllocateAllTracks(static_cast<unsigned>(steps));
        pattern.AllocateSteps(static_cast<unsigned>(steps));
        pattern.SetResolution(resolution);
        pattern.SetNumberOfSteps(steps, true);
        pattern.SetSyncMode(StepPattern::Sync);
        T().GetEngine(0)->SetSwingTemplateDepth(0.0f);
        return pattern;
    }
    Step& StepOf(int pad, int step) { return *T().GetTrackPtr(0, 0, pad)->GetStep(step); }
    bool IsOn(int pad, int step)
    {
        const Track* track = T().GetTrackPtr(0, 0, pad);
        const Step* found = track ? track->GetStep(step) : nullptr;
        return found && found->IsStepOn();
    }
    // A layer that plays while its note is held.
    Layer& Held(int pad, int frames = 48000)
    {
        Layer& layer = AddLayer(0, pad, 0, Wav(frames, 0.25f));
        layer.SetLayerPlaybackMode(Layer::Gated);
        return layer;
    }
    // The state through the host chunk, the switches a player sets before
    // playing, then the render.
    TorvaRender::RenderResult Play(std::vector<MidiEvent> events, bool record)
    {
        std::string error;
        EXPECT_TRUE(m_loop->SetState(m_loop->Host().GetChunk(false), &error)) << error;
        const VFoundation::SValue none(0);
        EXPECT_TRUE(T().SendMessageToSynth(MT::e_toggleRecord, -1, -1, -1, -1, -1, -1, VFoundation::SValue(record),
                                           none, none));
        return Render(std::move(events), false);
    }
};

// MIDI out of the render, by kind.
std::vector<MidiEvent> OfKind(const TorvaRender::RenderResult& r, unsigned char kind)
{
    std::vector<MidiEvent> found;
    for (const MidiEvent& e : r.midiOut)
        if ((e.status & 0xF0) == kind && !(kind == 0x90 && e.data2 == 0)) found.push_back(e);
    for (const MidiEvent& e : r.midiOut)
        if (kind == 0x80 && (e.status & 0xF0) == 0x90 && e.data2 == 0) found.push_back(e);
    return found;
}

} // namespace

TEST_F(LiveRender, MIDIOutSendsTheNoteItsBoundGraphsAndTheNoteOffsThePlaybackModeGives)
{
    TorvaTest::StartBindings();
    Open(26000);
    Pattern();
    // Pad 0 plays one-shot on step 3, inside a block's third sub-block, with
    // two of its graphs bound to controllers; pad 1's gated layer, played
    // live ten samples into a sub-block, ends with its 10 frames inside its
    // first chunk.
    AddLayer(0, 0, 0, Impulse());
    Step& bound = StepOf(0, 3);
    bound.SetStepOn();
    bound.SetGraphStatus(Step::PitchCoarse, 0.5f);
    bound.SetGraphStatus(Step::Volume, 1.0f);
    Held(1, 10);
    auto graph = [](int pad, Step::StepGraphItems item) {
        const std::string name = "Graph " + std::to_string(item);
        auto binding = TorvaTest::MakeBinding("Engine | Pattern | Track", name.c_str(), MT::e_setInstoMIDIGraphValue,
                                              {0, pad, -1, 0, pad});
        binding->GetMessagePrototype()->SetMessageValue(1, VFoundation::VValue(static_cast<int>(item)));
        return binding;
    };
    auto tune = graph(0, Step::PitchCoarse), level = graph(0, Step::Volume);
    T().GetBindingMap()->AddMIDICCBinding(2, 20, tune);
    T().GetBindingMap()->AddMIDICCBinding(3, 21, level);
    const TorvaRender::RenderResult r = Play({Note(12010, 1)}, false);

    const std::vector<MidiEvent> ons = OfKind(r, 0x90), offs = OfKind(r, 0x80), controllers = OfKind(r, 0xB0);
    ASSERT_EQ(ons.size(), 2u);
    EXPECT_EQ(ons[0].sample, 12010);
    EXPECT_EQ(ons[0].data1, 37);
    EXPECT_EQ(ons[1].sample, 3 * kSixteenth);
    EXPECT_EQ(ons[1].data1, 36);
    ASSERT_EQ(controllers.size(), 2u);
    // Volume (item 0) before PitchCoarse (item 6); value x 127 to the nearest.
    EXPECT_EQ(controllers[0].sample, 3 * kSixteenth);
    EXPECT_EQ(controllers[1].sample, 3 * kSixteenth);
    EXPECT_EQ(controllers[0].data1, 21);
    EXPECT_EQ(controllers[0].data2, 127);
    EXPECT_EQ(controllers[1].data1, 20);
    EXPECT_EQ(controllers[1].data2, 64);
    ASSERT_EQ(offs.size(), 2u);
    EXPECT_EQ(offs[0].sample, 12019) << "gated: where the voice ends, at its tenth frame";
    EXPECT_EQ(offs[0].data1, 37);
    EXPECT_EQ(offs[1].sample, 4 * kSixteenth) << "one-shot: one step later";
    EXPECT_EQ(offs[1].data1, 36);
}

TEST_F(LiveRender, AStolenVoiceSendsNoNoteOff)
{
    Open(4096);
    Held(0, 1000).SetLayerCutMode(Layer::NotCut);
    // 128 voices from the first block; the 129th note, in the second block,
    // steals the one that started first.
    std::vector<MidiEvent> notes;
    for (int i = 0; i < 128; ++i) notes.push_back(Note(i, 0));
    notes.push_back(Note(300, 0));
    const TorvaRender::RenderResult r = Play(notes, false);
    EXPECT_EQ(OfKind(r, 0x90).size(), 129u);
    const std::vector<MidiEvent> offs = OfKind(r, 0x80);
    EXPECT_EQ(offs.size(), 128u) << "each voice that ended by itself, and none for the stolen one";
    ASSERT_FALSE(offs.empty());
    EXPECT_GT(offs.front().sample, 999) << "the first voice would have ended at its last frame, 999";
}

TEST_F(LiveRender, LiveNotesAreWrittenOntoTheirStepsWhileTheRecordSwitchIsOn)
{
    enum Written
    {
        kEverything, // start, held steps tied, the release fraction
        kStartOnly,
        kNothing,
        kX0xSteps, // nothing recorded: the pads program steps 0 and 1 of the current pad's track
    };
    struct Case
    {
        const char* name;
        bool quantize;
        Engine::PadMode padMode;
        bool oneShotPad;
        bool patternPower;
        bool stopped;
        Written written;
    };
    const Case cases[] = {
        {"held and released", false, Engine::Normal, false, true, false, kEverything},
        {"quantised", true, Engine::Normal, false, true, false, kEverything},
        {"x0x pad mode", false, Engine::x0x, false, true, false, kX0xSteps},
        {"a one-shot pad", false, Engine::Normal, true, true, false, kStartOnly},
        {"the pattern off: its gate stays shut", false, Engine::Normal, false, false, false, kNothing},
        {"the transport stopped", false, Engine::Normal, false, true, true, kNothing},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TorvaRender::RenderSettings settings = Settings(48000);
        settings.stopped = c.stopped;
        Open(settings);
        Pattern();
        for (int pad : {0, 1})
            if (c.oneShotPad)
                AddLayer(0, pad, 0, Wav(48000, 0.25f));
            else
                Held(pad);
        std::string error;
        ASSERT_TRUE(m_loop->SetState(m_loop->Host().GetChunk(false), &error)) << error;
        const_cast<TimeInfo*>(T().GetTimeInfo())->SetQuantizeOn(c.quantize);
        T().GetEngine(0)->SetPadMode(c.padMode);
        T().GetEngineState(0)->SetPatternPower(c.patternPower);
        const VFoundation::SValue none(0);
        ASSERT_TRUE(T().SendMessageToSynth(MT::e_toggleRecord, -1, -1, -1, -1, -1, -1, VFoundation::SValue(true),
                                           none, none));
        // Pad 0 from 100 samples into step 3 for two and a half steps; pad 1
        // for half of step 7.
        Render({Note(3 * kSixteenth + 100, 0, 100), {3 * kSixteenth + 100 + 15000, 0x80, 36, 0},
                Note(7 * kSixteenth + 50, 1, 100), {7 * kSixteenth + 50 + 3000, 0x80, 37, 0}},
               false);

        const float volume = Convertor::ConvertVelocityToNormalisedValue(100);
        for (int step = 0; step < 16; ++step)
        {
            SCOPED_TRACE(step);
            const bool on = (c.written == kEverything && step >= 3 && step <= 5) ||
                            (c.written == kStartOnly && step == 3) || (c.written == kX0xSteps && step <= 1);
            ASSERT_EQ(IsOn(0, step), on);
            EXPECT_EQ(IsOn(1, step), (c.written == kEverything || c.written == kStartOnly) && step == 7);
            if (!on || c.written == kX0xSteps) continue;
            EXPECT_FLOAT_EQ(StepOf(0, step).GetGraphStatus(Step::Volume), volume);
            EXPECT_EQ(StepOf(0, step).IsTiedToPrevious(), step > 3);
        }
        if (c.written == kNothing || c.written == kX0xSteps) continue;
        // A Shift of 0.5 is the grid and each 0.5 more a step: played back,
        // the note lands on the sample it was played on.
        EXPECT_FLOAT_EQ(StepOf(0, 3).GetGraphStatus(Step::Shift), c.quantize ? 0.5f : 0.5f + 50.0f / kSixteenth);
        EXPECT_FLOAT_EQ(StepOf(0, 3).GetGraphStatus(Step::Duration), 1.0f) << "the start keeps its default";
        if (c.written == kStartOnly) continue;
        EXPECT_FLOAT_EQ(StepOf(0, 4).GetGraphStatus(Step::Duration), 1.0f) << "a whole step held";
        EXPECT_NEAR(StepOf(0, 5).GetGraphStatus(Step::Duration), 0.5f, 0.02f) << "released half-way";
        EXPECT_FALSE(StepOf(1, 7).IsTiedToPrevious());
        EXPECT_NEAR(StepOf(1, 7).GetGraphStatus(Step::Duration), 0.5f, 0.02f) << "released in its first step";
    }
}

TEST_F(LiveRender, WithTheSwitchOffTheRetroRecorderKeepsTheLastCycleForTheGrab)
{
    // The editor's part: recorded steps into the recorder, the wrap swaps.
    class Editor : public VMessaging::IMessageHandler
    {
    public:
        explicit Editor(RetroRecorder& recorder) : m_recorder(recorder) {}
        void HandleMessage(VMessaging::Message* message) override
        {
            if (auto* recorded = dynamic_cast<StepRecordMessage*>(message))
                m_recorder.RecordStep(static_cast<unsigned>(message->GetMessageIndex(5)),
                                      static_cast<unsigned>(message->GetMessageIndex(4)), recorded->GetStep());
            else if (message->GetMessageType() == MT::e_updatePatternCycled)
                m_recorder.SwapFrontAndBackPatterns(0);
        }

    private:
        RetroRecorder& m_recorder;
    };
    // 8 steps of 32nds: a cycle of 24000 samples.
    constexpr int kStep = 3000;
    Open(60000);
    Pattern(8, StepPattern::ThirtyTwoth);
    Held(0);
    Held(1);
    RetroRecorder& recorder = T().GetRetroRecorder();
    Editor editor(recorder);
    Torva::Port& port = *T().GetMessagePort();
    {
        std::lock_guard<std::recursive_mutex> lock(T().EditorMutex());
        for (const VFoundation::VClass* type : {StepRecordMessage::TheClass(), VMessaging::TMessage<6, 3>::TheClass()})
            port.RegisterHandler(type, &editor, port.EditorHandlers());
    }
    // Cycle 1 plays step 1; cycle 2 steps 5 and 6 (pad 1); cycle 3 nothing.
    const auto note = [](int cycle, int step, int pad) {
        const int64_t at = cycle * 24000 + step * kStep + 10;
        return std::vector<MidiEvent>{Note(at, pad), {at + 1000, static_cast<unsigned char>(0x80), static_cast<unsigned char>(36 + pad), 0}};
    };
    std::vector<MidiEvent> events;
    for (const auto& [cycle, step, pad] : {std::tuple{0, 1, 0}, std::tuple{1, 5, 0}, std::tuple{1, 6, 1}})
        for (const MidiEvent& e : note(cycle, step, pad)) events.push_back(e);
    Play(events, false);
    {
        std::lock_guard<std::recursive_mutex> lock(T().EditorMutex());
        port.FlushEditorMessagesToSpecificHandler(&editor);
        for (const VFoundation::VClass* type : {StepRecordMessage::TheClass(), VMessaging::TMessage<6, 3>::TheClass()})
            if (auto* list = port.EditorHandlers().Find(type))
                std::erase(*list, static_cast<VMessaging::IMessageHandler*>(&editor));
    }
    for (int step = 0; step < 8; ++step)
        ASSERT_FALSE(IsOn(0, step) || IsOn(1, step)) << "the pattern itself is left alone";

    // The grab: a copy of the pattern with the last played cycle in it, sent
    // back as the editor sends it.
    auto grabbed = VFoundation::MakeRef<StepPattern>();
    grabbed->CopyFrom(*T().GetPatternPtr(0, 0), true);
    recorder.ApplyToPattern(*grabbed);
    const VFoundation::SValue none(0);
    ASSERT_TRUE(T().SendMessageToSynth(MT::e_setPattern, 0, -1, -1, 0, -1, -1, VFoundation::SValue(grabbed.get()),
                                       none, none));
    m_loop->Host().ProcessReplacing(256);
    for (int step = 0; step < 8; ++step)
    {
        SCOPED_TRACE(step);
        EXPECT_EQ(IsOn(0, step), step == 5) << "cycle 2 only, on its step";
        EXPECT_EQ(IsOn(1, step), step == 6);
    }
}
