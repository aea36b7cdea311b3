/*
 * Two tests drive an engine, its pads and its state the way an audio thread would. The first makes
 * all objects up front, then runs a long run of setters, swaps and resets inside a
 * ScopedRealtimeCheck, and looks at the outcome once the check has ended. The second starts a
 * writer thread on one engine and reads the same values from the main thread until an atomic flag
 * tells it to stop. Both depend on order: whatever allocates comes before the checked part, and
 * the writer is joined before the engine goes out of scope.
 */
#include "KitTestSupport.h"

#include "EngineState.h"
#include "ScopedRealtimeCheck.h"
#include "StepPattern.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using VFoundation::VObjectRef;
using Q = Defines::QuellixSources;

// Everything the audio thread does to engines, pads and their state: no
// allocation, free, lock or system call.
TEST(KitAudioThread, OperationsAllocateAndLockNothing)
{
    Engine engine(0, nullptr, nullptr);
    Pad& pad = *engine.GetPadPtr(3);
    // The audio-file cache holds every file, so the audio thread never drops
    // the last reference.
    std::vector<VObjectRef<AudioFile>> cached;
    // Three layers with audio, in slots 0, 2 and 5, which leaves gaps between the filled slots.
    // The three also set the upper bound that GetLayers is held to further down.
    for (unsigned slot : {0u, 2u, 5u}) cached.push_back(KitTest::AddLayer(pad, slot).GetAudioFile());
    // The replacements are made here because MakeRef allocates. The references that receive the
    // outgoing objects are also declared outside the checked scope, so their last release comes
    // after the check has ended.
    VObjectRef<Pad> incoming = VFoundation::MakeRef<Pad>(0, 0, nullptr, nullptr);
    VObjectRef<StepPattern> pattern = VFoundation::MakeRef<StepPattern>(nullptr, 0);
    VObjectRef<Pad> outgoingPad;
    VObjectRef<StepPattern> outgoingPattern;
    VObjectRef<Layer> out[Pad::kNumberOfLayers];
    EngineState& state = engine.GetEngineState();
    {
        TorvaTest::ScopedRealtimeCheck check("kit model on the audio thread");
        engine.SetParameter(Engine::Gain, 0.5f, Defines::ActualParameter);
        engine.SetParameter(Engine::Pitch, 0.5f, Defines::Slot3);
        engine.SetTempoNumerator(3);
        engine.SetSwingTemplateDepth(0.5f);
        engine.SetPadMode(Engine::Velocity);
        engine.SetQuellixValueParameter(Engine::Pan, 0.2f);
        engine.SetQuellixValueAux(1, 0.2f);
        engine.SetAuxSend(2, 0.5f, Defines::ActualParameter);
        engine.SetOutputLocation(AudioOutputs::kMaster);
        pad.SetParameter(Pad::V2A, 0.3f, Defines::ActualParameter);
        pad.SetLink(9, true);
        pad.SetLayerMode(Pad::kRoundRobin);
        pad.SetPadColour(VCtrl::SColour(1, 2, 3, 4));
        // Each layer mode gets four hits, so a mode that picks by earlier hits runs past its first
        // choice. The fourth hit passes 2 where the others pass -1. Only three slots are filled,
        // so no mode may return more than 3.
        for (int mode = 0; mode < Pad::kNumberOfLayerModes; ++mode)
        {
            pad.SetLayerMode(static_cast<Pad::EPadLayerMode>(mode));
            for (int hit = 0; hit < 4; ++hit) EXPECT_LE(pad.GetLayers(100, out, hit == 3 ? 2 : -1, true), 3u);
        }
        pad.AutoVelocitySplit();
        pad.AutoVelocityCross(0.25f);
        // The second call passes the same two references in reverse, so the pad handed out by the
        // first goes back into place 7 and the exchange runs both ways under the check.
        engine.SwapPad(7, incoming, outgoingPad);
        engine.SwapPad(7, outgoingPad, incoming);
        engine.SwapPattern(4, pattern, outgoingPattern);
        engine.SwapPattern(4, outgoingPattern, pattern);
        engine.SwapPads(1, 2);
        engine.SwapPatterns(5, 6);
        engine.GloballyLockAllPads();
        engine.GloballyLockAllPatterns();
        pad.InvertLockState();
        engine.SetMuteStatus(true);
        pad.SetSoloStatus(true);
        engine.UnmuteAll();
        engine.UnsoloAll();
        engine.ResetLastPlayedLayer();
        engine.ClearAllPatterns();
        engine.Panic();
        engine.RemoveAllModulation(Defines::Slot3);
        state.UpdateLevels(0.1f, 0.2f, 0.3f, 0.4f);
        state.UpdateLevelsPad(0.1f, 0.2f, 0.3f, 0.4f, 3);
        state.UpdateLevelsLayer(0.1f, 0.2f, 0.3f, 0.4f, 2);
        state.DoNoteOn(3, 100, 0.0);
        state.SetNoteState(false, 3);
        state.SetCurrentStep(4, 10);
        state.SetPadSuppressed(2, 3);
        state.DecrementPadSupression(3);
        // The count for pad 3 was set to 2 and lowered once, which leaves 1, so its bit must still
        // be set: 1 << 3 = 8, with no other pad in the mask.
        EXPECT_EQ(state.GetSuppressedPads(), uint64_t{1} << 3);
        state.SetGraphRecordLastCC(3, 4, 64);
        state.ClearGraphRecordLastCC(-1);
        state.SetPadQuellixValue(3, 1, 0.5f);
        state.GetPadState(3).SetLayerQuellixValue(2, 40, 0.5f);
        state.GetPadState(3).GetTrackAutoType().Clear();
        state.SetPadSelection(SelectionPair::SelectionWithAnchor(3));
        state.ClearLevels();
        engine.ResetState(false);
        engine.ForceClearAllSamples();
    }
    // The pad mode was set to Velocity inside the scope, so Normal here shows that the closing
    // resets reached it.
    EXPECT_EQ(engine.GetPadMode(), Engine::Normal);
    EXPECT_EQ(engine.GetPadPtr(7)->GetPadIndex(), 7u);
}

// The audio thread edits while an editor timer reads, with no lock between them.
TEST(KitAudioThread, EditorReadsWhileTheAudioThreadWrites)
{
    Engine engine(0, nullptr, nullptr);
    Pad& pad = *engine.GetPadPtr(0);
    KitTest::AddLayer(pad, 0);
    std::atomic<bool> done{false};
    // The lambda holds engine, pad and done by reference, so all three must outlive the thread.
    std::thread audio([&] {
        VObjectRef<Layer> out[Pad::kNumberOfLayers];
        for (int i = 0; i < 20000; ++i)
        {
            // Runs through 0.00 to 0.99 over and over, so each value written is zero or above.
            const float v = static_cast<float>(i % 100) / 100.0f;
            engine.SetParameter(Engine::Gain, v, Defines::ActualParameter);
            pad.SetParameter(Pad::Pan, v, Defines::Slot1);
            pad.SetLink(static_cast<unsigned>(i % 64), i % 2 == 0);
            pad.GetLayers(100, out, -1, false);
            engine.SetGain(v);
            engine.SetOutputLocation(static_cast<AudioOutputs::EAudioOutputs>(i % 38));
            engine.SetAuxSend(1, v, Defines::Velocity);
            engine.GetEngineState().UpdateLevels(v, v, v, v);
            engine.GetEngineState().SetCurrentStep(i % 16, 3);
            engine.GetEngineState().SetPadSelection(SelectionPair::SelectionWithAnchor(i % 64));
            engine.GetEngineState().GetPadState(1).SetGraphRecordLastCC(i % 93, i % 128);
            engine.GetEngineState().GetPadState(1).GetTrackAutoType().Clear();
            pad.SetMuteStatus(i % 3 == 0);
        }
        done = true;
    });
    const uint32_t types[] = {1, 2, 3};
    float sum = 0.0f;
    while (!done)
    {
        sum += engine.GetParameter(Engine::Gain, Defines::ActualParameter) +
               pad.GetParameter(Pad::Pan, Defines::Slot1) + engine.GetGain() +
               engine.GetEngineState().GetLevel(0) + static_cast<float>(engine.GetEngineState().GetCurrentStep(3)) +
               static_cast<float>(engine.GetEngineState().GetCurrentPad()) +
               static_cast<float>(engine.GetOutputLocation()) + engine.GetAuxSend(1, Defines::Velocity);
        sum += pad.IsLinked(5) ? 1.0f : 0.0f;
        sum += pad.IsMuted() ? 1.0f : 0.0f;
        sum += engine.GetEngineState().GetPadState(1).IsGraphRecordLastCCDirty() ? 1.0f : 0.0f;
        // This side writes as well: it fills the list that the audio thread keeps clearing. The
        // list can shrink during the loop below, which is why Size() is asked again before each
        // index.
        engine.GetEngineState().GetPadState(1).SetTrackAutomationType(types, 3);
        const TrackAutomationTypes& list = engine.GetEngineState().GetPadState(1).GetTrackAutoType();
        for (unsigned i = 0; i < list.Size(); ++i) sum += static_cast<float>(list[i]);
        engine.GetEngineState().ClearLevels();
    }
    audio.join();
    // Using the sum keeps the compiler from dropping the reads. A NaN among them would fail too,
    // since it compares false with 0.
    EXPECT_GE(sum, 0.0f);
}
