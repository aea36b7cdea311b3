#pragma once
// An in-process instrument for the tests: the library started as the bundle
// starts it, one Torva made by the description and driven through the test
// host's dispatcher, and a recorder of the lifecycle trace.

#include "Application.h"
#include "ISynthInfo.h"
#include "LifecycleTrace.h"
#include "CStaticTimer.h"
#include "PlatformHooks.h"
#include "SynthInfo.h"
#include "Torva.h"
#include "ToolRunner.h"
#include "VST2TestHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace TorvaTest {

// Records the trace while it lives.
class LifecycleRecorder
{
public:
    LifecycleRecorder()
    {
        Events().clear();
        LifecycleTrace::SetObserver(&Record);
    }
    ~LifecycleRecorder() { LifecycleTrace::SetObserver(nullptr); }
    LifecycleRecorder(const LifecycleRecorder&) = delete;
    LifecycleRecorder& operator=(const LifecycleRecorder&) = delete;

    static std::vector<std::string>& Events()
    {
        static std::vector<std::string> events;
        return events;
    }
    // The events from the first `from` on, up to (not including) `to`.
    static std::vector<std::string> Between(const std::string& from, const std::string& to)
    {
        std::vector<std::string> out;
        bool in = false;
        for (const std::string& e : Events())
        {
            if (e == from) in = true;
            if (in && e == to) break;
            if (in) out.push_back(e);
        }
        return out;
    }

private:
    static void Record(const char* event) { Events().emplace_back(event); }
};

namespace fs = std::filesystem;

// A bundle of our own for the instrument to find its folders in.
class TestBundle
{
public:
    TestBundle() : m_contents(TestTools::TempPath("Plug-Ins/Torva2.vst/Contents"))
    {
        fs::create_directories(m_contents + "/x86_64-linux");
        fs::create_directories(Metronomes());
        Application::SetModuleGlobalString(Application::kGlobalStringApplicationPath,
                                           (m_contents + "/x86_64-linux/Torva2.so").c_str());
    }
    // The form with the build's resource pack as its resource folder (read
    // only: a link into the build tree).
    struct BuiltResources
    {
    };
    explicit TestBundle(BuiltResources) : TestBundle()
    {
#ifdef TORVA_PACK_FOLDER
        // A bundle that never ended (a crashed test) may have left one.
        const std::string link = m_contents + "/Resources/Resources";
        std::error_code stale;
        fs::remove(link, stale);
        fs::create_symlink(TORVA_PACK_FOLDER, link);
        m_packLink = link;
#endif
    }
    ~TestBundle()
    {
        // Left behind, the link would let a later bundle of the process
        // write into the build's pack.
        if (!m_packLink.empty())
        {
            std::error_code ignored;
            fs::remove(m_packLink, ignored);
        }
        Application::SetModuleGlobalString(Application::kGlobalStringApplicationPath, "");
    }
    std::string Metronomes() const { return m_contents + "/Resources/Metronomes"; }
    // Bar.wav and Beat.wav made by sox in the named folder.
    void MakeClicks(const std::string& name) const
    {
        const std::string folder = Metronomes() + "/" + name;
        fs::create_directories(folder);
        for (const char* file : {"Bar.wav", "Beat.wav"})
            ASSERT_EQ(TestTools::Run({"/usr/bin/sox", "-n", "-r", "44100", "-c", "1", "-b", "16", folder + "/" + file,
                                      "synth", "0.02", "sine", "1000"}),
                      0);
    }

private:
    std::string m_contents;
    std::string m_packLink;
};

class InstrumentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each idle call a test makes is one pass: every reading of the
        // timer's clock is a pass interval later.
        VCtrl::CStaticTimer::SetClock(&SteppingClock);
        InitializeSynthInfo();
        ISynthInfo::Get()->InitializeSynth(2400);
    }
    void TearDown() override
    {
        CloseInstrument();
        if (ISynthInfo::Get()) ISynthInfo::Get()->UninitializeSynth();
        VCtrl::CStaticTimer::SetClock(nullptr);
    }
    static double SteppingClock()
    {
        static std::atomic<int64_t> now{0};
        return static_cast<double>(now.fetch_add(34000, std::memory_order_relaxed));
    }
    Torva* MakeInstrument()
    {
        m_host.Adopt(ISynthInfo::Get()->NewSynth(VST2TestHost::Callback())->getAeffect());
        return Instrument();
    }
    Torva* Instrument() const
    {
        return m_host.Effect() ? static_cast<Torva*>(static_cast<AudioEffectX*>(m_host.Effect()->object)) : nullptr;
    }
    void CloseInstrument()
    {
        StopAudio();
        if (m_host.Effect()) m_host.Close();
    }
    // Takes over an instrument the test made: retained, with an open window
    // (the editor's housekeeping thread rests and the test ticks the editor),
    // started at 44.1 kHz in 512-frame blocks, `editor` hearing its notices.
    void AdoptWithWindow(Torva* torva, VMessaging::IMessageHandler* editor)
    {
        torva->Retain();
        m_host.Adopt(torva->getAeffect());
        int window = 0;
        m_host.Dispatch(effEditOpen, 0, 0, &window);
        m_host.Start(44100.0f, 512);
        Torva::Port* port = torva->GetMessagePort();
        port->RegisterHandler(VMessaging::TMessage<6, 3>::TheClass(), editor, port->EditorHandlers());
        torva->ProcessMessages();
    }
    // The host's audio thread: a 512-frame block every 2 ms until stopped;
    // `beforeBlock` (on that thread) may hand the block events and
    // parameter changes first.
    void StartAudio(unsigned frames = 512, std::chrono::microseconds pause = std::chrono::milliseconds(2),
                    std::function<void(VST2TestHost&)> beforeBlock = {})
    {
        if (m_audio.joinable()) return;
        m_stopAudio = false;
        m_audio = std::thread([this, frames, pause, beforeBlock] {
            while (!m_stopAudio.load())
            {
                if (beforeBlock) beforeBlock(m_host);
                m_host.ProcessReplacing(frames);
                std::this_thread::sleep_for(pause);
            }
        });
    }
    void StopAudio()
    {
        m_stopAudio = true;
        if (m_audio.joinable()) m_audio.join();
    }

    VST2TestHost m_host;

private:
    std::atomic<bool> m_stopAudio{false};
    std::thread m_audio;
};

} // namespace TorvaTest
