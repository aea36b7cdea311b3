// "Copy sample path..." on a real X server: the path a layer's item puts on
// the clipboard is what a second X program reads from CLIPBOARD.
#include "AudioFileManager.h"
#include "CtrlOptionMenu.h"
#include "CtrlOptionMenuItem.h"
#include "FieldClipboardX11.h"
#include "ISynthInfo.h"
#include "Layer.h"
#include "LayerTestSupport.h"
#include "MenuConstructor.h"
#include "Pad.h"
#include "PlatformHooks.h"
#include "SynthInfo.h"
#include "Torva.h"
#include "VST2TestHost.h"

#include <gtest/gtest.h>

#include <string>

// Last: the X headers define None.
#include "SelectionPeer.h"
#include "XToolkitTest.h"

namespace {

// Builds a pad menu for a layer that holds a sample, fires its copy item and reads CLIPBOARD back
// through a separate reader. The fixture brings up the synth inside a VST2 test host and installs
// the X11 clipboard hook; TearDown puts back the earlier hook, closes the host and then
// uninitializes the synth. The test body relies on m_torva, which SetUp takes out of the hosted
// effect.
class XServerContextMenus : public TorvaTest::XToolkitTest
{
protected:
    void SetUp() override
    {
        XToolkitTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        InitializeSynthInfo();
        ISynthInfo::Get()->InitializeSynth(2400);
        m_host.Adopt(ISynthInfo::Get()->NewSynth(TorvaTest::VST2TestHost::Callback())->getAeffect());
        // object is a void pointer, so it goes back to AudioEffectX first; a direct cast to Torva
        // would skip any adjustment between base and derived addresses.
        m_torva = static_cast<Torva*>(static_cast<AudioEffectX*>(m_host.Effect()->object));
        m_previousHook = VFoundation::Platform::GetClipboardHook();
        VFoundation::Platform::SetClipboardHook(nullptr);
        ASSERT_TRUE(VCtrl::FieldClipboardX11::Install());
    }
    void TearDown() override
    {
        VFoundation::Platform::SetClipboardHook(m_previousHook);
        if (m_host.Effect()) m_host.Close();
        if (ISynthInfo::Get()) ISynthInfo::Get()->UninitializeSynth();
        XToolkitTest::TearDown();
    }

    TorvaTest::VST2TestHost m_host;
    Torva* m_torva = nullptr;
    VFoundation::Platform::ClipboardHook m_previousHook;
};

TEST_F(XServerContextMenus, CopySamplePathReachesASecondClientOnTheClipboard)
{
    const std::string path = LayerTest::MakeSine("Clap.wav", "500s");
    auto layer = VFoundation::MakeRef<Layer>(0u, 3u, 0u, static_cast<ILayerSerializationDelegate*>(m_torva),
                                             m_torva->GetSongInfo());
    layer->SetAudioFile(m_torva->GetAudioFileManager()->LoadSample(VFoundation::SString(path.c_str())), true);
    VFoundation::VObjectRef<Layer> old;
    m_torva->GetPadPtr(0, 3)->SwapLayer(0, layer, old);

    auto menu = VCtrl::CtrlOptionMenu::NewTyped();
    MenuConstructor::ConstructPadMenu(*menu, 0, 3, 0, nullptr, m_torva);
    VCtrl::CtrlOptionMenuItem* copyPath = nullptr;
    // An exact text match; with no match copyPath stays null and the assertion after the loop ends
    // the test.
    for (size_t i = 0; i < menu->Count(); ++i)
        if (menu->GetItem(i)->StringValue().StdString() == "Copy sample path...") copyPath = menu->GetItem(i);
    ASSERT_NE(copyPath, nullptr);
    ASSERT_EQ(copyPath->GetSubMenu()->Count(), 1u);
    copyPath->GetSubMenu()->GetItem(0)->FireEvent();

    TorvaTest::SelectionPeer reader;
    reader.StartRead();
    // An X selection owner delivers data only while it handles events, so this process must keep
    // pumping until the reader has its answer.
    PumpWindows([&] { return reader.ReadDone(); });
    EXPECT_EQ(reader.FinishRead(), path);
}

} // namespace
