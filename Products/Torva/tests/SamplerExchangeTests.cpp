// The sampler's consumer against the real exchange: two Flinder2 senders in
// their own hosts beside the instrument, the Conduvel2 bundle installed
// under a private install root.
#include "ConduvelInstall.h"
#include "SamplerTestSupport.h"
#include "SerializationNode.h"
#include "VXMLFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace TorvaTest {
namespace {

using VFoundation::SString;
using VFoundation::VValue;

// Runs the sampler against real senders to check listing, connecting, recording and reconnecting
// by name. A connection takes three steps in a fixed order: the editor side asks for it under the
// editor mutex, the sender's next audio block applies it, and editor ticks take over the flags
// this raises. The helpers cover the last two steps and the list of names. Tests run the senders
// on threads of their own and join them before they look at the result.
class SamplerExchange : public SamplerTest
{
public:
    void SetUp() override
    {
        // The bundle has to be in place before the base SetUp, because a sampler looks for the
        // library when it is constructed.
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
        // The limit of 100 ticks turns a flag that is never taken into a failed test instead of an
        // endless loop.
        for (int i = 0; i < 100 && sampler->HasPendingCallbacks(); ++i) m_torva->RunEditorTick();
        EXPECT_FALSE(sampler->HasPendingCallbacks());
    }

    std::vector<std::string> SourceNames()
    {
        // The lock covers both the update and the reading, and the names are copied out, so the
        // result stays valid after it is released.
        std::lock_guard<std::recursive_mutex> lock(m_torva->EditorMutex());
        sampler->UpdateCDVLSources();
        std::vector<std::string> names;
        for (const SString& name : sampler->GetCDVLSourceNames()) names.emplace_back(name.CString());
        return names;
    }
};

// Builds the state a sender is given to rename it: XML text with the name as an attribute of the
// root, passed on as bytes without a closing zero.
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
    // The senders have not been named yet, so they are listed under numbered default names.
    EXPECT_EQ(SourceNames(), (std::vector<std::string>{"Flinder 1", "Flinder 2"}));
    {
        std::lock_guard<std::recursive_mutex> lock(m_torva->EditorMutex());
        // This only asks for the connection; the source does not change until the sender has run a
        // block.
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
    // The extra half frame keeps rounding in the seconds value from shortening the take to 1023
    // frames.
    Send(MT::e_samplerSetRecordTimeSecs, {VValue(1024.5f / 44100.0f)});
    Collect();
    Send(MT::e_samplerSetArmed);
    // The block that applied the connection already carried 1 to 64. It still waits in the
    // exchange, so the take begins with 1 and the sender goes on at 65.
    float next = 65.0f;
    for (int block = 0; block < 20; ++block)
    {
        // The first sender plays values from one million up, far from the expected ramp, so audio
        // from the wrong sender would show at once.
        std::thread a([&] { RunSender(hosts[0], 64, 1.0e6f + static_cast<float>(block * 64)); });
        std::thread b([&] { RunSender(hosts[1], 64, next); });
        a.join();
        b.join();
        next += 64.0f;
        // The senders are joined first, so their block is in the exchange before the sampler runs.
        // The 0.25 on the inputs must not appear in the take. At 64 frames a block the take needs
        // 16 of the 20 blocks.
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
        // Exact comparison works because a float holds whole numbers of this size without
        // rounding.
        ASSERT_EQ(take.left[i], 1.0f + static_cast<float>(i)) << "frame " << i;
        ASSERT_EQ(take.right[i], -(1.0f + static_cast<float>(i))) << "frame " << i;
    }

    // A new name reaches the sampler's list through code 0.
    ASSERT_GT(hosts[0].SetChunk(NamedChunk("Kick"), false), 0);
    TickUntilTaken();
    EXPECT_EQ(SourceNames(), (std::vector<std::string>{"Kick", "Flinder 2"}));
    for (VST2TestHost& host : hosts) host.Stop();
}

// The sampler's state as a file keeps it: through the XML text and back.
VFoundation::SerializationNode SavedSampler(Sampler& sampler)
{
    // Serializes the sampler and parses the text into a new node, so callers see only what
    // survives in a file.
    VFoundation::SerializationNode node(SString("Sampler"), SString(""), 1);
    sampler.Serialize(node, VFoundation::ISerializable::kSerializeStore);
    std::string text;
    EXPECT_TRUE(VFoundation::VXMLFile::SaveToText(node, text));
    VFoundation::SerializationNode read(SString("Sampler"), SString(""), 1);
    EXPECT_TRUE(VFoundation::VXMLFile::LoadFromText(text.data(), text.size(), read));
    return read;
}

TEST_F(SamplerExchange, TheChosenSenderIsSavedByNameAndReconnectedWheneverItAppears)
{
    VST2TestHost other;
    // Held by pointer so that this sender can be destroyed in the middle of the test while the
    // other stays.
    auto snare = std::make_unique<VST2TestHost>();
    for (VST2TestHost* host : {&other, snare.get()})
    {
        std::string error;
        ASSERT_TRUE(host->Load(FLINDER2_BINARY, &error)) << error;
        ASSERT_NE(host->Instantiate(), nullptr);
        host->Start(44100.0f, 64);
    }
    ASSERT_GT(snare->SetChunk(NamedChunk("Snare top"), false), 0);
    TickUntilTaken();
    const std::vector<std::string> names = SourceNames();
    // The position is looked up by name, so the test does not depend on the order of the list.
    const auto at = std::find(names.begin(), names.end(), "Snare top");
    ASSERT_NE(at, names.end());
    const int index = static_cast<int>(at - names.begin());
    // Gives an empty text when nothing is connected or the connected producer is not in the
    // updated list, since the index is then negative.
    const auto connectedName = [&]() -> std::string {
        std::lock_guard<std::recursive_mutex> lock(m_torva->EditorMutex());
        sampler->UpdateCDVLSources();
        const int i = sampler->IndexOfProducer(sampler->GetCDVLConnectedSource());
        return i < 0 ? std::string() : sampler->GetCDVLSourceNames()[static_cast<size_t>(i)].CString();
    };
    const auto status = [&] {
        std::lock_guard<std::recursive_mutex> lock(m_torva->EditorMutex());
        return std::string(sampler->GetCDVLSourceStatus().CString());
    };
    {
        std::lock_guard<std::recursive_mutex> lock(m_torva->EditorMutex());
        ASSERT_TRUE(sampler->ConnectToCDVLSource(index));
    }
    std::thread([&] { RunSender(*snare, 64, 1.0f); }).join();
    TickUntilTaken();
    ASSERT_EQ(connectedName(), "Snare top");
    EXPECT_EQ(sampler->GetRecordSourceType(), SD::kSourceCDVL);
    EXPECT_EQ(status(), "");

    VFoundation::SerializationNode saved = SavedSampler(*sampler);
    SString text;
    ASSERT_TRUE(saved.GetAttributeAsStringIfExists(SString("recordsource"), text));
    EXPECT_EQ(text.StdString(), "CDVL");
    ASSERT_TRUE(saved.GetAttributeAsStringIfExists(SString("recordsourcename"), text));
    EXPECT_EQ(text.StdString(), "Snare top");

    // The sender goes: the sampler waits for its name.
    snare->Stop();
    snare.reset();
    TickUntilTaken();
    EXPECT_EQ(connectedName(), "");
    EXPECT_EQ(status(), "Waiting for the exchange source \"Snare top\"");

    // The saved state is loaded while no such sender exists...
    {
        std::lock_guard<std::recursive_mutex> lock(m_torva->EditorMutex());
        // Disconnecting first makes sure that the waiting seen below comes from the restored state
        // and not from the earlier connection.
        ASSERT_TRUE(sampler->DisconnectFromCDVLSource());
        sampler->Serialize(saved, VFoundation::ISerializable::kSerializeRestore);
    }
    TickUntilTaken();
    EXPECT_EQ(status(), "Waiting for the exchange source \"Snare top\"");
    EXPECT_EQ(SavedSampler(*sampler).GetAttributeAsString(SString("recordsourcename")).StdString(), "Snare top")
        << "saved again while waiting, the name stays";

    // ...and one appears under that name: the sampler connects to it.
    VST2TestHost again;
    std::string error;
    ASSERT_TRUE(again.Load(FLINDER2_BINARY, &error)) << error;
    ASSERT_NE(again.Instantiate(), nullptr);
    again.Start(44100.0f, 64);
    TickUntilTaken();
    // The new sender still has its default name here, so being present is not enough.
    EXPECT_EQ(connectedName(), "") << "another name is not connected to";
    ASSERT_GT(again.SetChunk(NamedChunk("Snare top"), false), 0);
    TickUntilTaken();
    // Reconnecting takes the same road as a first connection: a tick notices the name and asks,
    // the sender's block applies it, and another tick takes over the result.
    std::thread([&] { RunSender(again, 64, 1.0f); }).join();
    TickUntilTaken();
    EXPECT_EQ(connectedName(), "Snare top");
    EXPECT_EQ(sampler->GetRecordSourceType(), SD::kSourceCDVL);
    EXPECT_EQ(status(), "");
    again.Stop();
    other.Stop();
}

// With no name there is nothing to wait for, so the sampler falls back to the external inputs and
// asks for a choice. Saving again still writes "CDVL" and adds no name, so a load and save does
// not lose what the file said.
TEST_F(SamplerExchange, AnExchangeSourceSavedWithoutANameSaysSoAndKeepsItsText)
{
    VFoundation::SerializationNode old(SString("Sampler"), SString(""), 2);
    old.SetAttribute(SString("recordsource"), SString("CDVL"));
    {
        std::lock_guard<std::recursive_mutex> lock(m_torva->EditorMutex());
        sampler->Serialize(old, VFoundation::ISerializable::kSerializeRestore);
        EXPECT_EQ(std::string(sampler->GetCDVLSourceStatus().CString()),
                  "The saved exchange source has no name: choose the source to record from");
    }
    EXPECT_EQ(sampler->GetRecordSource(), Sampler::kRecordSourceExternal);
    SString text;
    VFoundation::SerializationNode saved = SavedSampler(*sampler);
    ASSERT_TRUE(saved.GetAttributeAsStringIfExists(SString("recordsource"), text));
    EXPECT_EQ(text.StdString(), "CDVL");
    EXPECT_FALSE(saved.HasAttributeNamed(SString("recordsourcename")));
}

} // namespace
} // namespace TorvaTest
