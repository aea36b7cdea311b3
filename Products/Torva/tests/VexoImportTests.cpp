// Import of the older product's kits, presets, patterns and pattern banks:
// files written here as that product wrote them, samples made by sox.

#include "AudioFileManager.h"
#include "Convertor.h"
#include "Engine.h"
#include "Envelope.h"
#include "Layer.h"
#include "LayerTestSupport.h"
#include "Pad.h"
#include "SerializationNode.h"
#include "Step.h"
#include "StepPattern.h"
#include "StderrCapture.h"
#include "SwingTemplate.h"
#include "ToolRunner.h"
#include "Track.h"
#include "VXMLFile.h"
#include "VexoFileImporter.h"
#include "VexoRecords.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

using VFoundation::SerializationNode;
using VFoundation::SString;
using VFoundation::VObjectRef;
using Q = Defines::QuellixSources;

namespace {

// Makes the parent folders first, so a name such as "vexo/groove.V01" works in an empty temp
// folder. Writing to the same name again replaces the old content, which the master data test
// relies on.
std::string WriteFile(const std::string& name, const std::string& text)
{
    const std::string path = TestTools::TempPath(name);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The unnamed stream is destroyed at the end of this statement, so the text is flushed and the
    // file closed before an importer opens the path.
    std::ofstream(path) << text;
    return path;
}

// Wraps a body in the XML declaration and root element that the importer reads. The attributes
// land on the root itself, which is where a preset keeps its tempo, pitch and level.
std::string Root(const std::string& body, const std::string& attributes = "")
{
    return "<?xml version=\"1.0\" ?>\n<root " + attributes + ">\n" + body + "</root>\n";
}

// Reads the parameter's own value. The same getter with another source, as with Q::FreeEnvelope
// below, gives that source's modulation depth instead.
float Base(const Layer& layer, Layer::LayerParameters p) { return layer.GetLayerParameter(p, Q::ActualParameter); }

// The fake delegate stands behind the imported engines, and its m_manager receives the requests
// for samples that were not found. gtest builds a new fixture for each test, so no request carries
// over from one test to the next.
class VexoImport : public LayerTest::AudioTest
{
protected:
    LayerTest::FakeDelegate m_main;
};

} // namespace

TEST(VexoConversions, OlderGainIsUnityAtAHalfAndFourTimesAtOne)
{
    // The expected values fit a new scale whose linear gain is four times the cube of the stored
    // value: 0.5 cubed is 0.125, times four is 0.5, and cbrt(0.25) gives exactly 1.
    EXPECT_FLOAT_EQ(ConvertOlderGain(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(ConvertOlderGain(0.25f), 0.5f);                     // linear 0.5
    EXPECT_NEAR(ConvertOlderGain(0.5f), std::cbrt(0.25f), 1e-6f);        // unity, about 0.63
    EXPECT_FLOAT_EQ(ConvertOlderGain(1.0f), 1.0f);                      // four times
    // Starts below the range so that the first result, 0 at i = 0, also passes the strict
    // comparison.
    float previous = -1.0f;
    // Walks the range in steps of 0.01, across the middle as well, so a flat spot or a dip where
    // two parts of the curve meet would show.
    for (int i = 0; i <= 100; ++i)
    {
        const float g = ConvertOlderGain(static_cast<float>(i) / 100.0f);
        EXPECT_GT(g, previous) << i;
        previous = g;
    }
}

TEST(VexoConversions, TuneFoldsIntoAnOctaveBeyondTwelveSemitones)
{
    // The rows fit a range of 48 semitones centred on 0.5 and rounded to whole ones. 0.2 is -14.4,
    // so -14, split into an octave down and -2; 0.77 is 12.96, so 13, split into an octave up and
    // 1. Exactly 12, from 0.75, is not split.
    const struct
    {
        float tune;
        float octave; // -2: untouched
        double semitones;
    } rows[] = {{0.5f, -2.0f, 0.0}, {1.0f, 1.0f, 12.0}, {0.2f, -1.0f, -2.0}, {0.75f, -2.0f, 12.0},
                {0.77f, 1.0f, 1.0}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.tune);
        CLayer record;
        record.tune = row.tune;
        auto layer = VFoundation::MakeRef<Layer>(0, 0, 0, nullptr, nullptr);
        // Read from the new layer before the conversion, so the rows that leave the octave alone
        // are checked against the layer's real starting value and not an assumed one.
        const float untouched = Base(*layer, Layer::Octave);
        TorvaTest::QuietStandardError quiet; // no sample: the two warnings
        record.ConvertToLayer(SString("/nowhere/kit.KIT"), layer, nullptr, 0, nullptr);
        // -1.5 lies between the marker -2 and the lowest real octave of -1, so the marker is
        // recognised without comparing floats for equality.
        EXPECT_FLOAT_EQ(Base(*layer, Layer::Octave),
                        row.octave < -1.5f ? untouched : Convertor::ConvertOctaveToNormalisedValue(row.octave));
        EXPECT_FLOAT_EQ(Base(*layer, Layer::CoarseTune), Convertor::ConvertPitchToNormalisedValue(row.semitones));
    }
}

TEST_F(VexoImport, AKitBecomesTheEnginesPadsWithItsSamplesAndEnvelopes)
{
    // The folder has to exist before sox writes into it. The kit goes into its parent, so
    // "samples/kick.wav" resolves relative to the kit file.
    std::filesystem::create_directories(TestTools::TempPath("vexo/samples"));
    // The "s" suffix makes sox count samples: 44,100 of them match the EndSample below and give a
    // region of one second for the envelope figures.
    LayerTest::MakeSine("vexo/samples/kick.wav", "44100s");
    LayerTest::MakeSine("vexo/samples/hat.wav", "1000s");
    const std::string kit = WriteFile("vexo/Old Drums.KIT", Root(R"(
<CEngine name="Engine" Volume="1.0" Pitch="13.7" Pan="1.5" Numerator="3.9" Denominator="2" Solo="true" GrooveTime="0.25">
  <CPad name="Pad0" Level="0.25" Mute="1" Lock="true" CutBy="2" UsingVelocitySplit="1">
    <CLayer name="Layer0" Path="samples/kick.wav" Gain="0.5" Pan="0.2" Tune="0.2" Cutoff="0.4" PhaseFlip="1"
            AmpEnvAttack="0.6" AmpEnvHold="0.6" AmpEnvRelease="0.3" FxEnvCutoff="1.0" FxEnvPitch="0.25"
            AuxSend1="0.5" AuxSend3="2" StartSample="0" EndSample="44100" LayerMute="1" />
    <CLayer name="Layer1" Path="samples/hat.wav" StartSample="10" EndSample="900" />
  </CPad>
  <CPad name="Pad1" CutBy="3">
    <CLayer name="Layer0" Path="samples/missing.wav" AmpEnvAttack="0.3" AmpEnvHold="0.4" StartSample="5" EndSample="99" />
  </CPad>
  <CGroove name="Groove" Steps="500" Name="Old swing">
    <CGrooveStep name="Step1" Mov0="0.25" />
  </CGroove>
</CEngine>
)"));
    auto engine = VFoundation::MakeRef<Engine>(2, &m_main, nullptr);
    std::string error;
    {
        TorvaTest::QuietStandardError quiet;
        ASSERT_TRUE(VexoFileImporter::ConvertVexoKit(SString(kit.c_str()), engine, &m_main.m_manager, nullptr, error,
                                                     &m_main))
            << error;
    }
    // The name comes from the file name without its extension; the name attribute of CEngine is
    // "Engine" and is not used for it.
    EXPECT_STREQ(engine->GetKitName().CString(), "Old Drums");
    // Numerator 3.9 loses its fraction and is not rounded to 4.
    EXPECT_EQ(engine->GetTempoNumerator(), 3u);
    EXPECT_EQ(engine->GetTempoDenominator(), 2u);
    EXPECT_TRUE(engine->IsSoloed());
    EXPECT_FLOAT_EQ(engine->GetSwingTemplateDepth(), 0.25f);
    EXPECT_FLOAT_EQ(engine->GetParameter(Engine::Gain, Q::ActualParameter), 1.0f);
    EXPECT_FLOAT_EQ(engine->GetParameter(Engine::Pan, Q::ActualParameter), 1.0f) << "clamped";
    // 13.7 semitones is held to the limit of 12.
    EXPECT_FLOAT_EQ(engine->GetParameter(Engine::Pitch, Q::ActualParameter),
                    Convertor::ConvertPitchToNormalisedValue(12.0));
    EXPECT_STREQ(engine->GetSwingTemplate().GetName().CString(), "Old swing");
    EXPECT_EQ(engine->GetSwingTemplate().GetNumberOfSteps(), 127u) << "500 is 128 steps, the template's 127";
    EXPECT_DOUBLE_EQ(engine->GetSwingTemplate().GetStepValue(1), 0.25);

    Pad& pad = *engine->GetPadPtr(0);
    // The pad level takes the same curve as the older gain: 0.25 becomes 0.5.
    EXPECT_FLOAT_EQ(pad.GetParameter(Pad::Gain, Q::ActualParameter), 0.5f);
    EXPECT_TRUE(pad.IsMuted());
    EXPECT_TRUE(pad.IsObjectLocked());
    EXPECT_EQ(pad.GetLayerMode(), Pad::kVelocitySplit);
    const Layer& kick = *pad.GetLayerPtr(0);
    ASSERT_TRUE(kick.IsWaveformValid());
    // CutBy is written on the pad but ends up on its layers. 2 becomes ByType here, and 3 on the
    // second pad becomes ByEngineGroup1.
    EXPECT_EQ(kick.GetLayerCutMode(), Layer::ByType);
    // Nothing in the file names a playback mode; an imported layer comes out length bound, which
    // the envelope conversion below depends on.
    EXPECT_EQ(kick.GetLayerPlaybackMode(), Layer::OneShotLengthBound);
    EXPECT_TRUE(kick.IsMuted());
    EXPECT_EQ(kick.GetPhasePosition(), Layer::kPhaseInverted);
    EXPECT_FLOAT_EQ(Base(kick, Layer::Pan), 0.2f);
    // Tune 0.2 is 14 semitones down after rounding, stored as one octave and two semitones, as in
    // the tune test.
    EXPECT_FLOAT_EQ(Base(kick, Layer::Octave), Convertor::ConvertOctaveToNormalisedValue(-1.0f));
    EXPECT_FLOAT_EQ(Base(kick, Layer::CoarseTune), Convertor::ConvertPitchToNormalisedValue(-2.0));
    EXPECT_FLOAT_EQ(Base(kick, Layer::FilterActive), 1.0f);
    // The older envelope amounts run from 0 to 1 with no effect at the middle, and become depths
    // from -1 to 1 as 2v - 1: 1.0 stays 1.0 and 0.25 becomes -0.5.
    EXPECT_FLOAT_EQ(kick.GetLayerParameter(Layer::FilterCutoff, Q::FreeEnvelope), 1.0f);
    EXPECT_FLOAT_EQ(kick.GetLayerParameter(Layer::CoarseTune, Q::FreeEnvelope), -0.5f);
    // The file counts sends from 1 and the layer from 0, so AuxSend3 is index 2. Its value of 2 is
    // held to 1.
    EXPECT_FLOAT_EQ(kick.GetAuxSend(0, Q::ActualParameter), 0.5f);
    EXPECT_FLOAT_EQ(kick.GetAuxSend(2, Q::ActualParameter), 1.0f);
    // Fractions of the region scaled by 1 / 1.5, then times: 17,640 frames of attack.
    EXPECT_NEAR(Base(kick, Layer::AmpEnvAttack), std::pow(0.4 / 10.0, 0.25), 1e-5);
    // Attack 0.6, hold 0.6 and release 0.3 add up to 1.5, more than the region, so each is divided
    // by 1.5: 0.4, 0.4 and 0.2 of one second. A stored value is the fourth root of the time over
    // its maximum, 10 seconds for the attack and 15 for the release.
    EXPECT_NEAR(Base(kick, Layer::AmpEnvRelease), std::pow(0.2 / 15.0, 0.25), 1e-5);
    EXPECT_EQ(kick.GetStartEndMarkers().GetEndSample(), 44100u);
    EXPECT_EQ(pad.GetLayerPtr(1)->GetStartEndMarkers().GetStartSample(), 10u);

    // The missing sample keeps its settings and waits for the search.
    const Layer& missing = *engine->GetPadPtr(1)->GetLayerPtr(0);
    EXPECT_FALSE(missing.IsWaveformValid());
    EXPECT_EQ(missing.GetLayerCutMode(), Layer::ByEngineGroup1);
    // With no waveform to measure against, the attack fraction stays as it was read, where the
    // kick's became a time.
    EXPECT_FLOAT_EQ(Base(missing, Layer::AmpEnvAttack), 0.3f);
    EXPECT_FLOAT_EQ(Base(missing, Layer::AmpEnvHold), 1.0f) << "length bound: the hold follows the region";
    // The request carries what a later search needs to finish the layer: the path as the kit
    // spelled it, the region from StartSample and EndSample, and the layer itself.
    const auto requests = m_main.m_manager.GetAudioFileRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_STREQ(requests[0].GetPath().CString(), "samples/missing.wav");
    EXPECT_EQ(requests[0].GetSampleRegion().GetStartSample(), 5u);
    EXPECT_EQ(requests[0].GetLoopRegion().GetEndSample(), 99u);
    EXPECT_EQ(requests[0].GetLayer(), &missing);
    // Pads beyond the older product's 16 stay as they were.
    EXPECT_EQ(engine->GetPadPtr(20)->GetNumberOfLayersWithValidAudioFiles(), 0u);
}

TEST_F(VexoImport, PatternsFollowTheOlderPageLayoutAndStepMappings)
{
    // 2 pages of 16: file steps 0..15 on places 0..15, 16..31 replaced by
    // 32..47, 48..63 dropped. Step k is on when k is even; its volume k / 100.
    std::string steps;
    // Odd steps say "true" and not "0", so the loop also proves that this spelling does not switch
    // a step on.
    for (int k = 0; k < 64; ++k)
        steps += "<CStep name=\"Step" + std::to_string(k) + "\" State=\"" + (k % 2 == 0 ? "1" : "true") +
                 "\" Vol=\"" + std::to_string(k / 100.0) + "\" />\n";
    // Repeats and forced layers by the older thresholds.
    const float repeats[] = {0.03f, 0.11f, 0.2f, 0.25f, 0.3f};
    // Counts by threshold, not by a straight scale: 0.2 gives 4 repeats and 0.25 already 6. The
    // step stores a count n as (n - 1) / 7, so 6 is kept as 5/7.
    const int expectedRepeats[] = {1, 2, 4, 6, 8};
    const float forced[] = {0.0f, 0.1f, 0.25f, 0.8f, 0.9f};
    // 0.8 reaches the last layer, index 7, while 0.9 lies past the table and falls back to 0, as
    // 0.1 does at the low end.
    const int expectedLayer[] = {0, 0, 2, 7, 0};
    std::string mapped;
    for (int i = 0; i < 5; ++i)
        mapped += "<CStep name=\"Step" + std::to_string(i) + "\" State=\"1\" Rpt=\"" + std::to_string(repeats[i]) +
                  "\" Frc=\"" + std::to_string(forced[i]) + "\" Shi=\"1\" />\n";
    const std::string file = WriteFile("vexo/groove.V01", Root(
        "<CPattern name=\"Pattern0\" Pages=\"2\" Steps=\"16\" Resolution=\"2\" Sync=\"2\" Name=\"Old groove\">\n"
        "<CTrack name=\"Track0\" Steps=\"64\">\n" + steps + "</CTrack>\n"
        "<CTrack name=\"Track1\" Steps=\"-3\">\n" + mapped + "</CTrack>\n</CPattern>\n"));
    VObjectRef<StepPattern> pattern;
    std::string error;
    ASSERT_TRUE(VexoFileImporter::ConvertVexoPattern(SString(file.c_str()), pattern, error)) << error;
    ASSERT_TRUE(pattern);
    // 2 pages of 16 steps, although the track itself lists 64.
    EXPECT_EQ(pattern->GetNumberOfSteps(), 32u);
    EXPECT_EQ(pattern->GetSyncMode(), StepPattern::Gate);
    // The file's resolution number is translated, not cast: 2 in the file is the enumerator with
    // value 8.
    EXPECT_EQ(pattern->GetResolution(), static_cast<StepPattern::Resolution>(8));
    EXPECT_STREQ(pattern->GetNameOfPattern().CString(), "Old groove");

    const Track& track = *pattern->GetTrackPtr(0);
    for (int place = 0; place < 32; ++place)
    {
        SCOPED_TRACE(place);
        // Place 16 takes file step 32 and place 31 takes 47. The shift is even, so the on and off
        // states alone would look the same without it; the volumes, 0.32 against 0.16, tell the
        // two apart.
        const int fileStep = place < 16 ? place : place + 16;
        const Step& step = *track.GetStep(place);
        EXPECT_EQ(step.IsStepOn(), fileStep % 2 == 0) << "only the text 1 switches a step on";
        EXPECT_NEAR(step.GetGraphStatus(Step::Volume), fileStep / 100.0, 1e-6);
    }
    const Track& table = *pattern->GetTrackPtr(1);
    for (int i = 0; i < 5; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_NEAR(table.GetStep(i)->GetGraphStatus(Step::Repeats), (expectedRepeats[i] - 1) / 7.0, 1e-6);
        EXPECT_FLOAT_EQ(table.GetStep(i)->GetGraphStatus(Step::ForcedLayer),
                        Convertor::ConvertLayerIndexNormalisedValue(expectedLayer[i]));
        EXPECT_FLOAT_EQ(table.GetStep(i)->GetGraphStatus(Step::Shift), 0.75f);
    }
    EXPECT_FALSE(table.GetStep(5)->IsStepOn()) << "a track of -3 steps reads 16, the rest are empty";
}

TEST_F(VexoImport, ABankReplacesOnlyThePatternsItHolds)
{
    const std::string file = WriteFile("vexo/bank.V24", Root(
        "<CPattern name=\"Pattern0\" Steps=\"8\" Name=\"First\" />\n"
        "<CPattern name=\"Pattern5\" Steps=\"4\" Pages=\"3\" Name=\"Sixth\" />\n"));
    VObjectRef<StepPattern> patterns[24];
    for (auto& pattern : patterns) pattern = VFoundation::MakeRef<StepPattern>();
    // Kept for an identity check alone: an importer that put an equal but new pattern in slot 3
    // would fail it.
    StepPattern* kept = patterns[3].get();
    float progress = 0.0f;
    std::string error;
    ASSERT_TRUE(VexoFileImporter::ConvertVexoPatternBank(SString(file.c_str()), patterns, error, progress, 0.5f));
    // Half a unit is added for each of the 24 slots, 24 x 0.5 = 12, whether or not the file holds
    // a pattern for the slot.
    EXPECT_FLOAT_EQ(progress, 12.0f) << "24 steps of progress";
    EXPECT_STREQ(patterns[0]->GetNameOfPattern().CString(), "First");
    EXPECT_EQ(patterns[0]->GetNumberOfSteps(), 8u);
    EXPECT_EQ(patterns[5]->GetNumberOfSteps(), 12u);
    EXPECT_EQ(patterns[3].get(), kept);

    // A pattern under another class cannot be read: the ones before it stay converted.
    const std::string broken = WriteFile("vexo/broken.V24", Root(
        "<CPattern name=\"Pattern0\" Name=\"Again\" />\n<CTrack name=\"Pattern2\" />\n"));
    // The bank is not converted as one unit: Pattern0 has already replaced its slot when Pattern2
    // stops the import. The number in the error is the zero-based one from the file.
    ASSERT_FALSE(VexoFileImporter::ConvertVexoPatternBank(SString(broken.c_str()), patterns, error, progress, 0.5f));
    EXPECT_EQ(error, "Failed to restore vexo pattern 2 from XML");
    EXPECT_STREQ(patterns[0]->GetNameOfPattern().CString(), "Again");
}

// The master values of an older preset go straight to the tempo and the
// master channel: each is held to its range, a non-finite one takes the default.
TEST_F(VexoImport, APresetsMasterDataIsHeldToItsRanges)
{
    // Finite values past a limit go to that limit, so 1e9 becomes 999 and a level of 7 becomes 1.
    // "inf" and "nan" take the default instead, and so does a tempo of zero. The gain column is in
    // the file's scale, before the cube root.
    const struct
    {
        const char* attributes;
        float tempo, tune, gain;
    } rows[] = {
        {"BPM=\"nan\" MstrPtc=\"nan\" MstrLvl=\"nan\"", 120.0f, 0.0f, 0.5f},
        {"BPM=\"-0\" MstrLvl=\"-1\"", 120.0f, 0.0f, 0.0f},
        {"BPM=\"inf\" MstrLvl=\"7\"", 120.0f, 0.0f, 1.0f},
        {"BPM=\"1e9\" MstrLvl=\"0.125\"", 999.0f, 0.0f, 0.125f},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.attributes);
        const std::string file = WriteFile("vexo/master/Show.VXO", Root("<CScene name=\"Scene0\" />\n", row.attributes));
        SerializationNode root;
        std::string error;
        ASSERT_TRUE(VexoFileImporter::LoadPreset(SString(file.c_str()), root, error));
        const VexoFileImporter::MasterData master = VexoFileImporter::GetMasterDataFromVexoPreset(root);
        EXPECT_FLOAT_EQ(master.tempo, row.tempo);
        EXPECT_FLOAT_EQ(master.tune, Convertor::ConvertPitchToNormalisedValue(row.tune));
        // The master level takes a plain cube root, so 0.125 becomes 0.5. Engine, pad and layer
        // levels go through the older gain curve, where 0.25 does.
        EXPECT_FLOAT_EQ(master.gain, std::cbrt(row.gain));
    }
}

TEST_F(VexoImport, APresetGivesMasterDataEnginesAndScenes)
{
    std::filesystem::create_directories(TestTools::TempPath("vexo/preset"));
    LayerTest::MakeSine("vexo/preset/snare.wav", "2000s");
    const std::string file = WriteFile("vexo/preset/Show.VXO", Root(R"(
<CEngine name="Engine2" Volume="0.25" Pitch="-3.9">
  <CPad name="Pad3"><CLayer name="Layer0" Path="snare.wav" EndSample="2000" /></CPad>
  <CPattern name="Pattern7" Steps="12" Name="Seven" />
</CEngine>
<CScene name="Scene0" EngPatt1="5" EngPatt2="30" EngPatt3="-5" />
<CScene name="Scene1" EngPatt1="-1" EngPatt9="4" />
)", "MstrPtc=\"2\" BPM=\"96\""));
    // The file is parsed once and the same root then serves the master data, each engine and the
    // scenes. The engine call still takes the path, to find samples beside the preset.
    SerializationNode root;
    std::string error;
    ASSERT_TRUE(VexoFileImporter::LoadPreset(SString(file.c_str()), root, error));
    const VexoFileImporter::MasterData master = VexoFileImporter::GetMasterDataFromVexoPreset(root);
    EXPECT_FLOAT_EQ(master.tempo, 96.0f);
    EXPECT_FLOAT_EQ(master.tune, Convertor::ConvertPitchToNormalisedValue(2.0));
    // MstrLvl is missing here, so the default level of 0.5 goes through the cube root.
    EXPECT_FLOAT_EQ(master.gain, std::cbrt(0.5f));

    // The index counts from 0 and the names in the file from 1: index 0 looks for Engine1 and
    // returns an empty reference when there is none.
    EXPECT_FALSE(VexoFileImporter::GetEngineFromVexoPreset(SString(file.c_str()), root, 0, &m_main.m_manager, &m_main))
        << "no Engine1 child";
    VObjectRef<Engine> engine =
        VexoFileImporter::GetEngineFromVexoPreset(SString(file.c_str()), root, 1, &m_main.m_manager, &m_main);
    ASSERT_TRUE(engine);
    EXPECT_EQ(engine->GetIndex(), 1u);
    EXPECT_FLOAT_EQ(engine->GetParameter(Engine::Gain, Q::ActualParameter), 0.5f);
    // The fraction is cut towards zero: -3.9 becomes -3, not -4.
    EXPECT_FLOAT_EQ(engine->GetParameter(Engine::Pitch, Q::ActualParameter),
                    Convertor::ConvertPitchToNormalisedValue(-3.0));
    EXPECT_TRUE(engine->GetPadPtr(3)->GetLayerPtr(0)->IsWaveformValid()) << "the sample beside the preset";
    EXPECT_STREQ(engine->GetPatternPtr(7)->GetNameOfPattern().CString(), "Seven");
    EXPECT_EQ(engine->GetPatternPtr(7)->GetNumberOfSteps(), 12u);
    EXPECT_EQ(engine->GetPatternPtr(0)->GetNumberOfSteps(), 16u) << "a missing pattern is a reset one";

    const std::vector<Scene> scenes = VexoFileImporter::GetScenesFromVexoPreset(root);
    // The result has its full 48 scenes however few the file holds; the rest are unused.
    ASSERT_EQ(scenes.size(), 48u);
    EXPECT_TRUE(scenes[0].IsUsed());
    // EngPatt1 belongs to engine 0, but the pattern number itself is already zero-based and is
    // taken over unchanged.
    EXPECT_EQ(scenes[0].GetEngine(0)->GetPattern(), 5u);
    EXPECT_TRUE(scenes[0].GetEngine(0)->IsPatternPowerOn());
    EXPECT_FALSE(scenes[0].GetEngine(1)->IsPatternPowerOn()) << "30 reads as no pattern";
    EXPECT_FALSE(scenes[0].GetEngine(2)->IsPatternPowerOn()) << "a damaged -5 plays nothing";
    EXPECT_FALSE(scenes[1].IsUsed()) << "entries past the eighth are not used";
    EXPECT_FALSE(scenes[47].IsUsed());
}

TEST_F(VexoImport, DamagedFilesFailWithTheirTextAndChangeNothing)
{
    // The explicit length keeps the zero byte and what follows it; built from the literal alone,
    // the string would end after five bytes.
    const std::string binary = WriteFile("vexo/old.KIT", std::string("VEXO\x01\x00\x02", 7));
    const std::string noEngine = WriteFile("vexo/empty.KIT", Root("<CPad name=\"Pad0\" />\n"));
    // A single-pattern file is read from Pattern0, so a file with just Pattern1 counts as having
    // none.
    const std::string noPattern = WriteFile("vexo/empty.V01", Root("<CPattern name=\"Pattern1\" />\n"));
    auto engine = VFoundation::MakeRef<Engine>(0, &m_main, nullptr);
    VObjectRef<StepPattern> pattern;
    std::string error;
    EXPECT_FALSE(VexoFileImporter::ConvertVexoKit(SString(binary.c_str()), engine, &m_main.m_manager, nullptr, error,
                                                  &m_main));
    EXPECT_EQ(error, VexoFileImporter::kOpenError);
    EXPECT_FALSE(VexoFileImporter::ConvertVexoKit(SString(noEngine.c_str()), engine, &m_main.m_manager, nullptr, error,
                                                  &m_main));
    EXPECT_EQ(error, "Failed to restore vexo engine from XML");
    // The name is still empty and not "empty", so a failed import does not get as far as naming
    // the kit after its file.
    EXPECT_STREQ(engine->GetKitName().CString(), "");
    EXPECT_FALSE(VexoFileImporter::ConvertVexoPattern(SString(noPattern.c_str()), pattern, error));
    EXPECT_EQ(error, "Failed to restore vexo pattern from XML");
    EXPECT_FALSE(pattern);
    // A crafted track asking for two billion steps reads what can be placed.
    const std::string huge = WriteFile("vexo/huge.V01", Root(
        "<CPattern name=\"Pattern0\" Steps=\"2000000000\" Pages=\"2000000000\">"
        "<CTrack name=\"Track0\" Steps=\"2000000000\"><CStep name=\"Step1\" State=\"1\" /></CTrack></CPattern>\n"));
    ASSERT_TRUE(VexoFileImporter::ConvertVexoPattern(SString(huge.c_str()), pattern, error));
    // Steps times pages would be 4 x 10^18, far beyond 32 bits; the pattern comes out at 1024
    // steps, and the one step the track does hold is still read.
    EXPECT_EQ(pattern->GetNumberOfSteps(), 1024u);
    EXPECT_TRUE(pattern->GetTrackPtr(0)->GetStep(1)->IsStepOn());
}

TEST(VexoConversions, GroovesAndScenesTakeTheirLimitsAndResets)
{
    CGroove groove;
    SerializationNode none;
    // Restoring from a node without attributes yields the defaults and does not fail.
    groove.Serialize(none, VFoundation::ISerializable::kSerializeRestore);
    EXPECT_EQ(groove.steps, 1);
    EXPECT_EQ(groove.name, "Vexo ST");
    SerializationNode zero;
    zero.SetAttribute(SString("Steps"), 0);
    groove.Serialize(zero, VFoundation::ISerializable::kSerializeRestore);
    // Zero is raised to the minimum of one step; the kit test covers the upper limit.
    EXPECT_EQ(groove.steps, 1);

    CScene scene;
    SerializationNode entries;
    entries.SetAttribute(SString("EngPatt1"), 30);
    entries.SetAttribute(SString("EngPatt2"), -5);
    entries.SetAttribute(SString("EngPatt3"), 23);
    scene.Serialize(entries, VFoundation::ISerializable::kSerializeRestore);
    // Patterns run from 0 to 23, so 30 is turned into -1, no pattern, while 23 is the last one
    // accepted.
    EXPECT_EQ(scene.entries[0], -1);
    // A negative entry is kept as read at this stage; the preset test shows that the scene built
    // from it leaves the pattern power off.
    EXPECT_EQ(scene.entries[1], -5);
    EXPECT_EQ(scene.entries[2], 23);
    EXPECT_EQ(scene.entries[3], -1) << "missing";
}
