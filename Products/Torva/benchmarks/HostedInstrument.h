#pragma once
// The instrument made in process from the build's resource pack, in private
// folders, through the tests' host: its editor open on a window of no screen
// (so the housekeeping thread rests and only the benchmark's own threads
// reach the editor), the host started at 44.1 kHz in 512-frame blocks. The
// editor pieces' benchmarks that go through the message port stand on it.
#include "QuietStart.h"
#include "Torva.h"
#include "VST2TestHost.h"

#include <string>

namespace TorvaBench {

class HostedInstrument
{
public:
    // `name` names the folders: "/tmp/torva-<name>-bench…" and "-bundle…".
    explicit HostedInstrument(const std::string& name)
    {
        UsePrivateFolders("/tmp/torva-" + name + "-bench");
        UseBuiltResourcePack("/tmp/torva-" + name + "-bundle");
        Quietly([this] {
            StartLibrary();
            m_host.Adopt(ISynthInfo::Get()->NewSynth(TorvaTest::VST2TestHost::Callback())->getAeffect());
            return 0;
        });
        m_torva = static_cast<Torva*>(static_cast<AudioEffectX*>(m_host.Effect()->object));
        m_host.Dispatch(effEditOpen, 0, 0, &m_window);
        m_host.Start(44100.0f, 512);
    }
    HostedInstrument(const HostedInstrument&) = delete;
    HostedInstrument& operator=(const HostedInstrument&) = delete;

    Torva& Instrument() { return *m_torva; }

protected:
    TorvaTest::VST2TestHost m_host;
    Torva* m_torva = nullptr;

private:
    int m_window = 0;
};

} // namespace TorvaBench
