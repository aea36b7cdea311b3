// A layer voice's MIDI out and live-note step recording, driven sub-block by
// sub-block over a real engine, layer and file, with the recorded steps
// taken from a real message port's synth and editor queues.
#include "BindingMap.h"
#include "BindingTestSupport.h"
#include "Convertor.h"
#include "Pad.h"
#include "ParameterRows.h"
#include "PlaybackMessage.h"
#include "RetroRecorder.h"
#include "SerializationNode.h"
#include "StepRecordMessage.h"
#include "VoicePlaybackTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

using namespace VoicePlaybackTest;
using MIDIEvent = FakeVoiceDelegate::MIDIEvent;

namespace {

// The recorded steps as the two sides receive them.
class StepCollector : public VMessaging::IMessageHandler
{
public:
    struct Recorded
    {
        bool synth;
        int32_t indices[6];
        Step step;
    };
    void HandleMessage(VMessaging::Message* message) override
    {
        auto* recorded = dynamic_cast<StepRecordMessage*>(message);
        if (!recorded) return;
        Recorded r{m_synth, {}, recorded->GetStep()};
        for (int i = 0; i < 6; ++i) r.indices[i] = message->GetMessageIndex(static_cast<unsigned long>(i));
        steps.push_back(r);
    }
    bool m_synth = false;
    std::vector<Recorded> steps;
};

class VoiceRecording : public VoiceRig
{
protected:
    // 4096 samples per sixteenth at 120 beats per minute.
    static constexpr int kStep = 4096;

    void SetUp() override
    {
        VoiceRig::SetUp();
        m_port = std::make_unique<IVoiceDelegate::Port>(64);
        m_port->RegisterMessageOfType(StepRecordMessage::TheClass(), 128);
        // As the instrument does: the voice's start notices have their class.
        m_port->RegisterMessageOfType(PlaybackMessage::TheClass(), 16);
        m_port->RegisterHandler(StepRecordMessage::TheClass(), &m_synthSide, m_port->SynthHandlers());
        m_port->RegisterHandler(StepRecordMessage::TheClass(), &m_editorSide, m_port->EditorHandlers());
        m_port->editorMessagingEnabled = true;
        m_synthSide.m_synth = true;
        m_delegate.m_port = m_port.get();
        TimeInfo& time = m_delegate.m_time;
        time.SetSampleRate(static_cast<float>(kRate));
        time.SetTempo(120.0);
        time.SetPlaying(true);
        time.SetRecording(true);
        m_delegate.m_gate = true;
        m_file = Load(MakeFloatWav("long.wav", Constant(60000, 0.5f)));
        FlatEnvelope();
        GetLayer().SetLayerPlaybackMode(Layer::Gated);
    }

    void Live(double pitch = 0.0, double shift = 0.0, int velocity = 100, unsigned pattern = 0)
    {
        TorvaTest::ScopedRealtimeCheck check("TorvaVoice::Initialize");
        m_voice->Initialize(m_step, &GetLayer(), m_file.get(), 0.0, pitch, 0, 0, 0, -1, pattern, true, velocity,
                            1e9, shift);
    }
    void Release()
    {
        TorvaTest::ScopedRealtimeCheck check("TorvaVoice::DoStartReleasePhase");
        m_voice->DoStartReleasePhase();
    }
    // Every recorded step that reached either side, in order.
    std::vector<StepCollector::Recorded> Taken()
    {
        m_port->ProcessSynthMessages();
        m_port->ProcessEditorMessages();
        std::vector<StepCollector::Recorded> all = m_synthSide.steps;
        all.insert(all.end(), m_editorSide.steps.begin(), m_editorSide.steps.end());
        m_synthSide.steps.clear();
        m_editorSide.steps.clear();
        return all;
    }

    std::unique_ptr<IVoiceDelegate::Port> m_port;
    StepCollector m_synthSide, m_editorSide;
    VFoundation::VObjectRef<AudioFile> m_file;
};

float Item(const Step& step, Step::StepGraphItems item)
{
    return step.GetGraphStatus(item);
}

} // namespace

TEST_F(VoiceRecording, HeldNoteRecordsItsStartTiedStepsAndTheReleaseFraction)
{
    m_delegate.m_currentStep = 3;
    Live(0.0, 0.2, 100);
    Render(kStep * 5 / 2); // two and a half steps, in chunks of 32
    Release();
    Render(64);
    Render(kStep * 2); // nothing more once released
    const auto steps = Taken();
    ASSERT_EQ(steps.size(), 4u);

    const int expectedStep[4] = {3, 4, 5, 5};
    const bool expectedTie[4] = {false, true, true, true};
    const float volume = Convertor::ConvertVelocityToNormalisedValue(100);
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        const StepCollector::Recorded& r = steps[static_cast<size_t>(i)];
        EXPECT_TRUE(r.synth);
        const int32_t indices[6] = {0, 0, -1, 0, 0, expectedStep[i]};
        for (int k = 0; k < 6; ++k) EXPECT_EQ(r.indices[k], indices[k]) << k;
        EXPECT_TRUE(r.step.IsStepOn());
        EXPECT_EQ(r.step.IsTiedToPrevious(), expectedTie[i]);
        EXPECT_FLOAT_EQ(Item(r.step, Step::Volume), volume);
    }
    EXPECT_FLOAT_EQ(Item(steps[0].step, Step::Shift), 0.7f);
    EXPECT_FLOAT_EQ(Item(steps[0].step, Step::Duration), 1.0f);
    EXPECT_FLOAT_EQ(Item(steps[1].step, Step::Duration), 1.0f);
    EXPECT_FLOAT_EQ(Item(steps[2].step, Step::Duration), 1.0f);
    // 2048 samples into the third step, plus the release chunk.
    EXPECT_FLOAT_EQ(Item(steps[3].step, Step::Duration), (2048.0f + 32.0f) / kStep);
    EXPECT_FLOAT_EQ(Item(steps[3].step, Step::Shift), 0.5f); // only the start carries the offset
}

TEST_F(VoiceRecording, ShortNotesAndTheLastStep)
{
    // Released within its first step: the start step again, untied, with the fraction.
    m_delegate.m_currentStep = 2;
    Live();
    Render(1024);
    Release();
    Render(32);
    auto steps = Taken();
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[1].indices[5], 2);
    EXPECT_FALSE(steps[1].step.IsTiedToPrevious());
    EXPECT_FLOAT_EQ(Item(steps[1].step, Step::Duration), 1056.0f / kStep);

    // Started on the last of 16 steps and held one more: the index stays on
    // the last step, tied.
    m_delegate.m_currentStep = 15;
    Live();
    Render(kStep + 32);
    steps = Taken();
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].indices[5], 15);
    EXPECT_EQ(steps[1].indices[5], 15);
    EXPECT_TRUE(steps[1].step.IsTiedToPrevious());
}

TEST_F(VoiceRecording, PitchFoldsIntoOctavesAndShiftFollowsQuantize)
{
    struct Row
    {
        double pitch;
        double semitones;
        float octave; // normalised, after the step's clamp
    };
    const Row rows[] = {
        {13.0, 1.0, Convertor::ConvertOctaveToNormalisedValue(1.0f)},
        {12.0, 12.0, Convertor::ConvertOctaveToNormalisedValue(0.0f)},
        {-12.0, -12.0, Convertor::ConvertOctaveToNormalisedValue(0.0f)},
        {-13.0, -1.0, Convertor::ConvertOctaveToNormalisedValue(-1.0f)},
        {-25.0, -1.0, Convertor::ConvertOctaveToNormalisedValue(-2.0f)},
        {61.0, 1.0, 1.0f}, // octave 5 is held to the top
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.pitch);
        Live(row.pitch);
        Render(32);
        const auto steps = Taken();
        ASSERT_EQ(steps.size(), 1u);
        EXPECT_FLOAT_EQ(Item(steps[0].step, Step::PitchCoarse), Convertor::ConvertPitchToNormalisedValue(row.semitones));
        EXPECT_FLOAT_EQ(Item(steps[0].step, Step::Octave), row.octave);
    }

    struct ShiftRow
    {
        bool quantize;
        double shift;
        float recorded;
    };
    const ShiftRow shifts[] = {{true, 0.3, 0.5f}, {true, -0.4, 0.5f}, {false, 0.7, 1.0f},
                               {false, -0.6, 0.0f}, {false, 0.25, 0.75f}};
    for (const ShiftRow& row : shifts)
    {
        SCOPED_TRACE(::testing::Message() << row.quantize << " " << row.shift);
        m_delegate.m_time.SetQuantizeOn(row.quantize);
        Live(0.0, row.shift);
        Render(32);
        const auto steps = Taken();
        ASSERT_EQ(steps.size(), 1u);
        EXPECT_FLOAT_EQ(Item(steps[0].step, Step::Shift), row.recorded);
    }
}

TEST_F(VoiceRecording, WhatRecordsWhere)
{
    struct Case
    {
        const char* name;
        std::function<void(VoiceRecording&)> set;
        size_t recorded; // over a note held for one step and a half
        bool toSynth;
    };
    const Case cases[] = {
        {"record switch on", [](VoiceRecording&) {}, 3, true},
        {"record switch off: the retro recorder", [](VoiceRecording& t) { t.m_delegate.m_time.SetRecording(false); }, 3,
         false},
        {"x0x pad mode", [](VoiceRecording& t) { t.m_engine->SetPadMode(Engine::x0x); }, 0, true},
        {"transport stopped", [](VoiceRecording& t) { t.m_delegate.m_time.SetPlaying(false); }, 0, true},
        {"gate closed", [](VoiceRecording& t) { t.m_delegate.m_gate = false; }, 0, true},
        {"one-shot pad: the start only", [](VoiceRecording& t) { t.GetLayer().SetLayerPlaybackMode(Layer::OneShot); },
         1, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_delegate.m_time.SetRecording(true);
        m_delegate.m_time.SetPlaying(true);
        m_delegate.m_gate = true;
        m_engine->SetPadMode(static_cast<Engine::PadMode>(0));
        GetLayer().SetLayerPlaybackMode(Layer::Gated);
        m_delegate.m_midi.clear();
        c.set(*this);
        Live();
        Render(kStep * 3 / 2);
        Release();
        Render(64);
        const auto steps = Taken();
        ASSERT_EQ(steps.size(), c.recorded);
        for (const auto& r : steps) EXPECT_EQ(r.synth, c.toSynth);
        // MIDI out whatever is recorded.
        ASSERT_FALSE(m_delegate.m_midi.empty());
        EXPECT_EQ(m_delegate.m_midi[0].kind, MIDIEvent::kNoteOn);
    }
}

// The pad, engine and gate are read again each chunk: an edit after the
// first step stops, or starts, the note's duration steps from then on.
TEST_F(VoiceRecording, EditsMidNoteStopOrStartTheDurationSteps)
{
    struct Case
    {
        const char* name;
        std::function<void(VoiceRecording&)> before, after;
        size_t recorded; // by the note, held for three steps in all, and its release
    };
    const auto none = [](VoiceRecording&) {};
    const auto oneShot = [](VoiceRecording& t) { t.GetLayer().SetLayerPlaybackMode(Layer::OneShot); };
    const auto gated = [](VoiceRecording& t) { t.GetLayer().SetLayerPlaybackMode(Layer::Gated); };
    const Case cases[] = {
        // The start, a tied step at each of three step lengths, the release.
        {"no edit", none, none, 5},
        {"pad turns one-shot", none, oneShot, 2},
        {"engine turns x0x", none, [](VoiceRecording& t) { t.m_engine->SetPadMode(Engine::x0x); }, 2},
        {"gate closes", none, [](VoiceRecording& t) { t.m_delegate.m_gate = false; }, 2},
        // Counted from the edit: two step lengths, then the release.
        {"one-shot pad turns gated", oneShot, gated, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_delegate.m_gate = true;
        m_engine->SetPadMode(static_cast<Engine::PadMode>(0));
        GetLayer().SetLayerPlaybackMode(Layer::Gated);
        c.before(*this);
        Live();
        Render(kStep + 32);
        c.after(*this);
        Render(kStep * 2);
        Release();
        Render(64);
        EXPECT_EQ(Taken().size(), c.recorded);
    }
}

// The voice keeps whether its pad is one-shot while no edit generation
// moved: every writer of the pad's layers, their files and modes, done
// mid-note, records exactly what a voice that asks the pad each chunk does.
TEST_F(VoiceRecording, EveryWriterOfTheOneShotAnswerReachesANoteMidWay)
{
    Pad& pad = *m_engine->GetPadPtr(0);
    std::vector<VFoundation::VObjectRef<Layer>> held;
    std::vector<std::unique_ptr<Pad>> pads;
    const auto layer = [this](int mode, bool withFile) {
        auto made = VFoundation::MakeRef<Layer>(0, 0, 0, &m_layerDelegate, nullptr);
        if (withFile) made->SetAudioFile(m_file, true);
        made->SetLayerPlaybackMode(mode);
        return made;
    };
    const auto place = [&](unsigned slot, VFoundation::VObjectRef<Layer> incoming) {
        VFoundation::VObjectRef<Layer> outgoing;
        pad.SwapLayer(slot, incoming, outgoing);
        if (outgoing) held.push_back(outgoing);
    };
    // What an edit takes is made before the note: making a layer or a pad
    // moves the latest generation too.
    VFoundation::VObjectRef<Layer> spare;
    const auto otherPad = [&] {
        pads.push_back(std::make_unique<Pad>(0, 1, &m_layerDelegate, nullptr));
        return pads.back().get();
    };
    Pad* other = nullptr;
    VFoundation::SerializationNode oneShotLayer;
    layer(Layer::OneShot, false)->Serialize(oneShotLayer, VFoundation::ISerializable::kSerializeStore);
    VFoundation::SerializationNode emptyPad("Pad", "Pad1", 2);

    struct Case
    {
        const char* name;
        bool oneShotBefore;
        std::function<void()> before, edit;
    };
    const auto none = [] {};
    const Case cases[] = {
        {"mode", false, none, [&] { GetLayer().SetLayerPlaybackMode(Layer::OneShot); }},
        {"file cleared", false, none, [&] { GetLayer().ClearAudioFile(); }},
        {"pad's files cleared", false, none, [&] { pad.ClearAudioFiles(); }},
        {"pad's samples force-cleared", false, none, [&] { pad.ForceClearAllSamples(); }},
        {"layer swapped off", false, none, [&] { place(0, {}); }},
        {"gated layer swapped on", true, [&] { spare = layer(Layer::Gated, true); }, [&] { place(1, spare); }},
        {"file set on a gated layer", true, [&] { place(1, layer(Layer::Gated, false)); },
         [&] { pad.GetLayerPtr(1)->SetAudioFile(m_file, false); }},
        {"layer copy without a file", false, [&] { spare = layer(Layer::Gated, false); },
         [&] { GetLayer().CopyFrom(*spare, false); }},
        {"settings copied", false, [&] { spare = layer(Layer::OneShot, true); }, [&] { GetLayer().CopyFrom(*spare); }},
        {"layer swap", false, [&] { spare = layer(Layer::OneShot, true); },
         [&] { GetLayer().SwapWith(*spare, false); }},
        {"layer reset", false, none, [&] { GetLayer().ResetState(false); }},
        {"layer restore", false, none,
         [&] { GetLayer().Serialize(oneShotLayer, VFoundation::ISerializable::kSerializeRestore); }},
        {"pad restore", false, none,
         [&] { pad.Serialize(emptyPad, VFoundation::ISerializable::kSerializeRestore); }},
        {"pad reset", false, none, [&] { pad.ResetState(false); }},
        {"pad copy", false, [&] { other = otherPad(); }, [&] { pad.CopyFrom(*other, false); }},
        {"pad swap", false, [&] { other = otherPad(); }, [&] { pad.SwapWith(*other, false); }},
    };
    // One note held for three steps with the edit after its first; with
    // `asking`, every chunk moves the latest generation, so nothing is kept.
    const auto record = [&](const Case& c, bool asking) {
        for (unsigned slot = 0; slot < Pad::kNumberOfLayers; ++slot) place(slot, {});
        place(0, layer(c.oneShotBefore ? Layer::OneShot : Layer::Gated, true));
        FlatEnvelope();
        c.before();
        EXPECT_EQ(pad.IsOneShotPad(), c.oneShotBefore);
        const auto play = [&](int samples) {
            for (int done = 0; done < samples; done += 32)
            {
                if (asking) ParameterRows::NextEditGeneration();
                Render(32);
            }
        };
        Live();
        play(kStep + 32);
        c.edit();
        EXPECT_NE(pad.IsOneShotPad(), c.oneShotBefore) << "the edit turns the pad";
        play(kStep * 2);
        Release();
        play(64);
        return Taken();
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto asked = record(c, true);
        const auto kept = record(c, false);
        ASSERT_EQ(kept.size(), asked.size());
        for (size_t i = 0; i < kept.size(); ++i)
        {
            SCOPED_TRACE(i);
            for (int k = 0; k < 6; ++k) EXPECT_EQ(kept[i].indices[k], asked[i].indices[k]);
            EXPECT_EQ(kept[i].step.IsTiedToPrevious(), asked[i].step.IsTiedToPrevious());
            EXPECT_EQ(Item(kept[i].step, Step::Duration), Item(asked[i].step, Step::Duration));
        }
        // Turned one-shot after the first tied step, or gated for the two
        // step lengths after the edit and the release.
        EXPECT_EQ(asked.size(), c.oneShotBefore ? 4u : 2u);
    }
}

TEST_F(VoiceRecording, AnEmptyPoolLosesTheNoteWithoutDurationRecording)
{
    std::vector<VFoundation::VObjectRef<VMessaging::Message>> held;
    while (auto message = m_port->GetMessage(StepRecordMessage::TheClass())) held.push_back(message);
    ASSERT_GE(held.size(), 128u);
    Live();
    Render(64);
    held.clear(); // back in the pool: a later step could be had now
    Render(kStep * 2);
    Release();
    Render(64);
    EXPECT_TRUE(Taken().empty());
}

TEST_F(VoiceRecording, MIDIOutSendsTheNoteBoundGraphsAndTheOneShotNoteOff)
{
    TorvaTest::StartBindings();
    IVoiceDelegate::Port bindingPort(64);
    bindingPort.RegisterMessageOfType(VMessaging::TMessage<4, 4>::TheClass(), 64);
    TorvaTest::FakeSelection selection;
    TorvaTest::FakeHandBack handBack;
    auto bindings = VFoundation::MakeRef<BindingMap>(&bindingPort, 128, &selection, &handBack);
    auto graph = [](int item, const char* suffix = "") {
        const std::string name = "Graph " + std::to_string(item) + suffix;
        auto b = TorvaTest::MakeBinding("Engine | Pattern | Track", name.c_str(), MessageType::e_setInstoMIDIGraphValue,
                                        {0, 0, -1, 0, 0});
        b->GetMessagePrototype()->SetMessageValue(1, VFoundation::VValue(item));
        return b;
    };
    auto tune = graph(Step::PitchCoarse), level = graph(Step::Volume), other = graph(Step::Duration);
    bindings->AddMIDICCBinding(2, 20, tune);
    bindings->AddMIDICCBinding(3, 21, level);
    bindings->AddMIDICCBinding(4, 22, other);
    // A later binding of the same graph, and one of another pad, send nothing.
    auto tuneAgain = graph(Step::PitchCoarse, " again");
    bindings->AddMIDICCBinding(5, 23, tuneAgain);
    auto elsewhere = TorvaTest::MakeBinding("Engine | Pattern | Track", "Pad 1", MessageType::e_setInstoMIDIGraphValue,
                                            {0, 1, -1, 0, 1});
    elsewhere->GetMessagePrototype()->SetMessageValue(1, VFoundation::VValue(static_cast<int>(Step::Shift)));
    bindings->AddMIDICCBinding(6, 24, elsewhere);
    m_delegate.m_bindings = bindings.get();
    m_delegate.m_time.SetSampleRate(44100.0f);
    m_step.SetStepOn();
    m_step.SetGraphStatus(Step::PitchCoarse, 0.5f);
    m_step.SetGraphStatus(Step::Volume, 1.0f);
    m_step.SetGraphStatus(Step::Duration, 0.3f);

    struct Case
    {
        int mode;
        unsigned pattern;
        double noteOff; // after the note-on; 0 for none at start
    };
    const Case cases[] = {
        {Layer::OneShot, 0, 5512.5},              // 16 sixteenths at 120 and 44.1 kHz
        {Layer::OneShotLengthBound, 30, 1024.0},  // no pattern there, and no bindings
        {Layer::Gated, 0, 0.0},
        {Layer::Looping, 0, 0.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        GetLayer().SetLayerPlaybackMode(c.mode);
        m_delegate.m_midi.clear();
        {
            TorvaTest::ScopedRealtimeCheck check("TorvaVoice::Initialize");
            m_voice->Initialize(m_step, &GetLayer(), m_file.get(), 10.0, 0.0, 0, 0, 0, 4, c.pattern, false, 127, 1e9,
                                0.0);
        }
        Render(64);
        const auto& midi = m_delegate.m_midi;
        const size_t controllers = c.pattern == 0 ? 3 : 0;
        const size_t total = 1 + controllers + (c.noteOff > 0.0 ? 1 : 0);
        ASSERT_EQ(midi.size(), total);
        EXPECT_EQ(midi[0].kind, MIDIEvent::kNoteOn);
        EXPECT_DOUBLE_EQ(midi[0].time, 10.0);
        EXPECT_EQ(midi[0].c, 127u);
        // Volume (item 0) before PitchCoarse (6) before Duration (9); values to
        // the nearest, as the MIDI-file export writes them (0.5 is 64).
        const unsigned expected[3][3] = {{3, 21, 127}, {2, 20, 64}, {4, 22, 38}};
        for (size_t i = 0; i < controllers; ++i)
        {
            const MIDIEvent& cc = midi[i + 1];
            EXPECT_EQ(cc.kind, MIDIEvent::kController);
            EXPECT_DOUBLE_EQ(cc.time, 10.0);
            EXPECT_EQ(std::vector<unsigned>({cc.a, cc.b, cc.c}),
                      std::vector<unsigned>(expected[i], expected[i] + 3));
        }
        if (c.noteOff > 0.0)
        {
            EXPECT_EQ(midi.back().kind, MIDIEvent::kNoteOff);
            EXPECT_DOUBLE_EQ(midi.back().time, 10.0 + c.noteOff);
        }
        // Killed outright by the manager: no note-off follows.
        m_voice->SetVoiceState(TorvaVoice::kKilled);
        Render(64);
        EXPECT_EQ(midi.size(), total);
    }
    m_delegate.m_bindings = nullptr;
}

TEST_F(VoiceRecording, GatedNoteSendsItsNoteOffWhenItEnds)
{
    GetLayer().SetLayerPlaybackMode(Layer::Gated);
    Live();
    Render(256);
    Release();
    Render(64);
    ASSERT_EQ(m_delegate.m_midi.size(), 2u);
    EXPECT_EQ(m_delegate.m_midi[0].kind, MIDIEvent::kNoteOn);
    EXPECT_EQ(m_delegate.m_midi[1].kind, MIDIEvent::kNoteOff);
    EXPECT_EQ(m_voice->GetVoiceState(), TorvaVoice::kKilled);
}

// The audio thread records while the editor thread hands what reaches it to
// the retro recorder, as the editor does with the record switch off.
TEST_F(VoiceRecording, TheRetroRecorderKeepsWhatAnAudioThreadPlays)
{
    m_delegate.m_time.SetRecording(false);
    RetroRecorder recorder;
    class Editor : public VMessaging::IMessageHandler
    {
    public:
        explicit Editor(RetroRecorder& recorder) : m_recorder(recorder) {}
        void HandleMessage(VMessaging::Message* message) override
        {
            if (auto* recorded = dynamic_cast<StepRecordMessage*>(message))
                m_recorder.RecordStep(static_cast<unsigned>(message->GetMessageIndex(5)),
                                      static_cast<unsigned>(message->GetMessageIndex(4)), recorded->GetStep());
        }
        RetroRecorder& m_recorder;
    } editor(recorder);
    m_port->RegisterHandler(StepRecordMessage::TheClass(), &editor, m_port->EditorHandlers());

    std::atomic<bool> done{false};
    std::thread audio([this, &done] {
        for (unsigned step = 0; step < 16; step += 2)
        {
            m_delegate.m_currentStep = step;
            Live(0.0, 0.0, 20 + static_cast<int>(step));
            Render(kStep + 64); // the start and one tied step
            Release();
            Render(32);
        }
        done = true;
    });
    while (!done) m_port->ProcessEditorMessages();
    audio.join();
    m_port->ProcessEditorMessages();

    const Track* track = recorder.GetFrontPattern().GetTrackPtr(0);
    ASSERT_NE(track, nullptr);
    for (int step = 0; step < 16; ++step)
    {
        SCOPED_TRACE(step);
        EXPECT_TRUE(track->GetStep(step)->IsStepOn());
        EXPECT_EQ(track->GetStep(step)->IsTiedToPrevious(), step % 2 == 1);
    }
    EXPECT_FLOAT_EQ(track->GetStep(4)->GetGraphStatus(Step::Volume), Convertor::ConvertVelocityToNormalisedValue(24));
}
