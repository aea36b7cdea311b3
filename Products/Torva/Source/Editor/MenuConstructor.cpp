/*
 * Fills popup menus from the current state of a pad or layer and binds a closure to each entry
 * that carries the edit out later. The closures never change the model themselves: they record an
 * undo entry where there is one, then hand the change to the synth side through Post or Send. Data
 * for a paste, copy, move or clone is built first as a separate object and travels inside the
 * message. Clipboard entries go through the small Copy and FreshCopy helpers, which raise an alert
 * on failure. Saving a sample takes its own path: choose a file name, copy the buffer to float,
 * crop it to the layer's region and write it out.
 */
#include "MenuConstructor.h"

#include "AllocationManager.h"
#include "Application.h"
#include "AudioFile.h"
#include "Clipboard.h"
#include "CtrlColourOptionMenu.h"
#include "CtrlOptionMenu.h"
#include "CtrlPopupEditBox.h"
#include "CtrlRoot.h"
#include "Defines.h"
#include "EditorText.h"
#include "FileDialog.h"
#include "IEditorDelegate.h"
#include "InWindowDialogs.h"
#include "Layer.h"
#include "MessageType.h"
#include "Pad.h"
#include "Paths.h"
#include "StepPattern.h"
#include "Torva.h"
#include "Track.h"
#include "UndoAllocator.h"
#include "VColour.h"
#include "VFixedString.h"
#include "VRange.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>

namespace {

using MT = MessageType::EMessageType;
using VCtrl::CtrlEvent;
using VCtrl::CtrlOptionMenu;
using VFoundation::SString;
using VFoundation::SValue;
using VFoundation::VObjectRef;
using VFoundation::VValue;
using Name = VFoundation::VFixedString<64>;

// Numbers in undo labels count from 1.
int N(unsigned index)
{
    // Index 0 reads as 1 in a label. This is for text only; indices in messages go through I() and
    // stay zero-based.
    return static_cast<int>(index) + 1;
}
int I(unsigned index)
{
    // The delegate and the messages take signed indices because -1 marks a slot that does not
    // apply, so the unsigned menu indices are converted here without a shift.
    return static_cast<int>(index);
}

// Through the port: with no free message nothing is posted (the undo
// entry recorded before stays), and an object in the values goes with it.
bool Post(IEditorDelegate* delegate, uint32_t type, std::initializer_list<int32_t> indices,
          std::initializer_list<VValue> values = {})
{
    // The port is fetched anew on each call and may be null, in which case the result is false.
    // The menu actions ignore the result, so an edit that could not be posted raises no alert.
    IEditorDelegate::Port* port = delegate->GetMessagePort();
    return port && port->PostMessageToSynth(type, indices, values);
}

// Through the delegate, the three values the integer 0.
bool Send(IEditorDelegate* delegate, uint32_t type, int e, int p = -1, int l = -1)
{
    // Index slots that are not given stay -1. Send(d, type, 1, 4) passes engine 1, pad 4 and -1
    // for the layer, followed by three more -1 slots. Use Post when the message has to carry a
    // value or a pattern and track index.
    return delegate->SendMessageToSynth(type, e, p, l, -1, -1, -1, SValue(0), SValue(0), SValue(0));
}

UndoAllocator* Undo(IEditorDelegate* delegate)
{
    // May be null. Callers test the result and carry on with the edit without an undo entry, so a
    // new caller must test it too.
    return delegate->GetUndoAllocator();
}

void Alert(const SString& text)
{
    VCtrl::FileDialog::AlertBox(text.CString());
}

template <class T>
bool IsLocked(const T* object)
{
    // A missing object counts as unlocked, so a null pad or track does not disable entries by
    // itself.
    return object && object->IsObjectLocked();
}

bool IsValid(const VObjectRef<Layer>& layer)
{
    // A layer object can exist without usable audio, so both the reference and its waveform are
    // checked before sample entries are enabled.
    return layer && layer->IsWaveformValid();
}

VObjectRef<CtrlOptionMenu> SubMenuOf(CtrlOptionMenu& parent)
{
    return VFoundation::MakeRef<CtrlOptionMenu>(&parent, nullptr);
}

// A fresh copy of what the clipboard holds, or the alert and nothing.
template <class T>
VObjectRef<T> FreshCopy(IEditorDelegate* d, VObjectRef<T> (Clipboard::*get)(IEditorDelegate*) const, const char* failure)
{
    // The member pointer picks the layer, pad or track getter, so one helper serves all pastes. A
    // missing clipboard and an empty result end in the same alert. Callers fetch before they
    // record undo, so a failed paste leaves neither an undo entry nor a message behind.
    Clipboard* board = d->GetClipboard();
    VObjectRef<T> fresh = board ? (board->*get)(d) : VObjectRef<T>();
    if (!fresh) Alert(SString(failure));
    return fresh;
}

void CopyLayerToClipboard(IEditorDelegate* d, unsigned e, unsigned p, unsigned l)
{
    // Reads the layer through the delegate when the action runs, not when the menu was built.
    // Failure only shows the alert; nothing is returned, so a caller cannot branch on it.
    Clipboard* board = d->GetClipboard();
    if (!board || !board->CopyLayer(d, I(e), I(p), I(l)))
        Alert(SString("Failed to copy the layer, because of a clipboard error?"));
}

void CopyPadToClipboard(IEditorDelegate* d, unsigned e, unsigned p)
{
    // In a cut this has to run before the message that empties the pad, or the clipboard could
    // take a pad that has already lost its samples.
    Clipboard* board = d->GetClipboard();
    if (!board || !board->CopyPad(d, I(e), I(p))) Alert(SString("Failed to copy the pad, because of a clipboard error?"));
}

void CopyTrackToClipboard(IEditorDelegate* d, unsigned e, unsigned pattern, unsigned p)
{
    // A track is addressed by engine, pattern and track index, and the track index is the pad's
    // own index.
    Clipboard* board = d->GetClipboard();
    if (!board || !board->CopyTrack(d, I(e), I(pattern), I(p)))
        Alert(SString("Failed to copy the track, because of a clipboard error?"));
}

// A full copy of the pad as it was when the menu opened, for another slot;
// the engine re-indexes it where it lands.
VObjectRef<Pad> PadCopy(IEditorDelegate* d, unsigned e, unsigned p, const VObjectRef<Pad>& source)
{
    Torva* torva = d->GetTorva();
    // Built with the source's indices, not the target's; the target slot is named only by the
    // message that carries the copy. A null source yields a newly constructed pad with nothing
    // copied into it.
    auto copy = VFoundation::MakeRef<Pad>(e, p, static_cast<ILayerSerializationDelegate*>(torva), d->GetSongInfo());
    if (source) copy->CopyFrom(*source, true);
    return copy;
}

void ShowRenameBox(VCtrl::Ctrl* padControl, IEditorDelegate* d, unsigned e, unsigned p, const SString& current)
{
    // The edit box belongs to the root of the pad's control tree. With no control, root or box the
    // rename does nothing and shows no alert.
    VCtrl::CtrlRoot* root = padControl ? padControl->GetRoot() : nullptr;
    if (!root) return;
    VCtrl::CtrlPopupEditBox* box = root->GetFieldEditor();
    if (!box) return;
    box->SetSendValueChangeMessageWhenFocusLost(true);
    const VCtrl::TRect<int> r = padControl->AbsRect();
    // Centres a 150 by 20 box on the pad. For a pad at x 100, y 200, 80 wide and 60 high, the left
    // edge is 100 + 40 - 75 = 65 and the top is 200 + 30 - 10 = 220.
    const VCtrl::TRect<int> at(r.x + r.width / 2 - 75, r.y + r.height / 2 - 10, 150, 20);
    box->SetListener(CtrlEvent::eValueChanged, [root, d, e, p](const CtrlEvent& event) {
        SString typed;
        event.GetUserValue().ValueAsString(typed);
        const SString name = MenuConstructor::PadNameFromTyped(typed, p);
        // The undo entry comes before the message so that it can still capture the old name. It is
        // made for every value change the box reports, without comparing the new name to the old
        // one.
        if (UndoAllocator* undo = Undo(d))
            undo->CreatePadUndo(SString::WithFormat<256>("Changed name of pad %d of engine %d", N(p), N(e)), I(e), I(p));
        // The name travels as a fixed 64-byte string object, which is why the typed text has
        // passed through PadNameFromTyped first.
        Post(d, MT::e_setPadName, {I(e), I(p)}, {VValue(VFoundation::MakeRef<Name>(name).get())});
        root->HideFieldEditBox();
    });
    // Covers leaving the box without a value change, which would otherwise keep it on screen. Both
    // listeners are set before the box is shown.
    box->SetListener(CtrlEvent::eFocusLost, [root](const CtrlEvent&) { root->HideFieldEditBox(); });
    box->ShowEditBox(at, current, nullptr, nullptr, true);
}

// Layers that exist and hold audio, in layer order.
std::vector<std::pair<unsigned, VObjectRef<Layer>>> ValidLayers(IEditorDelegate* d, unsigned e, unsigned p)
{
    // The layer number is stored beside each layer because gaps are skipped and the position in
    // the vector is not the layer index. If only layers 0 and 2 hold audio, the entries are (0,
    // layer) and (2, layer).
    std::vector<std::pair<unsigned, VObjectRef<Layer>>> layers;
    for (unsigned l = 0; l < Pad::kNumberOfLayers; ++l)
        if (VObjectRef<Layer> layer = d->GetLayer(I(e), I(p), I(l)); IsValid(layer)) layers.emplace_back(l, layer);
    return layers;
}

// "Swap pad to...", "Copy pad to..." and "Move pad to...".
enum class PadTarget
{
    kSwap,
    kCopy,
    kMove,
};

VObjectRef<CtrlOptionMenu> PadTargetMenu(CtrlOptionMenu& parent, IEditorDelegate* d, unsigned e, unsigned p,
                                         const VObjectRef<Pad>& source, PadTarget kind)
{
    VObjectRef<CtrlOptionMenu> menu = SubMenuOf(parent);
    for (unsigned target = 0; target < Pad::kNumberOfPads; ++target)
    {
        // The pad itself is listed but disabled, so the entries keep their numbering. A swap asks
        // nothing more of the target, while copy and move replace it and therefore also need it to
        // exist and be unlocked.
        bool enabled = target != p;
        if (kind != PadTarget::kSwap)
        {
            const VObjectRef<Pad> other = d->GetPad(I(e), I(target));
            enabled = enabled && other && !other->IsObjectLocked();
        }
        // The closure holds a reference to the source pad, so the object stays alive as long as
        // the menu entry does, even if the engine lets go of it.
        auto action = [d, e, p, target, source, kind](const CtrlEvent&) {
            UndoAllocator* undo = Undo(d);
            if (kind == PadTarget::kSwap)
            {
                // Two pads change, so the undo entry covers the whole engine. The same holds for
                // copy and move below.
                if (undo)
                    undo->CreateEngineUndo(
                        SString::WithFormat<256>("Swapping pads %d and %d on engine %d", N(p), N(target), N(e)), I(e));
                // The first pad goes in the index slots and the second as the message's value,
                // zero-based in both cases.
                Post(d, MT::e_swapPads, {I(e), I(p)}, {VValue(I(target))});
                return;
            }
            VObjectRef<Pad> copy = PadCopy(d, e, p, source);
            if (undo)
                undo->CreateEngineUndo(
                    SString::WithFormat<256>("Copied pad %d to pad %d on engine %d", N(p), N(target), N(e)), I(e));
            Post(d, MT::e_setPad, {I(e), I(target)}, {VValue(copy.get())});
            // A move is a copy followed by clearing the samples of the source pad. The order
            // matters: the copy has been built and posted before the source is emptied. Both steps
            // share the one undo entry, whose label reads the same as for a copy.
            if (kind == PadTarget::kMove) Send(d, MT::e_deallocatePadSamples, I(e), I(p));
        };
        menu->AddItem(SString::WithFormat<256>("Pad %d", N(target)), action, enabled, nullptr);
    }
    return menu;
}

void AddLockAndColourEntries(CtrlOptionMenu& menu, IEditorDelegate* d, unsigned e, unsigned p, unsigned pattern,
                             bool padLocked, bool trackLocked)
{
    // Adds the three lock entries only; the colour submenu comes from AddColourEntry. The new
    // state is the opposite of the one shown when the menu was built, so picking the entry does
    // what its check mark promised.
    menu.AddCheckItem(padLocked, SString("Lock pad"), [d, e, p, padLocked](const CtrlEvent&) {
        if (UndoAllocator* undo = Undo(d))
            undo->CreatePadUndo(SString::WithFormat<256>("Setting lock status on pad %d of engine %d", N(p), N(e)), I(e),
                                I(p));
        Post(d, MT::e_lockPad, {I(e), I(p)}, {VValue(!padLocked)});
    }, true);
    menu.AddItem(SString("Unlock all pads"), [d, e, p](const CtrlEvent&) {
        if (UndoAllocator* undo = Undo(d))
            undo->CreateEngineUndo(SString::WithFormat<256>("Setting lock status on all pads of engine %d", N(e)), I(e));
        Send(d, MT::e_unlockAllPads, I(e), I(p));
    }, true, nullptr);
    // One locked side is enough to offer unlocking. With the pad locked and the track free, the
    // entry reads "Unlock track and pad" and sends false to both; only when both are free does it
    // lock both. The two therefore end in the same state.
    const bool either = padLocked || trackLocked;
    menu.AddItem(SString(either ? "Unlock track and pad" : "Lock track and pad"),
                 [d, e, p, pattern, either](const CtrlEvent&) {
                     if (UndoAllocator* undo = Undo(d))
                         undo->CreateEngineUndo(
                             SString::WithFormat<256>("Setting lock status on pad / track %d of engine %d", N(p), N(e)),
                             I(e));
                     const bool lock = !either;
                     Post(d, MT::e_lockPad, {I(e), I(p)}, {VValue(lock)});
                     // The index slots are engine, pad, layer, pattern and track. The layer does
                     // not apply and is -1, and the track index repeats the pad index.
                     Post(d, MT::e_lockTrack, {I(e), I(p), -1, I(pattern), I(p)}, {VValue(lock)});
                 },
                 true, nullptr);
}

void AddColourEntry(CtrlOptionMenu& menu, IEditorDelegate* d, unsigned e, unsigned p)
{
    MenuConstructor::AddColourLabelMenu(menu, [d, e, p](const VCtrl::SColour& colour) {
        // The colour is wrapped in a reference-counted object because the message carries values
        // or objects. The temporary reference lives until the Post call returns.
        Post(d, MT::e_setPadColour, {I(e), I(p)}, {VValue(VFoundation::MakeRef<VCtrl::VColour>(colour).get())});
    });
}

// The copy of the source buffer the save writes: float, interleaved, no
// padding frames.
VObjectRef<VAudio::VAudioBuffer> FloatCopy(const VAudio::VAudioBuffer& source)
{
    // Working on a separate buffer lets the later crop change its length without touching the one
    // the layer plays from. A failed Init or a missing output channel gives an empty reference,
    // which the caller reports.
    auto copy = VAudio::VAudioBuffer::NewTyped();
    const unsigned channels = source.GetChannelCount(), frames = source.GetLengthInSampleFrames();
    if (!copy->Init(VAudio::VAudioBuffer::kAudioFormatFloat, channels, frames, source.GetSampleRate(), 32, true, 0,
                    true))
        return {};
    // Source and copy may lay out their channels differently, so each has its own step between
    // frames. With a step of 2 in the copy, frame 3 of a channel lands at out[6].
    const unsigned to = copy->GetSampleInterleaveStep();
    for (unsigned c = 0; c < channels; ++c)
    {
        float* out = copy->MutableChanDataAsFloat32s(c);
        if (!out) return {};
        // Float sources are copied directly. When the buffer gives no float pointer for the
        // channel, the loop further down reads each sample through the normalised getter, which is
        // slower but does not depend on the stored format.
        if (const float* in = source.ChanDataAsFloat32s(c))
        {
            const unsigned from = source.GetSampleInterleaveStepForChan(c);
            for (unsigned f = 0; f < frames; ++f) out[f * to] = in[f * from];
        }
        else
            for (unsigned f = 0; f < frames; ++f)
                out[f * to] = static_cast<float>(source.GetNormalizedSample(static_cast<int>(c), static_cast<int>(f)));
    }
    return copy;
}

} // namespace

// ---- The palette

std::vector<VCtrl::SColour> MenuConstructor::GetMenuColourOptions()
{
    // Built once on first use, since parsing the colour texts on every menu would be repeated
    // work. Callers get a copy and cannot alter the shared list.
    static const std::vector<VCtrl::SColour> palette = [] {
        // The grey row has 7 texts because the transparent entry takes its first cell: 1 + 63 = 64
        // fills the 8 by 8 grid. The size is fixed, so removing a text without lowering 63 would
        // leave a null pointer at the end for the loop to read. Reordering shifts the rows.
        static const char* const texts[63] = {
            "#242424", "#585858", "#8a8a8a", "#b1b1b1", "#cfcfcf", "#e7e7e7", "#f5f5f5",            // greys
            "#0080ff", "#2576c6", "#3d71a4", "#4b6c8d", "#5a7188", "#475767", "#174f87", "#063563", // blues
            "#9600ff", "#8018c9", "#daa6ff", "#7d33b0", "#7d4d9e", "#694a7f", "#4a2c5f", "#3f1959", // purples
            "#ea0707", "#ee4141", "#ef9d9d", "#b13b3b", "#931616", "#823535", "#4e0c0c", "#451616", // reds
            "#0edaec", "#55d1dc", "#88d7de", "#bcebef", "#7eb9be", "#39a3ad", "#0f95a1", "#08575e", // cyans
            "#12f06b", "#47d47f", "#81dea6", "#abe8c3", "#5aa176", "#328f57", "#12803e", "#06672d", // greens
            "#f2df0f", "#e2d547", "#e2d971", "#e5e0a3", "#ccc03c", "#a09b5f", "#998e13", "#645d09", // yellows
            "#f48111", "#e0954c", "#eab683", "#bc8d5f", "#c9792b", "#bd630b", "#9f5813", "#79430e", // oranges
        };
        std::vector<VCtrl::SColour> colours;
        colours.reserve(64);
        colours.emplace_back(VCtrl::VColour::Transparent());
        for (const char* text : texts) colours.emplace_back(SString(text));
        return colours;
    }();
    return palette;
}

void MenuConstructor::AddColourLabelMenu(CtrlOptionMenu& parent, std::function<void(const VCtrl::SColour&)> picked)
{
    // The submenu is a colour menu of its own class, so the parent's style is cast to the option
    // menu style it is built with, and the finished menu is cast back before it is attached.
    auto colours = VFoundation::MakeRef<VCtrl::CtrlColourOptionMenu>(
        VFoundation::VObjectRefCast<VCtrl::CtrlOptionMenuStyle>(parent.GetStyle()));
    colours->AddColourMenuItem(GetMenuColourOptions(), 8, 8, [picked](const CtrlEvent& event) {
        const VFoundation::VObject* object = event.GetUserValue().ValueAsObject();
        // The event carries its value as a generic object. The class check guards the static cast
        // after it, and an event without a colour is ignored.
        if (!object || !object->IsKindOfClass(VCtrl::VColour::TheClass())) return;
        picked(*static_cast<const VCtrl::VColour*>(object));
    });
    parent.AddSubMenu(SString("Set colour label..."), VFoundation::VObjectRefCast<CtrlOptionMenu>(colours), true,
                      nullptr);
}

// ---- The layer menu

void MenuConstructor::ConstructLayerMenu(CtrlOptionMenu& menu, unsigned e, unsigned p, unsigned l, IEditorDelegate* d)
{
    // Without a delegate there is nothing to read or to act on, and the menu is left as it came.
    if (!d) return;
    const VObjectRef<Pad> pad = d->GetPad(I(e), I(p));
    const VObjectRef<Layer> layer = d->GetLayer(I(e), I(p), I(l));
    const bool valid = IsValid(layer);
    // With several layers selected, Cut and Copy are disabled because they handle only the one
    // layer the menu was built for.
    const bool several = d->AreMultipleLayersSelected();
    const bool layerLocked = IsLocked(layer.get());
    // A locked pad protects its layers too. The layer's own flag is kept apart because the Lock
    // entry toggles just that one.
    const bool locked = layerLocked || IsLocked(pad.get());
    Clipboard* board = d->GetClipboard();
    const bool pasteable = board && board->HasPasteableLayer();
    // The format must take three integers in the order layer, pad, engine. For engine 0, pad 2,
    // layer 0, the cut label reads "Cut layer 1 of pad 3 of engine 1".
    auto layerUndo = [d, e, p, l](const char* format) {
        if (UndoAllocator* undo = Undo(d))
            undo->CreateLayerUndo(SString::WithFormat<256>(format, N(l), N(p), N(e)), I(e), I(p), I(l));
    };

    menu.AddItem(SString("Cut"), [d, e, p, l, layerUndo](const CtrlEvent&) {
        layerUndo("Cut layer %d of pad %d of engine %d");
        // A failed copy still clears: it fails only when the layer is gone.
        CopyLayerToClipboard(d, e, p, l);
        Post(d, MT::e_deallocateSample, {I(e), I(p), I(l)});
    }, valid && !locked && !several, nullptr);
    menu.AddItem(SString("Copy"), [d, e, p, l](const CtrlEvent&) { CopyLayerToClipboard(d, e, p, l); },
                 valid && !several, nullptr);
    // Unlike the other edits, Paste does not need audio in the layer, so an empty slot can be
    // filled. Whether the clipboard had a layer was read when the menu was built, so the action
    // fetches again and checks the result.
    menu.AddItem(SString("Paste"), [d, e, p, l, layerUndo](const CtrlEvent&) {
        const VObjectRef<Layer> fresh =
            FreshCopy(d, &Clipboard::GetPasteableLayer, "Failed to get a new layer from the clipboard!");
        if (!fresh) return;
        layerUndo("Pasted to layer %d of pad %d of engine %d");
        Post(d, MT::e_setLayer, {I(e), I(p), I(l)}, {VValue(fresh.get())});
    }, pasteable && !locked, nullptr);
    menu.AddDivider();
    menu.AddItem(SString("Clear"), [d, e, p, l](const CtrlEvent&) {
        // This undo call takes only the action word and builds on the indices, where the other
        // entries pass a complete label.
        if (UndoAllocator* undo = Undo(d)) undo->CreateLayerActionUndo(SString("Clearing"), I(e), I(p), I(l));
        Post(d, MT::e_clearLayer, {I(e), I(p), I(l)});
    }, valid && !locked, nullptr);
    menu.AddItem(SString("Reset"), [d, e, p, l, layerUndo](const CtrlEvent&) {
        layerUndo("Reset layer %d of pad %d of engine %d");
        Post(d, MT::e_resetLayer, {I(e), I(p), I(l)});
    }, valid && !locked, nullptr);
    menu.AddItem(SString("Reset Envelopes"), [d, e, p, l, layerUndo](const CtrlEvent&) {
        layerUndo("Reset envs of layer %d of pad %d of engine %d");
        Post(d, MT::e_resetLayerEnvelopes, {I(e), I(p), I(l)});
    }, valid && !locked, nullptr);
    menu.AddDivider();
    // Enabled for a locked layer even when it holds no audio; otherwise an empty layer that is
    // locked could not be unlocked from this menu.
    menu.AddCheckItem(layerLocked, SString("Lock"), [d, e, p, l, layerLocked](const CtrlEvent&) {
        if (UndoAllocator* undo = Undo(d))
            undo->CreateLayerUndo(SString::WithFormat<256>("%s layer %d of pad %d of engine %d",
                                                      layerLocked ? "Unlocked" : "Locked", N(l), N(p), N(e)),
                                  I(e), I(p), I(l));
        Post(d, MT::e_setLayerLock, {I(e), I(p), I(l)}, {VValue(!layerLocked)});
    }, valid || layerLocked);
    menu.AddDivider();
    menu.AddItem(SString("Send to slicer"), [d, e, p, l](const CtrlEvent&) {
        // The loop path of the loader records the undo and opens the slicer.
        const VObjectRef<Layer> now = d->GetLayer(I(e), I(p), I(l));
        AllocationManager* loader = d->GetAllocationManager();
        if (!now || !now->GetAudioFile() || !loader) return;
        loader->DoLoadFile(VFoundation::VString(now->GetAudioFile()->GetPath()), I(e), I(p), I(l),
                           d->GetCurrentPatternOfCurrentEngineIndex(), false, true, false, true);
    }, valid, nullptr);
}

// ---- The pad menu

void MenuConstructor::ConstructPadMenu(CtrlOptionMenu& menu, unsigned e, unsigned p, unsigned pattern,
                                       VCtrl::Ctrl* padControl, IEditorDelegate* d)
{
    if (!d) return;
    const VObjectRef<Pad> pad = d->GetPad(I(e), I(p));
    const bool padLocked = IsLocked(pad.get());
    const SelectionPair selection = d->GetPadSelections(I(e));
    // The range test keeps the shift within 0 to 63, since shifting a 64-bit value by a negative
    // amount or by 64 and more is undefined. An anchor outside that range gives no bit to remove.
    const uint64_t anchorBit = selection.anchor >= 0 && selection.anchor < 64 ? uint64_t(1) << selection.anchor : 0;
    // True when a pad other than the anchor is selected. With anchor 2 the bit is 4: items 4
    // leaves 0, so only the anchor is selected, while items 20 (pads 2 and 4) leaves 16. With no
    // valid anchor, any selected pad counts.
    const bool othersSelected = (selection.items & ~anchorBit) != 0;
    StepPattern* steps = d->GetPattern(I(e), I(pattern));
    const bool trackLocked = steps && IsLocked(steps->GetTrackPtr(p));
    // The short menu for several pads uses no layer list, so the lookup is skipped and an empty
    // vector of the same type stands in.
    const auto valid = othersSelected ? decltype(ValidLayers(d, e, p)){} : ValidLayers(d, e, p);
    const bool anyValid = !valid.empty();
    auto padUndo = [d, e, p](const char* format) {
        if (UndoAllocator* undo = Undo(d)) undo->CreatePadUndo(SString::WithFormat<256>(format, N(p), N(e)), I(e), I(p));
    };
    // Takes the same two numbers as padUndo, pad then engine, but records the whole engine. It is
    // for actions that also touch the track, which an entry for the pad alone is not made for.
    auto engineUndo = [d, e, p](const char* format) {
        if (UndoAllocator* undo = Undo(d)) undo->CreateEngineUndo(SString::WithFormat<256>(format, N(p), N(e)), I(e));
    };
    auto clearPad = [d, e, p, padUndo](const CtrlEvent&) {
        padUndo("Clearing samples on pad %d of engine %d");
        Send(d, MT::e_deallocatePadSamples, I(e), I(p));
    };
    auto clearAll = [d, e, p](const CtrlEvent&) {
        if (UndoAllocator* undo = Undo(d))
            undo->CreateEngineUndo(SString::WithFormat<256>("Clearing all samples on engine %d", N(e)), I(e));
        Send(d, MT::e_deallocateEngineSamples, I(e), I(p));
    };

    // The short menu leaves out the entries that work on one pad, shows "Clear pad" disabled and
    // keeps the locks, the colour label and clearing the whole engine.
    if (othersSelected)
    {
        menu.AddItem(SString("Clear pad"), clearPad, false, nullptr);
        menu.AddItem(SString("Clear all pads"), clearAll, true, nullptr);
        menu.AddDivider();
        AddLockAndColourEntries(menu, d, e, p, pattern, padLocked, trackLocked);
        menu.AddDivider();
        AddColourEntry(menu, d, e, p);
        return;
    }

    Clipboard* board = d->GetClipboard();
    const bool hasPad = board && board->HasPasteablePad();
    const bool hasTrack = board && board->HasPasteableTrack();
    // Undo first, then the clipboard copy, then the clearing message: the first two both need the
    // pad while it still has its samples.
    menu.AddItem(SString("Cut"), [d, e, p, padUndo](const CtrlEvent&) {
        padUndo("Cut pad %d of engine %d");
        CopyPadToClipboard(d, e, p);
        Post(d, MT::e_deallocatePadSamples, {I(e), I(p)});
    }, !padLocked, nullptr);
    // One engine-wide entry covers both the pad and the track, so a single undo brings them back
    // together. Only the pad's lock is tested for enabling it.
    menu.AddItem(SString("Cut with track"), [d, e, p, pattern, engineUndo](const CtrlEvent&) {
        engineUndo("Cut pad %d of engine %d and its track");
        CopyPadToClipboard(d, e, p);
        CopyTrackToClipboard(d, e, pattern, p);
        Post(d, MT::e_deallocatePadSamples, {I(e), I(p)});
        Post(d, MT::e_clearTrack, {I(e), I(p), -1, I(pattern), I(p)});
    }, !padLocked, nullptr);
    menu.AddItem(SString("Copy"), [d, e, p](const CtrlEvent&) { CopyPadToClipboard(d, e, p); }, true, nullptr);
    menu.AddItem(SString("Copy with track"), [d, e, p, pattern](const CtrlEvent&) {
        CopyPadToClipboard(d, e, p);
        CopyTrackToClipboard(d, e, pattern, p);
    }, true, nullptr);
    menu.AddItem(SString("Paste"), [d, e, p, padUndo](const CtrlEvent&) {
        const VObjectRef<Pad> fresh =
            FreshCopy(d, &Clipboard::GetPasteablePad, "Failed to paste the pad, because of a clipboard error?");
        if (!fresh) return;
        padUndo("Pasted to pad %d of engine %d");
        Post(d, MT::e_setPad, {I(e), I(p)}, {VValue(fresh.get())});
    }, hasPad && !padLocked, nullptr);
    menu.AddItem(SString("Paste with track"), [d, e, p, pattern, engineUndo](const CtrlEvent&) {
        const VObjectRef<Pad> fresh = FreshCopy(d, &Clipboard::GetPasteablePad,
                                                "Failed to paste the pad (null pad), because of a clipboard error?");
        if (!fresh) return;
        // Both objects are fetched before undo is recorded and anything is posted. If the track
        // fails, the pad copy is dropped and neither the pad nor the track has changed.
        const VObjectRef<Track> track = FreshCopy(
            d, &Clipboard::GetPasteableTrack, "Failed to paste the pad (null track), because of a clipboard error?");
        if (!track) return;
        engineUndo("Pasted pad %d of engine %d and its track");
        Post(d, MT::e_setPad, {I(e), I(p)}, {VValue(fresh.get())});
        Post(d, MT::e_pastePadTrack, {I(e), I(p), -1, I(pattern), I(p)}, {VValue(track.get())});
    }, hasPad && hasTrack && !padLocked, nullptr);
    menu.AddDivider();
    menu.AddItem(SString("Clear pad"), clearPad, !padLocked && anyValid, nullptr);
    menu.AddItem(SString("Clear all pads"), clearAll, true, nullptr);

    // The five layer submenus, filled in one pass over the valid layers.
    VObjectRef<CtrlOptionMenu> clearLayer = SubMenuOf(menu), copyPath = SubMenuOf(menu), openFolder = SubMenuOf(menu),
                               reveal = SubMenuOf(menu), save = SubMenuOf(menu);
    // The pattern, pad and engine stay the same for all layers, so one pass fills all five
    // submenus with matching titles. They are attached further down, at their places in the menu.
    for (const auto& [l, layer] : valid)
    {
        const VObjectRef<AudioFile>& file = layer->GetAudioFile();
        // A layer without a file still gets a title, with nothing between the brackets: "Layer 2
        // ()".
        const SString title = SString::WithFormat<256>("Layer %d (%s)", N(l), file ? file->GetNameOfFile().CString() : "");
        // The capture is written as l = l because names from a structured binding cannot be
        // captured directly before C++20. The layer captures below are written so for the same
        // reason.
        clearLayer->AddItem(title, [d, e, p, l = l](const CtrlEvent&) {
            if (UndoAllocator* undo = Undo(d))
                undo->CreateLayerUndo(
                    SString::WithFormat<256>("Clearing sample on layer %d of pad %d of engine %d", N(l), N(p), N(e)), I(e),
                    I(p), I(l));
            Send(d, MT::e_deallocateSample, I(e), I(p), I(l));
        }, !layer->IsObjectLocked(), nullptr);
        // Sample paths come from content files: they travel as text only and
        // never reach a shell.
        copyPath->AddItem(title, [layer = layer](const CtrlEvent&) {
            const VObjectRef<AudioFile>& f = layer->GetAudioFile();
            if (!f) return;
            // On failure the alert shows the path in full, so the user can still read it. The
            // larger text buffer leaves room for a long path.
            if (!VFoundation::VClipboard::CopyStringToSystemClipboard(f->GetPath()))
                Alert(SString::WithFormat<4200>("The path to %s is\n%s\nWe were unable to copy this path to the system "
                                          "clipboard, as an error occured",
                                          f->GetNameOfFile().CString(), f->GetPath().CString()));
        }, true, nullptr);
        openFolder->AddItem(title, [d, layer = layer](const CtrlEvent&) {
            const VObjectRef<AudioFile>& f = layer->GetAudioFile();
            IEditorDelegate::Port* port = d->GetMessagePort();
            if (!f || !port) return;
            // This one goes to the editor side, not the synth, since it only moves the browser. It
            // sends the folder holding the file, not the file itself, and needs no undo.
            port->PostMessageToEditor(MT::e_updateBrowserGoToLocation, {},
                                      {VValue(SValue(f->GetPath().GetDirectoryComponent()))});
        }, true, nullptr);
        reveal->AddItem(title, [layer = layer](const CtrlEvent&) {
            if (const VObjectRef<AudioFile>& f = layer->GetAudioFile())
                VCtrl::FileDialog::NavigateToItemInFileBrowser(f->GetPath());
        }, true, nullptr);
        save->AddItem(title, [layer = layer](const CtrlEvent&) { SaveLayerSample(layer); }, true, nullptr);
    }
    // Attached even when no layer is valid, but disabled then, so the menu keeps its shape. An
    // enabled submenu can still hold disabled entries for layers that are locked.
    menu.AddSubMenu(SString("Clear pad layer..."), clearLayer, !padLocked && anyValid, nullptr);
    menu.AddDivider();
    AddLockAndColourEntries(menu, d, e, p, pattern, padLocked, trackLocked);
    menu.AddDivider();
    menu.AddItem(SString("Rename pad"), [padControl, d, e, p, pad](const CtrlEvent&) {
        // The name is read from the captured pad when the entry is picked. With no pad the box
        // opens with an empty text.
        ShowRenameBox(padControl, d, e, p, pad ? SString(pad->GetName().CString()) : SString());
    }, true, nullptr);
    menu.AddDivider();
    menu.AddSubMenu(SString("Swap pad to..."), PadTargetMenu(menu, d, e, p, pad, PadTarget::kSwap), true, nullptr);
    menu.AddSubMenu(SString("Copy pad to..."), PadTargetMenu(menu, d, e, p, pad, PadTarget::kCopy), true, nullptr);
    menu.AddSubMenu(SString("Move pad to..."), PadTargetMenu(menu, d, e, p, pad, PadTarget::kMove), true, nullptr);
    VObjectRef<CtrlOptionMenu> clone = SubMenuOf(menu);
    // The entry text and the word in ClonePad's undo label both come from Engine::ToString, so
    // they stay in step.
    for (Engine::CloneDirection direction : {Engine::Upwards, Engine::Downwards, Engine::Centered})
        clone->AddItem(SString(Engine::ToString(direction).c_str()),
                       [d, e, p, direction](const CtrlEvent&) { ClonePad(e, p, d, direction); }, true, nullptr);
    menu.AddSubMenu(SString("Clone pad..."), clone, true, nullptr);
    menu.AddDivider();
    menu.AddSubMenu(SString("Copy sample path..."), copyPath, anyValid, nullptr);
    menu.AddSubMenu(SString("Open parent folder in browser..."), openFolder, anyValid, nullptr);
    menu.AddSubMenu(SString::WithFormat<256>("Reveal in %s", Defines::kHostFileBrowserName), reveal, anyValid, nullptr);
    menu.AddSubMenu(SString("Save layer sample..."), save, anyValid, nullptr);
    menu.AddDivider();
    AddColourEntry(menu, d, e, p);
}

// ---- Actions callable on their own

void MenuConstructor::ClonePad(unsigned e, unsigned p, IEditorDelegate* d, Engine::CloneDirection direction)
{
    if (!d) return;
    Engine* current = d->GetEngine(I(e));
    if (!current) return;
    std::string name = Engine::ToString(direction);
    // Taking the character as unsigned char matters: tolower is undefined for negative values,
    // which a plain char can hold. The lowered word sits in the middle of the undo label.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    if (UndoAllocator* undo = Undo(d))
        undo->CreateEngineUndo(SString::WithFormat<256>("Cloned pad %d %s on engine %d", N(p), name.c_str(), N(e)), I(e));
    // The clone is worked out on a separate engine and sent as one message, so this function never
    // edits the current engine. A clone can fill several pads, and they all arrive together.
    auto engine = VFoundation::MakeRef<Engine>(e, static_cast<ILayerSerializationDelegate*>(d->GetTorva()),
                                               d->GetSongInfo());
    // The copy must come first, since ClonePad works on the pads already in this engine.
    engine->CopyFrom(*current, true);
    engine->ClonePad(p, direction);
    Post(d, MT::e_loadEngine, {I(e)}, {VValue(engine.get())});
}

SString MenuConstructor::PadNameFromTyped(const SString& typed, unsigned pad)
{
    // A name made only of white space would leave the pad without a readable label, so its number
    // is used instead: index 4 becomes "Pad 5". Other text keeps its spaces and is only shortened.
    if (typed.IsStringAllWhiteSpace()) return SString::WithFormat<256>("Pad %d", N(pad));
    return EditorText::CutToBytes(typed);
}

void MenuConstructor::SaveLayerSample(const VObjectRef<Layer>& layer)
{
    // A null layer and a layer without a file end in the same alert below.
    const VObjectRef<AudioFile> file = layer ? layer->GetAudioFile() : VObjectRef<AudioFile>();
    if (!file)
    {
        Alert(SString("Could not save, because the audio file is now null"));
        return;
    }
    const VObjectRef<VAudio::VAudioBuffer> source = file->GetAudioBuffer();
    // Checked before the dialog opens, so the user is not asked for a location when there is
    // nothing to save.
    if (!source)
    {
        Alert(SString("Could not save, because the audio file doesnt have any buffers"));
        return;
    }
    std::vector<VCtrl::FileDialog::FileFilter> filters =
        VCtrl::FileDialog::FileFilter::GetSingleFilters(SString(Defines::kFileExtensionWave), SString("Torva sample files"));
    // The wave filter stays first and the all-files filter is appended last.
    filters.push_back(VCtrl::FileDialog::FileFilter::GetAllFilesFilter());
    // The file's own name with "wav" for its extension (the display name has
    // none, and may hold dots of its own).
    SString path = file->GetPath().IsEmpty() ? file->GetNameOfFile() : file->GetPath().GetLastPathComponent();
    // Only a name taken from a path has its extension removed. "kick.01.aif" becomes "kick.01" and
    // then "kick.01.wav"; a display name "kick.01" would lose its ".01" here, so it is left alone.
    if (!file->GetPath().IsEmpty()) path.DeletePathExtension();
    path.AppendPathExtension(Defines::kFileExtensionWave);
    // In the editor's window inside a host; the layer is held until the answer.
    VCtrl::FileDialog::RunSaveFileDialogWithForcedExtension(
        VCtrl::InWindowDialogs::AlertRoot(), SString("Please select the location to save to"),
        Paths::GetUserLocalDocumentsPath(), filters, path, SString(Defines::kFileExtensionWave),
        [layer](bool confirmed, const SString& chosen) {
            // Cancelling writes nothing and shows no message.
            if (confirmed) WriteLayerSample(layer, chosen);
        });
}

void MenuConstructor::WriteLayerSample(const VObjectRef<Layer>& layer, const SString& path)
{
    // Layer, file and buffer are fetched again and not handed over from SaveLayerSample, because
    // the layer may have changed while the dialog was open. It also lets this function be called
    // on its own with a path.
    const VObjectRef<AudioFile> file = layer ? layer->GetAudioFile() : VObjectRef<AudioFile>();
    const VObjectRef<VAudio::VAudioBuffer> source = file ? file->GetAudioBuffer() : VObjectRef<VAudio::VAudioBuffer>();
    if (!source)
    {
        Alert(SString("Could not save, because the audio file doesnt have any buffers"));
        return;
    }
    VObjectRef<VAudio::VAudioBuffer> copy = FloatCopy(*source);
    if (!copy)
    {
        Alert(SString::WithFormat<4200>("Failed to initialize output file on path %s\n", path.CString()));
        return;
    }
    // A region that does not fit the buffer leaves it whole.
    const AudioFileMarkers& region = layer->GetStartEndMarkers();
    // The range is a start and a length, not a start and an end. Start 1000 with length 5000 keeps
    // frames 1000 to 5999. The markers are read now, so the file follows the region as it stands
    // at the time of writing.
    copy->CropSampleFramesToRange(VFoundation::VRange(static_cast<int32_t>(region.GetStartSample()),
                                                      static_cast<int32_t>(region.GetSampleLength())));
    VAudio::VSound sound;
    sound.SetAudioBuffer(copy);
    // The rate is taken from the copy, which got it from the source buffer, so no resampling takes
    // place here.
    sound.SetSampleRate(copy->GetSampleRate());
    // The copy is kept as float up to this point, and the reduction to 24-bit integers happens
    // once, in the save.
    if (!sound.SaveToFile(path, VAudio::VAudioBuffer::kAudioFormatInt, 24))
        Alert(SString::WithFormat<4200>("Failed to write file %s", path.CString()));
}
