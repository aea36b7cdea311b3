// What an AAX host learns of the real instrument and sender bundles, and of
// recording plug-ins for the cases the bundles cannot show.
#include "AAXTestHost.h"
#include "RecordingPlugIn.h"
#include "VST2AAX.h"
#include "VST2TestHost.h"

#include <gtest/gtest.h>

namespace {

using namespace AAXPort;
using Kind = FieldDescription::Kind;
using TorvaTest::AAXTestHost;

// What the plug-in itself says, asked through the VST 2 test host.
struct Identity
{
    std::string vendor, product;
    // The zeros remain when the plug-in cannot be instantiated, so a check such as outputs being
    // 64 then fails.
    int32_t uniqueID = 0, vendorVersion = 0, flags = 0, outputs = 0;
    std::vector<std::string> pinLabels;
};

// Loads the bundle as a VST 2 host would, so the expected values come from the plug-in and not
// from the adaptor under test. A failed load is recorded by EXPECT_TRUE, which does not stop the
// caller.
Identity IdentityOf(const std::string& binary)
{
    TorvaTest::VST2TestHost host;
    std::string error;
    EXPECT_TRUE(host.Load(binary, &error)) << error;
    Identity identity;
    AEffect* effect = host.Instantiate();
    if (!effect) return identity;
    identity.vendor = host.DispatchText(effGetVendorString, 256);
    identity.product = host.DispatchText(effGetProductString, 256);
    identity.uniqueID = effect->uniqueID;
    identity.vendorVersion = static_cast<int32_t>(host.Dispatch(effGetVendorVersion));
    identity.flags = effect->flags;
    identity.outputs = effect->numOutputs;
    for (int32_t pin = 0; pin < effect->numOutputs; ++pin)
    {
        VstPinProperties properties {};
        host.Dispatch(effGetOutputProperties, pin, 0, &properties);
        identity.pinLabels.emplace_back(properties.label);
    }
    // Everything needed was copied out above; the effect is not touched after the close.
    host.Close();
    return identity;
}

int64_t Property(const ComponentDescriptor& component, int32_t id)
{
    // A missing property fails here with its number in the message, and -1 then goes to the
    // caller's own comparison.
    int64_t value = -1;
    EXPECT_TRUE(component.ProcProperties()->GetProperty(id, &value)) << "property " << id;
    return value;
}

// The pointers lead into the descriptor's field list and are valid while the descriptor lives
// unchanged. Fields are picked by kind because the stems share one index.
std::vector<const FieldDescription*> AuxStems(const ComponentDescriptor& component)
{
    std::vector<const FieldDescription*> stems;
    for (const FieldDescription& field : component.Fields())
        if (field.kind == Kind::kAuxOutputStem) stems.push_back(&field);
    return stems;
}

TEST(AAXDescription, TheInstrumentIsAGeneratorWithStereoStemsAuxPairsMIDIAndTransport)
{
    const Identity identity = IdentityOf(TORVA2_BINARY);
    // Outputs 0 and 1 form the main pair; the other 62 make the 31 stereo stems expected below.
    ASSERT_EQ(identity.outputs, 64);
    AAXTestHost host;
    std::string error;
    ASSERT_TRUE(host.Load(TORVA2_BINARY, &error)) << error;
    ASSERT_EQ(host.Describe(&VST2AAX_SetPlugInEntry, &GetEffectDescriptions), kSuccess);

    EXPECT_EQ(host.EffectID(), "com." + identity.vendor + "." + identity.product + ".vst2aax");
    EXPECT_EQ(host.Collection().ManufacturerName(), identity.vendor);
    EXPECT_EQ(host.Collection().PackageNames(), std::vector<std::string> {identity.product});
    EXPECT_EQ(host.Collection().PackageVersion(), static_cast<uint32_t>(identity.vendorVersion));

    const EffectDescriptor* effect = host.Effect();
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->Names(), std::vector<std::string> {identity.product});
    EXPECT_EQ(effect->Categories(), std::vector<uint32_t> {kCategorySoftwareGenerator});
    ASSERT_NE(effect->Properties(), nullptr);
    // The property set exists but is empty: the properties are on the component and are checked at
    // the end.
    EXPECT_TRUE(effect->Properties()->Values().empty());
    EXPECT_NE(effect->ProcPtr(kProcPtrEffectParameters), nullptr);
    EXPECT_NE(effect->ProcPtr(kProcPtrEffectGUI), nullptr) << "the instrument has an editor";
    ASSERT_EQ(effect->Components().size(), 1u);
    const ComponentDescriptor& component = effect->Components().front();

    // Fields in index order, the 31 stereo aux stems after the main output,
    // named by the labels of the pins 2, 4, ..., 62.
    const std::vector<FieldDescription>& fields = component.Fields();
    // Input and output, 31 stems, then buffer length, sample rate, clock, MIDI, transport and
    // private data: 39 in all.
    ASSERT_EQ(fields.size(), 2u + 31u + 6u);
    EXPECT_EQ(fields[0].kind, Kind::kAudioInput);
    EXPECT_EQ(fields[1].kind, Kind::kAudioOutput);
    const auto stems = AuxStems(component);
    ASSERT_EQ(stems.size(), 31u);
    for (size_t s = 0; s < stems.size(); ++s)
    {
        // Stems take no number of their own: they all carry index 1, and the count goes on with 2
        // at the buffer length.
        EXPECT_EQ(stems[s]->index, 1);
        EXPECT_EQ(stems[s]->stemFormat, kStemFormatStereo);
        EXPECT_EQ(stems[s]->name, identity.pinLabels[2 + 2 * s]) << "stem " << s;
    }
    // Position and index part ways here: the field at position 33 has index 2.
    const FieldDescription* rest = &fields[2 + 31];
    EXPECT_EQ(rest[0].kind, Kind::kAudioBufferLength);
    EXPECT_EQ(rest[0].index, 2);
    EXPECT_EQ(rest[1].kind, Kind::kSampleRate);
    EXPECT_EQ(rest[1].index, 3);
    EXPECT_EQ(rest[2].kind, Kind::kClock);
    EXPECT_EQ(rest[2].index, 4);
    EXPECT_EQ(rest[3].kind, Kind::kMIDINode);
    EXPECT_EQ(rest[3].index, 5);
    EXPECT_EQ(rest[3].nodeType, kMIDINodeLocalInput);
    EXPECT_EQ(rest[3].name, identity.product + " MIDI In");
    // Sixteen set bits, one for each MIDI channel.
    EXPECT_EQ(rest[3].channelMask, 0xffffu);
    EXPECT_EQ(rest[4].kind, Kind::kMIDINode);
    EXPECT_EQ(rest[4].index, 6);
    EXPECT_EQ(rest[4].nodeType, kMIDINodeTransport);
    EXPECT_EQ(rest[4].name, "Transport");
    EXPECT_EQ(rest[4].channelMask, 0xffffu);
    EXPECT_EQ(rest[5].kind, Kind::kPrivateData);
    EXPECT_EQ(rest[5].index, 7);
    // Room for one 64-bit pointer: ResetFieldData writes the instance address here and the render
    // callback reads it back.
    EXPECT_EQ(rest[5].dataSize, 8u);

    EXPECT_EQ(component.Proc(), &VST2AAX_AlgorithmProcessFunction);
    EXPECT_EQ(Property(component, kPropertyManufacturerID), FourCharCode("VstP"));
    EXPECT_EQ(Property(component, kPropertyProductID), identity.uniqueID);
    EXPECT_EQ(Property(component, kPropertyInputStemFormat), kStemFormatStereo);
    EXPECT_EQ(Property(component, kPropertyOutputStemFormat), kStemFormatStereo);
    EXPECT_EQ(Property(component, kPropertyNativePlugInID), FourCharCode("RTST"));
    for (int32_t id : {60, 308, 306}) EXPECT_EQ(Property(component, id), 1) << id;
    // Only presence is asked, so no value pointer is passed. Among the recording cases, the one
    // without an editor is the one that expects this property.
    EXPECT_FALSE(component.ProcProperties()->GetProperty(151, nullptr)) << "the instrument has an editor";
}

TEST(AAXDescription, TheSenderIsAStereoEffectWithoutAuxStems)
{
    const Identity identity = IdentityOf(FLINDER2_BINARY);
    AAXTestHost host;
    std::string error;
    ASSERT_TRUE(host.Load(FLINDER2_BINARY, &error)) << error;
    ASSERT_EQ(host.Describe(&VST2AAX_SetPlugInEntry, &GetEffectDescriptions), kSuccess);
    EXPECT_EQ(host.EffectID(), "com." + identity.vendor + "." + identity.product + ".vst2aax");
    EXPECT_EQ(host.Collection().ManufacturerName(), identity.vendor);
    EXPECT_EQ(host.Collection().PackageNames(), std::vector<std::string> {identity.product});
    EXPECT_EQ(host.Collection().PackageVersion(), static_cast<uint32_t>(identity.vendorVersion));
    const EffectDescriptor* effect = host.Effect();
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->Categories(), std::vector<uint32_t> {kCategoryNone});
    ASSERT_EQ(effect->Components().size(), 1u);
    const ComponentDescriptor& component = effect->Components().front();
    EXPECT_TRUE(AuxStems(component).empty());
    // Two audio fields and six others as for the instrument, with no stems between them.
    EXPECT_EQ(component.Fields().size(), 8u);
    EXPECT_EQ(Property(component, kPropertyOutputStemFormat), kStemFormatStereo);
    EXPECT_EQ(Property(component, kPropertyNativePlugInID), FourCharCode("RTST"));
    EXPECT_EQ(Property(component, kPropertyProductID), identity.uniqueID);
    // The expectation follows the plug-in's own flag, so the test holds with or without an editor.
    EXPECT_EQ(effect->ProcPtr(kProcPtrEffectGUI) != nullptr, (identity.flags & effFlagsHasEditor) != 0);
}

// The host is kept next to the result because the descriptors the tests read are reached through
// it. plugIn is not owned and may be null.
struct RecordedDescription
{
    Result result;
    AAXTestHost host;
    RecordingTest::PlugIn* plugIn;
};

std::unique_ptr<RecordedDescription> DescribeRecording(const RecordingTest::Config& config, bool refuse = false)
{
    auto out = std::make_unique<RecordedDescription>();
    // Set before anything runs the entry, so that the plug-in made next is built from this
    // configuration.
    RecordingTest::NextConfig() = config;
    // The count tells a plug-in made by this call from one left by an earlier case; if none was
    // made, plugIn is null rather than a stale record.
    const size_t before = RecordingTest::Made().size();
    out->host.Collection().SetRefusesDescriptors(refuse);
    out->result = refuse ? kSuccess : out->host.Describe(&VST2AAX_SetPlugInEntry, &GetEffectDescriptions,
                                                          &RecordingTest::Main);
    if (refuse)
    {
        // This path skips Describe and calls GetEffectDescriptions on the refusing collection
        // directly, so the entry has to be set by hand.
        VST2AAX_SetPlugInEntry(&RecordingTest::Main);
        out->host.Collection().SetRefusesDescriptors(true);
        out->result = GetEffectDescriptions(&out->host.Collection());
    }
    out->plugIn = RecordingTest::Made().size() > before ? RecordingTest::Last() : nullptr;
    return out;
}

TEST(AAXDescription, RecordingPlugInsCoverEditorEventsMonoAndPins)
{
    // stem is the expected input format, which also selects the native identifier; stems lists the
    // aux outputs as format and name, in field order.
    struct Case
    {
        const char* what;
        RecordingTest::Config config;
        uint32_t stem;
        bool guiFactory;
        bool property151;
        bool midiNode;
        std::vector<std::pair<uint32_t, std::string>> stems;
    };
    RecordingTest::Config noEditor;
    noEditor.flags = effFlagsCanReplacing;
    RecordingTest::Config noEvents;
    noEvents.receivesEvents = false;
    RecordingTest::Config mono;
    mono.numInputs = 1;
    mono.numOutputs = 1;
    RecordingTest::Config canMonoStereo;
    canMonoStereo.flags |= effFlagsCanMono;
    // Copied from the previous configuration, so it has the mono flag as well as six outputs.
    RecordingTest::Config canMonoSix = canMonoStereo;
    canMonoSix.numOutputs = 6;
    RecordingTest::Config mixed;
    mixed.numOutputs = 5;
    // The main pair takes pins 0 and 1, pins 2 and 3 form a stereo stem, and pin 4 is left as a
    // mono one. Labels count from one, hence "Out 3" and "Out 5".
    mixed.stereoPins = {true, true, true, true, false};
    RecordingTest::Config allMono;
    allMono.numOutputs = 4;
    allMono.stereoPins = {false, false, false, false};
    const std::vector<Case> cases = {
        {"no editor", noEditor, kStemFormatStereo, false, true, true, {}},
        {"no events", noEvents, kStemFormatStereo, true, false, false, {}},
        {"one output", mono, kStemFormatMono, true, false, true, {}},
        // A plug-in that accepts a mono input stays stereo and keeps its aux outputs.
        {"can-mono, stereo", canMonoStereo, kStemFormatStereo, true, false, true, {}},
        {"can-mono, six outputs", canMonoSix, kStemFormatStereo, true, false, true,
         {{kStemFormatStereo, "Out 3"}, {kStemFormatStereo, "Out 5"}}},
        {"four stereo pins and a mono one", mixed, kStemFormatStereo, true, false, true,
         {{kStemFormatStereo, "Out 3"}, {kStemFormatMono, "Out 5"}}},
        // Four mono pins: one mono stem per aux pin, none past the last output.
        {"four mono pins", allMono, kStemFormatStereo, true, false, true,
         {{kStemFormatMono, "Out 3"}, {kStemFormatMono, "Out 4"}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto described = DescribeRecording(c.config);
        ASSERT_EQ(described->result, kSuccess);
        ASSERT_NE(described->plugIn, nullptr);
        // Describing opens an instance only to question it; the record of it stays readable after
        // the close.
        EXPECT_TRUE(described->plugIn->closed) << "the temporary instance is closed";
        // With five outputs, the walk over the aux pins must stop after pin 4 and not ask for a
        // pin 5.
        EXPECT_EQ(described->plugIn->pinsPastTheEnd, 0);
        const EffectDescriptor* effect = described->host.Effect();
        ASSERT_NE(effect, nullptr);
        EXPECT_EQ(described->host.EffectID(), "com.Recorders.Recorder.vst2aax");
        const ComponentDescriptor& component = effect->Components().front();
        EXPECT_EQ(Property(component, kPropertyInputStemFormat), c.stem);
        EXPECT_EQ(Property(component, kPropertyNativePlugInID),
                  FourCharCode(c.stem == kStemFormatMono ? "RTMN" : "RTST"));
        EXPECT_EQ(effect->ProcPtr(kProcPtrEffectGUI) != nullptr, c.guiFactory);
        EXPECT_EQ(component.ProcProperties()->GetProperty(151, nullptr), c.property151);
        // Looked up by index, since stems shift the position: with two stems, index 5 sits at
        // position 7.
        const FieldDescription* field5 = nullptr;
        for (const FieldDescription& f : component.Fields())
            if (f.index == 5) field5 = &f;
        ASSERT_NE(field5, nullptr);
        if (c.midiNode)
        {
            EXPECT_EQ(field5->kind, Kind::kMIDINode);
            EXPECT_EQ(field5->name, "Recorder MIDI In");
        }
        else
        {
            EXPECT_EQ(field5->kind, Kind::kPrivateData);
            // A small private block keeps index 5 occupied when the plug-in takes no events;
            // Render checks m_receivesEvents before it reads a MIDI node.
            EXPECT_EQ(field5->dataSize, 4u);
        }
        std::vector<std::pair<uint32_t, std::string>> stems;
        for (const FieldDescription* s : AuxStems(component)) stems.emplace_back(s->stemFormat, s->name);
        // Compared whole, so a missing, extra or misplaced stem fails too.
        EXPECT_EQ(stems, c.stems);
    }
}

TEST(AAXDescription, ACollectionWithoutRoomGivesTheNullObjectErrorAndClosesTheInstance)
{
    // The collection hands out no descriptor, so the description ends early; the temporary
    // instance must be closed on that path as well.
    auto described = DescribeRecording(RecordingTest::Config {}, true);
    EXPECT_EQ(described->result, kNullObject);
    EXPECT_TRUE(described->host.Collection().Effects().empty());
    ASSERT_NE(described->plugIn, nullptr);
    EXPECT_TRUE(described->plugIn->closed);
}

} // namespace
