// Patterns, MIDI files and pattern banks loaded into one engine through the
// real "Alloc server", with the audio block running: the instrument's own
// files, standard MIDI files written by mido and the older product's XML.
#include "AllocationTestSupport.h"

#include "AnalyticsHitRecorder.h"
#include "Engine.h"
#include "ScriptedDialogs.h"
#include "SongSequencer.h"
#include "Step.h"
#include "StepPattern.h"
#include "Track.h"
#include "VexoFileImporter.h"

#include <algorithm>
#include <set>

namespace AllocTest {
namespace {

namespace fs = std::filesystem;
using Steps = std::vector<int>;

// One "data.open" hit cut down to its label and value. The defaulted equality lets a test compare
// the whole list at once, so an extra or missing hit fails as surely as a wrong one.
struct Usage
{
    std::string label;
    int value = 0;
    bool operator==(const Usage&) const = default;
};

class PatternLoads : public HubTest
{
protected:
    // The pattern helpers write their files into this one folder. create_directories accepts a
    // folder that is already there, so the tests can share it.
    void BeforeInstrument() override { fs::create_directories(TestTools::TempPath("Patterns")); }

    static std::string PathOf(const std::string& name) { return TestTools::TempPath("Patterns/" + name); }
    StepPattern* PatternAt(int engine, int slot) { return m_torva->GetPattern(engine, slot); }
    // The indices of the steps that are on, in ascending order. A track that was never allocated
    // gives an empty list, the same as one with every step off.
    Steps On(int engine, int slot, unsigned track)
    {
        Steps on;
        const Track* steps = PatternAt(engine, slot)->GetTrackPtr(track);
        // The null check sits in the loop condition: without a track the body never runs.
        for (int s = 0; steps && s < static_cast<int>(steps->GetTrackLength()); ++s)
            if (steps->GetStep(s)->IsStepOn()) on.push_back(s);
        return on;
    }
    // An absent track counts as unlocked, so a true result also proves that the track exists.
    bool TrackLocked(int engine, int slot, unsigned track)
    {
        const Track* steps = PatternAt(engine, slot)->GetTrackPtr(track);
        return steps && steps->IsObjectLocked();
    }
    // The slot's track with exactly these steps on. Before the audio runs.
    void Put(int engine, int slot, unsigned track, const Steps& on, bool lock = false)
    {
        StepPattern& pattern = *PatternAt(engine, slot);
        // A slot without this track gets its tracks at 16 steps, so indices 0 to 15 can be used.
        // Tracks that are already there keep their own length, and the indices in the list must
        // lie below it.
        if (!pattern.GetTrackPtr(track)) pattern.AllocateAllTracks(16);
        Track& steps = *pattern.GetTrackPtr(track);
        // Steps left on from before are cleared first. Otherwise the list would be added to the
        // old steps and the track would not hold exactly what was asked for.
        for (int s = 0; s < static_cast<int>(steps.GetTrackLength()); ++s)
            if (steps.GetStep(s)->IsStepOn()) steps.GetStep(s)->SetStepOff();
        for (int s : on) steps.GetStep(s)->SetStepOn();
        // The lock comes after the steps have been written. Passing false leaves an existing lock
        // in place; it does not unlock.
        if (lock) steps.Lock();
    }
    void Name(int engine, int slot, const std::string& name)
    {
        PatternAt(engine, slot)->SetNameOfPattern(VFoundation::VFixedString<64>(name.c_str()));
    }
    std::string NameOf(int engine, int slot) { return PatternAt(engine, slot)->GetNameOfPattern().CString(); }

    // The instrument's own pattern file of engine 0's slot 0 (its current
    // pattern): track 0 on at 0, 4, 8, 12, track 1 at 2 and 6.
    std::string SavedPattern(const std::string& name)
    {
        // This writes into the live pattern before saving it, so it belongs before StartAudio. It
        // also leaves the groove in engine 0's slot 0 for the rest of the test.
        Put(0, 0, 0, {0, 4, 8, 12});
        Put(0, 0, 1, {2, 6});
        Name(0, 0, "Groove");
        const std::string path = PathOf(name);
        // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and cannot
        // be used in a function that returns a string.
        EXPECT_TRUE(m_torva->SerializeCurrentPattern(SString(path.c_str())));
        return path;
    }
    // The same groove as a standard MIDI file: keys 36 and 37 are pads 0 and 1.
    std::string MidoPattern(const std::string& name)
    {
        // At 480 ticks to the beat a step is 120 ticks, a sixteenth, and each note lasts 60.
        // Events are gathered at absolute times, sorted across both keys and then written as
        // differences: note on at 0, off at 60 (delta 60), then step 2 at 240 (delta 180). Channel
        // 9 counts from zero, so it is MIDI channel 10, the usual drum channel.
        const std::string path = PathOf(name);
        const std::string script = "import sys, mido\n"
                                   "f = mido.MidiFile(type=0, ticks_per_beat=480)\n"
                                   "t = mido.MidiTrack(); f.tracks.append(t)\n"
                                   "events = []\n"
                                   "for key, steps in ((36, (0, 4, 8, 12)), (37, (2, 6))):\n"
                                   "    for s in steps:\n"
                                   "        events.append((s * 120, mido.Message('note_on', channel=9, note=key, "
                                   "velocity=100)))\n"
                                   "        events.append((s * 120 + 60, mido.Message('note_off', channel=9, "
                                   "note=key)))\n"
                                   "now = 0\n"
                                   "for at, m in sorted(events, key=lambda e: e[0]):\n"
                                   "    t.append(m.copy(time=at - now)); now = at\n"
                                   "f.save(sys.argv[1])\n";
        // With -c the path arrives as sys.argv[1]. The test machine needs Python at this path with
        // mido installed; without it the exit code is not 0 and the expectation fails here, before
        // the load is tried.
        EXPECT_EQ(TestTools::Run({"/usr/bin/python3", "-c", script, path}), 0);
        return path;
    }
    // The older product's pattern "Old groove" with the same steps.
    static std::string VexoPatternXML(int index, const std::string& patternName)
    {
        // Two attributes differ only in case: "name" carries the zero-based index that picks the
        // slot, "Name" the title the pattern shows. The title goes in unescaped, so it must not
        // contain quotes, ampersands or angle brackets.
        std::string text = "<CPattern name=\"Pattern" + std::to_string(index) + "\" Steps=\"16\" Pages=\"1\" Name=\"" +
                           patternName + "\">\n<CTrack name=\"Track0\" Steps=\"16\">";
        // Only steps that are on are written; the importer has to take the others as off.
        for (int s : {0, 4, 8, 12}) text += "<CStep name=\"Step" + std::to_string(s) + "\" State=\"1\" />";
        text += "</CTrack>\n<CTrack name=\"Track1\" Steps=\"16\">";
        for (int s : {2, 6}) text += "<CStep name=\"Step" + std::to_string(s) + "\" State=\"1\" />";
        return text + "</CTrack>\n</CPattern>\n";
    }
    static std::string WriteRoot(const std::string& name, const std::string& body)
    {
        // The body is pasted in unchecked, which lets the failure tests hand over an element that
        // is never closed.
        const std::string path = PathOf(name);
        TestTools::WriteText(path, "<?xml version=\"1.0\" ?>\n<root>\n" + body + "</root>\n");
        return path;
    }

    // As the browser drops a file on a pattern slot.
    void Load(const std::string& path, int engine, int slot)
    {
        // The call starts a job and returns before it has finished, so callers tick until the
        // result shows. A slot of -1 aims a bank at the engine as a whole and not at one slot.
        Hub().DoLoadFile(VString(path.c_str()), engine, -1, -1, slot, false, true, false, false);
    }
    std::vector<Usage> Hits() const
    {
        // Hits of other categories are dropped and the rest keep the order in which they were
        // recorded.
        std::vector<Usage> hits;
        for (const TorvaTest::RecordedHit& hit : TorvaTest::RecordedHits())
            if (hit.category == "data.open") hits.push_back({hit.label, hit.value});
        return hits;
    }
    std::vector<std::string> Alerts() const
    {
        std::vector<std::string> texts;
        for (const auto& call : m_dialogs.Calls(VCtrl::ScriptedDialogs::Kind::Alert)) texts.push_back(call.text);
        return texts;
    }
    SongSequencer& Song() { return *m_torva->GetSongEditorDelegate(); }
    // Starts the next case afresh: notices, hits and undo history.
    void Forget()
    {
        // What is not reset matters too: the message counts of m_torva and the dialog calls run on
        // through the whole test. That is why the loops below take a count before each load and
        // compare with that.
        m_editor.notices.clear();
        TorvaTest::ClearRecordedHits();
        m_torva->GetUndoManager()->DoClear();
    }

    VCtrl::ScriptedDialogs m_dialogs;
};

// What one single-pattern file kind does to an unlocked slot with a locked track.
struct SingleKind
{
    // Names the case in the trace of a failed expectation.
    const char* what;
    std::string path;
    std::string name;     // the new pattern's
    bool keepsLocks;      // native files keep locked tracks; the older product's do not
    // The name expected on the newest undo step, followed by the label expected on the usage hit.
    const char* undoName;
    const char* label;
};

TEST_F(PatternLoads, OneFileFillsOneSlotKeepingLockedTracksAndSwitchesTheSongOff)
{
    // Saving the native file changes the live pattern of engine 0, so all three files are made
    // before the audio starts.
    const SingleKind kinds[] = {
        {"pattern file", SavedPattern("Groove.torvapattern"), "Groove", true, "Loaded pattern", "pattern"},
        {"MIDI file", MidoPattern("Mido Groove.mid"), "Mido Groove", true, "Loaded MIDI file", "pattern-from-midi"},
        {"older pattern", WriteRoot("Old.V01", VexoPatternXML(0, "Old groove")), "Old groove", false,
         "Loaded pattern", "vexo.pattern"},
    };
    // Each kind gets its own slot of engine 1: track 0 unlocked, track 1 locked.
    for (int k = 0; k < 3; ++k)
    {
        // Step 1 is not among the file's 0, 4, 8, 12 and step 15 is not among its 2 and 6. So each
        // track tells plainly whether it came from the file, stayed as it was or was mixed from
        // both.
        Put(1, 3 + k, 0, {1});
        Put(1, 3 + k, 1, {15}, true);
    }
    // The slot just before the three targets, and the same slot number in another engine. A load
    // that missed by one slot or took the wrong engine would change one of these pointers.
    StepPattern* neighbour = PatternAt(1, 2);
    StepPattern* otherEngine = PatternAt(0, 3);
    StartAudio();
    for (int k = 0; k < 3; ++k)
    {
        const SingleKind& kind = kinds[k];
        SCOPED_TRACE(kind.what);
        const int slot = 3 + k;
        Forget();
        // Each load turns the song off, so it is turned on again for every kind. With the audio
        // running this goes as a message, and the load has to wait until it has been handled.
        m_torva->GetMessagePort()->PostMessageToSynth(MT::e_songSetActive, {}, {VFoundation::VValue(true)});
        ASSERT_TRUE(TickUntil([&] { return Song().IsActive(); }));
        StepPattern* before = PatternAt(1, slot);
        // The count grows over the cases: 0 before the first kind, 1 before the second and 2
        // before the third.
        const int posted = m_torva->Count(MT::e_setPattern);

        Load(kind.path, 1, slot);
        ASSERT_TRUE(WaitForSynth(MT::e_setPattern, posted + 1));
        ASSERT_TRUE(Settle());

        // The load puts a new pattern object in the slot and does not fill the old one, so the
        // pointer has to change.
        EXPECT_NE(PatternAt(1, slot), before);
        EXPECT_EQ(NameOf(1, slot), kind.name);
        EXPECT_EQ(On(1, slot, 0), (Steps{0, 4, 8, 12})) << "the file's track";
        // For the native kinds the locked track is carried into the new pattern with step 15 and
        // its lock. The older product's pattern replaces it with steps 2 and 6, unlocked.
        EXPECT_EQ(On(1, slot, 1), kind.keepsLocks ? Steps{15} : (Steps{2, 6}));
        EXPECT_EQ(TrackLocked(1, slot, 1), kind.keepsLocks);
        EXPECT_FALSE(PatternAt(1, slot)->IsObjectLocked());
        // Counted again after everything has settled, so a second swap that came late would show.
        EXPECT_EQ(m_torva->Count(MT::e_setPattern), posted + 1);
        EXPECT_FALSE(Song().IsActive());
        EXPECT_EQ(NewestUndo(), std::make_pair(std::string(kind.undoName), std::string("StepPattern")));
        EXPECT_EQ(UndoSteps(), 1);
        EXPECT_EQ(Hits(), (std::vector<Usage>{{kind.label, -1}}));
        EXPECT_TRUE(SawComplete());
    }
    EXPECT_EQ(PatternAt(1, 2), neighbour);
    EXPECT_EQ(PatternAt(0, 3), otherEngine);
    EXPECT_TRUE(Alerts().empty());
}

TEST_F(PatternLoads, ALockedSlotStaysForNativeFilesAndIsReplacedByTheOlderProductsPattern)
{
    // The pattern itself is locked here, not one of its tracks, and the flag says whether the load
    // goes through all the same.
    const struct
    {
        const char* what;
        std::string path;
        bool replaced;
    } kinds[] = {
        {"pattern file", SavedPattern("Groove.torvapattern"), false},
        {"MIDI file", MidoPattern("Groove.mid"), false},
        {"older pattern", WriteRoot("Old.V01", VexoPatternXML(0, "Old groove")), true},
    };
    for (int k = 0; k < 3; ++k)
    {
        // Step 3 is in none of the files, so afterwards the track is either exactly {3} or exactly
        // the file's steps.
        Put(2, 10 + k, 0, {3});
        Name(2, 10 + k, "Mine");
        PatternAt(2, 10 + k)->Lock();
    }
    StartAudio();
    for (int k = 0; k < 3; ++k)
    {
        SCOPED_TRACE(kinds[k].what);
        const int slot = 10 + k;
        Forget();
        StepPattern* before = PatternAt(2, slot);
        const int posted = m_torva->Count(MT::e_setPattern);
        Load(kinds[k].path, 2, slot);
        if (kinds[k].replaced)
        {
            // A refused load posts no message, so there is nothing to wait for in that case and
            // Settle alone has to do.
            ASSERT_TRUE(WaitForSynth(MT::e_setPattern, posted + 1));
        }
        ASSERT_TRUE(Settle());
        // A locked slot is not an error: the job completes without an alert, and leaves no undo
        // step and no usage hit.
        EXPECT_TRUE(SawComplete()) << "the job completes";
        EXPECT_EQ(PatternAt(2, slot) != before, kinds[k].replaced);
        EXPECT_EQ(m_torva->Count(MT::e_setPattern), posted + (kinds[k].replaced ? 1 : 0));
        EXPECT_EQ(On(2, slot, 0), kinds[k].replaced ? (Steps{0, 4, 8, 12}) : Steps{3});
        EXPECT_EQ(UndoSteps(), kinds[k].replaced ? 1 : 0);
        EXPECT_EQ(Hits().size(), kinds[k].replaced ? 1u : 0u);
    }
    EXPECT_TRUE(Alerts().empty());
}

TEST_F(PatternLoads, ABankReplacesTheSlotsItHoldsUnlessLockedInEqualProgressSteps)
{
    // The instrument's own bank of engine 0, cut by another XML tool down to
    // slots 0, 3 and 5; slot 5 is long enough that the job is seen between its two slots.
    for (int slot = 0; slot < 24; ++slot) Name(0, slot, "Bank " + std::to_string(slot));
    // The file's track 1 has step 4 on, while the target's locked track 1 has step 15. Keeping the
    // lock therefore means really turning down something the file offers.
    Put(0, 0, 0, {0, 8});
    Put(0, 0, 1, {4});
    // The tracks must be allocated at full length before the loop below reaches for their steps.
    // Every second step is then on in every track, which makes this slot slow enough to load.
    PatternAt(0, 5)->AllocateAllTracks(StepPattern::kMaxNumberOfSteps);
    for (unsigned track = 0; track < StepPattern::kMaxTracks; ++track)
        for (int s = 0; s < static_cast<int>(StepPattern::kMaxNumberOfSteps); s += 2)
            PatternAt(0, 5)->GetTrackPtr(track)->GetStep(s)->SetStepOn();
    const std::string path = PathOf("Cut.torvabank");
    ASSERT_TRUE(m_torva->SerializeCurrentPatternBank(SString(path.c_str())));
    // The bank is cut in place. list(r) copies the children first, because removing from the tree
    // while walking it would skip some. The script's own assert makes it exit with an error unless
    // exactly three slots are left.
    ASSERT_EQ(TestTools::Run({"/usr/bin/python3", "-c",
                              "import sys, xml.etree.ElementTree as E\n"
                              "t = E.parse(sys.argv[1]); r = t.getroot()\n"
                              "for c in list(r):\n"
                              "    if c.get('name') not in ('StepPattern0', 'StepPattern3', 'StepPattern5'): r.remove(c)\n"
                              "assert len(r) == 3, len(r)\n"
                              "t.write(sys.argv[1])\n",
                              path}),
              0);

    // Engine 3: slot 0 with a locked track, slot 3 locked.
    Put(3, 0, 1, {15}, true);
    // The file does hold slot 3, so only this lock keeps it out. Two of the file's three slots can
    // be loaded, which makes each progress step a half and not a third.
    PatternAt(3, 3)->Lock();
    StepPattern* before[24];
    // Taken after the track was put in place and before the audio starts, so each later difference
    // comes from the load.
    for (int slot = 0; slot < 24; ++slot) before[slot] = PatternAt(3, slot);
    StartAudio();
    Forget();
    Load(path, 3, -1);
    // The job's own progress, sampled while it runs: a half after each slot.
    std::set<float> seen;
    // Progress is read between ticks, so a value that lasts too short a time would be missed. The
    // long slot 5 keeps the job at one half for long enough.
    ASSERT_TRUE(TickUntil([&] {
        seen.insert(Hub().GetJobServer()->CurrentJobProgress());
        return Hub().GetJobServer()->CountJobs() == 0;
    }));
    // The job may be gone while its messages still wait for the audio side, so their handling is
    // waited for separately.
    ASSERT_TRUE(WaitForSynth(MT::e_setPattern, 2));
    ASSERT_TRUE(Settle());

    // 0, 0.5 and 1 are exact as floats, so plain equality will do.
    for (float progress : seen) EXPECT_TRUE(progress == 0.0f || progress == 0.5f || progress == 1.0f) << progress;
    EXPECT_TRUE(seen.count(0.5f)) << "between the two slots";
    EXPECT_EQ(m_torva->Count(MT::e_setPattern), 2);
    EXPECT_EQ(NameOf(3, 0), "Bank 0");
    EXPECT_EQ(On(3, 0, 0), (Steps{0, 8}));
    EXPECT_EQ(On(3, 0, 1), Steps{15}) << "the locked track stays";
    EXPECT_TRUE(TrackLocked(3, 0, 1));
    EXPECT_EQ(NameOf(3, 5), "Bank 5");
    // A high track of the long slot: every second step from 0 on makes half of them, so nothing
    // was cut short on the way.
    EXPECT_EQ(On(3, 5, 63).size(), StepPattern::kMaxNumberOfSteps / 2);
    // Slot 3 is in this range too, held back by its lock; the rest were not in the file.
    for (int slot = 1; slot < 24; ++slot)
    {
        if (slot == 5) continue;
        EXPECT_EQ(PatternAt(3, slot), before[slot]) << slot;
    }
    // Both slots share a single undo step, recorded for the engine, and not one step each.
    EXPECT_EQ(NewestUndo(), std::make_pair(std::string("Loaded pattern bank"), std::string("Engine")));
    EXPECT_EQ(UndoSteps(), 1);
    EXPECT_EQ(Hits(), (std::vector<Usage>{{"pattern-bank", -1}}));
    EXPECT_TRUE(SawComplete());
}

// Slots run from 0 to 23, so StepPattern24 is one past the end. With no slot left to fill, the job
// must still reach its end.
TEST_F(PatternLoads, ABankWithNothingToLoadCompletesWithoutUndoOrUsage)
{
    // Its only pattern is for a locked slot; the other names no slot.
    const std::string path =
        WriteRoot("Nothing.torvabank", "<StepPattern name=\"StepPattern1\" />\n<StepPattern name=\"StepPattern24\" />\n");
    PatternAt(0, 1)->Lock();
    StepPattern* before[24];
    for (int slot = 0; slot < 24; ++slot) before[slot] = PatternAt(0, slot);
    StartAudio();
    Forget();
    Load(path, 0, -1);
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(SawComplete());
    EXPECT_EQ(m_torva->Count(MT::e_setPattern), 0);
    for (int slot = 0; slot < 24; ++slot) EXPECT_EQ(PatternAt(0, slot), before[slot]) << slot;
    EXPECT_EQ(UndoSteps(), 0);
    EXPECT_TRUE(Hits().empty());
    EXPECT_TRUE(Alerts().empty());
}

// The second child carries a slot's name but is a Pad. It is passed over, while the slot beside it
// loads as usual.
TEST_F(PatternLoads, ABankChildOfAnotherKindLeavesItsSlotAsItWas)
{
    const std::string path = WriteRoot("Odd.torvabank", "<StepPattern name=\"StepPattern1\" />\n"
                                                        "<Pad name=\"StepPattern2\" />\n");
    // Step 5 is there so that a slot emptied by mistake could be told from one left alone.
    Put(0, 2, 0, {5});
    StepPattern* kept = PatternAt(0, 2);
    StartAudio();
    Load(path, 0, -1);
    // This one message belongs to slot 1, the valid child.
    ASSERT_TRUE(WaitForSynth(MT::e_setPattern, 1));
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(SawComplete());
    EXPECT_EQ(m_torva->Count(MT::e_setPattern), 1);
    EXPECT_EQ(PatternAt(0, 2), kept);
    EXPECT_EQ(On(0, 2, 0), Steps{5}) << "not emptied";
}

TEST_F(PatternLoads, TheOlderProductsBankReplacesTheSlotsItHoldsLockedOrNot)
{
    std::string body;
    for (int slot = 0; slot < 12; ++slot) body += VexoPatternXML(slot, "Old " + std::to_string(slot));
    const std::string path = WriteRoot("Old.V24", body);
    // One locked slot and one locked track, both among the first twelve that the file fills;
    // neither lock holds against it.
    PatternAt(4, 2)->Lock();
    Put(4, 7, 1, {15}, true);
    StepPattern* before[24];
    for (int slot = 0; slot < 24; ++slot) before[slot] = PatternAt(4, slot);
    StartAudio();
    Forget();
    Load(path, 4, -1);
    ASSERT_TRUE(WaitForSynth(MT::e_setPattern, 12));
    ASSERT_TRUE(Settle());
    for (int slot = 0; slot < 12; ++slot)
    {
        EXPECT_EQ(NameOf(4, slot), "Old " + std::to_string(slot));
        EXPECT_EQ(On(4, slot, 1), (Steps{2, 6})) << slot;
    }
    // The replaced pattern does not inherit the old track's lock.
    EXPECT_FALSE(TrackLocked(4, 7, 1));
    for (int slot = 12; slot < 24; ++slot) EXPECT_EQ(PatternAt(4, slot), before[slot]) << slot;
    EXPECT_EQ(m_torva->Count(MT::e_setPattern), 12);
    EXPECT_EQ(NewestUndo(), std::make_pair(std::string("Loaded pattern bank"), std::string("Engine")));
    EXPECT_EQ(UndoSteps(), 1);
    EXPECT_EQ(Hits(), (std::vector<Usage>{{"vexo.pattern-bank", -1}}));
    EXPECT_TRUE(SawComplete());
}

TEST_F(PatternLoads, FilesThatCannotBeReadShowTheirReasonAndChangeNothing)
{
    const std::string midi = PathOf("Broken.mid");
    // The header announces six bytes of data and the file ends after the first.
    TestTools::WriteBytes(midi, {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0});
    const std::string binary = PathOf("Binary.V24");
    // The length is given because the text contains a zero byte. Built from the plain literal, the
    // string would stop there with 5 bytes and not 7.
    TestTools::WriteText(binary, std::string("VEXO\x01\x00\x02", 7));
    // Each loader words its own reason. In the last row Pattern0 is valid and the element for
    // Pattern2 is not, yet nothing may be posted for slot 0 either: such a bank is loaded whole or
    // not at all.
    const struct
    {
        std::string path;
        std::string reason;
    } files[] = {
        {WriteRoot("Broken.torvapattern", "<Pad name=\"StepPattern\" />\n"),
         "File failed to load - corrupt / incorrect format?"},
        {midi, "Failed to load VScore from MIDI File on path " + midi + "\n"},
        {PathOf("Missing.torvapattern"), "File failed to load - corrupt / incorrect format?"},
        {WriteRoot("Broken.torvabank", "<StepPattern name=\"StepPattern0\">"),
         "Could not read file (possibly malformed xml?)"},
        {WriteRoot("Broken.V01", "<CPattern name=\"Pattern1\" />\n"), "Failed to restore vexo pattern from XML"},
        {binary, VexoFileImporter::kOpenError},
        {WriteRoot("Broken.V24", "<CPattern name=\"Pattern0\" />\n<CTrack name=\"Pattern2\" />\n"),
         "Failed to restore vexo pattern 2 from XML"},
    };
    // Set directly, since the audio is not running yet and no message is needed.
    m_torva->GetSongEditorDelegate()->SetActive(true);
    StepPattern* before[24];
    for (int slot = 0; slot < 24; ++slot) before[slot] = PatternAt(5, slot);
    StartAudio();
    Forget();
    for (const auto& file : files)
    {
        SCOPED_TRACE(file.path);
        const size_t alerts = Alerts().size();
        Load(file.path, 5, 4);
        ASSERT_TRUE(Settle());
        // ASSERT, because back() on an empty list is undefined.
        ASSERT_EQ(Alerts().size(), alerts + 1);
        // The heading gives the bare file name, even where the reason repeats the full path.
        EXPECT_EQ(Alerts().back(), "Failed to load " + fs::path(file.path).filename().string() +
                                       "\nThe reason for the failure was:\n" + file.reason);
    }
    EXPECT_EQ(m_torva->Count(MT::e_setPattern), 0);
    for (int slot = 0; slot < 24; ++slot) EXPECT_EQ(PatternAt(5, slot), before[slot]) << slot;
    EXPECT_EQ(UndoSteps(), 0);
    EXPECT_TRUE(Hits().empty());
    EXPECT_TRUE(Song().IsActive()) << "a failed load leaves the song playing";
    EXPECT_TRUE(SawComplete()) << "a failed load still ends its row";
}

// A bank load of a well-formed file of another kind changes nothing and says
// what the file is and what was wanted.
TEST_F(PatternLoads, ABankLoadOfAnotherKindOfFileSaysWhatTheFileIs)
{
    // The kind is told from the children of the root. "StepPattern" without a number marks a
    // single pattern, where a bank has numbered ones, and a root with no children is no kind at
    // all.
    const struct
    {
        std::string path;
        std::string reason;
    } files[] = {
        {WriteRoot("Kit.torvabank", "<Pad name=\"Pad0\" />\n<Pad name=\"Pad1\" />\n"),
         "This file holds a kit, not a pattern bank."},
        {WriteRoot("Pattern.torvabank", "<StepPattern name=\"StepPattern\" />\n"),
         "This file holds a pattern, not a pattern bank."},
        {WriteRoot("Empty.torvabank", ""), "This file holds nothing this instrument can load, not a pattern bank."},
        {WriteRoot("Kit.V24", "<CPad name=\"Pad0\" />\n"), "This file holds an older kit, not an older pattern bank."},
        {WriteRoot("Show.V24", "<CScene name=\"Scene0\" />\n"),
         "This file holds an older preset, not an older pattern bank."},
    };
    StepPattern* before[24];
    for (int slot = 0; slot < 24; ++slot) before[slot] = PatternAt(5, slot);
    StartAudio();
    Forget();
    for (const auto& file : files)
    {
        SCOPED_TRACE(file.path);
        const size_t alerts = Alerts().size();
        // The slot is -1, so what is asked for is a bank, and the message has to say so.
        Load(file.path, 5, -1);
        ASSERT_TRUE(Settle());
        ASSERT_EQ(Alerts().size(), alerts + 1);
        EXPECT_EQ(Alerts().back(), "Failed to load " + fs::path(file.path).filename().string() +
                                       "\nThe reason for the failure was:\n" + file.reason);
    }
    EXPECT_EQ(m_torva->Count(MT::e_setPattern), 0);
    for (int slot = 0; slot < 24; ++slot) EXPECT_EQ(PatternAt(5, slot), before[slot]) << slot;
    EXPECT_EQ(UndoSteps(), 0);
    EXPECT_TRUE(Hits().empty());
    EXPECT_TRUE(SawComplete()) << "a failed load still ends its row";
}

TEST_F(PatternLoads, AMIDILoadStoppedByTheNextLoadEndsWithoutAnAlert)
{
    // Long enough that the next load arrives while it is read.
    const std::string midi = PathOf("Long.mid");
    // 60000 notes come in groups of eight at the same time, one group every 30 ticks: 7500 groups,
    // 225000 ticks in all. Each note ends at the tick on which it starts.
    ASSERT_EQ(TestTools::Run({"/usr/bin/python3", "-c",
                              "import sys, mido\n"
                              "f = mido.MidiFile(type=0, ticks_per_beat=480)\n"
                              "t = mido.MidiTrack(); f.tracks.append(t)\n"
                              "for i in range(60000):\n"
                              "    t.append(mido.Message('note_on', channel=9, note=36 + i % 8, velocity=100,\n"
                              "                          time=0 if i % 8 else 30))\n"
                              "    t.append(mido.Message('note_off', channel=9, note=36 + i % 8, time=0))\n"
                              "f.save(sys.argv[1])\n",
                              midi}),
              0);
    const std::string next = SavedPattern("Next.torvapattern");
    StartAudio();
    Forget();
    Load(midi, 0, 1);
    // The first notice comes once the read is under way.
    ASSERT_TRUE(TickUntil([&] { return !m_editor.Progress().empty(); }));
    // Another slot than the first load's, so the two would give two separate messages if both went
    // through.
    Load(next, 0, 2);
    ASSERT_TRUE(WaitForSynth(MT::e_setPattern, 1));
    ASSERT_TRUE(Settle());
    // Two messages mean the MIDI load had already finished and nothing was stopped. That depends
    // on the speed of the machine, so the test is skipped and not failed.
    if (m_torva->Count(MT::e_setPattern) == 2) GTEST_SKIP() << "the MIDI file was read before the next load came";
    EXPECT_TRUE(Alerts().empty());
    // The stopped load leaves no usage hit, only the one that followed it.
    EXPECT_EQ(Hits(), (std::vector<Usage>{{"pattern", -1}}));
}

TEST_F(PatternLoads, LoadsIntoThePlayingPatternWhileTheTransportRuns)
{
    const std::string path = SavedPattern("Playing.torvapattern");
    // Done after the file was saved, so the file does not have these steps and they can survive
    // only through the lock.
    Put(0, 0, 2, {0, 1, 2, 3}, true);
    // Posted before the audio starts; the wait below ends once the transport has started.
    m_torva->GetMessagePort()->PostMessageToSynth(MT::e_togglePlayback, {}, {});
    StartAudio();
    ASSERT_TRUE(TickUntil([&] { return m_torva->GetTransportTimeInfo().IsPlaying(); }));
    Forget();
    for (int round = 1; round <= 5; ++round)
    {
        Load(path, 0, 0);
        // No pattern was set earlier in this test, so the running count equals the round.
        ASSERT_TRUE(WaitForSynth(MT::e_setPattern, round));
        ASSERT_TRUE(Settle());
    }
    // Five swaps of the pattern being played leave the same result as one would, with the locked
    // track carried over each time.
    EXPECT_EQ(On(0, 0, 0), (Steps{0, 4, 8, 12}));
    EXPECT_EQ(On(0, 0, 2), (Steps{0, 1, 2, 3}));
    EXPECT_TRUE(TrackLocked(0, 0, 2));
    EXPECT_EQ(Hits().size(), 5u);
    EXPECT_TRUE(Alerts().empty());
}

} // namespace
} // namespace AllocTest
