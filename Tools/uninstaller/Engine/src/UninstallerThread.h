#pragma once
// The removal job: removes a record's entries newest first on the window's
// job server, keeps the progress and the item being removed for the window,
// collects the entries whose removal failed, and pauses before a shared file
// so the window can ask the user on the main thread.
//
// Threads: DoJob runs on the job server's worker. AbortJob, GetProgress and
// GetCurrentItem may be called from any thread while it runs (atomic fields;
// the current item is an entry the parser owns, alive for the whole run).
// The question, the answer and the failures are exchanged only while the job
// is not running: after it returned with asking set, and before it is queued
// again.

#include "UninstallScriptParser.h"
#include "VJob.h"

#include <atomic>
#include <cstdint>

class CUninstallerThread : public VFoundation::VJob
{
public:
    V_DECLARE_CLASS(CUninstallerThread)

    using CUninstallOption = CUninstallScriptParser::CUninstallOption;

    // The parser is not owned and must outlive the job.
    explicit CUninstallerThread(VFoundation::IVJobDelegate* delegate = nullptr, CUninstallScriptParser* parser = nullptr,
                                VFoundation::VClass* cls = nullptr);
    ~CUninstallerThread() override;

    // The worker. True when the walk is finished or paused for a question
    // (IsAsking); false when aborted, or without a parser.
    bool DoJob() override;
    float JobProgress() override;
    // Any thread: the walk stops at its next check.
    bool AbortJob() override;

    // Any thread.
    float GetProgress() const { return m_progress.load(std::memory_order_relaxed); }
    VFoundation::SString GetCurrentItem() const;
    bool IsFinished() const { return m_finished.load(std::memory_order_acquire); }
    bool IsAsking() const { return m_asking.load(std::memory_order_acquire); }
    bool IsAbortRequested() const { return m_abortRequested.load(std::memory_order_acquire); }

    // Only while the job is not running.
    const VFoundation::SString& GetQuestion() const { return m_question; }
    void SetAnswer(bool removeSharedFile) { m_answer = removeSharedFile; }
    const VFoundation::VObjectArrayTmpl<CUninstallOption>& GetFailures() const { return m_failures; }

private:
    std::atomic<bool> m_abortRequested {false};
    std::atomic<float> m_progress {0.0f};
    float m_step = 0.0f;
    CUninstallScriptParser* m_parser;
    std::atomic<const CUninstallOption*> m_currentItem {nullptr};
    std::atomic<bool> m_finished {false};
    std::atomic<bool> m_asking {false};
    VFoundation::SString m_question;
    bool m_answer = false;
    bool m_resuming = false;
    uint64_t m_resumePosition = 0;
    VFoundation::VObjectArrayTmpl<CUninstallOption> m_failures;
};
