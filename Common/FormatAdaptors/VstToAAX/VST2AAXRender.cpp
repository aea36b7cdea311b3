// The render callback: once per host render call, each instance's block
// size, time info, MIDI and bypass, then its block.
#include "VST2AAX.h"

#include <cstring>

using namespace AAXPort;

namespace {

// Makes no null check: Render has tested the effect before the first call.
intptr_t Call(AEffect* effect, int32_t opcode, intptr_t value, void* ptr = nullptr) noexcept
{
    return effect->dispatcher(effect, opcode, 0, value, ptr, 0.0f);
}

} // namespace

void VST2AAX_AlgorithmProcessFunction(SVST2AAX_Alg_Context* const* first, SVST2AAX_Alg_Context* const* last) noexcept
{
    for (SVST2AAX_Alg_Context* const* context = first; context != last; ++context)
    {
        if (!*context || !(*context)->privateData) continue;
        VST2AAX_Parameters* parameters = nullptr;
        // The block holds the address that ResetFieldData copied in; it is read back as bytes, and
        // a null address is skipped.
        std::memcpy(&parameters, (*context)->privateData, sizeof parameters);
        if (parameters) parameters->Render(**context);
    }
}

void VST2AAX_Parameters::Render(SVST2AAX_Alg_Context& context) noexcept
{
    AEffect* effect = m_effect;
    if (!effect || !context.bufferLength) return;
    const int32_t frames = *context.bufferLength;

    // A longer buffer than ever before: the plug-in is resized first.
    if (frames > m_blockSize)
    {
        // The block size may change only while processing is off. A smaller block changes nothing:
        // after 2048 frames, a call with 512 leaves the plug-in set to 2048.
        Call(effect, effMainsChanged, 0);
        Call(effect, effSetBlockSize, frames);
        Call(effect, effMainsChanged, 1);
        m_blockSize = frames;
    }

    if (context.sampleRate) m_timeInfo.sampleRate = *context.sampleRate;
    if (context.clock) m_timeInfo.nanoSeconds = static_cast<double>(*context.clock);
    const Transport* transport = context.transportNode ? context.transportNode->transport : nullptr;
    if (transport)
    {
        m_timeInfo.tempo = transport->tempo;
        m_timeInfo.timeSigNumerator = transport->meterNumerator;
        m_timeInfo.timeSigDenominator = transport->meterDenominator;
        // Ticks become quarter notes; the position is made a double before the division so that
        // fractions of a beat survive.
        m_timeInfo.ppqPos = static_cast<double>(transport->tickPosition) / kTicksPerQuarterNote;
        m_timeInfo.cycleStartPos = static_cast<double>(transport->loopStartTick) / kTicksPerQuarterNote;
        m_timeInfo.cycleEndPos = static_cast<double>(transport->loopEndTick) / kTicksPerQuarterNote;
        m_timeInfo.samplePos = static_cast<double>(transport->nativeSampleLocation);
        // Read before the flags are overwritten. When playback starts, kVstTransportChanged is set
        // for that one call and gone in the next, where both states agree.
        const bool wasPlaying = (m_timeInfo.flags & kVstTransportPlaying) != 0;
        int32_t flags = kVstNanosValid | kVstPpqPosValid | kVstTempoValid | kVstCyclePosValid | kVstTimeSigValid;
        if (transport->playing) flags |= kVstTransportPlaying;
        if (transport->loopEnabled) flags |= kVstTransportCycleActive;
        if (transport->playing != wasPlaying) flags |= kVstTransportChanged;
        m_timeInfo.flags = flags;
    }

    VstEvents* list = EventList();
    // For a plug-in that takes no events this field is private data, not a MIDI node, so
    // m_receivesEvents must hold before the cast.
    if (context.midiNode && m_receivesEvents)
    {
        const MIDIStream* stream = static_cast<const MIDINode*>(context.midiNode)->stream;
        const uint32_t count = stream && stream->buffer ? stream->bufferSize : 0;
        // Packets past kMaxEvents are dropped. The list is empty on entry, because both ways out
        // after this loop reset numEvents.
        for (uint32_t p = 0; p < count && list->numEvents < kMaxEvents; ++p)
        {
            const MIDIPacket& packet = stream->buffer[p];
            // Written in place into the next record made at construction.
            auto* event = reinterpret_cast<VstMidiEvent*>(EventsOf(*list)[list->numEvents]);
            event->type = kVstMidiType;
            event->byteSize = sizeof(VstMidiEvent);
            event->deltaFrames = static_cast<int32_t>(packet.timestamp);
            event->flags = packet.isImmediate ? 1 : 0;
            event->noteLength = 0;
            event->noteOffset = 0;
            // At most four bytes; the rest is zero.
            unsigned char bytes[4] = {};
            // A three-byte note 90 3C 64 becomes 90 3C 64 00; a longer packet is cut to four
            // bytes.
            const uint32_t length = packet.length < 4 ? packet.length : 4;
            std::memcpy(bytes, packet.data, length);
            std::memcpy(event->midiData, bytes, sizeof bytes);
            event->detune = event->noteOffVelocity = event->reserved1 = event->reserved2 = 0;
            ++list->numEvents;
        }
    }
    // Sent ahead of the audio of the same block, and in bypass too, so the plug-in keeps following
    // notes and releases.
    if (list->numEvents > 0) Call(effect, effProcessEvents, 0, list);

    const bool bypass = m_bypassParameter && m_bypassParameter->GetValue();
    if (m_canBypass)
    {
        // A plug-in with its own bypass hears only of changes and goes on being processed.
        if (bypass != m_lastBypass)
        {
            Call(effect, effSetBypass, bypass ? 1 : 0);
            m_lastBypass = bypass;
        }
    }
    else if (bypass)
    {
        // Here the adaptor does the bypass: with 2 inputs and 6 outputs, outputs 0 and 1 copy the
        // inputs and 2 to 5 are silenced.
        for (int32_t c = 0; c < effect->numOutputs; ++c)
        {
            float* out = context.outputs ? context.outputs[c] : nullptr;
            if (!out) continue;
            if (c < effect->numInputs && context.inputs && context.inputs[c])
            {
                // Input and output may be the same buffer, which memcpy must not be given as both
                // ends.
                if (context.inputs[c] != out) std::memcpy(out, context.inputs[c], sizeof(float) * static_cast<size_t>(frames));
            }
            else
            {
                std::memset(out, 0, sizeof(float) * static_cast<size_t>(frames));
            }
        }
        list->numEvents = 0;
        return;
    }

    if (effect->processReplacing) effect->processReplacing(effect, context.inputs, context.outputs, frames);
    // Reset only after the block, since a VST 2 plug-in may read the events until processing ends.
    list->numEvents = 0;
}
