/*
 * Spreads the decoding of content files over several job servers and gathers the results on the
 * installer thread. The base copy walks the folder and calls DecodeContentFile, which queues a job
 * on the next server in turn; the servers report through JobCompleted and JobAborted, which both
 * end in Finished. Execute waits until m_finished reaches m_submitted, then sets mode and owner of
 * the written files. m_written is shared under a lock, while the submission fields belong to the
 * installer thread.
 */
#include "MultiThreadedCopyDirectoryInstruction.h"

#include "InstructionSupport.h"
#include "VFileManager.h"
#include "VHostArchitecture.h"

#include <algorithm>
#include <chrono>
#include <thread>

using namespace InstructionSupport;

V_IMPLEMENT_CLASS(CMultiThreadedCopyDirectoryInstruction, CCopyDirectoryInstruction)

CMultiThreadedCopyDirectoryInstruction::CMultiThreadedCopyDirectoryInstruction()
    : CCopyDirectoryInstruction(VFoundation::SString("-,-"), TheClass())
{
    MakeServers();
}

CMultiThreadedCopyDirectoryInstruction::CMultiThreadedCopyDirectoryInstruction(const VFoundation::SString& arguments,
                                                                               VFoundation::VClass* cls)
    : CCopyDirectoryInstruction(arguments, cls ? cls : TheClass())
{
    MakeServers();
}

void CMultiThreadedCopyDirectoryInstruction::MakeServers()
{
    // At least one server, so that the modulo in DecodeContentFile never divides by zero. Server
    // and workspace are added as a pair, because one index picks both.
    const int32_t count = std::max<int32_t>(1, VFoundation::VHostArchitecture::ProcessorCount());
    for (int32_t i = 0; i < count; ++i)
    {
        m_servers.push_back(VFoundation::MakeRef<VFoundation::VJobServer>(Format("Server%d", i).c_str(), 65536, 1));
        m_workspaces.push_back(std::make_unique<ZOQLACDecodeWorkspace>());
    }
}

CMultiThreadedCopyDirectoryInstruction::~CMultiThreadedCopyDirectoryInstruction()
{
    // Done in the body, while the members still exist: an aborted job reports to this object, and
    // m_workspaces, declared after m_servers, would otherwise be destroyed before them.
    for (auto& server : m_servers)
    {
        server->KillAllJobs();
        server->StopServer();
        server = {};
    }
}

bool CMultiThreadedCopyDirectoryInstruction::DecodeContentFile(const std::string& source,
                                                               const std::string& destination)
{
    auto job = VFoundation::MakeRef<ZOQLACDecompressJob>(this);
    job->SetPaths(source.c_str(), destination.c_str(), m_contentMode == 2);
    const size_t index = m_nextServer;
    job->SetWorkspace(m_workspaces[index].get());
    if (!m_servers[index]->AddJobNonBlocking(job, true))
    {
        // Never drop a file: a refused job is decoded here, with its row.
        return CCopyDirectoryInstruction::DecodeContentFile(source, destination);
    }
    // Reached only for an accepted job: with three servers the files go to 0, 1, 2, 0. A refusal
    // leaves index and count alone, so Execute never waits for a report on a file decoded here.
    m_nextServer = (m_nextServer + 1) % m_servers.size();
    ++m_submitted;
    m_submissionServers.push_back(index);
    // The caller adds 1 for the file; it counts once its job reports.
    AddProgress(-1);
    return true;
}

uint64_t CMultiThreadedCopyDirectoryInstruction::HeldSampleBytes() const
{
    uint64_t held = 0;
    for (const auto& workspace : m_workspaces) held += workspace->HeldBytes();
    return held;
}

void CMultiThreadedCopyDirectoryInstruction::Finished(VFoundation::VJob* job, bool failed)
{
    if (!failed)
    {
        // The cast holds because DecodeContentFile submits no other kind of job.
        auto* decode = static_cast<ZOQLACDecompressJob*>(job);
        std::lock_guard<std::mutex> hold(m_writtenLock);
        m_written.push_back(decode->OutputPath().StdString());
    }
    else
        m_jobFailed.store(true, std::memory_order_release);
    AddProgress(1);
    // Has to come last: once the count reaches m_submitted, Execute goes on to read m_written and
    // m_jobFailed.
    m_finished.fetch_add(1, std::memory_order_acq_rel);
}

void CMultiThreadedCopyDirectoryInstruction::JobCompleted(VFoundation::VJobServer*, VFoundation::VJob* job)
{
    Finished(job, false);
}

void CMultiThreadedCopyDirectoryInstruction::JobAborted(VFoundation::VJobServer*, VFoundation::VJob* job)
{
    Finished(job, true);
}

bool CMultiThreadedCopyDirectoryInstruction::Execute()
{
    if (!ExpandAndCheck()) return CCopyDirectoryInstruction::Execute();
    if (!IsRealFolder(m_source)) return CCopyDirectoryInstruction::Execute();
    const bool walked = CCopyDirectoryInstruction::Execute();
    // A job on a server that does not run would never report, and the wait below would not end.
    for (auto& server : m_servers)
        if (!server->IsRunning()) server->StartServer();
    while (m_finished.load(std::memory_order_acquire) < m_submitted)
    {
        if (IsAbortRequested())
        {
            for (auto& server : m_servers) server->KillAllJobs();
            return false;
        }
        // Short: the copy ends as soon as the last job reports.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // Every job has reported: no server decodes into its workspace any more.
    for (auto& workspace : m_workspaces) workspace->Release();
    // The decoded files enter the record and take the mode and owner here,
    // on the installer thread; no worker writes to the log.
    std::vector<std::string> written;
    {
        std::lock_guard<std::mutex> hold(m_writtenLock);
        written.swap(m_written);
    }
    bool finished = true;
    // Without a mode from the script the files get 0644; a given mode of 0 leaves their modes
    // alone.
    const uint16_t mode = m_permissionGiven ? m_permissionMode : uint16_t(0644);
    for (const std::string& path : written)
    {
        if (m_recordForUninstall) AddEntry(m_log, path, UninstallEntryKind::File);
        // A failure does not end the loop, so the remaining files are still handled.
        if (mode != 0 && !ChangeMode(path, mode, false)) finished = false;
        if (!m_owner.empty() && !VFoundation::VFileManager::ChangeOwnerAtPath(path.c_str(), m_owner.c_str(), false))
            finished = false;
    }
    return walked && finished && !m_jobFailed.load(std::memory_order_acquire);
}
