/*
 * Keeps one pad's runtime state in atomics, so the audio thread can write fields while editor
 * timers read them, and copies, swaps, saves and restores that state as a whole. Most stores are
 * relaxed, since the fields are read one by one and a reader may see a mix of old and new ones.
 * Release stores are kept for the cases where one value vouches for others: the automation count
 * for its entries, the graph revision for the graph values, the folder flag for the folder text.
 * Serialization covers only the editor-facing part: lane visibility, current layer, automation
 * types, layer selection and browser folder. Copies, swaps and restores end their graph writes
 * with a revision step, so cached readers look again.
 */
#include "PadState.h"

#include "NodeValues.h"
#include "SerializationNode.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <new>
#include <system_error>

using VFoundation::SerializationNode;
using VFoundation::SString;

V_IMPLEMENT_CLASS_RECORD(PadState, VFoundation::VObject, "PadState")
V_IMPLEMENT_CLASS_NO_FACTORY(PadState)
V_IMPLEMENT_CLASS_EMPTY_HOOKS(PadState)

namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;
constexpr unsigned kStoredVersion = 2;
// Anchor 0 with only bit 0 set: the first layer is both the current and the sole selected one.
constexpr SelectionPair kInitialLayerSelection{0, 1};
// The largest uint64, int32 and uint32 values as decimal text, handed over next to the stored
// selection bits, the anchor and the automation types respectively.
const char kAllBits[] = "18446744073709551615";
const char kInt32Max[] = "2147483647";
const char kUInt32Max[] = "4294967295";

// Swaps through one exchange on b: with a = 3 and b = 5, b takes 3 and hands back 5, which goes
// into a. The pair is not swapped as one atomic step, so a write to a between its load and its
// store is lost.
template <class T>
void Exchange(std::atomic<T>& a, std::atomic<T>& b) noexcept
{
    a.store(b.exchange(a.load(kRelaxed), kRelaxed), kRelaxed);
}

template <class T>
void Copy(std::atomic<T>& to, const std::atomic<T>& from) noexcept
{
    to.store(from.load(kRelaxed), kRelaxed);
}

bool IsExistingFolder(const SString& path)
{
    // The overload taking an error code reports a missing or unreadable path as false instead of
    // throwing.
    std::error_code error;
    return std::filesystem::is_directory(path.StdString(), error);
}

} // namespace

// ---- Automation types

TrackAutomationTypes::~TrackAutomationTypes()
{
    // Null when the list never held an entry, which delete[] accepts. Relaxed is enough because no
    // other thread may still use the list while it is destroyed.
    delete[] m_entries.load(std::memory_order_relaxed);
}

// Once made, the block is neither replaced nor freed before the destructor, so a reader holding
// the pointer stays valid through every Assign, Clear and CopyFrom.
uint32_t* TrackAutomationTypes::Room() noexcept
{
    uint32_t* entries = m_entries.load(std::memory_order_acquire);
    if (entries) return entries;
    // Left unset: only entries written before the count that covers them
    // are read.
    uint32_t* made = new (std::nothrow) uint32_t[kCapacity];
    if (!made) return nullptr;
    // If another writer published its block first, the failed exchange loads that pointer into
    // entries, so both callers end up writing to the same block.
    if (m_entries.compare_exchange_strong(entries, made, std::memory_order_acq_rel, std::memory_order_acquire))
        return made;
    delete[] made; // another writer made it first
    return entries;
}

void TrackAutomationTypes::Assign(const uint32_t* types, unsigned count) noexcept
{
    count = std::min(count, kCapacity);
    // Emptied first, so that a reader never sees entries beyond what is written.
    m_count.store(0, std::memory_order_release);
    // An empty list returns before Room, so it never costs the 4 KB block (1,024 entries of 4
    // bytes).
    if (count == 0) return;
    uint32_t* entries = Room();
    if (!entries) return;
    // Entries are plain integers reached through atomic_ref, because a reader that took the
    // earlier count may still be reading them during this loop.
    for (unsigned i = 0; i < count; ++i) std::atomic_ref<uint32_t>(entries[i]).store(types[i], std::memory_order_relaxed);
    // The release pairs with the acquire in Size: whoever sees this count also sees the entries
    // written above.
    m_count.store(count, std::memory_order_release);
}

void TrackAutomationTypes::CopyFrom(const TrackAutomationTypes& other) noexcept
{
    if (&other == this) return;
    // Read once, so the loop and the published count agree even if the other list is cleared
    // meanwhile; clearing leaves its entries in place.
    const unsigned count = std::min(other.Size(), kCapacity);
    m_count.store(0, std::memory_order_release);
    if (count == 0) return;
    uint32_t* entries = Room();
    if (!entries) return;
    for (unsigned i = 0; i < count; ++i)
        std::atomic_ref<uint32_t>(entries[i]).store(other[i], std::memory_order_relaxed);
    m_count.store(count, std::memory_order_release);
}

// ---- PadState

PadState::PadState() : VObject(TheClass()), m_layerSelection(kInitialLayerSelection), m_hasBrowserLocation(false)
{
    // The remaining atomics have no initial value of their own in the constructor, so this call
    // must set them before anything reads the state.
    Initialize();
}

PadState::~PadState() = default;

void PadState::Initialize() noexcept
{
    m_noteOn.store(false, kRelaxed);
    m_lastVelocity.store(127, kRelaxed);
    m_lastPitch.store(0.0, kRelaxed);
    m_suppression.store(0, kRelaxed);
    ClearLevels();
    // Leaves the graph revision alone: it has to move only for writes that may leave a value other
    // than -1.
    ClearGraphRecordLastCC();
    // Every pad of every engine is set here more than once as the instance
    // starts: the stores unrolled, as atomics they are never vectorised.
    for (auto& layer : m_layerValues)
#pragma GCC unroll 42
        for (auto& value : layer) value.store(-1.0f, kRelaxed);
    for (auto& layer : m_layerAuxValues)
#pragma GCC unroll 4
        for (auto& value : layer) value.store(-1.0f, kRelaxed);
#pragma GCC unroll 8
    for (auto& view : m_waveViews)
    {
        // The range 0 to 1 is the same view a default LayerWaveDisplaySettings holds.
        view.start.store(0.0f, kRelaxed);
        view.end.store(1.0f, kRelaxed);
    }
    m_automationVisible.store(false, kRelaxed);
    // Only the count drops to 0; the block is kept, so nothing is freed on the audio thread.
    m_automationTypes.Clear();
    m_currentLayer.store(0, kRelaxed);
    m_layerSelection.Store(kInitialLayerSelection);
    // The text stays until the next write; without the flag it reads as empty.
    m_hasBrowserLocation.store(false, std::memory_order_release);
}

void PadState::CopyFrom(const PadState& other)
{
    if (&other == this) return;
    Copy(m_noteOn, other.m_noteOn);
    Copy(m_lastVelocity, other.m_lastVelocity);
    Copy(m_lastPitch, other.m_lastPitch);
    Copy(m_suppression, other.m_suppression);
    Copy(m_automationVisible, other.m_automationVisible);
    m_automationTypes.CopyFrom(other.m_automationTypes);
    Copy(m_currentLayer, other.m_currentLayer);
    m_layerSelection.Store(other.m_layerSelection.Load());
    // Goes through the text setter, not SetBrowserLocation, so the folder is copied without
    // checking the disk again. GetBrowserLocation returns its own copy and has released the other
    // pad's lock before this pad's lock is taken, so the two are never held together.
    SetBrowserLocationText(other.GetBrowserLocation().CString());
    for (int g = 0; g < kNumberOfGraphs; ++g) Copy(m_graphRecord[g], other.m_graphRecord[g]);
    // Comes after the graph values are stored: its release makes them visible to a reader that
    // sees the new revision.
    GraphRecordMoved();
    for (int layer = 0; layer < kNumberOfLayers; ++layer)
        SetLayerWaveDisplaySettings(layer, other.GetLayerWaveDisplaySettings(layer));
    for (int c = 0; c < 2; ++c) Copy(m_level[c], other.m_level[c]);
}

// Field for field as CopyFrom.
void PadState::SaveTo(Saved& saved) const
{
    saved.noteOn = m_noteOn.load(kRelaxed);
    saved.lastVelocity = m_lastVelocity.load(kRelaxed);
    saved.lastPitch = m_lastPitch.load(kRelaxed);
    saved.suppression = m_suppression.load(kRelaxed);
    saved.automationVisible = m_automationVisible.load(kRelaxed);
    const unsigned count = m_automationTypes.Size();
    saved.automationTypes.resize(count);
    for (unsigned i = 0; i < count; ++i) saved.automationTypes[i] = m_automationTypes[i];
    saved.currentLayer = m_currentLayer.load(kRelaxed);
    saved.layerSelection = m_layerSelection.Load();
    saved.browserLocation = GetBrowserLocation().StdString();
    int32_t graphs[kNumberOfGraphs];
    GetGraphRecordLastCC(graphs);
    // An empty vector stands for 93 values of -1 and saves their 372 bytes; RestoreFrom turns it
    // back into -1 for every graph.
    if (std::all_of(std::begin(graphs), std::end(graphs), [](int32_t value) { return value == -1; }))
        saved.graphRecord.clear();
    else
        saved.graphRecord.assign(std::begin(graphs), std::end(graphs));
    for (int layer = 0; layer < kNumberOfLayers; ++layer) saved.waveViews[layer] = GetLayerWaveDisplaySettings(layer);
    for (int c = 0; c < 2; ++c) saved.level[c] = m_level[c].load(kRelaxed);
}

void PadState::RestoreFrom(const Saved& saved)
{
    m_noteOn.store(saved.noteOn, kRelaxed);
    m_lastVelocity.store(saved.lastVelocity, kRelaxed);
    m_lastPitch.store(saved.lastPitch, kRelaxed);
    m_suppression.store(saved.suppression, kRelaxed);
    m_automationVisible.store(saved.automationVisible, kRelaxed);
    m_automationTypes.Assign(saved.automationTypes.data(), static_cast<unsigned>(saved.automationTypes.size()));
    m_currentLayer.store(saved.currentLayer, kRelaxed);
    m_layerSelection.Store(saved.layerSelection);
    SetBrowserLocationText(saved.browserLocation.c_str());
    // A vector that is not empty must hold all 93 values, as SaveTo writes it, because the loop
    // indexes it without a size check.
    const bool recorded = !saved.graphRecord.empty();
    for (int g = 0; g < kNumberOfGraphs; ++g)
        m_graphRecord[g].store(recorded ? saved.graphRecord[static_cast<size_t>(g)] : -1, kRelaxed);
    GraphRecordMoved();
    for (int layer = 0; layer < kNumberOfLayers; ++layer) SetLayerWaveDisplaySettings(layer, saved.waveViews[layer]);
    for (int c = 0; c < 2; ++c) m_level[c].store(saved.level[c], kRelaxed);
}

void PadState::SwapWith(PadState& other)
{
    if (&other == this) return;
    Exchange(m_noteOn, other.m_noteOn);
    Exchange(m_lastVelocity, other.m_lastVelocity);
    Exchange(m_lastPitch, other.m_lastPitch);
    Exchange(m_suppression, other.m_suppression);
    Exchange(m_automationVisible, other.m_automationVisible);
    // A third list carries this pad's entries across the two copies, since the first copy
    // overwrites them. Like any list it takes a block only if there are entries to hold.
    TrackAutomationTypes* mine = new TrackAutomationTypes();
    mine->CopyFrom(m_automationTypes);
    m_automationTypes.CopyFrom(other.m_automationTypes);
    other.m_automationTypes.CopyFrom(*mine);
    delete mine;
    Exchange(m_currentLayer, other.m_currentLayer);
    const SelectionPair selection = m_layerSelection.Load();
    m_layerSelection.Store(other.m_layerSelection.Load());
    other.m_layerSelection.Store(selection);
    // Held as a separate string because the next line overwrites this pad's folder. Each call
    // takes and releases one lock, so two pads swapped from both sides cannot block each other.
    const SString location = GetBrowserLocation();
    SetBrowserLocationText(other.GetBrowserLocation().CString());
    other.SetBrowserLocationText(location.CString());
    for (int g = 0; g < kNumberOfGraphs; ++g) Exchange(m_graphRecord[g], other.m_graphRecord[g]);
    GraphRecordMoved();
    for (int layer = 0; layer < kNumberOfLayers; ++layer)
    {
        const LayerWaveDisplaySettings mine = GetLayerWaveDisplaySettings(layer);
        SetLayerWaveDisplaySettings(layer, other.GetLayerWaveDisplaySettings(layer));
        other.SetLayerWaveDisplaySettings(layer, mine);
    }
    for (int c = 0; c < 2; ++c) Exchange(m_level[c], other.m_level[c]);
}

// Looks at three fields only: a pad whose layer selection or browser folder alone has changed
// still counts as default.
bool PadState::IsInDefaultState() const noexcept
{
    return !IsTrackAutomationVisible() && GetCurrentLayer() == 0 && m_automationTypes.Size() == 0;
}

void PadState::SerializeToData(SerializationNode& node)
{
    char name[32];
    node.SetVersion(kStoredVersion);
    node.SetAttribute(SString("Avis"), IsTrackAutomationVisible(), false);
    node.SetAttribute(SString("CurrentLayer"), GetCurrentLayer(), 0u);
    const unsigned count = m_automationTypes.Size();
    for (unsigned i = 0; i < count; ++i)
    {
        // Numbered from 0 without gaps (Atype0, Atype1 and so on), which the reading loop relies
        // on to find the end of the list.
        std::snprintf(name, sizeof name, "Atype%u", i);
        node.SetStringAttribute(SString(name), SerializationNode::IntegerText(m_automationTypes[i]),
                                std::make_shared<const SString>(kUInt32Max));
    }
    const SelectionPair selection = GetLayerSelection();
    node.SetStringAttribute(SString("layerSelAnchor"), SerializationNode::IntegerText(selection.anchor),
                            std::make_shared<const SString>(kInt32Max));
    node.SetStringAttribute(SString("layerSelItems"), SerializationNode::IntegerText(selection.items),
                            std::make_shared<const SString>(kAllBits));
    const SString location = GetBrowserLocation();
    if (!location.IsEmpty()) node.SetAttribute(SString("bLoc"), location);
}

void PadState::SerializeFromData(SerializationNode& node)
{
    char name[32];
    m_automationVisible.store(NodeValues::BoolOr(node, SString("Avis"), false), kRelaxed);
    m_currentLayer.store(NodeValues::UInt32Or(node, SString("CurrentLayer"), 0), kRelaxed);

    // Read into a buffer off the stack's way: the list can hold 1,024 entries.
    static thread_local uint32_t types[TrackAutomationTypes::kCapacity];
    unsigned count = 0;
    int64_t value = 0;
    // An unnumbered Atype takes precedence and gives a list of at most one entry; the numbered
    // names are then not looked at. A value outside the uint32 range leaves the list empty.
    if (node.HasAttributeNamed(SString("Atype")))
    {
        if (NodeValues::ReadSigned(node, SString("Atype"), value) && value >= 0 && value <= UINT32_MAX)
            types[count++] = static_cast<uint32_t>(value);
    }
    else
    {
        while (count < TrackAutomationTypes::kCapacity)
        {
            std::snprintf(name, sizeof name, "Atype%u", count);
            // The list ends at the first name that is absent, unreadable or out of range: with
            // Atype0, Atype1 and Atype3 stored, two entries are restored.
            if (!NodeValues::ReadSigned(node, SString(name), value) || value < 0 || value > UINT32_MAX) break;
            types[count++] = static_cast<uint32_t>(value);
        }
    }
    m_automationTypes.Assign(types, count);

    int64_t anchor = 0;
    uint64_t items = 0;
    // Anchor and items are accepted only together. If either fails to read, or the anchor does not
    // fit 32 bits, the initial selection is used rather than half of a stored one.
    if (NodeValues::ReadSigned(node, SString("layerSelAnchor"), anchor) && anchor >= INT32_MIN &&
        anchor <= INT32_MAX && NodeValues::ReadUnsigned(node, SString("layerSelItems"), items))
        m_layerSelection.Store({static_cast<int32_t>(anchor), items});
    else
        m_layerSelection.Store(kInitialLayerSelection);

    // The stored path is kept even if the folder does not exist at the moment, unlike one given to
    // SetBrowserLocation.
    SetBrowserLocationText(node.GetAttributeAsString(SString("bLoc")).CString());
}

void PadState::ClearLevels() noexcept
{
    m_level[0].store(0.0f, kRelaxed);
    m_level[1].store(0.0f, kRelaxed);
}

void PadState::UpdateLevels(float a, float b, float c, float d) noexcept
{
    RaiseHeldLevel(m_level[0], a, b);
    RaiseHeldLevel(m_level[1], c, d);
}

void PadState::DecrementPadSupression() noexcept
{
    // A separate load and store, not one atomic step, so the count is right only while a single
    // thread changes it. There is no floor: 0 becomes -1.
    m_suppression.store(m_suppression.load(kRelaxed) - 1, kRelaxed);
}

void PadState::SetGraphRecordLastCC(int graph, int32_t value) noexcept
{
    if (graph < 0 || graph >= kNumberOfGraphs) return;
    m_graphRecord[graph].store(value, kRelaxed);
    bool dirty = false;
    // Scans every graph instead of just setting the flag, so putting the last recorded graph back
    // to -1 also makes the pad clean again.
    for (const auto& entry : m_graphRecord) dirty = dirty || entry.load(kRelaxed) != -1;
    m_graphRecordDirty.store(dirty, kRelaxed);
    GraphRecordMoved();
}

// The caller provides room for 93 values. Each is read on its own, so a set running at the same
// time may show up in some and not in others.
void PadState::GetGraphRecordLastCC(int32_t* out) const noexcept
{
    for (int g = 0; g < kNumberOfGraphs; ++g) out[g] = m_graphRecord[g].load(kRelaxed);
}

void PadState::ClearGraphRecordLastCC() noexcept
{
#pragma GCC unroll 31
    for (auto& entry : m_graphRecord) entry.store(-1, kRelaxed);
    m_graphRecordDirty.store(false, kRelaxed);
}

void PadState::SetLayerWaveDisplaySettings(int layer, const LayerWaveDisplaySettings& settings) noexcept
{
    // Two separate stores: a reader in between may get the new start with the old end. The layer
    // index is not checked and must be 0 to 7.
    m_waveViews[layer].start.store(settings.start, kRelaxed);
    m_waveViews[layer].end.store(settings.end, kRelaxed);
}

PadState::LayerWaveDisplaySettings PadState::GetLayerWaveDisplaySettings(int layer) const noexcept
{
    return {m_waveViews[layer].start.load(kRelaxed), m_waveViews[layer].end.load(kRelaxed)};
}

bool PadState::HasBrowserLocation() const
{
    return m_hasBrowserLocation.load(std::memory_order_acquire);
}

void PadState::SetBrowserLocation(const SString& path)
{
    // A path that is empty or no existing folder clears the stored one rather than leaving it. The
    // disk is queried before the lock is taken, so a slow drive does not hold up readers.
    SetBrowserLocationText(!path.IsEmpty() && IsExistingFolder(path) ? path.CString() : "");
}

void PadState::SetBrowserLocationText(const char* text)
{
    std::lock_guard<std::mutex> guard(m_browserLocationLock);
    m_browserLocation.SetText(text);
    // Taken from the stored text and set inside the lock, so a reader holding the lock sees flag
    // and text that belong together.
    m_hasBrowserLocation.store(!m_browserLocation.IsEmpty(), std::memory_order_release);
}

SString PadState::GetBrowserLocation() const
{
    std::lock_guard<std::mutex> guard(m_browserLocationLock);
    // The flag decides, not the text: after Initialize the old characters are still in the buffer
    // but must read as empty. The string is built under the lock, so the caller gets a copy that
    // later writes cannot change.
    return m_hasBrowserLocation.load(std::memory_order_acquire) ? SString(m_browserLocation.CString()) : SString("");
}
