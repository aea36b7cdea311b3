#pragma once
// The instrument made in this process with its editor in a host's X window
// on the test's Xvfb, drawn by the X11 backend: shared by the X tests of
// the dialogs and consoles that open over the editor. Include it after gtest
// and before the X helpers that must come last.

#include "CocoaConvert.h"
#include "CStaticTimer.h"
#include "CocoaConvertX11.h"
#include "Styles.h"
#include "TorvaTestSupport.h"
#include "X11Display.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "HostWindowProbe.h"

namespace TorvaTest {

class InProcessEditorXTest : public InstrumentTest
{
protected:
    void SetUp() override
    {
        XvfbServer& server = XvfbServer::Shared();
        if (server.NotInstalled()) GTEST_SKIP() << server.Problem();
        ASSERT_TRUE(server.Running()) << server.Problem();
        InstrumentTest::SetUp();
        ASSERT_NE(VFoundation::Platform::X11::SharedDisplay(), nullptr);
        m_previousBackend = VCtrl::CocoaConvert::GetBackend();
        VCtrl::CocoaConvert::SetBackend(&VCtrl::CocoaConvertX11::Shared());
        m_swapped = true;
        std::filesystem::remove_all(TestTools::TempPath("Plug-Ins/Torva2.vst/Contents/Resources/Resources"));
        m_bundle.emplace(TestBundle::BuiltResources{});
        m_client.emplace();
    }
    // A fixture's own clean-up comes first, then this.
    void TearDown() override
    {
        if (m_torva) m_host.Dispatch(effEditClose);
        if (m_bundle)
        {
            // With its window closed, the instrument's housekeeping thread
            // runs the editor's passes, which read the styles.
            const VCtrl::CStaticTimer::PassLock pass;
            Styles::InitializeStyles(Styles::GetDefaultStyleSheetPath());
        }
        InstrumentTest::TearDown();
        m_torva = nullptr;
        m_client.reset();
        if (m_swapped) VCtrl::CocoaConvert::SetBackend(m_previousBackend);
        m_bundle.reset();
    }
    // The instrument with its editor open in a host's window of 1400 x 850.
    void OpenEditor()
    {
        m_torva = MakeInstrument();
        const Window parent = m_client->MakeWindow(0, 0, 1400, 850);
        m_host.Dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(parent));
        ASSERT_TRUE(WaitFor([&] { return ChildWindows(m_client->GetDisplay(), parent).size() == 1; }, *m_client));
        m_editorWindow = ChildWindows(m_client->GetDisplay(), parent).front();
    }

    std::optional<TestBundle> m_bundle;
    std::optional<XTestClient> m_client;
    VCtrl::CocoaConvert::Backend* m_previousBackend = nullptr;
    bool m_swapped = false;
    Torva* m_torva = nullptr;
    Window m_editorWindow = 0;
};

} // namespace TorvaTest
