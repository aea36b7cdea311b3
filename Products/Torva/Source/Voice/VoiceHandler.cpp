/*
 * Moves voices between a pool's free, playing and kill lists as notes end, get cut or have their
 * voice stolen. Kill requests go out through the delegate, while ReleaseVoice does the actual
 * retiring for both TerminateVoices and StealVoice. Passes that kill walk m_scratch, a shared list
 * refilled at the start of each pass, so a kill must not lead back into another such pass while
 * one is running. Without a delegate these operations do nothing.
 */
#include "VoiceHandler.h"

#include "Engine.h"
#include "IVoiceHandlerDelegate.h"
#include "Layer.h"
#include "TorvaVoice.h"

#include <cmath>

VoiceHandler::VoiceHandler(unsigned capacity, IVoiceHandlerDelegate* delegate)
    : m_delegate(delegate), m_free(capacity), m_playing(capacity), m_kill(capacity), m_scratch(capacity)
{
}

VoiceHandler::~VoiceHandler() = default;

void VoiceHandler::NoteOff(const Engine* engine, unsigned engineIndex, unsigned pad, double time, bool live,
                           float pitch) noexcept
{
    if (!m_delegate) return;
    const bool chromatic = engine && engine->GetPadMode() == Engine::Chromatic;
    for (TorvaVoice* voice : m_playing.GetVoices())
    {
        if (static_cast<unsigned>(voice->GetEngine()) != engineIndex || static_cast<unsigned>(voice->GetPad()) != pad)
            continue;
        const bool samePitch = std::fabs(voice->GetLivePitch() - static_cast<double>(pitch)) < 1e-6;
        // On a pad that is not chromatic, pitch counts only when both the note-off and the voice
        // are live. A live note-off at pitch 3 thus leaves a live voice at pitch 5 sounding, but
        // releases a voice that is not live whatever its pitch.
        const bool matches = chromatic ? samePitch : (!live || !voice->IsLive() || samePitch);
        if (!matches) continue;
        // Exactly -1.0 means now; any other value is stored on the voice as its release time.
        if (time == -1.0)
            voice->DoStartReleasePhase();
        else
            voice->SetReleaseTime(time);
    }
}

void VoiceHandler::KillAllVoices() noexcept
{
    if (!m_delegate) return;
    m_scratch.CopyOf(m_playing);
    for (TorvaVoice* voice : m_scratch.GetVoices()) m_delegate->KillVoice(voice);
}

void VoiceHandler::KillVoicesOnEngine(unsigned engine) noexcept
{
    if (!m_delegate) return;
    m_scratch.Clear();
    for (TorvaVoice* voice : m_playing.GetVoices())
        if (static_cast<unsigned>(voice->GetEngine()) == engine) m_scratch.PushVoiceToIdentifierSlot(voice);
    for (TorvaVoice* voice : m_scratch.GetVoices()) m_delegate->KillVoice(voice);
}

void VoiceHandler::KillVoicesWithSample(const AudioFile* file) noexcept
{
    // A null file is turned away here, since it would otherwise match playing voices that hold no
    // file.
    if (!m_delegate || !file) return;
    m_scratch.Clear();
    for (TorvaVoice* voice : m_playing.GetVoices())
        if (voice->GetAudioFile() == file) m_scratch.PushVoiceToIdentifierSlot(voice);
    for (TorvaVoice* voice : m_scratch.GetVoices()) m_delegate->KillVoice(voice);
}

// Leaves the voice off the free list on purpose: TerminateVoices puts it there, while StealVoice
// hands it straight to its caller. Callers must have checked m_delegate, which is used here
// without a test.
void VoiceHandler::ReleaseVoice(TorvaVoice* voice) noexcept
{
    voice->SetVoiceState(TorvaVoice::kFree);
    voice->NotifyEditorOfVoiceStopped();
    voice->SetAudioFile(nullptr);
    m_playing.RemoveVoice(voice);
    m_kill.RemoveVoice(voice);
    m_delegate->RemoveVoiceFromPlayingList(voice);
}

void VoiceHandler::TerminateVoices() noexcept
{
    if (!m_delegate) return;
    while (TorvaVoice* voice = m_kill.PopVoice())
    {
        ReleaseVoice(voice);
        m_free.PushVoiceToIdentifierSlot(voice);
    }
}

void VoiceHandler::CutSamples(TorvaVoice* newVoice, const Layer* layer) noexcept
{
    if (!m_delegate || !newVoice || !layer) return;
    const int newMode = layer->GetLayerCutMode();
    m_scratch.CopyOf(m_playing);
    for (TorvaVoice* voice : m_scratch.GetVoices())
    {
        // Read afresh for each voice, because the list is a snapshot and an earlier kill in this
        // loop may have changed a later voice's state.
        const TorvaVoice::VoiceState state = voice->GetVoiceState();
        if (state == TorvaVoice::kFree) continue;
        if (voice == newVoice) continue;
        // A killed voice of the very layer gives way at once: its tail is
        // not waited for.
        if (state == TorvaVoice::kKilled && voice->IsSameLayer(*newVoice))
        {
            m_delegate->KillVoiceWithPrejudice(voice);
            continue;
        }
        // A voice still waiting to start is not cut. A killed voice of another layer does pass
        // this point and can still be cut.
        if (state == TorvaVoice::kPendingStart) continue;
        if (voice->IsVoiceCutByOtherVoice(*newVoice, newMode))
            voice->DoStartCutPhase(Defines::kRepeatDeltaCutoff, 0);
    }
}

TorvaVoice* VoiceHandler::StealVoice(uint32_t serial) noexcept
{
    if (!m_delegate) return nullptr;
    TorvaVoice* victim = nullptr;
    for (TorvaVoice* voice : m_kill.GetVoices())
        if (voice)
        {
            victim = voice;
            break;
        }
    if (!victim)
    {
        for (TorvaVoice* voice : m_playing.GetVoices())
            if (voice->GetVoiceState() == TorvaVoice::kKilled)
            {
                victim = voice;
                break;
            }
    }
    if (!victim)
    {
        uint32_t oldest = 0;
        for (TorvaVoice* voice : m_playing.GetVoices())
        {
            // Unsigned subtraction keeps ages right when the serial wraps: serial 5 less start
            // 0xFFFFFFFE gives 7.
            const uint32_t age = serial - voice->GetStartSerial();
            // Strictly greater than a starting value of 0, so a voice with age 0 is passed over,
            // and of equally old voices the first in the list wins.
            if (age > oldest)
            {
                oldest = age;
                victim = voice;
            }
        }
    }
    if (victim) ReleaseVoice(victim);
    return victim;
}
