// The layer node: what it stores, how it reads older versions back and how
// the sample is named and found again.
#include "Layer.h"

#include "AudioFile.h"
#include "AudioFileLoadRequest.h"
#include "AudioFileManager.h"
#include "ILayerSerializationDelegate.h"
#include "NodeValues.h"
#include "ParameterRows.h"
#include "RelaxedCell.h"
#include "SerializationNode.h"
#include "VLog.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <memory>

using VFoundation::SerializationNode;
using VFoundation::SString;

namespace {
constexpr int kColumns = ParameterRows::kColumns;
// Serves as "equal" for values that have been through text and float rounding, in Near and in the
// test for an unused routing.
constexpr float kTolerance = 0.000001f;

// The 1218 cell keys, formatted once.
const SString* CellNames(int parameter)
{
    // Built on the first call and kept from then on, so the row keys must already have been
    // replaced with ReplaceLayerParameters; a later replacement would not reach these names. Rows
    // lie one after the other: parameter 8 starts at entry 8 * 29 = 232.
    static const std::unique_ptr<SString[]> names = [] {
        auto table = std::make_unique<SString[]>(Layer::kNumberOfLayerParameters * kColumns);
        for (int p = 0; p < Layer::kNumberOfLayerParameters; ++p)
            ParameterRows::BuildNames(Layer::ToString(static_cast<Layer::LayerParameters>(p)).c_str(),
                                      &table[p * kColumns]);
        return table;
    }();
    return &names[parameter * kColumns];
}

const float* CellDefaults(int parameter)
{
    // make_unique clears the table, so the depth columns are 0 already and only the base column
    // needs filling. The layout is that of CellNames, so one column index serves both.
    static const std::unique_ptr<float[]> defaults = [] {
        auto table = std::make_unique<float[]>(Layer::kNumberOfLayerParameters * kColumns);
        for (int p = 0; p < Layer::kNumberOfLayerParameters; ++p)
            table[p * kColumns] = Layer::GetDefaultLayerParameter(static_cast<Layer::LayerParameters>(p),
                                                                  Defines::ActualParameter);
        return table;
    }();
    return &defaults[parameter * kColumns];
}

// Full velocity range with no fade at either end; SerializeVelocitySplit leaves such a split out
// of the file.
bool IsVelocitySplitDefault(const LayerVelocitySplit& split)
{
    return split.GetLowestVelocityValue() == 0 && split.GetLowTurnOverVelocityValue() == 0 &&
           split.GetHighTurnOverVelocityValue() == LayerVelocitySplit::kMaxVelocity &&
           split.GetHighestVelocityValue() == LayerVelocitySplit::kMaxVelocity;
}

// The split's own node ("LayerVelocitySplit", version 2).
class VelocitySplitNode : public VFoundation::ISerializable
{
public:
    // Keeps only a reference, so the split must outlive this adapter. SerializeVelocitySplit makes
    // one on the stack for a single call.
    explicit VelocitySplitNode(LayerVelocitySplit& split) : m_split(split) {}
    void Serialize(SerializationNode& node, VFoundation::ESerializationMode mode) override
    {
        static const SString low("LowPoint"), lowTurn("LowTurn"), highTurn("HighTurn"), high("Highest");
        if (VFoundation::IsStoring(mode))
        {
            node.SetVersion(2);
            node.SetAttribute(low, m_split.GetLowestVelocityValue());
            node.SetAttribute(lowTurn, m_split.GetLowTurnOverVelocityValue());
            node.SetAttribute(highTurn, m_split.GetHighTurnOverVelocityValue());
            node.SetAttribute(high, m_split.GetHighestVelocityValue());
            return;
        }
        // Every setter limits to 127.
        uint64_t value = 0;
        // A missing attribute leaves its point untouched, which is the reset value because the
        // split is reset before this runs.
        if (NodeValues::ReadUnsigned(node, low, value)) m_split.SetLowestVelocityValue(Velocity(value));
        if (NodeValues::ReadUnsigned(node, lowTurn, value)) m_split.SetLowTurnOverVelocityValue(Velocity(value));
        if (NodeValues::ReadUnsigned(node, highTurn, value)) m_split.SetHighTurnOverVelocityValue(Velocity(value));
        if (NodeValues::ReadUnsigned(node, high, value)) m_split.SetHighestVelocityValue(Velocity(value));
    }

private:
    // Capping before the narrowing matters: 4294967296 would otherwise wrap to 0 and turn a huge
    // velocity into the lowest one, instead of reaching the setter as a large number.
    static unsigned Velocity(uint64_t value) { return static_cast<unsigned>(std::min<uint64_t>(value, 0xffffffffu)); }
    LayerVelocitySplit& m_split;
};

// The integer part of Ver x 1000 + 0.5; the current version without "Ver".
unsigned VersionOf(const SerializationNode& node)
{
    double ver = 0.0;
    if (!NodeValues::ReadDouble(node, SString("Ver"), ver)) return Layer::kStoredVersion;
    const double scaled = ver * 1000.0 + 0.5;
    return scaled <= 0.0 ? 0u : static_cast<unsigned>(std::min(scaled, 4.0e9));
}

bool Near(float value, float target)
{
    return std::fabs(value - target) < kTolerance;
}
} // namespace

void Layer::SerializeVelocitySplit(SerializationNode& node, VFoundation::ESerializationMode mode)
{
    static const SString className("LayerVelocitySplit"), instanceName("VelocitySplit");
    VelocitySplitNode split(m_velocitySplit);
    if (VFoundation::IsStoring(mode))
    {
        // A default split writes no child at all, which the restore below has to read as a default
        // split.
        if (!IsVelocitySplitDefault(m_velocitySplit)) node.SerializeChild(className, instanceName, split, mode);
        return;
    }
    // Without the reset, a layer restored over an earlier state would keep its old split whenever
    // the node has no split child.
    m_velocitySplit.Reset();
    if (node.GetChildWithClassAndInstanceName(className, instanceName))
        node.SerializeChild(className, instanceName, split, mode);
}

void Layer::Serialize(SerializationNode& node, VFoundation::ESerializationMode mode)
{
    static const SString startEnd("StartEndMarkers"), loop("LoopMarkers"), reversed("IsReversed"),
        phase("PhasePosition"), tracksPitch("EnvTracksPitch"), fixedString("FixedString"), layerName("LayerName"),
        cutMode("CutMode"), playbackMode("PlaybackMode"), synthesisMode("SynthesisMode"),
        audioFileName("AudioFileName"), markersClass("AudioFileMarkers");
    const bool storing = VFoundation::IsStoring(mode);
    // A store always writes the current version; only a restore has to ask the node how old it is.
    const unsigned version = storing ? kStoredVersion : VersionOf(node);
    if (storing) node.SetVersion(kStoredVersion);

    SerializeLockState(node, mode);
    SerializeMixState(node, mode);
    SerializeOutputState(node, mode);
    SerializeEffectChain(node, mode);
    SerializeAuxSends(node, mode);

    if (storing)
    {
        node.AddChildNode(startEnd, m_startEndMarkers);
        node.AddChildNode(loop, m_loopMarkers);
        node.SetAttribute(reversed, IsReversed(), false);
        node.SetAttribute(phase, GetPhasePosition(), kPhaseNormal);
        node.SetAttribute(tracksPitch, GetEnvTracksPitch(), false);
        SerializeVelocitySplit(node, mode);
        if (!IsNameDefault()) node.SerializeChild(fixedString, layerName, m_name, mode);
        // A cell at its default would only be dropped again: it is compared
        // before it is formatted, and only the others become attributes. A
        // store only reads: voices read these cells while a host saves.
        for (int p = 0; p < kNumberOfLayerParameters; ++p)
        {
            const float* row = m_parameters[p].Data();
            const SString* names = CellNames(p);
            const float* defaults = CellDefaults(p);
            for (int c = 0; c < kColumns; ++c)
            {
                const float value = LoadRelaxed(row[c]);
                // The bits are compared, not the values, so a -0 in a cell whose default is 0
                // still counts as different and is written.
                if (std::bit_cast<uint32_t>(value) != std::bit_cast<uint32_t>(defaults[c]))
                    node.SetStringAttribute(names[c], SerializationNode::FloatText(value, 16), nullptr);
            }
        }
        // The three modes are stored as names, with their default as the last argument.
        // RestoreModes must fall back to the same three defaults, or a mode left out here would
        // come back as another one.
        node.SetAttribute(cutMode, ToString(static_cast<LayerCutMode>(GetLayerCutMode())).c_str(),
                          ToString(BySelf).c_str());
        node.SetAttribute(playbackMode, ToString(static_cast<LayerPlaybackMode>(GetLayerPlaybackMode())).c_str(),
                          ToString(OneShot).c_str());
        node.SetAttribute(synthesisMode, ToString(static_cast<LayerSynthesisMode>(GetLayerSynthesisMode())).c_str(),
                          ToString(Sampler).c_str());
        // Without a delegate there is no way to turn the path into its stored form, so the
        // attribute is not written. With a delegate but no file the text is empty, which
        // RestoreAudioFile takes as nothing to load.
        if (m_delegate)
        {
            SString stored;
            if (AudioFile* file = m_audioFile.get())
            {
                m_delegate->SaveAudioFile(*file);
                stored = m_delegate->ConvertSamplePath(file->GetPath(), true);
            }
            node.SetAttribute(audioFileName, stored);
        }
        return;
    }

    // A region counts only when the file gives it a start and an end after it.
    bool hadRegion = false;
    if (SerializationNode* child = node.GetChildWithClassAndInstanceName(markersClass, startEnd))
        hadRegion = child->HasAttributeNamed(SString("StartSample")) && child->HasAttributeNamed(SString("EndSample"));
    node.RestoreChildNode(startEnd, m_startEndMarkers);
    node.RestoreChildNode(loop, m_loopMarkers);
    // The order is tested on the restored markers, so this has to follow RestoreChildNode. A start
    // of 100 with an end of 100 is no region.
    hadRegion = hadRegion && m_startEndMarkers.GetEndSample() > m_startEndMarkers.GetStartSample();
    m_isReversed.store(NodeValues::BoolOr(node, reversed, false), std::memory_order_relaxed);
    // The polarity is a gain factor: only -1 and 1 are polarities.
    SetPhasePosition(NodeValues::FloatOr(node, phase, kPhaseNormal));
    m_envTracksPitch.store(NodeValues::BoolOr(node, tracksPitch, false), std::memory_order_relaxed);
    SerializeVelocitySplit(node, mode);
    bool named = false;
    // A missing child, a failed read and an empty text all lead to the default name, so the layer
    // never keeps the name it had before the restore.
    if (node.GetChildWithClassAndInstanceName(fixedString, layerName))
        named = node.SerializeChild(fixedString, layerName, m_name, mode) && !m_name.IsEmpty();
    if (!named) SetNameToDefault();
    for (int p = 0; p < kNumberOfLayerParameters; ++p)
        ParameterRows::Restore(node, CellNames(p), m_parameters[p].Data(), CellDefaults(p));

    // Only this mode converts older content; any other restoring mode takes the cells as they
    // stand, whatever version the node carries.
    const bool legacy = mode == VFoundation::ISerializable::kSerializeRestore;
    // Runs after the cells are read, because it rescales some of them in place and overwrites
    // others from older attributes.
    if (legacy) ConvertOlderVersion(node, version);
    RestoreModes(node);
    if (legacy && version < kStoredVersion) ConvertOlderRoutings(node);
    // The markers must be restored by now, since a file that is not found takes them along in its
    // load request. The file in turn must be set before UpdateAllAudioMarkers, which bounds the
    // regions by it.
    if (m_delegate) RestoreAudioFile(node, hadRegion);

    UpdateAllAudioMarkers();
    // The hold rows default to -1, so a negative base means that no hold was stored and it has to
    // be derived from the region. That needs the file, the bounded markers and the restored
    // playback mode, hence its place after them.
    if (((legacy && version < 3000) || Base(AmpEnvHold) < 0.0f || Base(FreeEnvHold) < 0.0f) &&
        GetLayerPlaybackMode() != OneShotLengthBound)
        ResetHoldTime(true, true, true);
    // The flags cache the rows just read, whatever the mode.
    UpdateAllHasModulation();
    // The file and the modes too.
    Edited();
}

// Brings older content up to the current form in steps picked by version, each working on what the
// step before it left in the rows. Cells are written directly, without refreshing the modulation
// flags; Serialize recomputes all of them at its end.
void Layer::ConvertOlderVersion(const SerializationNode& node, unsigned version)
{
    if (version < kStoredVersion)
    {
        // The older depths lie in 0 .. 1 with no modulation at 0.5, so 0.75 becomes a depth of 0.5
        // and 0 becomes -1.
        float value = 0.0f;
        if (NodeValues::ReadFloat(node, SString("V2C"), value))
            StoreRelaxed(m_parameters[FilterCutoff][Defines::Velocity], 2.0f * value - 1.0f);
        if (NodeValues::ReadFloat(node, SString("V2P"), value))
            StoreRelaxed(m_parameters[CoarseTune][Defines::Velocity], 2.0f * value - 1.0f);
        const bool stretches = NodeValues::BoolOr(node, SString("UsesTimestretch"), false);
        const bool tracks = NodeValues::BoolOr(node, SString("TSTracksBPM"), false);
        // "SourceBPM" and "DestinationBPM" are no longer used.
        const SString& mode = node.GetAttributeAsString(SString("TSMode"));
        SetBase(TimestretchActive, stretches ? 1.0f : 0.0f);
        SetBase(TimestretchTracksBPM, tracks ? 1.0f : 0.0f);
        // An unknown name looks up as the enumeration's count, which is not Default, so it ends up
        // as 1 just like Fast.
        SetBase(TimestretchMode, StringToLayerTimestretchMode(mode.StdString()) == Default ? 0.0f : 1.0f);
    }
    if (version <= 3199)
    {
        const float c = Base(FilterCutoff);
        // The older cutoff ran on a fourth power, 30 + 22020 * c^4 Hz, and is moved to the octave
        // scale of CutoffHz. The constants are that frequency divided by 55, then 3 ln 2 and 1 /
        // (12 ln 2). An old 0 is 30 Hz and becomes about 0.177; an old 1 is 22050 Hz and becomes
        // about 0.971.
        const double cutoff = (std::log(double(c) * c * c * c * 400.36362 + 0.5454545) + 2.0794415) * 0.12022459;
        SetBase(FilterCutoff, static_cast<float>(std::clamp(cutoff, 0.0, 1.0)));
        // Stretches and shifts the older resonance: 0.5 becomes about 0.549, anything below about
        // 0.084 becomes 0 and anything above about 0.842 becomes 1.
        SetBase(FilterResonance, std::clamp(Base(FilterResonance) * 1.320132f - 0.11111111f, 0.0f, 1.0f));
    }
    if (version < kStoredVersion)
    {
        const LayerParameters first[2] = {AmpEnvAttack, FreeEnvAttack};
        char key[32];
        for (int e = 0; e < 2; ++e)
        {
            for (int p = 0; p < 8; ++p)
            {
                // Relies on the enumeration listing both envelopes as eight neighbouring rows in
                // the same order, attack through release curve. "Envelope1Param2" is thus the
                // sustain of the free envelope.
                const auto parameter = static_cast<LayerParameters>(first[e] + p);
                std::snprintf(key, sizeof key, "Envelope%dParam%d", e, p);
                float value = 0.0f;
                if (NodeValues::ReadFloat(node, SString(key), value)) SetBase(parameter, value);
                SetBase(parameter, std::clamp(Base(parameter), 0.0f, 1.0f));
            }
            // Offset 3 is the hold. It is set after the loop because the clamp there would raise
            // -1 to 0, and Serialize would no longer see it as underived.
            if (version < 3000) SetBase(static_cast<LayerParameters>(first[e] + 3), -1.0f);
        }
    }
    if (version < 3000)
    {
        // Old files kept a flat decay of 0.5 on envelopes that never decayed.
        const LayerParameters first[2] = {AmpEnvAttack, FreeEnvAttack};
        for (const LayerParameters a : first)
        {
            const auto at = [&](int offset) { return Base(static_cast<LayerParameters>(a + offset)); };
            // The offsets are attack, decay, sustain and release. All four must match, so an
            // envelope with any of them set differently keeps its decay. The test needs the values
            // that the envelope step above has just read.
            if (Near(at(0), 0.0f) && Near(at(1), 0.5f) && Near(at(2), 1.0f) && Near(at(4), 0.001f))
                SetBase(static_cast<LayerParameters>(a + 1), 0.02f);
        }
    }
}

void Layer::RestoreModes(const SerializationNode& node)
{
    // A missing attribute reads as the fallback's own name and passes quietly. A name that is not
    // known looks up as the enumeration's count, fails the range check and is logged before the
    // fallback is used. The stored mode is therefore always a valid index for ToString.
    const auto lookup = [&node](const char* key, int (*find)(const std::string&) noexcept, int count,
                                const std::string& fallbackText, int fallback) {
        const SString text = node.GetAttributeAsString(SString(key), SString(fallbackText));
        const int value = find(text.StdString());
        if (value >= 0 && value < count) return value;
        VFoundation::VLog::Trace("Error: layer %s \"%s\" is not known, using \"%s\"\n", key, text.CString(),
                                 fallbackText.c_str());
        return fallback;
    };
    // Stored directly, without the setters' side effects; Serialize moves the edit generation once
    // when everything has been read.
    m_cutMode.store(lookup("CutMode", &StringToLayerCutMode, kNumberOfCutModes, ToString(BySelf), BySelf),
                    std::memory_order_relaxed);
    m_playbackMode.store(lookup("PlaybackMode", &StringToLayerPlaybackMode, kNumberOfPlaybackModes,
                                ToString(OneShot), OneShot),
                         std::memory_order_relaxed);
    m_synthesisMode.store(lookup("SynthesisMode", &StringToLayerSynthesisMode, kNumberOfSynthesisModes,
                                 ToString(Sampler), Sampler),
                          std::memory_order_relaxed);
}

// Turns up to four older routing nodes into depths in the parameter rows. A routing that is
// missing, has no destination or sits at its neutral depth leaves the cell as it was read.
void Layer::ConvertOlderRoutings(SerializationNode& node)
{
    static const SString routingClass("LayerModulationRouting"), depthKey("ModulationDepth"),
        destinationKey("ModulationDestination");
    struct Target
    {
        const char* name;
        LayerParameters parameter;
    };
    // The names are those found in older files, compared byte for byte. They are written out here
    // instead of taken from ToString, so that changing a row key cannot break old files. A
    // destination outside this list is dropped without a message.
    static const Target kTargets[] = {
        {"Cutoff", FilterCutoff}, {"Resonance", FilterResonance}, {"Drive", FilterDrive}, {"Pitch", CoarseTune}};
    char name[32];
    for (int i = 0; i < 4; ++i)
    {
        std::snprintf(name, sizeof name, "ModRouting%d", i);
        const SerializationNode* routing = node.GetChildWithClassAndInstanceName(routingClass, SString(name));
        if (!routing) continue;
        const float depth = NodeValues::FloatOr(*routing, depthKey, 0.5f);
        const SString destination = routing->GetAttributeAsString(destinationKey, SString("No destination"));
        if (std::fabs(depth - 0.5f) < kTolerance || destination.StdString() == "No destination") continue;
        for (const Target& target : kTargets)
        {
            if (destination.StdString() != target.name) continue;
            // The routing's number chooses its source: 0 and 1 belong to the amp envelope, 2 and 3
            // to the free envelope.
            const int column = i < 2 ? Defines::AmpEnvelope : Defines::FreeEnvelope;
            // A depth of 0.75 becomes 0.5 and 0.25 becomes -0.5. The cell is replaced, not added
            // to: when two routings of the same envelope share a destination, the later one wins.
            StoreRelaxed(m_parameters[target.parameter][column], std::clamp(2.0f * depth - 1.0f, -1.0f, 1.0f));
            UpdateHasModulation(target.parameter);
        }
    }
}

void Layer::RestoreAudioFile(const SerializationNode& node, bool hadRegion)
{
    const SString& stored = node.GetAttributeAsString(SString("AudioFileName"));
    // No stored name leaves the layer's present file in place.
    if (stored.IsEmpty()) return;
    AudioFileManager* manager = m_delegate->GetAudioFileManager();
    if (!manager) return; // the layer keeps the file it had
    VFoundation::VObjectRef<AudioFile> file = manager->GetFileWithIdentity(m_delegate->ConvertSamplePath(stored, false));
    // Assigned even when nothing was found, so the layer does not go on playing its former file
    // while the new one is awaited.
    m_audioFile = file;
    if (!file)
    {
        // A layer not held by a reference (one on the stack) cannot wait for
        // its file: the request is then closed from the start.
        VFoundation::VObjectRef<Layer> self;
        if (RetainCount() > 0) self = VFoundation::VObjectRef<Layer>(this);
        // The request carries the stored path as it was read, together with the restored region
        // and loop.
        manager->RequestAudioFileLoad(AudioFileLoadRequest(stored, self, m_startEndMarkers, m_loopMarkers, false));
        return;
    }
    // Without a usable region the whole file plays.
    if (!hadRegion && file->HasAudioBuffer()) m_startEndMarkers.Initialize(0, file->GetNumberOfFrames());
}
