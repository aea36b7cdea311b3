#pragma once
// "ShowSplashScreen, <image path>, <time-out>": shows a picture window before
// the wizard. The engine links no window code: the installer's look registers
// the factory that makes and shows the splash window; with none registered
// nothing is shown. Main thread only ({PreRun}): the installer thread refuses it.

#include "InstallerInstruction.h"
#include "SString.h"

#include <cstdint>
#include <string>

// Makes the splash window for the image (loading it; false when it does not
// load) with the time-out in milliseconds (-1: five seconds), shows it and
// hands the window back; the answer is whether it was shown.
using SplashScreenFactory = bool (*)(const VFoundation::SString& imagePath, int32_t timeoutMs,
                                     VFoundation::VObjectRef<VFoundation::VObject>& splash);
// Main thread; null removes the factory.
void SetSplashScreenFactory(SplashScreenFactory factory);

class CShowSplashScreenInstruction : public IInstallerInstruction
{
public:
    V_DECLARE_CLASS(CShowSplashScreenInstruction)

    // Throws VException unless there are exactly two arguments.
    CShowSplashScreenInstruction();
    explicit CShowSplashScreenInstruction(const VFoundation::SString& arguments, VFoundation::VClass* cls = nullptr);
    ~CShowSplashScreenInstruction() override;

    bool Execute() override;

protected:
    // Kept while the instruction lives, so the window is not destroyed on screen.
    VFoundation::VObjectRef<VFoundation::VObject> m_splash;
    std::string m_imagePath;
    int32_t m_timeout = 0;
};
