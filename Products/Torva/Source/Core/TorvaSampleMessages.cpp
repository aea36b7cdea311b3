// Samples reaching the audio side and leaving it: a loaded file attached to a
// layer, layers refreshed after their file changed on disk, the preview
// voice, and the clearing of a layer, a pad, an engine, everything or every
// layer of one file. Locked pads and layers are never touched.
#include "Torva.h"

#include "AudioFile.h"
#include "AudioFileAllocationMessage.h"
#include "Engine.h"
#include "Layer.h"
#include "MessageObjects.h"
#include "MessageType.h"
#include "Pad.h"
#include "Sampler.h"
#include "VFixedString.h"
#include "VoiceManager.h"

namespace {

using MT = MessageType::EMessageType;
using VMessaging::Message;
using VFoundation::VObjectRef;

constexpr int kPads = static_cast<int>(Pad::kNumberOfPads);
constexpr int kLayers = static_cast<int>(Pad::kNumberOfLayers);

bool InRange(int index, int count) noexcept
{
    return index >= 0 && index < count;
}

} // namespace

// --- allocation

void Torva::HandleAudioFileAllocationMessage(Message* message) noexcept
{
    auto& allocation = *static_cast<AudioFileAllocationMessage*>(message);
    switch (message->GetMessageType())
    {
    case MT::e_previewVoice:
        if (m_voiceManager)
        {
            VObjectRef<AudioFile> file = allocation.GetAudioFile();
            m_voiceManager->StartPreviewVoice(file, allocation.GetFileRegion(),
                                              message->GetMessageValue(0).ValueAsBool(), allocation.GetSecondRegion());
        }
        break;
    case MT::e_allocateSample: AttachSample(*message); break;
    case MT::e_audioReplaced: RefreshReplacedSample(*message); break;
    default: break;
    }
    // The layers hold what they need; the cache keeps the file alive.
    allocation.Uninitialize();
    PostPatternChangedMessage();
}

void Torva::AttachSample(Message& message) noexcept
{
    auto& allocation = static_cast<AudioFileAllocationMessage&>(message);
    const int e = message.GetMessageIndex(0);
    const int p = message.GetMessageIndex(1);
    const int received = message.GetMessageIndex(2);
    const int slot = received == -1 ? 0 : received;
    const VObjectRef<AudioFile>& file = allocation.GetAudioFile();
    Pad* pad = GetPadPtr(e, p);
    if (!file || !pad || pad->IsObjectLocked() || !InRange(slot, kLayers)) return;
    Layer* layer = pad->GetLayerPtr(static_cast<unsigned>(slot));
    if (!layer || layer->IsObjectLocked()) return;
    layer->SetAudioFile(file, true);
    layer->GetStartEndMarkers() = allocation.GetFileRegion();
    layer->GetLoopMarkers() = allocation.GetFileRegion();
    layer->ResetHoldTime(false, true, true);
    // A pad takes the name of the first sample loaded into it.
    const bool named = pad->GetNumberOfLayersWithValidAudioFiles() == 1;
    if (named) pad->SetName(VFoundation::VFixedString<64>(file->GetNameOfFile().CString()));
    // The editor shows the current engine, so the notices name it.
    const int current = GetCurrentEngine();
    PostNoticeToEditor(MT::e_updateLayer, {current, p, received}, {});
    if (named) PostNoticeToEditor(MT::e_updatePad, {current, p}, {});
}

void Torva::RefreshReplacedSample(Message& message) noexcept
{
    const VObjectRef<AudioFile>& file = static_cast<AudioFileAllocationMessage&>(message).GetAudioFile();
    if (!file) return;
    if (m_voiceManager) m_voiceManager->KillVoiceIfMatchesAudioFile(file);
    for (int e = 0; e < kNumEngines; ++e)
        for (int p = 0; p < kPads; ++p)
            for (int l = 0; l < kLayers; ++l)
            {
                Layer* layer = GetLayerPtr(e, p, l);
                if (!layer || layer->GetAudioFilePtr() != file.get()) continue;
                layer->UpdateAllAudioMarkers();
                PostNoticeToEditor(MT::e_updateLayer, {e, p, l}, {-1, -1});
            }
}

// --- clearing

void Torva::DeallocateSample(int e, int p, int l) noexcept
{
    Pad* pad = GetPadPtr(e, p);
    if (!pad || pad->IsObjectLocked()) return;
    Layer* layer = GetLayerPtr(e, p, l);
    if (!layer || !layer->IsWaveformValid() || layer->IsObjectLocked()) return;
    const VObjectRef<AudioFile>& file = layer->GetAudioFile();
    const bool renamed = pad->GetName() == file->GetNameOfFile().CString();
    if (renamed)
    {
        pad->SetNameToDefault();
        PostNoticeToEditor(MT::e_updatePad, {e, p, l}, {-1});
    }
    if (m_voiceManager) m_voiceManager->KillVoiceIfMatchesAudioFile(file);
    layer->ClearAudioFile();
    layer->ResetState(false);
    RecalculateMixerEffectiveMuteStatus();
    if (!renamed) PostNoticeToEditor(MT::e_updateLayer, {e, p, l}, {-1});
}

bool Torva::ClearPadSamples(int e, int p) noexcept
{
    Pad* pad = GetPadPtr(e, p);
    if (!pad || pad->IsObjectLocked()) return false;
    if (m_voiceManager)
        for (unsigned l = 0; l < Pad::kNumberOfLayers; ++l)
            if (const Layer* layer = pad->GetLayerPtr(l); layer && layer->IsWaveformValid())
                m_voiceManager->KillVoiceIfMatchesAudioFile(layer->GetAudioFile());
    pad->ClearAudioFiles();
    pad->ResetState(false);
    return true;
}

void Torva::HandleDeallocationMessage(Message* message) noexcept
{
    const int e = message->GetMessageIndex(0);
    const int p = message->GetMessageIndex(1);
    const int l = message->GetMessageIndex(2);
    switch (message->GetMessageType())
    {
    case MT::e_deallocateSample: DeallocateSample(e, p, l); break;
    case MT::e_clearLayer:
        if (!GetPadPtr(e, p) || !InRange(l, kLayers)) break;
        DeallocateSample(e, p, l);
        PostNoticeToEditor(MT::e_updateLayer, {e, p, l}, {-1});
        PostNoticeToEditor(MT::e_updatePad, {e, p}, {-1});
        break;
    case MT::e_deallocatePadSamples:
    {
        if (!GetPadPtr(e, p)) break;
        if (ClearPadSamples(e, p))
        {
            RecalculateMixerEffectiveMuteStatus();
            PostNoticeToEditor(MT::e_updatePad, {e, p}, {-1});
        }
        // The automatic take of the cleared pad goes to its first layer again.
        if (m_sampler)
        {
            Sampler::Target target = m_sampler->GetAutoSamplerTarget();
            if (static_cast<int>(target.pad) == p)
            {
                target.layer = 0;
                m_sampler->SetAutoSamplerTarget(target);
            }
        }
        break;
    }
    case MT::e_deallocateEngineSamples:
        if (!GetEngine(e)) break;
        for (int pad = 0; pad < kPads; ++pad)
            if (ClearPadSamples(e, pad)) PostNoticeToEditor(MT::e_updatePad, {e, pad}, {-1});
        RecalculateMixerEffectiveMuteStatus();
        break;
    case MT::e_deallocateAllSamples:
        for (int engine = 0; engine < kNumEngines; ++engine)
            for (int pad = 0; pad < kPads; ++pad) ClearPadSamples(engine, pad);
        RecalculateMixerEffectiveMuteStatus();
        PostNoticeToEditor(MT::e_updatePad, {e, p}, {-1});
        break;
    case MT::e_deallocateSpecifiedSample:
    {
        VObjectRef<AudioFile> file = MessageObjects::TakeObject<AudioFile>(*message, 0);
        if (!file) break;
        for (int engine = 0; engine < kNumEngines; ++engine)
            for (int pad = 0; pad < kPads; ++pad)
                for (int layer = 0; layer < kLayers; ++layer)
                    if (const Layer* held = GetLayerPtr(engine, pad, layer); held && held->GetAudioFilePtr() == file.get())
                        DeallocateSample(engine, pad, layer);
        // Should nothing else hold the file now, it is freed on the editor side.
        ReturnObjectToPool(file);
        break;
    }
    default: break;
    }
    HandBackObjects(*message);
}
