// The main object's accessors, the used outputs and the message classes it
// registers.
#include "AudioFileManager.h"
#include "Editor.h"
#include "Engine.h"
#include "GlobalAux.h"
#include "KitTestSupport.h"
#include "MessageType.h"
#include "Layer.h"
#include "Pad.h"
#include "PlaybackMessage.h"
#include "SceneUpdateMessage.h"
#include "TorvaTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Builds a fresh instrument in each test and reads it through its accessors after changing one
// part of its model. The first test routes pads, layers, an engine and an aux bus and reads back
// the list of used outputs, and the second reads start values and the macro names. The last
// follows two messages through the port, watching what a message still holds once it is
// uninitialized or recycled.
class Accessors : public TorvaTest::InstrumentTest
{
};

void PutLayer(Pad& pad, unsigned slot, AudioOutputs::EAudioOutputs location, bool withFile)
{
    VFoundation::VObjectRef<Layer> layer = VFoundation::MakeRef<Layer>(0, 0, slot, nullptr, nullptr);
    layer->SetOutputLocation(location);
    if (withFile) layer->SetAudioFile(KitTest::MemoryAudioFile(), false);
    VFoundation::VObjectRef<Layer> outgoing;
    pad.SwapLayer(slot, layer, outgoing);
}

TEST_F(Accessors, UsedOutputsAreEachListedOnceAndAuxRoutedPadsTakeTheirLayers)
{
    Torva* torva = MakeInstrument();
    std::vector<int32_t> used;
    torva->GetUsedAudioOutputs(used);
    EXPECT_EQ(used, std::vector<int32_t>{AudioOutputs::kMaster}) << "a new instance plays to Master only";

    Engine* engine = torva->GetEngine(2);
    // Counts from zero, so sub(3) is kSubOutput1 + 3, the fourth sub output.
    const auto sub = [](int n) { return static_cast<AudioOutputs::EAudioOutputs>(AudioOutputs::kSubOutput1 + n); };
    // Two pads and one of their layers share sub(3), yet the list below holds it once.
    engine->GetPad(0)->SetOutputLocation(sub(3));
    engine->GetPad(1)->SetOutputLocation(sub(3));
    PutLayer(*engine->GetPad(1), 0, sub(3), true);
    PutLayer(*engine->GetPad(1), 1, sub(7), false); // no file: does not count
    PutLayer(*engine->GetPad(1), 2, sub(5), true);
    engine->GetPad(2)->SetOutputLocation(AudioOutputs::kAux1);
    PutLayer(*engine->GetPad(2), 0, sub(9), true); // its pad goes to an aux bus
    // An engine sent to an aux bus adds no entry, while the bus sent to sub(11) adds that output.
    torva->GetEngine(5)->SetOutputLocation(AudioOutputs::kAux4);
    torva->GetGlobalAux(1)->SetOutputLocation(sub(11));
    // The vector still holds Master from the first call, so the exact comparison also shows that
    // the call replaces its content and does not append. The expected order is ascending, not the
    // order of the routing calls.
    torva->GetUsedAudioOutputs(used);
    EXPECT_EQ(used, (std::vector<int32_t>{AudioOutputs::kMaster, sub(3), sub(5), sub(11)}));
}

TEST_F(Accessors, StartValuesAndMacros)
{
    Torva* torva = MakeInstrument();
    EXPECT_EQ(torva->GetTorva(), torva);
    EXPECT_EQ(torva->GetSynthEditorBase(), static_cast<SynthEditorBase*>(torva->GetEditor()));
    EXPECT_FALSE(torva->IsSynthThreadLocked());
    EXPECT_FALSE(torva->IsInPreroll());
    EXPECT_EQ(torva->GetCurrentEngineIndex(), 0);
    EXPECT_EQ(torva->GetCurrentPadOfCurrentEngineIndex(), 0);
    EXPECT_EQ(torva->GetCurrentPatternOfCurrentEngineIndex(), 0);
    EXPECT_EQ(torva->GetPreviewOutputLocation(), 1);
    EXPECT_FLOAT_EQ(torva->GetPreviewOutputVolume(), 0.7937005f);
    EXPECT_EQ(torva->GetModValues()[0], 1.0f);
    EXPECT_EQ(torva->GetModGain()[28], 1.0f);
    EXPECT_NE(torva->GetModCompute(), nullptr);
    // Both start at -1, so a call that wrote nothing would give -2 and not 0.
    float left = -1.0f, right = -1.0f;
    torva->GetMasterInputLevels(left, right);
    EXPECT_EQ(left + right, 0.0f);
    torva->SetMacroName(2, "Snare Tone");
    EXPECT_EQ(torva->GetMacroName(2).StdString(), "Snare Tone");
    EXPECT_EQ(torva->GetMacroName(4).StdString(), "") << "outside the macros";
    EXPECT_EQ(torva->GetMacroValue(-1), 0.0f);
    EXPECT_GT(torva->GetLastProcessTime(), 0.0);
    torva->ForceClearAllSamples(); // with nothing loaded, nothing to do and no harm
}

TEST_F(Accessors, PooledMessagesCarryTheirPayloadAndDropItInTheirPool)
{
    Torva* torva = MakeInstrument();
    Torva::Port* port = torva->GetMessagePort();
    {
        // The inner block lets go of this message before the playback half begins.
        auto scene = port->GetAllocatableMessageTyped<SceneUpdateMessage>();
        ASSERT_TRUE(scene);
        EXPECT_FALSE(scene->GetScene().IsUsed()) << "a default scene before Init";
        Scene chosen;
        chosen.SetUsed(true);
        chosen.GetEngine(3)->SetPattern(7);
        scene->Init(12, chosen);
        EXPECT_EQ(scene->GetMessageType(), MessageType::e_sceneReplaceScene);
        EXPECT_EQ(scene->GetMessageValue(0).ValueAsInt(), 12);
        EXPECT_EQ(scene->GetScene().GetEngine(3)->GetPattern(), 7u);
        scene->Uninitialize();
        EXPECT_EQ(scene->GetScene().GetEngine(3)->GetPattern(), 7u) << "the scene stays until the next Init";
    }

    TorvaTest::TestBundle bundle;
    bundle.MakeClicks("Default");
    const std::string path = TestTools::TempPath("Plug-Ins/Torva2.vst/Contents/Resources/Metronomes/Default/Bar.wav");
    VFoundation::VObjectRef<AudioFile> file = torva->GetAudioFileManager()->LoadSample(path, false, false);
    ASSERT_TRUE(file);
    EXPECT_FALSE(torva->GetAudioFileManager()->LoadSample(path + ".missing", false, false)) << "a clear failure";
    // The file's holders are counted relative to this value, since the test and whatever the
    // manager keeps already count.
    const int32_t before = file->RetainCount();
    std::lock_guard<std::recursive_mutex> lock(torva->EditorMutex());
    auto playback = port->GetAllocatableMessageTyped<PlaybackMessage>();
    ASSERT_TRUE(playback);
    // The temporary reference is gone once the statement ends, so the one extra count expected
    // next is the message's own.
    playback->SetAudioFile(VFoundation::VObjectRef<AudioFile>(file));
    EXPECT_EQ(file->RetainCount(), before + 1);
    // Moving hands over the reference to the message without leaving a second one in playback,
    // which could hold the message back from its pool.
    VFoundation::VObjectRef<VMessaging::Message> message(std::move(playback));
    ASSERT_TRUE(port->PostMessageToEditor(message));
    port->ProcessEditorMessages(); // recycled into its pool
    EXPECT_EQ(file->RetainCount(), before) << "the pooled message let its file go";
}

} // namespace
