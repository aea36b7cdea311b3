// The sender plug-in as hosts see it: the built Flinder2.so in the tests' VST 2
// host (and in Ardour's scanner), with the real Conduvel2 bundle installed
// under a private install root. A consumer client in the test process shares
// the sender's loaded library and registry, as an instrument in the host does.

#include "ConduvelConsumerUser.h"
#include "ConduvelInstall.h"
#include "ScopedRealtimeCheck.h"
#include "SerializationNode.h"
#include "StderrCapture.h"
#include "ToolRunner.h"
#include "VST2TestHost.h"
#include "VXMLFile.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

using TorvaTest::VST2TestHost;
using VFoundation::SString;

// The same path serves the in-process test host and the command line of the external scanner.
const std::string kBinary = FLINDER2_BINARY;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// True for GCC's address and thread sanitizer builds. Only the scanner test reads it, to skip
// itself.
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// A consumer that records the callback codes it gets. The list has no lock, so tests read it after
// TakePendingCallbacks on the test thread, once their worker threads have been joined.
class Consumer : public ConduvelConsumerUser
{
public:
    void Callback(int code) override { codes.push_back(code); }
    std::vector<int> codes;
};

// A sender in a host of its own.
struct Sender
{
    // gtest's ASSERT macros can't be used in a constructor, so a failed load is only recorded here
    // and construction goes on. Tests therefore check effect against null before they use it. With
    // start false the effect exists but has not been started.
    explicit Sender(bool start = true)
    {
        EXPECT_TRUE(host.Load(kBinary, &error)) << error;
        effect = host.Instantiate();
        EXPECT_NE(effect, nullptr);
        if (start && effect) host.Start(44100.0f, 512);
    }
    // Block of frames with input ramps from `first` (left) and -first (right).
    void Run(int32_t frames, float first) noexcept
    {
        // The value tells which frame it is: Run(64, 1000) puts 1000 to 1063 on the left and -1000
        // to -1063 on the right. A lost, repeated or swapped frame then shows in the numbers.
        // Whole numbers stay exact in a float up to 2^24, so ramps must stay below that.
        for (int32_t i = 0; i < frames; ++i)
        {
            host.Input(0)[i] = first + static_cast<float>(i);
            host.Input(1)[i] = -(first + static_cast<float>(i));
        }
        host.ProcessReplacing(frames);
    }
    std::vector<unsigned char> Chunk() { return host.GetChunk(false); }

    VST2TestHost host;
    // A borrowed pointer, which Sender never frees. It stays null when loading or instantiating
    // fails.
    AEffect* effect = nullptr;
    std::string error;
};

std::string Text(const std::vector<unsigned char>& bytes)
{
    // Copies by length, not up to a terminator, so a stray zero byte in a chunk would show up in
    // the comparison.
    return std::string(bytes.begin(), bytes.end());
}

std::vector<unsigned char> Bytes(const std::string& text)
{
    return std::vector<unsigned char>(text.begin(), text.end());
}

// The XML file form of the sender's tree, through the foundation's writer.
std::string ExpectedChunk(const char* name)
{
    VFoundation::SerializationNode root(SString("root"), SString(""), 1);
    // A null name leaves the attribute out altogether, which is not the same tree as one with an
    // empty name.
    if (name) root.SetAttribute(SString("cdvlName"), SString(name));
    std::string text;
    EXPECT_TRUE(VFoundation::VXMLFile::SaveToText(root, text));
    return text;
}

std::set<std::string> FilesUnder(const std::string& folder)
{
    // A sorted set, so two listings compare equal whatever order the directory walk took. It holds
    // paths only, so it shows files that were added or removed.
    std::set<std::string> files;
    std::error_code ec;
    // With the error code a folder that doesn't exist gives an empty set and no exception, so a
    // folder missing both before and after compares equal.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, ec))
        files.insert(entry.path().string());
    return files;
}

TEST(SenderIdentity, AnswersAsAStereoEffect)
{
    // The bundle has to be in place before the sender is built, because the sender looks for it
    // while it is created and started.
    TestTools::InstallConduvelBundle(CONDUVEL2_BUNDLE);
    Sender sender(false);
    ASSERT_NE(sender.effect, nullptr);
    VST2TestHost& host = sender.host;
    AEffect* effect = sender.effect;
    EXPECT_EQ(effect->magic, kEffectMagic);
    // Four characters packed with the first in the top byte: 0x5156464C, or 1364608588 in decimal.
    // The scanner test looks for that decimal form.
    EXPECT_EQ(effect->uniqueID, ('Q' << 24) | ('V' << 16) | ('F' << 8) | 'L');
    EXPECT_EQ(effect->numInputs, 2);
    EXPECT_EQ(effect->numOutputs, 2);
    EXPECT_EQ(effect->numParams, 0);
    EXPECT_EQ(effect->numPrograms, 0);
    EXPECT_TRUE(effect->flags & effFlagsCanReplacing);
    EXPECT_TRUE(effect->flags & effFlagsProgramChunks);
    EXPECT_TRUE(effect->flags & effFlagsHasEditor);
    EXPECT_FALSE(effect->flags & effFlagsIsSynth);
    EXPECT_EQ(host.Dispatch(effGetPlugCategory), kPlugCategEffect);
    EXPECT_EQ(host.DispatchText(effGetEffectName, kVstMaxEffectNameLen), "Flinder2");
    EXPECT_EQ(host.DispatchText(effGetProductString, kVstMaxProductStrLen), "Flinder2");
    EXPECT_EQ(host.DispatchText(effGetVendorString, kVstMaxVendorStrLen), "Vendrasil");
    // Without a buffer the effect must answer 0 and not write through the null pointer.
    EXPECT_EQ(host.Dispatch(effGetEffectName), 0) << "no buffer";
    for (int32_t opcode : {effGetParamName, effGetParamLabel, effGetParamDisplay})
        EXPECT_EQ(host.DispatchText(opcode, 64), "") << opcode;
    VstParameterProperties parameter;
    // Filled with ones first, so zero flags afterwards prove that the effect cleared the struct. A
    // struct zeroed here would pass even if it were never touched.
    std::memset(&parameter, 0xff, sizeof(parameter));
    EXPECT_EQ(host.Dispatch(effGetParameterProperties, 0, 0, &parameter), 0);
    EXPECT_EQ(parameter.flags, 0) << "zero-filled";

    // Indexes 0 and 1 are the two channels of the stereo pair and share their labels; 2 and -1 lie
    // just outside the range and must be refused.
    struct Pin
    {
        int32_t opcode;
        int32_t index;
        bool answers;
        const char* label;
        const char* shortLabel;
    } pins[] = {
        {effGetInputProperties, 0, true, "Flinder2 In", "Flinder2"},
        {effGetInputProperties, 1, true, "Flinder2 In", "Flinder2"},
        {effGetInputProperties, 2, false, "", ""},
        {effGetOutputProperties, 0, true, "Master", "Mst"},
        {effGetOutputProperties, 1, true, "Master", "Mst"},
        {effGetOutputProperties, 2, false, "", ""},
        {effGetOutputProperties, -1, false, "", ""},
    };
    for (const Pin& pin : pins)
    {
        SCOPED_TRACE(std::to_string(pin.opcode) + "/" + std::to_string(pin.index));
        VstPinProperties properties {};
        EXPECT_EQ(host.Dispatch(pin.opcode, pin.index, 0, &properties), pin.answers ? 1 : 0);
        // A null struct gets 0 even for an index that is otherwise answered.
        EXPECT_EQ(host.Dispatch(pin.opcode, pin.index, 0, nullptr), 0);
        if (!pin.answers) continue;
        EXPECT_STREQ(properties.label, pin.label);
        // The short label field has 8 bytes and "Flinder2" fills all of them, which leaves no room
        // for a terminator. The bounded length keeps the read inside the field.
        EXPECT_EQ(std::string(properties.shortLabel, strnlen(properties.shortLabel, 8)), pin.shortLabel);
        EXPECT_EQ(properties.flags, kVstPinIsActive | kVstPinIsStereo);
        EXPECT_EQ(properties.arrangementType, 1);
    }

    std::map<std::string, int32_t> canDo = {
        {"conformsToWindowRules", 1},
        {"hasCockosViewAsConfig", static_cast<int32_t>(0xbeef0000u)},
        {"receiveVstMidiEvent", 0},
        {"sendVstMidiEvent", 0},
        {"", 0},
    };
    for (auto [text, answer] : canDo)
    {
        // The map's keys are const, while the host call takes a writable pointer, so each question
        // is asked through a copy.
        std::string copy = text;
        // The cast compares the low 32 bits only. 0xbeef0000 is negative as an int32_t, so the
        // check holds whether or not the wider result was sign-extended.
        EXPECT_EQ(static_cast<int32_t>(host.Dispatch(effCanDo, 0, 0, copy.data())), answer) << text;
    }
}

TEST(SenderIdentity, ArdourScannerIndexesAnEffectWithTwoInputsAndTwoOutputs)
{
    if (kSanitized) GTEST_SKIP() << "a host process cannot load a sanitizer-instrumented plug-in; release preset only";
    const std::string libraries = "/usr/lib/ardour7";
    const std::string scanner = libraries + "/ardour-vst-scanner";
    ASSERT_TRUE(std::filesystem::exists(scanner)) << "install the Debian package ardour (scripts/packages.txt)";
    TestTools::InstallConduvelBundle(CONDUVEL2_BUNDLE);
    const std::string cache = TestTools::TempPath("cache");
    // Both variables are set before the scanner starts, since a process receives its environment
    // at launch. The private cache keeps the result apart from any scan the user has made, and the
    // library path lets the scanner find Ardour's own shared libraries.
    setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    setenv("LD_LIBRARY_PATH", libraries.c_str(), 1);
    const int exitCode = TestTools::RunWithOutput({scanner, "-f", kBinary}, TestTools::TempPath("scan.txt"));
    EXPECT_EQ(exitCode, 0) << TestTools::ReadText(TestTools::TempPath("scan.txt"));
    std::string text;
    std::error_code ec;
    // If the cache folder is missing the loop doesn't run and text stays empty, so the assertion
    // below reports it as a missing VST2Info element.
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(cache) / "ardour7" / "vst", ec))
        if (entry.path().extension() == ".v2i") text = TestTools::ReadText(entry.path());
    ASSERT_NE(text.find("<VST2Info "), std::string::npos) << text;
    const std::map<std::string, std::string> expected = {
        {"name", "Flinder2"},
        {"creator", "Vendrasil"},
        {"id", std::to_string(('Q' << 24) | ('V' << 16) | ('F' << 8) | 'L')},
        {"n_inputs", "2"},
        {"n_outputs", "2"},
        {"n_midi_inputs", "0"},
        {"is_instrument", "0"},
        {"has_editor", "1"},
    };
    for (const auto& [key, value] : expected)
        EXPECT_NE(text.find(key + "=\"" + value + "\""), std::string::npos) << key << " in " << text;
    // The effect must not be filed as an instrument by category either, besides the is_instrument
    // flag checked above.
    EXPECT_EQ(text.find("category=\"Instrument\""), std::string::npos) << text;
}

// Output equals input for random data and block sizes, in place and not, with
// the library absent, present, and with a consumer connected.
TEST(SenderAudio, OutputEqualsInputBitForBit)
{
    enum class Library
    {
        kAbsent,
        kPresent,
        kConnected
    };
    // The fixed seed replays the same data on every run. The generator is shared by the three
    // library cases, so each goes on with fresh values where the one before stopped.
    std::mt19937 random(116);
    // The range goes beyond full scale on purpose: a sender that clipped at 1.0 would fail the
    // comparison.
    std::uniform_real_distribution<float> sample(-1.5f, 1.5f);
    std::uniform_int_distribution<int32_t> frames(1, VST2TestHost::kMaxFrames);
    // TORVA_TEST_ROOT has to be set before the tests run, because a std::string must not be built
    // from a null pointer.
    const std::string root(std::getenv("TORVA_TEST_ROOT"));
    for (Library library : {Library::kAbsent, Library::kPresent, Library::kConnected})
    {
        SCOPED_TRACE(static_cast<int>(library));
        std::string stderrText;
        if (library == Library::kAbsent)
            setenv("VENDRASIL_INSTALL_ROOT", (root + "/empty-root").c_str(), 1);
        else
            TestTools::InstallConduvelBundle(CONDUVEL2_BUNDLE);
        // The capture covers just the building and starting of the sender. It ends before the
        // consumer connects, so all the text compared below belongs to the sender's start.
        TorvaTest::StderrCapture capture;
        Sender sender;
        stderrText = capture.Finish();
        // The toolkit's start names its classes not built yet in one line.
        const size_t toolkitLine = stderrText.find(" toolkit classes (not built yet) failed to startup\n");
        if (toolkitLine != std::string::npos)
        {
            // The match begins in the middle of its line, so the cut runs from after the previous
            // newline, or from 0 on the first line, through the line's own newline. "A\nx toolkit
            // ...\nB\n" becomes "A\nB\n", and the exact comparison below sees the remaining text
            // unchanged.
            const size_t start = stderrText.rfind('\n', toolkitLine);
            const size_t from = start == std::string::npos ? 0 : start + 1;
            stderrText.erase(from, stderrText.find('\n', toolkitLine) + 1 - from);
        }
        if (library == Library::kAbsent)
            EXPECT_EQ(stderrText, "Cdv failed to connect - Failed to locate bundle at path " + root +
                                      "/empty-root/usr/local/share/Vendrasil/Conduvel/Conduvel2.bundle\n");
        else
            EXPECT_EQ(stderrText, "");

        Consumer consumer;
        if (library == Library::kConnected)
        {
            ASSERT_TRUE(consumer.ConnectToCDVL(ConduvelUser::GetConduvelLibraryPath()));
            consumer.UpdateProducerList();
            // Exactly one producer also shows that the sender of the previous pass left the
            // registry when it went out of scope.
            ASSERT_EQ(consumer.GetProducers().size(), 1u);
            ASSERT_EQ(consumer.ConnectToProducerByIndex(0), 0);
        }
        // Sized for the largest block up front, so that nothing has to be allocated inside the
        // realtime check around PullSamples.
        std::vector<float> pulled[2] = {std::vector<float>(VST2TestHost::kMaxFrames),
                                        std::vector<float>(VST2TestHost::kMaxFrames)};
        for (int round = 0; round < 40; ++round)
        {
            const bool inPlace = round % 2 == 1;
            // The first two rounds pin the extremes: 1 frame with separate buffers, then
            // kMaxFrames in place. Later rounds draw a random size, and odd rounds are the
            // in-place ones.
            const int32_t n = round < 2 ? (round == 0 ? 1 : VST2TestHost::kMaxFrames) : frames(random);
            sender.host.SetInPlace(inPlace);
            std::vector<float> expected[2];
            for (int c = 0; c < 2; ++c)
            {
                expected[c].resize(static_cast<size_t>(n));
                for (auto& value : expected[c]) value = sample(random);
                std::memcpy(sender.host.Input(c), expected[c].data(), expected[c].size() * sizeof(float));
                // 99 lies outside the sample range, so any output frame the effect leaves
                // unwritten fails. In place the output is the input buffer, and filling it would
                // wipe the test data.
                if (!inPlace) std::fill(sender.host.Output(c), sender.host.Output(c) + n, 99.0f);
            }
            {
                // The guard has a block of its own, so that the assertions and their messages,
                // which may allocate, fall outside it.
                TorvaTest::ScopedRealtimeCheck guard("Flinder::processReplacing");
                sender.host.ProcessReplacing(n);
            }
            for (int c = 0; c < 2; ++c)
            {
                // Bytes are compared, not float values: 0.0 and -0.0 are equal as floats but
                // differ here.
                ASSERT_EQ(std::memcmp(sender.host.Output(c), expected[c].data(), expected[c].size() * sizeof(float)),
                          0)
                    << "round " << round << " channel " << c << " frames " << n;
                if (!inPlace)
                {
                    ASSERT_EQ(std::memcmp(sender.host.Input(c), expected[c].data(), expected[c].size() * sizeof(float)),
                              0)
                        << "the input stays as it was";
                }
            }
            if (library == Library::kConnected)
            {
                uint32_t got = 0;
                {
                    TorvaTest::ScopedRealtimeCheck guard("ConduvelConsumerUser::PullSamples");
                    got = consumer.PullSamples(pulled[0].data(), pulled[1].data(), static_cast<uint32_t>(n));
                }
                // Round 0 is pulled but not checked, because a connection is applied by the first
                // block the sender processes. From round 1 on, each pull must return precisely the
                // n frames just sent, so nothing may pile up between rounds.
                if (round > 0)
                {
                    ASSERT_EQ(got, static_cast<uint32_t>(n)) << "round " << round;
                    for (int c = 0; c < 2; ++c)
                        ASSERT_EQ(std::memcmp(pulled[c].data(), expected[c].data(), expected[c].size() * sizeof(float)),
                                  0);
                }
            }
        }
        if (library == Library::kConnected) consumer.DisconnectFromCDVL();
    }
}

// One started sender and one consumer that has listed it but not yet chosen it; tests that need
// audio call Connect first. The consumer is declared after the sender and is therefore destroyed
// before it.
class SenderExchange : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestTools::InstallConduvelBundle(CONDUVEL2_BUNDLE);
        sender = std::make_unique<Sender>();
        ASSERT_NE(sender->effect, nullptr);
        ASSERT_TRUE(consumer.ConnectToCDVL(ConduvelUser::GetConduvelLibraryPath()));
        consumer.UpdateProducerList();
        ASSERT_EQ(consumer.GetProducers().size(), 1u);
    }

    void Connect()
    {
        ASSERT_EQ(consumer.ConnectToProducerByIndex(0), 0);
        sender->Run(64, 1.0f); // applies the connect
        float left[64], right[64];
        // Takes out the same 64 frames that were just sent, so a test starts with nothing waiting
        // in the stream.
        ASSERT_EQ(consumer.PullSamples(left, right, 64), 64u);
    }

    // The first left sample of the next 64 frames pulled, -1 for none.
    float PullFirst()
    {
        float left[64], right[64];
        // A short pull counts as none. The ramps compared with it start at 1000 or more, so -1
        // can't be mistaken for audio.
        return consumer.PullSamples(left, right, 64) == 64 ? left[0] : -1.0f;
    }

    std::vector<std::string> Names()
    {
        // The list is refreshed on each call so that renames and new senders show. Callers compare
        // the order as well as the names.
        consumer.UpdateProducerList();
        std::vector<std::string> names;
        for (const SString& name : consumer.GetProducerNames()) names.emplace_back(name.CString());
        return names;
    }

    std::unique_ptr<Sender> sender;
    Consumer consumer;
};

TEST_F(SenderExchange, TransportStartResyncsInExactlyOneBlock)
{
    Connect();
    // A reference into the host, so flags written here are what the effect finds in its next
    // block.
    VstTimeInfo& time = sender->host.TimeInfo();
    const int32_t base = time.flags & ~(kVstTransportChanged | kVstTransportPlaying);

    // Only changed and playing together mean a start. The last row, playing without changed,
    // checks that the block after a start doesn't resync again.
    struct Block
    {
        int32_t flags;
        bool resyncs;
    } blocks[] = {
        {0, false},
        {kVstTransportPlaying, false},
        {kVstTransportChanged, false},
        {kVstTransportChanged | kVstTransportPlaying, true},
        {kVstTransportPlaying, false},
    };
    float first = 1000.0f;
    for (const Block& block : blocks)
    {
        SCOPED_TRACE(block.flags);
        // Each step queues one block with neutral flags, then sends a second with the flags under
        // test. In the first step the pulls give 1000 and then 1100; in the fourth the waiting
        // 4000 block is dropped and 4100 comes first. Either way the stream is empty again for the
        // next step.
        time.flags = base;
        sender->Run(64, first); // waiting in the stream
        time.flags = base | block.flags;
        {
            TorvaTest::ScopedRealtimeCheck guard("Flinder::processReplacing");
            sender->Run(64, first + 100.0f);
        }
        // A resync drops the block that waited.
        EXPECT_EQ(PullFirst(), block.resyncs ? first + 100.0f : first);
        if (!block.resyncs)
        {
            EXPECT_EQ(PullFirst(), first + 100.0f);
        }
        first += 1000.0f;
    }

    // No time info from the host: no resync, and the audio still passes.
    sender->host.SetTimeInfoAvailable(false);
    sender->Run(64, 50000.0f);
    sender->Run(64, 60000.0f);
    EXPECT_EQ(PullFirst(), 50000.0f);
}

TEST_F(SenderExchange, ALargerHostBlockSizeResyncsEveryProducer)
{
    Connect();
    // A size resyncs only when it exceeds the largest seen so far. The host starts at 512, so 1024
    // resyncs; 256 and the return to 1024 don't; 2048 does. Zero and negative sizes leave the
    // stream alone.
    struct Step
    {
        int32_t size;
        bool resyncs;
    } steps[] = {{1024, true}, {256, false}, {1024, false}, {2048, true}, {0, false}, {-5, false}};
    float first = 1000.0f;
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.size);
        // This block waits in the stream while the size changes, so whether it is pulled or lost
        // tells if a resync took place.
        sender->Run(64, first);
        sender->host.Dispatch(effSetBlockSize, 0, step.size);
        sender->Run(64, first + 100.0f);
        EXPECT_EQ(PullFirst(), step.resyncs ? first + 100.0f : first);
        if (!step.resyncs)
        {
            EXPECT_EQ(PullFirst(), first + 100.0f);
        }
        first += 1000.0f;
    }
}

TEST_F(SenderExchange, TheChunkKeepsTheNameInMemoryOnly)
{
    const std::string root(std::getenv("TORVA_TEST_ROOT"));
    // Listed before the first chunk call, to compare with the same folders at the end.
    std::set<std::string> before[3] = {FilesUnder(root + "/home"), FilesUnder(root + "/tmp"),
                                       FilesUnder(root + "/runtime")};

    EXPECT_EQ(Text(sender->Chunk()), ExpectedChunk("Flinder 1"));
    const std::string kick = ExpectedChunk("Kick");
    EXPECT_EQ(sender->host.SetChunk(Bytes(kick), false), static_cast<intptr_t>(kick.size()));
    EXPECT_EQ(Names(), std::vector<std::string>{"Kick"});
    consumer.TakePendingCallbacks();
    EXPECT_NE(std::find(consumer.codes.begin(), consumer.codes.end(), 0), consumer.codes.end())
        << "the new name reaches the consumers as code 0";
    const std::vector<unsigned char> saved = sender->Chunk();
    EXPECT_EQ(Text(saved), kick) << "the bytes of the XML file form";

    // A fresh instance takes the name, though another sender carries it.
    Sender restored;
    ASSERT_NE(restored.effect, nullptr);
    // The first sender gave up "Flinder 1" when it was renamed, so no numbered name is left in the
    // list and the newcomer starts at 1.
    EXPECT_EQ(Names(), (std::vector<std::string>{"Kick", "Flinder 1"})) << "numbered after the largest shown";
    EXPECT_EQ(restored.host.SetChunk(saved, false), static_cast<intptr_t>(saved.size()));
    // Names needn't be unique: a restored name is taken as saved, and the two senders stay
    // separate entries.
    EXPECT_EQ(Names(), (std::vector<std::string>{"Kick", "Kick"}));

    // Damaged state keeps the name and answers the length.
    for (const std::string& damaged : {std::string("<root cdvlName=\"Sn"), std::string("not xml at all"),
                                       std::string("<other cdvlName=\"Snare\"/>")})
    {
        SCOPED_TRACE(damaged);
        // The three inputs are XML cut off inside the attribute, text without markup, and a
        // well-formed tree whose root has another name. The full length comes back for each, so
        // the return value doesn't tell whether a name was applied; the chunk is read back for
        // that.
        EXPECT_EQ(restored.host.SetChunk(Bytes(damaged), false), static_cast<intptr_t>(damaged.size()));
        EXPECT_EQ(Text(restored.Chunk()), kick);
    }
    // A root without the attribute leaves the name too.
    const std::string nameless = ExpectedChunk(nullptr);
    EXPECT_EQ(restored.host.SetChunk(Bytes(nameless), false), static_cast<intptr_t>(nameless.size()));
    EXPECT_EQ(Text(restored.Chunk()), kick);

    EXPECT_EQ(FilesUnder(root + "/home"), before[0]) << "no file for the state";
    EXPECT_EQ(FilesUnder(root + "/tmp"), before[1]);
    EXPECT_EQ(FilesUnder(root + "/runtime"), before[2]);
}

TEST(SenderChunk, WithoutTheLibraryTheTreeHasNoName)
{
    const std::string root(std::getenv("TORVA_TEST_ROOT"));
    setenv("VENDRASIL_INSTALL_ROOT", (root + "/empty-root").c_str(), 1);
    // Keeps the expected connection failure message out of the test log.
    TorvaTest::QuietStandardError quiet;
    Sender sender;
    EXPECT_EQ(Text(sender.Chunk()), ExpectedChunk(nullptr));
    const std::string kick = ExpectedChunk("Kick");
    // The length is answered even when there is no library to hand the name to.
    EXPECT_EQ(sender.host.SetChunk(Bytes(kick), false), static_cast<intptr_t>(kick.size()));
}

// Two senders on their own audio threads and a consumer pulling on a third:
// the consumer records exactly the ramp of the sender it chose.
TEST(SenderThreads, AConsumerRecordsItsSendersRampWhileAllRun)
{
    TestTools::InstallConduvelBundle(CONDUVEL2_BUNDLE);
    Sender a, b;
    ASSERT_NE(a.effect, nullptr);
    ASSERT_NE(b.effect, nullptr);
    // Renamed before the consumer lists the producers, so the two entries can be told apart and
    // index 1 is known to be this sender.
    ASSERT_EQ(b.host.SetChunk(Bytes(ExpectedChunk("Bass")), false), static_cast<intptr_t>(ExpectedChunk("Bass").size()));
    Consumer consumer;
    ASSERT_TRUE(consumer.ConnectToCDVL(ConduvelUser::GetConduvelLibraryPath()));
    consumer.UpdateProducerList();
    ASSERT_EQ(consumer.GetProducerNames().size(), 2u);
    EXPECT_EQ(consumer.GetProducerNames()[0], "Flinder 1");
    EXPECT_EQ(consumer.GetProducerNames()[1], "Bass");
    ASSERT_EQ(consumer.ConnectToProducerByIndex(1), 0);

    // 400 blocks of 64 make 25600 frames. B's ramp covers 0 to 25599 and A's 1000000 to 1025599,
    // so they never overlap and both stay exact in a float.
    constexpr int32_t kBlock = 64;
    constexpr int kBlocks = 400;
    std::atomic<bool> go{false};
    std::atomic<int> bBlocks{0};
    const auto runSender = [&go](Sender& sender, float offset, std::atomic<int>* count) {
        while (!go.load()) std::this_thread::yield();
        for (int block = 0; block < kBlocks; ++block)
        {
            // Each block goes on where the last one ended: block 2 starts at 128, right after 127.
            sender.Run(kBlock, offset + static_cast<float>(block * kBlock));
            // Counted after Run returns, so once the consumer reads 400, all of B's blocks have
            // been processed.
            if (count) count->store(block + 1);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    };
    std::thread ta(runSender, std::ref(a), 1.0e6f, nullptr);
    std::thread tb(runSender, std::ref(b), 0.0f, &bBlocks);

    std::vector<float> recorded;
    recorded.reserve(static_cast<size_t>(kBlocks * kBlock));
    std::thread tc([&] {
        float left[kBlock], right[kBlock];
        while (!go.load()) std::this_thread::yield();
        // One block fewer than B sends is enough, since the connection takes effect only with one
        // of B's blocks.
        while (bBlocks.load() < kBlocks || recorded.size() < static_cast<size_t>((kBlocks - 1) * kBlock))
        {
            const uint32_t n = consumer.PullSamples(left, right, kBlock);
            for (uint32_t i = 0; i < n; ++i)
            {
                recorded.push_back(left[i]);
                // A channel mismatch is recorded as a value that can't belong to the ramp, so the
                // frame check after the join fails at that place and the worker thread itself
                // needs no assertion.
                if (right[i] != -left[i]) recorded.push_back(-12345.0f);
            }
            if (n == 0)
            {
                // Ends the loop when B has finished and nothing is left. If the connection began
                // late, the frame count would never be reached and the thread would spin forever.
                if (bBlocks.load() >= kBlocks) break;
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
        }
    });
    // Releases all three threads together, so that their work overlaps.
    go.store(true);
    ta.join();
    tb.join();
    tc.join();

    consumer.TakePendingCallbacks();
    EXPECT_NE(std::find(consumer.codes.begin(), consumer.codes.end(), 2), consumer.codes.end());
    // At least 12800 frames, half of what B sends, so that a very short recording can't pass as a
    // contiguous ramp.
    ASSERT_GE(recorded.size(), static_cast<size_t>(kBlock * (kBlocks / 2)));
    // A contiguous stretch of B's ramp, from wherever the connection began.
    const float start = recorded.front();
    for (size_t i = 0; i < recorded.size(); ++i)
        ASSERT_EQ(recorded[i], start + static_cast<float>(i)) << "frame " << i;
    EXPECT_LT(start, 1.0e6f) << "never the other sender's audio";
}

} // namespace
