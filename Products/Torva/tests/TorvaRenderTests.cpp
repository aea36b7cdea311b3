// The render host: the bundle through dlopen and the linked instrument give
// the same samples, MIDI files are timed exactly through their tempo map, and
// the outputs read back through sox.
#include "RenderLoop.h"
#include "ToolRunner.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace {

using TorvaRender::MidiEvent;

// A type-1 file by mido at 480 ticks per quarter note: 120 BPM, a 16th, then
// 240 BPM from the second quarter, a note on the third quarter.
std::string MakeTempoMapFile()
{
    const std::string path = TestTools::TempPath("tempo-map.mid");
    // The tempos sit in a track of their own, so the reader has to bring both tracks together to
    // time a note. Message times are deltas: the second track's events fall at ticks 0, 120, 120 +
    // 840 = 960 and 961, and the tempo changes at tick 480, between the second and the third.
    const std::string script = "import sys, mido\n"
                               "f = mido.MidiFile(type=1, ticks_per_beat=480)\n"
                               "t = mido.MidiTrack(); f.tracks.append(t)\n"
                               "t.append(mido.MetaMessage('set_tempo', tempo=500000, time=0))\n"
                               "t.append(mido.MetaMessage('set_tempo', tempo=250000, time=480))\n"
                               "n = mido.MidiTrack(); f.tracks.append(n)\n"
                               "n.append(mido.Message('note_on', note=36, velocity=100, time=0))\n"
                               "n.append(mido.Message('note_off', note=36, velocity=0, time=120))\n"
                               "n.append(mido.Message('note_on', channel=9, note=38, velocity=90, time=840))\n"
                               "n.append(mido.Message('control_change', control=7, value=64, time=1))\n"
                               "f.save(sys.argv[1])\n";
    // EXPECT and not ASSERT, since googletest's ASSERT needs a function that returns void. After a
    // failure the path is still returned, to a file that may not exist.
    EXPECT_EQ(TestTools::RunPython("tempo-map", script, {path}), 0);
    return path;
}

bool Same(const MidiEvent& a, const MidiEvent& b)
{
    return a.sample == b.sample && a.status == b.status && a.data1 == b.data1 && a.data2 == b.data2;
}

TEST(RenderHostMidi, TickTimesGoThroughTheTempoMapAndRoundUpToTheNextFrame)
{
    const std::string path = MakeTempoMapFile();
    struct Case
    {
        int rate;
        // One tick at 240 BPM is 22.97 frames at 44.1 kHz, so tick 961 falls at 33097.97 and
        // rounds up to 33098, as 5512.5 rounds up to 5513. At 48 kHz the times are whole numbers,
        // 25 frames for that tick, and must not be pushed a frame further.
        int64_t sixteenth, thirdQuarter, oneTickLater;
    };
    // A 16th at 120 BPM is 5512.5 frames at 44.1 kHz; the third quarter is
    // 0.5 s + 0.25 s; one tick at 240 BPM is 1/1920 s.
    for (const Case& c : {Case {44100, 5513, 33075, 33098}, Case {48000, 6000, 36000, 36025}})
    {
        std::vector<MidiEvent> events;
        std::string error;
        ASSERT_TRUE(TorvaRender::ReadMidiFile(path, c.rate, events, &error)) << error;
        ASSERT_EQ(events.size(), 4u);
        EXPECT_TRUE(Same(events[0], {0, 0x90, 36, 100}));
        EXPECT_TRUE(Same(events[1], {c.sixteenth, 0x80, 36, 0})) << c.rate << ": " << events[1].sample;
        EXPECT_TRUE(Same(events[2], {c.thirdQuarter, 0x99, 38, 90})) << c.rate << ": " << events[2].sample;
        EXPECT_TRUE(Same(events[3], {c.oneTickLater, 0xB0, 7, 64})) << c.rate << ": " << events[3].sample;
    }
}

TEST(RenderHostMidi, DamagedInputIsRefusedWithAReason)
{
    std::vector<unsigned char> good = TestTools::ReadBytes(MakeTempoMapFile());
    std::vector<unsigned char> smpte = good;
    // Bytes 12 and 13 of a MIDI file are the header's timing word. 480 ticks is 0x01E0; with 0xE7
    // in front the top bit is set, which marks SMPTE frames instead of ticks a quarter note.
    smpte[12] = 0xE7; // -25 frames per second
    // A complete header, type 0 with one track at 480 ticks, then a track of three bytes: delta 0,
    // then 36 and 100. Both are below 0x80, so they are data bytes, and no status came before them
    // to repeat.
    std::vector<unsigned char> runningFirst = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 1, 0xE0,
                                               'M', 'T', 'r', 'k', 0, 0, 0, 3, 0, 36, 100};
    struct Case
    {
        const char* what;
        std::vector<unsigned char> bytes;
        const char* reason;
    };
    // The RIFF entry has 14 bytes, as many as a whole MIDI header chunk, so it is refused for its
    // tag and not its length. Cutting five bytes off the good file leaves the last track's stated
    // length reaching past the end of the data.
    const std::vector<Case> cases = {
        {"not a MIDI file", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "not a standard MIDI file"},
        {"cut inside a track", std::vector<unsigned char>(good.begin(), good.end() - 5), "truncated"},
        {"SMPTE timing", smpte, "SMPTE"},
        {"running status first", runningFirst, "running status"},
    };
    for (const Case& c : cases)
    {
        std::vector<MidiEvent> events;
        std::string error;
        EXPECT_FALSE(TorvaRender::ReadMidiBytes(c.bytes, 44100, events, &error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    }

    const std::string list = TestTools::TempPath("events.txt");
    // The event that lacks its last number is on the fourth line, and the message has to say 4:
    // the comment line and the blank line count, so the number is the one an editor shows.
    TestTools::WriteText(list, "# sample status data1 data2\n0 144 36 100\n\n10 128 36\n");
    std::vector<MidiEvent> events;
    std::string error;
    EXPECT_FALSE(TorvaRender::ReadEventsFile(list, events, &error));
    EXPECT_NE(error.find(":4:"), std::string::npos) << error;
    TestTools::WriteText(list, "0 144 36 100\n5512 128 36 0\n");
    ASSERT_TRUE(TorvaRender::ReadEventsFile(list, events, &error)) << error;
    ASSERT_EQ(events.size(), 2u);
    EXPECT_TRUE(Same(events[1], {5512, 128, 36, 0}));
}

TEST(RenderHostOutputs, PairsThatCarriedSignalReadBackThroughSox)
{
    TorvaRender::RenderResult result;
    result.frames = 4;
    // The 64 channels are 32 stereo pairs: pair p is channels 2p and 2p + 1, and its file name
    // counts channels from 1. Channel 3 is thus the right side of pair 1, out-3-4.wav. An empty
    // channel stands for one that never carried signal.
    result.channels.assign(64, {});
    result.channels[3] = {0.25f, -0.5f, 0.75f, 0.0f}; // the second pair's right channel
    result.midiOut = {{7, 0x90, 36, 100}, {5513, 0x80, 36, 0}};
    const std::string folder = TestTools::TempPath("render-out");
    std::string error;
    ASSERT_TRUE(TorvaRender::WriteOutputs(result, 48000, folder, &error)) << error;

    EXPECT_FALSE(std::filesystem::exists(folder + "/" + TorvaRender::PairFileName(0)));
    const std::string wav = folder + "/out-3-4.wav";
    ASSERT_EQ(TorvaRender::PairFileName(1), "out-3-4.wav");
    const std::string raw = TestTools::TempPath("pair.f32");
    ASSERT_EQ(TestTools::Run({"/usr/bin/sox", wav, "-t", "f32", raw}), 0);
    const std::vector<uint8_t> bytes = TestTools::ReadBytes(raw);
    ASSERT_EQ(bytes.size(), 4u * 2 * sizeof(float));
    float samples[8];
    std::memcpy(samples, bytes.data(), sizeof samples);
    // Raw f32 is interleaved, left then right for four frames. The left channel is empty in the
    // result but has to be written as zeros, so that its partner stays on the right. The values
    // are exact in binary, so equality needs no tolerance.
    const float expected[8] = {0.0f, 0.25f, 0.0f, -0.5f, 0.0f, 0.75f, 0.0f, 0.0f};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(samples[i], expected[i]) << i;
    const std::string info = TestTools::TempPath("soxi.txt");
    ASSERT_EQ(TestTools::RunWithOutput({"/usr/bin/soxi", "-r", wav}, info), 0);
    EXPECT_EQ(TestTools::ReadText(info), "48000\n");
    EXPECT_EQ(TestTools::ReadText(folder + "/midi-out.txt"), "7 144 36 100\n5513 128 36 0\n");
}

// Both forms of the instrument get the same settings and events, and only the way of opening
// differs, so the two results can be compared sample by sample.
TorvaRender::RenderResult RenderNotes(bool throughBundle, const std::vector<MidiEvent>& events)
{
    TorvaRender::RenderSettings settings;
    settings.sampleRate = 48000;
    // 333 does not divide 48000: 144 blocks cover 47952 frames and the last block has 48. So the
    // render ends on a short block, and that block starts at the sample position checked below.
    settings.blockSize = 333;
    settings.length = 48000;
    TorvaRender::RenderLoop loop(settings);
    std::string error;
    TorvaRender::RenderResult result;
    const bool open = throughBundle ? loop.OpenBundle(TORVA2_BINARY, &error) : loop.OpenLinked(&error);
    EXPECT_TRUE(open) << error;
    if (!open) return result;
    loop.SetEvents(events);
    EXPECT_TRUE(loop.Render(result, &error)) << error;
    // The time info of the last block: playing, ppqPos = samplePos / samples per beat.
    const VstTimeInfo& info = loop.Host().TimeInfo();
    // At 120 BPM and 48 kHz a beat is 24000 frames, so frame 47952 is 1.998 quarter notes. The
    // time info describes the start of the last block, not the end of the render.
    EXPECT_EQ(info.samplePos, 47952.0);
    EXPECT_EQ(info.ppqPos, 47952.0 * 120.0 / (48000.0 * 60.0));
    EXPECT_TRUE(info.flags & kVstTransportPlaying);
    return result;
}

// The files written while the render runs hold the bytes of those written
// from the kept render: a pair opens at its first non-zero block with the
// frames before it silent, a channel that never carried signal is +0 (a -0
// in it too), a kept channel keeps its -0s, and a silent pair has no file.
TEST(RenderHostOutputs, FilesWrittenAsTheRenderRunsEqualTheKeptRender)
{
    constexpr int64_t kFrames = 10;
    std::vector<std::vector<float>> blocks(64, std::vector<float>(kFrames, 0.0f));
    // Channel 0 first differs from zero at frame 4, the start of the second block. Its -0 at frame
    // 1 compares equal to zero and opens nothing, so it comes out as +0; the -0 at frame 5 comes
    // after the opening and is kept.
    blocks[0] = {0.0f, -0.0f, 0.0f, 0.0f, 0.5f, -0.0f, 0.0f, 0.0f, 0.25f, 0.0f};
    blocks[1][9] = -0.0f;
    // Channel 5 carries signal in the first block already, so its -0 at frame 4 stays. Its
    // partner, channel 4, is silent, and so are channels 2 and 3, the pair that gets no file.
    blocks[5] = {0.0f, 0.0f, 0.0f, 1.0f, -0.0f, 0.0f, 0.0f, 0.0f, 0.0f, -0.75f};
    const int64_t starts[] = {0, 4, 8};

    TorvaRender::RenderResult kept;
    kept.frames = kFrames;
    // Channel 1 stays empty in the kept result: its lone -0 is no signal, so the file holds +0
    // there.
    kept.channels.assign(64, {});
    kept.channels[0] = blocks[0];
    kept.channels[0][1] = 0.0f; // before its first non-zero block
    kept.channels[5] = blocks[5];
    kept.midiOut = {{3, 0x90, 36, 100}};
    const std::string whole = TestTools::TempPath("kept-out");
    const std::string streamed = TestTools::TempPath("streamed-out");
    std::string error;
    ASSERT_TRUE(TorvaRender::WriteOutputs(kept, 44100, whole, &error)) << error;

    TorvaRender::OutputFiles files(44100, kFrames, streamed);
    ASSERT_TRUE(files.Open(&error)) << error;
    for (const int64_t start : starts)
    {
        const float* outputs[64];
        for (int c = 0; c < 64; ++c) outputs[c] = blocks[static_cast<size_t>(c)].data() + start;
        ASSERT_TRUE(files.Block(start, static_cast<int32_t>(std::min<int64_t>(4, kFrames - start)), outputs, &error));
    }
    ASSERT_TRUE(files.Finish(kept.midiOut, &error)) << error;

    const std::string names[] = {TorvaRender::PairFileName(0), TorvaRender::PairFileName(2), "midi-out.txt"};
    // Bytes are compared rather than floats because -0 and +0 are equal as floats.
    for (const std::string& name : names)
        EXPECT_EQ(TestTools::ReadBytes(streamed + "/" + name), TestTools::ReadBytes(whole + "/" + name)) << name;
    EXPECT_FALSE(std::filesystem::exists(streamed + "/" + TorvaRender::PairFileName(1)));
    files.Discard();
    EXPECT_FALSE(std::filesystem::exists(streamed + "/" + TorvaRender::PairFileName(0)))
        << "a failed render leaves none";
}

// Long enough that the files are written a buffer at a time: a pair that
// opens after more than a buffer of silence, blocks that straddle the
// buffer's end, and a last block shorter than the rest; each file is as long
// as it is written, whatever room was taken for it ahead.
TEST(RenderHostOutputs, LongFilesWrittenAsTheRenderRunsEqualTheKeptRender)
{
    constexpr auto kBuffer = static_cast<int64_t>(TorvaRender::OutputFiles::kBufferFrames);
    constexpr int64_t kFrames = 2 * kBuffer + 12345;
    constexpr int32_t kBlock = 3000;
    // Channel 3 starts 1001 frames after the first buffer's length, so pair 1 opens with more than
    // a whole buffer of silence to put in front.
    constexpr int64_t kLateStart = kBuffer + 1001;
    TorvaRender::RenderResult kept;
    kept.frames = kFrames;
    kept.channels.assign(64, {});
    kept.channels[0].resize(kFrames);
    kept.channels[3].assign(kFrames, 0.0f);
    for (int64_t i = 0; i < kFrames; ++i)
    {
        // Channel 0 begins at -0.5, so pair 0 opens in the first block. The ramp repeats every 977
        // frames, which does not divide the 3000 of a block, so a block written one place off
        // would not match.
        kept.channels[0][static_cast<size_t>(i)] = static_cast<float>(i % 977) / 977.0f - 0.5f;
        // Zero divided by -313 is -0: past the start, a frame number that is a multiple of 313
        // puts a -0 in the channel, and the file has to keep it.
        if (i >= kLateStart) kept.channels[3][static_cast<size_t>(i)] = static_cast<float>(i % 313) / -313.0f;
    }
    const std::string whole = TestTools::TempPath("long-kept-out");
    const std::string streamed = TestTools::TempPath("long-streamed-out");
    std::string error;
    ASSERT_TRUE(TorvaRender::WriteOutputs(kept, 48000, whole, &error)) << error;

    const std::vector<float> silence(kBlock, 0.0f);
    TorvaRender::OutputFiles files(48000, kFrames, streamed);
    ASSERT_TRUE(files.Open(&error)) << error;
    for (int64_t start = 0; start < kFrames; start += kBlock)
    {
        const float* outputs[64];
        for (int c = 0; c < 64; ++c)
        {
            const std::vector<float>& channel = kept.channels[static_cast<size_t>(c)];
            // Channels with no samples share one block of silence. Its pointer is not moved on by
            // start, since the vector is just kBlock frames long.
            outputs[c] = channel.empty() ? silence.data() : channel.data() + start;
        }
        ASSERT_TRUE(files.Block(start, static_cast<int32_t>(std::min<int64_t>(kBlock, kFrames - start)), outputs,
                                &error));
    }
    ASSERT_TRUE(files.Finish(kept.midiOut, &error)) << error;
    for (int pair = 0; pair < 2; ++pair)
    {
        const std::string name = TorvaRender::PairFileName(pair);
        const std::vector<uint8_t> bytes = TestTools::ReadBytes(streamed + "/" + name);
        // 58 bytes stand before the samples, and a frame is two 32-bit floats, 8 bytes. Checking
        // the size apart from the comparison catches a length that both writers got wrong, and
        // room left over at the end.
        EXPECT_EQ(bytes.size(), 58 + 8 * static_cast<size_t>(kFrames)) << name;
        EXPECT_EQ(bytes, TestTools::ReadBytes(whole + "/" + name)) << name;
    }
}

// A pair's file that cannot be made, or a device that takes no bytes, stops
// the render with the file's name at the block that opens it.
TEST(RenderHostOutputs, AFileThatCannotBeWrittenStopsTheRenderWithItsName)
{
    struct Case
    {
        const char* what;
        void (*block)(const std::string& path);
    };
    // /dev/full is a Linux device that opens like a file and fails writes for lack of space. So
    // the first case fails when the file is made and the second when bytes are written to it.
    const Case cases[] = {
        {"a folder in the way", [](const std::string& path) { std::filesystem::create_directories(path); }},
        {"a full device", [](const std::string& path) { std::filesystem::create_symlink("/dev/full", path); }},
    };
    for (const Case& c : cases)
    {
        const std::string folder = TestTools::TempPath("unwritable-out");
        // What the case before left has to go first, since create_symlink throws when its path
        // exists. remove_all removes a link itself and does not follow it.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        const std::string path = folder + "/" + TorvaRender::PairFileName(0);
        c.block(path);
        std::vector<float> signal(64, 0.5f);
        const float* outputs[64];
        for (auto& output : outputs) output = signal.data();
        TorvaRender::OutputFiles files(48000, 64, folder);
        std::string error;
        // Open has to succeed in spite of the blocked path, because a pair's file is made at the
        // first block that carries signal.
        ASSERT_TRUE(files.Open(&error)) << error;
        // These 64 frames are the whole render, and the full device must be reported by Block, not
        // kept back until Finish.
        EXPECT_FALSE(files.Block(0, 64, outputs, &error)) << c.what;
        EXPECT_NE(error.find(path), std::string::npos) << c.what << ": " << error;
    }
}

// The channels that carried nothing are looked at in one pass a block: one
// sample anywhere in any of them, late in the render, still opens its pair
// at that block, and a -0 alone opens none.
TEST(RenderHostOutputs, AChannelThatStartsCarryingLateOpensItsPairAtThatBlock)
{
    struct Sample
    {
        int channel;
        int64_t frame;
        float value;
    };
    struct Case
    {
        const char* what;
        int32_t block;
        std::vector<Sample> samples;
    };
    // 9 * 37 - 1 = 332 is the last frame of the ninth block, and 37 is no multiple of 4 or 8, so
    // the sample falls in the remainder after whole vectors. 1e-30 is tiny but not zero and counts
    // as signal. Channels 8 and 33 open pairs 4 and 16 in the blocks at 40 and 280. Channel 40's
    // -0 at frame 130 comes before channel 41 opens pair 20 in the block at 384, and is written as
    // +0.
    const Case cases[] = {
        {"the last channel, a block's last frame, past the vector body", 37, {{63, 9 * 37 - 1, 0.5f}}},
        {"the first channel, a block's first frame", 64, {{0, 5 * 64, -0.25f}}},
        {"a quiet sample in the middle", 512, {{17, 512 + 200, 1e-30f}}},
        {"two pairs starting in different blocks", 40, {{8, 45, 0.125f}, {33, 301, -1.0f}}},
        {"a -0 alone", 64, {{40, 130, -0.0f}}},
        {"a -0 beside a late signal", 64, {{40, 130, -0.0f}, {41, 400, 0.75f}}},
    };
    constexpr int64_t kFrames = 1000;
    for (const Case& c : cases)
    {
        std::vector<std::vector<float>> channels(64, std::vector<float>(kFrames, 0.0f));
        for (const Sample& at : c.samples) channels[static_cast<size_t>(at.channel)][static_cast<size_t>(at.frame)] = at.value;
        TorvaRender::RenderResult kept;
        kept.frames = kFrames;
        kept.channels.assign(64, {});
        // -0 != 0 is false, so a channel with just a -0 stays empty in the kept result and its
        // pair gets no file from it. A non-zero sample brings the whole channel, zeros before it
        // included.
        for (const Sample& at : c.samples)
            if (at.value != 0.0f) kept.channels[static_cast<size_t>(at.channel)] = channels[static_cast<size_t>(at.channel)];
        const std::string whole = TestTools::TempPath("late-kept-out");
        const std::string streamed = TestTools::TempPath("late-streamed-out");
        // The cases share these folders; a pair file left by one would make the existence check of
        // the next fail.
        std::filesystem::remove_all(whole);
        std::filesystem::remove_all(streamed);
        std::string error;
        ASSERT_TRUE(TorvaRender::WriteOutputs(kept, 48000, whole, &error)) << error;
        TorvaRender::OutputFiles files(48000, kFrames, streamed);
        ASSERT_TRUE(files.Open(&error)) << error;
        for (int64_t start = 0; start < kFrames; start += c.block)
        {
            const float* outputs[64];
            for (int ch = 0; ch < 64; ++ch) outputs[ch] = channels[static_cast<size_t>(ch)].data() + start;
            ASSERT_TRUE(files.Block(start, static_cast<int32_t>(std::min<int64_t>(c.block, kFrames - start)), outputs,
                                    &error));
        }
        ASSERT_TRUE(files.Finish({}, &error)) << error;
        for (int pair = 0; pair < 32; ++pair)
        {
            const std::string name = TorvaRender::PairFileName(pair);
            ASSERT_EQ(std::filesystem::exists(streamed + "/" + name), kept.PairCarriedSignal(pair)) << c.what << " " << name;
            if (kept.PairCarriedSignal(pair))
            {
                EXPECT_EQ(TestTools::ReadBytes(streamed + "/" + name), TestTools::ReadBytes(whole + "/" + name))
                    << c.what << " " << name;
            }
        }
    }
}

TEST(RenderHost, TheBundleAndTheLinkedInstrumentGiveTheSameSamplesBitForBit)
{
    std::vector<MidiEvent> events;
    std::string error;
    ASSERT_TRUE(TorvaRender::ReadMidiFile(MakeTempoMapFile(), 48000, events, &error)) << error;
    const TorvaRender::RenderResult linked = RenderNotes(false, events);
    const TorvaRender::RenderResult bundle = RenderNotes(true, events);
    ASSERT_EQ(linked.channels.size(), 64u);
    ASSERT_EQ(bundle.channels.size(), 64u);
    for (size_t c = 0; c < 64; ++c)
    {
        ASSERT_EQ(linked.channels[c].size(), bundle.channels[c].size()) << "channel " << c;
        if (linked.channels[c].empty()) continue; // silent in both
        // memcmp looks at the bits: it tells -0 from +0 and takes identical NaNs as equal, where
        // == on floats does neither.
        EXPECT_EQ(std::memcmp(linked.channels[c].data(), bundle.channels[c].data(), linked.channels[c].size() * 4), 0)
            << "channel " << c;
    }
    ASSERT_EQ(linked.midiOut.size(), bundle.midiOut.size());
    for (size_t i = 0; i < linked.midiOut.size(); ++i) EXPECT_TRUE(Same(linked.midiOut[i], bundle.midiOut[i])) << i;
}

TEST(RenderHost, TheProgramRendersAnEventListAndRefusesBadOptions)
{
    const std::string list = TestTools::TempPath("notes.txt");
    TestTools::WriteText(list, "0 144 36 100\n100 128 36 0\n");
    const std::string folder = TestTools::TempPath("cli-out");
    const std::string log = TestTools::TempPath("cli.txt");
    EXPECT_EQ(TestTools::RunWithOutput({TORVA_RENDER_PROGRAM, "--events", list, "--rate", "48000", "--block", "64",
                                        "--seconds", "0.05", "--tempo", "90", "--timesig", "3/4", "--seed", "7",
                                        "--out", folder},
                                       log),
              0)
        << TestTools::ReadText(log);
    EXPECT_TRUE(std::filesystem::exists(folder + "/midi-out.txt"));
    // A block size of zero, no output folder, an unknown option and a text file given as MIDI end
    // in the same status 2, so a MIDI file that cannot be parsed counts like a bad option.
    for (const std::vector<std::string>& bad :
         {std::vector<std::string> {"--block", "0", "--out", folder}, {"--events", list}, {"--frobnicate", "1"},
          {"--midi", list, "--out", folder}})
    {
        std::vector<std::string> argv = {TORVA_RENDER_PROGRAM};
        argv.insert(argv.end(), bad.begin(), bad.end());
        EXPECT_EQ(TestTools::RunWithOutput(argv, log), 2) << bad[0] << ": " << TestTools::ReadText(log);
    }
}

// A folder opens as a file and throws at its first read: given as the MIDI
// file or the state, it is refused with the reason, not an abort.
TEST(RenderHost, TheProgramRefusesAFolderForAnInputFile)
{
    const std::string folder = TestTools::TempPath("not-a-file");
    std::filesystem::create_directories(folder);
    const std::string out = TestTools::TempPath("folder-out");
    const std::string log = TestTools::TempPath("folder.txt");
    // The status differs by option: the MIDI file is refused like a bad command line, with 2,
    // while the state fails as a run, with 1.
    const struct
    {
        const char* option;
        int status;
        const char* reason;
    } cases[] = {{"--midi", 2, "cannot read the MIDI file"}, {"--state", 1, "cannot read the state file"}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(TestTools::RunWithOutput({TORVA_RENDER_PROGRAM, c.option, folder, "--seconds", "0.01", "--out", out},
                                           log),
                  c.status)
            << c.option;
        EXPECT_NE(TestTools::ReadText(log).find(c.reason), std::string::npos) << TestTools::ReadText(log);
    }
}

TEST(RenderHost, TheProgramSavesAStateCompletedAsTheInstrumentWritesIt)
{
    // A pad whose layer names its sample and no envelope holds: the save
    // carries the holds the instrument derives from the sample, and a saved
    // state saves again unchanged.
    const std::string wav = TestTools::TempPath("save-hit.wav");
    ASSERT_EQ(TestTools::RunWithOutput({"/usr/bin/sox", "-n", "-r", "48000", "-b", "24", "-c", "2", "-t", "wavpcm", wav,
                                        "synth", "0.4", "noise", "fade", "0", "0.4", "0.35"},
                                       TestTools::TempPath("save-sox.txt")),
              0);
    const std::string seed = TestTools::TempPath("save-seed.torva");
    // The layer has no AmpEnvHold here, so finding one in the saved state shows that the program
    // added it.
    TestTools::WriteText(seed, "<root version=\"3000\" CurrentEngine=\"0\">\n"
                               " <AudioFileManager name=\"FileManager\" version=\"2\" NumberOfSamples=\"1\">\n"
                               "  <VString name=\"AudioFile0Path\" string=\"" + wav + "\" />\n"
                               " </AudioFileManager>\n <Engine name=\"Engine0\" version=\"3000\">\n"
                               "  <Pad name=\"Pad0\" version=\"2\">\n"
                               "   <Layer name=\"Layer0\" version=\"3300\" AudioFileName=\"" + wav + "\" />\n"
                               "  </Pad>\n </Engine>\n</root>\n");
    const std::string saved = TestTools::TempPath("save-saved.torva");
    const std::string again = TestTools::TempPath("save-again.torva");
    const std::string log = TestTools::TempPath("save.txt");
    ASSERT_EQ(TestTools::RunWithOutput({TORVA_RENDER_PROGRAM, "--rate", "48000", "--state", seed, "--save-state", saved},
                                       log),
              0)
        << TestTools::ReadText(log);
    const std::string text = TestTools::ReadText(saved);
    const auto layer = text.find("<Layer name=\"Layer0\"");
    ASSERT_NE(layer, std::string::npos) << text;
    // The tag is cut from the layer's opening to its first '>', so an attribute of another element
    // cannot satisfy the two checks.
    const std::string tag = text.substr(layer, text.find('>', layer) - layer);
    EXPECT_NE(tag.find("AmpEnvHold=\""), std::string::npos) << tag;
    EXPECT_NE(tag.find("AudioFileName=\"" + wav + "\""), std::string::npos) << tag;
    ASSERT_EQ(TestTools::RunWithOutput({TORVA_RENDER_PROGRAM, "--rate", "48000", "--state", saved, "--save-state", again},
                                       log),
              0)
        << TestTools::ReadText(log);
    EXPECT_EQ(TestTools::ReadText(again), text);
    // It renders nothing, so it takes no output.
    EXPECT_EQ(TestTools::RunWithOutput({TORVA_RENDER_PROGRAM, "--save-state", again, "--out", saved}, log), 2);
}

} // namespace
