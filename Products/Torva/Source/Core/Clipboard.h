#pragma once
// The copied layer, pad, bank of 16 pads, engine, pattern, track and effect
// of one instance. Copying takes a deep copy of the live object at once, and
// every paste hands out a fresh deep copy, so later edits of the source never
// reach the clipboard and its copy can be pasted again. Each kind is kept on
// its own; a new copy replaces only the one of its kind. The clipboard records
// no undo and leaves lock flags alone: the pasting editor does both.
//
// Editor thread only.

#include "VObject.h"

#include <vector>

class Effect;
class Engine;
class IEditorDelegate;
class Layer;
class Pad;
class StepPattern;
class Track;

class Clipboard
{
public:
    using PadBank = std::vector<VFoundation::VObjectRef<Pad>>;
    static constexpr int kPadsPerBank = 16;

    Clipboard();
    ~Clipboard();
    Clipboard(const Clipboard&) = delete;
    Clipboard& operator=(const Clipboard&) = delete;

    // ---- Copying: a missing source clears the stored engine, pad and
    // pattern; a missing layer or effect stores a fresh one.
    VFoundation::VObjectRef<Engine>& CopyEngine(IEditorDelegate* delegate, int engine);
    VFoundation::VObjectRef<Pad>& CopyPad(IEditorDelegate* delegate, int engine, int pad);
    const PadBank& CopyPadBank(IEditorDelegate* delegate, int engine, int bank);
    VFoundation::VObjectRef<Layer>& CopyLayer(IEditorDelegate* delegate, int engine, int pad, int layer);
    // The copy is named after the source with " (Copy)".
    VFoundation::VObjectRef<StepPattern>& CopyPattern(IEditorDelegate* delegate, int engine, int pattern);
    // A pattern without that track stores a new one of 16 steps.
    VFoundation::VObjectRef<Track>& CopyTrack(IEditorDelegate* delegate, int engine, int pattern, int track);
    VFoundation::VObjectRef<Effect>& CopyEffect(IEditorDelegate* delegate, int engine, int pad, int layer, int slot);
    VFoundation::VObjectRef<StepPattern>& GetPattern() { return m_pattern; }

    // ---- Pasting: a new copy each time, empty when nothing is stored.
    // The engine is named after the stored one with " (Copy)".
    VFoundation::VObjectRef<Engine> GetPasteableEngine(IEditorDelegate* delegate) const;
    VFoundation::VObjectRef<Pad> GetPasteablePad(IEditorDelegate* delegate) const;
    PadBank GetPasteablePadBank(IEditorDelegate* delegate) const;
    VFoundation::VObjectRef<Layer> GetPasteableLayer(IEditorDelegate* delegate) const;
    VFoundation::VObjectRef<StepPattern> GetPasteablePattern(IEditorDelegate* delegate) const;
    VFoundation::VObjectRef<Track> GetPasteableTrack(IEditorDelegate* delegate) const;
    VFoundation::VObjectRef<Effect> GetPasteableEffect(IEditorDelegate* delegate) const;

    bool HasPasteableLayer() const { return static_cast<bool>(m_layer); }
    bool HasPasteablePad() const { return static_cast<bool>(m_pad); }
    bool HasPasteablePadBank() const { return !m_padBank.empty(); }
    bool HasPasteableEngine() const { return static_cast<bool>(m_engine); }
    bool HasPasteablePattern() const { return static_cast<bool>(m_pattern); }
    bool HasPasteableTrack() const { return static_cast<bool>(m_track); }
    bool HasPasteableEffect() const { return static_cast<bool>(m_effect); }

    // Drops the samples of the stored layer, pad and engine; the pad bank's
    // stay. Main thread, before a whole-state load and at shut-down.
    void ClearSampleMemory();

private:
    VFoundation::VObjectRef<Layer> m_layer;
    VFoundation::VObjectRef<Pad> m_pad;
    PadBank m_padBank;
    VFoundation::VObjectRef<Engine> m_engine;
    VFoundation::VObjectRef<StepPattern> m_pattern;
    VFoundation::VObjectRef<Track> m_track;
    VFoundation::VObjectRef<Effect> m_effect;
};
