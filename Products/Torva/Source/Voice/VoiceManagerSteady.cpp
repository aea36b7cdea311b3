// The voice manager's steady walk: which voices of a block may render their
// frames in one call each, over which span, and the walk that renders them.
#include "VoiceManager.h"
#include "VoiceManagerBuses.h"

#include "EffectChain.h"
#include "Engine.h"
#include "FloatingPointRounding.h"
#include "IVoiceDelegate.h"
#include "TorvaVoice.h"

#include <cfenv>
#include <xmmintrin.h>

VoiceManager::SteadyRun VoiceManager::ProcessSteadyBlock(unsigned from, unsigned frames, unsigned chunk,
                                                         float** outputs, bool wholeOnly) noexcept
{
    // Asked again after walks that followed a steady walk of the block: the
    // head that walk left and its held look at the meter reads stand,
    // whatever this check finds.
    if (!m_blockSteady)
    {
        m_meteringDone = false;
        m_meterLookHeld = false;
        m_restFrom = 0;
    }
    m_steadyEnd = from;
    m_resumeVoice = nullptr;
    if (!m_steadyAllowed || chunk == 0 || frames <= from + chunk || from % chunk != 0 || !m_delegate ||
        m_probe.load(std::memory_order_acquire))
        return kSubBlockWalks;
    if (!m_buffers[VoiceManagerBuses::kVoiceLeft]) UpdateTemporaryBuffers();
    if (!m_buffersComplete || m_sortedVoices.empty()) return kSubBlockWalks;
    const unsigned n = frames - from;
    // Meters being read: the one-second look at the reads must fall outside the block.
    if (m_metering && m_meterFrames + n >= static_cast<unsigned>(m_sampleRate)) return kSubBlockWalks;
    if (m_previewVoice->GetVoiceState() != TorvaVoice::kFree || m_barClickVoice->GetVoiceState() != TorvaVoice::kFree ||
        m_beatClickVoice->GetVoiceState() != TorvaVoice::kFree)
        return kSubBlockWalks;
    const bool handOver = (_mm_getcsr() & VDSP::FloatingPointControl::kSSERounding) ==
                          static_cast<unsigned>(FE_DOWNWARD) << 3;
    if (!handOver || !m_passThroughAllowed.load(std::memory_order_relaxed)) return kSubBlockWalks;
    // The first walk's terminations, made here: the plan is read of the list it walks.
    m_normalPool.TerminateVoices();
    m_timeStretchPool.TerminateVoices();
    if (m_sortedVoices.empty()) return kSubBlockWalks;
    RefreshPlan();
    const std::size_t count = m_sortedVoices.size();
    // Behind a head, the voices the walks take, all of them (and the head's
    // last engine stage, when the walks close it first).
    const std::size_t first = m_restFrom;
    if (first != 0 && (first > count || (first == count && !RestClosesEngine()))) return kSubBlockWalks;
    // `steady`: the head steady over all n frames. `span`: the whole
    // sub-blocks from `from` over which every voice is steady (0: none),
    // should a playing voice end or leave its plain read before the end.
    std::size_t steady = count;
    unsigned span = n;
    for (std::size_t i = first; i < count; ++i)
    {
        TorvaVoice* voice = m_sortedVoices[i];
        const Entry& entry = m_entries[i];
        if (!voice || entry.free || !(entry.plan & kPlays))
        {
            steady = std::min(steady, i);
            span = 0;
            m_resumeVoice = nullptr;
            break;
        }
        // A killed voice with a voice of its layer after it renders nothing
        // and closes no stage: every sub-block walk passes it by, and only a
        // new note of its layer or a steal frees it, neither of which comes
        // inside a steady block.
        if (voice->GetVoiceState() == TorvaVoice::kKilled && !(entry.closes & kClosesLayer)) continue;
        if (voice->IsSteadyFromItsRelease(span)) continue;
        if (span == n) steady = i;
        // The voice that cuts the walk short: once it moves on, the walks
        // after it may ask again.
        m_resumeVoice = voice;
        m_resumeState = voice->GetVoiceState();
        m_resumeList = m_listSerial;
        if (voice->GetVoiceState() != TorvaVoice::kPlaying)
        {
            span = 0;
            break;
        }
        // The most whole sub-blocks it stays steady for, fewer than the
        // span's: a voice steady over some frames is steady over fewer.
        unsigned low = 0, high = (span - 1) / chunk;
        while (low < high)
        {
            const unsigned mid = (low + high + 1) / 2;
            if (voice->IsSteadyFromItsRelease(mid * chunk))
                low = mid;
            else
                high = mid - 1;
        }
        span = low * chunk;
        if (span == 0) break;
    }
    if ((steady == 0 || first != 0) && span == 0) return kSubBlockWalks;
    // Meters not read: the first sub-block's look at the reads, made once. A
    // read turns them on, and the sub-block walks take the block; read, the
    // walks count the block's frames towards the next look.
    if (!m_metering && !m_meterLookHeld)
    {
        UpdateMetering(chunk);
        m_meteringDone = true;
        if (m_metering)
        {
            m_resumeVoice = nullptr;
            return kSubBlockWalks;
        }
    }
    m_passThrough = true;
    bool engineCloses = false;
    std::size_t head = 0;
    bool whole = false;
    unsigned end = frames;
    if (first != 0)
    {
        // Behind the head only every voice left, over the span.
        if (PlanPassesThrough(count, engineCloses) != count || !engineCloses)
        {
            m_resumeVoice = nullptr;
            return kSubBlockWalks;
        }
        head = count;
        whole = true;
        end = from + span;
    }
    else if (steady != 0)
    {
        head = PlanPassesThrough(steady, engineCloses);
        whole = head == count && engineCloses;
    }
    // Every voice over the span's frames, when the head's voices over the
    // whole block come to fewer frames.
    if (first == 0 && !whole && span != 0 && span != n &&
        (wholeOnly || std::size_t{span} * count > std::size_t{n} * head))
    {
        bool spanCloses = false;
        if (PlanPassesThrough(count, spanCloses) == count && spanCloses)
        {
            head = count;
            whole = true;
            end = from + span;
        }
        else if (head != 0)
        {
            // The head's own verdicts again, for its walk.
            PlanPassesThrough(steady, engineCloses);
        }
    }
    // The look made stands for the first sub-block walk's.
    if (head == 0 || (wholeOnly && !whole)) return kSubBlockWalks;
    m_walkEnd = head;
    m_headClosesEngine = whole || engineCloses;
    m_steadyChunk = chunk;
    // Read, the meters count the head's frames in the sub-block walks that follow.
    if (!whole && m_metering) m_meteringDone = true;
    ProcessAllVoices(from, end, outputs);
    m_steadyChunk = 0;
    m_walkEnd = ~std::size_t{0};
    m_headClosesEngine = true;
    m_steadyEnd = end;
    const bool again = m_blockSteady;
    m_blockSteady = true;
    if (again)
    {
        ++m_steadyResumes;
    }
    else
    {
        ++m_steadyBlocks;
        m_steadyVoices += head;
        m_steadyFrom = from;
        if (from != 0) ++m_steadyTails;
    }
    if (end != frames || wholeOnly)
    {
        if (!again) ++m_steadySpans;
        // The sub-block walks take the voices they took from the span's
        // end; a meter look the check made stands for the block.
        m_meterLookHeld = !m_metering;
        return kWholeBlock;
    }
    if (whole)
    {
        m_resumeVoice = nullptr;
        return kWholeBlock;
    }
    ++m_steadyPrefixes;
    m_restGroup = m_group;
    m_restEngineBusWritten = m_engineBusWritten;
    m_restEngineOpen = !engineCloses;
    m_restFrom = head;
    m_meterLookHeld = !m_metering;
    return kSteadyPrefix;
}

void VoiceManager::EndSteadyBlock() noexcept
{
    m_restFrom = 0;
    m_meterLookHeld = false;
    m_meteringDone = false;
    m_steadyEnd = 0;
    m_blockSteady = false;
    m_resumeVoice = nullptr;
}

bool VoiceManager::SteadyMayResume() const noexcept
{
    return m_resumeVoice && (m_resumeVoice->GetVoiceState() != m_resumeState || m_resumeList != m_listSerial);
}

std::size_t VoiceManager::PlanPassesThrough(std::size_t limit, bool& engineCloses) noexcept
{
    // Behind a head, from the state its walk left, as the sub-block walks start.
    const std::size_t first = m_restFrom;
    m_group = first != 0 ? m_restGroup : Group{};
    m_group.modCompute = m_delegate->GetModCompute();
    m_padBusWritten = false;
    m_engineBusWritten = first != 0 && m_restEngineBusWritten;
    bool layerStarts = true, padStarts = true, layerIdle = false;
    std::size_t head = first;
    engineCloses = false;
    if (RestClosesEngine())
    {
        if (m_group.engineObject && !EnginePasses(*m_group.engineObject)) return 0;
        m_engineBusWritten = false;
        engineCloses = true;
    }
    for (std::size_t i = first; i < limit; ++i)
    {
        const Entry& entry = m_entries[i];
        LookUpGroup(entry.engine, entry.pad);
        const bool closesLayer = (entry.closes & kClosesLayer) != 0;
        const bool closesPad = (entry.closes & kClosesPad) != 0;
        if (padStarts) PlanPad(i);
        if (layerStarts)
        {
            PlanLayer(i);
            // A layer kept to its own bus: an idle stage adds the bus into
            // its pad's target unchanged, sample by sample, however the
            // block is cut.
            layerIdle = m_layerDirect || LayerVerdict(i, LastOfLayer(i));
        }
        padStarts = closesPad;
        layerStarts = closesLayer;
        // Every voice mixes into its pad's target, straight or through its
        // layer's idle stage, and every pad passes on or adds its bus unchanged.
        if (!layerIdle) break;
        if (closesLayer) TargetWritten() = true;
        if (!closesPad) continue;
        if (!m_padDirect && !m_padIdle) break;
        m_padBusWritten = false;
        m_engineBusWritten = true;
        // A whole pad more: its sum is in the engine bus, or past the engine.
        head = i + 1;
        engineCloses = false;
        if (!(entry.closes & kClosesEngine)) continue;
        m_engineBusWritten = false;
        Engine* engine = m_group.engineObject;
        engineCloses = !engine || EnginePasses(*engine);
        // Any other engine stage is left to the sub-block walks, and ends the head.
        if (!engineCloses) break;
    }
    return head;
}

bool VoiceManager::RestClosesEngine() const noexcept
{
    const std::size_t first = m_restFrom;
    return first != 0 && first <= m_sortedVoices.size() && m_restEngineOpen &&
           (m_entries[first - 1].closes & kClosesEngine) != 0;
}

bool VoiceManager::EnginePasses(Engine& engine) const noexcept
{
    // A gain or pan on its way to new targets ramps over its call's length:
    // only a fader held at unity and centre, with no value to take, is the
    // same over the block as over its sub-blocks.
    const EffectChain& chain = engine.GetEffectChain();
    const float* values = m_group.modCompute;
    return !(!chain.IsEmpty() && chain.NeedsToProcess()) && engine.GetSetAuxSends() == 0 && engine.IsNeutral() &&
           engine.GetModulatedParameterValue(Engine::Gain, values) == MixableObject::kDefaultGain &&
           engine.GetModulatedParameterValue(Engine::Pan, values) == MixableObject::kDefaultPan;
}
