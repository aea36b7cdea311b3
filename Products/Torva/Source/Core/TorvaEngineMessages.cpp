// Every edit that addresses a whole engine, applied on the audio side: to the
// engine named or across the engine selection, and answered by the notices
// the editor redraws from. Engines, names and templates arrive built.
#include "Torva.h"

#include "Engine.h"
#include "EngineState.h"
#include "MessageObjects.h"
#include "MessageType.h"
#include "Sampler.h"
#include "SwingTemplate.h"
#include "VFixedString.h"
#include "VoiceManager.h"

#include <algorithm>
#include <cmath>

namespace {

using MT = MessageType::EMessageType;
using VMessaging::Message;
using MessageObjects::InRange;
using MessageObjects::TakeObject;

constexpr int kPadModes = Engine::kNumberOfPadModes;

// Bit n of the mask stands for engine n, so mask 5 selects engines 0 and 2. The engine number must
// lie in 0 .. 63, since a shift by a negative amount or by 64 and more is undefined.
bool IsSelected(uint64_t mask, int engine) noexcept
{
    return (mask >> engine & 1u) != 0;
}

} // namespace

// Applies one edit to the engine in index 0. Absolute edits reach the selection through
// forSelection, relative ones through spread, and the rest touch the named engine alone or handle
// other engines themselves. Cases that refuse their input break out, so objects still in the
// message are handed back at the end.
void Torva::HandleEngineMessage(Message* message) noexcept
{
    const uint32_t type = message->GetMessageType();
    const int e = message->GetMessageIndex(0);
    Engine* engine = GetEngine(e);
    if (!engine)
    {
        HandBackObjects(*message);
        return;
    }
    const VFoundation::VValue& value0 = message->GetMessageValue(0);
    const VFoundation::VValue& value1 = message->GetMessageValue(1);
    const VFoundation::VValue& value2 = message->GetMessageValue(2);
    // Mode and tempo values from automation run from 0 to 1 and have to be scaled, while direct
    // edits carry the whole number itself.
    const bool automation = message->IsAutomationMessage();
    // Taken once, so that every engine touched by this message is judged by the same selection.
    const uint64_t selected = GetEngineSelections().items;
    // Absolute edits: engine e alone, or every selected engine in order when
    // e is among them.
    auto forSelection = [&](auto edit) noexcept {
        // With mask 5, an edit for engine 1 changes engine 1 alone, while an edit for engine 2
        // changes 0 and then 2.
        if (!IsSelected(selected, e))
        {
            edit(e, *engine);
            return;
        }
        for (int i = 0; i < kNumEngines; ++i)
            if (IsSelected(selected, i) && m_engines[i]) edit(i, *m_engines[i]);
    };
    // Relative edits: the others move by the amount engine e moved, within 0 .. 1.
    auto spread = [&](float delta, auto get, auto set) noexcept {
        // Engine e is left out below because the calling case has already set it. If e goes from
        // 0.5 to 0.7, another engine at 0.3 goes to 0.5, and one at 0.9 stops at 1.0. Clamping
        // loses the distance between them: moving e back to 0.5 takes that second engine to 0.8.
        if (!IsSelected(selected, e)) return;
        for (int i = 0; i < kNumEngines; ++i)
            if (i != e && IsSelected(selected, i) && m_engines[i])
                set(i, *m_engines[i], std::clamp(get(*m_engines[i]) + delta, 0.0f, 1.0f));
    };
    auto mixer = [&](int i) noexcept { PostNoticeToEditor(MT::e_updateEngineMixer, {i}, {}); };
    // Belongs to the engine found on entry. The load case replaces that engine, so it fetches the
    // engine and its state again instead of using these.
    EngineState& state = engine->GetEngineState();

    switch (type)
    {
    case MT::e_swapPads:
    {
        const int a = message->GetMessageIndex(1);
        const int b = value0.ValueAsInt();
        // Both pads are checked while still signed; cast first, a negative number would turn into
        // a huge index.
        if (!InRange(a, EngineState::kNumberOfPads) || !InRange(b, EngineState::kNumberOfPads)) break;
        engine->SwapPads(static_cast<unsigned>(a), static_cast<unsigned>(b));
        PostNoticeToEditor(MT::e_updateAllPads, {e}, {});
        PostNoticeToEditor(MT::e_updateAll, {}, {});
        // Runs after the swap, so the mixer is worked out from the pads in their new places.
        RecalculateMixerEffectiveMuteStatus();
        break;
    }
    case MT::e_setEngineName:
    case MT::e_setKitName:
    {
        VFoundation::VObjectRef<VFoundation::VFixedString<64>> name =
            TakeObject<VFoundation::VFixedString<64>>(*message, 0);
        // With no usable name the engine keeps the one it has, and no notice is posted.
        if (!name) break;
        if (type == MT::e_setEngineName)
            engine->SetName(*name);
        else
            engine->SetKitName(*name);
        ReturnObjectToPool(name);
        PostNoticeToEditor(MT::e_updateEngineSelectionChanged, {e}, {});
        mixer(e);
        break;
    }
    case MT::e_muteEngine:
    case MT::e_soloEngine:
    {
        const bool on = value0.ValueAsBool();
        // Every selected engine gets the same state instead of flipping its own, so a mixed
        // selection ends up uniform. The work goes through the engine number, which is why the
        // reference is unused.
        forSelection([&](int i, Engine&) noexcept {
            if (type == MT::e_muteEngine)
                SetEngineMuteStatus(i, on);
            else
                SetEngineSoloStatus(i, on);
            mixer(i);
        });
        break;
    }
    case MT::e_unMuteEngine:
    case MT::e_unSoloEngine:
        // Acts on engine e whatever the selection. The mixer is recalculated at the end, once the
        // mutes or solos are cleared.
        if (type == MT::e_unMuteEngine)
            engine->UnmuteAll();
        else
            engine->UnsoloAll();
        PostNoticeToEditor(MT::e_updateEngineSelectionChanged, {e, state.GetCurrentPad()}, {state.IsPatternPowerOn()});
        PostNoticeToEditor(MT::e_updatePadSelectionChanged, {e, state.GetCurrentPad()}, {});
        RecalculateMixerEffectiveMuteStatus();
        break;
    case MT::e_setEngineParameter:
    {
        const int parameter = value1.ValueAsInt();
        const int column = value2.ValueAsInt();
        // Both numbers are checked before they are cast to enums and used for lookup. A bad one
        // drops the edit without a notice.
        if (!InRange(parameter, Engine::kNumberOfEngineParameters) || !InRange(column, kNumQuellixSources)) break;
        const auto p = static_cast<Engine::EngineParameters>(parameter);
        const auto c = static_cast<Defines::QuellixSources>(column);
        const float value = value0.ValueAsFloat();
        // Must be read before the new value is set: the difference between the two is what spread
        // adds to the other engines, and it would come out as 0 afterwards.
        const float old = engine->GetParameter(p, c);
        engine->SetParameter(p, value, c);
        PostNoticeToEditor(MT::e_updateEngineParameter, {e}, {parameter});
        // A binding moves the engine it names, not the selection around it.
        if (automation) break;
        spread(
            value - old, [&](const Engine& other) noexcept { return other.GetParameter(p, c); },
            [&](int i, Engine& other, float v) noexcept {
                other.SetParameter(p, v, c);
                mixer(i);
            });
        break;
    }
    case MT::e_setEngineOutput:
    {
        const int location = value0.ValueAsInt();
        if (!InRange(location, AudioOutputs::kNumberOfOutputLocations)) break;
        forSelection([&](int i, Engine& target) noexcept {
            target.SetOutputLocation(static_cast<AudioOutputs::EAudioOutputs>(location));
            mixer(i);
        });
        break;
    }
    case MT::e_setEngineMode:
    {
        // A new pad mode ends any sampling in progress first.
        PostMessageToSynthImmediate(MT::e_samplerSetThruMode, -1, -1, -1, -1, -1, -1, false, 0, 0);
        PostMessageToSynthImmediate(MT::e_samplerSetNotArmed, -1, -1, -1, -1, -1, -1, 0, 0, 0);
        // Automation is spread over 0 .. 5 and rounded to the nearest mode: 0.45 gives 2.25 and so
        // 2, 0.5 gives 2.5 and so 3, and 1.0 gives 5. The range test below covers both kinds of
        // input.
        const int mode = automation ? static_cast<int>(std::lround(value0.ValueAsFloat() * 5.0f)) : value0.ValueAsInt();
        if (!InRange(mode, kPadModes)) break;
        // Chromatic voices belong to keys the new mode no longer plays.
        if (engine->GetPadMode() == Engine::Chromatic && m_voiceManager)
            m_voiceManager->KillVoicesOnEngine(static_cast<unsigned>(e));
        // This line and the chromatic test above need the old mode, so both must come before
        // SetPadMode overwrites it.
        engine->SetPreviousPadMode(engine->GetPadMode());
        engine->SetPadMode(static_cast<Engine::PadMode>(mode));
        PostNoticeToEditor(MT::e_updateAllPads, {e}, {});
        PostNoticeToEditor(MT::e_updatePadModeChanged, {e}, {});
        if (mode == Engine::Sampler)
        {
            // One engine samples at a time.
            for (int i = 0; i < kNumEngines; ++i)
                if (i != e && m_engines[i]) m_engines[i]->SetPadMode(Engine::Normal);
            if (m_sampler)
            {
                // The current pad can be negative, and the max below then aims the sampler at pad
                // 0 rather than at a huge unsigned number.
                const int pad = state.GetCurrentPad();
                m_sampler->SetAutoSamplerTarget({static_cast<uint32_t>(e),
                                                 static_cast<uint32_t>(std::max(0, pad)), 0});
            }
        }
        break;
    }
    case MT::e_setEngineTempoNum:
    case MT::e_setEngineTempoDenom:
    {
        // Maps 0 .. 1 onto the whole numbers 1 .. 16: 0 gives 1, 0.5 gives 8.5 and so 8, and 1.0
        // gives 16.
        const int amount = automation ? static_cast<int>(std::floor(value0.ValueAsFloat() * 15.0f + 1.0f))
                                      : value0.ValueAsInt();
        // Zero would make no sense as a denominator, and a negative amount would become huge in
        // the unsigned casts below.
        if (amount < 1) break;
        forSelection([&](int i, Engine& target) noexcept {
            if (type == MT::e_setEngineTempoNum)
                target.SetTempoNumerator(static_cast<unsigned>(amount));
            else
                target.SetTempoDenominator(static_cast<unsigned>(amount));
            PostNoticeToEditor(MT::e_updateEngineMultiplier, {i}, {});
        });
        break;
    }
    case MT::e_setEngineSwingTemplateDepth:
    {
        const float value = value0.ValueAsFloat();
        // Read before the set, for the same reason as with engine parameters. Each engine that
        // spread moves then posts a swing notice of its own.
        const float old = engine->GetSwingTemplateDepth();
        engine->SetSwingTemplateDepth(value);
        PostNoticeToEditor(MT::e_updateEngineSwing, {e}, {});
        spread(
            value - old, [](const Engine& other) noexcept { return other.GetSwingTemplateDepth(); },
            [&](int i, Engine& other, float v) noexcept {
                other.SetSwingTemplateDepth(v);
                PostNoticeToEditor(MT::e_updateEngineSwing, {i}, {});
            });
        break;
    }
    case MT::e_setEngineSwingTemplate:
    {
        VFoundation::VObjectRef<SwingTemplate> swing = TakeObject<SwingTemplate>(*message, 0);
        if (!swing) break;
        // One template serves all the selected engines, so it may go back to the pool only after
        // the last of them has been given it.
        forSelection([&](int i, Engine& target) noexcept {
            target.SetSwingTemplate(*swing);
            mixer(i);
        });
        ReturnObjectToPool(swing);
        break;
    }
    case MT::e_pasteEngine:
    case MT::e_loadEngine:
    case MT::e_loadKit:
    {
        // Voices are stopped while the old engine is still in its place, before it is taken out
        // and returned to the pool.
        if (m_voiceManager) m_voiceManager->KillVoicesOnEngine(static_cast<unsigned>(e));
        VFoundation::VObjectRef<Engine> incoming = TakeObject<Engine>(*message, 0);
        if (!incoming) break;
        // The incoming engine may have been built or copied for another position, so it is told
        // its new one before it goes in.
        incoming->SetIndex(static_cast<unsigned>(e));
        // From here until the incoming engine is stored, m_engines[e] must not be relied on. The
        // state exchange therefore uses the two local references.
        VFoundation::VObjectRef<Engine> outgoing = std::move(m_engines[e]);
        // The new engine plays on from where the old one stood. The state
        // object moves over whole: a copy would lock each pad's browser text.
        // It is in place before the editor can see the new engine.
        incoming->ExchangeEngineState(*outgoing);
        m_engines[e] = std::move(incoming);
        ShowEngine(e);
        outgoing->ShowOwnState();
        // The reference taken on entry names the engine that is about to go to the pool, so the
        // rest of the case works from this one.
        Engine& now = *m_engines[e];
        ReturnObjectToPool(outgoing);
        // After the exchange this is the state the old engine had. If that one stood at pad 3 and
        // pattern 1, the notices below announce pad 3 and pattern 1 for the new engine.
        const EngineState& kept = now.GetEngineState();
        const int pad = kept.GetCurrentPad();
        const int pattern = kept.GetCurrentPattern();
        PostNoticeToEditor(MT::e_updateSelectedPatternChanged, {e, pad, -1, pattern}, {});
        PostNoticeToEditor(MT::e_updateEnginePatternPowerChanged, {e}, {kept.IsPatternPowerOn()});
        PostNoticeToEditor(MT::e_updatePadSelectionChanged, {e, pad}, {});
        PostNoticeToEditor(MT::e_updateSelectedPatternChanged, {e, pad, -1, pattern}, {});
        PostNoticeToEditor(MT::e_updateEngineSwing, {e}, {});
        PostNoticeToEditor(MT::e_updateAllPads, {e}, {});
        PostNoticeToEditor(MT::e_updatePresetLoaded, {}, {});
        if (e == GetCurrentEngine())
            PostNoticeToEditor(MT::e_updateNumVisiblePadsChanged, {e},
                               {static_cast<int>(kept.GetNumVisiblePads())});
        // Both calls need the new engine in place: the first deals with its patterns, the second
        // with its mutes and solos.
        StartPatternsOnPlaybackStarted(e);
        RecalculateMixerEffectiveMuteStatus();
        break;
    }
    case MT::e_setEngineSendLevel:
    {
        // Value 0 is the send, value 1 the level and value 2 the column, whereas an engine
        // parameter has its amount in value 0.
        const int aux = value0.ValueAsInt();
        const int column = value2.ValueAsInt();
        if (!InRange(aux, AuxSendingObject::kNumberOfAuxSends) || !InRange(column, kNumQuellixSources)) break;
        const auto send = static_cast<unsigned>(aux);
        const auto c = static_cast<Defines::QuellixSources>(column);
        const float value = value1.ValueAsFloat();
        // The old level is read first, as spread needs the difference. Adding 0.1 here adds 0.1 to
        // the same send and column of the other selected engines, within their limits.
        const float old = engine->GetAuxSend(send, c);
        engine->SetAuxSend(send, value, c);
        mixer(e);
        spread(
            value - old, [&](const Engine& other) noexcept { return other.GetAuxSend(send, c); },
            [&](int i, Engine& other, float v) noexcept {
                other.SetAuxSend(send, v, c);
                mixer(i);
            });
        break;
    }
    case MT::e_resetEngine:
        forSelection([&](int i, Engine& target) noexcept {
            EngineState& reset = target.GetEngineState();
            reset.Initialize();
            target.ResetState(false);
            PostPatternChangedMessage();
            // Pad, pattern and power are read after the reset, so that the notices carry the new
            // values and not the ones just discarded.
            const int pad = reset.GetCurrentPad();
            const int pattern = reset.GetCurrentPattern();
            const bool power = reset.IsPatternPowerOn();
            PostNoticeToEditor(MT::e_updatePattern, {i, pad, -1, pattern}, {});
            PostNoticeToEditor(MT::e_updateEngineSelectionChanged, {i, pad}, {power});
            PostNoticeToEditor(MT::e_updatePadSelectionChanged, {i, pad}, {});
            PostNoticeToEditor(MT::e_updateSelectedPatternChanged, {i, pad, -1, pattern}, {});
            PostNoticeToEditor(MT::e_updateEnginePatternPowerChanged, {i}, {power});
            PostNoticeToEditor(MT::e_updateEffectChain, {i}, {});
            mixer(i);
            if (i == GetCurrentEngine()) PostNoticeToEditor(MT::e_updateNumVisiblePadsChanged, {i}, {0});
            RecalculateMixerEffectiveMuteStatus();
        });
        break;
    case MT::e_lockAllPads:
        engine->GloballyLockAllPads();
        // Each pad gets a notice of its own, posted once the lock has been applied to all of them.
        for (int pad = 0; pad < EngineState::kNumberOfPads; ++pad)
            PostNoticeToEditor(MT::e_updatePad, {e, pad}, {-1});
        break;
    case MT::e_lockAllPatterns:
        engine->GloballyLockAllPatterns();
        PostNoticeToEditor(MT::e_updatePatternStates, {}, {});
        PostPatternChangedMessage();
        break;
    case MT::e_updateNumVisiblePadsChanged:
    {
        // The type that serves as a notice to the editor also arrives here as an edit. The count
        // is held at 0 or above before the cast, since -1 would be stored as 4294967295.
        const int count = value0.ValueAsInt();
        state.SetNumVisiblePads(static_cast<uint32_t>(std::max(0, count)));
        PostNoticeToEditor(MT::e_updateNumVisiblePadsChanged, {e}, {count});
        break;
    }
    default: break;
    }
    // Objects that a case took are no longer in the message, so this deals with what is left, such
    // as one of an unexpected class or one sent with a type not handled here.
    HandBackObjects(*message);
}
