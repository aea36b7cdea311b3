// The demo content as the build leaves it in the bundle: the generator's
// files repeat byte for byte, the state finds every sample from a copy
// moved elsewhere, and the demo render (torva_render, and the script that
// scripts/run calls) is repeatable, audible, unclipped and as long as the
// song.
#include "TorvaTestSupport.h"

#include "../Content/Demo/DemoSamples.h"

#include "AudioFile.h"
#include "AudioFileManager.h"
#include "Engine.h"
#include "Layer.h"
#include "Pad.h"
#include "SongSequencer.h"
#include "ToolRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using VFoundation::SString;

const std::string kDemoFolder = TORVA_DEMO_FOLDER;
// Built from kDemoFolder, so it has to stay below it: globals in one source file are initialised
// in the order they are written.
const std::string kDemoState = kDemoFolder + "/Demo.torva";

// The zero defaults double as the sign of a failed read: ReadWav returns what it has so far, and a
// caller's check of the rate, channels or frame count then fails.
struct Wav
{
    unsigned rate = 0, bits = 0, channels = 0;
    std::vector<std::vector<float>> samples; // per channel

    // The first channel stands for the rest, because ReadWav gives them equal lengths.
    size_t Frames() const { return samples.empty() ? 0 : samples[0].size(); }
    // Over frames [from, to), as far as the file goes.
    float Peak(size_t from = 0, size_t to = SIZE_MAX) const
    {
        float peak = 0.0f;
        for (const auto& channel : samples)
        {
            // Both ends are cut to the channel's length, so a range past the end of the file is
            // empty and yields a peak of 0 instead of reading outside the vector.
            const auto begin = channel.begin() + static_cast<std::ptrdiff_t>(std::min(from, channel.size()));
            const auto end = channel.begin() + static_cast<std::ptrdiff_t>(std::min(to, channel.size()));
            for (auto f = begin; f < end; ++f) peak = std::max(peak, std::fabs(*f));
        }
        return peak;
    }
};

// Read back by sox, as float.
Wav ReadWav(const std::string& path)
{
    Wav wav;
    const std::string info = TestTools::TempPath("soxi.txt");
    // One soxi run per property, each overwriting the same text file, which is parsed before the
    // next run. The first failing run ends the read with the remaining fields at 0.
    for (auto [flag, field] : {std::pair{"-r", &wav.rate}, {"-b", &wav.bits}, {"-c", &wav.channels}})
    {
        if (TestTools::RunWithOutput({"/usr/bin/soxi", flag, path}, info) != 0) return wav;
        std::istringstream(TestTools::ReadText(info)) >> *field;
    }
    const std::string raw = TestTools::TempPath("read.f32");
    // The channel count is tested first because the frame count below divides by it. The raw
    // output has no header, just interleaved 32-bit floats.
    if (wav.channels == 0 || TestTools::Run({"/usr/bin/sox", path, "-t", "f32", raw}) != 0) return wav;
    const std::vector<uint8_t> bytes = TestTools::ReadBytes(raw);
    // A stereo frame takes 8 bytes, so 11289600 bytes are 1411200 frames.
    const size_t frames = bytes.size() / (sizeof(float) * wav.channels);
    wav.samples.assign(wav.channels, std::vector<float>(frames));
    // Splits the interleaved samples by channel. In stereo, frame 3 of channel 1 starts at byte (3
    // x 2 + 1) x 4 = 28. memcpy is used because the buffer holds bytes, not float objects.
    for (size_t f = 0; f < frames; ++f)
        for (unsigned c = 0; c < wav.channels; ++c)
            std::memcpy(&wav.samples[c][f], bytes.data() + (f * wav.channels + c) * sizeof(float), sizeof(float));
    return wav;
}

// Lists files at any depth by their path relative to the folder, so two folders can be compared
// directly. Directory iteration has no set order, hence the sort.
std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) names.push_back(fs::relative(entry.path(), folder).string());
    std::sort(names.begin(), names.end());
    return names;
}

// Runs the generator again into a new folder and compares names first, then contents. Comparing
// complete sorted lists also catches a file too many, which looking up the expected names one by
// one would miss.
TEST(DemoContent, TheGeneratorWritesTheSameBytesEveryTimeAndOnlyItsOwnSamples)
{
    const std::string again = TestTools::TempPath("Demo again");
    const std::string log = TestTools::TempPath("generator.txt");
    // The run must succeed before anything is compared; its output is shown as the reason if it
    // does not.
    ASSERT_EQ(TestTools::RunWithOutput({TORVA_DEMO_GENERATOR, again, TestTools::TempPath("scratch")}, log), 0)
        << TestTools::ReadText(log);

    std::vector<std::string> expected = {"Demo.torva"};
    for (const DemoContent::Instrument& instrument : DemoContent::Instruments())
        for (int layer = 0; layer < DemoContent::kLayers; ++layer)
            expected.push_back("Samples/" + DemoContent::SampleFileName(instrument, layer));
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(FilesIn(kDemoFolder), expected);
    ASSERT_EQ(FilesIn(again), expected);
    for (const std::string& name : expected)
        EXPECT_EQ(TestTools::ReadBytes(kDemoFolder + "/" + name), TestTools::ReadBytes(again + "/" + name)) << name;

    // The state names its samples relative to itself: nothing of the build's
    // folders is in it.
    const std::string state = TestTools::ReadText(kDemoState);
    EXPECT_EQ(state.find(TORVA_BUILD_FOLDER), std::string::npos);
    EXPECT_NE(state.find("\"[RELATIVE]Samples/Kick-1.wav\""), std::string::npos);

    // The state file is skipped, being no audio. The peak limits catch a sample that is nearly
    // silent or that reaches full scale.
    for (const std::string& name : expected)
    {
        if (name == "Demo.torva") continue;
        SCOPED_TRACE(name);
        const Wav wav = ReadWav(kDemoFolder + "/" + name);
        EXPECT_EQ(wav.rate, 44100u);
        EXPECT_EQ(wav.bits, 24u);
        EXPECT_GT(wav.Peak(), 0.25f);
        EXPECT_LT(wav.Peak(), 1.0f);
    }
}

class DemoState : public TorvaTest::InstrumentTest
{
protected:
    // The state loaded as a preset; false when the instrument refused it.
    bool Load(const std::string& path)
    {
        // A missing instrument gives false before Serialize is reached, so callers need only one
        // assertion.
        m_torva = MakeInstrument();
        return m_torva && m_torva->Serialize(SString(path.c_str()), true, false);
    }

    Torva* m_torva = nullptr;
};

TEST_F(DemoState, LoadsEverySampleFromACopyMovedElsewhere)
{
    const fs::path moved = fs::path(TestTools::TempPath("Somewhere else")) / "My Demo";
    // fs::copy creates the target folder itself but not its parents, so the parent is made first.
    // The spaces in both folder names test paths that contain them.
    fs::create_directories(moved.parent_path());
    fs::copy(kDemoFolder, moved, fs::copy_options::recursive);
    ASSERT_TRUE(Load((moved / "Demo.torva").string()));

    // An entry left in the request list is a sample the manager still has to find, so an empty
    // list means that the relative paths led to files.
    EXPECT_TRUE(m_torva->GetAudioFileManager()->GetAudioFileRequests().empty()) << "a sample was not found";
    const Engine* engine = m_torva->GetEngine(0);
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(std::string(engine->GetKitName().CString()), "Demo Kit");
    for (const DemoContent::Instrument& instrument : DemoContent::Instruments())
    {
        SCOPED_TRACE(instrument.name);
        // Each drum on its general-MIDI note.
        const Pad* pad = engine->GetPadPtr(instrument.note - 36);
        // Pad 0 is note 36, so an instrument on note 38 is expected on pad 2.
        ASSERT_NE(pad, nullptr);
        EXPECT_EQ(std::string(pad->GetName().CString()), instrument.name);
        EXPECT_EQ(pad->GetLayerMode(), Pad::kVelocitySplit);
        for (unsigned slot = 0; slot < DemoContent::kLayers; ++slot)
        {
            const Layer* layer = pad->GetLayerPtr(slot);
            ASSERT_NE(layer, nullptr);
            const AudioFile* file = layer->GetAudioFilePtr();
            ASSERT_NE(file, nullptr) << "layer " << slot;
            EXPECT_TRUE(file->HasAudioBuffer());
            // The demo folder of the build still exists while this runs, so having audio is not
            // proof enough: the path must lie in the moved copy.
            EXPECT_EQ(file->GetPath().StdString(),
                      (moved / "Samples" / DemoContent::SampleFileName(instrument, static_cast<int>(slot))).string());
        }
    }
    // 16 bars of 4/4: 64 quarter notes, 32 s at 120 BPM.
    EXPECT_EQ(m_torva->GetSongEditorDelegate()->GetSongLengthQN(), 64.0);
    EXPECT_TRUE(m_torva->GetSongEditorDelegate()->IsActive());
}

TEST_F(DemoState, AFreshInstanceKeepsThePlainDefault)
{
    // The build writes the demo into the bundle only: no default preset.
    m_torva = MakeInstrument();
    // The loaded demo would give "Demo Kit", pads with samples and 64 quarter notes; an instrument
    // with nothing loaded has to show none of these.
    EXPECT_EQ(std::string(m_torva->GetEngine(0)->GetKitName().CString()), "");
    EXPECT_EQ(m_torva->GetPadPtr(0, 0)->GetNumberOfLayersWithValidAudioFiles(), 0u);
    EXPECT_EQ(m_torva->GetSongEditorDelegate()->GetSongLengthQN(), 0.0);
}

// A quarter note lasts 60 / 120 = 0.5 s, or 22050 frames, which makes 1411200 in total and 88200
// for one bar.
constexpr size_t kSongFrames = 64 * 22050; // 64 quarter notes at 120 BPM and 44.1 kHz

TEST(DemoRender, TheSongRendersTheSameTwiceAudibleUnclippedAndAsLongAsTheSong)
{
    // Once through the script scripts/run calls, once through torva_render.
    const std::string out = TestTools::TempPath("out");
    const std::string log = TestTools::TempPath("render.txt");
    ASSERT_EQ(TestTools::RunWithOutput({TORVA_DEMO_RENDER_SCRIPT, TORVA_BUILD_FOLDER, out}, log), 0)
        << TestTools::ReadText(log);
    // The text is kept now because the second render writes to the same log file.
    const std::string text = TestTools::ReadText(log);
    EXPECT_NE(text.find("export 100%  32.0 of 32.0 s"), std::string::npos) << text;
    // Ending the search text at "peak 0." accepts whatever decimals follow but not a peak of 1 or
    // more.
    EXPECT_NE(text.find(out + "/demo.wav: 32.00 s (1411200 frames at 44100 Hz), peak 0."), std::string::npos)
        << text;
    EXPECT_NE(text.find("faster than real time"), std::string::npos) << text;

    const std::string second = TestTools::TempPath("second.wav");
    // The seed is given explicitly, so that random draws cannot make this file differ from the
    // script's. The comparison below is of whole files, header included.
    ASSERT_EQ(TestTools::RunWithOutput({TORVA_RENDER_PROGRAM, "--preset", kDemoState, "--export", "song", "--seed", "1",
                                        "--out", second},
                                       log),
              0)
        << TestTools::ReadText(log);
    EXPECT_EQ(TestTools::ReadBytes(out + "/demo.wav"), TestTools::ReadBytes(second));

    const Wav wav = ReadWav(second);
    EXPECT_EQ(wav.rate, 44100u);
    EXPECT_EQ(wav.bits, 24u);
    // An assertion that stops the test, since the frame count and the peaks below mean nothing if
    // the file could not be read.
    ASSERT_EQ(wav.channels, 2u);
    EXPECT_EQ(wav.Frames(), kSongFrames);
    // The export stops at a clipped sample unless told to normalise; the
    // demo aims at a few dB below full scale.
    const float peak = wav.Peak();
    RecordProperty("peak", std::to_string(peak));
    std::printf("demo song peak %.3f (%.1f dBFS)\n", peak, 20.0 * std::log10(peak));
    EXPECT_GT(peak, 0.4f);
    // The two limits are about -8.0 and -0.9 dBFS, leaving room for changes to the mix without
    // letting it become faint or come close to clipping.
    EXPECT_LT(peak, 0.9f);
    // Every bar sounds.
    for (size_t bar = 0; bar < 16; ++bar)
        EXPECT_GT(wav.Peak(bar * kSongFrames / 16, (bar + 1) * kSongFrames / 16), 0.05f) << "bar " << bar + 1;
}

TEST(DemoRender, AMidiFilesChannel10DrumsPlayOnTheDemoPads)
{
    // A snare on channel 10 at half a second, a kick on channel 1 at one
    // second; note 37 has no pad in the kit.
    const std::string midi = TestTools::TempPath("Two hits.mid");
    // Times are in ticks since the previous message, and 480 ticks are one beat of 0.5 s. The
    // snare starts at 480 (0.5 s), the kick at 960 (1 s), and the last message falls at 1200 (1.25
    // s). mido counts channels from 0, so channel=9 is channel 10.
    const std::string script = "import sys, mido\n"
                               "f = mido.MidiFile(type=0, ticks_per_beat=480)\n"
                               "t = mido.MidiTrack(); f.tracks.append(t)\n"
                               "t.append(mido.MetaMessage('set_tempo', tempo=500000, time=0))\n"
                               "t.append(mido.Message('note_on', channel=9, note=37, velocity=100, time=0))\n"
                               "t.append(mido.Message('note_on', channel=9, note=38, velocity=120, time=480))\n"
                               "t.append(mido.Message('note_off', channel=9, note=38, velocity=0, time=240))\n"
                               "t.append(mido.Message('note_on', channel=0, note=36, velocity=120, time=240))\n"
                               "t.append(mido.Message('note_off', channel=0, note=36, velocity=0, time=240))\n"
                               "f.save(sys.argv[1])\n";
    ASSERT_EQ(TestTools::RunPython("two-hits", script, {midi}), 0);
    const std::string out = TestTools::TempPath("midi out");
    const std::string log = TestTools::TempPath("midi.txt");
    ASSERT_EQ(TestTools::RunWithOutput({TORVA_DEMO_RENDER_SCRIPT, TORVA_BUILD_FOLDER, out, midi}, log), 0)
        << TestTools::ReadText(log);
    // The output takes its name from the MIDI file, space included.
    EXPECT_NE(TestTools::ReadText(log).find(out + "/Two hits.wav: 3.25 s"), std::string::npos)
        << TestTools::ReadText(log);

    const Wav wav = ReadWav(out + "/Two hits.wav");
    ASSERT_EQ(wav.Frames(), 143325u); // the file's 1.25 s and two seconds more
    // Exactly zero over the first half second: note 37 starts at time 0, so a sound from it would
    // show up here.
    EXPECT_EQ(wav.Peak(0, 22050), 0.0f) << "nothing before the snare";
    EXPECT_GT(wav.Peak(22050, 22050 + 441), 0.1f) << "the snare";
    // The snare may still be ringing at one second, so the kick is judged by the jump in level
    // between the 10 ms (441 frames) before and after its start, not by a fixed threshold.
    EXPECT_GT(wav.Peak(44100, 44100 + 441), 2.0f * wav.Peak(44100 - 441, 44100)) << "the kick";
}

TEST(DemoRender, TheScriptRefusesWhatItCannotRender)
{
    // One log serves all the runs below, so each message is checked before the next run replaces
    // it. Missing arguments exit with 2, unusable ones with 1.
    const std::string log = TestTools::TempPath("refused.txt");
    EXPECT_EQ(TestTools::RunWithOutput({TORVA_DEMO_RENDER_SCRIPT}, log), 2);
    EXPECT_EQ(TestTools::RunWithOutput({TORVA_DEMO_RENDER_SCRIPT, TORVA_BUILD_FOLDER, TestTools::TempPath("o"),
                                        TestTools::TempPath("none.mid")},
                                       log),
              1);
    EXPECT_NE(TestTools::ReadText(log).find("cannot read"), std::string::npos) << TestTools::ReadText(log);
    // This file exists and has the right extension, so it gets past the "cannot read" case and is
    // refused for its contents.
    const std::string text = TestTools::TempPath("text.mid");
    TestTools::WriteText(text, "not a MIDI file\n");
    EXPECT_EQ(TestTools::RunWithOutput({TORVA_DEMO_RENDER_SCRIPT, TORVA_BUILD_FOLDER, TestTools::TempPath("o"), text},
                                       log),
              1);
    EXPECT_NE(TestTools::ReadText(log).find("not a MIDI file this can render"), std::string::npos)
        << TestTools::ReadText(log);
    EXPECT_EQ(TestTools::RunWithOutput({TORVA_DEMO_RENDER_SCRIPT, TestTools::TempPath("no build"),
                                        TestTools::TempPath("o")},
                                       log),
              1);
    EXPECT_NE(TestTools::ReadText(log).find("build first"), std::string::npos) << TestTools::ReadText(log);
}

} // namespace
