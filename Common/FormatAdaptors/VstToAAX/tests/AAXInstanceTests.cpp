// One AAX instance of the real instrument and of recording plug-ins: the
// mirrored parameters, the host callback, automation both ways, and the
// chunks.
#include "AAXTestHost.h"
#include "RecordingPlugIn.h"
#include "VST2AAX.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace {

using namespace AAXPort;
using TorvaTest::AAXTestHost;
using TorvaTest::AAXTestInstance;

// The raw effect behind an instance, for asking the plug-in directly and comparing its answers
// with what the adaptor reports. It is valid only as long as the instance.
AEffect* EffectOf(const AAXTestInstance& instance)
{
    return static_cast<VST2AAX_Parameters*>(instance.Parameters())->Effect();
}

// Asks the plug-in for a text such as a parameter's name or display. The buffer is zeroed, so an
// opcode that writes nothing gives an empty string.
std::string ParamText(AEffect* effect, int32_t opcode, int32_t index)
{
    char buffer[256] = {};
    effect->dispatcher(effect, opcode, index, 0, buffer, 0.0f);
    return buffer;
}

// The real instrument, loaded from its binary and running at 44100 Hz, with a fresh instance for
// each test so that the parameters stand at their defaults.
class AAXInstrumentInstance : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(m_host.Load(TORVA2_BINARY, &error)) << error;
        ASSERT_EQ(m_host.Describe(&VST2AAX_SetPlugInEntry, &GetEffectDescriptions), kSuccess);
        m_instance = m_host.NewInstance(44100.0f);
        ASSERT_NE(m_instance, nullptr);
        ASSERT_EQ(m_instance->InitResult(), kSuccess);
    }
    // Releases the instance while m_host, which loaded the binary, is still there.
    void TearDown() override { m_instance.reset(); }

    AAXTestHost m_host;
    std::unique_ptr<AAXTestInstance> m_instance;
};

// "ctl" and the byte 48 + index, modulo 256, computed here from the rule.
std::string ExpectedID(int32_t index)
{
    // The sum wraps at 256: index 80 gives 128, the first byte above ASCII, and index 209 gives
    // 257, which becomes 1.
    const unsigned char byte = static_cast<unsigned char>((48 + index) % 256);
    std::string id = "ctl";
    // A zero byte would end a C string, so it is left out: index 208 gives 48 + 208 = 256, hence
    // 0, and the identifier is the three letters alone.
    if (byte != 0) id.push_back(static_cast<char>(byte));
    return id;
}

TEST(AAXParameterID, TheFourthByteIs48PlusTheIndexIncludingUnusualBytes)
{
    // Written out by hand at the edges of the rule: 79 and 80 around byte 128, 207 to 209 around
    // the wrap to 0, and 256, where 48 comes round again and the identifier equals that of index
    // 0.
    const std::vector<std::pair<int32_t, std::string>> table = {
        {0, "ctl0"}, {9, "ctl9"}, {10, "ctl:"}, {11, "ctl;"}, {17, "ctlA"}, {42, "ctlZ"},
        {79, "ctl\x7f"}, {80, std::string("ctl\x80")}, {127, std::string("ctl\xaf")},
        {207, std::string("ctl\xff")}, {208, "ctl"}, {209, std::string("ctl\x01")}, {256, "ctl0"}};
    for (const auto& [index, id] : table) EXPECT_EQ(VST2AAX_ParameterID(index), id) << index;
    // Two full rounds of the 256 bytes, checked against the rule instead of the table.
    for (int32_t i = 0; i < 512; ++i) EXPECT_EQ(VST2AAX_ParameterID(i), ExpectedID(i)) << i;
}

TEST_F(AAXInstrumentInstance, EveryVSTParameterIsMirroredWithItsNameDefaultAndTextPlusTheBypass)
{
    AEffect* effect = EffectOf(*m_instance);
    ASSERT_EQ(effect->numParams, 128);
    const ParameterManager& parameters = m_instance->Parameters()->Parameters();
    // The 128 parameters of the plug-in plus the bypass, which comes last and therefore has index
    // 128.
    ASSERT_EQ(parameters.NumParameters(), 129);
    for (int32_t i = 0; i < 128; ++i)
    {
        const ParameterBase* parameter = parameters.GetParameterByIndex(i);
        ASSERT_NE(parameter, nullptr);
        EXPECT_EQ(parameter->Identifier(), ExpectedID(i)) << i;
        EXPECT_EQ(parameter->Name(), ParamText(effect, effGetParamName, i)) << i;
        // The current value of a fresh instance serves as its default, so this comparison has to
        // come before anything in the test changes a parameter.
        EXPECT_DOUBLE_EQ(parameter->DefaultNormalizedValue(), effect->getParameter(effect, i)) << i;
        EXPECT_EQ(parameter->NumberOfSteps(), 1000u);
        EXPECT_TRUE(parameter->Automatable());
    }
    const ParameterBase* bypass = parameters.GetParameterByIndex(128);
    ASSERT_NE(bypass, nullptr);
    EXPECT_EQ(bypass->Name(), "Master Bypass");
    EXPECT_EQ(bypass->NumberOfSteps(), 2u);
    EXPECT_EQ(bypass->Type(), ParameterType::kDiscrete);
    std::string text;
    EXPECT_EQ(m_instance->Parameters()->GetParameterValueString(bypass->Identifier(), 32, &text), kSuccess);
    EXPECT_EQ(text, "bypass");

    // Host changes reach setParameter; the display text is the plug-in's own.
    ASSERT_EQ(m_instance->Parameters()->UpdateParameterNormalizedValue("ctl3", 0.25, UpdateSource::kHost), kSuccess);
    // 0.25 has an exact float value, so the step from the host's double to the plug-in's float
    // loses nothing.
    EXPECT_FLOAT_EQ(effect->getParameter(effect, 3), 0.25f);
    EXPECT_TRUE(m_instance->Parameters()->Dispatcher().IsDirty("ctl3"));
    EXPECT_EQ(m_instance->Parameters()->GetParameterValueString("ctl3", 8, &text), kSuccess);
    EXPECT_EQ(text, ParamText(effect, effGetParamDisplay, 3));
    // Taken after the accepted change, so the refused identifier below must leave exactly this
    // number.
    const int32_t changes = m_instance->Parameters()->NumberOfChanges();
    EXPECT_EQ(m_instance->Parameters()->UpdateParameterNormalizedValue("nope", 0.5, UpdateSource::kHost),
              kInvalidParameterID);
    EXPECT_EQ(m_instance->Parameters()->NumberOfChanges(), changes);
}

TEST_F(AAXInstrumentInstance, TheHostCallbackAnswersAsTheAdaptorPromises)
{
    AEffect* effect = EffectOf(*m_instance);
    EXPECT_EQ(audioMaster(effect, audioMasterVersion, 0, 0, nullptr, 0.0f), 2048);
    // A plug-in may ask for the version while it is still being constructed, before it has an
    // effect to pass, so a null effect must get the same answer.
    EXPECT_EQ(audioMaster(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f), 2048);
    char vendor[64] = {};
    // The name comes back in the buffer; the return value stays 0 even when the request was
    // answered.
    EXPECT_EQ(audioMaster(effect, audioMasterGetVendorString, 0, 0, vendor, 0.0f), 0);
    EXPECT_STREQ(vendor, "VST2AAX");
    for (const char* yes : {"sendVstEvents", "sendVstMidiEvent", "sendVstTimeInfo", "receiveVstEvents",
                            "receiveVstMidiEvent", "acceptIOChanges", "reportConnectionChanges"})
        EXPECT_EQ(audioMaster(effect, audioMasterCanDo, 0, 0, const_cast<char*>(yes), 0.0f), 1) << yes;
    // The window size capability is denied although a size request is carried out when a GUI has a
    // view. The empty string must count as an unknown capability.
    for (const char* no : {"sizeWindow", "offline", ""})
        EXPECT_EQ(audioMaster(effect, audioMasterCanDo, 0, 0, const_cast<char*>(no), 0.0f), 0) << no;
    // The pointer itself is compared: the plug-in must get the time info of its own instance, not
    // some other one with equal contents.
    EXPECT_EQ(audioMaster(effect, audioMasterGetTime, 0, 0, nullptr, 0.0f),
              reinterpret_cast<intptr_t>(static_cast<VST2AAX_Parameters*>(m_instance->Parameters())->TimeInfo()));
    EXPECT_EQ(audioMaster(nullptr, audioMasterGetTime, 0, 0, nullptr, 0.0f), 0) << "no instance yet";
    EXPECT_EQ(audioMaster(effect, audioMasterGetCurrentProcessLevel, 0, 0, nullptr, 0.0f), 0);
    EXPECT_EQ(audioMaster(effect, audioMasterIOChanged, 0, 0, nullptr, 0.0f), 0);
    // By now the controller must have been told the latency exactly once, with the effect's
    // initialDelay. The callback's answer of 0 alone would not show that.
    EXPECT_EQ(m_instance->Controller().latencies, std::vector<int32_t> {effect->initialDelay});
    // An opcode the adaptor does not know is answered with 0.
    EXPECT_EQ(audioMaster(effect, 9999, 0, 0, nullptr, 0.0f), 0);
}

// Builds an instance of the recording plug-in in the given configuration. It uses EXPECT
// throughout because ASSERT cannot be used in a function that returns a value, so callers must
// check the result for null themselves.
std::unique_ptr<AAXTestInstance> RecordingInstance(AAXTestHost& host, const RecordingTest::Config& config)
{
    // Must be stored before the plug-in's entry point is used, since the plug-in is built from it.
    RecordingTest::NextConfig() = config;
    EXPECT_EQ(host.Describe(&VST2AAX_SetPlugInEntry, &GetEffectDescriptions, &RecordingTest::Main), kSuccess);
    auto instance = host.NewInstance();
    EXPECT_NE(instance, nullptr);
    if (instance)
    {
        EXPECT_EQ(instance->InitResult(), kSuccess);
    }
    return instance;
}

TEST(AAXRecordingInstance, InitOpensRunsAndMirrorsUpTo256ParametersWithoutTouchingTheBypass)
{
    RecordingTest::Config config;
    // More than the 256 different identifiers the byte rule can make, so the last 44 parameters
    // have no identifier of their own.
    config.numParams = 300;
    AAXTestHost host;
    auto instance = RecordingInstance(host, config);
    ASSERT_NE(instance, nullptr);
    RecordingTest::PlugIn* plugIn = RecordingTest::Last();
    // The two capabilities at construction, then the start at the host's rate.
    const std::vector<int32_t> opcodes = plugIn->Opcodes();
    // The range below reads seven opcodes, so a shorter list has to stop the test first.
    ASSERT_GE(opcodes.size(), 7u);
    EXPECT_EQ(std::vector<int32_t>(opcodes.begin(), opcodes.begin() + 7),
              (std::vector<int32_t> {effCanDo, effCanDo, effOpen, effMainsChanged, effSetSampleRate, effSetBlockSize,
                                     effMainsChanged}));
    // The rate and the block size are set between switching the plug-in off, value 0, and on
    // again, value 1. Plug-ins expect both to change only while they are suspended.
    EXPECT_EQ(plugIn->calls[3].value, 0);
    EXPECT_EQ(plugIn->calls[4].opt, 48000.0f);
    EXPECT_EQ(plugIn->calls[5].value, 2048);
    EXPECT_EQ(plugIn->calls[6].value, 1);

    // 256 identifiers, then the bypass; indices from 256 on repeat and are dropped.
    const ParameterManager& parameters = instance->Parameters()->Parameters();
    ASSERT_EQ(parameters.NumParameters(), 257);
    // The short identifier is still a distinct one, so index 208 takes its place in the list like
    // the others.
    EXPECT_EQ(parameters.GetParameterByIndex(208)->Identifier(), "ctl");
    EXPECT_EQ(parameters.GetParameterByIndex(256)->Name(), "Master Bypass");

    std::string bypass;
    instance->Parameters()->GetMasterBypassParameter(&bypass);
    // Forgets any values set during initialization, so that the bypass change is tested against an
    // empty list.
    plugIn->setParameters.clear();
    EXPECT_EQ(instance->Parameters()->UpdateParameterNormalizedValue(bypass, 1.0, UpdateSource::kHost), kSuccess);
    EXPECT_TRUE(plugIn->setParameters.empty()) << "the bypass never reaches setParameter";
    // Runs the rule backwards: byte 1 belongs to index 209, as 48 + 209 = 257 wraps to 1.
    EXPECT_EQ(instance->Parameters()->UpdateParameterNormalizedValue("ctl\x01", 0.75, UpdateSource::kHost), kSuccess);
    ASSERT_EQ(plugIn->setParameters.size(), 1u);
    EXPECT_EQ(plugIn->setParameters[0], (std::pair<int32_t, float> {209, 0.75f}));

    // The plug-in's own automation of a parameter with no AAX twin goes nowhere.
    AEffect* effect = &plugIn->effect;
    instance->Automation().requests.clear();
    // Index 256 is the risky one: the bypass sits at that position in the AAX list, and the byte
    // rule would give "ctl0", the identifier of parameter 0. Index 299 would likewise wrap to the
    // identifier of index 43. Both must be dropped by number before any lookup.
    audioMaster(effect, audioMasterAutomate, 256, 0, nullptr, 0.0f);
    audioMaster(effect, audioMasterAutomate, 299, 0, nullptr, 0.0f);
    EXPECT_TRUE(instance->Automation().requests.empty());
    double value = 0.0;
    instance->Parameters()->GetParameterNormalizedValue(bypass, &value);
    // Still the 1.0 the host set above.
    EXPECT_EQ(value, 1.0) << "the bypass is not touched";

    instance.reset();
    // The recording plug-in's record can still be read after the instance is gone, which lets the
    // test see that it was closed.
    EXPECT_TRUE(plugIn->closed);
}

TEST(AAXRecordingInstance, ThePlugInsEditsReachTheAutomationDelegateAndEchoesAreIgnored)
{
    RecordingTest::Config config;
    // Makes the plug-in report a value it is given back to the host, which could go round for ever
    // without the guard.
    config.echoesParameters = true;
    AAXTestHost host;
    auto instance = RecordingInstance(host, config);
    ASSERT_NE(instance, nullptr);
    RecordingTest::PlugIn* plugIn = RecordingTest::Last();
    AEffect* effect = &plugIn->effect;
    plugIn->setParameters.clear();

    // Begin edit, a change, end edit: touch, set, release. The host answers
    // the set with its update, the plug-in echoes it back, and the echo is
    // dropped by the forwarding guard.
    audioMaster(effect, audioMasterBeginEdit, 2, 0, nullptr, 0.0f);
    // The new value travels in opt. 0.625 is exact in both float and double, so the request can be
    // compared without rounding.
    audioMaster(effect, audioMasterAutomate, 2, 0, nullptr, 0.625f);
    audioMaster(effect, audioMasterEndEdit, 2, 0, nullptr, 0.0f);
    const auto& requests = instance->Automation().requests;
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].kind, 't');
    EXPECT_EQ(requests[0].id, "ctl2");
    EXPECT_EQ(requests[1].kind, 's');
    EXPECT_EQ(requests[1].id, "ctl2");
    EXPECT_DOUBLE_EQ(requests[1].value, 0.625);
    EXPECT_EQ(requests[2].kind, 'r');
    // The single call is the host's answer to the set request. A second one would mean that the
    // echo had been sent on as another request.
    ASSERT_EQ(plugIn->setParameters.size(), 1u) << "one answer, no loop";
    EXPECT_EQ(plugIn->setParameters[0], (std::pair<int32_t, float> {2, 0.625f}));
    double value = 0.0;
    instance->Parameters()->GetParameterNormalizedValue("ctl2", &value);
    EXPECT_DOUBLE_EQ(value, 0.625);

    // A host change the plug-in echoes: the echo goes to the host once, the
    // host's answer is echoed again inside the forwarding and dropped.
    instance->Automation().requests.clear();
    plugIn->setParameters.clear();
    instance->Parameters()->UpdateParameterNormalizedValue("ctl1", 0.5, UpdateSource::kHost);
    // The first call is the host's change and its echo becomes the one request below. The answer
    // to that request is the second call, whose echo is dropped.
    EXPECT_EQ(plugIn->setParameters.size(), 2u);
    EXPECT_EQ(instance->Automation().requests.size(), 1u);
}

// Both chunks of the instrument from one instance restore into a new one:
// the whole state (its XML text) and every parameter value come back.
TEST_F(AAXInstrumentInstance, BothChunksSavedAndRestoredReproduceTheStateAndTheParameters)
{
    EffectParameters* first = m_instance->Parameters();
    AEffect* firstEffect = EffectOf(*m_instance);
    int32_t count = 0;
    first->GetNumberOfChunks(&count);
    ASSERT_EQ(count, 2) << "the instrument has program chunks";
    uint32_t ids[2] = {};
    ASSERT_EQ(first->GetChunkIDFromIndex(0, &ids[0]), kSuccess);
    ASSERT_EQ(first->GetChunkIDFromIndex(1, &ids[1]), kSuccess);
    // The first chunk is the adaptor's own, holding the mirrored parameters. The second is the
    // plug-in's state and goes by the plug-in's unique ID.
    EXPECT_EQ(ids[0], FourCharCode("elck"));
    EXPECT_EQ(ids[1], static_cast<uint32_t>(firstEffect->uniqueID));
    uint32_t unused = 0;
    EXPECT_EQ(first->GetChunkIDFromIndex(2, &unused), kInvalidChunkIndex);
    EXPECT_EQ(first->GetChunkIDFromIndex(-1, &unused), kInvalidChunkIndex);
    // A value other than 0, so the 0 checked below must have been written by the refused call.
    uint32_t size = 99;
    EXPECT_EQ(first->GetChunkSize(FourCharCode("what"), &size), kInvalidChunkID);
    EXPECT_EQ(size, 0u);
    Chunk scratch;
    EXPECT_EQ(first->GetChunk(FourCharCode("what"), &scratch), kInvalidChunkID);

    // A state that differs from a fresh instance: parameters moved by the host.
    for (int32_t i : {0, 5, 17, 42, 127})
        first->UpdateParameterNormalizedValue(VST2AAX_ParameterID(i), 0.1 + i / 200.0, UpdateSource::kHost);
    std::string bypass;
    first->GetMasterBypassParameter(&bypass);
    first->UpdateParameterNormalizedValue(bypass, 1.0, UpdateSource::kHost);

    Chunk saved[2];
    for (int c = 0; c < 2; ++c)
    {
        // The size has to be asked for first: GetChunk compares what it reads with the size last
        // announced and refuses a difference.
        ASSERT_EQ(first->GetChunkSize(ids[c], &size), kSuccess);
        ASSERT_GT(size, 0u);
        ASSERT_EQ(first->GetChunk(ids[c], &saved[c]), kSuccess) << c;
        EXPECT_EQ(saved[c].data.size(), size);
        EXPECT_LE(saved[c].name.size(), 31u);
    }
    EXPECT_EQ(saved[0].name, "Complete Controls State");
    EXPECT_EQ(saved[1].name, "Plugin Chunk");
    const std::string xml(saved[1].data.begin(), saved[1].data.end());
    EXPECT_NE(xml.find('<'), std::string::npos) << "the instrument's state is its XML text";

    // A second host with its own load and a fresh instance. The first stays alive, because its
    // values are what the restored ones are compared with.
    AAXTestHost second;
    std::string error;
    ASSERT_TRUE(second.Load(TORVA2_BINARY, &error)) << error;
    ASSERT_EQ(second.Describe(&VST2AAX_SetPlugInEntry, &GetEffectDescriptions), kSuccess);
    auto restored = second.NewInstance(44100.0f);
    ASSERT_NE(restored, nullptr);
    EffectParameters* next = restored->Parameters();
    AEffect* nextEffect = EffectOf(*restored);
    // Restored in the order in which the chunks are listed. After both, the mirrored values and
    // the plug-in's own must agree with the first instance.
    EXPECT_EQ(next->SetChunk(ids[0], &saved[0]), kSuccess);
    EXPECT_EQ(next->SetChunk(ids[1], &saved[1]), kSuccess);
    for (int32_t i = 0; i < 129; ++i)
    {
        const std::string id = next->Parameters().GetParameterByIndex(i)->Identifier();
        double a = 0.0, b = 0.0;
        first->GetParameterNormalizedValue(id, &a);
        next->GetParameterNormalizedValue(id, &b);
        EXPECT_DOUBLE_EQ(a, b) << i;
        // The bypass at index 128 exists only on the AAX side, so there is no plug-in value to
        // compare.
        if (i < 128)
        {
            EXPECT_FLOAT_EQ(nextEffect->getParameter(nextEffect, i), firstEffect->getParameter(firstEffect, i)) << i;
        }
    }
    // Saving again from the restored instance also covers state that no parameter shows.
    Chunk again;
    ASSERT_EQ(next->GetChunkSize(ids[1], &size), kSuccess);
    ASSERT_EQ(next->GetChunk(ids[1], &again), kSuccess);
    EXPECT_EQ(std::string(again.data.begin(), again.data.end()), xml) << "the whole state, byte for byte";

    // A damaged controls chunk is refused and changes nothing.
    Chunk damaged = saved[0];
    // Each entry ends with an 8-byte value, so cutting 3 bytes leaves the last value with 5 of its
    // 8.
    damaged.data.resize(damaged.data.size() - 3);
    EXPECT_EQ(next->SetChunk(ids[0], &damaged), kIncorrectChunkSize);
    // Good contents under an unknown ID are refused because of the ID, with a different error from
    // that for damaged contents.
    EXPECT_EQ(next->SetChunk(FourCharCode("what"), &saved[0]), kInvalidChunkID);
    restored.reset();
}

TEST(AAXRecordingInstance, ASizeThatChangedBetweenRequestAndReadIsRefusedForBothChunks)
{
    RecordingTest::Config config;
    // Without this flag the plug-in has no chunk of its own to offer, as the last part of this
    // test shows.
    config.flags |= effFlagsProgramChunks;
    AAXTestHost host;
    auto instance = RecordingInstance(host, config);
    ASSERT_NE(instance, nullptr);
    RecordingTest::PlugIn* plugIn = RecordingTest::Last();
    EffectParameters* parameters = instance->Parameters();
    // The effect keeps its ID as a signed number while chunk IDs are unsigned; the cast keeps the
    // same 32 bits.
    const uint32_t own = static_cast<uint32_t>(plugIn->effect.uniqueID);

    plugIn->chunk = {1, 2, 3, 4, 5};
    uint32_t size = 0;
    ASSERT_EQ(parameters->GetChunkSize(own, &size), kSuccess);
    EXPECT_EQ(size, 5u);
    // Five bytes were announced and six are now there, so the read must be refused instead of
    // overrunning or cutting the host's buffer.
    plugIn->chunk.push_back(6);
    Chunk chunk;
    EXPECT_EQ(parameters->GetChunk(own, &chunk), kIncorrectChunkSize);
    // A new size request announces six bytes and makes the next read valid again.
    ASSERT_EQ(parameters->GetChunkSize(own, &size), kSuccess);
    ASSERT_EQ(parameters->GetChunk(own, &chunk), kSuccess);
    EXPECT_EQ(chunk.data, plugIn->chunk);

    // The controls chunk: read without a size request (size 0), and after
    // the set of parameters changed... its size is fixed by the identifiers,
    // so only a missing request shows here.
    AAXTestHost other;
    // Creates another recording plug-in, so Last() moves on; plugIn still names the first one,
    // which the copy test below relies on.
    auto fresh = RecordingInstance(other, config);
    ASSERT_NE(fresh, nullptr);
    // With no request made, the announced size is still 0, which cannot match a chunk that has at
    // least a header.
    EXPECT_EQ(fresh->Parameters()->GetChunk(kControlsChunkID, &chunk), kIncorrectChunkSize);
    ASSERT_EQ(fresh->Parameters()->GetChunkSize(kControlsChunkID, &size), kSuccess);
    EXPECT_EQ(fresh->Parameters()->GetChunk(kControlsChunkID, &chunk), kSuccess);

    // The plug-in's chunk goes in as a copy, with its size.
    Chunk in;
    in.data = {9, 8, 7};
    EXPECT_EQ(parameters->SetChunk(own, &in), kSuccess);
    EXPECT_EQ(plugIn->chunk, in.data);
    EXPECT_NE(plugIn->Count(effSetChunk), 0);
    // The last call recorded is expected to be the effSetChunk, whose value is the number of
    // bytes: 3.
    EXPECT_EQ(plugIn->calls.back().value, 3);

    // Without program chunks: one chunk, and the plug-in's id is refused.
    RecordingTest::Config plain;
    AAXTestHost third;
    auto noChunks = RecordingInstance(third, plain);
    ASSERT_NE(noChunks, nullptr);
    int32_t count = 0;
    noChunks->Parameters()->GetNumberOfChunks(&count);
    EXPECT_EQ(count, 1);
    // Last() now names this third plug-in, so the ID is its real one and is refused only because
    // the flag is not set.
    EXPECT_EQ(noChunks->Parameters()->SetChunk(static_cast<uint32_t>(RecordingTest::Last()->effect.uniqueID), &in),
              kInvalidChunkID);
    EXPECT_EQ(noChunks->Parameters()->GetChunkSize(static_cast<uint32_t>(RecordingTest::Last()->effect.uniqueID), &size),
              kInvalidChunkID);
}

} // namespace

namespace {

// The controls chunk round-trips every identifier (the unusual bytes
// included) and refuses damage whole, before anything is applied.
TEST(AAXControlsChunk, RoundTripsAndRefusesDamagedBytes)
{
    RecordingTest::Config config;
    config.numParams = 220; // reaches the bytes 0x80..0xFF and the short "ctl"
    AAXTestHost host;
    auto instance = RecordingInstance(host, config);
    ASSERT_NE(instance, nullptr);
    const ParameterManager& parameters = instance->Parameters()->Parameters();
    // Values from 0 to 6/7 in a cycle of seven, so neighbours always differ and a value read into
    // the wrong place shows up. The loop takes in the bypass at index 220 too.
    for (int32_t i = 0; i < parameters.NumParameters(); ++i)
        instance->Parameters()->UpdateParameterNormalizedValue(parameters.GetParameterByIndex(i)->Identifier(),
                                                               (i % 7) / 7.0, UpdateSource::kHost);
    // Written and read by the parser directly, without the adaptor and its size requests.
    const std::vector<unsigned char> good = ChunkParser::Write(parameters);
    std::vector<std::pair<std::string, double>> values;
    ASSERT_TRUE(ChunkParser::Read(good, &values));
    ASSERT_EQ(values.size(), static_cast<size_t>(parameters.NumParameters()));
    for (size_t i = 0; i < values.size(); ++i)
    {
        // The list must keep the order of the parameters, the identifiers with bytes above 127 and
        // the three-letter one included.
        EXPECT_EQ(values[i].first, parameters.GetParameterByIndex(static_cast<int32_t>(i))->Identifier());
        EXPECT_DOUBLE_EQ(values[i].second, (i % 7) / 7.0);
    }

    // Copies the good bytes and replaces one, so each case starts from an undamaged chunk.
    const auto with = [&](size_t at, unsigned char byte) {
        std::vector<unsigned char> bytes = good;
        bytes[at] = byte;
        return bytes;
    };
    std::vector<unsigned char> nan = good;
    const double bad = std::numeric_limits<double>::quiet_NaN();
    // The offset skips the 8 header bytes, the length byte of the first identifier and the 4
    // characters of "ctl0", which puts the value at 13. That is not aligned for a double, hence
    // the memcpy.
    std::memcpy(nan.data() + 8 + 1 + 4, &bad, sizeof bad); // the first value
    std::vector<unsigned char> tooLarge = good;
    // A proper number, but above 1.0, the top of the normalized range.
    const double two = 2.0;
    std::memcpy(tooLarge.data() + 8 + 1 + 4, &two, sizeof two);
    std::vector<unsigned char> trailing = good;
    trailing.push_back(0);
    // The single-byte changes each hit another field: byte 0 is in the magic, byte 4 in the
    // parameter count and byte 8 is the first identifier's length.
    const std::vector<std::pair<const char*, std::vector<unsigned char>>> damaged = {
        {"empty", {}},
        {"wrong magic", with(0, 'x')},
        {"more parameters than bytes", with(4, 0xff)},
        {"cut inside a value", std::vector<unsigned char>(good.begin(), good.end() - 1)},
        {"an identifier longer than the rest", with(8, 0xff)},
        {"not a number", nan},
        {"out of range", tooLarge},
        {"bytes after the last", trailing},
    };
    Chunk before;
    uint32_t size = 0;
    // Requested only for its effect on the GetChunk that follows, which would otherwise be
    // refused.
    instance->Parameters()->GetChunkSize(kControlsChunkID, &size);
    ASSERT_EQ(instance->Parameters()->GetChunk(kControlsChunkID, &before), kSuccess);
    for (const auto& [what, bytes] : damaged)
    {
        EXPECT_FALSE(ChunkParser::Read(bytes, &values)) << what;
        Chunk chunk;
        chunk.data = bytes;
        // The adaptor gives the same error for each kind of damage, even where the number of bytes
        // is right and only a value is bad.
        EXPECT_EQ(instance->Parameters()->SetChunk(kControlsChunkID, &chunk), kIncorrectChunkSize) << what;
    }
    Chunk after;
    // Asked for again so that the second read stands on a fresh size request, like the first.
    instance->Parameters()->GetChunkSize(kControlsChunkID, &size);
    ASSERT_EQ(instance->Parameters()->GetChunk(kControlsChunkID, &after), kSuccess);
    EXPECT_EQ(after.data, before.data) << "nothing applied";
}

} // namespace
