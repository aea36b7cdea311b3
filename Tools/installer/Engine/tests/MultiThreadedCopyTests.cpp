// The multi-threaded folder copy: one server per processor (eight injected),
// round-robin submission, progress that reaches the weight with the last
// job, a failing job among many, an abort during the wait, decoded files
// byte for byte those of the ordinary copy and of a plain decode and save,
// and the keyword building the ordinary copy without the preference.
#include "FileInstructionTestSupport.h"
#include "MultiThreadedCopyDirectoryInstruction.h"
#include "VFileManager.h"
#include "VRegistry.h"
#include "VRiffWav.h"
#include "VSoundIOFLAC.h"

#include <initializer_list>
#include <string_view>
#include <thread>

using namespace FileInstructionTests;

namespace {

class EightProcessors : public EngineTests::SystemVersionFacts
{
public:
    EightProcessors() : SystemVersionFacts("13.0") {}
    std::int32_t ProcessorCount() const override { return m_count; }
    std::int32_t m_count = 8;
};

class MultiThreadedCopy : public FileInstructionTest
{
protected:
    void SetUp() override
    {
        FileInstructionTest::SetUp();
        VFoundation::VHostArchitecture::SetFactsReader(&m_facts);
        fs::create_directories(P("@/src"));
        const std::string wav = P("@/source.wav");
        ASSERT_EQ(TestTools::Run({"/usr/bin/sox", "-n", "-r", "44100", "-b", "24", "-c", "2", wav, "synth", "0.3",
                                  "sine", "300"}),
                  0);
        ASSERT_EQ(TestTools::Run({"/usr/bin/flac", "-s", "-f", "-o", P("@/one.zoqca"), wav}), 0);
    }
    void TearDown() override { VFoundation::VHostArchitecture::SetFactsReader(nullptr); }

    void Content(int count, const char* prefix = "s")
    {
        for (int i = 0; i < count; ++i)
            fs::copy_file(P("@/one.zoqca"), P("@/src/" + std::string(prefix) + std::to_string(i) + ".zoqca"));
    }

    EightProcessors m_facts;
};

TEST_F(MultiThreadedCopy, RoundRobinOverEightServersAndFullProgressAtTheEnd)
{
    Content(9);
    File("@/src/readme.txt", "r");
    auto copy = VFoundation::MakeRef<CMultiThreadedCopyDirectoryInstruction>(P("@/src, @/out, [wave], 640").c_str());
    ASSERT_EQ(copy->ServerCount(), 8u);
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(copy->Server(i)->GetName().StdString(), "Server" + std::to_string(i));

    const RunResult run = Run(*copy);
    EXPECT_TRUE(run.result);
    EXPECT_EQ(copy->SubmissionServers(), (std::vector<size_t> {0, 1, 2, 3, 4, 5, 6, 7, 0}));
    EXPECT_EQ(copy->GetWeight(), 10);
    EXPECT_EQ(copy->GetProgress(), 10);
    // The instruction lives on with the script: it keeps no samples.
    EXPECT_EQ(copy->HeldSampleBytes(), 0u);
    // Only the plain file has a row; every decoded file is in the record with the mode.
    EXPECT_EQ(run.rows, Expand({"+CopyDirectory, Src=@/src/readme.txt Dst=@/out/readme.txt"}));
    EXPECT_EQ(run.entries.size(), 11u);
    for (int i = 0; i < 9; ++i)
    {
        const std::string written = P("@/out/s" + std::to_string(i) + ".wav");
        EXPECT_EQ(ModeOf(written), 0640u) << written;
        EXPECT_NE(std::find(run.entries.begin(), run.entries.end(), "[File]," + written), run.entries.end());
    }
}

TEST_F(MultiThreadedCopy, OneFailingJobFailsTheCopyWhileTheOthersFinish)
{
    Content(12);
    File("@/src/s5.zoqca", "damaged");
    auto copy = VFoundation::MakeRef<CMultiThreadedCopyDirectoryInstruction>(P("@/src, @/out, [zoqlac]").c_str());
    const RunResult run = Run(*copy);
    EXPECT_FALSE(run.result);
    EXPECT_EQ(copy->GetProgress(), 12);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(fs::exists(P("@/out/s" + std::to_string(i) + ".zoqlac")), i != 5) << i;
    EXPECT_EQ(run.entries.size(), 12u); // the folder and eleven files
}

TEST_F(MultiThreadedCopy, AbortDuringTheWaitKillsTheJobs)
{
    m_facts.m_count = 1;
    Content(40);
    // Listed last, so its progress shows the walk has ended.
    File("@/src/zz.txt", "z");
    auto copy = VFoundation::MakeRef<CMultiThreadedCopyDirectoryInstruction>(P("@/src, @/out, [wave]").c_str());
    copy->SetParser(&m_parser);
    ASSERT_TRUE(copy->PrepareWeight());
    std::atomic<bool> finished {false};
    bool result = true;
    std::thread installer([&] {
        result = ExecuteInstruction(*copy);
        finished = true;
    });
    while (copy->GetProgress() < 1 && !finished) std::this_thread::yield();
    copy->Abort();
    installer.join();
    EXPECT_FALSE(result);
    EXPECT_LT(copy->GetProgress(), copy->GetWeight());
}

// Paths from pieces (GCC 12 warns falsely on chains of string additions).
std::string Join(std::initializer_list<std::string_view> pieces)
{
    std::string joined;
    for (const std::string_view piece : pieces) joined += piece;
    return joined;
}

// The WAV file of the plainest road: the whole coded file in memory, decoded
// into a buffer of its own and saved by the WAV writer as 24-bit samples.
std::vector<uint8_t> PlainDecodeAndSave(const std::string& coded, const std::string& wav)
{
    VAudio::VSoundIOFLAC flac;
    VAudio::VSoundIOFLAC::StreamInfo info;
    const auto bytes = VFoundation::VFileManager::ContentsAtPath(coded.c_str());
    if (!bytes || !flac.ReadStreamInfo(bytes, info)) return {};
    auto buffer = VAudio::VAudioBuffer::NewTyped();
    buffer->Init(VAudio::VAudioBuffer::kAudioFormatInt, info.channels, unsigned(info.totalSamples),
                 float(info.sampleRate), 32, true, 0, true);
    if (!flac.DecodeFromData(bytes, buffer, 0)) return {};
    auto writer = VFoundation::MakeRef<VAudio::VRiffWav>();
    writer->SetAudioBuffer(buffer);
    if (!writer->SaveToFile(wav.c_str(), VAudio::VAudioBuffer::kAudioFormatInt, 24)) return {};
    return TestTools::ReadBytes(wav);
}

TEST_F(MultiThreadedCopy, DecodedFilesAreByteForByteTheOrdinaryCopysAndAPlainSaves)
{
    // Two servers, so each reuses its memory over files of other shapes:
    // longer and shorter, other channel counts, rates and depths, an odd
    // count of mono frames (2,205: a pad byte in the file).
    m_facts.m_count = 2;
    struct Shape
    {
        const char* name;
        const char* rate;
        const char* bits;
        const char* channels;
        const char* seconds;
    };
    const Shape shapes[] = {{"a-long", "44100", "24", "2", "1.5"},   {"b-mono", "44100", "16", "1", "0.05"},
                            {"c-short", "44100", "24", "2", "0.05"}, {"d-three", "96000", "24", "3", "0.4"},
                            {"e-noise", "22050", "16", "2", "0.7"},  {"f-mono24", "44100", "24", "1", "1.1"},
                            {"g-again", "44100", "24", "2", "1.5"}};
    for (const Shape& shape : shapes)
    {
        const std::string wav = P(Join({"@/", shape.name, ".wav"}));
        ASSERT_EQ(TestTools::Run({"/usr/bin/sox", "-n", "-r", shape.rate, "-b", shape.bits, "-c", shape.channels, wav,
                                  "synth", shape.seconds, "pinknoise", "gain", "-3"}),
                  0);
        // sox leaves three channels without a speaker mask.
        ASSERT_EQ(TestTools::Run({"/usr/bin/flac", "-s", "-f", "--channel-map=none", "-o",
                                  P(Join({"@/src/", shape.name, ".zoqca"})), wav}),
                  0);
    }
    fs::create_directories(P("@/plain"));
    for (const std::string extension : {"wav", "zoqlac"})
    {
        SCOPED_TRACE(extension);
        const std::string mode = extension == "wav" ? "[wave]" : "[zoqlac]";
        auto ordinary =
            VFoundation::MakeRef<CCopyDirectoryInstruction>(P(Join({"@/src, @/one-", extension, ", ", mode})).c_str());
        auto threaded = VFoundation::MakeRef<CMultiThreadedCopyDirectoryInstruction>(
            P(Join({"@/src, @/many-", extension, ", ", mode})).c_str());
        ASSERT_TRUE(Run(*ordinary).result);
        ASSERT_TRUE(Run(*threaded).result);
        EXPECT_EQ(threaded->HeldSampleBytes(), 0u);
        for (const Shape& shape : shapes)
        {
            SCOPED_TRACE(shape.name);
            const std::string name = Join({"/", shape.name, ".", extension});
            const std::vector<uint8_t> one = TestTools::ReadBytes(P(Join({"@/one-", extension, name})));
            ASSERT_FALSE(one.empty());
            EXPECT_TRUE(one == TestTools::ReadBytes(P(Join({"@/many-", extension, name}))));
            if (extension == "wav")
            {
                EXPECT_TRUE(one == PlainDecodeAndSave(P(Join({"@/src/", shape.name, ".zoqca"})),
                                                      P(Join({"@/plain", name}))));
            }
        }
    }
}

TEST_F(MultiThreadedCopy, WithoutThePreferenceTheKeywordMakesTheOrdinaryCopy)
{
    Content(2);
    for (const char* value : {"", "yes"})
    {
        SCOPED_TRACE(value);
        fs::remove_all(P("@/out"));
        VFoundation::VRegistry("com.vendrasil.Dorvane").WriteStringForKey("AllowCopyMT", value);
        ForgetMultiThreadedCopyAnswerForTests();
        auto copy = CreateInstructionFromLine(P("CopyDirectoryMT, @/src, @/out, [wave]").c_str(), &m_parser);
        ASSERT_TRUE(copy);
        EXPECT_STREQ(copy->ClassName(), "CCopyDirectoryInstruction");
        const RunResult run = Run(*copy);
        EXPECT_TRUE(run.result);
        EXPECT_EQ(run.rows, Expand({"+CopyDirectory, Src=@/src/s0.zoqca Dst=@/out/s0",
                                    "+CopyDirectory, Src=@/src/s1.zoqca Dst=@/out/s1"}));
    }
    ForgetMultiThreadedCopyAnswerForTests();
}

} // namespace
