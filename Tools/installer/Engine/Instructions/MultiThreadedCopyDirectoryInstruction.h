#pragma once
// "CopyDirectoryMT" when the installer allows it: the folder copy with the
// content files decoded on one job server per processor while the installer
// thread goes on copying.

#include "CopyDirectoryInstruction.h"
#include "VJob.h"
#include "ZOQLACDecompressJob.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CMultiThreadedCopyDirectoryInstruction : public CCopyDirectoryInstruction, public VFoundation::IVJobDelegate
{
public:
    V_DECLARE_CLASS(CMultiThreadedCopyDirectoryInstruction)

    CMultiThreadedCopyDirectoryInstruction();
    explicit CMultiThreadedCopyDirectoryInstruction(const VFoundation::SString& arguments,
                                                    VFoundation::VClass* cls = nullptr);
    // Kills and stops the servers.
    ~CMultiThreadedCopyDirectoryInstruction() override;

    // Installer thread; returns once every submitted job has reported (or
    // all were killed on abort).
    bool Execute() override;
    // Installer thread: hands the file to the next server; a file the ring
    // refuses is decoded here instead.
    bool DecodeContentFile(const std::string& source, const std::string& destination) override;

    // Worker threads.
    void JobQueued(VFoundation::VJobServer*, VFoundation::VJob*) override {}
    void JobStarted(VFoundation::VJobServer*, VFoundation::VJob*) override {}
    void JobCompleted(VFoundation::VJobServer* server, VFoundation::VJob* job) override;
    void JobAborted(VFoundation::VJobServer* server, VFoundation::VJob* job) override;
    void JobReleasing(VFoundation::VJobServer*, VFoundation::VJob*) override {}

    size_t ServerCount() const { return m_servers.size(); }
    const VFoundation::VObjectRef<VFoundation::VJobServer>& Server(size_t index) const { return m_servers[index]; }
    int32_t SubmittedCount() const { return m_submitted; }
    // The server each job went to, in submission order.
    const std::vector<size_t>& SubmissionServers() const { return m_submissionServers; }
    // The sample memory the servers keep: none once Execute has seen every
    // job report.
    uint64_t HeldSampleBytes() const;

private:
    void MakeServers();
    void Finished(VFoundation::VJob* job, bool failed);

    std::vector<VFoundation::VObjectRef<VFoundation::VJobServer>> m_servers;
    // One per server, used only by its thread: a server runs one job at a
    // time, so at most one file per server is in memory. Given back when the
    // copy ends: the instruction lives on with the script, and every further
    // multi-threaded copy would otherwise keep a set of its own.
    std::vector<std::unique_ptr<ZOQLACDecodeWorkspace>> m_workspaces;
    size_t m_nextServer = 0;
    std::atomic<bool> m_jobFailed {false};
    int32_t m_submitted = 0;
    std::atomic<int32_t> m_finished {0};
    std::vector<size_t> m_submissionServers;
    // Written files of finished jobs, entered in the record on the installer thread.
    std::mutex m_writtenLock;
    std::vector<std::string> m_written;
};
