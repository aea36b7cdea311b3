#include "BracklinWindow.h"

#include "Application.h"
#include "Bracklin.h"
#include "CtrlRoot.h"
#include "CtrlToolTip.h"
#include "LogFile.h"
#include "VLog.h"
#include "VWindowAttributes.h"

BracklinWindow* BracklinWindow::ms_appWindow = nullptr;

BracklinWindow::BracklinWindow() = default;

BracklinWindow::~BracklinWindow()
{
    StopTimerCallbacks();
    if (m_window)
    {
        m_window->SetWindowDelegate(nullptr);
        m_window->DestroyVWindow();
    }
}

bool BracklinWindow::Open()
{
    const VCtrl::VWindowAttributes attributes(VFoundation::SString("Bracklin"), VCtrl::VWindowAttributes::kResizableWindow,
                                              VCtrl::TRect<int>(0, 0, kWidth, kHeight), 0,
                                              VCtrl::TSize<int>(kWidth, kHeight));
    m_window = std::make_unique<VCtrl::VWindow>();
    m_window->SetWindowDelegate(this);
    if (!m_window->InitialiseWindow(attributes, true))
    {
        m_window.reset();
        return false;
    }
    m_window->CenterWindow();
    Application::SetAppWindow(m_window->GetWindowHandle());
    StartTimerCallbacks();
    return true;
}

void BracklinWindow::SetToolTip(VCtrl::CtrlToolTip* toolTip)
{
    m_toolTip = toolTip;
    if (m_window && m_window->GetRootControl()) m_window->GetRootControl()->SetToolTip(toolTip);
}

bool BracklinWindow::WindowClosed(VCtrl::VWindow*)
{
    m_window->HideVWindow();
    VFoundation::ApplicationRunLoop::EndEventLoop();
    return true;
}

void BracklinWindow::ATC_Tick()
{
    Bracklin::GetBracklin()->GetLogFile()->FlushLogFile();
}

BracklinWindow* GetBracklinWindow(int, char**)
{
    auto* window = new BracklinWindow();
    if (!window->Open()) VFoundation::VLog::Trace("%s", "Bracklin: no display for the main window\n");
    return window;
}
