// Swing templates: the value rules, the template file form through real
// files, the folder listing, groove extraction and the two conversions with
// their alerts.
#include "Application.h"
#include "MIDIMap.h"
#include "Paths.h"
#include "ScopedRealtimeCheck.h"
#include "ScriptedDialogs.h"
#include "StepPattern.h"
#include "SwingTemplate.h"
#include "ToolRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

using VCtrl::ScriptedDialogs;
using VFoundation::MakeRef;
using VFoundation::SString;
using VFoundation::VObjectRef;
using VFoundation::VString;

namespace {

// Returns the texts of the recorded alerts in call order. Callers compare the whole vector, so one
// alert too many fails a test just as a missing one does.
std::vector<std::string> AlertTexts(const ScriptedDialogs& dialogs)
{
    std::vector<std::string> texts;
    for (const auto& call : dialogs.Calls(ScriptedDialogs::Kind::Alert)) texts.push_back(call.text);
    return texts;
}

TEST(SwingTemplate, DefaultsAndRefusedValues)
{
    SwingTemplate t;
    EXPECT_EQ(t.GetNumberOfSteps(), 1u);
    EXPECT_STREQ(t.GetName().CString(), "Empty Template");
    // A new template answers for all 128 positions although its step count is 1.
    for (unsigned i = 0; i < 128; ++i) ASSERT_EQ(t.GetStepValue(i), 0.0);

    // Out-of-range writes are dropped, not clamped: 1.5 leaves position 5 at 0.0, and index 128 is
    // one past the last. The bound itself is allowed, so -1.0 is kept. Loading from a file
    // differs, since it clamps.
    t.SetStepValue(5, 1.5);
    t.SetStepValue(128, 0.2);
    t.SetStepValue(6, -1.0);
    EXPECT_EQ(t.GetStepValue(5), 0.0);
    EXPECT_EQ(t.GetStepValue(6), -1.0);
    EXPECT_EQ(t.GetStepValue(200), 0.0);
    // The setter takes neither 0 nor 128, and the count keeps its last accepted value. These
    // limits hold for the setter alone: a loaded file can bring a count of 0 or 128.
    for (unsigned refused : {0u, 128u, 1000u}) t.SetNumberOfSteps(refused);
    EXPECT_EQ(t.GetNumberOfSteps(), 1u);
    t.SetNumberOfSteps(127);
    EXPECT_EQ(t.GetNumberOfSteps(), 127u);

    t.ResetState(); // the step count stays
    EXPECT_EQ(t.GetStepValue(6), 0.0);
    EXPECT_EQ(t.GetNumberOfSteps(), 127u);
    // The name is the file name without folder and extension. Of the 80 letters, 63 remain in the
    // 64-wide name.
    t.SetNameFromPath(VString(("/a/b/" + std::string(80, 'n') + ".swingtemplate").c_str()));
    EXPECT_EQ(std::string(t.GetName().CString()), std::string(63, 'n'));
}

TEST(SwingTemplate, TheSequencerReadsAndTakesTemplatesWithoutAllocating)
{
    SwingTemplate groove, engines;
    groove.SetNumberOfSteps(3);
    groove.SetStepValue(2, -0.25);
    double sum = 0.0;
    {
        // The check's scope holds just the assignment and the reads. The templates are filled
        // before it and the expectation runs after it, so their own work is not measured.
        TorvaTest::ScopedRealtimeCheck check("swing on the audio thread");
        engines = groove;
        // The max keeps the modulo from dividing by zero, since a template loaded from a file can
        // have 0 steps.
        for (unsigned l = 0; l < 64; ++l) sum += engines.GetStepValue(l % std::max(1u, engines.GetNumberOfSteps()));
    }
    // l % 3 is 2 for l = 2, 5 and so on up to 62, which is 21 of the 64 reads, so the sum is
    // -5.25.
    EXPECT_DOUBLE_EQ(sum, -0.25 * 21);
}

TEST(SwingTemplate, FileFormStoresOnlyOffsetsOffZeroAndReadsTheOlderNames)
{
    SwingTemplate t;
    t.SetName(VFoundation::VFixedString<64>("Shuffle"));
    t.SetNumberOfSteps(2);
    // Position 1 gets 0.5 and the other odd positions an explicit 0.0. The single S1 attribute
    // below then shows that the value decides what is written, not whether it was set.
    for (unsigned i = 1; i < 128; i += 2) t.SetStepValue(i, i == 1 ? 0.5 : 0.0);
    const std::string path = TestTools::TempPath("Shuffle.swingtemplate");
    ASSERT_TRUE(t.SaveToFile(SString(path)));
    // The whole text is compared, so a change to attribute order, indentation or version number
    // breaks this test even if loading still works.
    EXPECT_EQ(TestTools::ReadText(path), "<root>\n"
                                         "    <SwingTemplate version=\"2\" NumberOfSteps=\"2\" S1=\"0.5\">\n"
                                         "        <FixedString name=\"SwingTemplateName\" string=\"Shuffle\" />\n"
                                         "    </SwingTemplate>\n"
                                         "</root>\n");
    SwingTemplate back;
    ASSERT_TRUE(back.LoadFromFile(SString(path)));
    EXPECT_TRUE(back == t);

    // Older attribute names, the newer one winning, file values held to -1 .. 1,
    // and any stored count taken.
    TestTools::WriteText(path, "<root><SwingTemplate NumberOfSteps=\"0\" S0=\"0.25\" Step0=\"0.75\" Step3=\"-0.5\" "
                               "S4=\"7\" S5=\"nan\"/></root>");
    // The object still holds 0.5 at position 1 and the name Shuffle from the first load. This text
    // has neither, and both must go back to their empty values: loading replaces the old state, it
    // does not merge into it.
    ASSERT_TRUE(back.LoadFromFile(SString(path)));
    EXPECT_EQ(back.GetNumberOfSteps(), 0u);
    EXPECT_EQ(back.GetStepValue(0), 0.25);
    EXPECT_EQ(back.GetStepValue(1), 0.0);
    EXPECT_EQ(back.GetStepValue(3), -0.5);
    EXPECT_EQ(back.GetStepValue(4), 1.0);
    EXPECT_EQ(back.GetStepValue(5), 0.0);
    EXPECT_STREQ(back.GetName().CString(), "");
}

TEST(SwingTemplate, ListingGivesUserTemplatesBeforeFactoryOnesEachSorted)
{
    // The module stands in a bundle of the test's own, so the factory folder is real.
    const std::string bundle = TestTools::TempPath("Torva2.vst/Contents");
    std::filesystem::create_directories(bundle + "/x86_64-linux");
    Application::SetModuleGlobalString(Application::kGlobalStringApplicationPath,
                                       (bundle + "/x86_64-linux/Torva2.so").c_str());
    // The path is a module-wide global, so it has to be cleared on each way out of the test. A
    // destructor does that even when a failed ASSERT returns early.
    struct Restore
    {
        ~Restore() { Application::SetModuleGlobalString(Application::kGlobalStringApplicationPath, ""); }
    } restore;
    const std::string user = Paths::GetSwingTemplatePath(false).StdString();
    const std::string factory = Paths::GetSwingTemplatePath(true).StdString();
    // The test itself creates only the x86_64-linux folder. Both template folders must exist once
    // their paths have been asked for, because saving into a missing folder fails.
    ASSERT_TRUE(std::filesystem::is_directory(user));
    ASSERT_TRUE(std::filesystem::is_directory(factory));
    // The list is compared exactly, so a template left in the user folder by an earlier run would
    // fail the test.
    for (const auto& entry : std::filesystem::directory_iterator(user)) std::filesystem::remove_all(entry.path());
    SwingTemplate t;
    // Saved out of order so that the sorting shows. notes.txt holds a real template, which leaves
    // its extension as the reason to skip it; .Hidden has the right extension and is skipped for
    // its leading dot.
    for (const std::string& name : {user + "/Zed.swingtemplate", user + "/Ace.swingtemplate",
                                    user + "/.Hidden.swingtemplate", user + "/notes.txt",
                                    factory + "/Default.swingtemplate", factory + "/Basic.swingtemplate"})
        ASSERT_TRUE(t.SaveToFile(SString(name))) << name;
    std::vector<std::string> listed;
    for (const SString& path : SwingTemplate::GetSwingTemplatePaths()) listed.push_back(path.StdString());
    // Sorting stays within each group: by file name alone, Basic would come before Zed.
    EXPECT_EQ(listed, (std::vector<std::string>{user + "/Ace.swingtemplate", user + "/Zed.swingtemplate",
                                                factory + "/Basic.swingtemplate", factory + "/Default.swingtemplate"}));
}

// A pattern with the given steps on two tracks, all at one shift.
VObjectRef<StepPattern> PatternWith(unsigned steps, std::vector<int> on, float shift)
{
    VObjectRef<StepPattern> p = MakeRef<StepPattern>();
    p->SetNumberOfSteps(static_cast<int>(steps), false);
    // Each index gets a Track of its own. Two tracks with equal shifts let the extraction test
    // tell an average from a sum.
    for (unsigned t : {0u, 7u})
    {
        VObjectRef<Track> track = MakeRef<Track>(steps), old;
        for (int s : on)
        {
            track->GetStep(s)->SetStepOn();
            track->GetStep(s)->SetGraphStatus(Step::Shift, shift);
        }
        p->SetTrack(track, t, old);
    }
    return p;
}

TEST(SwingTemplate, GrooveExtractionAveragesTheShiftsOfTheStepsThatAreOn)
{
    const std::string path = TestTools::TempPath("Groove.swingtemplate");
    EXPECT_FALSE(SwingTemplate::ConvertPatternToSwingTemplate(nullptr, VString(path.c_str())));

    // Both tracks at 0.75 (offset 0.5) on step 3.
    VObjectRef<StepPattern> p = PatternWith(16, {3}, 0.75f);
    ASSERT_TRUE(SwingTemplate::ConvertPatternToSwingTemplate(p.get(), VString(path.c_str())));
    SwingTemplate t;
    ASSERT_TRUE(t.LoadFromFile(SString(path)));
    EXPECT_STREQ(t.GetName().CString(), "Groove");
    EXPECT_EQ(t.GetNumberOfSteps(), 16u);
    // Two tracks at offset 0.5 average to 0.5, where a sum would give 1.0. The loop covers all 128
    // positions, so those past the 16 steps are checked to be 0 as well.
    for (unsigned i = 0; i < 128; ++i) EXPECT_NEAR(t.GetStepValue(i), i == 3 ? 0.5 : 0.0, 1e-6) << i;

    // 256 steps: every second step is sampled, 128 positions.
    VObjectRef<StepPattern> longer = MakeRef<StepPattern>();
    longer->SetNumberOfSteps(256, false);
    VObjectRef<Track> track = MakeRef<Track>(256), old;
    for (int s = 0; s < 256; ++s)
    {
        track->GetStep(s)->SetStepOn();
        // A shift of 0.5 means no offset, and the offset is (shift - 0.5) * 2. Step 6 has 0.5 +
        // 6/16 = 0.875, so position 3 must read 0.75. Odd steps have shift 0, offset -1, and would
        // stand out if they were sampled.
        track->GetStep(s)->SetGraphStatus(Step::Shift, s % 2 ? 0.0f : 0.5f + (s % 8) / 16.0f);
    }
    longer->SetTrack(track, 40, old);
    ASSERT_TRUE(SwingTemplate::ConvertPatternToSwingTemplate(longer.get(), VString(path.c_str())));
    ASSERT_TRUE(t.LoadFromFile(SString(path)));
    EXPECT_EQ(t.GetNumberOfSteps(), 128u);
    for (unsigned i = 0; i < 128; ++i) EXPECT_NEAR(t.GetStepValue(i), ((2 * i) % 8) / 8.0, 1e-6) << i;
}

TEST(SwingTemplate, MIDIFileConversionTakesTheFilesGrooveOrAlertsTheLoadersReason)
{
    ScriptedDialogs dialogs;
    // The script needs the mido module. It works in ticks, 480 to a quarter note and so 120 to a
    // sixteenth step. Message times in a track are deltas, hence the sort and the subtraction of
    // the previous time.
    const std::string midi = TestTools::TempPath("late.mid");
    // Every eighth note of a bar with the off-beats a third of a step late, and
    // a last note on the next bar line, which closes this bar late.
    ASSERT_EQ(TestTools::Run({"/usr/bin/python3", "-c", R"(
import sys, mido
f = mido.MidiFile(type=0, ticks_per_beat=480)
t = mido.MidiTrack()
events = []
for i in range(8):
    start = i * 240 + (40 if i % 2 else 0)
    events.append((start, mido.Message('note_on', note=36, velocity=100)))
    events.append((start + 100, mido.Message('note_off', note=36, velocity=0)))
events.append((1920, mido.Message('note_on', note=40, velocity=100)))
events.append((1930, mido.Message('note_off', note=40, velocity=0)))
now = 0
for at, m in sorted(events, key=lambda e: e[0]):
    t.append(m.copy(time=at - now)); now = at
f.tracks.append(t)
f.save(sys.argv[1])
)",
                              midi}),
              0);
    MIDIMap map;
    const std::string path = TestTools::TempPath("Late.swingtemplate");
    ASSERT_TRUE(SwingTemplate::ConvertMIDIFileToGridSwingTemplate(VString(midi.c_str()), VString(path.c_str()), &map,
                                                                  nullptr));
    SwingTemplate t;
    ASSERT_TRUE(t.LoadFromFile(SString(path)));
    EXPECT_EQ(t.GetNumberOfSteps(), 16u);
    // The first off-beat sounds at tick 280, 40 of 120 ticks after step 2 at 240, which gives 1/3;
    // steps 6, 10 and 14 follow suit. The note at 1920 counts for step 15 at 1800, a whole step
    // late, so 1.0.
    for (unsigned i = 0; i < 16; ++i) EXPECT_NEAR(t.GetStepValue(i), i == 15 ? 1.0 : i % 4 == 2 ? 1.0 / 3.0 : 0.0, 1e-3) << i;
    EXPECT_TRUE(dialogs.Calls().empty());

    const std::string broken = TestTools::TempPath("broken.mid");
    TestTools::WriteText(broken, "MThd nonsense");
    EXPECT_FALSE(SwingTemplate::ConvertMIDIFileToGridSwingTemplate(VString(broken.c_str()), VString(path.c_str()),
                                                                   &map, nullptr));
    // The good conversion left no alert, so this failure must account for the only one. Its text
    // ends in a newline.
    EXPECT_EQ(AlertTexts(dialogs),
              std::vector<std::string>{"Failed to load VScore from MIDI File on path " + broken + "\n"});
}

TEST(SwingTemplate, OlderTextTemplatesConvertOrAreRefusedWithTheirAlerts)
{
    // A line far longer than the others, put between two STEP= lines to show that it is passed
    // over and the next one is still read.
    const std::string tooLong(5000, 'x');
    struct Case
    {
        const char* what;
        std::string text;
        bool converted;
        // The count comes from MAX=: 500 is held to 128, no digits give 1, and a missing line
        // gives 32. STEP= lines beyond it are dropped, like the fifth one under MAX=4.
        unsigned steps;
        // Expected values from position 0 on; later positions are not checked. Accepted STEP=
        // lines fill positions in file order, whatever their number: where STEP=1 is skipped as
        // too short, STEP=002 lands in position 0.
        std::vector<double> offsets;
        const char* alert;
    } cases[] = {
        {"a full file", "VERSION=1\nMAX=4\nSTEP=001 0.2500\nSTEP=002 -0.500\nSTEP=003 0.7500\nSTEP=004 0.1000\nSTEP=005 0.9\n",
         true, 4, {0.25, -0.5, 0.75, 0.1, 0.0}, nullptr},
        {"a short STEP= line is skipped", "VERSION\nMAX=3\nSTEP=1\nSTEP=002 0.5000\n", true, 3, {0.5, 0.0}, nullptr},
        {"no MAX= line gives 32 steps", "VERSION\nSTEP=001 0.2500\n", true, 32, {0.25}, nullptr},
        {"counts and offsets are held to their ranges",
         "VERSION\nMAX=500\nSTEP=001 9.0000\nSTEP=002 -3e100\n" + tooLong + "\nSTEP=003 0.3\n", true, 128,
         {1.0, -1.0, 0.3}, nullptr},
        {"MAX= without digits", "VERSION\nMAX=\n", true, 1, {0.0}, nullptr},
        {"no VERSION line", "MAX=4\nSTEP=001 0.2500\n", false, 0, {}, "This doesnt appear to be a valid Vexo swing template"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new recorder for each case, so that alerts of one case are not counted in the next.
        ScriptedDialogs dialogs;
        const std::string source = TestTools::TempPath("old.swg");
        const std::string path = TestTools::TempPath("Converted.swingtemplate");
        // All cases share one target. Without the removal, a file from an earlier case could pass
        // for this one's result or break the check that a refusal writes nothing.
        std::filesystem::remove(path);
        TestTools::WriteText(source, c.text);
        EXPECT_EQ(SwingTemplate::ConvertVexo1SwingTemplateToGridSwingTemplate(VString(source.c_str()),
                                                                             VString(path.c_str())),
                  c.converted);
        if (c.alert)
        {
            EXPECT_EQ(AlertTexts(dialogs), std::vector<std::string>{c.alert});
            EXPECT_FALSE(std::filesystem::exists(path));
            continue;
        }
        EXPECT_TRUE(dialogs.Calls().empty());
        SwingTemplate t;
        ASSERT_TRUE(t.LoadFromFile(SString(path)));
        EXPECT_STREQ(t.GetName().CString(), "Converted");
        EXPECT_EQ(t.GetNumberOfSteps(), c.steps);
        for (size_t i = 0; i < c.offsets.size(); ++i) EXPECT_NEAR(t.GetStepValue(i), c.offsets[i], 1e-9) << i;
    }

    ScriptedDialogs dialogs;
    const std::string missing = TestTools::TempPath("missing.swg");
    EXPECT_FALSE(SwingTemplate::ConvertVexo1SwingTemplateToGridSwingTemplate(VString(missing.c_str()),
                                                                            VString("/tmp/x.swingtemplate")));
    const std::string source = TestTools::TempPath("old.swg");
    // A bare VERSION line is enough for a valid source, so this failure comes from saving: the
    // target's folders do not exist and are not made.
    TestTools::WriteText(source, "VERSION\n");
    const std::string nowhere = TestTools::TempPath("no/such/folder/T.swingtemplate");
    EXPECT_FALSE(
        SwingTemplate::ConvertVexo1SwingTemplateToGridSwingTemplate(VString(source.c_str()), VString(nowhere.c_str())));
    EXPECT_EQ(AlertTexts(dialogs), (std::vector<std::string>{"Failed to open the Vexo file on path " + missing,
                                                             "Failed to save Torva swing template to path " + nowhere}));
}

} // namespace
