// The layer object over real sample files: regions, modes, the derived hold,
// tempo tuning, and what copy, exchange, move and reset take and leave.
#include "AudioFile.h"
#include "Layer.h"
#include "LayerTestSupport.h"
#include "ScopedRealtimeCheck.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using VFoundation::SString;
using VFoundation::VObjectRef;

namespace {

// Google Test builds a new fixture for each test, so every test starts with its own manager. Files
// and layers held by locals in a test body are released before the manager goes, because the body
// ends before the fixture is destroyed.
class LayerObject : public LayerTest::AudioTest
{
protected:
    VObjectRef<AudioFile> Load(const std::string& path)
    {
        // EXPECT is used because ASSERT needs a function returning void. A failed load is
        // therefore recorded with the loader's text, and the caller still gets the empty reference
        // back.
        std::string error;
        VObjectRef<AudioFile> file = m_manager.LoadSample(SString(path), true, false, error);
        EXPECT_TRUE(file) << error;
        return file;
    }
    VObjectRef<Layer> NewLayer(unsigned layerIndex = 0)
    {
        // Only the third argument varies. The tests read it back from the layer and from its
        // effect chain to see that identity survives copies, swaps and resets.
        return VFoundation::MakeRef<Layer>(1, 2, layerIndex, nullptr, nullptr);
    }

    AudioFileManager m_manager;
};

// Reads the base column of a parameter row. Modulation depths such as Velocity or Slot7 sit in
// other columns of the same row and are checked separately.
float Base(const Layer& layer, Layer::LayerParameters p)
{
    return layer.GetLayerParameter(p, Defines::ActualParameter);
}

} // namespace

// Pins the state that IsReset, further down, compares against in part: a changed default here has
// to be followed there as well.
TEST_F(LayerObject, NewLayersModesAndTheirNames)
{
    VObjectRef<Layer> layer = NewLayer(3);
    EXPECT_EQ(layer->GetLayerCutMode(), Layer::BySelf);
    EXPECT_EQ(layer->GetLayerPlaybackMode(), Layer::OneShot);
    EXPECT_EQ(layer->GetLayerSynthesisMode(), Layer::Sampler);
    EXPECT_EQ(layer->GetPhasePosition(), 1.0f);
    EXPECT_FALSE(layer->IsReversed());
    EXPECT_TRUE(layer->GetEnvTracksPitch());
    EXPECT_TRUE(layer->IsNameDefault());
    EXPECT_FALSE(layer->IsWaveformValid());
    // -1 lies outside the 0 to 1 range that a derived hold falls in, so later tests can tell "not
    // derived" from a derived hold of 0.
    EXPECT_EQ(Base(*layer, Layer::AmpEnvHold), -1.0f);
    EXPECT_EQ(Base(*layer, Layer::FreeEnvHold), -1.0f);
    EXPECT_EQ(layer->GetStartEndMarkers(), AudioFileMarkers(0, 0));
    EXPECT_EQ(layer->GetLoopMarkers(), AudioFileMarkers(0, 0));
    EXPECT_EQ(layer->GetVelocitySplit().GetHighestVelocityValue(), 127u);
    EXPECT_EQ(layer->GetEffectChain().GetLayerIndex(), 3);
    EXPECT_FALSE(Layer::TheClass()->NewInstance()) << "a layer is only made by its constructor";

    // The lookups match the shown text exactly, including case. Text that matches nothing, such as
    // the enumerator's own spelling "BySelf", "self" or an empty string, gives that enum's
    // kNumberOf value instead of an error.
    struct Name
    {
        // Since C++17 noexcept is part of a function pointer's type, so this table also stops
        // compiling if one of the lookups loses it.
        int (*lookup)(const std::string&) noexcept;
        const char* text;
        int value;
    } names[] = {
        {&Layer::StringToLayerCutMode, "Self", Layer::BySelf},
        {&Layer::StringToLayerCutMode, "BySelf", Layer::kNumberOfCutModes},
        {&Layer::StringToLayerCutMode, "Self + Other", Layer::ByOtherPadsAndSelf},
        {&Layer::StringToLayerCutMode, "Global group 8", Layer::ByGlobalGroup8},
        {&Layer::StringToLayerCutMode, "self", Layer::kNumberOfCutModes},
        {&Layer::StringToLayerPlaybackMode, "One shot", Layer::OneShot},
        {&Layer::StringToLayerPlaybackMode, "Length bound", Layer::OneShotLengthBound},
        {&Layer::StringToLayerPlaybackMode, "Looping", Layer::Looping},
        {&Layer::StringToLayerPlaybackMode, "OneShot", Layer::kNumberOfPlaybackModes},
        {&Layer::StringToLayerSynthesisMode, "VintageSampler", Layer::VintageSampler},
        {&Layer::StringToLayerSynthesisMode, "", Layer::kNumberOfSynthesisModes},
        {&Layer::StringToLayerTimestretchMode, "Fast", Layer::Fast},
    };
    for (const Name& n : names) EXPECT_EQ(n.lookup(n.text), n.value) << n.text;
    EXPECT_EQ(Layer::ToString(Layer::ByPad), "Pad");
    EXPECT_EQ(Layer::ToString(Layer::Gated), "Gated");

    LayerVelocitySplit& split = layer->GetVelocitySplit();
    // 128 is one past the top velocity. The split has to hold it as 127, and 127 itself must still
    // count as inside.
    split.Initialize(0, 0, 128, 128);
    EXPECT_EQ(split.GetHighTurnOverVelocityValue(), 127u);
    EXPECT_TRUE(split.IsVelocityInsideSplit(127));
}

TEST_F(LayerObject, AudioFileRegionsAndTheirNormalForm)
{
    VObjectRef<AudioFile> short1000 = Load(LayerTest::MakeSine("Short Hit.wav", "1000s"));
    // The sampler chunk holds a real loop, 200 to 699, so that the check below can tell the
    // whole-file markers from markers taken out of the chunk.
    VObjectRef<AudioFile> looped = Load(LayerTest::MakeWavWithLoop("Looped.wav", 1000, 200, 699));
    VObjectRef<Layer> layer = NewLayer();
    layer->SetAudioFile(short1000, true);
    EXPECT_TRUE(layer->IsWaveformValid());
    // The two regions end differently for the same 1000 frames: the start/end region stops at the
    // last frame, 999, and the loop one past it, 1000.
    EXPECT_EQ(layer->GetStartEndMarkers(), AudioFileMarkers(0, 999));
    EXPECT_EQ(layer->GetLoopMarkers(), AudioFileMarkers(0, 1000));
    EXPECT_STREQ(layer->GetName().CString(), "Short Hit");
    layer->SetAudioFile(looped, true);
    EXPECT_EQ(layer->GetLoopMarkers(), AudioFileMarkers(0, 1000)) << "the file's own markers: all of it";
    EXPECT_STREQ(layer->GetName().CString(), "Looped");
    // A loop unlike the default has to be in place first, otherwise the next call with false could
    // reset the markers without the test noticing.
    layer->GetLoopMarkers().Initialize(200, 700);
    layer->SetAudioFile(short1000, false);
    EXPECT_EQ(layer->GetAudioFilePtr(), short1000.get());
    EXPECT_EQ(layer->GetLoopMarkers(), AudioFileMarkers(200, 700)) << "only the reference changes";
    EXPECT_STREQ(layer->GetName().CString(), "Looped");

    // The first four numbers go in and the last four are expected. First row: 500..100 is put in
    // order as 100..500. The loop 480..490 has 10 frames and grows to 16, giving 480..496, which
    // still fits. In the sixth row 995 + 16 would be 1011, so the loop slides back to 984..1000.
    // In the fifth the region has only 10 frames, so the loop takes all of it.
    struct Case
    {
        bool withFile;
        // Unsigned 32-bit points matter for the last two rows: read as signed numbers, 0x80000000
        // and 4000000000 would be negative and sort before 0 instead of past the end.
        uint32_t s, e, ls, le;
        uint32_t start, end, loopStart, loopEnd;
    } cases[] = {
        {true, 500, 100, 480, 490, 100, 500, 480, 496},   // ordered; a loop of at least 16
        {true, 0, 2000, 0, 0, 0, 1000, 0, 16},            // bounded by the file
        {true, 0, 1000, 1500, 1200, 0, 1000, 0, 1000},    // a loop past the end becomes the region
        {true, 100, 600, 50, 300, 100, 600, 100, 300},    // the loop starts inside the region
        {true, 990, 1000, 995, 999, 990, 1000, 990, 1000}, // never past the end: the whole short region
        {true, 0, 1000, 995, 998, 0, 1000, 984, 1000},    // 16 frames, moved back into the file
        {false, 0, 2000, 10, 5, 0, 2000, 5, 21},          // without a file, no bound
        {true, 0x80000000u, 10, 0, 0, 10, 1000, 10, 1000}, // a point past 2^31 lies past the end
        {true, 0, 4000000000u, 4000000000u, 5, 0, 1000, 5, 1000}, // as an older kit stores "to the end"
    };
    for (const Case& c : cases)
    {
        // A new layer per row keeps one row's markers from reaching the next. Passing false to
        // SetAudioFile attaches the file for its length without touching the name or markers.
        VObjectRef<Layer> l = NewLayer();
        if (c.withFile) l->SetAudioFile(short1000, false);
        l->GetStartEndMarkers().Initialize(c.s, c.e);
        l->GetLoopMarkers().Initialize(c.ls, c.le);
        // The normal form is expected after this call. The region has to be settled before the
        // loop, since the loop is fitted into it.
        l->UpdateAllAudioMarkers();
        EXPECT_EQ(l->GetStartEndMarkers(), AudioFileMarkers(c.start, c.end)) << c.s << ".." << c.e;
        // The length is checked apart from the two points, so it has to follow when ordering or
        // bounding moves either of them.
        EXPECT_EQ(l->GetStartEndMarkers().GetSampleLength(), c.end - c.start);
        EXPECT_EQ(l->GetLoopMarkers(), AudioFileMarkers(c.loopStart, c.loopEnd)) << c.ls << ".." << c.le;
    }

    layer->ClearAudioFile();
    EXPECT_FALSE(layer->IsWaveformValid());
    EXPECT_STREQ(layer->GetName().CString(), "Looped") << "clearing drops the reference only";
}

TEST_F(LayerObject, PolarityPlaybackModeAndTheDerivedHold)
{
    VObjectRef<Layer> layer = NewLayer();
    // Only exactly -1 inverts. Everything else falls back to 1, even -0.5, so the value is not
    // rounded to the nearer polarity.
    for (const auto& [given, kept] : {std::pair{0.3f, 1.0f}, {-1.0f, -1.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}, {-0.5f, 1.0f}})
    {
        layer->SetPhasePosition(given);
        EXPECT_EQ(layer->GetPhasePosition(), kept) << given;
    }

    VObjectRef<AudioFile> twoSeconds = Load(LayerTest::MakeSine("two.wav", "2"));
    // Turns seconds into the stored hold value, where 1 stands for 60 seconds on a fourth-power
    // curve. Two seconds give (2 / 60)^0.25, about 0.427, and one second about 0.359.
    const auto hold = [](double seconds) { return static_cast<float>(std::pow(seconds / 60.0, 0.25)); };
    // The hold is what remains of the sound after the other stages, each a stored value to the
    // fourth power times its longest time: 10 s for attack and decay, 15 s for release. With
    // attack 0.5 that is 0.0625 * 10 = 0.625 s, leaving about 1.375 s and a hold near 0.389. A
    // full release of 15 s exceeds the 2 s sound, and the hold stops at 0 instead of going
    // negative.
    struct Case
    {
        const char* what;
        void (*set)(Layer&);
        bool accountForPitch;
        float amp;
    } cases[] = {
        {"defaults", [](Layer&) {}, false, hold(2.0 - std::pow(0.001, 4) * 15.0)},
        {"an octave up, pitch ignored", [](Layer& l) { l.SetLayerParameter(Layer::CoarseTune, 1.0f, Defines::ActualParameter); },
         false, hold(2.0 - std::pow(0.001, 4) * 15.0)},
        {"an octave up", [](Layer& l) { l.SetLayerParameter(Layer::CoarseTune, 1.0f, Defines::ActualParameter); }, true,
         hold(1.0 - std::pow(0.001, 4) * 15.0)},
        {"stretched: pitch does not shorten it",
         [](Layer& l) {
             // A coarse tune of 1 is 12 semitones up, which plays the 2 s in 1 s. With time
             // stretching on, the length no longer depends on pitch, so the full 2 s count again.
             l.SetLayerParameter(Layer::CoarseTune, 1.0f, Defines::ActualParameter);
             l.SetLayerParameter(Layer::TimestretchActive, 1.0f, Defines::ActualParameter);
         },
         true, hold(2.0 - std::pow(0.001, 4) * 15.0)},
        {"decay counts once the sustain is below 1",
         [](Layer& l) {
             // At full sustain the decay stage changes nothing and is left out of the sum.
             // Lowering the sustain is what brings the decay term into this row.
             l.SetLayerParameter(Layer::AmpEnvSustain, 0.5f, Defines::ActualParameter);
             l.SetLayerParameter(Layer::AmpEnvAttack, 0.5f, Defines::ActualParameter);
         },
         false, hold(2.0 - 0.0625 * 10.0 - std::pow(0.02, 4) * 10.0 - std::pow(0.001, 4) * 15.0)},
        {"envelope longer than the sound",
         [](Layer& l) { l.SetLayerParameter(Layer::AmpEnvRelease, 1.0f, Defines::ActualParameter); }, false, 0.0f},
    };
    for (const Case& c : cases)
    {
        VObjectRef<Layer> l = NewLayer();
        l->SetAudioFile(twoSeconds, true);
        // Sets exactly 2 s at 44100 Hz. The default region ends one frame earlier, at 88199, and
        // that frame alone would shift the hold by about 1.2e-6, more than the tolerance below.
        l->GetStartEndMarkers().Initialize(0, 88200);
        c.set(*l);
        // The second flag asks for the amp hold and the third for the free one. With the third
        // false, the free hold must keep its -1.
        l->ResetHoldTime(c.accountForPitch, true, false);
        EXPECT_NEAR(Base(*l, Layer::AmpEnvHold), c.amp, 1e-6f) << c.what;
        EXPECT_EQ(Base(*l, Layer::FreeEnvHold), -1.0f) << c.what;
    }

    // No audio: the holds stay; length-bound: both 1, depths gone.
    VObjectRef<Layer> bound = NewLayer();
    // Both holds are asked for, yet without audio there is no length to derive them from, so they
    // keep their old values.
    bound->ResetHoldTime(true, true, true);
    EXPECT_EQ(Base(*bound, Layer::AmpEnvHold), -1.0f);
    // Depths are set on both hold rows and on the decay row, so that the switch to length-bound
    // can be seen to clear the hold rows alone.
    bound->SetLayerParameter(Layer::AmpEnvHold, 0.4f, Defines::Velocity);
    bound->SetLayerParameter(Layer::FreeEnvHold, -0.4f, Defines::Slot2);
    bound->SetLayerParameter(Layer::AmpEnvDecay, 0.4f, Defines::Velocity);
    bound->SetLayerPlaybackMode(Layer::OneShotLengthBound);
    EXPECT_EQ(Base(*bound, Layer::AmpEnvHold), 1.0f);
    EXPECT_EQ(Base(*bound, Layer::FreeEnvHold), 1.0f);
    EXPECT_EQ(bound->GetLayerParameterModulationBitField(Layer::AmpEnvHold), 0u);
    EXPECT_EQ(bound->GetLayerParameterModulationBitField(Layer::FreeEnvHold), 0u);
    EXPECT_EQ(bound->GetLayerParameter(Layer::AmpEnvDecay, Defines::Velocity), 0.4f) << "other rows keep theirs";
    // A hold of 0.2 and a file with a length are given on purpose. In length-bound mode the reset
    // must still give 1, not the derived value of about 0.427.
    bound->SetLayerParameter(Layer::AmpEnvHold, 0.2f, Defines::ActualParameter);
    bound->SetAudioFile(twoSeconds, true);
    bound->ResetHoldTime(false, true, false);
    EXPECT_EQ(Base(*bound, Layer::AmpEnvHold), 1.0f);
    bound->SetLayerPlaybackMode(7);
    EXPECT_EQ(bound->GetLayerPlaybackMode(), Layer::OneShotLengthBound) << "no such mode";
}

TEST_F(LayerObject, TuningToATempo)
{
    VObjectRef<AudioFile> twoSeconds = Load(LayerTest::MakeSine("beat.wav", "2"));
    const double ratioSemitones = 12.0 * std::log2(1.2); // 3.156
    // The tempo tuned from is the user's analysis if it is not 0, then the master's, then a guess
    // from the length. In the second row 100 wins over 60, giving 3.156 semitones where 60 would
    // give 12. With both at 0, 2 s taken as 4 beats is 120 BPM, and a request for 90 tunes down by
    // about 4.98 semitones.
    struct Case
    {
        float user, master, requested;
        bool changes;
        double semitones;
    } cases[] = {
        {0.0f, 100.0f, 120.0f, true, ratioSemitones},
        {100.0f, 60.0f, 120.0f, true, ratioSemitones}, // the user's analysis first
        {0.0f, 120.0f, 120.0f, false, 0.0},            // already there
        {0.0f, 0.0f, 90.0f, true, 12.0 * std::log2(90.0 / 120.0)}, // guessed: 2 s is 4 beats at 120
        {0.0f, 100.0f, 0.0f, false, 0.0},
        {0.0f, 100.0f, 1000.0f, true, 12.0 * std::log2(10.0)}, // beyond the coarse range
    };
    for (const Case& c : cases)
    {
        twoSeconds->SetSliceAnalysisBPMs(c.user, c.master);
        VObjectRef<Layer> layer = NewLayer();
        layer->SetAudioFile(twoSeconds, false);
        // The region gives the length that the guessed tempo rests on, so it is set to exactly 2
        // s. SetAudioFile with false leaves it empty.
        layer->GetStartEndMarkers().Initialize(0, 88200);
        // 0.25 is neither the default 0.5 nor a result of the table. Rows without a change must
        // keep it, and the other rows show that tuning replaces the old pitch rather than adding
        // to it.
        layer->SetLayerParameter(Layer::CoarseTune, 0.25f, Defines::ActualParameter);
        layer->TuneToBPM(c.requested);
        if (!c.changes)
        {
            EXPECT_EQ(Base(*layer, Layer::CoarseTune), 0.25f) << c.requested;
            continue;
        }
        // Coarse tune maps -12..12 semitones onto 0..1. For 3.156 semitones n is about 0.631, e
        // turns it back into 3.156, and the 0.156 beyond the whole 3 gives a fine tune of about
        // 0.578. Because e comes from the unclamped n, the last row's 39.86 semitones clamp the
        // coarse value to 1 but still yield a fine value of about 0.43.
        const double n = (c.semitones + 12.0) / 24.0;
        const double e = (n - 0.5) * 24.0;
        EXPECT_NEAR(Base(*layer, Layer::CoarseTune), std::clamp(n, 0.0, 1.0), 1e-6) << c.requested;
        EXPECT_NEAR(Base(*layer, Layer::FineTune), std::clamp((e - std::round(e)) * 0.5 + 0.5, 0.0, 1.0), 1e-5)
            << c.requested;
    }
    twoSeconds->SetSliceAnalysisBPMs(0.0f, 100.0f);
    VObjectRef<Layer> layer = NewLayer();
    layer->SetAudioFile(twoSeconds, false);
    // The region is still empty here, which does not matter because the file carries a tempo and
    // no guess from the length is needed.
    layer->TuneToBPM(120.0f);
    EXPECT_NEAR(Base(*layer, Layer::FineTune), 0.5 + 0.156 * 0.5, 0.001) << "the part beyond 3 semitones";
    VObjectRef<Layer> silent = NewLayer();
    silent->TuneToBPM(120.0f);
    EXPECT_EQ(Base(*silent, Layer::CoarseTune), 0.5f) << "nothing without audio";
}

namespace {

// Every setting the table speaks of, made different from a new layer's.
void ChangeEverything(Layer& layer, const VObjectRef<AudioFile>& file)
{
    // Has to come first: with true it sets the name and markers from the file, which would undo
    // the values written below.
    layer.SetAudioFile(file, true);
    layer.SetLockState(true);
    layer.SetGain(0.25f);
    layer.SetOutputLocation(AudioOutputs::kAux4);
    layer.SetAuxSend(1, 0.75f, Defines::ActualParameter);
    layer.m_cutMode = Layer::ByType;
    layer.SetLayerPlaybackMode(Layer::Looping);
    layer.SetLayerSynthesisMode(Layer::VintageSampler);
    layer.SetReversed(true);
    layer.SetPhasePosition(Layer::kPhaseInverted);
    layer.SetEnvTracksPitch(false);
    layer.GetVelocitySplit().Initialize(10, 20, 30, 40);
    // The loop 100..300 lies inside 50..600 and both lie inside the files used here, so putting
    // the markers in normal form would leave them unchanged.
    layer.GetLoopMarkers().Initialize(100, 300);
    layer.GetStartEndMarkers().Initialize(50, 600);
    layer.SetName("Changed");
    layer.SetLayerParameter(Layer::FilterCutoff, 0.4f, Defines::ActualParameter);
    layer.SetLayerParameter(Layer::FilterCutoff, -0.3f, Defines::Slot7);
    layer.GetEffectChain().SetChainMix(0.5f);
}

// One flag for each group that an operation may take or leave on its own. The rows of the table
// below state the expected flags in this order.
struct Seen
{
    bool file, chain, settings, identity;
};

// The expected settings are the literal values written by ChangeEverything, so the two must be
// changed together. The second layer serves only for its file pointer. Exact float comparison
// works because the values are stored and read back, not computed.
Seen Compare(const Layer& layer, const Layer& changed, unsigned layerIndex)
{
    Seen seen{};
    seen.file = layer.GetAudioFilePtr() == changed.GetAudioFilePtr();
    seen.chain = layer.GetEffectChain().GetChainMix() == 0.5f;
    // The index is held twice, in the layer and in its effect chain, and both must remain the
    // target's own. Taking over the source's chain must not bring the source's index with it.
    seen.identity = layer.GetLayerIndex() == layerIndex && layer.GetEffectChain().GetLayerIndex() == int(layerIndex);
    seen.settings = layer.IsObjectLocked() && layer.GetGain() == 0.25f &&
                    layer.GetOutputLocation() == AudioOutputs::kAux4 &&
                    layer.GetAuxSend(1, Defines::ActualParameter) == 0.75f && layer.GetLayerCutMode() == Layer::ByType &&
                    layer.GetLayerPlaybackMode() == Layer::Looping &&
                    layer.GetLayerSynthesisMode() == Layer::VintageSampler && layer.IsReversed() &&
                    layer.GetPhasePosition() == -1.0f && !layer.GetEnvTracksPitch() &&
                    layer.GetVelocitySplit().GetHighTurnOverVelocityValue() == 30 &&
                    layer.GetLoopMarkers() == AudioFileMarkers(100, 300) &&
                    layer.GetStartEndMarkers() == AudioFileMarkers(50, 600) &&
                    std::string(layer.GetName().CString()) == "Changed" &&
                    layer.GetLayerParameter(Layer::FilterCutoff, Defines::Slot7) == -0.3f &&
                    layer.DoesParameterHaveModulation(Layer::FilterCutoff) && Base(layer, Layer::FilterCutoff) == 0.4f;
    return seen;
}

// True for a layer back in its initial state, whatever its index. The hold of -1 also shows that
// no audio was left to derive one from.
bool IsReset(const Layer& layer)
{
    return !layer.IsWaveformValid() && layer.IsNameDefault() && !layer.IsObjectLocked() &&
           layer.GetLayerCutMode() == Layer::BySelf && layer.GetLayerPlaybackMode() == Layer::OneShot &&
           layer.GetPhasePosition() == 1.0f && layer.GetEnvTracksPitch() && !layer.IsReversed() &&
           layer.GetStartEndMarkers() == AudioFileMarkers(0, 0) && !layer.DoesParameterHaveModulation(Layer::FilterCutoff) &&
           Base(layer, Layer::FilterCutoff) == 1.0f && Base(layer, Layer::AmpEnvHold) == -1.0f &&
           layer.GetEffectChain().GetChainMix() == 1.0f && layer.GetVelocitySplit().GetLowestVelocityValue() == 0;
}

} // namespace

TEST_F(LayerObject, CopySwapMoveAndResetTakeAndLeaveWhatTheySay)
{
    VObjectRef<AudioFile> file = Load(LayerTest::MakeSine("table.wav", "1000s"));
    // A plain CopyFrom takes the settings and leaves the target's file and effect chain, while the
    // flag adds both. After SwapWith the source counts as reset because it received the state of a
    // new target. After MoveFrom it has to be reset by the move itself.
    struct Case
    {
        const char* what;
        void (*run)(Layer& target, Layer& source);
        Seen target;
        bool sourceReset;
    } cases[] = {
        {"CopyFrom(other)", [](Layer& t, Layer& s) { t.CopyFrom(s); }, {false, false, true, true}, false},
        {"CopyFrom(other, flag)", [](Layer& t, Layer& s) { t.CopyFrom(s, true); }, {true, true, true, true}, false},
        {"SwapWith", [](Layer& t, Layer& s) { t.SwapWith(s, false); }, {true, true, true, true}, true},
        {"MoveFrom", [](Layer& t, Layer& s) { t.MoveFrom(s, true); }, {true, true, true, true}, true},
    };
    for (const Case& c : cases)
    {
        // The reference is changed like the source but takes no part in the operation, since a
        // swap or move leaves the source without the values to compare with. The indices 1 and 6
        // differ so that a copied index would show.
        VObjectRef<Layer> source = NewLayer(1), target = NewLayer(6), reference = NewLayer(1);
        ChangeEverything(*source, file);
        ChangeEverything(*reference, file);
        c.run(*target, *source);
        const Seen seen = Compare(*target, *reference, 6);
        EXPECT_EQ(seen.file, c.target.file) << c.what;
        EXPECT_EQ(seen.chain, c.target.chain) << c.what;
        EXPECT_EQ(seen.settings, c.target.settings) << c.what;
        EXPECT_TRUE(seen.identity) << c.what;
        EXPECT_EQ(source->GetLayerIndex(), 1u) << c.what;
        EXPECT_EQ(IsReset(*source), c.sourceReset) << c.what;
    }

    VObjectRef<Layer> layer = NewLayer(4);
    ChangeEverything(*layer, file);
    layer->ResetState(true);
    EXPECT_TRUE(IsReset(*layer));
    EXPECT_EQ(layer->GetLayerIndex(), 4u);

    // Without the file's name and file, the regions come back from the file.
    ChangeEverything(*layer, file);
    // With false the file and the name stay while the parameters reset. Since there is audio, the
    // markers and holds come from the file again instead of falling back to 0..0 and -1.
    layer->ResetStateParameters(false);
    EXPECT_TRUE(layer->IsWaveformValid());
    EXPECT_STREQ(layer->GetName().CString(), "Changed");
    EXPECT_EQ(layer->GetStartEndMarkers(), AudioFileMarkers(0, 999));
    EXPECT_EQ(layer->GetLoopMarkers(), AudioFileMarkers(0, 1000));
    EXPECT_GE(Base(*layer, Layer::AmpEnvHold), 0.0f) << "the holds derived from the audio";

    layer->SetLayerParameter(Layer::AmpEnvAttack, 0.9f, Defines::ActualParameter);
    // The same row gets a base value and a depth, and FilterCutoff stands for the parameters
    // outside the envelopes. Only the envelope's base value may go back to its default.
    layer->SetLayerParameter(Layer::AmpEnvAttack, 0.9f, Defines::Velocity);
    layer->SetLayerParameter(Layer::FilterCutoff, 0.2f, Defines::ActualParameter);
    layer->ResetEnvelopeState();
    EXPECT_EQ(Base(*layer, Layer::AmpEnvAttack), 0.0f);
    EXPECT_EQ(layer->GetLayerParameter(Layer::AmpEnvAttack, Defines::Velocity), 0.9f) << "depths stay";
    EXPECT_EQ(Base(*layer, Layer::FilterCutoff), 0.2f);
}

TEST_F(LayerObject, AudioThreadOperationsAllocateAndLockNothing)
{
    VObjectRef<AudioFile> file = Load(LayerTest::MakeSine("rt.wav", "2"));
    // Loading, creating layers and preparing the second one come before the check's scope, because
    // those steps may allocate.
    file->SetSliceAnalysisBPMs(0.0f, 100.0f);
    VObjectRef<Layer> a = NewLayer(0), b = NewLayer(1);
    ChangeEverything(*b, file);
    float sources[Defines::kNumberOfQuellixSources] = {1.0f};
    float sum = 0.0f;
    {
        TorvaTest::ScopedRealtimeCheck check("layer operations on the audio thread");
        a->SetAudioFile(file, true);
        a->UpdateAllAudioMarkers();
        a->ResetHoldTime(true, true, true);
        a->TuneToBPM(120.0f);
        a->SetLayerPlaybackMode(Layer::OneShotLengthBound);
        a->SetLayerSynthesisMode(Layer::VintageSampler);
        a->SetPhasePosition(-1.0f);
        a->SetName("Audio");
        a->Initialize(0, 3, 0);
        // After Initialize the first layer is plain again. The exchange gives it the changed
        // state, including the file, so the copies and reads that follow work on a layer with
        // content.
        a->SwapWith(*b, false);
        a->CopyFrom(*b, false);
        a->CopyFrom(*b);
        sum += a->GetModulatedParameterValue(Layer::FilterCutoff, sources) + (a->UsesTimeStretch() ? 1.0f : 0.0f) +
               static_cast<float>(a->GetTimeStretchOptions()) + (a->IsWaveformValid() ? 1.0f : 0.0f);
        a->ResetEnvelopeState();
        a->ResetState(false);
        // The test's own reference keeps the file alive, so clearing a layer inside the scope does
        // not release the last one and free the samples there.
        b->ClearAudioFile();
        b->ForceClearAllSamples();
        a->Panic();
    }
    EXPECT_FALSE(a->IsWaveformValid());
    // Adding the results up and testing them outside the scope keeps the reads above in use.
    EXPECT_GT(sum, 0.0f);
}

// The audio thread changes a layer while an editor timer reads it.
TEST_F(LayerObject, EditorReadsWhileTheAudioThreadWrites)
{
    VObjectRef<AudioFile> file = Load(LayerTest::MakeSine("race.wav", "1000s"));
    VObjectRef<Layer> layer = NewLayer(), other = NewLayer();
    layer->SetAudioFile(file, true);
    std::atomic<bool> done{false};
    std::thread audio([&] {
        for (int i = 0; i < 20000; ++i)
        {
            // The end runs from 10 to 909. Ends below 16 also exercise the case where the shortest
            // loop does not fit into the region.
            layer->GetStartEndMarkers().Initialize(0, 10 + i % 900);
            layer->GetLoopMarkers().SetStartSample(i % 50);
            layer->UpdateAllAudioMarkers();
            layer->SetLayerParameter(Layer::FilterCutoff, (i % 100) / 100.0f, Defines::Slot1);
            layer->SetLayerPlaybackMode(i % 4);
            layer->SetPhasePosition(i % 2 ? -1.0f : 1.0f);
            layer->m_cutMode = i % Layer::kNumberOfCutModes;
            layer->GetVelocitySplit().SetHighestVelocityValue(i % 128);
            layer->ResetHoldTime(false, true, true);
            // The name changes between the default, a short text and 63 characters, the most that
            // a 64-byte string holds beside its terminator.
            if (i % 3 == 0) layer->SetNameToDefault();
            else layer->SetName(i % 3 == 1 ? "Snare" : std::string(63, 'L').c_str());
        }
        // Set after the last write, so the reading loop below runs alongside the writes and then
        // ends.
        done = true;
    });
    double seen = 0.0;
    int torn = 0;
    while (!done)
    {
        // A name read beside a rename is whole bytes and terminated, at worst
        // a mix of the texts it has held (the file's name came first).
        VFoundation::TFixedString<64> name;
        layer->GetName().LoadRelaxedInto(name);
        // Counts each character that occurs in none of the names used. A mix of two names passes,
        // while a stray byte does not.
        for (const char* c = name.CString(); *c; ++c) torn += std::string("SnareLrace.wav").find(*c) == std::string::npos;
        torn += name.GetLength() > 63;
        seen += layer->GetStartEndMarkers().GetSampleLength() + layer->GetLoopMarkers().GetEndSample() +
                layer->GetLayerParameter(Layer::FilterCutoff, Defines::Slot1) + layer->GetLayerPlaybackMode() +
                layer->GetPhasePosition() + layer->GetLayerCutMode() + layer->GetVelocitySplit().GetHighestVelocityValue() +
                layer->GetLayerParameter(Layer::AmpEnvHold, Defines::ActualParameter) +
                (layer->DoesParameterHaveModulation(Layer::FilterCutoff) ? 1 : 0) + (layer->IsNameDefault() ? 1 : 0);
    }
    // The thread uses the layer by reference, so it has to end before the final checks and before
    // the locals are destroyed.
    audio.join();
    EXPECT_EQ(torn, 0);
    EXPECT_GE(seen, 0.0);
    // The last pass, i = 19999, sets the end to 10 + 199 = 209. The check only asks that the
    // region stays within the 1000 frames of the file.
    EXPECT_LE(layer->GetStartEndMarkers().GetEndSample(), 1000u);
}
