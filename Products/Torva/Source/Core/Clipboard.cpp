/*
 * Holds one deep copy per kind of model object and hands out further deep copies for pasting. Each
 * Copy method looks up the live object through the delegate, builds a new object, fills it with
 * CopyFrom and only then replaces the stored reference; each GetPasteable method does the same
 * with the stored object as source and leaves that one untouched. The delegate also supplies the
 * Torva instance and song info that most of the new objects are constructed with, which is why a
 * paste without a delegate comes back empty.
 */
#include "Clipboard.h"

#include "Effect.h"
#include "Engine.h"
#include "IEditorDelegate.h"
#include "Layer.h"
#include "LifecycleTrace.h"
#include "Pad.h"
#include "StepPattern.h"
#include "Torva.h"
#include "Track.h"
#include "VFixedString.h"

#include <algorithm>
#include <cstring>

using VFoundation::MakeRef;
using VFoundation::VObjectRef;

namespace {

// The name with " (Copy)", held to the 63 characters a name may have.
VFoundation::VFixedString<64> CopyName(const VFoundation::VFixedString<64>& name)
{
    // Seven characters without the terminator. A name of 60 characters has room for three of them
    // and ends in " (C"; one of 63 stays as it is.
    static constexpr char kSuffix[] = " (Copy)";
    constexpr unsigned kLimit = VFoundation::VFixedString<64>::Capacity();
    // Zero-filled and one longer than the limit, so the text is terminated whatever length is
    // copied in.
    char text[kLimit + 1] = {};
    const unsigned length = std::min(name.GetLength(), kLimit);
    std::memcpy(text, name.CString(), length);
    if (length < kLimit)
    {
        const unsigned added = std::min<unsigned>(sizeof kSuffix - 1, kLimit - length);
        std::memcpy(text + length, kSuffix, added);
    }
    return VFoundation::VFixedString<64>(text);
}

VObjectRef<Pad> NewPadLike(IEditorDelegate& delegate, const Pad& source)
{
    // The new pad is constructed with the indices of its source, not those of a paste target. The
    // delegate is a reference here, so callers test their pointer first.
    auto pad = MakeRef<Pad>(source.GetEngineIndex(), source.GetPadIndex(), delegate.GetTorva(),
                            delegate.GetSongInfo());
    pad->CopyFrom(source, true);
    return pad;
}

} // namespace

Clipboard::Clipboard()
{
    LifecycleTrace::Record("+Clipboard");
}

Clipboard::~Clipboard()
{
    LifecycleTrace::Record("-Clipboard");
}

VObjectRef<Engine>& Clipboard::CopyEngine(IEditorDelegate* delegate, int engine)
{
    const Engine* source = delegate ? delegate->GetEngine(engine) : nullptr;
    if (!source)
    {
        // A failed copy empties the clipboard for engines, so a later paste cannot bring back an
        // older engine by surprise.
        m_engine.reset();
        return m_engine;
    }
    auto copy = MakeRef<Engine>(source->GetIndex(), delegate->GetTorva(), delegate->GetSongInfo());
    copy->CopyFrom(*source, true);
    // The result is a reference to the member itself, so the next CopyEngine changes what an
    // earlier caller still refers to.
    m_engine = std::move(copy);
    return m_engine;
}

VObjectRef<Pad>& Clipboard::CopyPad(IEditorDelegate* delegate, int engine, int pad)
{
    VObjectRef<Pad> source = delegate ? delegate->GetPad(engine, pad) : VObjectRef<Pad>();
    m_pad = source ? NewPadLike(*delegate, *source) : VObjectRef<Pad>();
    return m_pad;
}

const Clipboard::PadBank& Clipboard::CopyPadBank(IEditorDelegate* delegate, int engine, int bank)
{
    // Emptied before the checks, so a missing engine or a bank out of range leaves no old bank
    // behind.
    m_padBank.clear();
    const Engine* source = delegate ? delegate->GetEngine(engine) : nullptr;
    // The whole bank has to fit: bank 1 covers pads 16 .. 31 and needs at least 32 pads in the
    // engine.
    if (!source || bank < 0 || (bank + 1) * kPadsPerBank > static_cast<int>(Engine::kNumberOfPads)) return m_padBank;
    // A null pad is left out, so the stored bank can hold fewer than 16 entries.
    for (int i = 0; i < kPadsPerBank; ++i)
        if (const Pad* pad = source->GetPadPtr(static_cast<unsigned>(bank * kPadsPerBank + i)))
            m_padBank.push_back(NewPadLike(*delegate, *pad));
    return m_padBank;
}

VObjectRef<Layer>& Clipboard::CopyLayer(IEditorDelegate* delegate, int engine, int pad, int layer)
{
    // Unlike the engine and pad copies, a null delegate leaves the layer stored earlier in place;
    // only a missing source replaces it with a fresh layer at the requested indices.
    if (!delegate) return m_layer;
    auto copy = MakeRef<Layer>(static_cast<unsigned>(engine), static_cast<unsigned>(pad),
                               static_cast<unsigned>(layer), delegate->GetTorva(), delegate->GetSongInfo());
    if (VObjectRef<Layer> source = delegate->GetLayer(engine, pad, layer)) copy->CopyFrom(*source, true);
    m_layer = std::move(copy);
    return m_layer;
}

VObjectRef<StepPattern>& Clipboard::CopyPattern(IEditorDelegate* delegate, int engine, int pattern)
{
    StepPattern* source = delegate ? delegate->GetPattern(engine, pattern) : nullptr;
    if (!source)
    {
        m_pattern.reset();
        return m_pattern;
    }
    auto copy = MakeRef<StepPattern>();
    copy->CopyFrom(*source, true);
    // Named at copy time, so GetPasteablePattern adds nothing and repeated pastes carry the same
    // name. Copying such a paste again adds the suffix a second time.
    copy->SetNameOfPattern(CopyName(source->GetNameOfPattern()));
    m_pattern = std::move(copy);
    return m_pattern;
}

VObjectRef<Track>& Clipboard::CopyTrack(IEditorDelegate* delegate, int engine, int pattern, int track)
{
    StepPattern* source = delegate ? delegate->GetPattern(engine, pattern) : nullptr;
    if (!source)
    {
        m_track.reset();
        return m_track;
    }
    // Three outcomes: no pattern clears the stored track, a pattern without this track stores a
    // default one, and an existing track is copied. The range is tested before the cast, which
    // would turn -1 into a huge index.
    const Track* steps =
        track >= 0 && track < static_cast<int>(StepPattern::kMaxTracks) ? source->GetTrackPtr(static_cast<unsigned>(track))
                                                                        : nullptr;
    // The step count is given at construction, so it has to come from the source before CopyFrom
    // runs.
    auto copy = MakeRef<Track>(steps ? steps->GetNumberOfSteps() : Track::kDefaultNumberOfSteps);
    if (steps) copy->CopyFrom(*steps, true);
    m_track = std::move(copy);
    return m_track;
}

VObjectRef<Effect>& Clipboard::CopyEffect(IEditorDelegate* delegate, int engine, int pad, int layer, int slot)
{
    // As with layers, a null delegate keeps the stored effect and a missing source stores a fresh
    // one.
    if (!delegate) return m_effect;
    auto copy = MakeRef<Effect>(delegate->GetSongInfo());
    if (VObjectRef<Effect> source = delegate->GetEffect(engine, pad, layer, slot)) copy->CopyFrom(*source, true);
    m_effect = std::move(copy);
    return m_effect;
}

VObjectRef<Engine> Clipboard::GetPasteableEngine(IEditorDelegate* delegate) const
{
    if (!m_engine || !delegate) return {};
    auto copy = MakeRef<Engine>(m_engine->GetIndex(), delegate->GetTorva(), delegate->GetSongInfo());
    copy->CopyFrom(*m_engine, true);
    // The suffix goes on the handed-out copy and the stored name stays as it was, so two pastes of
    // "A" are both called "A (Copy)".
    copy->SetName(CopyName(m_engine->GetName()));
    return copy;
}

VObjectRef<Pad> Clipboard::GetPasteablePad(IEditorDelegate* delegate) const
{
    if (!m_pad || !delegate) return {};
    return NewPadLike(*delegate, *m_pad);
}

Clipboard::PadBank Clipboard::GetPasteablePadBank(IEditorDelegate* delegate) const
{
    PadBank pads;
    if (!delegate) return pads;
    // Entries are dereferenced without a test, which relies on CopyPadBank storing none for a null
    // pad.
    for (const VObjectRef<Pad>& pad : m_padBank) pads.push_back(NewPadLike(*delegate, *pad));
    return pads;
}

VObjectRef<Layer> Clipboard::GetPasteableLayer(IEditorDelegate* delegate) const
{
    if (!m_layer || !delegate) return {};
    // Constructed with the indices of the stored layer; the target position is not known here, so
    // placing the copy is up to the caller.
    auto copy = MakeRef<Layer>(m_layer->GetEngineIndex(), m_layer->GetPadIndex(), m_layer->GetLayerIndex(),
                               delegate->GetTorva(), delegate->GetSongInfo());
    copy->CopyFrom(*m_layer, true);
    return copy;
}

VObjectRef<StepPattern> Clipboard::GetPasteablePattern(IEditorDelegate* delegate) const
{
    if (!m_pattern || !delegate) return {};
    auto copy = MakeRef<StepPattern>();
    copy->CopyFrom(*m_pattern, true);
    return copy;
}

VObjectRef<Track> Clipboard::GetPasteableTrack(IEditorDelegate* delegate) const
{
    if (!m_track || !delegate) return {};
    auto copy = MakeRef<Track>(m_track->GetNumberOfSteps());
    copy->CopyFrom(*m_track, true);
    return copy;
}

VObjectRef<Effect> Clipboard::GetPasteableEffect(IEditorDelegate* delegate) const
{
    if (!m_effect || !delegate) return {};
    auto copy = MakeRef<Effect>(delegate->GetSongInfo());
    copy->CopyFrom(*m_effect, true);
    return copy;
}

void Clipboard::ClearSampleMemory()
{
    // The objects themselves stay stored, so HasPasteableLayer, HasPasteablePad and
    // HasPasteableEngine answer as before.
    if (m_layer) m_layer->ForceClearAllSamples();
    if (m_pad) m_pad->ForceClearAllSamples();
    if (m_engine) m_engine->ForceClearAllSamples();
}
