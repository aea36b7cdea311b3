// The layer node: what a store writes, what a restore reads back through a
// pad and a real XML file, the older versions, and the road by which the
// sample is found again or asked for.
#include "AudioFile.h"
#include "KitTestSupport.h"
#include "Layer.h"
#include "LayerTestSupport.h"
#include "Pad.h"
#include "StderrCapture.h"
#include "TorvaTestSupport.h"
#include "VXMLFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <set>

using VFoundation::ISerializable;
using VFoundation::SerializationNode;
using VFoundation::SString;
using VFoundation::VObjectRef;

namespace {

// One column for each source in a parameter's row: column 0 is the base value, the others are
// modulation depths.
constexpr int kColumns = Defines::kNumberOfQuellixSources;

// RestoreText and Store are the two halves of the trip: text to layer, and layer to tree. Both
// work on a node with the instance name Layer0, so hand-written XML must use that name whatever
// slot it stands for.
class LayerFileForm : public LayerTest::AudioTest
{
protected:
    // The layers belong to engine 0, pad 5. The delegate may be null; such a layer stores no
    // sample name.
    VObjectRef<Layer> NewLayer(ILayerSerializationDelegate* delegate, unsigned slot = 0)
    {
        return VFoundation::MakeRef<Layer>(0, 5, slot, delegate, nullptr);
    }
    // A hand-written file holding one layer node, read back and restored.
    VObjectRef<Layer> RestoreText(const std::string& layerXml, ILayerSerializationDelegate* delegate,
                                  ISerializable::ESerializationMode mode = ISerializable::kSerializeRestore)
    {
        // The counter gives each call its own file, so several restores in one test do not
        // overwrite each other.
        const std::string path = TestTools::TempPath("hand" + std::to_string(m_files++) + ".xml");
        TestTools::WriteText(path, "<root>\n" + layerXml + "\n</root>\n");
        SerializationNode root("root", "", 1);
        EXPECT_TRUE(VFoundation::VXMLFile::Load(SString(path), root)) << layerXml;
        VObjectRef<Layer> layer = NewLayer(delegate);
        SerializationNode* node = root.GetChildWithClassAndInstanceName(SString("Layer"), SString("Layer0"));
        EXPECT_TRUE(node) << layerXml;
        // EXPECT_TRUE does not end the function, and ASSERT_TRUE cannot be used where a value is
        // returned. A missing node is therefore recorded as a failure, skipped here, and the
        // caller gets an unrestored layer instead of a crash.
        if (node) layer->Serialize(*node, mode);
        return layer;
    }
    // The stored node of one layer, defaults dropped.
    std::unique_ptr<SerializationNode> Store(Layer& layer)
    {
        // The root is returned rather than the layer's node, because the callers look the node up
        // inside it and must keep the tree alive while they read it.
        auto root = std::make_unique<SerializationNode>("root", "", 1);
        root->AddChildNode(SString("Layer0"), layer);
        root->RemoveDefaultAttributes(true);
        return root;
    }

    int m_files = 0;
};

// The base value of a parameter, without any modulation depth.
float Base(const Layer& layer, Layer::LayerParameters p)
{
    return layer.GetLayerParameter(p, Defines::ActualParameter);
}

// A sorted set, so a comparison covers exactly which attributes were written and does not depend
// on their order in the node.
std::set<std::string> AttributeNames(const SerializationNode& node)
{
    std::set<std::string> names;
    for (const auto& [name, attribute] : node.GetAttributes()) names.insert(name.StdString());
    return names;
}

} // namespace

// Sets nearly every property of a layer to something other than its default, since a default is
// not written and its loss would go unnoticed. The pad is stored, read back into a second pad with
// another delegate, compared value by value, and stored again to compare the text.
TEST_F(LayerFileForm, APadOfLayersGoesThroughAnXmlFileWhole)
{
    LayerTest::FakeDelegate delegate;
    const std::string loopedPath = LayerTest::MakeWavWithLoop("Looped Hit.wav", 4000, 1000, 2999);
    VObjectRef<AudioFile> file = delegate.m_manager.LoadSample(SString(loopedPath), true, false);
    ASSERT_TRUE(file);

    Pad pad(0, 5, &delegate, nullptr);
    VObjectRef<Layer> layer = NewLayer(&delegate, 3), out;
    layer->SetAudioFile(file, true);
    layer->GetStartEndMarkers().Initialize(100, 3500);
    layer->GetLoopMarkers().Initialize(1000, 3000);
    layer->m_cutMode = Layer::ByGlobalGroup3;
    layer->SetLayerPlaybackMode(Layer::Looping);
    layer->SetLayerSynthesisMode(Layer::VintageSampler);
    layer->SetReversed(true);
    layer->SetPhasePosition(Layer::kPhaseInverted);
    layer->SetEnvTracksPitch(false);
    // In order: lowest, low turn-over, high turn-over and highest velocity. Values off the
    // defaults make the store write the split node at all.
    layer->GetVelocitySplit().Initialize(5, 30, 90, 120);
    layer->SetName("Kick, layered");
    layer->SetGain(0.5f);
    layer->SetOutputLocation(AudioOutputs::kAux1);
    layer->SetAuxSend(3, 0.25f, Defines::Macro2);
    layer->SetLockState(true);
    // Every row gets a base and three depths. Row 10, for example, gets 0.013 * 10 = 0.13 as its
    // base and -0.1 - 0.05 = -0.15 in columns 3, 9 and 28. The extra -0.05 keeps the depths of row
    // 0 from being zero, so each row carries modulation.
    for (int p = 0; p < Layer::kNumberOfLayerParameters; ++p)
        for (int c : {0, 3, 9, 28})
            layer->SetLayerParameter(static_cast<Layer::LayerParameters>(p), c == 0 ? 0.013f * p : -0.01f * p - 0.05f,
                                     static_cast<Defines::QuellixSources>(c));
    // The loop above wrote to the hold rows like any other, so the holds are derived from the
    // sample again. This has to come after the loop.
    layer->ResetHoldTime(true, true, true);
    pad.SwapLayer(3, layer, out);

    auto root = KitTest::Store(pad, "Pad5");
    const std::string path = TestTools::TempPath("pad.xml");
    const std::string text = KitTest::XmlText(*root, path);
    EXPECT_NE(text.find("<Layer name=\"Layer3\" version=\"3300\""), std::string::npos) << text;
    EXPECT_NE(text.find("AudioFileName=\"" + loopedPath + "\""), std::string::npos);
    EXPECT_NE(text.find("CutMode=\"Global group 3\""), std::string::npos);
    EXPECT_NE(text.find("PlaybackMode=\"Looping\""), std::string::npos);
    EXPECT_NE(text.find("SynthesisMode=\"VintageSampler\""), std::string::npos);
    EXPECT_NE(text.find("<LayerVelocitySplit name=\"VelocitySplit\" version=\"2\""), std::string::npos);
    // The search is case-sensitive, so the lower-case version= of each node does not match; only
    // the older Ver key would.
    EXPECT_EQ(text.find("Ver="), std::string::npos) << "the node version is the only version";
    EXPECT_EQ(delegate.m_saved, 1);

    SerializationNode loaded("root", "", 1);
    ASSERT_TRUE(VFoundation::VXMLFile::Load(SString(path), loaded));
    // A second delegate, so the restore cannot lean on the file the first one's manager has
    // already loaded and must go by the stored path.
    LayerTest::FakeDelegate other;
    Pad restored(0, 5, &other, nullptr);
    restored.Serialize(*KitTest::Child(loaded, "Pad5"), ISerializable::kSerializeRestore);
    const Layer* a = pad.GetLayerPtr(3);
    const Layer* b = restored.GetLayerPtr(3);
    ASSERT_TRUE(b);
    ASSERT_TRUE(b->IsWaveformValid()) << "the sample is loaded again from its path";
    EXPECT_STREQ(b->GetAudioFilePtr()->GetPath().CString(), loopedPath.c_str());
    // A request is made for a sample that cannot be loaded, so an empty list confirms that the
    // path was found.
    EXPECT_TRUE(other.m_manager.GetAudioFileRequests().empty());
    for (int p = 0; p < Layer::kNumberOfLayerParameters; ++p)
        for (int c = 0; c < kColumns; ++c)
        {
            const auto param = static_cast<Layer::LayerParameters>(p);
            const auto column = static_cast<Defines::QuellixSources>(c);
            // The comparison is exact, so the text has to carry enough digits to give back the
            // same float. ASSERT stops at the first wrong cell instead of reporting one failure
            // after another.
            ASSERT_EQ(a->GetLayerParameter(param, column), b->GetLayerParameter(param, column)) << p << " " << c;
        }
    // The modulation flags are checked apart from the cells, because equal cells alone would not
    // show that the restore also brought the flags up to date.
    for (int p = 0; p < Layer::kNumberOfLayerParameters; ++p)
        EXPECT_EQ(b->DoesParameterHaveModulation(static_cast<Layer::LayerParameters>(p)),
                  a->DoesParameterHaveModulation(static_cast<Layer::LayerParameters>(p)));
    EXPECT_EQ(b->GetStartEndMarkers(), AudioFileMarkers(100, 3500));
    EXPECT_EQ(b->GetLoopMarkers(), AudioFileMarkers(1000, 3000));
    EXPECT_EQ(b->GetLayerCutMode(), Layer::ByGlobalGroup3);
    EXPECT_EQ(b->GetLayerPlaybackMode(), Layer::Looping);
    EXPECT_EQ(b->GetLayerSynthesisMode(), Layer::VintageSampler);
    EXPECT_TRUE(b->IsReversed());
    EXPECT_EQ(b->GetPhasePosition(), -1.0f);
    EXPECT_FALSE(b->GetEnvTracksPitch());
    EXPECT_EQ(b->GetVelocitySplit().GetLowestVelocityValue(), 5u);
    EXPECT_EQ(b->GetVelocitySplit().GetLowTurnOverVelocityValue(), 30u);
    EXPECT_EQ(b->GetVelocitySplit().GetHighTurnOverVelocityValue(), 90u);
    EXPECT_EQ(b->GetVelocitySplit().GetHighestVelocityValue(), 120u);
    EXPECT_STREQ(b->GetName().CString(), "Kick, layered");
    EXPECT_EQ(b->GetGain(), 0.5f);
    EXPECT_EQ(b->GetOutputLocation(), AudioOutputs::kAux1);
    EXPECT_EQ(b->GetAuxSend(3, Defines::Macro2), 0.25f);
    EXPECT_TRUE(b->IsObjectLocked());
    // Stored again, the same text.
    auto again = KitTest::Store(restored, "Pad5");
    // Equal text shows that the restored pad neither lost nor gained anything the store writes,
    // including values that are not compared one by one above.
    EXPECT_EQ(KitTest::XmlText(*again, TestTools::TempPath("again.xml")), text);
}

TEST_F(LayerFileForm, AStoreWritesOnlyWhatDiffersAndLeavesTheLayerAsItWas)
{
    LayerTest::FakeDelegate delegate;
    VObjectRef<AudioFile> file = delegate.m_manager.LoadSample(SString(LayerTest::MakeSine("plain.wav", "2")), true, false);
    ASSERT_TRUE(file);
    VObjectRef<Layer> layer = NewLayer(&delegate);
    layer->SetAudioFile(file, true);
    // With parameters and name back at their defaults, whatever the store still writes is
    // something it must not leave out.
    layer->ResetStateParameters(true);
    layer->SetNameToDefault();
    auto root = Store(*layer);
    SerializationNode& node = *root->GetChildWithInstanceName(SString("Layer0"));
    // EnvTracksPitch is written although true is what the layer has after a reset, because a node
    // without the attribute restores as false. The two holds appear because they now come from the
    // sample and differ from the underived value of -1.
    EXPECT_EQ(AttributeNames(node),
              (std::set<std::string>{"AmpEnvHold", "AudioFileName", "EnvTracksPitch", "FreeEnvHold"}));
    EXPECT_EQ(node.GetAttributeAsString(SString("EnvTracksPitch")).StdString(), "true");
    EXPECT_EQ(node.GetChildCount(), 2u) << "the two regions, no split and no name";

    // One row: its base and its one depth.
    VObjectRef<Layer> cutoff = NewLayer(nullptr);
    // The base goes under the plain key, Cutoff, and a depth under the key plus its source,
    // Cutoff_Velocity. The other columns of the row are zero and leave no attribute.
    cutoff->SetLayerParameter(Layer::FilterCutoff, 0.5f, Defines::ActualParameter);
    cutoff->SetLayerParameter(Layer::FilterCutoff, -0.25f, Defines::Velocity);
    const AudioFileMarkers loopBefore = cutoff->GetLoopMarkers();
    auto cut = Store(*cutoff);
    std::set<std::string> names = AttributeNames(*cut->GetChildWithInstanceName(SString("Layer0")));
    EXPECT_EQ(names, (std::set<std::string>{"Cutoff", "Cutoff_Velocity", "EnvTracksPitch"}))
        << "without a delegate no sample name is written";
    EXPECT_EQ(cut->GetChildWithInstanceName(SString("Layer0"))->GetAttributeAsString(SString("Cutoff_Velocity")).StdString(),
              "-0.25");
    // The store only reads the layer (voices read it while a host saves):
    // the underived holds stay underived and the regions as they were.
    EXPECT_EQ(Base(*cutoff, Layer::AmpEnvHold), -1.0f);
    EXPECT_EQ(cutoff->GetLoopMarkers(), loopBefore);

    // With a delegate but no sample, the name is there and empty.
    VObjectRef<Layer> empty = NewLayer(&delegate);
    auto none = Store(*empty);
    EXPECT_TRUE(none->GetChildWithInstanceName(SString("Layer0"))->HasAttributeNamed(SString("AudioFileName")));
}

// Covers three kinds of input: a node with no attributes, single attributes with known and unknown
// words, and numbers that are out of range or not numbers at all.
TEST_F(LayerFileForm, RestoreDefaultsModesAndLimits)
{
    // Nothing stored: every default, but the envelopes stop tracking pitch.
    VObjectRef<Layer> bare = RestoreText(R"(<Layer name="Layer0" version="3300" />)", nullptr);
    EXPECT_EQ(bare->GetLayerCutMode(), Layer::BySelf);
    EXPECT_EQ(bare->GetLayerPlaybackMode(), Layer::OneShot);
    EXPECT_EQ(bare->GetLayerSynthesisMode(), Layer::Sampler);
    // The one value here that differs from a newly made layer, where tracking is on.
    EXPECT_FALSE(bare->GetEnvTracksPitch());
    EXPECT_EQ(bare->GetPhasePosition(), 1.0f);
    EXPECT_TRUE(bare->IsNameDefault());
    EXPECT_EQ(bare->GetVelocitySplit().GetHighestVelocityValue(), 127u);
    EXPECT_EQ(Base(*bare, Layer::FilterCutoff), 1.0f);
    EXPECT_EQ(Base(*bare, Layer::Gain), 0.7937005f);

    // Each row gives the attributes of one node, the values expected after the restore, and
    // whether an error is to be traced. An unknown word falls back to the default and is reported:
    // BySelf fails because the stored spelling is Self. A bad word does not spoil its neighbours,
    // as Engine group 2 is still taken beside Grain. A phase such as 0.3 or 1e30 becomes 1 with no
    // error.
    struct Case
    {
        const char* attributes;
        int cut, playback, synthesis;
        float phase;
        bool error;
    } cases[] = {
        {R"(CutMode="Self")", Layer::BySelf, Layer::OneShot, Layer::Sampler, 1.0f, false},
        {R"(CutMode="Pad type" PlaybackMode="Length bound")", Layer::ByType, Layer::OneShotLengthBound, Layer::Sampler,
         1.0f, false},
        {R"(CutMode="BySelf")", Layer::BySelf, Layer::OneShot, Layer::Sampler, 1.0f, true},
        {R"(CutMode="Engine group 2" PlaybackMode="OneShot" SynthesisMode="Grain")", Layer::ByEngineGroup2,
         Layer::OneShot, Layer::Sampler, 1.0f, true},
        {R"(PhasePosition="-1")", Layer::BySelf, Layer::OneShot, Layer::Sampler, -1.0f, false},
        {R"(PhasePosition="0.3")", Layer::BySelf, Layer::OneShot, Layer::Sampler, 1.0f, false},
        {R"(PhasePosition="1e30")", Layer::BySelf, Layer::OneShot, Layer::Sampler, 1.0f, false},
    };
    for (const Case& c : cases)
    {
        // The capture has to start before the restore, which is when the errors are traced.
        TorvaTest::StderrCapture capture;
        VObjectRef<Layer> layer =
            RestoreText(std::string("<Layer name=\"Layer0\" version=\"3300\" ") + c.attributes + " />", nullptr);
        const std::string traced = capture.Finish();
        EXPECT_EQ(layer->GetLayerCutMode(), c.cut) << c.attributes;
        EXPECT_EQ(layer->GetLayerPlaybackMode(), c.playback) << c.attributes;
        EXPECT_EQ(layer->GetLayerSynthesisMode(), c.synthesis) << c.attributes;
        EXPECT_EQ(layer->GetPhasePosition(), c.phase) << c.attributes;
        // Compared as equal rather than just looked for, so an error traced for a valid value
        // fails as well as one that is missing.
        EXPECT_EQ(traced.find("Error: layer ") != std::string::npos, c.error) << c.attributes << traced;
    }

    // Cells are limited, split values too, and the flags follow the rows.
    VObjectRef<Layer> limited = RestoreText(R"(<Layer name="Layer0" version="3300" Cutoff="1.5" LayerGain_Slot3="-2"
        Resonance_Velocity="0.5" FilterDrive="loud" Pan_Velocity="nan" Ver="new">
        <LayerVelocitySplit name="VelocitySplit" version="2" LowPoint="3" Highest="200" />
    </Layer>)",
                                            nullptr, static_cast<ISerializable::ESerializationMode>(2));
    // This restore runs in mode 2, not kSerializeRestore, so the limits hold there too. The cutoff
    // of 1.5 comes down to 1 and the gain depth of -2 up to -1. The word in Ver does not stop the
    // other attributes from being read.
    EXPECT_EQ(Base(*limited, Layer::FilterCutoff), 1.0f);
    EXPECT_EQ(limited->GetLayerParameter(Layer::Gain, Defines::Slot3), -1.0f);
    EXPECT_TRUE(limited->DoesParameterHaveModulation(Layer::FilterResonance));
    EXPECT_EQ(Base(*limited, Layer::FilterDrive), 0.3f) << "a damaged number reads as its default";
    // NaN compares false with any bound, so it needs more than a plain comparison against the
    // limits; here it ends as a depth of 0.
    EXPECT_EQ(limited->GetLayerParameter(Layer::Pan, Defines::Velocity), 0.0f);
    EXPECT_EQ(limited->GetVelocitySplit().GetLowestVelocityValue(), 3u);
    EXPECT_EQ(limited->GetVelocitySplit().GetHighestVelocityValue(), 127u);
    // This point is not in the file and keeps its default of 127, while the stored highest of 200
    // is limited to the same value.
    EXPECT_EQ(limited->GetVelocitySplit().GetHighTurnOverVelocityValue(), 127u);
}

// Each case restores one node of a given version and passes the layer to its own check. The last
// case gives a current node the old attributes, to show that conversion depends on the version and
// not on which attributes are present.
TEST_F(LayerFileForm, OlderVersionsConvertInOrder)
{
    LayerTest::FakeDelegate delegate;
    const std::string sample = LayerTest::MakeSine("old.wav", "2");
    // What a 3.1 cutoff of 0.5 becomes: 0.0625 * 400.36362 + 0.5454545 is about 25.568, and (ln
    // 25.568 + ln 8) / ln 4096 is about 5.3208 / 8.3178 = 0.6397.
    const double oldCutoff = (std::log(0.0625 * 400.36362 + 0.5454545) + std::log(8.0)) / std::log(4096.0);
    struct Case
    {
        const char* what;
        std::string xml;
        // A plain function pointer, so the lambdas in the table cannot capture anything. That is
        // why the first check spells out the cutoff formula again instead of using oldCutoff.
        void (*check)(const Layer&);
    } cases[] = {
        {"3.1: the old filter laws",
         R"(<Layer name="Layer0" Ver="3.1" Cutoff="0.5" Resonance="0.5" />)",
         [](const Layer& l) {
             EXPECT_NEAR(Base(l, Layer::FilterCutoff),
                         (std::log(0.0625 * 400.36362 + 0.5454545) + std::log(8.0)) / std::log(4096.0), 1e-6);
             // 0.5 * 1.320132 - 0.11111111 is about 0.549.
             EXPECT_NEAR(Base(l, Layer::FilterResonance), 0.5 * 1.320132 - 0.11111111, 1e-6);
             EXPECT_EQ(Base(l, Layer::TimestretchMode), 1.0f) << "no TSMode: Fast";
         }},
        {"3.2: the laws of 3.2 stay, velocity and time-stretch attributes convert",
         R"(<Layer name="Layer0" Ver="3.2" Cutoff="0.5" V2C="0.75" V2P="0.25" UsesTimestretch="true" TSMode="Default" SourceBPM="90" />)",
         [](const Layer& l) {
             EXPECT_EQ(Base(l, Layer::FilterCutoff), 0.5f);
             // The old velocity amounts run from 0 to 1 with 0.5 as no effect, and become depths
             // by 2 * v - 1: 0.75 gives 0.5 for the cutoff, and 0.25 gives -0.5 for the tuning
             // below.
             EXPECT_EQ(l.GetLayerParameter(Layer::FilterCutoff, Defines::Velocity), 0.5f);
             EXPECT_EQ(l.GetLayerParameter(Layer::CoarseTune, Defines::Velocity), -0.5f);
             EXPECT_TRUE(l.DoesParameterHaveModulation(Layer::CoarseTune));
             EXPECT_TRUE(l.UsesTimeStretch());
             EXPECT_FALSE(l.DoesTimeStretchTrackHostBPM());
             EXPECT_EQ(l.GetTimeStretchOptions(), Layer::Default);
         }},
        {"3.2: the routings become envelope depths",
         R"(<Layer name="Layer0" Ver="3.2">
              <LayerModulationRouting name="ModRouting2" ModulationDepth="1.0" ModulationDestination="Pitch" />
              <LayerModulationRouting name="ModRouting0" ModulationDepth="0.75" ModulationDestination="Cutoff" />
              <LayerModulationRouting name="ModRouting1" ModulationDepth="0.0" ModulationDestination="Volume" />
              <LayerModulationRouting name="ModRouting3" ModulationDepth="0.5" ModulationDestination="Drive" />
            </Layer>)",
         [](const Layer& l) {
             // The number in the routing's name picks the envelope, not its place in the file:
             // ModRouting2 comes first and goes to the free envelope, ModRouting0 to the amp
             // envelope. Depths convert by 2 * d - 1, so 1.0 stays 1.0 and 0.75 becomes 0.5.
             EXPECT_EQ(l.GetLayerParameter(Layer::CoarseTune, Defines::FreeEnvelope), 1.0f);
             EXPECT_EQ(l.GetLayerParameter(Layer::FilterCutoff, Defines::AmpEnvelope), 0.5f);
             EXPECT_TRUE(l.DoesParameterHaveModulation(Layer::CoarseTune));
             // 2 * 0.5 - 1 = 0, so the row stays without modulation even though a routing names
             // it.
             EXPECT_FALSE(l.DoesParameterHaveModulation(Layer::FilterDrive)) << "depth 0.5 is no routing";
         }},
        {"2.9: old envelope keys, the decay fix and holds derived from the audio",
         R"(<Layer name="Layer0" Ver="2.9" Envelope0Param0="0" Envelope0Param1="0.5" Envelope0Param2="1"
              Envelope0Param4="0.001" Envelope1Param0="0.25" Envelope1Param1="0.5" Envelope1Param2="1" Envelope1Param4="0.001"
              Envelope0Param5="1.7" AudioFileName=")" + sample + R"(" />)",
         [](const Layer& l) {
             // Both envelopes store 0.5 as Param1, the decay. They differ in Param0, the attack:
             // it is 0 for envelope 0, whose decay is replaced by 0.02, and 0.25 for envelope 1,
             // whose decay is kept.
             EXPECT_NEAR(Base(l, Layer::AmpEnvDecay), 0.02f, 1e-7);
             EXPECT_EQ(Base(l, Layer::FreeEnvDecay), 0.5f) << "its attack is not 0";
             EXPECT_EQ(Base(l, Layer::AmpEnvAttackCurve), 1.0f) << "limited";
             EXPECT_GT(Base(l, Layer::AmpEnvHold), 0.0f);
             EXPECT_GT(Base(l, Layer::FreeEnvHold), 0.0f);
         }},
        {"2.9, length bound: the holds stay -1",
         R"(<Layer name="Layer0" Ver="2.9" PlaybackMode="Length bound" AudioFileName=")" + sample + R"(" />)",
         [](const Layer& l) {
             // The sample is the same as in the case before; only the playback mode keeps the
             // holds from being derived.
             EXPECT_EQ(Base(l, Layer::AmpEnvHold), -1.0f);
             EXPECT_EQ(Base(l, Layer::FreeEnvHold), -1.0f);
         }},
        {"current files ignore the older attributes",
         R"(<Layer name="Layer0" version="3300" V2C="0.75" Envelope0Param0="0.5">
              <LayerModulationRouting name="ModRouting0" ModulationDepth="1.0" ModulationDestination="Pitch" />
            </Layer>)",
         [](const Layer& l) {
             // Had the old attributes been converted, this depth would be 2 * 0.75 - 1 = 0.5, the
             // attack 0.5 and the tuning depth 1.
             EXPECT_EQ(l.GetLayerParameter(Layer::FilterCutoff, Defines::Velocity), 0.0f);
             EXPECT_EQ(Base(l, Layer::AmpEnvAttack), 0.0f);
             EXPECT_EQ(l.GetLayerParameter(Layer::CoarseTune, Defines::AmpEnvelope), 0.0f);
             // A missing TSMode means 0 in a current file, whereas the 3.1 case above expects 1.
             EXPECT_EQ(Base(l, Layer::TimestretchMode), 0.0f);
         }},
    };
    for (const Case& c : cases)
    {
        // The checks sit in lambdas inside the table, so the trace adds the name of the case to a
        // failure.
        SCOPED_TRACE(c.what);
        // The restored layer is a temporary that lives until the end of this statement, long
        // enough for the check; a check must not keep the reference.
        c.check(*RestoreText(c.xml, &delegate));
    }
    // Only loaders convert: another restore mode leaves 3.1's cutoff as written.
    VObjectRef<Layer> copy = RestoreText(R"(<Layer name="Layer0" Ver="3.1" Cutoff="0.5" />)", &delegate,
                                         static_cast<ISerializable::ESerializationMode>(2));
    EXPECT_EQ(Base(*copy, Layer::FilterCutoff), 0.5f);
    // The cast matters: a float compared with the unrounded double would differ in nearly any
    // case, and the check would prove nothing.
    EXPECT_NE(Base(*copy, Layer::FilterCutoff), static_cast<float>(oldCutoff));
}

// Paths that cannot give a sample must leave the layer without audio and add one request holding
// all that is needed to finish the job later. The second half covers samples that do exist but
// have incomplete regions, and a delegate without a manager.
TEST_F(LayerFileForm, ASampleThatCannotBeHadBecomesARequest)
{
    LayerTest::FakeDelegate delegate;
    // A named pipe with no writer: an ordinary open for reading would wait here for ever, so the
    // loader has to find out what the path is before it opens it.
    const std::string fifo = TestTools::TempPath("named.wav");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = TestTools::TempPath("folder.wav");
    std::filesystem::create_directories(folder);
    // One path that does not exist and four that do but are no regular files. /dev/zero never
    // comes to an end, and /dev/stdin could wait for input.
    const std::string paths[] = {TestTools::TempPath("gone/Kick.wav"), fifo, folder, "/dev/zero", "/dev/stdin"};
    for (const std::string& path : paths)
    {
        const auto started = std::chrono::steady_clock::now();
        VObjectRef<Layer> layer = RestoreText(R"(<Layer name="Layer0" version="3300" AudioFileName=")" + path + R"(">
            <AudioFileMarkers name="StartEndMarkers" version="2" StartSample="10" EndSample="500" SampleLength="490" />
            <AudioFileMarkers name="LoopMarkers" version="2" StartSample="20" EndSample="40" SampleLength="20" />
          </Layer>)",
                                              &delegate);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2)) << path << " must not block";
        EXPECT_FALSE(layer->IsWaveformValid()) << path;
        const std::vector<AudioFileLoadRequest> requests = delegate.m_manager.GetAudioFileRequests();
        // back() on an empty vector is undefined, so the test has to stop here if no request was
        // made.
        ASSERT_FALSE(requests.empty());
        // All paths share one delegate and the requests pile up in its manager, so the newest
        // belongs to the path just tried.
        const AudioFileLoadRequest& request = requests.back();
        EXPECT_STREQ(request.GetPath().CString(), path.c_str());
        EXPECT_EQ(request.GetLayer(), layer.get());
        // The request carries both regions as they were stored, because with no audio loaded the
        // layer has no length to check them against.
        EXPECT_EQ(request.GetSampleRegion(), AudioFileMarkers(10, 500));
        EXPECT_EQ(request.GetLoopRegion(), AudioFileMarkers(20, 40));
        EXPECT_FALSE(request.GetCopyLayer());
    }
    // Exactly one request for each path, so no failed load is asked for twice.
    EXPECT_EQ(delegate.m_manager.GetAudioFileRequests().size(), std::size(paths));
    EXPECT_EQ(delegate.m_converted.front(), "restore " + paths[0]);

    // A sample that is there but whose region was not stored plays whole.
    const std::string there = LayerTest::MakeSine("whole.wav", "1000s");
    // Three ways for a region to be unusable: not stored at all, empty with start and end both at
    // 300, and stored without its start. Each gives the whole sample of 1000 frames, even where an
    // end of 400 was written.
    for (const char* region : {"", R"(<AudioFileMarkers name="StartEndMarkers" version="2" StartSample="300" EndSample="300" />)",
                               R"(<AudioFileMarkers name="StartEndMarkers" version="2" EndSample="400" />)"})
    {
        VObjectRef<Layer> layer = RestoreText(
            R"(<Layer name="Layer0" version="3300" AudioFileName=")" + there + "\">" + region + "</Layer>", &delegate);
        ASSERT_TRUE(layer->IsWaveformValid()) << region;
        EXPECT_EQ(layer->GetStartEndMarkers(), AudioFileMarkers(0, 1000)) << region;
        // No loop region is stored in any of the three cases, so this is the default one, the
        // first 16 frames.
        EXPECT_EQ(layer->GetLoopMarkers(), AudioFileMarkers(0, 16)) << region;
        // Zero or above means the hold was derived, as an underived one reads -1.
        EXPECT_GE(Base(*layer, Layer::AmpEnvHold), 0.0f);
    }

    // Without an audio-file manager the rest of the restore still runs.
    LayerTest::FakeDelegate unmanaged(false);
    VObjectRef<Layer> layer = RestoreText(R"(<Layer name="Layer0" version="3300" AudioFileName=")" + there + R"("
        Cutoff_Slot4="0.5">
        <AudioFileMarkers name="StartEndMarkers" version="2" StartSample="700" EndSample="100" />
      </Layer>)",
                                          &unmanaged);
    EXPECT_FALSE(layer->IsWaveformValid());
    EXPECT_TRUE(layer->DoesParameterHaveModulation(Layer::FilterCutoff));
    // The region was stored as 700 to 100. Its ends are swapped but it is not widened to a whole
    // sample, since there is no audio to take a length from.
    EXPECT_EQ(layer->GetStartEndMarkers(), AudioFileMarkers(100, 700)) << "the regions normalised";
}

// The instrument's own answers: a layer saved in one engine and restored in
// another finds its sample through the instrument's audio-file manager.
class LayerThroughTheInstrument : public TorvaTest::InstrumentTest
{
};

// Here the instrument itself is the delegate, so path conversion and loading are the real ones
// rather than those of the fake.
TEST_F(LayerThroughTheInstrument, SavesAndLoadsItsSample)
{
    VAudio::InitializeLibrary();
    Torva* torva = MakeInstrument();
    ASSERT_TRUE(torva);
    const std::string sample = LayerTest::MakeSine("Instrument Kick.wav", "1000s");
    // The calls go through the interface that a layer holds, so the test takes the same route as a
    // store or a restore.
    ILayerSerializationDelegate* delegate = torva;
    VObjectRef<AudioFile> file = delegate->GetAudioFileManager()->LoadSample(SString(sample), true, false);
    ASSERT_TRUE(file);
    Pad& pad = *torva->GetEngine(0)->GetPad(4);
    VObjectRef<Layer> layer = VFoundation::MakeRef<Layer>(0, 4, 1, delegate, torva->GetSongInfo()), out;
    layer->SetAudioFile(file, true);
    layer->SetLayerParameter(Layer::PreDelay, 0.25f, Defines::ActualParameter);
    pad.SwapLayer(1, layer, out);

    auto root = KitTest::Store(pad, "Pad4");
    const std::string path = TestTools::TempPath("instrument-pad.xml");
    const std::string text = KitTest::XmlText(*root, path);
    EXPECT_NE(text.find("AudioFileName=\"" + sample + "\""), std::string::npos) << text;
    SerializationNode loaded("root", "", 1);
    ASSERT_TRUE(VFoundation::VXMLFile::Load(SString(path), loaded));
    // Engine 3, pad 9 reads what engine 0, pad 4 stored. The node is found by its stored name,
    // Pad4, and the pad that reads it may have another index.
    Pad& target = *torva->GetEngine(3)->GetPad(9);
    target.Serialize(*KitTest::Child(loaded, "Pad4"), ISerializable::kSerializeRestore);
    ASSERT_TRUE(target.GetLayerPtr(1));
    // The pointers are compared, not the paths: the first file is still held here, and the manager
    // has to hand out that same object instead of loading a second copy.
    EXPECT_EQ(target.GetLayerPtr(1)->GetAudioFilePtr(), file.get()) << "one object per path";
    EXPECT_EQ(target.GetLayerPtr(1)->GetLayerParameter(Layer::PreDelay, Defines::ActualParameter), 0.25f);
    // A stored text that is no absolute path names no file: the layer waits for it.
    EXPECT_TRUE(delegate->ConvertSamplePath(SString("[RELATIVE]Drums/Kick.wav"), false).IsEmpty());
    // The restore found its sample, and converting a path does not in itself make a request.
    EXPECT_TRUE(torva->GetAudioFileManager()->GetAudioFileRequests().empty());
}

// A state written without the holds (by hand, trimmed, or by an older tool)
// derives them from the sample, so each hit rings its whole length instead
// of stopping after a few frames.
TEST_F(LayerThroughTheInstrument, AStateWithoutHoldsDerivesThemFromTheSample)
{
    VAudio::InitializeLibrary();
    Torva* torva = MakeInstrument();
    ASSERT_TRUE(torva);
    const std::string sample = LayerTest::MakeSine("Holdless Kick.wav", "0.4");
    ILayerSerializationDelegate* delegate = torva;
    VObjectRef<AudioFile> file = delegate->GetAudioFileManager()->LoadSample(SString(sample), true, false);
    ASSERT_TRUE(file);
    VObjectRef<Layer> layer = VFoundation::MakeRef<Layer>(0, 4, 0, delegate, torva->GetSongInfo()), out;
    layer->SetAudioFile(file, true);
    layer->ResetHoldTime(true, true, true);
    // Kept as the reference: the holds derived during the restore have to match these.
    const float ampHold = Base(*layer, Layer::AmpEnvHold), freeHold = Base(*layer, Layer::FreeEnvHold);
    // Guards the comparison at the end, which would show little if the hold were still -1 or close
    // to zero.
    ASSERT_GT(ampHold, 0.2f) << "about 0.4 s";
    torva->GetEngine(0)->GetPad(4)->SwapLayer(0, layer, out);

    auto root = KitTest::Store(*torva->GetEngine(0)->GetPad(4), "Pad4");
    const std::string path = TestTools::TempPath("holdless-pad.xml");
    std::string text = KitTest::XmlText(*root, path);
    // The leading space ties the match to the start of an attribute name, and goes with the
    // attribute when it is cut out.
    for (const char* name : {" AmpEnvHold=\"", " FreeEnvHold=\""})
    {
        const size_t at = text.find(name);
        ASSERT_NE(at, std::string::npos) << name << text;
        // Erases from the space through the closing quote. The search for that quote starts behind
        // the opening one, or it would stop there. With AmpEnvHold="0.3", the name with its space,
        // equals sign and opening quote takes 13 characters, the closing quote is at offset 16,
        // and 16 + 1 = 17 characters go.
        text.erase(at, text.find('"', at + std::strlen(name)) + 1 - at);
    }
    // Written over the same path, so the load below sees only the text without the holds.
    TestTools::WriteText(path, text);
    SerializationNode loaded("root", "", 1);
    ASSERT_TRUE(VFoundation::VXMLFile::Load(SString(path), loaded));
    Pad& target = *torva->GetEngine(3)->GetPad(9);
    target.Serialize(*KitTest::Child(loaded, "Pad4"), ISerializable::kSerializeRestore);
    ASSERT_TRUE(target.GetLayerPtr(0));
    // The file no longer holds these numbers, so they can only match if the restore derived them
    // from the same sample.
    EXPECT_FLOAT_EQ(Base(*target.GetLayerPtr(0), Layer::AmpEnvHold), ampHold);
    EXPECT_FLOAT_EQ(Base(*target.GetLayerPtr(0), Layer::FreeEnvHold), freeHold);
}
