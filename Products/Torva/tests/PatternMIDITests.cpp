// Patterns to and from standard MIDI files, checked with files that mido
// reads and writes and with the written bytes themselves.
#include "KitTestSupport.h"

#include "Binding.h"
#include "BindingMap.h"
#include "Convertor.h"
#include "MIDIMap.h"
#include "MessageType.h"
#include "Options.h"
#include "OptionKeys.h"
#include "ScriptedDialogs.h"
#include "StderrCapture.h"
#include "StepPattern.h"
#include "SwingTemplate.h"
#include "ToolRunner.h"
#include "VRandom.h"
#include "VScore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

using VCtrl::ScriptedDialogs;
using VFoundation::MakeRef;
using VFoundation::SString;
using VFoundation::VObjectRef;
using VFoundation::VString;

namespace {

// One line per note and controller event, with absolute ticks; then the
// tempo and time signature.
const char* const kMidoDump = R"(
import sys, mido
f = mido.MidiFile(sys.argv[1])
out = ['tpb %d tracks %d' % (f.ticks_per_beat, len(f.tracks))]
for track in f.tracks:
    tick = 0
    for m in track:
        tick += m.time
        if m.type == 'note_on' and m.velocity > 0:
            out.append('on %d ch%d k%d v%d' % (tick, m.channel, m.note, m.velocity))
        elif m.type in ('note_on', 'note_off'):
            out.append('off %d ch%d k%d' % (tick, m.channel, m.note))
        elif m.type == 'control_change':
            out.append('cc %d ch%d %d=%d' % (tick, m.channel, m.control, m.value))
        elif m.type == 'set_tempo':
            out.append('tempo %d' % m.tempo)
        elif m.type == 'time_signature':
            out.append('timesig %d/%d' % (m.numerator, m.denominator))
open(sys.argv[2], 'w').write('\n'.join(out) + '\n')
)";

std::vector<std::string> MidoLines(const std::string& midi)
{
    const std::string out = midi + ".txt";
    EXPECT_EQ(TestTools::Run({"/usr/bin/python3", "-c", kMidoDump, midi, out}), 0);
    std::vector<std::string> lines;
    std::istringstream text(TestTools::ReadText(out));
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
}

// Keeps the matching lines in file order, so a result can be compared with a whole list. The
// prefix must match at position 0, and a space at its end counts: "on 60 " leaves out a line that
// begins with "on 600 ".
std::vector<std::string> Starting(const std::vector<std::string>& lines, const std::string& prefix)
{
    std::vector<std::string> found;
    for (const std::string& line : lines)
        if (line.rfind(prefix, 0) == 0) found.push_back(line);
    return found;
}

// Builds a type 1 file of 480 ticks a beat, which makes a sixteenth step 120 ticks. The body is
// Python that fills lists of (absolute tick, message) pairs and hands each list to track(), which
// sorts it and turns the ticks into deltas. Python's sort is stable, so a controller added before
// a note of the same tick is also written before it.
void WriteWithMido(const std::string& path, const std::string& body)
{
    const std::string script = "import sys, mido\n"
                               "f = mido.MidiFile(type=1, ticks_per_beat=480)\n"
                               "def track(events):\n"
                               "    t = mido.MidiTrack(); now = 0\n"
                               "    for at, m in sorted(events, key=lambda e: e[0]):\n"
                               "        t.append(m.copy(time=at - now)); now = at\n"
                               "    f.tracks.append(t)\n"
                               "def note(events, at, key, length, velocity=100):\n"
                               "    events.append((at, mido.Message('note_on', channel=9, note=key, velocity=velocity)))\n"
                               "    events.append((at + length, mido.Message('note_off', channel=9, note=key)))\n" +
                               body + "\nf.save(sys.argv[1])\n";
    // A failed ASSERT returns from this helper only, and the calling test still runs on to its
    // Load.
    ASSERT_EQ(TestTools::Run({"/usr/bin/python3", "-c", script, path}), 0);
}

// What the audio side does with a binding an export posts: adds it to the map.
struct BindingAdder : VMessaging::IMessageHandler
{
    explicit BindingAdder(BindingMap& map) : bindings(map) {}
    void HandleMessage(VMessaging::Message* message) override
    {
        // The port picks handlers by message class, so the type has to be tested here before the
        // values are read as a binding request.
        if (message->GetMessageType() != MessageType::e_bindToMIDICC) return;
        // Value 0 is the channel, value 1 the controller and value 2 the binding object. Holding
        // it in a VObjectRef keeps a reference for as long as the handler works with it.
        VObjectRef<Binding> binding(dynamic_cast<Binding*>(message->GetMessageValue(2).ValueAsObject()));
        bindings.AddMIDICCBinding(static_cast<unsigned>(message->GetMessageValue(0).ValueAsInt()),
                                  static_cast<unsigned>(message->GetMessageValue(1).ValueAsInt()), binding);
        ++added;
    }
    BindingMap& bindings;
    // Counts the requests that arrived, which lets a test tell one post from several for the same
    // graph.
    int added = 0;
};

// The engine, maps on a real port and a pattern of its slot 0.
struct Road
{
    // The engine index decides the MIDI channel of the exported notes: engine 0 writes ch0 and
    // engine 2 writes ch2 in mido's zero-based numbering.
    Road(unsigned engineIndex = 0)
        : engine(engineIndex, nullptr, nullptr), port(64), bindings(&port, 128, nullptr, nullptr), adder(bindings)
    {
        // The adder joins the synth side's handlers, so a binding that an export posts waits in
        // the port until ProcessSynthMessages runs in Save.
        port.RegisterHandler(VMessaging::TMessage<6, 3>::TheClass(), &adder, port.SynthHandlers());
        pattern = MakeRef<StepPattern>(&engine, 0);
        // Sixteen steps are one bar of 4/4. Tests that need later steps call AllocateSteps before
        // they ask On for them.
        pattern->AllocateAllTracks(16);
    }

    // Switches a step on and hands back the step itself, so a test can chain the graph value it
    // needs. The step must already exist, since the pointer from GetStep is used at once.
    Step& On(unsigned track, int step)
    {
        Step& s = *pattern->GetTrackPtr(track)->GetStep(step);
        s.SetStepOn();
        return s;
    }

    // Exports the pattern with the settings most tests share: 120 beats a minute, 4/4, no swing
    // and the plain tempo. It then empties the port, so a Load or a look at the bindings straight
    // after Save already finds what the export bound.
    bool Save(const std::string& path, double tempoMultiplier = 1.0, const SwingTemplate* swing = nullptr,
              double depth = 0.0, double tempo = 120.0, int numerator = 4, int denominator = 4)
    {
        const bool saved = StepPattern::SaveToMIDIFile(VString(path.c_str()), *pattern, &engine, tempo, numerator,
                                                       denominator, tempoMultiplier, swing, depth, &map, &bindings);
        port.ProcessSynthMessages(); // the audio side adds the bindings the export made
        return saved;
    }

    // Imports into a null reference and expects both a true result and the text "No errors". A
    // failed load is only recorded here, so callers assert that the returned reference is set
    // before they use it. Without bindings the importer can't tell which graph a controller
    // belongs to.
    VObjectRef<StepPattern> Load(const std::string& path, bool withBindings = true)
    {
        VObjectRef<StepPattern> loaded;
        SString error;
        EXPECT_TRUE(StepPattern::LoadFromMIDIFile(VString(path.c_str()), loaded, error, &map,
                                                  withBindings ? &bindings : nullptr))
            << error.CString();
        EXPECT_STREQ(error.CString(), "No errors");
        return loaded;
    }

    // C++ builds members in the order they are declared, whatever the initialiser list says. The
    // port must stay above the bindings, which take its address, and the bindings above the adder,
    // which takes a reference to them.
    Engine engine;
    MIDIMap map;
    BindingMap::Port port;
    BindingMap bindings;
    BindingAdder adder;
    VObjectRef<StepPattern> pattern;
};

TEST(PatternMIDI, WritesShiftSwingRepeatsTiesAndMutesAsMidoReadsThem)
{
    // Engine 2 puts the notes on ch2, which shows that the channel comes from the engine and isn't
    // fixed at 0.
    Road road(2);
    KitTest::AddLayer(*road.engine.GetPadPtr(1), 0).SetLayerPlaybackMode(Layer::Gated);
    road.On(0, 1).SetGraphStatus(Step::Volume, 0.5f);         // swung by 0.5 x 0.5 of a step
    road.On(0, 2).SetGraphStatus(Step::Shift, 0.75f);         // half a step late
    road.On(0, 4).SetGraphStatus(Step::Repeats, 0.5f);        // four repeats
    road.On(1, 8);                                            // tied on a gated pad
    // A tied step adds no note of its own but lengthens the one before. Step 8 gives 120 ticks and
    // step 9 half a step, 60 more, so the note runs from 960 to 1140.
    road.On(1, 9).SetTied();
    road.pattern->GetTrackPtr(1)->GetStep(9)->SetGraphStatus(Step::Duration, 0.5f);
    road.On(5, 0);
    // The muted track has a step that is on, yet no k41 line may appear in the expected list.
    road.pattern->GetTrackPtr(5)->SetMuteStatus(true);
    SwingTemplate swing;
    swing.SetNumberOfSteps(2);
    swing.SetStepValue(1, 0.5);

    const std::string path = TestTools::TempPath("written.mid");
    // A tempo of 100 gives 60,000,000 / 100 = 600000 microseconds a beat, the unit MIDI stores it
    // in.
    ASSERT_TRUE(road.Save(path, 1.0, &swing, 0.5, 100.0, 3, 4));
    const std::vector<std::string> lines = MidoLines(path);
    EXPECT_EQ(lines[0], "tpb 480 tracks 1");
    EXPECT_EQ(Starting(lines, "tempo"), std::vector<std::string>{"tempo 600000"});
    EXPECT_EQ(Starting(lines, "timesig"), std::vector<std::string>{"timesig 3/4"});
    // Step 1 starts at 120 and swings by 0.25 x 120 = 30 ticks, so at 150. Step 2 starts at 240
    // and its shift of 0.75 adds (2 x 0.75 - 1) x 120 = 60, so at 300. The four repeats of step 4
    // start 30 ticks apart, and each of the first three ends one tick before the next starts. A
    // volume of 0.5 is 63.5, written as 64.
    const std::vector<std::string> expected = {
        "on 150 ch2 k36 v64", "off 270 ch2 k36",  "on 300 ch2 k36 v127", "off 420 ch2 k36",  "on 480 ch2 k36 v127",
        "off 509 ch2 k36",    "on 510 ch2 k36 v127", "off 539 ch2 k36", "on 540 ch2 k36 v127", "off 569 ch2 k36",
        "on 570 ch2 k36 v127", "off 600 ch2 k36", "on 960 ch2 k37 v127", "off 1140 ch2 k37",
    };
    // Note starts and ends are gathered together, so the comparison also covers the order in which
    // they stand in the file.
    std::vector<std::string> notes;
    for (const std::string& line : lines)
        if (line.rfind("on ", 0) == 0 || line.rfind("off ", 0) == 0) notes.push_back(line);
    EXPECT_EQ(notes, expected);

    // A tempo multiplier moves starts, not lengths; a soloed track stands alone.
    road.pattern->GetTrackPtr(0)->SetSoloStatus(true);
    // No swing is passed this time, so step 1 starts at 120 / 2 = 60 and the shifted step 2 at 300
    // / 2 = 150. The first note keeps its length of 120 and would end at 180, past the next start
    // on the same key, so it is cut to 149.
    ASSERT_TRUE(road.Save(path, 2.0));
    const std::vector<std::string> faster = MidoLines(path);
    EXPECT_EQ(Starting(faster, "on 60 "), std::vector<std::string>{"on 60 ch2 k36 v64"});
    EXPECT_EQ(Starting(faster, "off 149 "), std::vector<std::string>{"off 149 ch2 k36"}); // ends before the next
    EXPECT_EQ(Starting(faster, "on 150 "), std::vector<std::string>{"on 150 ch2 k36 v127"});
    for (const std::string& line : faster) EXPECT_EQ(line.find("k37"), std::string::npos) << line;
}

TEST(PatternMIDI, NotesOfOneKeyNeverOverlapAndValuesRoundHalfAway)
{
    // The notes and controllers are added straight to a pattern, without a file, so lengths and
    // values can be read before they are rounded to ticks.
    VObjectRef<VMusic::VPattern> events = MakeRef<VMusic::VPattern>();
    StepPattern::AddNoteToPattern(*events, 36, 1.0f, 0.0, 1.0);
    StepPattern::AddNoteToPattern(*events, 37, 1.0f, 0.0, 1.0);
    // This note starts inside the first one, which has the same key and would run until beat 1.
    // Adding it has to shorten the earlier note and must leave key 37 alone.
    StepPattern::AddNoteToPattern(*events, 36, 0.5f, 0.5, 0.25);
    StepPattern::AddCCToPattern(*events, 3, 0.5f, 0.25);
    StepPattern::AddCCToPattern(*events, 3, 1.5f, 0.25); // held to 1
    const auto& notes = events->Notes();
    // Controllers live in the same list as notes. The list keeps the order of adding, not of time:
    // both controllers at 0.25 come after the note at 0.5.
    ASSERT_EQ(notes.Count(), 5u);
    EXPECT_LT(notes.ObjectPtrAtIndex(0)->timeTag + notes.ObjectPtrAtIndex(0)->duration, 0.5);
    // The earlier note gives up less than two ticks of its half beat, so the gap that separates
    // the notes stays tiny.
    EXPECT_GT(notes.ObjectPtrAtIndex(0)->duration, 0.5 - 2.0 / 480.0);
    EXPECT_EQ(notes.ObjectPtrAtIndex(1)->duration, 1.0); // another key
    // 0.5 x 127 is 63.5, which rounds away from zero to 64. The controller below rounds in the
    // same way.
    EXPECT_EQ(notes.ObjectPtrAtIndex(2)->velocity, 64.0f);
    EXPECT_EQ(notes.ObjectPtrAtIndex(3)->GetValue(), 64.0);
    EXPECT_EQ(notes.ObjectPtrAtIndex(4)->GetValue(), 127.0);
    EXPECT_EQ(notes.ObjectPtrAtIndex(4)->GetController(), 3);
}

TEST(PatternMIDI, ExportLengthIsTheLeastCommonMultipleUpToTheCap)
{
    // One row holds the pattern's own length, the track lengths that differ from it, the expected
    // number of steps and whether the cap took over.
    struct Case
    {
        unsigned n;
        std::vector<unsigned> shorter;
        uint64_t steps;
        bool capped;
    } cases[] = {
        {16, {}, 16, false},       {16, {3}, 48, false},           {16, {3, 5, 7}, 1680, false},
        {16, {8, 4}, 16, false},   {16, {0, 3}, 48, false},        {1024, {1021, 1019}, 1024, true},
        {256, {255, 5}, 65280, false}, {512, {255}, 512, true}, {1024, {1023, 1021, 1019, 1013, 1009}, 1024, true},
    };
    // A length of 0 is passed over, so {0, 3} gives the same 48 as {3}. With 256, 255 and 5 the
    // result is 256 x 255 = 65280, as 5 already divides 255, and it still passes. With 512 and 255
    // it would be 130560, which is over the cap, so the pattern's own 512 comes back with the flag
    // set.
    for (const Case& c : cases)
    {
        bool capped = false;
        EXPECT_EQ(StepPattern::ComputeExportLength(c.n, c.shorter, capped), c.steps) << c.n;
        EXPECT_EQ(capped, c.capped) << c.n;
    }

    Road road;
    for (unsigned t = 0; t < 3; ++t)
    {
        road.On(t, 0);
        // The tracks get lengths 3, 5 and 7 in a pattern of 16 steps, so all of them line up again
        // only after 16 x 3 x 5 x 7 = 1680 steps.
        road.pattern->GetTrackPtr(t)->SetTrackLength(3 + 2 * t);
    }
    const std::string path = TestTools::TempPath("lcm.mid");
    ASSERT_TRUE(road.Save(path));
    const std::vector<std::string> lines = MidoLines(path);
    EXPECT_EQ(Starting(lines, "on ").size(), 560u + 336u + 240u); // 1680 steps / 3, 5 and 7
    EXPECT_EQ(Starting(lines, "on 201240 ch0 k36").size(), 1u); // step 1677 = 559 x 3
    EXPECT_EQ(Starting(lines, "on 200760 ch0 k38").size(), 1u); // step 1673 = 239 x 7

    // Lengths that meet only past the cap: the pattern's own steps, with a warning.
    Road big;
    // 1024, 1021 and 1019 share no factor, so their common multiple is over a thousand million
    // steps and the export falls back to 1024.
    big.pattern->AllocateSteps(1024);
    big.On(0, 0);
    big.pattern->GetTrackPtr(0)->SetTrackLength(1021);
    big.pattern->GetTrackPtr(1)->SetTrackLength(1019);
    // The capture must exist before Save, as the warning is written to stderr during the export.
    TorvaTest::StderrCapture capture;
    ASSERT_TRUE(big.Save(path));
    EXPECT_NE(capture.Finish().find("Warning"), std::string::npos);
    // Within 1024 steps the track of 1021 steps begins a second round, so its first step sounds
    // again at 1021 x 120 = 122520.
    EXPECT_EQ(Starting(MidoLines(path), "on "), (std::vector<std::string>{"on 0 ch0 k36 v127", "on 122520 ch0 k36 v127"}));
}

TEST(PatternMIDI, RoundTripKeepsEveryNotesMomentAndVelocity)
{
    Road road;
    road.pattern->AllocateSteps(32);
    const float shifts[] = {0.5f, 0.3f, 0.75f, 0.9f, 0.1f, 0.6f, 0.25f, 0.45f, 1.0f, 0.0f};
    const float velocities[] = {1.0f, 0.5f, 0.33f, 0.8f, 0.05f, 0.66f};
    struct Moment
    {
        double at;
        float velocity;
    };
    std::vector<Moment> expected[6];
    for (unsigned t = 0; t < 6; ++t)
        for (int k = 0; k < 10; ++k)
        {
            // The used steps are three apart. A shift moves a note by at most one step either way,
            // so even a shift of 1 followed by a shift of 0 leaves a full step between the starts
            // and no note has to be shortened.
            const int step = 1 + 3 * k;
            // Different strides through the two tables give each track its own mix of shifts and
            // velocities.
            const float shift = shifts[(k + t) % 10], velocity = velocities[(k * 7 + t) % 6];
            Step& s = road.On(t, step);
            s.SetGraphStatus(Step::Shift, shift);
            s.SetGraphStatus(Step::Volume, velocity);
            // A graph shift of 0.5 is on time, 0 a step early and 1 a step late, hence step + 2 x
            // shift - 1. For step 4 and shift 0.75 that is 4.5.
            expected[t].push_back({step + 2.0 * shift - 1.0, velocity});
        }
    const std::string path = TestTools::TempPath("round.mid");
    ASSERT_TRUE(road.Save(path));
    VObjectRef<StepPattern> back = road.Load(path);
    ASSERT_TRUE(back);
    EXPECT_STREQ(back->GetNameOfPattern().CString(), "round");
    EXPECT_EQ(back->GetNumberOfSteps(), 32u);
    for (unsigned t = 0; t < 6; ++t)
    {
        // Moments are compared instead of step numbers, because one moment has several spellings:
        // step 4 with shift 1 and step 5 with shift 0.5 both sound at 5.
        std::vector<Moment> found;
        const Track& track = *back->GetTrackPtr(t);
        for (unsigned b = 0; b < track.GetNumberOfSteps(); ++b)
        {
            const Step& s = *track.GetStep(static_cast<int>(b));
            if (s.IsStepOn())
                found.push_back({b + 2.0 * s.GetGraphStatus(Step::Shift) - 1.0, s.GetGraphStatus(Step::Volume)});
        }
        ASSERT_EQ(found.size(), expected[t].size()) << "track " << t;
        for (size_t i = 0; i < found.size(); ++i)
        {
            // A tick is 1/120 of a step and a MIDI velocity 1/127 of the range, so a value may
            // move by no more than one unit of the file.
            EXPECT_NEAR(found[i].at, expected[t][i].at, 1.0 / 120.0) << "track " << t << " note " << i;
            EXPECT_NEAR(found[i].velocity, expected[t][i].velocity, 1.0 / 127.0) << "track " << t << " note " << i;
        }
    }
}

// Empty bars after the last note and runs of notes on neighbouring steps:
// the pattern comes back as long as it was, each note on its own step.
TEST(PatternMIDI, RoundTripKeepsTheLengthAndEachNotesStep)
{
    struct Note
    {
        unsigned track;
        int step;
        float shift;
    };
    // No shift here moves a note by more than half a step, so the nearest step is still its own.
    // The tightest case is step 1 with 0.25, which sounds at exactly 0.5 and has to round up to 1.
    // Track 3 has neighbours on both sides of the bar line at step 16.
    const Note notes[] = {{0, 4, 0.5f}, {0, 5, 0.5f}, {0, 6, 0.5f}, {1, 8, 0.3f}, {1, 9, 0.7f}, {1, 10, 0.5f},
                          {2, 0, 0.5f}, {2, 1, 0.25f}, {2, 2, 0.7f}, {3, 15, 0.5f}, {3, 16, 0.5f}};
    // The last note is on step 16, so none of these lengths follows from the notes. 24 is a bar
    // and a half and shows that the length isn't rounded up to whole bars.
    for (const int length : {48, 24, 64})
    {
        Road road;
        road.pattern->AllocateSteps(static_cast<unsigned>(length));
        for (const Note& n : notes) road.On(n.track, n.step).SetGraphStatus(Step::Shift, n.shift);
        const std::string path = TestTools::TempPath("steps" + std::to_string(length) + ".mid");
        ASSERT_TRUE(road.Save(path));

        // mido sees the track end where the pattern does (120 ticks a step).
        const std::string out = path + ".end";
        // The sum of the delta times of a track is the tick of its last event. The end-of-track
        // event is what carries the empty steps after the last note.
        ASSERT_EQ(TestTools::Run({"/usr/bin/python3", "-c",
                                  "import sys, mido\n"
                                  "f = mido.MidiFile(sys.argv[1])\n"
                                  "t = f.tracks[-1]\n"
                                  "open(sys.argv[2], 'w').write('%d %s' % (sum(m.time for m in t), t[-1].type))\n",
                                  path, out}),
                  0);
        EXPECT_EQ(TestTools::ReadText(out), std::to_string(length * 120) + " end_of_track");

        VObjectRef<StepPattern> back = road.Load(path);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->GetNumberOfSteps(), static_cast<unsigned>(length));
        for (unsigned t = 0; t < 4; ++t)
        {
            const Track& track = *back->GetTrackPtr(t);
            for (unsigned b = 0; b < track.GetNumberOfSteps(); ++b)
            {
                const Step& s = *track.GetStep(static_cast<int>(b));
                const Note* expected = nullptr;
                // Looks up whether the table has a note for this track and step. The pointer stays
                // null for a step that must be off, so stray notes fail as well as lost ones.
                for (const Note& n : notes)
                    if (n.track == t && n.step == static_cast<int>(b)) expected = &n;
                EXPECT_EQ(s.IsStepOn(), expected != nullptr) << length << " steps, track " << t << " step " << b;
                if (expected && s.IsStepOn())
                {
                    EXPECT_NEAR(s.GetGraphStatus(Step::Shift), expected->shift, 1.0 / 120.0)
                        << length << " steps, track " << t << " step " << b;
                }
            }
        }
    }
}

TEST(PatternMIDI, ReadsMidoFilesOffTheGridAsTheRulesSay)
{
    const std::string path = TestTools::TempPath("Imported Groove.mid");
    // Keys count up from 36 for track 0, so 41 is track 5 and 20 has no track. The last drum note
    // in reach is at 1200, step 10, which makes one bar of 16 steps. The one at 144000 would be
    // step 1200; it is dropped and doesn't lengthen the pattern.
    WriteWithMido(path, R"(
conductor = [(0, mido.MetaMessage('set_tempo', tempo=500000))]
track(conductor)
drums = []
note(drums, 480, 36, 60)            # step 4, on time
note(drums, 490, 36, 60, 50)        # rounds to step 4 as well, a bit late
for i in range(4):                  # four at once on step 8: three fit
    note(drums, 960, 37, 30)
note(drums, 0, 38, 300)             # 2.5 sixteenths
note(drums, 0, 39, 180)             # 1.5 sixteenths
note(drums, 0, 40, 60)              # half a sixteenth
note(drums, 240, 20, 60)            # no pad for this key
note(drums, 144000, 36, 60)         # past step 1023
note(drums, 1200, 41, 60)
track(drums)
other = []
note(other, 1440, 36, 60)           # the less populous part is not read
track(other)
)");
    Road road;
    VObjectRef<StepPattern> p = road.Load(path);
    ASSERT_TRUE(p);
    EXPECT_STREQ(p->GetNameOfPattern().CString(), "Imported Groove");
    EXPECT_EQ(p->GetNumberOfSteps(), 16u);
    // Searches past the pattern's 16 steps on purpose, to catch a note stored outside its length.
    // GetStep can give null there, so the pointer is tested first.
    auto on = [&](unsigned track) {
        std::vector<int> steps;
        for (int b = 0; b < 1024; ++b)
            if (const Step* s = p->GetTrackPtr(track)->GetStep(b); s && s->IsStepOn()) steps.push_back(b);
        return steps;
    };
    auto shift = [&](unsigned track, int step) { return p->GetTrackPtr(track)->GetStep(step)->GetGraphStatus(Step::Shift); };

    // Both notes of step 4 stay, on neighbouring steps, each at its own
    // moment: the on-time one keeps step 4, the late one slides on.
    EXPECT_EQ(on(0), (std::vector<int>{4, 5}));
    EXPECT_NEAR(4 + 2.0 * shift(0, 4) - 1.0, 4.0, 1e-3);
    // The late note sounds 10 ticks after step 4, at about 4.083. From step 5 that takes a shift
    // of about 0.042, almost a whole step early.
    EXPECT_NEAR(5 + 2.0 * shift(0, 5) - 1.0, 4.0 + 10.0 / 120.0, 1e-3);
    EXPECT_NEAR(p->GetTrackPtr(0)->GetStep(5)->GetGraphStatus(Step::Volume), 50.0f / 127.0f, 1e-6);
    // Three of four simultaneous notes fit around step 8; all sound at step 8.
    EXPECT_EQ(on(1), (std::vector<int>{7, 8, 9}));
    // One moment can be reached from three steps: step 7 with shift 1, step 8 with 0.5 and step 9
    // with 0. A fourth note has no step left and is dropped.
    for (int b : {7, 8, 9}) EXPECT_NEAR(b + 2.0 * shift(1, b) - 1.0, 8.0, 1e-3) << b;
    // Long notes become tied chains.
    EXPECT_EQ(on(2), (std::vector<int>{0, 1, 2}));
    const Track& tied = *p->GetTrackPtr(2);
    EXPECT_FALSE(tied.GetStep(0)->IsTiedToPrevious());
    // 300 ticks are 2.5 steps, so the chain is a first step, a full tied step and a tied half. The
    // first must not be tied, or it would have no note to start.
    EXPECT_TRUE(tied.GetStep(1)->IsTiedToPrevious() && tied.GetStep(2)->IsTiedToPrevious());
    EXPECT_FLOAT_EQ(tied.GetStep(1)->GetGraphStatus(Step::Duration), 1.0f);
    EXPECT_FLOAT_EQ(tied.GetStep(2)->GetGraphStatus(Step::Duration), 0.5f);
    EXPECT_EQ(on(3), std::vector<int>{0});
    // 180 ticks are 1.5 steps, which isn't long enough for a chain: the note stays on one step
    // with its duration held to 1.
    EXPECT_FLOAT_EQ(p->GetTrackPtr(3)->GetStep(0)->GetGraphStatus(Step::Duration), 1.0f);
    EXPECT_EQ(on(4), std::vector<int>{0});
    EXPECT_FLOAT_EQ(p->GetTrackPtr(4)->GetStep(0)->GetGraphStatus(Step::Duration), 0.5f);
    EXPECT_EQ(on(5), std::vector<int>{10});
    for (unsigned t = 6; t < 64; ++t) EXPECT_TRUE(on(t).empty()) << t;
}

TEST(PatternMIDI, ControllersFollowTheirNoteToTheStepItSlidesTo)
{
    // A binding of controller 1 to track 3's pan, as an export makes it.
    Road road;
    road.On(3, 0).SetGraphStatus(Step::Pan, 0.25f);
    // The export is run only for its side effect: it binds channel 0, controller 1 to the pan of
    // track 3, and Save delivers that binding to the map the import below reads.
    ASSERT_TRUE(road.Save(TestTools::TempPath("binding.mid")));
    const std::string path = TestTools::TempPath("Sliding Controllers.mid");
    WriteWithMido(path, R"(
drums = []
def cc(at, value):
    drums.append((at, mido.Message('control_change', channel=0, control=1, value=value)))
cc(480, 20)
note(drums, 480, 39, 60)            # step 4, on time
cc(490, 100)
note(drums, 490, 39, 60)            # rounds to step 4 too, slides to step 5
cc(960, 60)
note(drums, 960, 39, 60)            # step 8
cc(1200, 90)                        # step 10, no note: stays there
track(drums)
)");
    VObjectRef<StepPattern> p = road.Load(path);
    ASSERT_TRUE(p);
    const Track& track = *p->GetTrackPtr(3);
    // The value 100 has to arrive on step 5 with the note that slid there. If controllers were
    // placed by time alone, it would land on step 4 and overwrite the 20.
    for (const auto& [step, value] : std::vector<std::pair<int, int>>{{4, 20}, {5, 100}, {8, 60}, {10, 90}})
        EXPECT_NEAR(track.GetStep(step)->GetGraphStatus(Step::Pan), value / 127.0f, 1e-6) << step;
    // A step with neither a note nor a controller keeps the middle value of 0.5 and doesn't take
    // over the 60 from step 8.
    EXPECT_FLOAT_EQ(track.GetStep(9)->GetGraphStatus(Step::Pan), 0.5f);
}

TEST(PatternMIDI, ALastNoteOnABarLineClosesThePreviousBar)
{
    const std::string path = TestTools::TempPath("barline.mid");
    // Tick 3840 is step 32, the first moment of the third bar. A note there would otherwise add a
    // bar that holds nothing else.
    WriteWithMido(path, "d = []\nnote(d, 0, 36, 60)\nnote(d, 3840, 37, 60)\ntrack(d)\n");
    Road road;
    VObjectRef<StepPattern> p = road.Load(path);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->GetNumberOfSteps(), 32u);
    // Step 31 with shift 1 sounds at 31 + 2 - 1 = 32, so the note keeps its moment although its
    // step is in the second bar.
    const Step& last = *p->GetTrackPtr(1)->GetStep(31);
    EXPECT_TRUE(last.IsStepOn());
    EXPECT_FLOAT_EQ(last.GetGraphStatus(Step::Shift), 1.0f);
}

// Every velocity comes back as itself through import, playback and export,
// and a note on the last sixteenth of 64 bars loads.
TEST(PatternMIDI, EveryVelocityAndTheLastSixteenthOf64BarsComeBack)
{
    const std::string path = TestTools::TempPath("velocities.mid");
    // The notes are eight steps apart, so velocity 127 is on step 126 x 8 = 1008. The extra note
    // on key 37 takes step 1023, the last of 64 bars of 16 steps.
    WriteWithMido(path, "d = []\n"
                        "for v in range(1, 128): note(d, (v - 1) * 8 * 120, 36, 60, v)\n"
                        "note(d, 1023 * 120, 37, 60, 127)\n"
                        "track(d)\n");
    Road road;
    VObjectRef<StepPattern> p = road.Load(path);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->GetNumberOfSteps(), 1024u);
    for (int v = 1; v <= 127; ++v)
    {
        const Step& s = *p->GetTrackPtr(0)->GetStep((v - 1) * 8);
        ASSERT_TRUE(s.IsStepOn()) << v;
        EXPECT_EQ(Convertor::ConvertNormalisedValueToVelocity(s.GetGraphStatus(Step::Volume)), static_cast<unsigned>(v))
            << "as the step plays it";
    }
    EXPECT_TRUE(p->GetTrackPtr(1)->GetStep(1023)->IsStepOn()) << "the last sixteenth";

    // The imported pattern replaces the fixture's own, so Save writes the values the import
    // stored.
    road.pattern = p;
    const std::string back = TestTools::TempPath("velocities-back.mid");
    ASSERT_TRUE(road.Save(back));
    const std::vector<std::string> notes = Starting(MidoLines(back), "on ");
    std::vector<int> velocities;
    for (const std::string& line : notes)
        if (line.find(" k36 ") != std::string::npos)
            velocities.push_back(std::stoi(line.substr(line.rfind('v') + 1)));
    ASSERT_EQ(velocities.size(), 127u);
    for (int v = 1; v <= 127; ++v) EXPECT_EQ(velocities[static_cast<size_t>(v - 1)], v);
}

// The controller changes of the first track chunk, parsed from the bytes.
struct ByteEvents
{
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> events; // tick, bytes
    std::vector<uint8_t> header;
};

// Returns every event up to the end of the track, each with its absolute tick. Meta events are
// stored as 0xFF, type and payload, without their length bytes, so expected values leave those out
// too. Input of fewer than 22 bytes, the file header of 14 and the track header of 8, gives an
// empty result.
ByteEvents ParseBytes(const std::vector<uint8_t>& bytes)
{
    ByteEvents parsed;
    if (bytes.size() < 22) return parsed;
    parsed.header.assign(bytes.begin(), bytes.begin() + 14);
    size_t p = 22; // past "MTrk" and its length
    uint32_t tick = 0;
    uint8_t running = 0;
    // Reads a number of seven bits a byte, highest first; a set top bit says another byte follows.
    // 480 is stored as 0x83 0x60: 3 x 128 + 96.
    auto varLength = [&] {
        uint32_t value = 0;
        while (p < bytes.size())
        {
            const uint8_t b = bytes[p++];
            value = (value << 7) | (b & 0x7F);
            if (!(b & 0x80)) break;
        }
        return value;
    };
    while (p < bytes.size())
    {
        tick += varLength();
        if (bytes[p] == 0xFF)
        {
            const uint8_t type = bytes[p + 1];
            p += 2;
            const uint32_t length = varLength();
            std::vector<uint8_t> meta = {0xFF, type};
            meta.insert(meta.end(), bytes.begin() + static_cast<std::ptrdiff_t>(p),
                        bytes.begin() + static_cast<std::ptrdiff_t>(p + length));
            parsed.events.emplace_back(tick, meta);
            p += length;
            if (type == 0x2F) break;
            continue;
        }
        // A byte below 0x80 where a status is expected means the last status still holds, which
        // MIDI calls running status. The two bytes read next are right for notes and controllers,
        // which both have two data bytes.
        if (bytes[p] & 0x80) running = bytes[p++];
        parsed.events.push_back({tick, {running, bytes[p], bytes[p + 1]}});
        p += 2;
    }
    return parsed;
}

TEST(PatternMIDI, GraphsBecomeControllersOnNewBindingsAndComeBack)
{
    Road road;
    road.On(3, 0).SetGraphStatus(Step::Pan, 0.25f);
    road.On(3, 4).SetGraphStatus(Step::Pan, 0.75f);
    const std::string path = TestTools::TempPath("graphs.mid");
    ASSERT_TRUE(road.Save(path));

    // Two steps carry pan values, but they belong to one graph of one track and share a binding.
    EXPECT_EQ(road.adder.added, 1) << "the new binding went to the audio side, once";
    // 99 is neither expected value, so a call that left the variables alone would show up below.
    unsigned channel = 99, controller = 99;
    ASSERT_TRUE(road.bindings.GetGraphBinding(0, 0, 3, Step::Pan, channel, controller));
    EXPECT_EQ(channel, 0u);
    EXPECT_EQ(controller, 1u);
    auto made = road.bindings.GetCCBindingsWithMessageType(MessageType::e_setInstoMIDIGraphValue, 0, 1);
    ASSERT_EQ(made.size(), 1u);
    // The path shown to the user counts from 1, while the message indices checked below count from
    // 0.
    EXPECT_STREQ(made[0]->GetPath().CString(), "Engine 1 | Pattern 1 | Track 4");
    EXPECT_EQ(made[0]->GetName().CString(), Step::ToString(Step::Pan));
    const VMessaging::Message* message = made[0]->GetMessagePrototype();
    ASSERT_NE(message, nullptr);
    EXPECT_EQ((std::vector<int>{message->GetMessageIndex(0), message->GetMessageIndex(1), message->GetMessageIndex(2),
                                message->GetMessageIndex(3), message->GetMessageIndex(4)}),
              (std::vector<int>{0, 3, -1, 0, 3}));
    EXPECT_EQ(made[0]->GetStuffer(), &Binding::StuffToValue0);
    EXPECT_EQ(made[0]->GetGetter(), &Binding::GetValueFromValue0);
    EXPECT_EQ(made[0]->GetMin(), 0.0f);
    EXPECT_EQ(made[0]->GetMax(), 1.0f);

    // The bytes: header, tempo, time signature and name, then the controllers
    // just before their notes and the loop-back value after the last start.
    const ByteEvents parsed = ParseBytes(TestTools::ReadBytes(path));
    // Format 1, one track, and 0x01E0 = 480 ticks a beat.
    EXPECT_EQ(parsed.header, (std::vector<uint8_t>{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 1, 0x01, 0xE0}));
    std::vector<std::vector<uint8_t>> metas;
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> controllers;
    for (const auto& [tick, bytes] : parsed.events)
    {
        if (bytes[0] == 0xFF) metas.push_back(bytes);
        if ((bytes[0] & 0xF0) == 0xB0) controllers.emplace_back(tick, bytes);
    }
    ASSERT_GE(metas.size(), 4u);
    EXPECT_EQ(metas[0], (std::vector<uint8_t>{0xFF, 0x51, 0x07, 0xA1, 0x20})); // 500000 us a beat
    // The denominator is stored as a power of two, so 4/4 is written as 4 and 2.
    EXPECT_EQ(metas[1], (std::vector<uint8_t>{0xFF, 0x58, 4, 2, 24, 8}));
    const std::vector<uint8_t> name = {0xFF, 0x03, 'P', 'a', 't', 't', 'e', 'r', 'n', ' ', '1'};
    EXPECT_NE(std::find(metas.begin(), metas.end(), name), metas.end());
    // 0.25 x 127 = 31.75 is written as 32 and 0.75 x 127 = 95.25 as 95. The third event puts back
    // the value of the first step, so a looping player starts again with the right pan. It comes
    // at 599, one tick before the full step from 480 has passed.
    EXPECT_EQ(controllers, (std::vector<std::pair<uint32_t, std::vector<uint8_t>>>{
                               {0, {0xB0, 1, 32}}, {480, {0xB0, 1, 95}}, {599, {0xB0, 1, 32}}}));

    VObjectRef<StepPattern> back = road.Load(path);
    ASSERT_TRUE(back);
    EXPECT_NEAR(back->GetTrackPtr(3)->GetStep(0)->GetGraphStatus(Step::Pan), 32.0f / 127.0f, 1e-6);
    EXPECT_NEAR(back->GetTrackPtr(3)->GetStep(4)->GetGraphStatus(Step::Pan), 95.0f / 127.0f, 1e-6);
    VObjectRef<StepPattern> plain = road.Load(path, false);
    // The same file without bindings still loads, but its controllers have no target and pan stays
    // at 0.5.
    EXPECT_FLOAT_EQ(plain->GetTrackPtr(3)->GetStep(4)->GetGraphStatus(Step::Pan), 0.5f);

    // With "AutoMIDICC" off a graph without a binding stays out.
    ASSERT_TRUE(Options::WriteBoolean(SString(OptionKeys::kOptionKeyPatternAutoAssignMIDICC), false));
    // A new Road has no bindings yet. The first one already has pan bound and would still export
    // it with the option off.
    Road off;
    off.On(3, 0).SetGraphStatus(Step::Pan, 0.25f);
    ASSERT_TRUE(off.Save(path));
    EXPECT_TRUE(Starting(MidoLines(path), "cc").empty());
    EXPECT_FALSE(off.bindings.GetGraphBinding(0, 0, 3, Step::Pan, channel, controller));
    // The option outlives this test's objects, so it is put back for the tests that count on
    // automatic bindings.
    Options::WriteBoolean(SString(OptionKeys::kOptionKeyPatternAutoAssignMIDICC), true);
}

TEST(PatternMIDI, WithEveryControllerBoundTheAlertComesOnceAndTheNotesStay)
{
    Road road;
    for (unsigned cc = 1; cc <= 127; ++cc)
    {
        // Controllers 7 and 10 stay unbound, like 0, and GetFreeCCIndex still reports that nothing
        // is free, so none of the three is ever offered.
        if (cc == 7 || cc == 10) continue;
        VObjectRef<Binding> binding = Binding::NewTyped();
        binding->SetName(std::to_string(cc).c_str()); // each its own, or the map keeps one
        road.bindings.AddMIDICCBinding(0, cc, binding);
    }
    EXPECT_EQ(road.bindings.GetFreeCCIndex(0), BindingMap::kNoFreeController);
    EXPECT_EQ(road.bindings.GetFreeCCIndex(1), 1u);
    // Three graphs on two tracks need a binding, so an alert raised for each of them would make
    // the count below 3.
    road.On(0, 0).SetGraphStatus(Step::Pan, 0.1f);
    road.On(1, 2).SetGraphStatus(Step::FilterCutoff, 0.2f);
    road.On(1, 6).SetGraphStatus(Step::Pan, 0.9f);
    // The scripted dialogs must be in place before Save, so that the alert is recorded and can be
    // counted.
    ScriptedDialogs dialogs;
    const std::string path = TestTools::TempPath("full.mid");
    ASSERT_TRUE(road.Save(path));
    const auto alerts = dialogs.Calls(ScriptedDialogs::Kind::Alert);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].text, "Some graphs could not be assigned to MIDI CC's, because all 128 available slots have "
                              "been used. These graphs have not been exported");
    const std::vector<std::string> lines = MidoLines(path);
    EXPECT_EQ(Starting(lines, "on ").size(), 3u);
    // Channel 1 still has free controllers, but the export doesn't move over to it; the graphs are
    // left out.
    EXPECT_TRUE(Starting(lines, "cc").empty());
}

TEST(PatternMIDI, AFixedSeedGivesTheSameFileForProbableSteps)
{
    Road road;
    road.pattern->AllocateSteps(64);
    for (int b = 0; b < 64; ++b) road.On(0, b).SetGraphStatus(Step::Probability, 0.5f);
    const std::string first = TestTools::TempPath("p1.mid"), second = TestTools::TempPath("p2.mid");
    // Chance is drawn while the file is written, so the base seed has to be fixed again before
    // each Save to start both from the same point.
    VFoundation::VSeedSource::FixBaseSeed(1234);
    ASSERT_TRUE(road.Save(first));
    VFoundation::VSeedSource::FixBaseSeed(1234);
    ASSERT_TRUE(road.Save(second));
    // Random numbers follow the clock again for the tests that come after.
    VFoundation::VSeedSource::UseClock();
    EXPECT_EQ(TestTools::ReadBytes(first), TestTools::ReadBytes(second));
    const size_t notes = Starting(MidoLines(first), "on ").size();
    // With 64 steps at one half, 32 notes are expected with a standard deviation of 4. The bounds
    // are six deviations away, so they only catch chances that are ignored or always lost.
    EXPECT_GT(notes, 8u);
    EXPECT_LT(notes, 56u);
}

TEST(PatternMIDI, FailuresSayWhyAndLeaveTheReferenceAlone)
{
    Road road;
    const std::string garbage = TestTools::TempPath("garbage.mid");
    TestTools::WriteText(garbage, "not a MIDI file at all");
    const std::string missing = TestTools::TempPath("missing.mid");
    for (const std::string& path : {garbage, missing})
    {
        // The reference holds a pattern before the call, so the test can tell an untouched
        // reference from one that was cleared or replaced.
        VObjectRef<StepPattern> kept = MakeRef<StepPattern>();
        StepPattern* before = kept.get();
        SString error;
        EXPECT_FALSE(StepPattern::LoadFromMIDIFile(VString(path.c_str()), kept, error, &road.map, nullptr));
        EXPECT_EQ(kept.get(), before);
        // Unreadable content and a missing file give the same text, which ends with a line break.
        EXPECT_EQ(error.StdString(), "Failed to load VScore from MIDI File on path " + path + "\n");
    }

    // A file without notes reads as an empty pattern of 1024 steps.
    const std::string empty = TestTools::TempPath("empty.mid");
    WriteWithMido(empty, "track([(0, mido.MetaMessage('set_tempo', tempo=500000))])\n");
    VObjectRef<StepPattern> p = road.Load(empty);
    ASSERT_TRUE(p);
    // With no last note to measure, the import uses the full 1024 steps and still counts as a
    // success.
    EXPECT_EQ(p->GetNumberOfSteps(), 1024u);
    EXPECT_TRUE(p->IsEmpty(false));

    road.On(0, 0);
    // The folders of the path don't exist and Save doesn't create them; the failure comes back as
    // false.
    EXPECT_FALSE(road.Save(TestTools::TempPath("no/such/folder/x.mid")));
}

} // namespace
