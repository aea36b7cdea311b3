// The instrument's description and library start, in-process.
#include "Convertor.h"
#include "Defines.h"
#include "ISoundIO.h"
#include "OptionKeys.h"
#include "Options.h"
#include "ScopedRealtimeCheck.h"
#include "Startup.h"
#include "StderrCapture.h"
#include "SynthEditorBase.h"
#include "SynthInfo.h"
#include "Torva.h"
#include "VDSPConvertTimeBeat.h"
#include "VDSPNodeCatalogue.h"
#include "VFoundationLibrary.h"
#include "VRegistry.h"
#include "VST2TestHost.h"
#include "DSPUtility.h"
#include "PlatformPreferences.h"
#include "FileTypes.h"
#include "VectorOp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/inotify.h>
#include <unistd.h>
#include <vector>

namespace {

// Counts by exact class in the process-wide converter list, so 1 means the library start
// registered this converter once; a repeated registration would give 2.
int TimeBeatModeConverters()
{
    int count = 0;
    VDSP::CConvertorList* list = VDSP::GetConvertorList();
    for (int i = 0; i < list->GetCount(); ++i)
        if (list->GetAt(i)->Class() == VDSP::VConvertTimeBeat::ConvertMode::TheClass()) ++count;
    return count;
}

class LibraryStart : public ::testing::Test
{
protected:
    // InitializeSynth runs on each call, so a test that calls Start more than once has to match
    // the extra calls with UninitializeSynth; TearDown undoes just one.
    void Start()
    {
        InitializeSynthInfo();
        m_info = ISynthInfo::Get();
        ASSERT_NE(m_info, nullptr);
        m_info->InitializeSynth(2400);
    }
    void TearDown() override
    {
        // Asks Get again instead of using m_info, because TearDown also runs after a Start that
        // stopped before m_info was set.
        if (ISynthInfo::Get()) ISynthInfo::Get()->UninitializeSynth();
    }

    ISynthInfo* m_info = nullptr;
};

TEST_F(LibraryStart, FirstStartOpensTheDomainAndRunsTheLibraryStart)
{
    // The capture has to begin before Start, since the lines checked below are written while the
    // library starts.
    TorvaTest::StderrCapture capture;
    Start();
    const std::string messages = capture.Finish();

    ASSERT_NE(VFoundation::VRegistry::GetApplicationRegistry(), nullptr);
    EXPECT_EQ(VFoundation::VRegistry::GetApplicationRegistry()->GetKeyRoot(), "com.Vendrasil.Torva2");
    EXPECT_TRUE(VDSP::VectorOp::IsInitialized()) << "vector path and modulated sums";

    int count = 0;
    const Torva2Startup::StartupClass* classes = Torva2Startup::StartupClasses(count);
    // The indices below depend on the table's order: an entry inserted in the middle shifts the
    // names after it and changes this count.
    ASSERT_EQ(count, 66);
    EXPECT_STREQ(classes[0].name, "Editor");
    EXPECT_STREQ(classes[1].name, "Torva");
    EXPECT_STREQ(classes[62].name, "EffectEQPlot");
    EXPECT_STREQ(classes[65].name, "OptionsPanel");
    EXPECT_NE(VFoundation::VClass::ClassForClassName("OptionsPanel"), nullptr) << "made by class name";
    int unbuilt = 0;
    // An entry with a null class counts as not built. The expected message takes its number from
    // the same table, so filling in one more entry changes both sides together.
    for (int i = 0; i < count; ++i) unbuilt += classes[i].theClass ? 0 : 1;
    ASSERT_GT(unbuilt, 0);
    const std::string traced = std::to_string(unbuilt) + " classes (not built yet) failed to startup\n";
    EXPECT_NE(messages.find(traced), std::string::npos) << "the classes not built are one line:\n" << messages;
    size_t lines = 0;
    // Counts occurrences of the phrase, not line breaks; searching on from at + 1 keeps the loop
    // from finding the same hit again.
    for (size_t at = messages.find("failed to startup"); at != std::string::npos;
         at = messages.find("failed to startup", at + 1))
        ++lines;
    // The toolkit's classes are all built: no line of its own, and no line
    // names a built class.
    EXPECT_EQ(messages.find("toolkit classes"), std::string::npos) << messages;
    EXPECT_EQ(lines, 1u) << messages;
    EXPECT_NE(classes[44].theClass, nullptr) << classes[44].name;
    EXPECT_STREQ(classes[44].name, "HeaderBar");

    // The registry is sorted before the audio library adds its own records.
    const int classCount = static_cast<int>(VFoundation::VClass::ClassesCount());
    // Length of the leading run in name order. One entry is sorted by itself, hence the start at
    // 1, and equal names continue the run. For A, C, D, B it stops at 3, because D sorts after B;
    // a class then counts as early at index 0, 1 or 2.
    int sortedPrefix = 1;
    while (sortedPrefix < classCount && std::strcmp(VFoundation::VClass::ClassAtIndex(sortedPrefix - 1)->Name(),
                                                    VFoundation::VClass::ClassAtIndex(sortedPrefix)->Name()) <= 0)
        ++sortedPrefix;
    auto indexOf = [classCount](const char* name) {
        for (int i = 0; i < classCount; ++i)
            if (std::strcmp(VFoundation::VClass::ClassAtIndex(i)->Name(), name) == 0) return i;
        return -1;
    };
    for (const char* early : {"VStopWatch", "CtrlRoot", "CtrlPanel", "Ctrl", "VObject", "VException"})
    {
        // Needed beside the next check: a missing class gives -1, which would pass as less than
        // sortedPrefix.
        EXPECT_GE(indexOf(early), 0) << early;
        EXPECT_LT(indexOf(early), sortedPrefix) << early << " lies in the sorted part";
    }
    EXPECT_NE(VAudio::ISoundIO::FindSoundIOClassThatSupportsFile("Kick.wav"), nullptr) << "the audio library";
    EXPECT_NE(VAudio::ISoundIO::FindSoundIOClassThatSupportsFile("Kick.aif"), nullptr);
    // Squares keep the negative half of the sine from cancelling the positive one; a table still
    // full of zeros would sum to 0.
    float energy = 0.0f;
    for (float v : VDSP::VTrig::ms_sin_tab) energy += v * v;
    EXPECT_GT(energy, 1.0f) << "the trigonometric tables";
    EXPECT_EQ(TimeBeatModeConverters(), 1);
    EXPECT_NE(VFoundation::VClass::ClassForClassName("SynthEditorBase"), nullptr);
    EXPECT_NE(VFoundation::VClass::ClassForClassName("CtrlRoot"), nullptr) << "the GUI toolkit started";
}

TEST_F(LibraryStart, TheEffectNodesOfTheDSPLibraryAndTheInstrumentAreInTheCatalogue)
{
    Start();
    for (int type : {1, 12, 24, 44})
    {
        VDSP::VObjectRef<VDSP::VDSPNode> first, second;
        EXPECT_TRUE(VDSP::VDSPNodeCatalogue::CreateNodes(type, first, second)) << "type " << type;
        EXPECT_TRUE(first) << "type " << type;
    }
}

TEST_F(LibraryStart, ThePreDelayFormIsReadFromTheSettingsAtStart)
{
    // Both values are tried, so a start that set the flag to a constant would fail one of the
    // passes.
    for (bool inMsec : {false, true})
    {
        SCOPED_TRACE(inMsec);
        Start();
        ASSERT_TRUE(Options::WriteBoolean(VFoundation::SString(OptionKeys::kOptionKeyPreDelayIsInMsec), inMsec));
        ISynthInfo::Get()->UninitializeSynth();
        // Set to the opposite of the stored value, so the check passes only if the second Start
        // reads the setting: with false stored, the flag goes in as true and has to come back
        // false.
        Convertor::kConvertorPreDelayIsInMsec = !inMsec;
        Start();
        EXPECT_EQ(Convertor::kConvertorPreDelayIsInMsec, inMsec);
        ISynthInfo::Get()->UninitializeSynth();
    }
    // Each pass ends uninitialized, so this start gives TearDown one to undo.
    Start();
}

TEST_F(LibraryStart, EditorStartRegistersTheFileKinds)
{
    Start();
    // Begins after Start, whose own "failed to startup" line would otherwise be found by the
    // search below.
    TorvaTest::StderrCapture capture;
    Torva2Startup::StartEditor();
    EXPECT_EQ(capture.Finish().find("failed to startup"), std::string::npos);
    EXPECT_EQ(VFoundation::VClass::ClassForClassName("FileTypes"), FileTypes::TheClass());
}

TEST_F(LibraryStart, InstancesShareTheProcessWideState)
{
    Start();
    TorvaTest::VST2TestHost host;
    // The instances live one after the other: each is closed before the next is made.
    for (int i = 0; i < 2; ++i)
    {
        host.Adopt(m_info->NewSynth(TorvaTest::VST2TestHost::Callback())->getAeffect());
        EXPECT_EQ(TimeBeatModeConverters(), 1) << "a second instance adds no converter";
        host.Close();
    }
    // Start made the count 1 and this call makes it 2, so the two closed instances left it
    // unchanged. The UninitializeSynth below takes one back and TearDown the last, with the
    // library still initialized in between.
    m_info->InitializeSynth(2400);
    EXPECT_EQ(SynthInfoBase::InitializeCount(), 2);
    m_info->UninitializeSynth();
    EXPECT_TRUE(VFoundation::IsLibraryInitialized());
}

TEST_F(LibraryStart, DescriptionAnswers)
{
    Start();
    auto* info = static_cast<SynthInfo*>(m_info);
    EXPECT_STREQ(info->GetManufacturerName(), "Vendrasil");
    EXPECT_EQ(info->GetSynthType(), 3);
    EXPECT_TRUE(info->GetWantsMidi());
    EXPECT_EQ(info->GetPluginCategory(), 0);
    EXPECT_EQ(info->GetNumInputs(), 2);
    EXPECT_EQ(info->GetNumOutputs(), 64);
    EXPECT_EQ(info->GetInputChannelLayout()[0], 2);
    EXPECT_EQ(info->GetOutputChannelLayout()[1], 0);
    EXPECT_STREQ(info->GetTorvaCategory(), "");
    // The key root and the unique ID both follow from the module name, so renaming the module
    // moves the settings and changes the ID by which hosts recognise the plug-in.
    EXPECT_EQ(std::string(info->GetRegistryKeyRoot()), std::string("com.Vendrasil.") + info->GetModuleName());
    EXPECT_EQ(info->GetUniqueID(), SynthInfoBase::LongToVstID(SynthInfoBase::RSHash(info->GetModuleName())));
}

TEST_F(LibraryStart, InstrumentRunsSilentlyAndCloseDeletesItOnce)
{
    Start();
    TorvaTest::VST2TestHost host;
    host.Adopt(m_info->NewSynth(TorvaTest::VST2TestHost::Callback())->getAeffect());
    host.Start(44100.0f, 256);
    // Read while the instance is alive, so after Close the count has to be exactly one lower,
    // whatever other instances exist.
    const int existing = Torva::TheClass()->ExistingCount();
    // With the outputs preset to 1.0, a channel the instrument never writes fails the silence
    // check.
    host.FillOutputs(1.0f);
    {
        TorvaTest::ScopedRealtimeCheck check("the instrument's block");
        host.AddMidiEvent(0, 0x90, 38, 90);
        EXPECT_EQ(host.SendEvents(), 1);
        // Replacing comes first and overwrites the preset; the accumulating call of VST 2 then
        // adds to the result, so the silence check covers both. In the other order the second call
        // would wipe out what the first added.
        host.ProcessReplacing(256);
        host.Process(256);
    }
    EXPECT_TRUE(host.OutputsAreSilent(64, 256));
    // The effect's object is a void pointer, so it is cast to the VST base class first and then
    // down to Torva, which lets the compiler adjust the address if the bases require it.
    auto* synth = static_cast<Torva*>(static_cast<AudioEffectX*>(host.Effect()->object));
    ASSERT_NE(synth->GetSynthEditor(), nullptr);
    EXPECT_FALSE(synth->GetSynthEditor()->IsViewAsConfigHost());
    std::string extension = "hasCockosViewAsConfig";
    // The query also changes state: the editor's flag is false before it and true after. The
    // answer, 3203334144, exceeds a signed 32-bit integer, so it has to travel at pointer width to
    // compare equal.
    EXPECT_EQ(host.Dispatch(effCanDo, 0, 0, extension.data()), static_cast<intptr_t>(0xbeef0000));
    EXPECT_TRUE(synth->GetSynthEditor()->IsViewAsConfigHost()) << "the editor is told";
    host.Stop();
    host.Close();
    EXPECT_EQ(Torva::TheClass()->ExistingCount(), existing - 1);
}

} // namespace

// The first start in a new config folder finds the settings it reads missing
// and stores their defaults: all of them in one replace of the preference
// file (no temporary left), readable by a new process at once.
TEST_F(LibraryStart, AFirstInstanceStoresItsMissingDefaultsInOneReplace)
{
    namespace Platform = VFoundation::Platform;
    // Both environment variables have to be set by the test run, as a string cannot be built from
    // a null pointer.
    const std::string previous = std::getenv("XDG_CONFIG_HOME");
    const std::string config = std::string(std::getenv("TORVA_TEST_ROOT")) + "/first-start-config";
    const std::string folder = config + "/preferences";
    std::filesystem::create_directories(folder);
    std::filesystem::permissions(config, std::filesystem::perms::owner_all);
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    // The folder is switched and the caches dropped before Start, so that the start looks in the
    // empty folder and not at values already in memory.
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    Platform::ForgetPreferenceCaches();
    Start();

    const std::string file = std::string(Defines::kRegistryRoot) + ".xml";
    // Non-blocking, so the read loop below ends once the queue is empty instead of waiting for
    // another event.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // A rename into the folder is the only event reported, which is how a replaced file shows up.
    // The watch is added after Start and before the instance is made, so only the instance's
    // replaces are counted.
    ASSERT_GE(inotify_add_watch(watch, folder.c_str(), IN_MOVED_TO), 0);
    TorvaTest::VST2TestHost host;
    host.Adopt(m_info->NewSynth(TorvaTest::VST2TestHost::Callback())->getAeffect());
    int replaces = 0;
    alignas(inotify_event) char events[8192];
    // One read can return several records of varying size. Each is a 16-byte header plus len bytes
    // of padded name, so a record with len 32 puts the next one 48 bytes on.
    for (ssize_t got; (got = read(watch, events, sizeof events)) > 0;)
        for (char* at = events; at < events + got;)
        {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            if (event->len && file == event->name) ++replaces;
            at += sizeof(inotify_event) + event->len;
        }
    close(watch);
    // One replace for several defaults: 0 would mean none arrived by rename, and a higher number
    // that they were stored in separate steps.
    EXPECT_EQ(replaces, 1);

    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    // Directory order is unspecified; once sorted, the file comes before its lock, whose name is
    // the same with a suffix.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{file, file + ".lock"})) << "no temporary file left";

    // As a new process reads the file.
    Platform::ForgetPreferenceCaches();
    Platform::PreferenceValues stored;
    ASSERT_TRUE(Platform::ReadPreferenceDomain(VFoundation::VRegistry::FileFormat(),
                                               Platform::PreferenceScope::kCurrentUser, Defines::kRegistryRoot, stored));
    struct Default
    {
        const char* key;
        const char* text;
    };
    for (const Default& d : {Default{OptionKeys::kOptionKeyMIDINumbering, "1"},
                             Default{OptionKeys::kOptionKeyMaxUndoSteps, "20"},
                             Default{OptionKeys::kOptionKeyEditorScaling, "100"},
                             Default{"MaximumSampleFileSizeMB", "2048"}})
    {
        // Checked before indexing, which would insert an empty value for a missing key.
        ASSERT_EQ(stored.count(d.key), 1u) << d.key;
        EXPECT_EQ(stored[d.key].kind, Platform::PreferenceValue::Kind::kInteger) << d.key;
        EXPECT_EQ(stored[d.key].text, d.text) << d.key;
    }
    // The instance reads what it stored.
    EXPECT_EQ(Options::ReadInteger(OptionKeys::kOptionKeyMaxUndoSteps, 7), 20);

    // The instance closes while the test's folder is still in force; then the old folder returns
    // and the caches are dropped, so later tests do not see this one's values.
    host.Close();
    setenv("XDG_CONFIG_HOME", previous.c_str(), 1);
    Platform::ForgetPreferenceCaches();
}
