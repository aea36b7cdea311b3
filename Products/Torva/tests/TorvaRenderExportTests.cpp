// torva_render --export: a real export job beside the program's own host
// thread, its files as soxi reads them, its progress lines and its failures.
#include "ExportRun.h"
#include "RenderTestSupport.h"
#include "Torva.h"
#include "VSound.h"
#include "VoiceManager.h"
#include "VoiceManagerProbe.h"
#include "ToolRunner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Asks soxi -s for the length, which it prints in sample frames per channel, and parses the
// captured text. When soxi fails, as on a missing file, the result is -1, which no expected length
// equals.
long SoxFrames(const std::string& path)
{
    const std::string out = TestTools::TempPath("soxi.txt");
    if (TestTools::RunWithOutput({"/usr/bin/soxi", "-s", path}, out) != 0) return -1;
    std::istringstream text(TestTools::ReadText(out));
    long frames = -1;
    text >> frames;
    return frames;
}

TEST(TorvaRenderExport, LoopFilesAndATailFromTheDefaultStateWithProgress)
{
    // The default state: engine 0 plays its 32-step pattern, 2 s at 120 BPM.
    const std::string base = TestTools::TempPath("Groove.wav");
    const std::string log = TestTools::TempPath("export.txt");
    ASSERT_EQ(TestTools::RunWithOutput({TORVA_RENDER_PROGRAM, "--export", "engine", "0", "--rate", "48000", "--block",
                                        "512", "--loop", "--tail", "1", "--autocrop", "--normalize", "1", "--out",
                                        base},
                                       log),
              0)
        << TestTools::ReadText(log);
    // Two seconds at 48 kHz are 96000 frames. --loop gives two files of one pattern length each,
    // one with _start added to the name and one under the name given to --out.
    EXPECT_EQ(SoxFrames(TestTools::TempPath("Groove_start.wav")), 96000);
    EXPECT_EQ(SoxFrames(base), 96000);
    // The stand-in voices are silent: auto-crop drops the whole tail.
    EXPECT_FALSE(std::filesystem::exists(TestTools::TempPath("Groove_tail.wav")));
    // The total counts what is rendered, not what is kept: 2 s for the start file, 2 s for the
    // loop and 1 s of tail make 5.0 s, though the tail's file was dropped.
    const std::string text = TestTools::ReadText(log);
    EXPECT_NE(text.find("export 100%  5.0 of 5.0 s"), std::string::npos) << text;
}

TEST(TorvaRenderExport, AFailingExportExitsWithTheJobsText)
{
    const std::string log = TestTools::TempPath("failed.txt");
    // With the default state the song is empty, and that is reported although the folder is
    // missing too, so this check comes before the output file is made. Status 1 means a job that
    // was accepted and then failed.
    EXPECT_EQ(TestTools::RunWithOutput({TORVA_RENDER_PROGRAM, "--export", "song", "--out",
                                        TestTools::TempPath("no such folder/Song.wav")},
                                       log),
              1);
    EXPECT_NE(TestTools::ReadText(log).find("torva_render: Nothing to export"), std::string::npos)
        << TestTools::ReadText(log);
    EXPECT_EQ(TestTools::RunWithOutput({TORVA_RENDER_PROGRAM, "--export", "patterns", "--out",
                                        TestTools::TempPath("no such folder/All.wav")},
                                       log),
              1);
    EXPECT_NE(TestTools::ReadText(log).find("torva_render: Failed to save audio buffer to disk."), std::string::npos)
        << TestTools::ReadText(log);
    // The first entry spells out its type because the loop's list takes its element type from it;
    // the bare braces after it then convert. Status 2 tells a refused command line from a failed
    // job's 1.
    for (const std::vector<std::string>& bad : {std::vector<std::string> {"--export", "engine", "9", "--out", "x"},
                                                 {"--export", "patterns", "--normalize", "3", "--out", "x"},
                                                 {"--export", "patterns", "--outputs", "some", "--out", "x"}})
    {
        std::vector<std::string> argv = {TORVA_RENDER_PROGRAM};
        argv.insert(argv.end(), bad.begin(), bad.end());
        EXPECT_EQ(TestTools::RunWithOutput(argv, log), 2) << bad[2];
    }
}

TEST(TorvaRenderExport, AnExportedPatternEqualsItsRenderThroughProcessReplacing)
{
    TorvaRender::RenderSettings settings;
    settings.sampleRate = 48000;
    settings.blockSize = 512;
    settings.length = 96000; // the default state's pattern: 2 s
    // Locals are destroyed in reverse order, so declaring the probe before the loop keeps it alive
    // for as long as the voice manager that is given its address.
    TorvaTest::VoiceProbe probe; // outlives the instrument
    TorvaRender::RenderLoop loop(settings);
    std::string error;
    ASSERT_TRUE(loop.OpenLinked(&error)) << error;
    auto* torva = static_cast<Torva*>(static_cast<AudioEffectX*>(loop.Host().Effect()->object));
    // A constant on sub output 1's left channel, as a voice would play it.
    probe.SetTestOutput(2, 0.25f);
    torva->GetVoiceManager()->SetProbe(&probe);
    TorvaRender::RenderResult played;
    ASSERT_TRUE(loop.Render(played, &error)) << error;
    ASSERT_FALSE(played.channels[2].empty());

    // Render leaves the transport flag set after its last block. Assigning the flags, rather than
    // adding to them, clears kVstTransportPlaying and leaves the tempo marked as valid.
    loop.Host().TimeInfo().flags = kVstTempoValid; // the host stops; the export rewinds
    TorvaRender::ExportSettings exported;
    exported.source = TorvaRender::ExportSettings::kEngine;
    exported.outputs = TorvaRender::ExportSettings::kSingle;
    // The output is picked by its name. Sub output 1 is the second stereo pair, channels 2 and 3,
    // so the file's left channel has to match played.channels[2].
    exported.singleOutput = "Sub output 1";
    exported.out = TestTools::TempPath("Pattern Sub output 1.wav");
    ASSERT_TRUE(TorvaRender::RunExport(loop, exported, &error)) << error;

    VAudio::VSound sound;
    ASSERT_TRUE(sound.LoadFromFile(exported.out.c_str(), VAudio::VAudioBuffer::kAudioFormatFloat, 32, 0));
    ASSERT_EQ(sound.GetLengthInSampleFrames(), 96000u);
    sound.GetAudioBuffer()->SetInterleaved(false);
    const float* left = sound.GetAudioBuffer()->ChanDataAsFloat32s(0);
    // One step of a 24-bit sample is 1 / 2^23, so the tolerance is one and a half steps, about
    // 1.8e-7: room for rounding to the file and back, but far too little for a wrong gain or a
    // dropped block.
    for (size_t f = 0; f < 96000; ++f)
        ASSERT_NEAR(left[f], played.channels[2][f], 1.5 / (1 << 23)) << "frame " << f;
}

class TorvaRenderExportOnsets : public TorvaTest::RenderTest
{
};

TEST_F(TorvaRenderExportOnsets, APatternFromAMIDIFileSoundsWhereTheFilePutsItsNotes)
{
    // A state with impulses on pads 0 and 2 (notes 36 and 38), written as a
    // host would keep it.
    Open(256);
    AddLayer(0, 0, 0, Impulse(0.5f));
    AddLayer(0, 2, 0, Impulse(0.25f));
    const std::vector<unsigned char> chunk = m_loop->Host().GetChunk(false);
    const std::string state = TestTools::TempPath("impulses.torva");
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the program is started on it.
    std::ofstream(state, std::ios::binary).write(reinterpret_cast<const char*>(chunk.data()),
                                                 static_cast<std::streamsize>(chunk.size()));
    m_loop.reset();

    // One bar at 120 BPM, 480 ticks a quarter note: 50 samples a tick at
    // 48 kHz. The third note lies 50 ticks past a sixteenth.
    const std::string midi = TestTools::TempPath("groove.mid");
    // mido times are deltas, so last holds the tick where the previous note ended: the note at 240
    // comes 180 ticks after the note-off at 60. The end marker at tick 1920 makes the track a full
    // bar, though the last note ends at 1860.
    const std::string script = "import sys, mido\n"
                               "f = mido.MidiFile(type=0, ticks_per_beat=480)\n"
                               "t = mido.MidiTrack(); f.tracks.append(t)\n"
                               "t.append(mido.MetaMessage('set_tempo', tempo=500000, time=0))\n"
                               "last = 0\n"
                               "for tick, note in ((0, 36), (240, 38), (650, 36), (840, 38), (1800, 36)):\n"
                               "    t.append(mido.Message('note_on', channel=9, note=note, velocity=127, time=tick - last))\n"
                               "    t.append(mido.Message('note_off', channel=9, note=note, velocity=0, time=60))\n"
                               "    last = tick + 60\n"
                               "t.append(mido.MetaMessage('end_of_track', time=1920 - last))\n"
                               "f.save(sys.argv[1])\n";
    ASSERT_EQ(TestTools::RunPython("groove", script, {midi}), 0);

    const std::string out = TestTools::TempPath("Groove.wav");
    const std::string log = TestTools::TempPath("groove-export.txt");
    ASSERT_EQ(TestTools::RunWithOutput({TORVA_RENDER_PROGRAM, "--state", state, "--pattern-from-midi", midi, "--export",
                                        "engine", "0", "--rate", "48000", "--block", "512", "--out", out},
                                       log),
              0)
        << TestTools::ReadText(log);

    // Onsets read back by Python's wave module: the first frame of each
    // sound above a tenth of the quieter impulse.
    const std::string onsets = TestTools::TempPath("onsets.txt");
    // A frame is six bytes, three a channel with the lowest first; the left one is scaled by 2^23
    // to the range -1 to 1. An onset is listed when the level goes from quiet to loud, so loud
    // frames in a row count once.
    const std::string reader = "import sys, wave\n"
                               "w = wave.open(sys.argv[1])\n"
                               "assert w.getsampwidth() == 3 and w.getnchannels() == 2\n"
                               "data = w.readframes(w.getnframes())\n"
                               "found, quiet = [], True\n"
                               "for i in range(w.getnframes()):\n"
                               "    left = int.from_bytes(data[6 * i:6 * i + 3], 'little', signed=True) / 8388608.0\n"
                               "    loud = abs(left) > 0.025\n"
                               "    if loud and quiet: found.append('%d:%.2f' % (i, left))\n"
                               "    quiet = not loud\n"
                               "open(sys.argv[2], 'w').write(' '.join(found))\n";
    ASSERT_EQ(TestTools::RunPython("onsets", reader, {out, onsets}), 0);
    std::istringstream heard(TestTools::ReadText(onsets));
    std::vector<int64_t> frames;
    std::vector<double> levels;
    for (std::string onset; heard >> onset;)
    {
        frames.push_back(std::stoll(onset.substr(0, onset.find(':'))));
        levels.push_back(std::stod(onset.substr(onset.find(':') + 1)));
    }
    // Ticks times 50: 240 gives 12000, 650 gives 32500, 1800 gives 90000. Frame 32500 lies 2500
    // past the sixteenth at 30000 and 244 frames into a 512-frame block, so rounding to the step
    // grid or to a block start would show.
    EXPECT_EQ(frames, (std::vector<int64_t>{0, 12000, 32500, 42000, 90000}));
    ASSERT_EQ(levels.size(), 5u);
    EXPECT_GT(levels[0], levels[1]) << "pad 0's louder impulse, then pad 2's";
    EXPECT_GT(levels[2], levels[3]);
}

TEST(TorvaRenderExport, PathsAreComposedAsTheDialogComposesThem)
{
    using V = std::vector<std::string>;
    // With true the path gets .wav and no output name, and another extension is kept, not
    // replaced. With false the output's name is added straight to the path, so the blank before
    // Master comes from the end of the base.
    EXPECT_EQ(TorvaRender::ComposeExportPaths("/x/All Mixdown", {"Master"}, true), V{"/x/All Mixdown.wav"});
    EXPECT_EQ(TorvaRender::ComposeExportPaths("/x/take.aif", {"Master"}, true), V{"/x/take.aif.wav"});
    EXPECT_EQ(TorvaRender::ComposeExportPaths("/x/Song ", {"Master", "Sub output 3"}, false),
              (V{"/x/Song Master.wav", "/x/Song Sub output 3.wav"}));
}

} // namespace
