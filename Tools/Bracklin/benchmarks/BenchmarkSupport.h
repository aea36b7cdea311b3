#pragma once
// What the product manager's benchmarks share: a HOME and XDG folders of
// their own, so no run touches the user's settings, and an off-screen root
// of the window's width driven on the driver's clock, with the build's own
// bundle for the skins.

#include "Application.h"
#include "CtrlRoot.h"
#include "RootDriver.h"
#include "VCtrlLibrary.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

namespace BracklinBenchmark {

inline bool PrivateHome()
{
    static bool made = [] {
        char folder[] = "/tmp/bracklin-bench-XXXXXX";
        if (!mkdtemp(folder)) return false;
        const std::string home = folder;
        setenv("HOME", (home + "/home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
        setenv("XDG_STATE_HOME", (home + "/state").c_str(), 1);
        return true;
    }();
    return made;
}

struct OffscreenRoot
{
    OffscreenRoot()
    {
        Application::SetModuleGlobalString(Application::kGlobalStringApplicationPath, BRACKLIN_PROGRAM);
        VCtrl::InitializeLibrary();
        root = VFoundation::MakeRef<VCtrl::CtrlRoot>(nullptr, VCtrl::TRect<int>(0, 0, 1150, 600), nullptr);
        drive = std::make_unique<VCtrl::TestSupport::RootDriver>(*root);
    }
    ~OffscreenRoot()
    {
        drive.reset();
        root->Uninitialize();
        root = nullptr;
        VCtrl::UninitializeLibrary();
    }
    VFoundation::VObjectRef<VCtrl::CtrlRoot> root;
    std::unique_ptr<VCtrl::TestSupport::RootDriver> drive;
};

} // namespace BracklinBenchmark
