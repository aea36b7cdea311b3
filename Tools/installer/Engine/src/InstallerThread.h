#pragma once
// The install proper: a job on the wizard's job server that runs every
// instruction of the chosen sections in script order, writes an exception row
// for each one that fails or throws, and weighs the work for the wizard's
// progress bar.
//
// Threads: DoJob runs on the server's worker. GetProgress is read by the
// main thread on its timer and AbortJob may come from any thread, both while
// DoJob runs; the fields they share are atomic and only the worker writes the
// weights and the current instruction. The instructions outlive the run (the
// parser's sections hold them), so the current instruction read by another
// thread is always alive.

#include "InstallLog.h"
#include "InstallerInstruction.h"
#include "VJob.h"

#include <atomic>
#include <cstdint>

class CInstallScriptParser;

class CInstallerThread : public VFoundation::VJob
{
public:
    V_DECLARE_CLASS(CInstallerThread)

    // The job takes over the creator's reference to the log; the parser is
    // not owned. Releasing the job releases the log, which closes it.
    CInstallerThread(VFoundation::IVJobDelegate* delegate = nullptr, CInstallScriptParser* parser = nullptr,
                     VFoundation::VObjectRef<CInstallLog> log = {}, VFoundation::VClass* cls = nullptr);
    ~CInstallerThread() override;

    // The worker thread. True when the run reached its end or an
    // AbortInstallation that succeeded ended it; false when stopped, or ended
    // by an AbortInstallation that failed. A splash-screen or select-path
    // instruction in a section, or a weight that cannot be prepared, throws
    // out of here (the server reports the job aborted).
    bool DoJob() override;
    // Stays 0: the wizard shows GetProgress.
    float JobProgress() override;
    // Any thread: the run stops before its next instruction and the running
    // one is asked to stop.
    bool AbortJob() override;

    // Any thread, usually the main thread's timer: the weighted fraction done,
    // 0 before the total is known.
    float GetProgress() const;
    // The worker: prepares and adds up the weights of the chosen sections.
    int32_t ComputeTotalWeight();

    bool IsStopRequested() const { return stopRequested.load(std::memory_order_acquire); }

    // The restart of the preference cache after preference writes (on
    // systems that need one). Our store needs none, so by default it does
    // nothing; tests count the calls.
    using PreferencesRestartHook = void (*)();
    static void SetPreferencesRestartHook(PreferencesRestartHook hook);

private:
    // Runs one section; false ends the run with *result.
    bool RunSection(CInstallerSection& section, bool& restartPreferences, int32_t minorVersion,
                    VFoundation::VClass* registryWrite, bool& result);

    std::atomic<bool> stopRequested {false};
    float m_jobProgress = 0.0f;
    CInstallScriptParser* m_parser;
    VFoundation::VObjectRef<CInstallLog> m_log;
    std::atomic<IInstallerInstruction*> m_currentInstruction {nullptr};
    std::atomic<int32_t> m_totalWeight {0};
    std::atomic<int32_t> m_completedWeight {0};
};
