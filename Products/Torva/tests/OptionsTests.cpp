/*
 * Pins the stored names of the option keys and how typed reads and writes through Options reach
 * the current user's preference file. Expectations about the file go around Options: Stored drops
 * the platform's preference caches and reads the key itself, which separates a value that was
 * saved from a default that was merely returned. Several tests expect their key to be absent when
 * they start, so they need a store that does not hold these keys yet. One test forks to check two
 * processes on the same store, and the last one watches the file's inode to tell a replaced file
 * from an untouched one.
 */
#include "OptionKeys.h"
#include "Options.h"

#include "Defines.h"
#include "PlatformPreferences.h"
#include "VRegistry.h"

#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using VFoundation::SString;
namespace Platform = VFoundation::Platform;

namespace {

// What the store holds under key, read straight from the preference file.
bool Stored(const char* key, Platform::PreferenceValue& value)
{
    // The caches go first, so the answer comes from the file and not from a copy kept since an
    // earlier read in this process.
    Platform::ForgetPreferenceCaches();
    // The result says whether the key was found; callers look at value after a true result and not
    // otherwise.
    return Platform::ReadPreference(VFoundation::VRegistry::FileFormat(), Platform::PreferenceScope::kCurrentUser, Defines::kRegistryRoot, key, value);
}

// Flattens the entry to its text and so loses its kind: the integer 2 and the string "2" both come
// back as "2". Tests that care about the kind call Stored and look at value.kind.
std::string StoredText(const char* key)
{
    Platform::PreferenceValue value;
    // The marker keeps a missing key apart from one stored with an empty text.
    return Stored(key, value) ? value.text : std::string("<absent>");
}

// Runs body in a child process; its exit status.
template <class Body>
int InChild(Body body)
{
    // The child starts with a copy of this process's memory, including anything read from the
    // store so far, and shares just the file with the parent from then on.
    const pid_t pid = fork();
    // _exit ends the child without static destructors, exit handlers or a flush of inherited
    // output buffers, so it neither runs the remaining tests nor prints the parent's pending
    // output again. The parent sees the low eight bits of body's result, so body should return 0
    // to 255.
    if (pid == 0) _exit(body());
    int status = -1;
    waitpid(pid, &status, 0);
    // A child that was killed by a signal gives -1, which no exit status can equal, since those
    // lie between 0 and 255.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

// Compares each constant with a literal written out a second time, so renaming a stored key has to
// be done here as well. The constant's name is no guide to the text:
// kOptionKeyPadSelectionFollowsNotes is stored as "PadSelectionFollowsMIDI".
TEST(OptionKeys, EveryKeyHasItsStoredName)
{
    // A typo in a stored name silently loses the musician's setting.
    struct Case
    {
        const char* constant;
        const char* stored;
    };
    const Case cases[] = {
        {OptionKeys::kOptionKeyGlobalLocalPath, "LocalDocumentsPath"},
        {OptionKeys::kOptionKeyAudioDeveloperMode, "AudioDeveloperMode"},
        {OptionKeys::kOptionKeyMIDINumbering, "MIDINumbering"},
        {OptionKeys::kOptionKeyPatternAutoAssignMIDICC, "AutoMIDICC"},
        {OptionKeys::kOptionKeyFirstRunFlag, "FirstRun"},
        {OptionKeys::kOptionKeySaveSamplesWithChunks, "SaveSamplesWithChunks"},
        {OptionKeys::kOptionKeySaveRelativePathWithChunks, "SaveRelativePathsWithChunks"},
        {OptionKeys::kOptionKeyPadSelectionFollowsNotes, "PadSelectionFollowsMIDI"},
        {OptionKeys::kOptionKeyEngineSelectionFollowsNotes, "EngineSelectionFollowsMIDI"},
        {OptionKeys::kOptionKeyAuxesArePreFade, "AuxesArePreFade"},
        {OptionKeys::kOptionKeyMaxUndoSteps, "MaxUndoSteps"},
        {OptionKeys::kOptionKeyMetronomeSounds, "MetronomeSound"},
        {OptionKeys::kOptionKeyInstallThisPack, "InstallThisPack"},
        {OptionKeys::kOptionKeyBindingsLocked, "BindingsLocked"},
        {OptionKeys::kOptionKeySendActiveSensing, "SendActiveSensing"},
        {OptionKeys::kOptionKeySendMIDINotes, "SendMIDINotes"},
        {OptionKeys::kOptionKeySendMIDICCs, "SendMIDICCs"},
        {OptionKeys::kOptionKeySelectMIDIBinding, "SelectIncomingBindings"},
        {OptionKeys::kOptionKeySequencerRetardation, "SequencerRetardation"},
        {OptionKeys::kOptionKeyDoubleClickResets, "DoubleClickResets"},
        {OptionKeys::kOptionKeyLastEditorSize, "LastEditorSize"},
        {OptionKeys::kOptionKeyLastEditorResolution, "LastEditorResolution"},
        {OptionKeys::kOptionKeyEditorScaling, "LastEditorScaleFactor"},
        {OptionKeys::kOptionKeyStyleSheetName, "StyleSheet"},
        {OptionKeys::kOptionKeyRemoveModulatorBehaviour, "RemoveModBehavour"},
        {OptionKeys::kOptionKeyPadVelocityMode, "PadVelocityBehaviour"},
        {OptionKeys::kOptionKeyPrerollTime, "PrerollTime"},
        {OptionKeys::kOptionKeyPrerollOnlyWhenRecording, "PrerollOnlyOnRecord"},
        {OptionKeys::kOptionKeyRecordingWaitsForMIDI, "WaitForMIDI"},
        {OptionKeys::kOptionKeyMetroOnWhenRecording, "MetroOnlyOnRecord"},
        {OptionKeys::kOptionKeyPatternEditorLastViewMode, "PatternEditorViewMode"},
        {OptionKeys::kOptionKeyPatternEditorRightClickMenu, "PatternEditorRightClickMode"},
        {OptionKeys::kOptionKeyPatternEditorFollow, "PatternEditorFollow"},
        {OptionKeys::kOptionKeyPatternEditorShadingMode, "PatternEditorShadingMode"},
        {OptionKeys::kOptionKeyPatternEditorDragEditType, "PatternEditorDragEditType"},
        {OptionKeys::kOptionKeyDisplayWavePeak, "DrawWavePeak"},
        {OptionKeys::kOptionKeyWaveDisplayZoomMode, "WaveDisplayZoomMode"},
        {OptionKeys::kOptionKeyTimelineMode, "WaveDisplayTimelineMode"},
        {OptionKeys::kOptionKeyAmpEnvVisible, "AmpEnvVisible"},
        {OptionKeys::kOptionKeyFreeEnvVisible, "FreeEnvVisible"},
        {OptionKeys::kOptionKeyLockDecay, "LockDecay"},
        {OptionKeys::kOptionKeyLockRelease, "LockRelease"},
        {OptionKeys::kOptionKeyPreDelayIsInMsec, "PreDelayInMsec"},
        {OptionKeys::kOptionKeySamplerRecordPath, "SamplerRecordPath"},
        {OptionKeys::kOptionKeySamplerLastStartMode, "SamplerLastStartMode"},
        {OptionKeys::kOptionKeySamplerLastTimedMode, "SamplerLastTimedMode"},
        {OptionKeys::kOptionKeySamplerLastSyncMode, "SamplerLastSyncMode"},
        {OptionKeys::kOptionKeySamplerLastBeats, "SamplerLastBeats"},
        {OptionKeys::kOptionKeySamplerLastBars, "SamplerLastBars"},
        {OptionKeys::kOptionKeySamplerLastSeconds, "SamplerLastSeconds"},
        {OptionKeys::kOptionKeySamplerLastMonoMode, "SamplerLastMonoMode"},
        {OptionKeys::kOptionKeySamplerLastThruMode, "SamplerLastThruMode"},
        {OptionKeys::kOptionKeySamplerLastStartThreshold, "SamplerLastStartThreshold"},
        {OptionKeys::kOptionKeySamplerLastStopThreshold, "SamplerLastStopThreshold"},
        {OptionKeys::kOptionKeySamplerLastAutoCrop, "SamplerLastAutoCrop"},
        {OptionKeys::kOptionKeyFileHeaderShowStateName, "FileHeaderShowStateName"},
        {OptionKeys::kOptionKeyFileHeaderShowStateType, "FileHeaderShowStateType"},
        {OptionKeys::kOptionKeyFileHeaderShowStateSize, "FileHeaderShowStateSize"},
        {OptionKeys::kOptionKeyBrowserLastPath, "BrowserLastPath"},
        {OptionKeys::kOptionKeyLastLoadPath, "LastLoadPath"},
        {OptionKeys::kOptionKeyLastSavePath, "LastSavePath"},
        {OptionKeys::kOptionKeyBrowserSearchSubFolders, "SearchSubFolders"},
        {OptionKeys::kOptionKeyBrowserSearchFavourites, "SearchFavourites"},
        {OptionKeys::kOptionKeyBrowserPadsTrackBrowser, "PadsTrackBrowser"},
        {OptionKeys::kOptionKeyAllocatorPlayPreview, "AllocatorPlayPreview"},
        {OptionKeys::kOptionKeyAllocatorPreviewInPlace, "AllocatorPreviewInPlace"},
        {OptionKeys::kOptionKeyAllocatorAutoSlice, "AllocatorAutoSlice"},
        {OptionKeys::kOptionKeyAllocatorQuantizeREX, "AllocatorQuantizeREX"},
        {OptionKeys::kOptionKeyAllocatorMultipleLayers, "AllocatorMultiLayers"},
        {OptionKeys::kOptionKeyAllocatorResetLayerOnLoad, "AllocatorClearLayersOnLoad"},
        {OptionKeys::kOptionKeyForcedLayersFallThrough, "ForcedLayersFallThrough"},
        {OptionKeys::kOptionKeyAllocatorRestoreOutputsOnLoad, "AllocatorRestoreOutputs"},
        {OptionKeys::kOptionKeyModulatorsShouldSaveTriggers, "ReplacedModulatorsRetainTriggers"},
        {OptionKeys::kOptionKeySongLastTool, "SongLastTool"},
        {OptionKeys::kOptionKeySongLastShuffleMode, "SongLastShuffleMode"},
        {OptionKeys::kOptionKeySongLastQuantizeMode, "SongLastQuantizeMode"},
        {OptionKeys::kOptionKeyExportNormalizeMode, "ExportNormalizeMode"},
        {OptionKeys::kOptionKeyExportTailSecs, "ExportTailSecs"},
        {OptionKeys::kOptionKeyExportLoopMode, "ExportLoopMode"},
        {OptionKeys::kOptionKeyExportAutoCropMode, "ExportAutoCropMode"},
        {OptionKeys::kOptionKeyExportSource, "ExportSource"},
        {OptionKeys::kOptionKeyExportOutputType, "ExportOutputType"},
        {OptionKeys::kOptionKeyExportSingleOutput, "ExportSingleOutput"},
        {OptionKeys::kOptionKeyRespondToKeyboard, "RespondToKeyboard"},
        {OptionKeys::kOptionKeyRespondToExtendedKeyboard, "RespondToExtendedKeyboard"},
    };
    // Duplicates collapse in a set, so two constants with the same text would leave it smaller
    // than the table.
    std::set<std::string> names;
    for (const Case& c : cases)
    {
        // Compares characters, not pointers. As an EXPECT it lets the loop go on, so one run lists
        // all the names that differ.
        EXPECT_STREQ(c.constant, c.stored);
        names.insert(c.constant);
    }
    // No two settings share a stored name.
    EXPECT_EQ(names.size(), std::size(cases));
    // Adding or removing a row means changing this number too, which makes a lost row show up.
    EXPECT_EQ(std::size(cases), 85u);
    // The two recording switches are separate settings.
    EXPECT_STRNE(OptionKeys::kOptionKeyMetroOnWhenRecording, OptionKeys::kOptionKeyPrerollOnlyWhenRecording);
}

// The first two checks belong together: the read answers "Default", and the file still has no
// entry. After the write the same call with the same default answers "Wood".
TEST(Options, StringsReadTheirDefaultWithoutStoringIt)
{
    EXPECT_EQ(Options::ReadString("MetronomeSound", "Default"), SString("Default"));
    EXPECT_EQ(StoredText("MetronomeSound"), "<absent>");
    EXPECT_TRUE(Options::WriteString("MetronomeSound", "Wood"));
    EXPECT_EQ(StoredText("MetronomeSound"), "Wood");
    EXPECT_EQ(Options::ReadString("MetronomeSound", "Default"), SString("Wood"));
}

// Unlike strings, booleans and floats, an integer read of an absent key writes its default into
// the file. The first caller's default therefore sticks: after a read with 1, a read with 7 still
// gives 1.
TEST(Options, IntegersStoreTheDefaultOfTheFirstRead)
{
    EXPECT_EQ(Options::ReadInteger("MIDINumbering", 1), 1);
    Platform::PreferenceValue value;
    // An ASSERT, because kind and text below mean nothing when the key was not found.
    ASSERT_TRUE(Stored("MIDINumbering", value));
    EXPECT_EQ(value.kind, Platform::PreferenceValue::Kind::kInteger);
    EXPECT_EQ(value.text, "1");
    // The stored default wins over a later default.
    EXPECT_EQ(Options::ReadInteger("MIDINumbering", 7), 1);

    // The sign has to survive the trip, and the default 0 differs from -42, so a read that missed
    // the entry would show.
    EXPECT_TRUE(Options::WriteInteger("MaxUndoSteps", -42));
    EXPECT_EQ(Options::ReadInteger("MaxUndoSteps", 0), -42);
}

// The match is exact: case counts, blanks are not trimmed and numbers are not judged by being
// nonzero, so "TRUE", " true" and "2" are all false. A stored text outside the six means false; it
// does not bring back the default.
TEST(Options, BooleansAreTrueForSixExactTexts)
{
    struct Case
    {
        const char* text;
        bool expected;
    };
    const Case cases[] = {
        {"True", true}, {"true", true}, {"Yes", true}, {"yes", true}, {"1", true},  {"y", true},
        {"TRUE", false}, {"Y", false},  {"YES", false}, {"on", false}, {"", false}, {" true", false},
        {"2", false},   {"False", false},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(Options::WriteString("SendMIDINotes", c.text));
        // The default is the opposite of the expected answer, so falling back on it would fail.
        // For "on" the read gets true as default and must still return false.
        EXPECT_EQ(Options::ReadBoolean("SendMIDINotes", !c.expected), c.expected) << '"' << c.text << '"';
    }
}

TEST(Options, BooleansWriteTrueOrFalseAndReadingWritesNothing)
{
    // One default of each value, so an answer that ignored the default would fail one of the two.
    EXPECT_TRUE(Options::ReadBoolean("PadSelectionFollowsMIDI", true));
    EXPECT_FALSE(Options::ReadBoolean("EngineSelectionFollowsMIDI", false));
    EXPECT_EQ(StoredText("PadSelectionFollowsMIDI"), "<absent>");
    EXPECT_EQ(StoredText("EngineSelectionFollowsMIDI"), "<absent>");

    EXPECT_TRUE(Options::WriteBoolean("SendMIDICCs", false));
    EXPECT_EQ(StoredText("SendMIDICCs"), "False");
    // Each read passes the opposite of what was written, so the answer can come from the entry
    // alone.
    EXPECT_FALSE(Options::ReadBoolean("SendMIDICCs", true));
    EXPECT_TRUE(Options::WriteBoolean("SendMIDICCs", true));
    EXPECT_EQ(StoredText("SendMIDICCs"), "True");
    EXPECT_TRUE(Options::ReadBoolean("SendMIDICCs", false));
}

// A float has no kind of its own in the store: it is written as a string with eight decimals, and
// the default of an absent key is handed back without passing through that format.
TEST(Options, FloatsAreStoredAsTextAndReadBack)
{
    // Absent: the default exactly, even where eight decimals would lose it.
    EXPECT_EQ(Options::ReadFloat("ExportTailSecs", 1e-10), 1e-10);
    // 0.1 has no exact binary form, yet the comparison is exact, because the default returns as
    // the same double.
    EXPECT_EQ(Options::ReadFloat("ExportTailSecs", 0.1), 0.1);
    EXPECT_EQ(StoredText("ExportTailSecs"), "<absent>");

    EXPECT_TRUE(Options::WriteFloat("ExportTailSecs", 2.25));
    Platform::PreferenceValue value;
    ASSERT_TRUE(Stored("ExportTailSecs", value));
    EXPECT_EQ(value.kind, Platform::PreferenceValue::Kind::kString);
    // 2.25 is exact in binary and needs two decimals, so the text is fully known and the value
    // read back can be compared without a tolerance.
    EXPECT_EQ(value.text, "2.25000000");
    EXPECT_EQ(Options::ReadFloat("ExportTailSecs", 0.0), 2.25);

    // A text written by hand (or by an older version) is read as a number.
    EXPECT_TRUE(Options::WriteString("SamplerLastSeconds", "-3.5"));
    EXPECT_EQ(Options::ReadFloat("SamplerLastSeconds", 0.0), -3.5);
    // Reading the entry as a number did not rewrite it; the text is still "-3.5" and not
    // "-3.50000000".
    EXPECT_EQ(Options::ReadString("SamplerLastSeconds", ""), SString("-3.5"));
}

// Checks both directions: the child must see the parent's write, then the parent must see the
// child's.
TEST(Options, AnotherProcessSeesWhatOneWrote)
{
    ASSERT_TRUE(Options::WriteString("StyleSheet", "Dark"));
    // The parent reads FirstRun before the child changes it, so a value remembered from this read
    // would still say true after the fork and fail the check below.
    ASSERT_TRUE(Options::ReadBoolean("FirstRun", true));
    // The exit status is the child's way to report. A failed EXPECT inside it would be noted in
    // the child's own memory and lost to the parent, so the body returns 1 instead.
    const int status = InChild([] {
        if (Options::ReadString("StyleSheet", "") != SString("Dark")) return 1;
        Options::WriteBoolean("FirstRun", false);
        Options::WriteInteger("PrerollTime", 2);
        return 0;
    });
    ASSERT_EQ(status, 0);
    // No cache here: the child's writes are seen at once.
    EXPECT_FALSE(Options::ReadBoolean("FirstRun", true));
    // The default 1 differs from the child's 2, so a missed write cannot pass.
    EXPECT_EQ(Options::ReadInteger("PrerollTime", 1), 2);
    // The child wrote two other keys, and the entry the parent had stored must have come through
    // that.
    EXPECT_EQ(Options::ReadString("StyleSheet", ""), SString("Dark"));
}

// Restores write the same settings every time: an unchanged value leaves the
// file alone (no rewrite to flush), a changed one replaces it.
TEST(Options, WritingTheStoredValueAgainLeavesTheFileAlone)
{
    // Makes sure that the file exists and already holds "Dark" before its inode is noted.
    ASSERT_TRUE(Options::WriteString("StyleSheet", "Dark"));
    const std::string path = Platform::PreferenceFilePath(Platform::PreferenceScope::kCurrentUser, Defines::kRegistryRoot);
    struct stat before = {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    ASSERT_TRUE(Options::WriteString("StyleSheet", "Dark"));
    struct stat same = {};
    ASSERT_EQ(::stat(path.c_str(), &same), 0);
    // The inode number identifies the file itself, not its name. It stays the same while the file
    // is left alone and differs once another file has taken over the path.
    EXPECT_EQ(same.st_ino, before.st_ino) << "not replaced";
    ASSERT_TRUE(Options::WriteString("StyleSheet", "Light"));
    struct stat changed = {};
    ASSERT_EQ(::stat(path.c_str(), &changed), 0);
    EXPECT_NE(changed.st_ino, before.st_ino) << "a new value replaces the file";
    EXPECT_EQ(StoredText("StyleSheet"), "Light");
    // A value of another kind with the same text is a change too.
    ASSERT_TRUE(Options::WriteString("PrerollTime", "2"));
    // The texts are equal here and only the kind differs. A comparison of texts alone would skip
    // this write and leave the entry a string.
    ASSERT_TRUE(Options::WriteInteger("PrerollTime", 2));
    Platform::PreferenceValue value;
    ASSERT_TRUE(Stored("PrerollTime", value));
    EXPECT_EQ(value.kind, Platform::PreferenceValue::Kind::kInteger);
}
