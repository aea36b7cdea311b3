/*
 * Tests how VMidiFile reads and writes Standard MIDI Files, and the key names, frequencies and
 * message texts of VMIDIConvert. Results are checked against exact bytes, against the mido library
 * for Python, which writes files for the reader and dumps files from the writer, and against small
 * files built byte by byte for rare or damaged input. The helpers build headers and tracks, save
 * them under a temporary path and read them back as a score. Score times are beats, so expected
 * values are ticks divided by the file's division; the writer uses 480 ticks per beat.
 */
#include "SaveFaults.h"
#include "ToolRunner.h"
#include "VMidiFile.h"

#include <gtest/gtest.h>


#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

using namespace VMusic;
using VFoundation::MakeRef;
using TestTools::ReadBytes;
using TestTools::TempPath;
using TestTools::WriteBytes;

namespace {

// Prints a file as text, one event a line. mido gives delta times, which the script adds up, so
// the lines show absolute ticks. Messages of kinds not listed here are left out, and the dump says
// nothing about them.
const char* const kMidoDump = R"(
import sys, mido
f = mido.MidiFile(sys.argv[1])
out = ['format %d tpb %d tracks %d' % (f.type, f.ticks_per_beat, len(f.tracks))]
for i, track in enumerate(f.tracks):
    out.append('track %d' % i)
    tick = 0
    for m in track:
        tick += m.time
        if m.type in ('note_on', 'note_off'):
            out.append('%s %d ch%d key%d vel%d' % (m.type, tick, m.channel, m.note, m.velocity))
        elif m.type == 'control_change':
            out.append('cc %d ch%d %d=%d' % (tick, m.channel, m.control, m.value))
        elif m.type == 'set_tempo':
            out.append('tempo %d %d' % (tick, m.tempo))
        elif m.type == 'time_signature':
            out.append('timesig %d %d/%d' % (tick, m.numerator, m.denominator))
        elif m.type in ('track_name', 'copyright'):
            out.append('%s %d %s' % (m.type, tick, m.name if m.type == 'track_name' else m.text))
        elif m.type == 'end_of_track':
            out.append('end %d' % tick)
open(sys.argv[2], 'w').write('\n'.join(out) + '\n')
)";

// Times here are ticks since the event before, at 96 ticks per beat. Key 36 ends with a real
// note-off and key 38 with a note-on of velocity 0, and both must close a note. The sums put the
// ons at ticks 0, 96 and 192, which are beats 0, 1 and 2.
const char* const kMidoWrite = R"(
import sys, mido
f = mido.MidiFile(type=1, ticks_per_beat=96)
conductor = mido.MidiTrack()
conductor.append(mido.MetaMessage('set_tempo', tempo=600000, time=0))
conductor.append(mido.MetaMessage('time_signature', numerator=3, denominator=4, time=0))
drums = mido.MidiTrack()
drums.append(mido.MetaMessage('track_name', name='Drums', time=0))
drums.append(mido.Message('control_change', channel=9, control=7, value=64, time=0))
drums.append(mido.Message('note_on', channel=9, note=36, velocity=100, time=0))
drums.append(mido.Message('note_off', channel=9, note=36, velocity=0, time=48))
drums.append(mido.Message('note_on', channel=9, note=38, velocity=90, time=48))
drums.append(mido.Message('note_on', channel=9, note=38, velocity=0, time=48))
drums.append(mido.Message('note_on', channel=9, note=42, velocity=70, time=48))
drums.append(mido.Message('note_off', channel=9, note=42, velocity=0, time=24))
f.tracks.append(conductor)
f.tracks.append(drums)
f.save(sys.argv[1])
)";

// A header followed by a body (built by copy: GCC's -O3 bounds check misreads
// an insert after an initializer list).
std::vector<uint8_t> Joined(const uint8_t* header, size_t size, const std::vector<uint8_t>& body)
{
    std::vector<uint8_t> bytes(size + body.size());
    std::copy(header, header + size, bytes.begin());
    std::copy(body.begin(), body.end(), bytes.begin() + std::ptrdiff_t(size));
    return bytes;
}

// Puts a track header before the events. The upper two of the four length bytes are fixed at 0, so
// the events may take at most 65535 bytes.
std::vector<uint8_t> Track(const std::vector<uint8_t>& events)
{
    const uint8_t header[8] = {'M', 'T', 'r', 'k', 0, 0, uint8_t(events.size() >> 8), uint8_t(events.size())};
    return Joined(header, sizeof header, events);
}

// The track count and division are what the header claims and are not checked against the body,
// which lets a test declare three tracks and supply one. Both go high byte first: division 480
// becomes 1, 224.
std::vector<uint8_t> Smf(uint16_t format, uint16_t tracks, uint16_t division, const std::vector<uint8_t>& body)
{
    const uint8_t header[14] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, uint8_t(format), uint8_t(tracks >> 8),
                                uint8_t(tracks), uint8_t(division >> 8), uint8_t(division)};
    return Joined(header, sizeof header, body);
}

// The result is empty when the reader refuses the file, so tests assert on it before looking
// inside.
VObjectRef<VScore> ReadBytesAsScore(const std::string& name, const std::vector<uint8_t>& bytes)
{
    const std::string path = TempPath(name);
    WriteBytes(path, bytes);
    VMidiFile reader;
    return reader.ReadMidiFile(path.c_str());
}

// Looks in the part's first pattern. The part and that pattern must exist, because nothing is
// checked on the way, and the score must outlive the returned pointer.
const VNote* NoteAt(const VScore& score, int part, uint64_t index)
{
    return score.PartAtIndexMutable(part)->Patterns().ObjectPtrAtIndex(0)->Notes().ObjectPtrAtIndex(index);
}

} // namespace

// Pins the whole file, so a change in the order or size of what is written fails here. At 480
// ticks per beat (0x01E0) the duration 0.25 becomes a delta of 120 (0x78), and channel 9 sits in
// the low half of the status bytes 0x99 and 0x89. The track length 0x1B is 27: 7 bytes of tempo, 8
// of time signature, 4 for each of the two note events and 4 for the end of track.
TEST(MidiFile, WritesTheExactBytesOfAOneNoteScore)
{
    VScore score;
    VObjectRef<VPart> part = MakeRef<VPart>();
    part->channel = 9;
    VObjectRef<VPattern> pattern = MakeRef<VPattern>();
    VObjectRef<VNote> note = MakeRef<VNote>();
    note->InitDurNote(0, 36, 0.25, 100, 0);
    pattern->AddNote(note, true);
    part->AddPattern(pattern);
    score.AddPart(part);

    const std::string path = TempPath("one-note.mid");
    VMidiFile writer;
    ASSERT_TRUE(writer.WriteMidiFile(path.c_str(), &score, 7));
    const std::vector<uint8_t> expected = {
        0x4D, 0x54, 0x68, 0x64, 0, 0, 0, 6, 0, 1, 0, 1, 0x01, 0xE0, 0x4D, 0x54, 0x72, 0x6B, 0, 0, 0, 0x1B,
        0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08,
        0x00, 0x99, 0x24, 0x64, 0x78, 0x89, 0x24, 0x64, 0x00, 0xFF, 0x2F, 0x00};
    EXPECT_EQ(ReadBytes(path), expected);
}

TEST(MidiFile, ScoresWithoutPartsGetAConductorTrackOnlyWithFlags)
{
    VScore score;
    VMidiFile writer;
    const std::string path = TempPath("empty.mid");
    ASSERT_TRUE(writer.WriteMidiFile(path.c_str(), &score, 7));
    std::vector<uint8_t> bytes = ReadBytes(path);
    // File header, track header, tempo, time signature and end of track. Byte 11 below is the low
    // byte of the header's track count.
    ASSERT_EQ(bytes.size(), 14u + 8u + 7u + 8u + 4u);
    EXPECT_EQ(bytes[11], 1);
    // With flags 0 and no part the header stands alone and declares 0 tracks. This save goes over
    // the 41-byte file, so a size of 14 also shows that no old bytes stay behind.
    ASSERT_TRUE(writer.WriteMidiFile(path.c_str(), &score, 0));
    bytes = ReadBytes(path);
    ASSERT_EQ(bytes.size(), 14u);
    EXPECT_EQ(bytes[11], 0);
    EXPECT_FALSE(writer.WriteMidiFile(nullptr, &score, 7));
    EXPECT_FALSE(writer.WriteMidiFile(path.c_str(), nullptr, 7));
    EXPECT_FALSE(writer.WriteMidiFile(TempPath("no/such/folder.mid").c_str(), &score, 7));
}

TEST(MidiFile, WhatWeWriteMidoReadsWithTheSameEvents)
{
    VScore score;
    score.tempo = 140;
    score.timeSignature = VTimeSignature(6, 8);
    score.SetCopyrightString("(c) Test");
    VObjectRef<VPart> part = MakeRef<VPart>();
    part->channel = 9;
    VObjectRef<VPattern> pattern = MakeRef<VPattern>();
    pattern->SetName("Beat");
    VObjectRef<VNote> kick = MakeRef<VNote>();
    kick->InitDurNote(0, 36, 0.25, 100, 0);
    VObjectRef<VNote> snare = MakeRef<VNote>();
    snare->InitDurNote(0.5, 38, 0.5, 90, 0);
    pattern->AddNote(kick, true);
    pattern->AddNote(snare, true);
    // The controller change falls on beat 1, where the snare ends (0.5 + 0.5), so the dump also
    // fixes the order within one tick: the note-off comes first.
    pattern->AddNote(VNote::CreateUpdateNote(1.0, 10, 64), true);
    part->AddPattern(pattern);
    score.AddPart(part);

    const std::string path = TempPath("ours.mid");
    VMidiFile writer;
    ASSERT_TRUE(writer.WriteMidiFile(path.c_str(), &score, 7));
    const std::string dump = TempPath("ours.txt");
    ASSERT_EQ(TestTools::RunPython("mido-dump", kMidoDump, {path, dump}), 0);
    EXPECT_EQ(TestTools::ReadText(dump), "format 1 tpb 480 tracks 1\n"
                                         "track 0\n"
                                         "tempo 0 428571\n"
                                         "timesig 0 6/8\n"
                                         "copyright 0 (c) Test\n"
                                         "track_name 0 Beat\n"
                                         "note_on 0 ch9 key36 vel100\n"
                                         "note_off 120 ch9 key36 vel100\n"
                                         "note_on 240 ch9 key38 vel90\n"
                                         "note_off 480 ch9 key38 vel90\n"
                                         "cc 480 ch9 10=64\n"
                                         "end 480\n");
}

TEST(MidiFile, WhatMidoWritesLoadsIntoTheSameScore)
{
    const std::string path = TempPath("mido.mid");
    ASSERT_EQ(TestTools::RunPython("mido-write", kMidoWrite, {path}), 0);
    VMidiFile reader;
    VObjectRef<VScore> score = reader.ReadMidiFile(path.c_str());
    ASSERT_TRUE(score);
    EXPECT_EQ(reader.GetDivision(), 96);
    // 60,000,000 / 600,000 microseconds per beat.
    EXPECT_DOUBLE_EQ(score->tempo, 100);
    EXPECT_EQ(score->timeSignature.numerator, 3);
    EXPECT_EQ(score->timeSignature.denominator, 4);
    ASSERT_EQ(score->PartCount(), 2u);
    // The conductor track becomes a part of its own, with an empty pattern, and its channel is -1
    // because no event in it has one.
    EXPECT_EQ(score->PartAtIndexMutable(0)->channel, -1);
    EXPECT_EQ(score->PartAtIndexMutable(0)->Patterns().ObjectPtrAtIndex(0)->NoteCount(0xFFFFFFFFu), 0u);

    VObjectRef<VPart> drums = score->PartAtIndexMutable(1);
    EXPECT_EQ(drums->channel, 9);
    const VPattern& pattern = *drums->Patterns().ObjectPtrAtIndex(0);
    EXPECT_STREQ(pattern.GetName().CString(), "Drums");
    ASSERT_EQ(pattern.NoteCount(0xFFFFFFFFu), 4u);
    // In the controller row, key holds the value and duration the controller number, as VNote
    // stores them. Ids count the notes from 1; velocity and id are compared for notes alone.
    struct Expected { int type; double time; double key; double duration; float velocity; unsigned id; };
    const Expected expected[] = {
        {VNote::kUpdateNote, 0, 64, 7, 0, 0}, // controller 7, value 64
        {VNote::kDurNote, 0, 36, 0.5, 100, 1},
        {VNote::kDurNote, 1, 38, 0.5, 90, 2},
        {VNote::kDurNote, 2, 42, 0.25, 70, 3},
    };
    // Controller and first note share time 0; their order is not defined.
    const VNote* first = NoteAt(*score, 1, 0);
    const bool controllerFirst = first->noteType == VNote::kUpdateNote;
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        int at = i;
        // Rows 0 and 1 trade places when the note came first; rows 2 and 3 stay.
        if (!controllerFirst && i < 2)
            at = 1 - i;
        const VNote* note = NoteAt(*score, 1, uint64_t(at));
        EXPECT_EQ(note->noteType, expected[i].type);
        EXPECT_DOUBLE_EQ(note->timeTag, expected[i].time);
        EXPECT_DOUBLE_EQ(note->key, expected[i].key);
        EXPECT_DOUBLE_EQ(note->duration, expected[i].duration);
        if (expected[i].type == VNote::kDurNote)
        {
            EXPECT_EQ(note->velocity, expected[i].velocity);
            EXPECT_EQ(note->id, expected[i].id);
        }
    }
}

TEST(MidiFile, ReadsFormatsZeroAndTwoAndOverlappingNotes)
{
    // Format 0 declaring 3 tracks: only the first chunk is read.
    const std::vector<uint8_t> events = {0x00, 0x90, 60, 100, 10, 60, 101, 10, 0x80, 60, 0, 10, 60, 0,
                                         0x00, 0xFF, 0x2F, 0x00};
    std::vector<uint8_t> body = Track(events);
    const std::vector<uint8_t> second = Track({0x00, 0x91, 70, 100, 0x00, 0xFF, 0x2F, 0x00});
    body.insert(body.end(), second.begin(), second.end());
    VObjectRef<VScore> score = ReadBytesAsScore("format0.mid", Smf(0, 3, 10, body));
    ASSERT_TRUE(score);
    ASSERT_EQ(score->PartCount(), 1u);
    EXPECT_EQ(score->PartAtIndexMutable(0)->channel, 0);
    // On at 0 and 10 ticks, offs at 20 and 30: last in, first out.
    EXPECT_DOUBLE_EQ(NoteAt(*score, 0, 0)->duration, 3.0);
    // The off at 20 ends the note begun at 10, which is 10 ticks or 1 beat, and the off at 30 ends
    // the one begun at 0, 3 beats. Pairing in the order of the ons would give 2 and 2.
    EXPECT_DOUBLE_EQ(NoteAt(*score, 0, 1)->duration, 1.0);

    score = ReadBytesAsScore("format2.mid", Smf(2, 2, 96, body));
    ASSERT_TRUE(score);
    ASSERT_EQ(score->PartCount(), 2u);
    EXPECT_EQ(score->PartAtIndexMutable(1)->channel, 1);
    // At 96 ticks a note at tick 1 keeps single precision.
    score = ReadBytesAsScore("tick1.mid", Smf(1, 1, 96, Track({0x01, 0x90, 60, 100, 0x00, 0xFF, 0x2F, 0x00})));
    ASSERT_TRUE(score);
    // This is 1/96 rounded to float and widened again. The double nearest to 1/96 is another
    // number, so the exact comparison notices a change of precision.
    EXPECT_EQ(NoteAt(*score, 0, 0)->timeTag, 0.010416666977107525);
    // A note that is never switched off has duration -1, which no real length can equal.
    EXPECT_EQ(NoteAt(*score, 0, 0)->duration, -1);
}

TEST(MidiFile, RunningStatusMetaEventsAndChannelRules)
{
    const std::vector<uint8_t> events = {
        0x00, 0xB3, 7, 100,          // controller before the first note: no channel
        0x00, 0xFF, 0x20, 0x01, 0x05, // channel prefix sets channel 5
        0x00, 0xFF, 0x51, 0x02, 0x01, 0x02,       // tempo of the wrong length: ignored
        0x00, 0x92, 60, 100,          // note on channel 2
        0x00, 0xA2, 60, 50,           // key pressure
        0x00, 61, 70,                 // running status: pressure again
        0x00, 0x92, 62, 80,
        0x00, 0xFF, 0x01, 0x02, 'h', 'i',          // meta keeps running status
        0x00, 63, 90,                 // another note on
        0x00, 0xFF, 0x2F, 0x00};
    VObjectRef<VScore> score = ReadBytesAsScore("running.mid", Smf(1, 1, 96, Track(events)));
    ASSERT_TRUE(score);
    // The prefix came before the first note, so the notes on channel 2 do not change the part's
    // channel.
    EXPECT_EQ(score->PartAtIndexMutable(0)->channel, 5);
    EXPECT_EQ(score->tempo, 120);
    EXPECT_STREQ(score->GetCopyrightString().CString(), "hi");
    const VPattern& pattern = *score->PartAtIndexMutable(0)->Patterns().ObjectPtrAtIndex(0);
    // Keys 60, 62 and 63. Key 61 runs on the pressure status and is no note, while 63 counts
    // because the note-on status outlives the text event.
    EXPECT_EQ(pattern.NoteCount(VNote::kDurNote), 3u);
    EXPECT_EQ(pattern.NoteCount(VNote::kUpdateNote), 1u);
}

TEST(MidiFile, DamagedFilesFailOrStopCleanly)
{
    // One note of 96 ticks (0x60), which is 1 beat at division 96. Several cases below damage this
    // track or the header around it.
    const std::vector<uint8_t> good = Track({0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0, 0x00, 0xFF, 0x2F, 0x00});

    // Not a MIDI file, a missing file, a track chunk of the wrong kind, division 0.
    EXPECT_FALSE(ReadBytesAsScore("riff.mid", {'R', 'I', 'F', 'F', 0, 0, 0, 0}));
    VMidiFile reader;
    EXPECT_FALSE(reader.ReadMidiFile(TempPath("absent.mid").c_str()));
    EXPECT_FALSE(reader.ReadMidiFile(nullptr));
    std::vector<uint8_t> wrongKind = good;
    wrongKind[3] = 'x';
    EXPECT_FALSE(ReadBytesAsScore("kind.mid", Smf(1, 1, 96, wrongKind)));
    EXPECT_FALSE(ReadBytesAsScore("div0.mid", Smf(1, 1, 0, good)));
    // Truncated header, no track at all.
    EXPECT_FALSE(ReadBytesAsScore("hdr.mid", {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1}));
    EXPECT_FALSE(ReadBytesAsScore("notrack.mid", Smf(1, 1, 96, {})));

    // Fewer tracks than declared: the tracks read are kept.
    VObjectRef<VScore> score = ReadBytesAsScore("fewer.mid", Smf(1, 3, 96, good));
    ASSERT_TRUE(score);
    EXPECT_EQ(score->PartCount(), 1u);

    // A track length far past the end of the file: the bytes there are read.
    std::vector<uint8_t> longTrack = good;
    // This is the top byte of the four-byte length, so 12 becomes 0x7F00000C, about two billion.
    longTrack[4] = 0x7F;
    score = ReadBytesAsScore("long.mid", Smf(1, 1, 96, longTrack));
    ASSERT_TRUE(score);
    EXPECT_DOUBLE_EQ(NoteAt(*score, 0, 0)->duration, 1.0);

    // An event cut by the end of the track, a delta of five bytes, data with no status.
    const std::vector<std::vector<uint8_t>> broken = {
        {0x00, 0x90, 60, 100, 0x00, 0x90, 61},
        {0x00, 0x90, 60, 100, 0x81, 0x82, 0x83, 0x84, 0x05, 0x90, 62, 1},
        {0x00, 0x90, 60, 100, 0x00, 0xFF, 0x03, 0x7F, 'a'},
        {0x00, 0x90, 60, 100, 0x00, 0xF0, 0x8F, 0xFF, 0xFF, 0x7F},
    };
    // Each row begins with a whole note and has its damage after that. The reader must keep the
    // note and add none from the damaged bytes: mask 7, the kinds other than controller changes,
    // counts 1.
    for (const auto& events : broken)
    {
        score = ReadBytesAsScore("broken.mid", Smf(1, 1, 96, Track(events)));
        ASSERT_TRUE(score);
        EXPECT_EQ(score->PartAtIndexMutable(0)->Patterns().ObjectPtrAtIndex(0)->NoteCount(7), 1u);
    }
    score = ReadBytesAsScore("nostatus.mid", Smf(1, 1, 96, Track({0x00, 60, 0x00, 0x90, 61, 1})));
    ASSERT_TRUE(score);
    // The stray 60 has no earlier status to run on. It is passed over and reading goes on with the
    // next delta, so key 61 is the first note.
    EXPECT_EQ(NoteAt(*score, 0, 0)->key, 61);

    // The largest delta at 1 tick per beat puts a note past what a four-byte
    // delta counts at 480 ticks per beat: written back, it stays at the last
    // tick the reader takes, and the file reads again.
    score = ReadBytesAsScore("far.mid", Smf(0, 1, 1, Track({0xFF, 0xFF, 0xFF, 0x7F, 0x90, 60, 100, 0x00, 0x80, 60,
                                                            0, 0x00, 0xFF, 0x2F, 0x00})));
    ASSERT_TRUE(score);
    const std::string far = TempPath("far-out.mid");
    VMidiFile writer;
    ASSERT_TRUE(writer.WriteMidiFile(far.c_str(), score.get(), 0));
    const std::vector<uint8_t> written = ReadBytes(far);
    // Both events are held at tick 0x0FFFFFFF, hence the delta of 0 before the note-off. The bytes
    // are searched for anywhere, which leaves the rest of the file open.
    const std::vector<uint8_t> events = {0xFF, 0xFF, 0xFF, 0x7F, 0x90, 60, 100, 0x00, 0x80, 60, 100};
    EXPECT_NE(std::search(written.begin(), written.end(), events.begin(), events.end()), written.end());
    VMidiFile again;
    score = again.ReadMidiFile(far.c_str());
    ASSERT_TRUE(score);
    ASSERT_NE(NoteAt(*score, 0, 0), nullptr);
    EXPECT_EQ(NoteAt(*score, 0, 0)->timeTag, double(float(0x0FFFFFFF / 480.0)));
}

TEST(MidiFile, KeyNamesFrequenciesAndMessageTexts)
{
    // Key / 12 is the octave before the mode shifts it: mode 0 keeps it, mode 1 takes off 2 and
    // mode 2 takes off 1, so key 60 is C 5, C 3 or C 4. Natural notes have a space where sharps
    // have #, keys outside 0 to 127 give two dashes, and mode 7 leaves the octave out.
    struct Case { int mode; int key; const char* name; };
    const Case cases[] = {{0, 0, "C 0"},   {0, 60, "C 5"},   {0, 127, "G 10"}, {1, 0, "C -2"},
                          {1, 60, "C 3"},  {1, 63, "D#3"},   {1, 127, "G 8"},  {2, 0, "C -1"},
                          {2, 60, "C 4"},  {2, 61, "C#4"},   {2, 127, "G 9"},  {1, 128, "--"},
                          {1, -1, "--"},   {7, 61, "C#"}};
    char name[8];
    for (const Case& c : cases)
    {
        VMIDIConvert::SetKeyNamingMode(static_cast<eMIDIKeyNamingMode>(c.mode));
        VMIDIConvert::IntToKeyName(c.key, name, sizeof name);
        EXPECT_STREQ(name, c.name) << c.mode << " " << c.key;
    }
    // The naming mode outlasts a call, and the loop left it at 7. The message texts below contain
    // names such as C 3, so the mode has to be set before them.
    VMIDIConvert::SetKeyNamingMode(kMIDIKeyNamingMiddleCIsC3);
    // Twelve keys up double the frequency: 81 and 57 are two octaves apart, 880 against 220.
    EXPECT_FLOAT_EQ(VMIDIConvert::MIDIKeyToFrequency(81), 880.f);
    EXPECT_FLOAT_EQ(VMIDIConvert::MIDIKeyToFrequency(57), 220.f);

    struct Message { std::vector<unsigned char> bytes; const char* text; };
    // The low half of a channel message's status byte is the channel, shown counted from 1: 0x8F
    // gives 16. A note-on of velocity 0 is shown as a note-off. Pitch bend joins two 7-bit bytes,
    // low one first, and shows a share of the range: 0x00, 0x40 is 64 * 128 = 8192 of 16383, or
    // 0.50.
    const Message messages[] = {
        {{0x90, 0x3C, 0x64}, "Note on  060 (C 3) Velocity 100 Channel 01"},
        {{0x90, 0x3C, 0x00}, "Note off 060 (C 3) Velocity 000 Channel 01"},
        {{0x8F, 0x3D, 0x40}, "Note off 061 (C#3) Velocity 064 Channel 16"},
        {{0xA1, 0x10, 0x20}, "A-touch  016 Channel 02"},
        {{0xB2, 0x07, 0x7F}, "C-Change 007 Value 127 Channel 03"},
        {{0xC3, 0x05, 0x00}, "Prog Change 005 Channel 04"},
        {{0xD4, 0x33, 0x00}, "C-Pres   051 Channel 05"},
        {{0xE5, 0x7F, 0x7F}, "Pitch Bend 1.00 Channel 06"},
        {{0xE0, 0x00, 0x40}, "Pitch Bend 0.50 Channel 01"},
        {{0xF1, 0x00, 0x00}, "MTC quarterFrame"},
        {{0xF2, 0x01, 0x02}, "Song Position 001002"},
        {{0xF3, 0x09, 0x00}, "Song Select 009"},
        {{0xF6, 0x00, 0x00}, "Tune Request"},
        {{0xFA, 0x00, 0x00}, "Song start"},
        {{0xFB, 0x00, 0x00}, "Song continue"},
        {{0xFE, 0x00, 0x00}, "Unknown MIDI msg"},
    };
    for (const Message& m : messages)
        EXPECT_STREQ(VMIDIConvert::ConvertMIDIMsgBytesToString(m.bytes.data(), 3).CString(), m.text);
    EXPECT_STREQ(VMidiFile::MIDIFileExtension(), "mid");
}

namespace {

// One track at the given division: note i (key 30 + i) on at the i-th tick
// given and off one tick later.
const char* const kMidoNotesAt = R"(
import sys, mido
division = int(sys.argv[2])
ticks = [int(t) for t in sys.argv[3:]]
events = []
for i, t in enumerate(ticks):
    events.append((t, 1, 30 + i))
    events.append((t + 1, 0, 30 + i))
events.sort()
track = mido.MidiTrack()
now = 0
for t, on, key in events:
    track.append(mido.Message('note_on' if on else 'note_off', note=key, velocity=100, time=t - now))
    now = t
f = mido.MidiFile(type=1, ticks_per_beat=division)
f.tracks.append(track)
f.save(sys.argv[1])
)";

// The absolute tick of each note on, by key, as "key tick" lines.
const char* const kMidoNoteOnTicks = R"(
import sys, mido
out = []
for track in mido.MidiFile(sys.argv[1]).tracks:
    now = 0
    for m in track:
        now += m.time
        if m.type == 'note_on' and m.velocity > 0:
            out.append('%d %d' % (m.note, now))
open(sys.argv[2], 'w').write('\n'.join(sorted(out)) + '\n')
)";

// Puts the tick of key 30 + i in slot i, matching the keys that kMidoNotesAt gives. A slot stays
// at -1 when its note is missing, which no real tick equals. The script's result is checked with
// EXPECT because ASSERT needs a function that returns void.
std::vector<long> NoteOnTicks(const std::string& path, size_t notes)
{
    const std::string dump = path + ".ticks";
    EXPECT_EQ(TestTools::RunPython("mido-ticks", kMidoNoteOnTicks, {path, dump}), 0);
    std::vector<long> ticks(notes, -1);
    std::istringstream lines(TestTools::ReadText(dump));
    long key = 0, tick = 0;
    while (lines >> key >> tick)
        if (key >= 30 && size_t(key - 30) < notes)
            ticks[size_t(key - 30)] = tick;
    return ticks;
}


// Notes start a quarter beat apart and last half of that, so they do not overlap, and their keys
// go round from 36 to 47. The count sets how large the saved file gets.
VObjectRef<VScore> ManyNotes(unsigned count, double velocity)
{
    VObjectRef<VScore> score = MakeRef<VScore>();
    VObjectRef<VPart> part = MakeRef<VPart>();
    VObjectRef<VPattern> pattern = MakeRef<VPattern>();
    for (unsigned i = 0; i < count; ++i)
    {
        VObjectRef<VNote> note = MakeRef<VNote>();
        note->InitDurNote(i * 0.25, 36 + i % 12, 0.125, velocity, 0);
        pattern->AddNote(note, true);
    }
    part->AddPattern(pattern);
    score->AddPart(part);
    return score;
}

} // namespace

TEST(MidiFile, ResavingKeepsEveryNoteOnItsTick)
{
    // Up to about 4000 beats: single-precision times still tell ticks apart.
    const std::vector<long> ticks = {0, 1, 2, 3, 7, 99, 100, 101, 479, 480, 1001, 12345, 99999};
    std::vector<std::string> arguments;
    for (long t : ticks)
        arguments.push_back(std::to_string(t));
    // 24, 96, 120 and 480 divide 480 and the others do not, so both branches below run.
    for (const int division : {24, 96, 100, 120, 192, 480, 960, 1000})
    {
        SCOPED_TRACE("division " + std::to_string(division));
        const std::string source = TempPath("ticks.mid");
        std::vector<std::string> args = {source, std::to_string(division)};
        args.insert(args.end(), arguments.begin(), arguments.end());
        ASSERT_EQ(TestTools::RunPython("mido-notes", kMidoNotesAt, args), 0);

        const std::string first = TempPath("ticks-1.mid");
        const std::string second = TempPath("ticks-2.mid");
        VMidiFile reader;
        VObjectRef<VScore> score = reader.ReadMidiFile(source.c_str());
        ASSERT_TRUE(score);
        ASSERT_TRUE(VMidiFile().WriteMidiFile(first.c_str(), score.get(), 0));
        const std::vector<long> written = NoteOnTicks(first, ticks.size());
        for (size_t i = 0; i < ticks.size(); ++i)
        {
            // Tick 7 at division 96 becomes 35. At division 100 it becomes 33.6, which has to land
            // on 34.
            const double exact = double(ticks[i]) * 480 / division;
            // Where 480 ticks are a whole number of the file's, the tick is exact.
            if (480 % division == 0)
            {
                EXPECT_EQ(written[i], long(exact)) << ticks[i];
            }
            else
                EXPECT_LE(std::fabs(double(written[i]) - exact), 0.5 + 1e-6) << ticks[i];
        }
        // Read and saved again, nothing moves (events of one tick may swap).
        VObjectRef<VScore> again = VMidiFile().ReadMidiFile(first.c_str());
        ASSERT_TRUE(again);
        ASSERT_TRUE(VMidiFile().WriteMidiFile(second.c_str(), again.get(), 0));
        // The first save already put the notes on whole ticks of 480 per beat, so a second pass
        // has nothing left to round.
        EXPECT_EQ(NoteOnTicks(second, ticks.size()), written);
        if (480 % division == 0)
        {
            // Bytes are compared just for divisions that divide 480. At 960, source ticks 0, 1 and
            // 2 fall at 0, 0.5 and 1, so the middle note has to share a tick with a neighbour and
            // their events may change places.
            EXPECT_EQ(ReadBytes(second), ReadBytes(first));
        }
    }
}

TEST(MidiFile, DamagedDataBytesAreClamped)
{
    // A velocity, a controller and a value byte with the top bit set.
    VObjectRef<VScore> score =
        ReadBytesAsScore("damaged.mid", Smf(1, 1, 96, Track({0x00, 0x90, 60, 0xC8, 0x10, 0xB0, 0x87, 0x99, 0x10,
                                                             0x80, 60, 0x00, 0x00, 0xFF, 0x2F, 0x00})));
    ASSERT_TRUE(score);
    // Values above 127 become 127 and do not just lose their top bit, which would turn 0xC8 into
    // 72, 0x87 into 7 and 0x99 into 25. The controller comes 16 ticks after the note, so indexes 0
    // and 1 are certain.
    const VNote* note = NoteAt(*score, 0, 0);
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->velocity, 127);
    const VNote* change = NoteAt(*score, 0, 1);
    ASSERT_NE(change, nullptr);
    EXPECT_EQ(change->GetController(), 127);
    EXPECT_EQ(change->GetValue(), 127);
}

// Until a new file is complete, the path must go on holding the old bytes. The test tries a save
// that runs out of room, one that is killed part way and then one that works.
TEST(MidiFile, AFailedOrKilledSaveKeepsTheOldFile)
{
    const std::string name = "kept.mid";
    const std::string path = TempPath(name);
    ASSERT_TRUE(VMidiFile().WriteMidiFile(path.c_str(), ManyNotes(4, 100).get(), 7));
    const std::vector<uint8_t> before = ReadBytes(path);
    // Five thousand notes do not fit a disk with 16 KB left.
    VObjectRef<VScore> many = ManyNotes(5000, 90);
    {
        // 5000 notes take at least 40,000 bytes, 4 for each on and 4 for each off, so this save
        // cannot finish. The block ends this object's life before the last save, which needs more
        // than 16 KB.
        TestTools::ScopedFileSizeLimit disk(16 * 1024);
        EXPECT_FALSE(VMidiFile().WriteMidiFile(path.c_str(), many.get(), 7));
    }
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_TRUE(TestTools::TemporariesOf(TempPath(name)).empty());

    ASSERT_TRUE(TestTools::RunKilledByWritePast(16 * 1024, [&] { VMidiFile().WriteMidiFile(path.c_str(), many.get(), 7); }));
    EXPECT_EQ(ReadBytes(path), before);
    // A killed process cannot clean up after itself, so its temporary file stays, unlike after the
    // failed save above. The next save that succeeds removes it.
    EXPECT_EQ(TestTools::TemporariesOf(TempPath(name)).size(), 1u);
    ASSERT_TRUE(VMidiFile().WriteMidiFile(path.c_str(), many.get(), 7));
    EXPECT_TRUE(TestTools::TemporariesOf(TempPath(name)).empty());
    VObjectRef<VScore> back = VMidiFile().ReadMidiFile(path.c_str());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->PartAtIndexMutable(0)->Patterns().ObjectPtrAtIndex(0)->NoteCount(7), 5000u);
}
