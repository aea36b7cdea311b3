// The plug-in base and the VST 2 layer under it, driven through the record's
// entries by the tests' host.
#include "Application.h"
#include "ScopedRealtimeCheck.h"
#include "StderrCapture.h"
#include "SynthEditorBase.h"
#include "ToolRunner.h"
#include "VST2TestHost.h"
#include "VSTiTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <filesystem>

using VFoundation::VObjectRef;

namespace {

// A bundle folder <name>.<extension> holding Info.plist with the version;
// the path of its executable.
std::string MakeBundle(const std::string& name, const std::string& extension, const std::string& version)
{
    const std::string bundle = TestTools::TempPath(name + "." + extension);
    // Also creates the folders in between, and must come before the writes, which need them. A
    // folder left from an earlier call is no error.
    std::filesystem::create_directories(bundle + "/Contents/x86_64-linux");
    TestTools::WriteText(bundle + "/Contents/Info.plist",
                         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                         "<key>CFBundleVersion</key><string>" + version + "</string></dict></plist>\n");
    const std::string executable = bundle + "/Contents/x86_64-linux/" + name + ".so";
    // An empty file is enough: the tests use the executable for its place in the bundle and never
    // load it.
    TestTools::WriteText(executable, "");
    return executable;
}

// The returned reference is the owner, so the synth dies with it. A null callback makes a synth
// without a host.
VObjectRef<TestSynth> NewSynth(audioMasterCallback callback)
{
    return VObjectRef<TestSynth>(new TestSynth(callback));
}

TEST(PluginBase, VersionAndFormatComeFromTheBundle)
{
    struct Case
    {
        const char* extension;
        int type;
        const char* suffix;
    };
    // The upper-case "VST" ends up as the other type, so the extension is compared with regard to
    // case.
    const Case cases[] = {
        {"vst", SynthBase::kPluginTypeVST, " VST"},       {"component", SynthBase::kPluginTypeAU, " AU"},
        {"dpm", SynthBase::kPluginTypeRTAS, " RTAS"},     {"aaxplugin", SynthBase::kPluginTypeAAX, " AAX"},
        {"VST", SynthBase::kPluginTypeOther, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.extension);
        Application::SetModuleGlobalString(Application::kGlobalStringApplicationPath,
                                           MakeBundle("Plug", c.extension, "2.1.3.4").c_str());
        // The detected version and format are kept for the process, so they are reset after the
        // new path is set and before the synth is made; without this every case would see the
        // first one's values.
        SynthBase::ResetVersionDetectionForTesting();
        VObjectRef<TestSynth> synth = NewSynth(nullptr);
        EXPECT_EQ(SynthBase::GetPluginType(), c.type);
        EXPECT_EQ(synth->GetVersionString(true, true), std::string("2.1.3.4 64 bit") + c.suffix);
        EXPECT_EQ(synth->GetVersionString(false, false), "2.1.3.4");
        EXPECT_EQ(synth->getVendorVersion(), 2 * (1 << 24) + 1 * (1 << 16) + 3 * (1 << 8) + 4);
    }
}

TEST(PluginBase, VersionIsReadOncePerProcess)
{
    Application::SetModuleGlobalString(Application::kGlobalStringApplicationPath,
                                       MakeBundle("First", "vst", "3.2.1.0").c_str());
    SynthBase::ResetVersionDetectionForTesting();
    VObjectRef<TestSynth> first = NewSynth(nullptr);
    // The path changes but detection is not reset, so the second synth must still report the
    // number and the format of the first bundle.
    Application::SetModuleGlobalString(Application::kGlobalStringApplicationPath,
                                       MakeBundle("Second", "component", "9.9.9.9").c_str());
    VObjectRef<TestSynth> second = NewSynth(nullptr);
    EXPECT_EQ(second->GetVersionString(false, true), "3.2.1.0 VST");
}

TEST(PluginBase, BracketedAutomationMakesBeginAutomateEnd)
{
    TorvaTest::VST2TestHost host;
    VObjectRef<TestSynth> synth = NewSynth(TorvaTest::VST2TestHost::Callback());
    // Drops whatever the host was asked during construction, so that the list below holds the
    // automation calls alone.
    host.ClearCalls();
    EXPECT_TRUE(synth->SendAutomationToHost(7, 0.25f, true));
    ASSERT_EQ(host.Opcodes(), (std::vector<int32_t> {audioMasterBeginEdit, audioMasterAutomate, audioMasterEndEdit}));
    // Begin, automate and end must name the same parameter, or the host would be left with an open
    // edit on another one.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(host.CallAt(i).index, 7);
    EXPECT_FLOAT_EQ(host.CallAt(1).opt, 0.25f);

    host.ClearCalls();
    EXPECT_TRUE(synth->SendAutomationToHost(3, 1.0f, false));
    EXPECT_EQ(host.Opcodes(), (std::vector<int32_t> {audioMasterAutomate}));

    VObjectRef<TestSynth> hostless = NewSynth(nullptr);
    EXPECT_FALSE(hostless->SendAutomationToHost(3, 1.0f, true));
}

TEST(PluginBase, PrivateCallsOfTheShell)
{
    VObjectRef<TestSynth> synth = NewSynth(nullptr);
    const int32_t vndr = SynthBase::FourCC("VNDR");
    // Sent before an editor exists, to show that the call copes without one.
    EXPECT_EQ(synth->Dispatch(effVendorSpecific, vndr, SynthBase::FourCC("OffX"), nullptr, 5.0f), 0)
        << "no editor: nothing happens";

    // The constructor registers the editor with the synth, so no further call is needed before the
    // commands below.
    auto* editor = new SynthEditorBase(synth.get(), nullptr, {});
    editor->Retain(); // the plug-in base releases it
    struct Case
    {
        int32_t index;
        int32_t value;
        intptr_t answer;
    };
    // The index must be 'VNDR' for a command to count: the last two rows send commands that
    // otherwise answer 1 under another index and get 0. The offsets are taken, yet they answer 0
    // too.
    const Case cases[] = {
        {vndr, SynthBase::FourCC("OffX"), 0}, {vndr, SynthBase::FourCC("OffY"), 0},
        {vndr, SynthBase::FourCC("pmcq"), 1}, {vndr, SynthBase::FourCC("pmns"), 1},
        {vndr, SynthBase::FourCC("abcd"), 0}, {SynthBase::FourCC("RDNV"), SynthBase::FourCC("pmcq"), 0},
        {0, SynthBase::FourCC("pmns"), 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(synth->Dispatch(effVendorSpecific, c.index, c.value, nullptr, 12.9f), c.answer);
    }
    EXPECT_EQ(editor->GetOffsetX(), 12) << "truncated";
    EXPECT_EQ(editor->GetOffsetY(), 12);
    // The fraction is cut towards zero: -3.7 gives -3, where rounding down would give -4.
    synth->Dispatch(effVendorSpecific, vndr, SynthBase::FourCC("OffY"), nullptr, -3.7f);
    EXPECT_EQ(editor->GetOffsetY(), -3);
}

TEST(PluginBase, BasePathFallsBackBesideTheBundle)
{
    // A folder of the maker would be preferred to the one beside the bundle, so the expected path
    // holds only where neither exists.
    if (std::filesystem::exists("/usr/local/share/Vendrasil/Plug") || std::filesystem::exists("/opt/Vendrasil/Plug"))
        GTEST_SKIP() << "a maker's folder of this name exists on this machine";
    const std::string executable = MakeBundle("Plug", "vst", "1.0.0.0");
    Application::SetModuleGlobalString(Application::kGlobalStringApplicationPath, executable.c_str());
    Application::SetModuleGlobalString(Application::kGlobalStringModuleName, "Plug");
    VObjectRef<TestSynth> synth = NewSynth(nullptr);
    // The bundle is Plug.vst, so the fallback is its sibling folder with the module's name. The
    // test does not create that folder.
    EXPECT_EQ(synth->GetBasePath(), TestTools::TempPath("Plug"));
    EXPECT_EQ(synth->GetModuleName(), "Plug");
}

TEST(PluginBase, VstVersionIsTheDescriptions)
{
    EXPECT_EQ(NewSynth(nullptr)->getVstVersion(), 2400) << "no description";
    InitializeSynthInfo();
    ISynthInfo::Get()->InitializeSynth(2300);
    EXPECT_EQ(NewSynth(nullptr)->Dispatch(effGetVstVersion), 2300);
    // Balances the single start. As the last stop it deletes the description, so later tests again
    // find none.
    ISynthInfo::Get()->UninitializeSynth();
}

TEST(PluginBase, BlocksMarkActiveWithoutAllocating)
{
    TorvaTest::VST2TestHost host;
    VObjectRef<TestSynth> synth = NewSynth(TorvaTest::VST2TestHost::Callback());
    // The host gets only the bare record, while the reference in synth stays the owner.
    host.Adopt(synth->getAeffect());
    host.Stop();
    EXPECT_FALSE(synth->IsActive());
    {
        // The check covers just this inner block, so the test macros, which may allocate, stay
        // outside it.
        TorvaTest::ScopedRealtimeCheck check("the base block");
        host.ProcessReplacing(64);
    }
    EXPECT_TRUE(synth->IsActive());
    host.Stop();
    {
        TorvaTest::ScopedRealtimeCheck check("the older base block");
        host.Process(64);
    }
    EXPECT_TRUE(synth->IsActive());
    // The host lets go of the record first: synth is declared after host and so is destroyed
    // before it.
    host.Adopt(nullptr);
}

TEST(VST2Layer, AudioThreadHostCallsReachTheHostWithoutAllocating)
{
    TorvaTest::VST2TestHost host;
    VObjectRef<TestSynth> synth = NewSynth(TorvaTest::VST2TestHost::Callback());
    host.TimeInfo().tempo = 96.0;
    VstEvents events {};
    host.ClearCalls();
    // Declared outside the checked block so that the results can be tested after it has ended.
    VstTimeInfo* time = nullptr;
    bool sent = true;
    {
        TorvaTest::ScopedRealtimeCheck check("the host calls of the audio thread");
        time = synth->getTimeInfo(kVstTempoValid | kVstPpqPosValid);
        sent = synth->sendVstEventsToHost(&events);
    }
    ASSERT_NE(time, nullptr);
    EXPECT_DOUBLE_EQ(time->tempo, 96.0);
    EXPECT_FALSE(sent) << "the tests' host takes no events";
    ASSERT_EQ(host.Opcodes(), (std::vector<int32_t> {audioMasterGetTime, audioMasterProcessEvents}));
    EXPECT_EQ(host.CallAt(0).value, kVstTempoValid | kVstPpqPosValid);
    EXPECT_EQ(host.CallAt(1).ptr, &events);
}

TEST(PluginBase, ActiveFlagIsSharedWithTheAudioThread)
{
    TorvaTest::VST2TestHost host;
    VObjectRef<TestSynth> synth = NewSynth(TorvaTest::VST2TestHost::Callback());
    host.Adopt(synth->getAeffect());
    std::atomic<bool> running {true};
    // Plays the host's audio thread: it processes blocks without pause, and each block marks the
    // synth active while the main thread turns it on and off.
    std::thread audio([&] {
        while (running.load()) host.ProcessReplacing(32);
    });
    int seenActive = 0;
    for (int i = 0; i < 20000; ++i)
    {
        if (i % 2)
            synth->suspend();
        else
            synth->resume();
        // A block may set the flag between suspend and this read, so the exact sum depends on
        // timing. The even passes resume, so some reads must see it active.
        seenActive += synth->IsActive() ? 1 : 0;
    }
    running = false;
    // The thread uses host and synth by reference, so it has to end before either is destroyed.
    audio.join();
    EXPECT_GT(seenActive, 0);
    // The last pass, 19999, suspended the synth. With the thread gone, this block alone guarantees
    // the active flag.
    host.ProcessReplacing(32);
    EXPECT_TRUE(synth->IsActive());
    host.Adopt(nullptr);
}

TEST(VST2Layer, ThrowingOperationAnswersZeroAndAlerts)
{
    // Held by a plain pointer with one reference taken by hand, because effClose gives that
    // reference up. A VObjectRef would release it a second time.
    auto* synth = new TestSynth(nullptr);
    synth->Retain();
    synth->m_throwText = "the name went missing";
    char name[kVstMaxEffectNameLen] = "unchanged";
    // Capturing starts before the call, since the alert text is written to stderr during it.
    TorvaTest::StderrCapture capture;
    EXPECT_EQ(synth->Dispatch(effGetEffectName, 0, 0, name), 0);
    EXPECT_NE(capture.Finish().find("the name went missing"), std::string::npos);
    synth->m_throwText = nullptr;
    EXPECT_EQ(synth->Dispatch(effGetEffectName, 0, 0, name), 1) << "the instance goes on";
    EXPECT_STREQ(name, "TestSynth");
    // Earlier tests have destroyed synths too, so the count starts again here. After effClose the
    // pointer must not be used.
    TestSynth::s_destroyed = 0;
    EXPECT_EQ(synth->Dispatch(effClose), 1);
    EXPECT_EQ(TestSynth::s_destroyed, 1);
}

TEST(VST2Layer, TextsAreCutToTheBufferAndTerminated)
{
    struct Case
    {
        const char* source;
        int size;
        const char* expected;
    };
    // The size includes the terminator: 7 just holds the six letters of "Torva2", while 6 leaves
    // five of them. A null source gives an empty text.
    const Case cases[] = {{"Torva2", 32, "Torva2"}, {"Torva2", 4, "Tor"}, {"Torva2", 7, "Torva2"},
                          {"Torva2", 6, "Torva"},   {"", 8, ""},           {nullptr, 8, ""}};
    for (const Case& c : cases)
    {
        char buffer[40];
        // The filler makes a write past the end visible. The buffer has 40 bytes and the largest
        // size is 32, so buffer[c.size] is always inside it.
        std::memset(buffer, 'x', sizeof buffer);
        AudioEffectX::CopyText(buffer, c.source, c.size);
        EXPECT_STREQ(buffer, c.expected);
        EXPECT_EQ(buffer[c.size], 'x') << "nothing written past the buffer";
    }
}

TEST(VST2Layer, UnknownOpcodesAnswerZero)
{
    VObjectRef<TestSynth> synth = NewSynth(nullptr);
    for (int32_t opcode : {-1, 9, 16, 20, 27, 30, 53, 70, 80, 99, 12345})
        EXPECT_EQ(synth->Dispatch(opcode, 1, 1, nullptr, 1.0f), 0) << opcode;
    // The precision travels in the value argument; 32-bit processing is accepted and 64-bit
    // refused.
    EXPECT_EQ(synth->Dispatch(effSetProcessPrecision, 0, kVstProcessPrecision32), 1);
    EXPECT_EQ(synth->Dispatch(effSetProcessPrecision, 0, kVstProcessPrecision64), 0);
}

} // namespace
