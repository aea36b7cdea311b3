// The instrument's initial set-up: what it records and reads, the metronome's
// clicks from a bundle's folder, the buffer table and the stream record.
#include "AnalyticsHelper.h"
#include "AnalyticsHitRecorder.h"
#include "Application.h"
#include "Engine.h"
#include "Options.h"
#include "StderrCapture.h"
#include "ToolRunner.h"
#include "TorvaTestSupport.h"
#include "VException.h"
#include "VMidiFile.h"
#include "VProcess.h"
#include "VRegistry.h"
#include "TorvaVoice.h"
#include "VoiceManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

// Adds nothing to the base and serves to group the tests. Settings, global names and folders have
// to be in place before MakeInstrument, because the set-up under test runs inside it.
class InitialSetup : public TorvaTest::InstrumentTest
{
};

TEST_F(InitialSetup, RecordsReadsAndNamesWhatItShould)
{
    // Written before the instrument exists, as the set-up reads it once and leaves it in the
    // static ms_keyNamingMode checked below.
    Options::WriteInteger("MIDINumbering", 2);
    TorvaTest::ClearRecordedHits();
    // The capture spans the creation alone, so the log holds what the set-up wrote and nothing
    // from the checks.
    TorvaTest::StderrCapture capture;
    Torva* torva = MakeInstrument();
    const std::string log = capture.Finish();

    // The newline is part of the search, so the version must end its line.
    EXPECT_NE(log.find(" Version: " + std::string(torva->GetVersionString(true, true).CString()) + "\n"),
              std::string::npos)
        << log;
    ASSERT_NE(VFoundation::VException::ProductName(), nullptr);
    EXPECT_STREQ(VFoundation::VException::ProductName()->CString(), "Torva2");
    EXPECT_EQ(VMusic::VMIDI::ms_keyNamingMode, 2) << "the key-naming mode comes from the settings";
    EXPECT_EQ(torva->GetModuleName().StdString(), "Torva2");
    for (int column = 0; column < Torva::kNumQuellixSources; ++column)
    {
        EXPECT_TRUE(torva->GetModulationPolarity(column));
        EXPECT_EQ(torva->GetModulationGain(column), 1.0f);
        EXPECT_EQ(torva->GetModulationSubtractor(column), 0.0f);
        // Column 0 is the exception: it starts at a constant 1, all others at 0.
        EXPECT_EQ(torva->GetModulationValue(column), column == 0 ? 1.0f : 0.0f);
        EXPECT_EQ(torva->GetModulationHeldValue(column), 0.0f);
    }
    for (int i = 0; i < Torva::kNumMacros; ++i)
        EXPECT_EQ(torva->GetMacroName(i).StdString(), "Macro " + std::to_string(i + 1));
    EXPECT_EQ(torva->GetCurrentEngine(), 0);
    for (int i = 0; i < Torva::kNumEngines; ++i) EXPECT_NE(torva->GetEngine(i), nullptr);
    const VoiceManager& voices = *torva->GetVoiceManager();
    // A free list as long as the pool means that no voice is in use yet.
    EXPECT_EQ(voices.GetNormalPool().GetFreeList().Size(), VoiceManager::kNumberOfNormalVoices);
    EXPECT_EQ(voices.GetTimeStretchPool().GetFreeList().Size(), VoiceManager::kNumberOfTimeStretchVoices);
    EXPECT_TRUE(voices.GetSortedVoices().empty());
    for (int e = 0; e < Torva::kNumEngines; ++e)
        EXPECT_EQ(voices.GetPlayTableEntry(e, 0, 0), 1) << "nothing muted: every voice may sound";
    // The cast turns the instrument's pointer into its interface pointer, the form in which the
    // voice manager holds it.
    EXPECT_EQ(torva->GetVoiceManager()->GetVoiceDelegate(), static_cast<IVoiceDelegate*>(torva));

    EXPECT_EQ(torva->GetUsageLogServer(), nullptr) << "no usage settings: no upload server";
    // The instance's own hits follow the start-up report, which ends with the memory row.
    std::vector<TorvaTest::RecordedHit> hits = TorvaTest::RecordedHits();
    const auto memory = std::find_if(hits.begin(), hits.end(), [](const TorvaTest::RecordedHit& hit) {
        return hit.category == "hardware.physical-memory";
    });
    // The erase below goes one past this row, which would be undefined if the row had not been
    // found.
    ASSERT_NE(memory, hits.end());
    hits.erase(hits.begin(), memory + 1);
    std::vector<std::string> categories;
    for (const TorvaTest::RecordedHit& hit : hits)
    {
        categories.push_back(hit.category);
        EXPECT_EQ(hit.value, -1);
    }
    // This compares the order too, and it must stop the test on a mismatch because the labels
    // below are read by position: 1 is the host's name, 2 its version.
    ASSERT_EQ(categories, (std::vector<std::string>{"instance.create.appversion", "instance.create.host.name",
                                                    "instance.create.host.version", "instance.create.host.vendor",
                                                    "instance.create.new.os", "instance.create.new.lang"}));
    EXPECT_EQ(hits[1].label, "VST2TestHost");
    EXPECT_EQ(hits[2].label, "1000");
    EXPECT_TRUE(AnalyticsHelper::IsRunning());
    CloseInstrument();
    // This was the only instrument, so closing it must also stop the helper.
    EXPECT_FALSE(AnalyticsHelper::IsRunning());
}

TEST_F(InitialSetup, RecordsWhereTheModuleLivesInThePreferenceFile)
{
    TorvaTest::TestBundle bundle;
    // The two names make up the name of the preference file read below, so they are set before the
    // first instrument is made.
    Application::SetModuleGlobalString(Application::kGlobalStringModuleName, "Torva2");
    Application::SetModuleGlobalString(Application::kGlobalStringManufacturer, "Vendrasil");
    const std::string binary = Application::GetApplicationPath().CString();
    MakeInstrument();
    CloseInstrument();
    // The second instrument finds the same path already recorded and must not add it again as
    // binlocation_1.
    MakeInstrument();
    VFoundation::VRegistry torva("com.Vendrasil.Torva2");
    EXPECT_EQ(torva.ReadStringForKey("binlocation_0", "").StdString(), binary);
    // The fallback "none" comes back only if the key is absent, which tells a missing entry from
    // an empty one.
    EXPECT_EQ(torva.ReadStringForKey("binlocation_1", "none").StdString(), "none") << "recorded once";
    // These strings belong to the module and outlive the test, so the names set above are taken
    // out again for the tests that follow.
    Application::SetModuleGlobalString(Application::kGlobalStringModuleName, "");
    Application::SetModuleGlobalString(Application::kGlobalStringManufacturer, "");
}

TEST_F(InitialSetup, MetronomeClicksComeFromTheSettingOrFallBackToDefault)
{
    TorvaTest::TestBundle bundle;
    bundle.MakeClicks("Default");
    bundle.MakeClicks("Wood");
    struct Case
    {
        const char* setting;
        bool clicks;
        const char* firstLine;
    };
    // A firstLine marks the case that falls back. No folder "Missing" was made, so the set-up must
    // report that path and load the clicks from "Default"; "Wood" must load without a complaint.
    for (const Case& c : {Case{"Wood", true, nullptr}, Case{"Missing", true, "no metronome available on user path"}})
    {
        SCOPED_TRACE(c.setting);
        Options::WriteString("MetronomeSound", c.setting);
        TorvaTest::StderrCapture capture;
        Torva* torva = MakeInstrument();
        const std::string log = capture.Finish();
        if (c.firstLine)
            EXPECT_NE(log.find(std::string("Error, ") + c.firstLine + " " + bundle.Metronomes() + "/" + c.setting),
                      std::string::npos)
                << log;
        else
            EXPECT_EQ(log.find("no metronome"), std::string::npos) << log;
        // The voice manager got both sounds: a click starts with the bar's.
        VoiceManager* voices = torva->GetVoiceManager();
        // Both voices are started first, since the checks below read the files from the click
        // voices themselves.
        voices->StartMetronomeVoice(true, 0.0);
        voices->StartMetronomeVoice(false, 0.0);
        const AudioFile* bar = voices->GetClickVoice(true).GetAudioFile();
        const AudioFile* beat = voices->GetClickVoice(false).GetAudioFile();
        ASSERT_NE(bar, nullptr);
        ASSERT_NE(beat, nullptr);
        EXPECT_EQ(bar->GetName().StdString(), "Bar");
        EXPECT_EQ(beat->GetName().StdString(), "Beat");
        // The expected folder follows the case: "Default" after an error, otherwise the setting's
        // own.
        const std::string folder = c.firstLine ? "Default" : c.setting;
        EXPECT_EQ(bar->GetPath().StdString(), bundle.Metronomes() + "/" + folder + "/Bar.wav");
        // The length shows that audio was really loaded and not just a name and a path.
        EXPECT_GT(bar->GetNumberOfFrames(), 800u);
        // Closed inside the loop so that the next pass sets up a new instrument with its own
        // setting.
        CloseInstrument();
    }
    // The setting still says "Missing" from the last pass, so with "Default" gone too neither
    // folder is left. Starting a click must then be harmless and leave its voice without a file.
    fs::remove_all(bundle.Metronomes() + "/Default");
    TorvaTest::StderrCapture capture;
    Torva* torva = MakeInstrument();
    const std::string log = capture.Finish();
    EXPECT_NE(log.find("Error, no metronome available on path " + bundle.Metronomes() + "/Default"),
              std::string::npos)
        << log;
    VoiceManager* voices = torva->GetVoiceManager();
    voices->StartMetronomeVoice(true, 0.0);
    EXPECT_EQ(voices->GetClickVoice(true).GetAudioFile(), nullptr) << "no clicks";
}

TEST_F(InitialSetup, BufferTableFollowsTheBlockSize)
{
    Torva* torva = MakeInstrument();
    for (int i = 0; i < Torva::kNumBuffers; ++i) EXPECT_EQ(torva->GetBuffer(i), nullptr) << "before the first size";
    // The sizes grow from 0, so each step after the first replaces a table that already exists.
    for (int32_t size : {0, 1, 512, 4096})
    {
        SCOPED_TRACE(size);
        m_host.Dispatch(effSetBlockSize, 0, size);
        // The length is twice the block: 512 frames give 1024 floats. A block of 0 gives length 0,
        // but the buffers must still exist.
        EXPECT_EQ(torva->GetBufferLength(), 2 * size);
        for (int i = 0; i < Torva::kNumBuffers; ++i)
        {
            float* buffer = torva->GetBuffer(i);
            ASSERT_NE(buffer, nullptr) << i;
            // Size 1 is the telling case: a buffer is then two floats, 8 bytes, so buffers laid
            // end to end would miss the 16-byte boundary every second time.
            EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer) % 16, 0u) << i;
            // With a block of 0 there is no element to write, and the last index would be -1.
            if (size > 0)
            {
                buffer[0] = 1.0f;
                buffer[2 * size - 1] = 1.0f; // ASan sees an overrun
            }
            if (i < TorvaVoice::kNumBuffers)
            {
                // The voices' pointers must move along with each new table; otherwise they would
                // go on rendering into the previous one.
                EXPECT_EQ(torva->GetVoiceManager()->GetBusBuffer(i), buffer) << "the voices render into it";
            }
        }
    }
    // The index just past the last buffer is answered with null.
    EXPECT_EQ(torva->GetBuffer(Torva::kNumBuffers), nullptr);
}

TEST_F(InitialSetup, StreamRecordTakesDefaultsForAZeroBlockSizeAndRate)
{
    Torva* torva = MakeInstrument();
    m_host.Dispatch(effSetBlockSize, 0, 0);
    m_host.Dispatch(effSetSampleRate, 0, 0, nullptr, 0.0f);
    // The record is filled by this call from the values the host sent before it, so both
    // dispatches come first. Zeros are replaced by 128 frames and 44100 Hz.
    torva->SetupStreamSetter();
    EXPECT_EQ(torva->GetSongInfo()->blockLength, 128);
    EXPECT_EQ(torva->GetSongInfo()->maxBlockLength, 128);
    EXPECT_EQ(torva->GetSongInfo()->sampleRate, 44100.0f);
    m_host.Dispatch(effSetBlockSize, 0, 256);
    // The rate goes in the float argument, unlike the block size, which goes in the integer one.
    m_host.Dispatch(effSetSampleRate, 0, 0, nullptr, 48000.0f);
    // A second call must overwrite the defaults with the host's real values, not keep the first
    // result.
    torva->SetupStreamSetter();
    EXPECT_EQ(torva->GetSongInfo()->blockLength, 256);
    EXPECT_EQ(torva->GetSongInfo()->sampleRate, 48000.0f);
}

} // namespace
