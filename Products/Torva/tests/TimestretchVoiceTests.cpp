// A time-stretch voice as a note: its time and pitch factors, the length and
// pitch of a stretched sine measured on the output, its onset against an
// unstretched voice, the engine its option picks, reversed notes, the
// envelopes' clock and the object-creation marker around the engine.

#include "VoicePlaybackTestSupport.h"

#include "TimeStretch.h"
#include "VThread.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace VoicePlaybackTest;

namespace {

constexpr int kStretchRate = 48000;

// TimestretchAmount for a time factor (2a below 0.5, 14a - 6 above).
float AmountFor(double factor)
{
    return static_cast<float>(factor <= 1.0 ? factor / 2.0 : (factor + 6.0) / 14.0);
}

// Coarse tune for a shift in semitones.
float CoarseFor(double semitones)
{
    return static_cast<float>(0.5 + semitones / 24.0);
}

class StretchedNote : public VoiceRig
{
protected:
    void SetUp() override
    {
        VoiceRig::SetUp();
        m_voice = VFoundation::MakeRef<TorvaVoice>(true);
        m_voice->SetOwner(&m_owner);
        m_voice->SetVoiceDelegate(&m_delegate);
        m_voice->SetSampleRate(static_cast<float>(kStretchRate));
        for (int which : {0, 1}) EXPECT_TRUE(m_voice->PrepareTimeStretch(which));
        m_voice->SetBlockSize(32);
        m_voice->SetClosesItsLayer(true);
        FlatEnvelope();
        GetLayer().SetLayerPlaybackMode(Layer::OneShot);
    }

    void Stretch(double factor, Layer::LayerTimestretchMode option = Layer::Default, double semitones = 0.0)
    {
        Set(Layer::TimestretchActive, 1.0f);
        Set(Layer::TimestretchTracksBPM, 0.0f);
        Set(Layer::TimestretchMode, option == Layer::Fast ? 1.0f : 0.0f);
        Set(Layer::TimestretchAmount, AmountFor(factor));
        Set(Layer::CoarseTune, CoarseFor(semitones));
    }

    static std::vector<float> Sine(double hz, double seconds, float level = 0.5f)
    {
        std::vector<float> v(static_cast<size_t>(seconds * kStretchRate));
        for (size_t i = 0; i < v.size(); ++i)
            v[i] = level * static_cast<float>(std::sin(2.0 * M_PI * hz * static_cast<double>(i) / kStretchRate));
        return v;
    }

    int FrameAt(int i) const { return static_cast<int>(std::lround(m_left[static_cast<size_t>(i)] * 10000.0f)); }

    double TimeFactor() const
    {
        return DiracGetProperty(kDiracPropertyTimeFactor, m_voice->GetActiveTimeStretchEngine());
    }

    // One past the last sample above half the level of the first 100 ms
    // after the onset: where the fade of the stretcher's tail is halfway.
    size_t SoundingLength() const
    {
        float peak = 0.0f;
        const int onset = std::max(Onset(), 0);
        const size_t end = std::min(m_left.size(), static_cast<size_t>(onset + kStretchRate / 10));
        for (size_t i = static_cast<size_t>(onset); i < end; ++i)
            peak = std::max(peak, std::fabs(m_left[i]));
        for (size_t i = m_left.size(); i > 0; --i)
            if (std::fabs(m_left[i - 1]) > 0.5f * peak) return i;
        return 0;
    }

    // The first sample at a quarter of the peak: a stretcher smears a click
    // over its window, so its peak can come later than the click's start.
    int Onset() const
    {
        float peak = 0.0f;
        for (float v : m_left) peak = std::max(peak, std::fabs(v));
        for (size_t i = 0; i < m_left.size(); ++i)
            if (std::fabs(m_left[i]) >= 0.25f * peak && peak > 0.0f) return static_cast<int>(i);
        return -1;
    }

    // Rising zero crossings, interpolated, over samples from .. to.
    double Frequency(size_t from, size_t to) const
    {
        double first = -1.0, last = -1.0;
        int crossings = 0;
        for (size_t i = from + 1; i < to; ++i)
            if (m_left[i - 1] < 0.0f && m_left[i] >= 0.0f)
            {
                const double at = static_cast<double>(i - 1) + m_left[i - 1] / (m_left[i - 1] - m_left[i]);
                if (first < 0.0) first = at;
                last = at;
                ++crossings;
            }
        return crossings > 1 ? (crossings - 1) * kStretchRate / (last - first) : 0.0;
    }
};

} // namespace

TEST_F(StretchedNote, TimeFactorFromTheAmountOrTheFilesTempo)
{
    VFoundation::VObjectRef<AudioFile> file = Load(MakeFloatWav("sine.wav", Sine(1000.0, 2.0), 1, kStretchRate));
    struct Case
    {
        const char* name;
        float amount;
        bool tracks;
        float userBPM, masterBPM;
        double hostTempo, factor;
    };
    const Case cases[] = {
        {"amount 0.25", 0.25f, false, 0, 0, 120, 0.5},
        {"amount 0.5", 0.5f, false, 0, 0, 120, 1.0},
        {"amount 1", 1.0f, false, 0, 0, 120, 8.0},
        {"user analysis", 0.5f, true, 100, 90, 125, 0.8},
        {"master analysis", 0.5f, true, 0, 100, 125, 0.8},
        // 2 s: four beats at 120.
        {"guessed tempo", 0.5f, true, 0, 0, 96, 1.25},
        // No tempo reading of the host: unstretched.
        {"no host tempo", 0.5f, true, 100, 0, 0, 1.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Stretch(1.0);
        Set(Layer::TimestretchAmount, c.amount);
        Set(Layer::TimestretchTracksBPM, c.tracks ? 1.0f : 0.0f);
        file->SetSliceAnalysisBPMs(c.userBPM, c.masterBPM);
        m_delegate.m_tempo = c.hostTempo;
        Start();
        Render(64);
        ASSERT_TRUE(m_voice->UsesTimeStretch());
        EXPECT_NEAR(TimeFactor(), c.factor, 1e-6);
        EXPECT_EQ(m_voice->GetPlaybackInfo().m_increment, 1.0);
        if (!c.tracks)
        {
            EXPECT_FLOAT_EQ(m_engine->GetEngineState().GetPadState(0).GetLayerQuellixValue(0, Layer::TimestretchAmount),
                            c.amount);
        }
    }
    // A length that fits no tempo counts as 120.
    Load(MakeFloatWav("short.wav", Sine(1000.0, 0.3), 1, kStretchRate));
    m_delegate.m_tempo = 150.0;
    Start();
    Render(64);
    EXPECT_NEAR(TimeFactor(), 0.8, 1e-6);

    // The pitch is the engine's: +2 semitones reach it as its factor.
    Stretch(1.0, Layer::Default, 2.0);
    Start();
    Render(64);
    EXPECT_NEAR(DiracGetProperty(kDiracPropertyPitchFactor, m_voice->GetActiveTimeStretchEngine()),
                std::exp2(2.0 / 12.0), 1e-6);
}

// A 1 kHz sine of 2 s, measured on the voice's output.
TEST_F(StretchedNote, SineKeepsItsPitchWhenStretchedAndItsLengthWhenPitched)
{
    Load(MakeFloatWav("sine.wav", Sine(1000.0, 2.0), 1, kStretchRate));
    struct Case
    {
        double factor, semitones, seconds, hz;
    };
    const Case cases[] = {
        {1.25, 0.0, 2.5, 1000.0},
        {1.0, 2.0, 2.0, 1122.462},
        {1.25, 2.0, 2.5, 1122.462},
        {0.8, -3.0, 1.6, 840.896},
    };
    for (Layer::LayerTimestretchMode option : {Layer::Default, Layer::Fast})
        for (const Case& c : cases)
        {
            SCOPED_TRACE(::testing::Message() << (option == Layer::Fast ? "Fast" : "Default") << " factor "
                                              << c.factor << " semitones " << c.semitones);
            Stretch(c.factor, option, c.semitones);
            Start();
            Render(static_cast<int>(3.0 * kStretchRate));
            const double seconds = static_cast<double>(SoundingLength()) / kStretchRate;
            EXPECT_NEAR(seconds, c.seconds, 0.01 * c.seconds);
            const double hz = Frequency(kStretchRate / 4, static_cast<size_t>((c.seconds - 0.25) * kStretchRate));
            // Two cents.
            EXPECT_NEAR(1200.0 * std::log2(hz / c.hz), 0.0, 2.0) << hz << " Hz";
        }
}

// A click followed by a decaying tone: its onset, stretched or pitched,
// within a millisecond of the unstretched voice's, also after a start offset.
TEST_F(StretchedNote, OnsetMatchesTheUnstretchedVoice)
{
    std::vector<float> fixture = Sine(200.0, 0.5, 0.3f);
    for (size_t i = 0; i < fixture.size(); ++i) fixture[i] *= std::exp(-static_cast<float>(i) / 4000.0f);
    for (int i = 0; i < 24; ++i) fixture[static_cast<size_t>(i)] = i % 2 ? -0.9f : 0.9f;
    Load(MakeFloatWav("click.wav", fixture, 1, kStretchRate));

    for (double offset : {0.0, 10.0})
    {
        Set(Layer::TimestretchActive, 0.0f);
        Start(offset);
        Render(4096);
        ASSERT_FALSE(m_voice->UsesTimeStretch());
        const int plain = Onset();
        ASSERT_GE(plain, static_cast<int>(offset));
        const double cases[][2] = {{1.0, 0.0}, {1.25, 0.0}, {0.8, 0.0}, {2.0, 0.0}, {1.25, 5.0}, {1.0, -7.0}};
        for (Layer::LayerTimestretchMode option : {Layer::Default, Layer::Fast})
            for (const auto& c : cases)
                {
                    SCOPED_TRACE(::testing::Message() << "offset " << offset << " option " << option << " factor "
                                                      << c[0] << " semitones " << c[1]);
                    Stretch(c[0], option, c[1]);
                    Start(offset);
                    Render(4096);
                    EXPECT_NEAR(Onset(), plain, kStretchRate / 1000);
                }
    }
}

// A voice's engines are made on demand, one option at a time and once, and a
// rate change drops them; a normal voice makes none.
TEST_F(StretchedNote, EnginesAreMadeOnDemandAndDroppedByARateChange)
{
    auto voice = VFoundation::MakeRef<TorvaVoice>(true);
    voice->SetSampleRate(static_cast<float>(kStretchRate));
    EXPECT_FALSE(voice->GetTimeStretchEngine(0));
    EXPECT_FALSE(voice->GetTimeStretchEngine(1));
    EXPECT_TRUE(voice->PrepareTimeStretch(Layer::Fast));
    EXPECT_FALSE(voice->GetTimeStretchEngine(0)) << "only the option asked for";
    DiracEngine* fast = voice->GetTimeStretchEngine(1);
    ASSERT_TRUE(fast);
    EXPECT_EQ(TimeStretch::EngineCode(fast), kDiracEngineFast);
    EXPECT_TRUE(voice->PrepareTimeStretch(Layer::Fast));
    EXPECT_EQ(voice->GetTimeStretchEngine(1), fast) << "made once";
    voice->SetSampleRate(44100.0f);
    EXPECT_FALSE(voice->GetTimeStretchEngine(1));

    auto normal = VFoundation::MakeRef<TorvaVoice>(false);
    normal->SetSampleRate(static_cast<float>(kStretchRate));
    EXPECT_FALSE(normal->PrepareTimeStretch(Layer::Default));
    EXPECT_FALSE(normal->GetTimeStretchEngine(0));
}

TEST_F(StretchedNote, OptionPicksTheEngineAndEachNoteStartsFresh)
{
    VFoundation::VObjectRef<AudioFile> sine = Load(MakeFloatWav("sine.wav", Sine(1000.0, 1.0), 1, kStretchRate));
    ASSERT_TRUE(m_voice->GetTimeStretchEngine(0));
    ASSERT_TRUE(m_voice->GetTimeStretchEngine(1));
    EXPECT_EQ(TimeStretch::EngineCode(m_voice->GetTimeStretchEngine(0)), kDiracEngineDefault);
    EXPECT_EQ(TimeStretch::EngineCode(m_voice->GetTimeStretchEngine(1)), kDiracEngineFast);

    // A Default note cut off in the middle of its sine.
    Stretch(1.0, Layer::Default);
    Start();
    Render(kStretchRate / 4);
    EXPECT_EQ(m_voice->GetActiveTimeStretchEngine(), m_voice->GetTimeStretchEngine(0));

    Stretch(1.0, Layer::Fast);
    Start();
    Render(kStretchRate / 4);
    EXPECT_EQ(m_voice->GetActiveTimeStretchEngine(), m_voice->GetTimeStretchEngine(1));

    // The next Default note, of silence after 100 ms, on engine A again:
    // nothing of the first note's sine is left in it.
    std::vector<float> late(kStretchRate / 2, 0.0f);
    for (size_t i = kStretchRate / 10; i < late.size(); ++i) late[i] = 0.5f;
    Load(MakeFloatWav("late.wav", late, 1, kStretchRate));
    Stretch(1.0, Layer::Default);
    Start();
    Render(kStretchRate / 4);
    EXPECT_EQ(m_voice->GetActiveTimeStretchEngine(), m_voice->GetTimeStretchEngine(0));
    for (int i = 0; i < kStretchRate / 20; ++i) ASSERT_LT(std::fabs(m_left[static_cast<size_t>(i)]), 1e-3f) << i;
    EXPECT_GT(std::fabs(m_left[kStretchRate / 5]), 0.1f);

    // Without stretching the layer plays on no engine.
    Set(Layer::TimestretchActive, 0.0f);
    Start();
    Render(64);
    EXPECT_FALSE(m_voice->UsesTimeStretch());
    EXPECT_EQ(m_voice->GetActiveTimeStretchEngine(), nullptr);
}

// A stretching layer on a normal voice, or on a time-stretch voice without
// engines, plays unstretched: a ramp comes out frame by frame.
TEST_F(StretchedNote, WithoutAnEngineTheNotePlaysUnstretched)
{
    Stretch(1.25);
    for (bool timeStretchVoice : {false, true})
    {
        SCOPED_TRACE(timeStretchVoice);
        // A time-stretch voice at a rate the kit refuses has no engines.
        const int rate = timeStretchVoice ? 4000 : kRate;
        Load(MakeFloatWav("ramp.wav", Ramp(2000, 10000.0f), 1, rate));
        m_voice = VFoundation::MakeRef<TorvaVoice>(timeStretchVoice);
        m_voice->SetOwner(&m_owner);
        m_voice->SetVoiceDelegate(&m_delegate);
        m_voice->SetSampleRate(static_cast<float>(rate));
        m_voice->SetBlockSize(32);
        EXPECT_FALSE(m_voice->PrepareTimeStretch(0));
        EXPECT_FALSE(m_voice->GetTimeStretchEngine(0));
        Start();
        Render(1000);
        EXPECT_FALSE(m_voice->UsesTimeStretch());
        for (int i = 3; i < 1000; ++i) ASSERT_EQ(FrameAt(i), i) << i;
    }
}

// Past the region's start a reversed note reads silence, and stays silent.
TEST_F(StretchedNote, ReversedNoteFallsSilentPastTheRegionStart)
{
    Load(MakeFloatWav("one.wav", Constant(kStretchRate / 10, 0.5f), 1, kStretchRate));
    GetLayer().SetReversed(true);
    for (Layer::LayerTimestretchMode option : {Layer::Default, Layer::Fast})
    {
        SCOPED_TRACE(option);
        Stretch(1.0, option);
        Start();
        Render(kStretchRate / 2);
        EXPECT_GT(std::fabs(m_left[kStretchRate / 20]), 0.2f);
        EXPECT_NEAR(static_cast<double>(SoundingLength()), kStretchRate / 10.0, kStretchRate / 100.0);
        EXPECT_EQ(m_voice->GetVoiceState(), TorvaVoice::kPlaying);
        EXPECT_LE(m_voice->GetPlaybackInfo().m_position, 1.0);
    }
}

// The envelopes run on the stretched clock: a note held for half its region
// lasts twice as long at time factor 2.
TEST_F(StretchedNote, EnvelopesScaleByTheTimeFactor)
{
    Load(MakeFloatWav("one.wav", Constant(kStretchRate * 2, 0.5f), 1, kStretchRate));
    FlatEnvelope();
    // 0.3^4 of a minute: about half a second.
    Set(Layer::AmpEnvHold, 0.3f);
    GetLayer().SetEnvTracksPitch(true);
    int lengths[2] = {};
    for (int k = 0; k < 2; ++k)
    {
        Stretch(k == 0 ? 1.0 : 2.0);
        Start();
        lengths[k] = RenderUntilEnd(2 * kStretchRate);
        EXPECT_EQ(m_voice->GetVoiceState(), TorvaVoice::kKilled);
    }
    EXPECT_NEAR(static_cast<double>(lengths[1]) / lengths[0], 2.0, 0.05) << lengths[0] << " " << lengths[1];
}

// The audio thread's ban on making objects is lifted only inside the
// engine's call: after every sub-block the marker is back.
TEST_F(StretchedNote, ObjectCreationMarkerIsRestoredAfterEveryProcess)
{
    Load(MakeFloatWav("sine.wav", Sine(1000.0, 0.5), 1, kStretchRate));
    Stretch(1.25, Layer::Fast, 2.0);
    void* saved = VFoundation::VObject::GetForbiddenObjectCreationThreadID();
    void* self = VFoundation::VThread::GetCurrentThreadID();
    Start();
    for (int block = 0; block < 200; ++block)
    {
        // Set outside the checked render: the rig's buffers grow in Render.
        VFoundation::VObject::SetForbiddenObjectCreationThreadID(self);
        m_voice->Process(0, 32, nullptr);
        ASSERT_EQ(VFoundation::VObject::GetForbiddenObjectCreationThreadID(), self) << block;
        VFoundation::VObject::SetForbiddenObjectCreationThreadID(saved);
    }
    EXPECT_TRUE(m_voice->UsesTimeStretch());
}

// The kit's audio-thread calls on their own, beyond what a note asks: steady
// state, note starts at other factors (one at a pitch of exactly 1), and the
// factors moved across their range mid-note.
TEST(TimeStretchKitRealtime, CallsNeitherAllocateNorLock)
{
    struct Sine
    {
        long position = 0;
        static long Read(float** channels, long frames, void* user)
        {
            auto& s = *static_cast<Sine*>(user);
            for (long i = 0; i < frames; ++i, ++s.position)
                channels[0][i] = channels[1][i] = 0.5f * static_cast<float>(std::sin(0.13 * s.position));
            return frames;
        }
    };
    for (long code : {kDiracEngineDefault, kDiracEngineFast})
    {
        SCOPED_TRACE(code);
        Sine source;
        DiracHandle e = DiracCreate(code, 2, &Sine::Read, &source, kStretchRate);
        ASSERT_TRUE(e);
        std::vector<float> left(32), right(32);
        float* channels[2] = {left.data(), right.data()};
        DiracSetProperty(kDiracPropertyTimeFactor, e, 1.25);
        DiracSetProperty(kDiracPropertyPitchFactor, e, std::exp2(2.0 / 12.0));
        DiracProcess(channels, 32, e);
        {
            TorvaTest::ScopedRealtimeCheck check("steady state");
            for (int i = 0; i < 3000; ++i) DiracProcess(channels, 32, e);
        }
        const double starts[][2] = {{0.7, 1.0}, {1.0, 1.0}, {3.0, 0.6}, {1.25, 1.5}, {0.25, 1.0}, {0.5, 0.5}};
        for (const auto& factors : starts)
        {
            TorvaTest::ScopedRealtimeCheck check("a note start and its changes");
            DiracReset(e);
            DiracSetProperty(kDiracPropertyTimeFactor, e, factors[0]);
            DiracSetProperty(kDiracPropertyPitchFactor, e, factors[1]);
            for (int i = 0; i < 200; ++i) DiracProcess(channels, 32, e);
            DiracSetProperty(kDiracPropertyTimeFactor, e, 8.0);
            DiracSetProperty(kDiracPropertyPitchFactor, e, 0.5);
            for (int i = 0; i < 100; ++i) DiracProcess(channels, 32, e);
            DiracSetProperty(kDiracPropertyTimeFactor, e, 0.5);
            DiracSetProperty(kDiracPropertyPitchFactor, e, 2.0);
            for (int i = 0; i < 100; ++i) DiracProcess(channels, 32, e);
        }
        DiracDestroy(e);
    }
}
