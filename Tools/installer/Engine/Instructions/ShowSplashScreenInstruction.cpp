#include "ShowSplashScreenInstruction.h"

#include "InstructionSupport.h"
#include "VException.h"
#include "VFileManager.h"

#include <atomic>
#include <cstdlib>

using namespace InstructionSupport;
using VFoundation::SString;

V_IMPLEMENT_CLASS(CShowSplashScreenInstruction, IInstallerInstruction)

namespace {

std::atomic<SplashScreenFactory> g_factory {nullptr};

} // namespace

void SetSplashScreenFactory(SplashScreenFactory factory)
{
    g_factory.store(factory, std::memory_order_release);
}

CShowSplashScreenInstruction::CShowSplashScreenInstruction() : IInstallerInstruction(TheClass()) {}

CShowSplashScreenInstruction::CShowSplashScreenInstruction(const SString& arguments, VFoundation::VClass* cls)
    : IInstallerInstruction(cls ? cls : TheClass())
{
    const std::vector<std::string> parts = SplitArguments(arguments.StdString());
    if (parts.size() != 2)
        throw VFoundation::VException(1, this, "Splash screens must have 2 arguments, path and time out");
    m_imagePath = parts[0];
    m_timeout = static_cast<int32_t>(std::strtol(parts[1].c_str(), nullptr, 10));
}

CShowSplashScreenInstruction::~CShowSplashScreenInstruction() = default;

bool CShowSplashScreenInstruction::Execute()
{
    AddProgress(1);
    const std::string path = ExpandPath(m_parser, m_imagePath);
    if (!VFoundation::VFileManager::FileExistsAtPath(path.c_str())) return false;
    const SplashScreenFactory factory = g_factory.load(std::memory_order_acquire);
    if (!factory) return false;
    VFoundation::VObjectRef<VFoundation::VObject> splash;
    const bool shown = factory(path.c_str(), m_timeout, splash);
    if (splash) m_splash = splash;
    return shown;
}
