#pragma once
// Dialogs over an off-screen root of the window's width, driven tick by
// tick, in a bundle of the test's own (BundleTest) so that the skins load
// from its Resources.

#include "BracklinFixture.h"
#include "CtrlEvent.h"
#include "CtrlRoot.h"
#include "GoldenImage.h"
#include "GUIHelper.h"
#include "Language.h"
#include "ICtrlListener.h"
#include "OffscreenGraphicsContext.h"
#include "RootDriver.h"
#include "VCtrlLibrary.h"

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace BracklinTest {

// Every event it hears: sender, id, user value, modifiers.
class RecordingListener : public VCtrl::ICtrlListener
{
public:
    struct Heard
    {
        VCtrl::Ctrl* sender;
        int id;
        int value;
        int modifiers;
    };
    void HandleControlEvent(const VCtrl::CtrlEvent& event) override
    {
        if (event.GetEventID() != VCtrl::CtrlEvent::eValueChanged) return;
        heard.push_back({event.GetSender(), event.GetSender() ? event.GetSender()->ID() : 0,
                         event.GetUserValue().ValueAsInt(), event.GetModifiers()});
    }
    std::vector<Heard> heard;
};

class DialogTest : public BundleTest
{
protected:
    static constexpr int kRootWidth = 1150;
    static constexpr int kRootHeight = 600;

    void SetUp() override
    {
        BundleTest::SetUp();
        fs::copy(BRACKLIN_GENERATED_RESOURCES, Resources(),
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        VCtrl::InitializeLibrary();
        m_root = VFoundation::MakeRef<VCtrl::CtrlRoot>(nullptr, VCtrl::TRect<int>(0, 0, kRootWidth, kRootHeight),
                                                       nullptr);
        m_drive = std::make_unique<VCtrl::TestSupport::RootDriver>(*m_root);
    }
    void TearDown() override
    {
        m_drive.reset();
        m_root->Uninitialize();
        m_root = nullptr;
        VCtrl::UninitializeLibrary();
        BundleTest::TearDown();
    }
    // Ticks of 1/30 s of the whole user-interface timer.
    void Ticks(int n) { m_drive->Pump(n); }
    // Ticks, a little real time apart, until done or the real time is up.
    bool TickUntil(const std::function<bool()>& done, double seconds = 10.0)
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done())
        {
            if (std::chrono::steady_clock::now() > limit) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            Ticks(1);
        }
        return true;
    }

    // The control drawn alone on an opaque backdrop.
    static VFoundation::VObjectRef<VCtrl::VImage> Picture(VCtrl::Ctrl& control)
    {
        VCtrl::OffscreenGraphicsContext offscreen;
        EXPECT_TRUE(offscreen.StartDrawing(static_cast<unsigned>(control.Width()),
                                           static_cast<unsigned>(control.Height()), 1.0f, 0, 0));
        VCtrl::GraphicsContext& context = *offscreen.GetGraphicsContext();
        context.DrawRectSolid(VCtrl::TRect<int>(0, 0, control.Width(), control.Height()),
                              VCtrl::SColour(VFoundation::SString("#26282C")));
        control.Draw(context);
        EXPECT_TRUE(offscreen.StopDrawing());
        return offscreen.GetImage();
    }

    VFoundation::VObjectRef<VCtrl::CtrlRoot> m_root;
    std::unique_ptr<VCtrl::TestSupport::RootDriver> m_drive;
};

// A dialog test with the application object and the English language
// reached through GUIHelper, as the running product manager has them.
class TranslatedDialogTest : public DialogTest
{
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        Bracklin::Initialize();
        m_language = Language::NewTyped();
        m_language->InitializeLanguage();
        GUIHelper::ms_language = m_language.get();
    }
    void TearDown() override
    {
        GUIHelper::ms_language = nullptr;
        DialogTest::TearDown();
    }

    VFoundation::VObjectRef<Language> m_language;
};

} // namespace BracklinTest
