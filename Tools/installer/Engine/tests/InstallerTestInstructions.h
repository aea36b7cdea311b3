#pragma once
// Instructions for the installer thread's tests: one that reports, records,
// fails, throws or waits as told, and an abort whose answer the test sets.

#include "InstallLog.h"
#include "InstallerInstruction.h"
#include "AbortInstallationInstruction.h"

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>

namespace InstallerTesting {

class TestWorkInstruction : public IInstallerInstruction
{
public:
    V_DECLARE_CLASS(TestWorkInstruction)

    TestWorkInstruction() : IInstallerInstruction(TheClass()) {}

    bool Execute() override
    {
        ++runs;
        started.store(true);
        while (hold.load() && !aborted.load()) std::this_thread::yield();
        AddProgress(progressStep);
        if (m_log && !row.empty()) m_log->WriteRow(row.c_str(), result);
        if (m_log && !entry.empty()) m_log->AddUninstallEntry(entry.c_str(), entryKind);
        if (throws) throw std::runtime_error("broken");
        return result;
    }
    void Abort() override { aborted.store(true); }
    bool PrepareWeight() override
    {
        m_weight = weight;
        return true;
    }
    // The progress as another thread sees it while it runs.
    void SetProgress(int32_t value) { m_progress.store(value); }

    std::string row;
    std::string entry;
    UninstallEntryKind entryKind = UninstallEntryKind::File;
    bool result = true;
    bool throws = false;
    int32_t weight = 1;
    int32_t progressStep = 1;
    std::atomic<bool> hold {false};
    std::atomic<bool> started {false};
    std::atomic<bool> aborted {false};
    int runs = 0;
};

// Keeps the abort's class name, so the thread knows it by it.
class TestAbortInstruction : public CAbortInstallationInstruction
{
public:
    explicit TestAbortInstruction(bool answer) : CAbortInstallationInstruction("Exit"), m_answer(answer) {}
    bool Execute() override
    {
        AddProgress(1);
        return m_answer;
    }

private:
    bool m_answer;
};

// A conditional that always moves by the same step.
class TestJumpInstruction : public IConditionalStatement
{
public:
    explicit TestJumpInstruction(int32_t step) : m_step(step) {}
    bool Execute() override { return true; }
    int32_t GetStepCount() override { return m_step; }

private:
    int32_t m_step;
};

} // namespace InstallerTesting
