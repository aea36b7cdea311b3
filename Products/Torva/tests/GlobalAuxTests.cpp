// The aux buses and the master channel: their defaults and stored forms,
// reset, the master's whole-semitone pitch, and what the instrument's block
// makes of their mute, solo, gain and routing.
#include "GlobalAux.h"
#include "MasterChannel.h"
#include "OptionKeys.h"
#include "Options.h"
#include "SerializationNode.h"
#include "SongInfo.h"
#include "TorvaAudioBlockFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

using VFoundation::ISerializable;
using VFoundation::SerializationNode;
using VFoundation::SString;

namespace TorvaTest {
namespace {

// Fixture for buses that a test builds itself and calls directly; the tests that run audio blocks
// use BusBlock further down.
class Buses : public InstrumentTest
{
protected:
    // Some tests here turn the pre-fade setting on; a later test of the same
    // process must find it as it was.
    void SetUp() override
    {
        // The base is set up before the option is read and torn down after it is written back, so
        // both accesses happen while the base fixture is up.
        InstrumentTest::SetUp();
        // The second argument is the value taken when the option has not been stored, so TearDown
        // then writes false.
        m_preFadeWas = Options::ReadBoolean(SString(OptionKeys::kOptionKeyAuxesArePreFade), false);
    }
    void TearDown() override
    {
        Options::WriteBoolean(SString(OptionKeys::kOptionKeyAuxesArePreFade), m_preFadeWas);
        InstrumentTest::TearDown();
    }

    // The buses receive a pointer to this object. They are locals of the test bodies and are
    // destroyed before the fixture, so the pointer outlives none of its users.
    VDSP::SongInfo m_songInfo;
    bool m_preFadeWas = false;
};

TEST_F(Buses, NewBusesPlayAtUnityToTheirParentWithTheSettingsPreFadeSwitch)
{
    GlobalAux plain(&m_songInfo);
    plain.SetAuxIndex(2);
    EXPECT_EQ(plain.GetGain(), MixableObject::kDefaultGain);
    EXPECT_EQ(plain.GetPan(), 0.5f);
    EXPECT_EQ(plain.GetOutputLocation(), AudioOutputs::kParent);
    EXPECT_FALSE(plain.IsPreFade());
    EXPECT_TRUE(plain.GetName().IsEmpty());
    const EffectChain& chain = plain.GetEffectChain();
    EXPECT_EQ(chain.GetEngineIndex(), 0);
    // The aux index set above reappears as the pad index of the bus's effect chain, under engine
    // index 0. The master's chain below carries -3 as engine index and -1 for the pad.
    EXPECT_EQ(chain.GetPadIndex(), 2);
    EXPECT_EQ(chain.GetLayerIndex(), -1);

    MasterChannel master(&m_songInfo);
    EXPECT_EQ(master.GetPitch(), 0.5f);
    EXPECT_EQ(master.GetEffectChain().GetEngineIndex(), -3);
    EXPECT_EQ(master.GetEffectChain().GetPadIndex(), -1);
    EXPECT_EQ(master.GetEffectChain().GetLayerIndex(), -1);
    EXPECT_STREQ(master.ClassName(), "MasterChannel");
    EXPECT_TRUE(master.IsKindOfClass(GlobalAux::TheClass()));

    ASSERT_TRUE(Options::WriteBoolean(SString(OptionKeys::kOptionKeyAuxesArePreFade), true));
    // The setting is read when a bus is constructed: the plain bus, built before the write, was
    // not pre-fade, and this one, built after it, is.
    GlobalAux preFade(&m_songInfo);
    EXPECT_TRUE(preFade.IsPreFade());
    EXPECT_FALSE(GlobalAux::New()) << "buses are never built by class name";
    EXPECT_FALSE(MasterChannel::New());
}

TEST_F(Buses, StoredFormsRoundTripAndRestoreEveryField)
{
    GlobalAux bus(&m_songInfo);
    // The gains and pans used here are exact in binary, so the restored values can be compared
    // with plain equality.
    bus.SetGain(0.25f);
    bus.SetPan(0.75f);
    bus.SetMuteStatus(true);
    bus.SetOutputLocation(static_cast<AudioOutputs::EAudioOutputs>(AudioOutputs::kSubOutput1 + 4));
    bus.SetPreFade(true);
    // Names keep their first 63 characters. The 70 letters are cut when the name is set, so the
    // stored attribute has 63 as well.
    const std::string seventy(70, 'n');
    bus.SetName(seventy.c_str());
    EXPECT_EQ(std::string(bus.GetName().CString()), seventy.substr(0, 63));

    SerializationNode root("root", "", 1);
    // The node is created with version 1, so the 2 read back after the store was written by
    // Serialize.
    SerializationNode* node = root.AddChildNode(SString("GlobalAux"), SString("GlobalAux1"), 1);
    bus.Serialize(*node, ISerializable::kSerializeStore);
    EXPECT_EQ(node->GetVersion(), 2u);
    EXPECT_EQ(std::string(node->GetAttributeAsString(SString("AuxName")).CString()), seventy.substr(0, 63));
    EXPECT_EQ(std::string(node->GetAttributeAsString(SString("IsPreFade")).CString()), "true");

    // With the setting on, a new bus starts pre-fade. When the bare node is restored into this bus
    // further down, a cleared switch can therefore only come from the restore.
    ASSERT_TRUE(Options::WriteBoolean(SString(OptionKeys::kOptionKeyAuxesArePreFade), true));
    GlobalAux back(&m_songInfo);
    back.SetName("old");
    back.Serialize(*node, ISerializable::kSerializeRestore);
    EXPECT_EQ(back.GetGain(), 0.25f);
    EXPECT_EQ(back.GetPan(), 0.75f);
    EXPECT_TRUE(back.IsMuted());
    EXPECT_EQ(back.GetOutputLocation(), bus.GetOutputLocation());
    EXPECT_TRUE(back.IsPreFade());
    EXPECT_STREQ(back.GetName().CString(), bus.GetName().CString());

    // A plain bus stores no name and, restored, clears the name and the
    // switch whatever the setting says.
    GlobalAux plain(&m_songInfo);
    // The setting is still on at this point, so the new bus starts pre-fade and has to be switched
    // off by hand to be a plain one.
    plain.SetPreFade(false);
    SerializationNode* bare = root.AddChildNode(SString("GlobalAux"), SString("GlobalAux2"), 1);
    plain.Serialize(*bare, ISerializable::kSerializeStore);
    // Strips attributes that hold their default value, so the restore below meets a node with no
    // name or switch and has to supply the defaults itself instead of leaving the old values of
    // the bus in place.
    root.RemoveDefaultAttributes(true);
    EXPECT_FALSE(bare->HasAttributeNamed(SString("AuxName")));
    EXPECT_FALSE(bare->HasAttributeNamed(SString("IsPreFade")));
    back.Serialize(*bare, ISerializable::kSerializeRestore);
    EXPECT_TRUE(back.GetName().IsEmpty());
    EXPECT_FALSE(back.IsPreFade());
    EXPECT_EQ(back.GetOutputLocation(), AudioOutputs::kParent);

    MasterChannel master(&m_songInfo);
    master.SetPitch(0.75f);
    master.SetGain(0.5f);
    master.SetName("never stored");
    master.SetPreFade(true);
    SerializationNode* masterNode = root.AddChildNode(SString("MasterChannel"), SString("MasterChannel"), 1);
    master.Serialize(*masterNode, ISerializable::kSerializeStore);
    EXPECT_EQ(masterNode->GetVersion(), 2u);
    // No defaults have been stripped since this store, so the master itself leaves out the name
    // and the switch, although both were set.
    EXPECT_FALSE(masterNode->HasAttributeNamed(SString("AuxName")));
    EXPECT_FALSE(masterNode->HasAttributeNamed(SString("IsPreFade")));
    MasterChannel masterBack(&m_songInfo);
    masterBack.Serialize(*masterNode, ISerializable::kSerializeRestore);
    EXPECT_EQ(masterBack.GetPitch(), 0.75f);
    EXPECT_EQ(masterBack.GetGain(), 0.5f);
    // An empty node restored over a pitch of 0.75: the 0.5 below shows that restoring writes the
    // default and does not skip the field.
    SerializationNode* noPitch = root.AddChildNode(SString("MasterChannel"), SString("MasterChannel"), 2);
    masterBack.Serialize(*noPitch, ISerializable::kSerializeRestore);
    EXPECT_EQ(masterBack.GetPitch(), 0.5f) << "a missing pitch is no transposition";
}

// A reset covers the mix settings (gain, solo, output) but not what identifies or configures the
// bus. For the master it also returns the pitch to the centre.
TEST_F(Buses, ResetKeepsTheBusNameAndSwitchAndCentresTheMasterPitch)
{
    GlobalAux bus(&m_songInfo);
    bus.SetName("Verb");
    bus.SetPreFade(true);
    bus.SetGain(0.1f);
    bus.SetSoloStatus(true);
    bus.SetOutputLocation(AudioOutputs::kAux1);
    bus.DoReset();
    EXPECT_EQ(bus.GetGain(), MixableObject::kDefaultGain);
    EXPECT_FALSE(bus.IsSoloed());
    EXPECT_EQ(bus.GetOutputLocation(), AudioOutputs::kParent);
    EXPECT_STREQ(bus.GetName().CString(), "Verb");
    EXPECT_TRUE(bus.IsPreFade());

    MasterChannel master(&m_songInfo);
    master.SetPitch(0.9f);
    master.SetGain(0.2f);
    master.DoReset();
    EXPECT_EQ(master.GetPitch(), 0.5f);
    EXPECT_EQ(master.GetGain(), 0.7937005f);
}

TEST_F(Buses, MasterPitchIsWholeSemitonesRoundedHalvesUp)
{
    // The range 0 to 1 covers -12 to +12 semitones, so the result is pitch * 24 - 12, rounded.
    // 0.52 gives 0.48 and so 0; 0.53 gives 0.72 and so 1. The two halves are exact in binary:
    // 0.5625 gives 1.5 and goes to 2, 0.4375 gives -1.5 and goes to -1, where std::round would
    // give -2.
    const struct
    {
        float pitch;
        int semitones;
    } cases[] = {{0.5f, 0}, {0.52f, 0}, {0.53f, 1}, {0.0f, -12}, {1.0f, 12}, {0.5625f, 2}, {0.4375f, -1}, // 13.5 and 10.5: halves go up
                 {0.25f, -6}};
    MasterChannel master(&m_songInfo);
    for (const auto& c : cases)
    {
        {
            // The inner braces end the check before the comparison below, so it covers setting the
            // pitch and converting it.
            ScopedRealtimeCheck check("the master pitch");
            master.SetPitch(c.pitch);
            EXPECT_EQ(master.GetPitchInSemitones(), c.semitones) << c.pitch;
        }
        EXPECT_EQ(master.GetPitch(), c.pitch) << "kept as given";
    }
}

TEST_F(Buses, AudioThreadSettersNeitherAllocateNorLock)
{
    GlobalAux bus(&m_songInfo);
    MasterChannel master(&m_songInfo);
    // Built before the check starts, because a string of 90 characters allocates. The check then
    // runs to the end of the test, so reading the name back is covered too.
    const std::string longName(90, 'x');
    ScopedRealtimeCheck check("the bus setters");
    bus.SetName(longName.c_str());
    bus.SetPreFade(true);
    bus.SetAuxIndex(3);
    bus.Panic();
    master.SetPitch(0.6f);
    master.Panic();
    EXPECT_EQ(bus.GetName().GetLength(), 63u);
}

// One thread writes while this one reads without a lock, as the audio thread and the editor do.
// The reader can meet any moment of the writing, so the test asserts a range and not particular
// values.
TEST_F(Buses, EditorReadsTheSwitchAndPitchWhileTheAudioThreadWrites)
{
    GlobalAux bus(&m_songInfo);
    MasterChannel master(&m_songInfo);
    std::atomic<bool> done {false};
    std::thread audio([&] {
        for (int i = 0; i < 20000; ++i)
        {
            bus.SetPreFade(i & 1);
            // i % 25 runs from 0 to 24, so the pitch steps through 0 to 1 in whole semitones and
            // reaches both ends of the range checked below.
            master.SetPitch(static_cast<float>(i % 25) / 24.0f);
        }
        // Set after the last write; it is what ends the reading loop.
        done = true;
    });
    int seen = 0;
    while (!done)
    {
        const int semitones = master.GetPitchInSemitones();
        EXPECT_GE(semitones, -12);
        EXPECT_LE(semitones, 12);
        seen += bus.IsPreFade() ? 1 : 0;
    }
    // The thread uses bus and master by reference, so it must finish before they go out of scope.
    // Destroying a thread that is still joinable would also end the program.
    audio.join();
    EXPECT_GE(seen, 0);
}

class BusBlock : public BlockTest
{
protected:
    // Feeds aux bus k's left input with 0.25 and runs two blocks, so gain
    // ramps have settled; the main pair's left sample afterwards.
    float Feed(int bus)
    {
        // The aux inputs follow the main outputs, two channels to a bus, so bus 3 has its left
        // input at kNumOutputs + 6.
        m_probe.SetTestOutput(Torva::kNumOutputs + 2 * bus, 0.25f);
        Block(64);
        Block(64);
        return m_host.Output(0)[40];
    }
};

TEST_F(BusBlock, SoloAndMuteDecideWhichBusesSound)
{
    // A bus sounds when it is not muted and either no bus is soloed or it is soloed itself. Mute
    // wins over solo, as the fifth row shows, and several buses may be soloed at once.
    const struct
    {
        const char* name;
        int soloed[2]; // -1: none
        int muted;     // -1: none
        int fed;
        bool audible;
    } cases[] = {
        {"no solo", {-1, -1}, -1, 3, true},
        {"another bus soloed", {2, -1}, -1, 0, false},
        {"the soloed bus", {2, -1}, -1, 2, true},
        {"soloed too", {0, 2}, -1, 0, true},
        {"muted though soloed", {2, -1}, 2, 2, false},
        {"muted, no solo", {-1, -1}, 1, 1, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (int k = 0; k < Torva::kNumGlobalAux; ++k)
        {
            GlobalAux* bus = m_torva->GetGlobalAux(k);
            // Both switches are written on every bus, so nothing carries over from the row before.
            // The index starts at 0, so an entry of -1 matches no bus.
            bus->SetSoloStatus(k == c.soloed[0] || k == c.soloed[1]);
            bus->SetMuteStatus(k == c.muted);
        }
        EXPECT_EQ(Feed(c.fed), c.audible ? 0.25f : 0.0f);
        // The first slot is filled whenever a row solos a bus, so it alone tells whether the
        // instrument should report a solo.
        EXPECT_EQ(m_torva->IsGlobalAuxSoloed(), c.soloed[0] >= 0);
    }
}

TEST_F(BusBlock, GainPanMasterMuteAndSubOutput32)
{
    GlobalAux* bus = m_torva->GetGlobalAux(1);
    MasterChannel* master = m_torva->GetMasterChannel();
    bus->SetGain(1.0f); // amplitude 2
    {
        ScopedRealtimeCheck check("the buses");
        EXPECT_EQ(Feed(1), 0.5f);
    }
    // Back to unity, so the levels expected below are the fed 0.25 itself.
    bus->SetGain(MixableObject::kDefaultGain);
    master->SetMuteStatus(true);
    EXPECT_EQ(Feed(1), 0.25f) << "the master's mute is not consulted";
    master->SetMuteStatus(false);

    // Sub output 32 is heard as Master: through the master, not erased by it.
    bus->SetOutputLocation(AudioOutputs::kSubOutput32);
    EXPECT_EQ(Feed(1), 0.25f);
    // At zero gain the master silences what passes through it, which tells this route apart from
    // one that writes straight to the main pair.
    master->SetGain(0.0f);
    EXPECT_EQ(Feed(1), 0.0f) << "it went through the master's gain";
    master->SetGain(MixableObject::kDefaultGain);
    bus->SetOutputLocation(static_cast<AudioOutputs::EAudioOutputs>(AudioOutputs::kSubOutput1 + 1));
    EXPECT_EQ(Feed(1), 0.0f);
    // Reads the block that the Feed call above has just rendered. The signal has left the main
    // pair and arrives at its full level on the sub output.
    EXPECT_EQ(m_host.Output(4)[40], 0.25f) << "Sub output 2 is channels 4 and 5";

    // The pitch the voices read.
    master->SetPitch(0.53f);
    // The instrument hands on the pitch as it was set, not the single semitone that 0.53 rounds
    // to.
    EXPECT_EQ(m_torva->GetMasterPitch(), 0.53f);
    m_torva->GetGlobalAux(3)->SetPreFade(true);
    EXPECT_TRUE(m_torva->IsGlobalAuxPreFade(3));
    // The switch belongs to one bus; setting it on bus 3 leaves bus 2 alone.
    EXPECT_FALSE(m_torva->IsGlobalAuxPreFade(2));
}

} // namespace
} // namespace TorvaTest
