#pragma once
// What the audio tests and benchmarks share: the user-space ALSA devices of
// the test's own .asoundrc, a JACK server on the dummy backend, and MIDI
// inputs opened on the fake PortMidi library.
#include "CPAStandalone.h"

#include <portmidi.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace AudioTest {

constexpr const char kNull[] = "ALSA: torvanull";
constexpr const char kFile[] = "ALSA: torvafile";
constexpr const char kCaptureOnly[] = "ALSA: torvacapture";
constexpr const char kJack[] = "JACK Audio Connection Kit: system";
// The file PCM's route scales instrument channel c (which carries c + 1) to
// (c + 1) / 10, so each of the four recorded channels shows its source.
constexpr int kFileChannels = 4;

// The devices: a null PCM of 128 channels, a route into a file PCM that
// writes raw S32 frames to `recording`, and a capture-only PCM.
inline void WriteTestDevices(const std::string& home, const std::string& recording)
{
    std::ofstream rc(home + "/.asoundrc");
    rc << "pcm.torvanull { type null }\n"
          "pcm.torvafile {\n"
          "  type route\n"
          "  slave.pcm { type file file \"" << recording << "\" format raw slave.pcm { type null } }\n"
          "  slave.format S32_LE\n"
          "  slave.channels " << kFileChannels << "\n"
          "  ttable.0.0 1\n  ttable.1.1 1\n  ttable.2.2 1\n  ttable.3.3 1\n"
          "}\n"
          "pcm.torvacapture { type asym capture.pcm { type null } }\n";
}

// Waits (for real time, with a bound) until `done` holds.
template <class Done>
bool WaitFor(Done done, double seconds = 10.0)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// A JACK server on the dummy backend under a name of this test's own.
class DummyJack
{
public:
    // `server` and `driver` add options before and after the backend's name.
    DummyJack(const std::string& name, int rate, int frames, const std::vector<std::string>& server = {},
              const std::vector<std::string>& driver = {})
    {
        std::vector<std::string> words = {"jackd", "--no-realtime", "-n", name};
        words.insert(words.end(), server.begin(), server.end());
        for (const std::string& word : {std::string("-d"), std::string("dummy"), std::string("-r"),
                                        std::to_string(rate), std::string("-p"), std::to_string(frames)})
            words.push_back(word);
        words.insert(words.end(), driver.begin(), driver.end());
        std::vector<char*> arguments;
        for (std::string& word : words) arguments.push_back(word.data());
        arguments.push_back(nullptr);
        m_pid = fork();
        if (m_pid == 0)
        {
            const int null = ::open("/dev/null", O_WRONLY);
            if (null >= 0) dup2(null, 1), dup2(null, 2);
            execvp("jackd", arguments.data());
            _exit(127);
        }
        // The server is up once a client of its own can connect: its shared
        // memory appears well before that on a busy machine.
        const std::string check = "jack_wait -c -s '" + name + "' 2>/dev/null | grep -qx running";
        m_running = m_pid > 0 && WaitFor([&] {
                        int status = 0;
                        if (waitpid(m_pid, &status, WNOHANG) == m_pid) return true;
                        return system(check.c_str()) == 0;
                    }, 15.0);
        int status = 0;
        if (m_running && waitpid(m_pid, &status, WNOHANG) == m_pid) m_running = false, m_pid = -1;
    }
    ~DummyJack() { Stop(); }
    bool Running() const { return m_running; }
    void Stop()
    {
        if (m_pid <= 0) return;
        kill(m_pid, SIGTERM);
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_pid = -1;
        m_running = false;
    }

private:
    pid_t m_pid = -1;
    bool m_running = false;
};

// The fake PortMidi's own counters, found in the process: null when the
// system's library was loaded in its place.
struct FakePortMidi
{
    static const FakePortMidi& Get()
    {
        static const FakePortMidi fake;
        return fake;
    }
    bool Loaded() const { return reads && readsTaken && written && batches && openStreams && closedUses; }
    long (*reads)() = nullptr;
    long (*readsTaken)(PortMidiStream*) = nullptr;
    bool (*written)(int, int*, PmMessage*, PmTimestamp*) = nullptr;
    int (*batches)(int32_t*, int) = nullptr;
    int (*openStreams)() = nullptr;
    // Reads and writes of streams that were not open.
    long (*closedUses)() = nullptr;

private:
    FakePortMidi()
    {
        reads = reinterpret_cast<long (*)()>(dlsym(RTLD_DEFAULT, "FakePortMidi_Reads"));
        readsTaken = reinterpret_cast<long (*)(PortMidiStream*)>(dlsym(RTLD_DEFAULT, "FakePortMidi_ReadsTaken"));
        written = reinterpret_cast<bool (*)(int, int*, PmMessage*, PmTimestamp*)>(
            dlsym(RTLD_DEFAULT, "FakePortMidi_Written"));
        batches = reinterpret_cast<int (*)(int32_t*, int)>(dlsym(RTLD_DEFAULT, "FakePortMidi_Batches"));
        openStreams = reinterpret_cast<int (*)()>(dlsym(RTLD_DEFAULT, "FakePortMidi_OpenStreams"));
        closedUses = reinterpret_cast<long (*)()>(dlsym(RTLD_DEFAULT, "FakePortMidi_ClosedReads"));
    }
};

// A script line per read: "read <device> <events>".
struct ScriptedInput
{
    std::vector<std::string> reads;
    bool clockSource = false;
    bool loop = false;
};

// Writes the fake library's script for these inputs (device i is input i),
// opens a stream on each as the MIDI side will, and hands them to the shell.
// With `loop`, each input plays its reads again and again.
inline bool OpenMidiInputs(CPAStandalone& shell, const std::string& home, const std::vector<ScriptedInput>& inputs)
{
    // The shell closes the streams it holds before the library starts anew.
    shell.SetMidiInputs({});
    const std::string path = home + "/midi.script";
    std::ofstream script(path);
    for (size_t i = 0; i < inputs.size(); ++i) script << "device in Pads " << i << "\n";
    for (size_t i = 0; i < inputs.size(); ++i)
    {
        for (const std::string& read : inputs[i].reads) script << "read " << i << " " << read << "\n";
        if (inputs[i].loop) script << "loop " << i << "\n";
    }
    script.close();
    setenv("FAKE_PORTMIDI_SCRIPT", path.c_str(), 1);
    Pm_Terminate();
    Pm_Initialize();
    std::vector<CPAStandalone::SMidiIn> entries;
    for (size_t i = 0; i < inputs.size(); ++i)
    {
        CPAStandalone::SMidiIn entry;
        entry.m_deviceId = int32_t(i);
        entry.m_name = Pm_GetDeviceInfo(entry.m_deviceId)->name;
        entry.m_clockSource = inputs[i].clockSource;
        if (Pm_OpenInput(&entry.m_stream, entry.m_deviceId, nullptr, CPAStandalone::kMidiEventBufferSize,
                         &CPAStandalone::SAL_PM_TimerCallback, nullptr) != pmNoError)
            return false;
        entries.push_back(entry);
    }
    shell.SetMidiInputs(entries);
    return true;
}

// Writes the fake library's script (its lines as given) for the next scan.
inline void WriteMidiScript(const std::string& home, const std::vector<std::string>& lines)
{
    const std::string path = home + "/midi.script";
    std::ofstream script(path);
    for (const std::string& line : lines) script << line << "\n";
    script.close();
    setenv("FAKE_PORTMIDI_SCRIPT", path.c_str(), 1);
}

// True once every input's stream has taken all its scripted reads.
inline bool AllReadsTaken(const CPAStandalone& shell, const std::vector<ScriptedInput>& inputs)
{
    for (size_t i = 0; i < inputs.size(); ++i)
        if (FakePortMidi::Get().readsTaken(shell.MidiInputs()[i].m_stream) < long(inputs[i].reads.size()))
            return false;
    return true;
}

} // namespace AudioTest
