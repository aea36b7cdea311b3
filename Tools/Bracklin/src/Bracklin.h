#pragma once
// The product manager's application object: one per process, from the end of
// start-up to shut-down. It owns the user account, the installed products,
// the download manager, the log and the two job servers. Main thread.

#include "LocalSystem.h"
#include "UserAccount.h"
#include "VJob.h"

#include <atomic>
#include <memory>

class DownloadManager;
class LogFile;

namespace VFoundation {
class VRegistry;
}

class Bracklin
{
public:
    static constexpr const char kPreferenceDomain[] = "com.vendrasil.bracklin";
    static constexpr unsigned kJobRingSlots = 10;

    virtual ~Bracklin();
    Bracklin(const Bracklin&) = delete;
    Bracklin& operator=(const Bracklin&) = delete;

    // Makes the instance when there is none.
    static void Initialize();
    // Destroys it; nothing when there is none.
    static void Uninitialize();
    // The instance; abort() when there is none.
    static Bracklin* GetBracklin();
    static bool Exists() { return ms_instance != nullptr; }

    // The product manager's settings: the application registry once start-up
    // named it, else the domain itself.
    static VFoundation::VRegistry& Settings();

    UserAccount* GetUserAccount() { return &m_userAccount; }
    LocalSystem* GetLocalSystem() { return &m_localSystem; }
    DownloadManager* GetDownloadManager() { return m_downloadManager.get(); }
    LogFile* GetLogFile() { return m_log.get(); }
    VFoundation::VJobServer& GetConnectionServer() { return *m_connectionServer; }
    VFoundation::VJobServer& GetScanningServer() { return *m_scanningServer; }

    // Whether the maker's web service was reached. Read by menus, toolbar
    // and window; set by the connection check and the offline choices.
    std::atomic<bool> online{false};

    // Tests: told of each step of start-up, construction and destruction
    // (null: none).
    using StepHook = void (*)(const char* step);
    static void SetStepHook(StepHook hook);
    static void TraceStep(const char* step);

private:
    Bracklin();
    static VFoundation::VObjectRef<VFoundation::VJobServer> StartedServer(const char* name);

    UserAccount m_userAccount;
    LocalSystem m_localSystem;
    std::unique_ptr<DownloadManager> m_downloadManager;
    std::unique_ptr<LogFile> m_log;
    VFoundation::VObjectRef<VFoundation::VJobServer> m_connectionServer;
    VFoundation::VObjectRef<VFoundation::VJobServer> m_scanningServer;

    static Bracklin* ms_instance;
};
