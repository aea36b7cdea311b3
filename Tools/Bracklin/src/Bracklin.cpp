#include "Bracklin.h"

#include "DownloadManager.h"
#include "LogFile.h"
#include "VRegistry.h"
#include "WebEndpoints.h"

#include <cstdlib>
#include <string>

Bracklin* Bracklin::ms_instance = nullptr;

namespace {

Bracklin::StepHook g_stepHook = nullptr;

void Step(const char* step)
{
    Bracklin::TraceStep(step);
}

} // namespace

void Bracklin::SetStepHook(StepHook hook)
{
    g_stepHook = hook;
}

void Bracklin::TraceStep(const char* step)
{
    if (g_stepHook) g_stepHook(step);
}

VFoundation::VObjectRef<VFoundation::VJobServer> Bracklin::StartedServer(const char* name)
{
    auto server = VFoundation::MakeRef<VFoundation::VJobServer>(name, kJobRingSlots, 1u);
    server->SetPriority(VFoundation::VThread::kNormalPriority);
    server->StartServer();
    Step(name);
    return server;
}

Bracklin::Bracklin()
{
    Step("UserAccount");
    Step("LocalSystem");
    m_downloadManager = std::make_unique<DownloadManager>();
    Step("DownloadManager");
    m_log = std::make_unique<LogFile>();
    Step("LogFile");
    if (WebEndpoints::BaseAddressRefused())
    {
        const std::string line = "Refusing the service address \"" + WebEndpoints::ConfiguredBaseAddress() +
                                 "\": it must be https (http only to 127.0.0.1); working offline";
        m_log->AddStringToLogFile(line.c_str());
    }
    m_connectionServer = StartedServer("ConnectionServer");
    m_scanningServer = StartedServer("ScanningServer");
}

Bracklin::~Bracklin()
{
    m_connectionServer->StopServer();
    m_connectionServer = {};
    Step("~ConnectionServer");
    m_scanningServer->StopServer();
    m_scanningServer = {};
    Step("~ScanningServer");
    m_downloadManager.reset();
    Step("~DownloadManager");
    m_log.reset();
    Step("~LogFile");
}

void Bracklin::Initialize()
{
    if (!ms_instance) ms_instance = new Bracklin();
}

void Bracklin::Uninitialize()
{
    Bracklin* instance = ms_instance;
    if (!instance) return;
    delete instance;
    ms_instance = nullptr;
}

Bracklin* Bracklin::GetBracklin()
{
    if (!ms_instance) std::abort();
    return ms_instance;
}

VFoundation::VRegistry& Bracklin::Settings()
{
    if (VFoundation::VRegistry* registry = VFoundation::VRegistry::GetApplicationRegistry()) return *registry;
    static VFoundation::VRegistry domain{VFoundation::SString(kPreferenceDomain)};
    return domain;
}
