// torva_render --export: a real export job beside the program's own host
// thread, its files as soxi reads them, its progress lines and its failures.
#include "ExportRun.h"
#include "Torva.h"
#include "VSound.h"
#include "VoiceManager.h"
#include "VoiceManagerProbe.h"
#include "ToolRunner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace {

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
    EXPECT_EQ(SoxFrames(TestTools::TempPath("Groove_start.wav")), 96000);
    EXPECT_EQ(SoxFrames(base), 96000);
    // The stand-in voices are silent: auto-crop drops the whole tail.
    EXPECT_FALSE(std::filesystem::exists(TestTools::TempPath("Groove_tail.wav")));
    const std::string text = TestTools::ReadText(log);
    EXPECT_NE(text.find("export 100%  5.0 of 5.0 s"), std::string::npos) << text;
}

TEST(TorvaRenderExport, AFailingExportExitsWithTheJobsText)
{
    const std::string log = TestTools::TempPath("failed.txt");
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

    loop.Host().TimeInfo().flags = kVstTempoValid; // the host stops; the export rewinds
    TorvaRender::ExportSettings exported;
    exported.source = TorvaRender::ExportSettings::kEngine;
    exported.outputs = TorvaRender::ExportSettings::kSingle;
    exported.singleOutput = "Sub output 1";
    exported.out = TestTools::TempPath("Pattern Sub output 1.wav");
    ASSERT_TRUE(TorvaRender::RunExport(loop, exported, &error)) << error;

    VAudio::VSound sound;
    ASSERT_TRUE(sound.LoadFromFile(exported.out.c_str(), VAudio::VAudioBuffer::kAudioFormatFloat, 32, 0));
    ASSERT_EQ(sound.GetLengthInSampleFrames(), 96000u);
    sound.GetAudioBuffer()->SetInterleaved(false);
    const float* left = sound.GetAudioBuffer()->ChanDataAsFloat32s(0);
    for (size_t f = 0; f < 96000; ++f)
        ASSERT_NEAR(left[f], played.channels[2][f], 1.5 / (1 << 23)) << "frame " << f;
}

TEST(TorvaRenderExport, PathsAreComposedAsTheDialogComposesThem)
{
    using V = std::vector<std::string>;
    EXPECT_EQ(TorvaRender::ComposeExportPaths("/x/All Mixdown", {"Master"}, true), V{"/x/All Mixdown.wav"});
    EXPECT_EQ(TorvaRender::ComposeExportPaths("/x/take.aif", {"Master"}, true), V{"/x/take.aif.wav"});
    EXPECT_EQ(TorvaRender::ComposeExportPaths("/x/Song ", {"Master", "Sub output 3"}, false),
              (V{"/x/Song Master.wav", "/x/Song Sub output 3.wav"}));
}

} // namespace
