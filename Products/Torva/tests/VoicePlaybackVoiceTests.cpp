// One voice as a note: its onset, its chunks at the release time, its pitch
// and velocity sums, its modulation vector, filter, random draw and the
// notices it posts through a real message port.

#include "VoicePlaybackTestSupport.h"

#include "Convertor.h"
#include "MessageType.h"
#include "PlaybackMessage.h"
#include "VRandom.h"

#include <gtest/gtest.h>

#include <cfenv>

#include <cmath>

using namespace VoicePlaybackTest;

namespace {

// Reads what the voice rendered into m_left back as positions: where the sound starts, and which
// source frame a sample came from. Both readings need a known source file and an envelope that
// leaves the level alone, so the tests load those before Start and Render.
class VoiceNote : public VoiceRig
{
protected:
    void LoadRamp(int frames)
    {
        Load(MakeFloatWav("ramp.wav", Ramp(frames, 10000.0f)));
        FlatEnvelope();
    }

    // The first sample that sounds.
    int Onset() const
    {
        // An exact compare with zero, so a source whose own first frames are zero would report a
        // late onset. The tests that use this load a constant 1.0. Returns -1 when nothing
        // sounded.
        for (size_t i = 0; i < m_left.size(); ++i)
            if (m_left[i] != 0.0f) return static_cast<int>(i);
        return -1;
    }

    // Undoes the ramp's scale of 10000 frames per unit, so a level of 0.0123 reads as frame 123.
    // Rounding absorbs the float error. The answer is a frame number only at full gain.
    int FrameAt(int i) const { return static_cast<int>(std::lround(m_left[static_cast<size_t>(i)] * 10000.0f)); }
};

// Notices the editor side receives.
struct Notice
{
    uint32_t type;
    int32_t indices[6];
    // True when the message was a PlaybackMessage. The two fields below keep their defaults, false
    // and null, for other classes.
    bool playback;
    bool preview;
    // Not owned. It is compared by address while the test still holds its own reference to the
    // file.
    const AudioFile* file;
};

// One handler for two message classes, so their notices end up in one list in the order they were
// delivered and a test can check the order across classes.
class NoticeCollector : public VMessaging::IMessageHandler
{
public:
    void HandleMessage(VMessaging::Message* message) override
    {
        Notice n{message->GetMessageType(), {}, false, false, nullptr};
        for (int i = 0; i < 6; ++i) n.indices[i] = message->GetMessageIndex(static_cast<unsigned long>(i));
        // The cast tells the two registered classes apart. The preview flag and the file can be
        // read only through PlaybackMessage.
        if (auto* playback = dynamic_cast<PlaybackMessage*>(message))
        {
            n.playback = true;
            n.preview = playback->GetMessageValue(0).ValueAsBool();
            n.file = playback->GetAudioFile();
        }
        notices.push_back(n);
    }
    std::vector<Notice> notices;
};

} // namespace

TEST_F(VoiceNote, OnsetLandsOnTheRoundedOffsetForEverySubBlockLength)
{
    Load(MakeFloatWav("one.wav", Constant(4000, 1.0f)));
    FlatEnvelope();
    Start(0.0);
    Render(64);
    // The onset at offset 0 is the reference. Subtracting it below leaves the offset alone to be
    // tested, whatever fixed lead the voice has before its first audible sample.
    const int base = Onset();
    ASSERT_GE(base, 0);
    // The offsets fall on both sides of block edges. 10.5 rounds away from zero to 11, 31.49 to
    // 31, and 96.5 to 97, which lies beyond three whole blocks of 32, so the wait has to carry
    // over from block to block, and over 97 of them at length 1.
    for (int block : {1, 2, 7, 16, 31, 32})
        for (double offset : {0.0, 10.0, 10.5, 31.49, 45.0, 96.5})
        {
            SCOPED_TRACE(::testing::Message() << "block " << block << " offset " << offset);
            Start(offset);
            Render(256, block);
            EXPECT_EQ(Onset() - base, static_cast<int>(std::round(offset)));
        }
}

TEST_F(VoiceNote, PreDelayInMillisecondsAndInNoteLengths)
{
    Load(MakeFloatWav("one.wav", Constant(30000, 1.0f)));
    FlatEnvelope();
    Start(0.0);
    Render(64);
    const int base = Onset();

    // 1000 v^3 ms: 0.5 gives 125 ms.
    Set(Layer::PreDelay, 0.5f);
    Start(3.0);
    Render(8192, 32);
    // 125 ms is an eighth of a second, hence kRate / 8 samples. The start offset of 3 is added to
    // the pre-delay, not replaced by it.
    EXPECT_EQ(Onset() - base, 3 + kRate / 8);
    // The engine state gives back the normalised setting, not the milliseconds derived from it.
    EXPECT_FLOAT_EQ(m_engine->GetEngineState().GetPadState(0).GetLayerQuellixValue(0, Layer::PreDelay), 0.5f);

    // The flag is static and outlives this test, so it is put back at the end. The checks in
    // between are EXPECTs: an ASSERT that failed would return before the restore and change the
    // unit for later tests.
    const bool saved = Convertor::kConvertorPreDelayIsInMsec;
    Convertor::kConvertorPreDelayIsInMsec = false;
    // h = floor(15 v) picks (division, factor); f x 240000 / (tempo x d) ms.
    const double divisions[15][2] = {{128, 1.5}, {128, 1}, {128, 2 / 3.0}, {64, 1.5}, {64, 1}, {64, 2 / 3.0},
                                     {32, 1.5},  {32, 1},  {32, 2 / 3.0},  {16, 1.5}, {16, 1}, {16, 2 / 3.0},
                                     {8, 1.5},   {8, 1},   {8, 2 / 3.0}};
    m_delegate.m_tempo = 120.0;
    // Starts at 1 because h = 0 means no delay and has no row, which is why the table is read at h
    // - 1.
    for (int h = 1; h <= 15; ++h)
    {
        SCOPED_TRACE(h);
        // The extra half aims at the middle of a step, so float error cannot tip floor into a
        // neighbour: h = 7 gives 7.5 / 15 = 0.5, and 15 x 0.5 = 7.5 floors to 7. For h = 15 the
        // value is just above 1, and floor gives 15 whether or not it is held to 1.
        Set(Layer::PreDelay, (static_cast<float>(h) + 0.5f) / 15.0f);
        Start(0.0);
        // For h = 1 at tempo 120 this is 1.5 x 240000 / (120 x 128) = 23.4375 ms, turned into
        // samples by 0.001 x kRate.
        const double samples = divisions[h - 1][1] * 0.001 * (240000.0 / (120.0 * divisions[h - 1][0])) * kRate;
        // The render grows with the delay, and 64 more samples leave room for the onset itself.
        // Odd h uses blocks of 32 and even h blocks of 7, so long waits are counted down in both.
        Render(static_cast<int>(samples) + 64, h % 2 ? 32 : 7);
        EXPECT_EQ(Onset() - base, static_cast<int>(std::round(samples)));
    }
    Set(Layer::PreDelay, 0.05f); // h = 0: none
    Start(0.0);
    Render(64);
    EXPECT_EQ(Onset(), base);
    Convertor::kConvertorPreDelayIsInMsec = saved;
}

TEST_F(VoiceNote, GatedNoteReleasesAtItsDurationWhereverTheChunkSplits)
{
    struct Case
    {
        int duration, block;
    };
    // Release inside a later sub-block, at a sub-block's end, inside the
    // first one, at once, and with short sub-blocks.
    const Case cases[] = {{100, 32}, {96, 32}, {10, 32}, {0, 32}, {100, 1}, {100, 7}, {45, 16}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "duration " << c.duration << " block " << c.block);
        LoadRamp(5000);
        GetLayer().SetLayerPlaybackMode(Layer::Gated);
        Start(0.0, c.duration);
        Render(400, c.block);
        // The first three samples are left out of the comparison. From there to the release,
        // sample i must be exactly frame i, so a chunk split at the release may neither skip nor
        // repeat a frame.
        for (int i = 3; i < c.duration; ++i) ASSERT_EQ(FrameAt(i), i) << i;
        // A duration under 3 is checked at sample 3 instead, since the ramp is zero or close to it
        // before that and a fall would not show.
        const int at = std::max(c.duration, 3);
        // The released sample must lie below the source by more than float error. For a duration
        // of 100 the source level is 0.01, so anything from 0.009999 up fails.
        EXPECT_LT(m_left[static_cast<size_t>(at)], static_cast<float>(at) / 10000.0f - 1e-6f);
        EXPECT_TRUE(m_voice->IsReleased());
        // The 400 samples rendered also cover the whole release, so the voice has ended by itself.
        EXPECT_EQ(m_voice->GetVoiceState(), TorvaVoice::kKilled);
    }
}

TEST_F(VoiceNote, ReleaseFallsFromTheLevelReachedAndOneShotsIgnoreIt)
{
    Load(MakeFloatWav("one.wav", Constant(30000, 1.0f)));
    FlatEnvelope(0.3f);
    Set(Layer::AmpEnvAttack, 0.3f); // a long attack, cut short by the release
    for (int mode : {Layer::Gated, Layer::Looping})
    {
        SCOPED_TRACE(mode);
        GetLayer().SetLayerPlaybackMode(mode);
        Start(0.0, 1000.0);
        Render(1400);
        // The last sample before the release at 1000. The bounds below show that the attack was
        // still rising there, well short of full level.
        const float reached = m_left[999];
        EXPECT_GT(reached, 0.05f);
        EXPECT_LT(reached, 0.9f);
        EXPECT_LE(m_left[1000], reached);
        // Together with the line above, this pins the first released sample within 5 percent under
        // the level reached. A release that began from full level would jump up here.
        EXPECT_GT(m_left[1000], 0.95f * reached);
        EXPECT_LT(m_left[1399], reached);
    }

    FlatEnvelope();
    GetLayer().SetLayerPlaybackMode(Layer::OneShot);
    Start(0.0, 50.0);
    Render(100);
    // The duration of 50 passed to Start is not taken up: a one-shot has -1 as its release time.
    EXPECT_EQ(m_voice->GetReleaseTime(), -1.0);
    // An explicit release marks the voice as released, yet the level stays at 1.0 over the next
    // 100 samples.
    m_voice->DoStartReleasePhase();
    EXPECT_TRUE(m_voice->IsReleased());
    Render(100);
    for (float v : m_left) ASSERT_FLOAT_EQ(v, 1.0f);
}

TEST_F(VoiceNote, PitchAddsEverySource)
{
    LoadRamp(5000);
    struct Case
    {
        const char* name;
        void (*set)(VoiceNote&);
        double semitones;
    };
    // Normalised settings have their neutral point at 0.5. Coarse, engine, pad and master pitch
    // move 12 semitones per half range, so 1/24 is one semitone; fine tune moves one semitone per
    // half range, so 0.75 is half a semitone.
    const Case cases[] = {
        {"none", [](VoiceNote&) {}, 0.0},
        {"octave", [](VoiceNote& t) { t.Set(Layer::Octave, 0.625f); }, 12.0},
        {"coarse", [](VoiceNote& t) { t.Set(Layer::CoarseTune, 0.5f + 1.0f / 24.0f); }, 1.0},
        {"fine", [](VoiceNote& t) { t.Set(Layer::FineTune, 0.75f); }, 0.5},
        {"engine", [](VoiceNote& t) { t.m_engine->SetParameter(Engine::Pitch, 0.5f + 2.0f / 24.0f, Defines::ActualParameter); }, 2.0},
        {"pad", [](VoiceNote& t) { t.m_engine->GetPadPtr(0)->SetParameter(Pad::Pitch, 0.5f - 3.0f / 24.0f, Defines::ActualParameter); }, -3.0},
        {"master", [](VoiceNote& t) { t.m_delegate.m_masterPitch = 0.5f + 1.0f / 24.0f; }, 1.0},
        // A modulated octave sum is not rounded: 0.25 gives (0.25 + 1) / 2 = 0.625, one octave.
        {"octave modulation", [](VoiceNote& t) {
             t.Set(Layer::Octave, 0.5f, Defines::Macro1);
             t.m_delegate.m_values[Defines::Macro1] = 0.5f;
         }, 12.0},
        {"coarse modulation", [](VoiceNote& t) {
             // The amount 0.25 times the macro's 0.1 gives 0.025, and 0.025 x 12 semitones is the
             // expected 0.3.
             t.Set(Layer::CoarseTune, 0.25f, Defines::Macro1);
             t.m_delegate.m_values[Defines::Macro1] = 0.1f;
         }, 0.3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.set(*this);
        Start();
        Render(32);
        // Equal temperament: 12 semitones read the file at 2.0 frames per sample, and -3 at about
        // 0.841. The value is read after a render, once the voice has worked out its pitch.
        EXPECT_NEAR(m_voice->GetPlaybackInfo().m_increment, std::exp2(c.semitones / 12.0), 1e-6);
        // Back to neutral for the next case.
        SetUp();
        // The rebuilt rig needs its file again. After the last case this also leaves a neutral
        // voice for the live note below.
        LoadRamp(5000);
    }

    // A live note adds its own pitch.
    m_voice->Initialize(m_step, &GetLayer(), GetLayer().GetAudioFilePtr(), 0.0, 0.25, 0, 0, 0, -1, 0, true, 100, 1e9,
                        0.0);
    Render(32);
    EXPECT_NEAR(m_voice->GetPlaybackInfo().m_increment, std::exp2(0.25 / 12.0), 1e-6);
}

// The pitch sum is kept while its inputs stay, the rounding among them: a
// note that changes rounding mid-way reads at the step a note played under
// that rounding from the start reads at.
TEST_F(VoiceNote, PitchSumIsTakenAgainUnderANewRounding)
{
    LoadRamp(5000);
    Set(Layer::CoarseTune, 0.5f + 3.0f / 24.0f);
    Set(Layer::FineTune, 0.61f);
    const int saved = std::fegetround();
    // Starts a note under one rounding mode, switches after 32 samples and returns the step in use
    // at the end. The saved mode is back before it returns, so the checks do not run under a
    // changed one.
    const auto increment = [&](int first, int second) {
        std::fesetround(first);
        Start();
        Render(32);
        std::fesetround(second);
        Render(32);
        std::fesetround(saved);
        return m_voice->GetPlaybackInfo().m_increment;
    };
    const double nearest = increment(FE_TONEAREST, FE_TONEAREST);
    // Guards against an empty pass. If the modes all gave the same increment, the equalities below
    // would hold even for a voice that never took the sum again.
    bool anyDiffers = false;
    for (const int rounding : {FE_DOWNWARD, FE_UPWARD, FE_TOWARDZERO})
    {
        SCOPED_TRACE(rounding);
        const double throughout = increment(rounding, rounding);
        anyDiffers = anyDiffers || throughout != nearest;
        // Compared exactly, because the modes differ only in the last bits and a tolerance would
        // hide a kept, outdated sum. Both directions are tried: leaving nearest and coming back to
        // it.
        EXPECT_EQ(increment(FE_TONEAREST, rounding), throughout);
        EXPECT_EQ(increment(rounding, FE_TONEAREST), nearest);
    }
    EXPECT_TRUE(anyDiffers) << "the pitch chosen shows no rounding";
}

TEST_F(VoiceNote, VelocityGoesThroughThePadsAmount)
{
    LoadRamp(5000);
    struct Case
    {
        float amount;
        bool live;
        int velocity;
        int expected;
    };
    const Case cases[] = {
        {0.0f, true, 64, 127},   // no amount: always full
        {1.0f, true, 64, 64},    // 64 / 127 all the way
        {0.5f, true, 64, 96},    // 0.5 x 64/127 + 0.5 = 95.5 / 127, to the nearest
        {1.0f, false, 30, 127},  // a pattern note without a track plays at 1.0
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.amount << " " << c.velocity);
        m_engine->GetPadPtr(0)->SetParameter(Pad::V2A, c.amount, Defines::ActualParameter);
        Start(0.0, 1e9, c.velocity, c.live);
        Render(32);
        EXPECT_EQ(m_voice->GetVelocity(), c.expected);
        // The factor is 1 / 127, so the gain follows the rounded velocity: 96 gives about 0.756,
        // not the 0.752 of the unrounded 95.5.
        EXPECT_FLOAT_EQ(m_voice->GetOutputGain(), static_cast<float>(c.expected) * 0.007874016f);
    }
    // With the whole amount every live velocity plays and echoes as itself,
    // and the quietest is heard.
    m_engine->GetPadPtr(0)->SetParameter(Pad::V2A, 1.0f, Defines::ActualParameter);
    for (int v = 1; v <= 127; ++v)
    {
        // Emptied for each velocity, so that entry 0 below is the note-on of this start and not of
        // an earlier one.
        m_delegate.m_midi.clear();
        m_delegate.m_noteOffs.clear();
        Start(0.0, 1e9, v, true);
        Render(32);
        ASSERT_EQ(m_voice->GetVelocity(), v);
        ASSERT_FALSE(m_delegate.m_midi.empty());
        EXPECT_EQ(m_delegate.m_midi[0].kind, FakeVoiceDelegate::MIDIEvent::kNoteOn);
        EXPECT_EQ(m_delegate.m_midi[0].c, static_cast<unsigned>(v)) << "MIDI out";
        if (v == 1)
        {
            // Passes when at least one sample is not zero. At velocity 1 the gain is only 1 / 127,
            // so no particular level is asked for.
            EXPECT_NE(std::count(m_left.begin(), m_left.end(), 0.0f), static_cast<std::ptrdiff_t>(m_left.size()))
                << "velocity 1 is heard";
        }
    }
    // A voice the manager mutes renders silence.
    m_owner.m_mayPlay = false;
    Start();
    Render(64);
    for (float v : m_left) ASSERT_EQ(v, 0.0f);
}

TEST_F(VoiceNote, ModulationVectorTakesTheVoicesOwnColumnsAndTheMainObjectsRest)
{
    LoadRamp(5000);
    for (int c = Defines::Random; c < Defines::kNumberOfQuellixSources; ++c)
    {
        // Each column gets its own value, so a column read from the wrong place shows up. With
        // gain 2 and this subtractor, column c must come out as 0.02c - 0.001c = 0.019c.
        m_delegate.m_values[c] = 0.01f * static_cast<float>(c);
        m_delegate.m_gains[c] = 2.0f;
        m_delegate.m_subtractors[c] = 0.001f * static_cast<float>(c);
    }
    m_engine->GetPadPtr(0)->SetParameter(Pad::V2A, 1.0f, Defines::ActualParameter);
    for (bool closes : {false, true})
    {
        SCOPED_TRACE(closes);
        m_voice->SetClosesItsLayer(closes);
        // Markers, set again for each pass. No normalised velocity is -1, so finding it afterwards
        // proves that the voice wrote nothing back.
        m_delegate.m_values[Defines::Velocity] = -1.0f;
        m_delegate.m_values[Defines::Random] = 0.04f;
        Start(0.0, 1e9, 64, true);
        Render(32);
        const float* raw = m_voice->GetRawModulation();
        const float* computed = m_voice->GetComputedModulation();
        EXPECT_EQ(raw[Defines::ActualParameter], 1.0f);
        EXPECT_EQ(computed[Defines::ActualParameter], 1.0f);
        EXPECT_FLOAT_EQ(raw[Defines::AmpEnvelope], 1.0f); // the envelope's maximum over the chunk
        EXPECT_EQ(raw[Defines::FreeEnvelope], 0.0f);      // not needed: not run
        EXPECT_FLOAT_EQ(raw[Defines::Velocity], 64.0f / 127.0f);
        for (int c = Defines::Slot1; c < Defines::kNumberOfQuellixSources; ++c)
        {
            EXPECT_FLOAT_EQ(raw[c], 0.01f * static_cast<float>(c));
            EXPECT_FLOAT_EQ(computed[c], 0.02f * static_cast<float>(c) - 0.001f * static_cast<float>(c));
        }
        // Only the voice that closes its layer group writes its draw back.
        if (closes)
        {
            EXPECT_FLOAT_EQ(m_delegate.m_values[Defines::Velocity], 64.0f / 127.0f);
            EXPECT_NE(m_delegate.m_values[Defines::Random], 0.04f);
            EXPECT_GE(m_delegate.m_values[Defines::Random], 0.0f);
            EXPECT_LT(m_delegate.m_values[Defines::Random], 1.0f);
            // The main object's array has two halves: the raw values, then the computed ones from
            // kNumberOfQuellixSources on. The closing voice writes its velocity into both.
            EXPECT_FLOAT_EQ(m_delegate.m_values[Defines::kNumberOfQuellixSources + Defines::Velocity], 64.0f / 127.0f);
            EXPECT_EQ(raw[Defines::Random], m_delegate.m_values[Defines::Random]);
        }
        else
        {
            EXPECT_EQ(m_delegate.m_values[Defines::Velocity], -1.0f);
            EXPECT_EQ(m_delegate.m_values[Defines::Random], 0.04f);
        }
    }
}

TEST_F(VoiceNote, FreeEnvelopeRunsOnlyWhenSomethingFollowsIt)
{
    LoadRamp(5000);
    Start();
    Render(32);
    EXPECT_FALSE(m_voice->IsFreeEnvelopeNeeded());
    // An amount in the envelope's column is enough to make it needed; this test does not switch
    // the filter on.
    Set(Layer::FilterCutoff, 0.5f, Defines::FreeEnvelope);
    Set(Layer::FreeEnvSustain, 1.0f);
    Start();
    Render(32);
    EXPECT_TRUE(m_voice->IsFreeEnvelopeNeeded());
    EXPECT_GT(m_voice->GetRawModulation()[Defines::FreeEnvelope], 0.0f);
}

TEST_F(VoiceNote, FilterRunsOnlyWhenActiveAndAMonoFileStaysCentred)
{
    std::vector<float> nyquist(8000);
    // The sign flips at each sample, the highest frequency the rate can hold, so a low cutoff
    // removes nearly all of it.
    for (size_t i = 0; i < nyquist.size(); ++i) nyquist[i] = i % 2 ? 0.5f : -0.5f;
    Load(MakeFloatWav("nyquist.wav", nyquist));
    FlatEnvelope();
    Set(Layer::FilterCutoff, 0.1f);
    // Skips the first 256 samples, where the onset and the filter settle. The other 768 at 0.5
    // squared sum to 192 when unfiltered, hence the floor of 100 below.
    const auto energy = [this] {
        double sum = 0.0;
        for (size_t i = 256; i < 1024; ++i) sum += m_left[i] * m_left[i];
        return sum;
    };
    // The switch is a normalised value: 0.4 still counts as off and 1.0 as on. The low cutoff is
    // already set, so it must have no effect here.
    Set(Layer::FilterActive, 0.4f);
    Start();
    Render(1024);
    const double open = energy();
    EXPECT_GT(open, 100.0);
    Set(Layer::FilterActive, 1.0f);
    Start();
    Render(1024);
    EXPECT_LT(energy(), 0.1 * open);
    // Exact equality: the filter must treat both sides alike, or a mono file would drift off
    // centre.
    for (size_t i = 0; i < m_left.size(); ++i) ASSERT_EQ(m_left[i], m_right[i]) << i;
}

TEST_F(VoiceNote, AFixedSeedRepeatsTheRenderAndClockSeedsDiffer)
{
    LoadRamp(20000);
    // The random draw moves the pitch, so it shows in the sound.
    Set(Layer::CoarseTune, 0.5f, Defines::Random);
    const auto render = [this] {
        // A new voice for each render, so no random state carries over from the one before. It has
        // to be given its owner, delegate, rate and block size again before Start.
        m_voice = VFoundation::MakeRef<TorvaVoice>();
        m_voice->SetOwner(&m_owner);
        m_voice->SetVoiceDelegate(&m_delegate);
        m_voice->SetSampleRate(static_cast<float>(kRate));
        m_voice->SetBlockSize(32);
        // Only a closing voice writes its draw to the delegate, and that is where the pair below
        // reads it. The pair copies m_left, which the next render overwrites.
        m_voice->SetClosesItsLayer(true);
        Start();
        Render(512);
        return std::make_pair(m_left, m_delegate.m_values[Defines::Random]);
    };
    VFoundation::VSeedSource::FixBaseSeed(4242);
    const auto first = render();
    // Fixed again so that the second voice starts from the same base as the first.
    VFoundation::VSeedSource::FixBaseSeed(4242);
    const auto second = render();
    // The seed source is shared state, so this also keeps the fixed base from reaching later
    // tests.
    VFoundation::VSeedSource::UseClock();
    const auto third = render();
    const auto fourth = render();
    EXPECT_EQ(first.second, second.second);
    EXPECT_EQ(first.first, second.first);
    EXPECT_NE(third.second, fourth.second);
    EXPECT_NE(third.first, fourth.first);
}

TEST_F(VoiceNote, NoticesGoThroughTheMessagePort)
{
    IVoiceDelegate::Port port(64);
    port.RegisterMessageOfType(PlaybackMessage::TheClass(), 16);
    NoticeCollector collector;
    port.RegisterHandler(VMessaging::TMessage<6, 3>::TheClass(), &collector, port.EditorHandlers());
    port.RegisterHandler(PlaybackMessage::TheClass(), &collector, port.EditorHandlers());
    port.editorMessagingEnabled = true;
    m_delegate.m_port = &port;
    VFoundation::VObjectRef<AudioFile> file = Load(MakeFloatWav("ramp.wav", Ramp(5000, 10000.0f)));
    FlatEnvelope();

    struct Case
    {
        int currentEngine, currentPad;
        bool started, playback;
    };
    // The voice plays pad 0 of engine 0. With another pad current the start notice still goes out
    // but the playback notices do not; with another engine current nothing is posted.
    const Case cases[] = {{0, 0, true, true}, {0, 5, true, false}, {3, 0, false, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.currentEngine << " " << c.currentPad);
        collector.notices.clear();
        m_delegate.m_currentEngine = c.currentEngine;
        m_delegate.m_currentPad = c.currentPad;
        m_voice->Initialize(m_step, &GetLayer(), file.get(), 0.0, 0.0, 0, 0, 0, 7, 2, false, 127, 1e9, 0.0);
        Render(32);
        {
            // The check covers only the voice's own call, as it would run on the audio thread.
            // Delivery to the collector, which grows a vector, stays outside it.
            TorvaTest::ScopedRealtimeCheck check("TorvaVoice::NotifyEditorOfVoiceStopped");
            m_voice->NotifyEditorOfVoiceStopped();
        }
        // Notices wait in the port until this call, which runs the collector on this thread.
        port.ProcessEditorMessages();
        size_t k = 0;
        if (c.started)
        {
            ASSERT_GT(collector.notices.size(), k);
            EXPECT_EQ(collector.notices[k].type, MessageType::e_voiceStarted);
            // Index 3 is the 2 and index 5 the 7 passed to Initialize above.
            const int32_t expected[6] = {0, 0, 0, 2, 0, 7};
            for (int i = 0; i < 6; ++i) EXPECT_EQ(collector.notices[k].indices[i], expected[i]);
            ++k;
        }
        if (c.playback)
        {
            ASSERT_EQ(collector.notices.size(), k + 2);
            EXPECT_EQ(collector.notices[k].type, MessageType::e_updateAudioPlaybackStarted);
            EXPECT_TRUE(collector.notices[k].playback);
            EXPECT_FALSE(collector.notices[k].preview);
            EXPECT_EQ(collector.notices[k].file, file.get());
            EXPECT_EQ(collector.notices[k + 1].type, MessageType::e_updateAudioPlaybackStopped);
            k += 2;
        }
        // k has counted the notices expected so far, so this also rejects extra ones, such as a
        // playback notice for a pad that is not current.
        EXPECT_EQ(collector.notices.size(), k);
    }

    // The preview voice posts whatever pad is current.
    collector.notices.clear();
    // The engine that silenced the rig's voice in the last case, so a notice here can only come
    // from the preview rule.
    m_delegate.m_currentEngine = 3;
    TorvaVoice preview(false, true);
    preview.SetOwner(&m_owner);
    preview.SetVoiceDelegate(&m_delegate);
    preview.SetSampleRate(static_cast<float>(kRate));
    preview.SetBlockSize(32);
    preview.SetPreviewMarkers(AudioFileMarkers(0, 5000));
    // A preview has no layer. The part of the file it plays comes from the markers set above.
    preview.Initialize(m_step, nullptr, file.get(), 0.0, 0.0, 0, 0, 0, -1, 0, false, 127, 0.0, 0.0);
    {
        TorvaTest::ScopedRealtimeCheck check("preview voice");
        preview.Process(0, 32, nullptr);
    }
    port.ProcessEditorMessages();
    ASSERT_EQ(collector.notices.size(), 1u);
    EXPECT_EQ(collector.notices[0].type, MessageType::e_updateAudioPlaybackStarted);
    EXPECT_TRUE(collector.notices[0].preview);
    // It plays into the master input pair.
    EXPECT_NE(m_delegate.m_buffers[13][20], 0.0f);
    // The port is local to this test while the delegate belongs to the fixture, so the pointer
    // must not outlive it.
    m_delegate.m_port = nullptr;
}

TEST_F(VoiceNote, OnlyTheNewestVoiceOfALayerStoresItsPlayPosition)
{
    VFoundation::VObjectRef<AudioFile> file = Load(MakeFloatWav("ramp.wav", Ramp(5000, 10000.0f)));
    FlatEnvelope();
    Start();
    Render(64);
    m_voice->NotifyEditorOfVoicePosition();
    // -2 is the pad number an untouched position holds, so it stands for "nothing stored" here and
    // at the end.
    EXPECT_EQ(m_owner.m_padPosition.pad, -2); // not the newest: nothing stored
    m_owner.m_newest = m_voice.get();
    {
        TorvaTest::ScopedRealtimeCheck check("TorvaVoice::NotifyEditorOfVoicePosition");
        m_voice->NotifyEditorOfVoicePosition();
    }
    EXPECT_EQ(m_owner.m_padPosition.pad, 0);
    EXPECT_EQ(m_owner.m_padPosition.layer, 0);
    // At neutral pitch the file is read one frame per sample, so 64 samples rendered put the
    // position at frame 64.
    EXPECT_DOUBLE_EQ(m_owner.m_padPosition.position, 64.0);
    EXPECT_EQ(m_owner.m_padPosition.buffer, file->GetAudioBuffer().get());
    m_voice->NotifyEditorOfVoiceStopped();
    // Stopping clears the stored buffer pointer, so the position no longer refers to the file's
    // audio.
    EXPECT_EQ(m_owner.m_padPosition.buffer, nullptr);
    // Another engine is shown: nothing is stored.
    m_owner.m_padPosition = {};
    m_delegate.m_currentEngine = 2;
    m_voice->NotifyEditorOfVoicePosition();
    EXPECT_EQ(m_owner.m_padPosition.pad, -2);
}
