// The sampler's consumer against the real exchange: two Flinder2 senders in
// their own hosts beside the instrument, the Conduvel2 bundle installed
// under a private install root.
#include "ConduvelInstall.h"
#include "SamplerTestSupport.h"
#include "SerializationNode.h"
#include "VXMLFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace TorvaTest {
namespace {

using VFoundation::SString;
using VFoundation::VValue;

class SamplerExchange : public SamplerTest
{
public:
    void SetUp() override
    {
        TestTools::InstallConduvelBundle(CONDUVEL2_BUNDLE);
        SamplerTest::SetUp();
    }

    // A block with ramps from `first` (left) and -first (right).
    static void RunSender(VST2TestHost& host, int32_t frames, float first) noexcept
    {
        for (int32_t i = 0; i < frames; ++i)
        {
            host.Input(0)[i] = first + static_cast<float>(i);
            host.Input(1)[i] = -(first + static_cast<float>(i));
        }
        host.ProcessReplacing(frames);
    }

    // The editor side until the library's flags are taken over.
    void TickUntilTaken()
    {
        for (int i = 0; i < 100 && sampler->HasPendingCallbacks(); ++i) m_torva->RunEditorTick();
        EXPECT_FALSE(sampler->HasPendingCallbacks());
    }

    std::vector<std::string> SourceNames()
    {
        std::lock_guard<std::recursive_mutex> lock(m_torva->EditorMutex());
        sampler->UpdateCDVLSources();
        std::vector<std::string> names;
        for (const SString& name : sampler->GetCDVLSourceNames()) names.emplace_back(name.CString());
        return names;
    }
};

std::vector<unsigned char> NamedChunk(const char* name)
{
    VFoundation::SerializationNode root(SString("root"), SString(""), 1);
    root.SetAttribute(SString("cdvlName"), SString(name));
    std::string text;
    EXPECT_TRUE(VFoundation::VXMLFile::SaveToText(root, text));
    return std::vector<unsigned char>(text.begin(), text.end());
}

TEST_F(SamplerExchange, ListsTheSendersConnectsToOneAndRecordsExactlyItsAudio)
{
    VST2TestHost hosts[2];
    for (VST2TestHost& host : hosts)
    {
        std::string error;
        ASSERT_TRUE(host.Load(FLINDER2_BINARY, &error)) << error;
        ASSERT_NE(host.Instantiate(), nullptr);
        host.Start(44100.0f, 64);
    }
    EXPECT_EQ(SourceNames(), (std::vector<std::string>{"Flinder 1", "Flinder 2"}));
    {
        std::lock_guard<std::recursive_mutex> lock(m_torva->EditorMutex());
        ASSERT_TRUE(sampler->ConnectToCDVLSource(1));
    }
    // The second sender applies the connection on its own audio thread.
    std::thread([&] { RunSender(hosts[1], 64, 1.0f); }).join();
    EXPECT_TRUE(sampler->HasPendingCallbacks());
    TickUntilTaken();
    EXPECT_EQ(sampler->GetRecordSource(), Sampler::kRecordSourceFirstCDVL + 1);
    EXPECT_EQ(sampler->GetCDVLConnectedSource(), sampler->GetCDVLSources()[1]);

    // 1024 frames, recorded from the exchange while both senders run.
    Send(MT::e_samplerSetBeatsMode, {VValue(false)});
    Send(MT::e_samplerSetRecordTimeSecs, {VValue(1024.5f / 44100.0f)});
    Collect();
    Send(MT::e_samplerSetArmed);
    float next = 65.0f;
    for (int block = 0; block < 20; ++block)
    {
        std::thread a([&] { RunSender(hosts[0], 64, 1.0e6f + static_cast<float>(block * 64)); });
        std::thread b([&] { RunSender(hosts[1], 64, next); });
        a.join();
        b.join();
        next += 64.0f;
        Feed(Constant(64, 0.25f));
    }
    EXPECT_EQ(sampler->GetState(), Sampler::kIdle);
    TakeCollector& seen = Collect();
    ASSERT_EQ(seen.takes.count(0), 1u);
    const TakeCollector::Take& take = seen.takes.at(0);
    ASSERT_EQ(take.left.size(), 1024u);
    ASSERT_EQ(take.right.size(), 1024u);
    for (size_t i = 0; i < take.left.size(); ++i)
    {
        ASSERT_EQ(take.left[i], 1.0f + static_cast<float>(i)) << "frame " << i;
        ASSERT_EQ(take.right[i], -(1.0f + static_cast<float>(i))) << "frame " << i;
    }

    // A new name reaches the sampler's list through code 0.
    ASSERT_GT(hosts[0].SetChunk(NamedChunk("Kick"), false), 0);
    TickUntilTaken();
    EXPECT_EQ(SourceNames(), (std::vector<std::string>{"Kick", "Flinder 2"}));
    for (VST2TestHost& host : hosts) host.Stop();
}

} // namespace
} // namespace TorvaTest
