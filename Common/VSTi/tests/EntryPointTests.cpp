// The bundle's entry points and the counted library start, driven in-process
// with the test description of VSTiTestSupport.
#include "StderrCapture.h"
#include "VFoundationLibrary.h"
#include "VST2TestHost.h"
#include "VSTiSynthMain.h"
#include "VSTiTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The module state, the description and the counters are shared by the whole process, so each test
// first puts them back to those of a fresh module.
class EntryPoints : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestSynthInfo::ResetCounts();
        // Kept apart because ResetCounts clears only the four counters of the description.
        TestSynth::s_destroyed = 0;
        VSTi::ResetModuleStateForTesting();
    }
};

TEST_F(EntryPoints, InitialiserTwiceStartsOnceAndTerminatorStopsOnce)
{
    InitMachOLibrary();
    // The second call must not raise the start count, otherwise the single terminator below would
    // leave the libraries running.
    InitMachOLibrary();
    EXPECT_TRUE(VSTi::GetModuleState().didInitMachO);
    EXPECT_EQ(TestSynthInfo::s_created, 1);
    EXPECT_EQ(TestSynthInfo::s_customStarts, 1);
    EXPECT_EQ(SynthInfoBase::InitializeCount(), 1);
    EXPECT_EQ(VFoundation::LibraryInitCount(), 1);
    ASSERT_NE(ISynthInfo::Get(), nullptr);
    EXPECT_EQ(ISynthInfo::Get()->GetVstVersion(), 2400);
    EXPECT_NE(VFoundation::VClass::ClassForClassName("SynthEditorBase"), nullptr);

    ExitMachOLibrary();
    EXPECT_EQ(TestSynthInfo::s_customStops, 1);
    EXPECT_EQ(TestSynthInfo::s_deleted, 1);
    EXPECT_EQ(ISynthInfo::Get(), nullptr);
    EXPECT_FALSE(VFoundation::IsLibraryInitialized());
    EXPECT_FALSE(VSTi::GetModuleState().didInitMachO);
    EXPECT_TRUE(VSTi::GetModuleState().didShutdownMachO);

    // The description is already gone here, so a second stop must not reach for it; the count
    // stays at 1.
    ExitMachOLibrary();
    EXPECT_EQ(TestSynthInfo::s_customStops, 1);
}

TEST_F(EntryPoints, TerminatorWithoutInitialiserOnlySetsItsFlag)
{
    ExitMachOLibrary();
    EXPECT_FALSE(VSTi::GetModuleState().didInitMachO);
    EXPECT_TRUE(VSTi::GetModuleState().didShutdownMachO);
    EXPECT_EQ(TestSynthInfo::s_created, 0);
    EXPECT_EQ(TestSynthInfo::s_customStops, 0);
    EXPECT_EQ(VFoundation::LibraryInitCount(), 0);
}

TEST_F(EntryPoints, ThreeStartsAndStopsStopOnTheThird)
{
    // This only sets the description. Starting it is a separate, counted step, so nothing has been
    // started yet.
    InitializeSynthInfo();
    ISynthInfo* info = ISynthInfo::Get();
    ASSERT_NE(info, nullptr);
    // Passes 2300, 2301 and 2302, so the stored version tells which start counted.
    for (int i = 0; i < 3; ++i) info->InitializeSynth(2300 + i);
    EXPECT_EQ(TestSynthInfo::s_customStarts, 1);
    EXPECT_EQ(info->GetVstVersion(), 2300) << "only the first start stores the version";
    info->UninitializeSynth();
    info->UninitializeSynth();
    EXPECT_EQ(TestSynthInfo::s_customStops, 0);
    EXPECT_TRUE(VFoundation::IsLibraryInitialized());
    // The last stop deletes the object that info points to; only the statics may be read
    // afterwards.
    info->UninitializeSynth();
    EXPECT_EQ(TestSynthInfo::s_customStops, 1);
    EXPECT_EQ(TestSynthInfo::s_deleted, 1);
    EXPECT_EQ(ISynthInfo::Get(), nullptr);
    EXPECT_FALSE(VFoundation::IsLibraryInitialized());
}

TEST_F(EntryPoints, InstanceEntryAsksTheHostVersionFirst)
{
    InitMachOLibrary();
    TorvaTest::VST2TestHost host;
    host.Adopt(VSTPluginMain(TorvaTest::VST2TestHost::Callback()));
    ASSERT_NE(host.Effect(), nullptr);
    ASSERT_GE(host.CallCount(), 1);
    EXPECT_EQ(host.CallAt(0).opcode, audioMasterVersion);
    host.Close();
    EXPECT_EQ(TestSynth::s_destroyed, 1) << "close deletes the instance exactly once";

    host.ClearCalls();
    // From now on the host answers 0 to the version question, which must end both entries before a
    // synth is made.
    host.SetVersionAnswer(0);
    EXPECT_EQ(main_macho(TorvaTest::VST2TestHost::Callback()), nullptr);
    EXPECT_EQ(VSTPluginMain(TorvaTest::VST2TestHost::Callback()), nullptr);
    EXPECT_EQ(host.CallCount(), 2) << "only the version question, once per entry";
    // Without a callback there is nobody to ask, and the answer is null as well.
    EXPECT_EQ(VSTPluginMain(nullptr), nullptr);
    ExitMachOLibrary();
}

// The fixture leaves no description set and the initialiser is not called. The host still answers
// its version, so the null comes from the absent description.
TEST_F(EntryPoints, NoInstanceWithoutDescription)
{
    TorvaTest::VST2TestHost host;
    EXPECT_EQ(VSTPluginMain(TorvaTest::VST2TestHost::Callback()), nullptr);
}

TEST_F(EntryPoints, StandaloneForwardersAnswerTheShell)
{
    // A writable array, because argv takes char* and not const char*; the list ends with null as
    // for main.
    char name[] = "Torva2";
    char* argv[] = {name, nullptr};
    // Nothing to run before the shell is made; this program holds no
    // instrument, so the shell cannot start; unloading always succeeds.
    EXPECT_EQ(StandAloneMain(1, argv), 1);
    EXPECT_EQ(PostLoadInitialize(), 1);
    EXPECT_EQ(StandAloneMain(1, argv), 1);
    EXPECT_EQ(PreUnloadUninitialize(), 0);
}

// Each byte of the hash, highest first, picks a letter by its value mod 52. "A" hashes to 65, and
// 65 mod 52 = 13 gives the final N. For "Torva2" the bytes 109, 164, 71 and 8 give 5, 8, 19 and 8:
// "FITI".
TEST(UniqueID, HashAndLettersMatchTheRuleWorkedByHand)
{
    struct Case
    {
        const char* text;
        int hash;
        const char* id;
    };
    // "ab": 97 * (63689 * 378551 mod 2^32) + 98 = 255565721521, mod 2^32 is
    // 2162651057, the top bit cleared 15167409 = 0x00E76FB1; the bytes 0, 231,
    // 111, 177 mod 52 give 0, 23, 7, 21: "AXHV".
    const Case cases[] = {
        {"", 0, "AAAA"},
        {"A", 65, "AAAN"},
        {"ab", 15167409, "AXHV"},
        {"Torva2", 1839482632, "FITI"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SynthInfoBase::RSHash(c.text), c.hash);
        const uint32_t id = static_cast<uint32_t>(SynthInfoBase::LongToVstID(c.hash));
        // The highest byte is the first letter, whatever the byte order of the machine.
        const char letters[5] = {static_cast<char>(id >> 24), static_cast<char>(id >> 16), static_cast<char>(id >> 8),
                                 static_cast<char>(id), '\0'};
        EXPECT_STREQ(letters, c.id);
    }
}

TEST(UniqueID, AlwaysFourLetters)
{
    // The counter has 64 bits so that it can pass 0xFFFFFFFF and end the loop; with 32 bits it
    // would wrap round for ever. The step gives 258 values, and those from 0x80000000 up arrive as
    // negative numbers, which RSHash does not return for the texts above.
    for (uint64_t v = 0; v <= 0xFFFFFFFFu; v += 0x00FEDCBAu)
    {
        const uint32_t id = static_cast<uint32_t>(SynthInfoBase::LongToVstID(static_cast<int>(static_cast<uint32_t>(v))));
        for (int shift = 0; shift < 32; shift += 8)
        {
            const char c = static_cast<char>(id >> shift);
            ASSERT_TRUE((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) << std::hex << v;
        }
    }
}

} // namespace
