/*
 * Parses the older product's XML tree into plain records and then writes those records into the
 * instrument's own objects. Serialize runs from the top down: an engine reads its pads, patterns
 * and groove, a pad its layers, a pattern its tracks, a track its steps. Level and tuning values
 * are kept as stored, and the ConvertTo methods, which run after reading, bring them into the
 * instrument's ranges. Conversion follows the same tree, and a layer also looks for its sample on
 * disk and loads or requests it through the AudioFileManager. A pattern must give a track its page
 * layout before the track reads.
 */
#include "VexoRecords.h"

#include "AudioFile.h"
#include "AudioFileLoadRequest.h"
#include "AudioFileManager.h"
#include "Convertor.h"
#include "Defines.h"
#include "Engine.h"
#include "EngineState.h"
#include "Envelope.h"
#include "ILayerSerializationDelegate.h"
#include "Layer.h"
#include "Pad.h"
#include "Scene.h"
#include "Step.h"
#include "StepPattern.h"
#include "SwingTemplate.h"
#include "Track.h"
#include "VFixedString.h"
#include "VLog.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <limits>

using VFoundation::SerializationNode;
using VFoundation::SString;
using VFoundation::VObjectRef;
using Source = Defines::QuellixSources;

// Each of these pairs with the V_DECLARE_CLASS in the record's class, and the constructors pass
// TheClass() on to VObject.
V_IMPLEMENT_CLASS(CStep, VFoundation::VObject)
V_IMPLEMENT_CLASS(CTrack, VFoundation::VObject)
V_IMPLEMENT_CLASS(CPattern, VFoundation::VObject)
V_IMPLEMENT_CLASS(CGroove, VFoundation::VObject)
V_IMPLEMENT_CLASS(CGrooveStep, VFoundation::VObject)
V_IMPLEMENT_CLASS(CLayer, VFoundation::VObject)
V_IMPLEMENT_CLASS(CPad, VFoundation::VObject)
V_IMPLEMENT_CLASS(CEngine, VFoundation::VObject)
V_IMPLEMENT_CLASS(CScene, VFoundation::VObject)

namespace {

// Nested records are read in this mode: a Serialize that has children returns early when storing,
// so its nested calls need no other.
constexpr auto kRestore = VFoundation::ISerializable::kSerializeRestore;
// The longest pattern the instrument makes.
constexpr unsigned kMaxPatternSteps = StepPattern::kMaxNumberOfSteps;
// Every page of an older file has 32 step slots; a step past 32 slots per
// place of the longest pattern can never land anywhere.
constexpr int kStepSlotsPerPage = 32;
// Bounds the step count a file can ask for, so a damaged number cannot force a huge allocation or
// billions of lookups.
constexpr int kMaxStepChildren = kStepSlotsPerPage * static_cast<int>(kMaxPatternSteps);

// A NaN fails the first comparison and comes back as 0, so the result lies within 0 to 1 whatever
// the file held.
float Clamp(float value) noexcept { return value >= 0.0f ? (value <= 1.0f ? value : 1.0f) : 0.0f; }

// The format must hold exactly one %d: "Step%d" with 5 gives Step5. A result longer than 31
// characters would be cut.
std::string Indexed(const char* format, int i)
{
    char name[32];
    std::snprintf(name, sizeof name, format, i);
    return name;
}

// An absent attribute gives the fallback; a present one is returned without a range check, so
// clamping is left to the conversion.
float ReadFloat(const SerializationNode& node, const char* name, float fallback)
{
    const SString key(name);
    return node.HasAttributeNamed(key) ? node.GetAttribute<float>(key) : fallback;
}

// Sample positions need this wider type: a float holds every whole number exactly only up to
// 16,777,216, which a long recording passes in frames.
double ReadDouble(const SerializationNode& node, const char* name, double fallback)
{
    const SString key(name);
    return node.HasAttributeNamed(key) ? node.GetAttribute<double>(key) : fallback;
}

// There is no range check here, so the caller must bound a count or index before it sizes or
// indexes anything.
int ReadInt(const SerializationNode& node, const char* name, int fallback)
{
    const SString key(name);
    return node.HasAttributeNamed(key) ? node.GetAttribute<int32_t>(key) : fallback;
}

// True for the exact lower-case text true and nothing else; an absent attribute, 1 or True reads
// as false.
bool ReadBool(const SerializationNode& node, const char* name)
{
    const SString key(name);
    return node.HasAttributeNamed(key) && node.GetAttributeAsString(key) == "true";
}

// The fallback covers an absent attribute only; one that is present but empty gives an empty
// string.
std::string ReadText(const SerializationNode& node, const char* name, const char* fallback = "")
{
    const SString key(name);
    return node.HasAttributeNamed(key) ? std::string(node.GetAttributeAsString(key).CString()) : fallback;
}

// A child by class and instance name, as the older tree names its records.
SerializationNode* Child(const SerializationNode& node, const char* className, const std::string& name)
{
    return node.GetChildWithClassAndInstanceName(SString(className), SString(name.c_str()));
}

// Frames from a stored double: never negative, never past 32 bits.
uint32_t ToFrame(double value) noexcept
{
    // Written as a negated test so that a NaN also ends here as 0; casting a NaN or an
    // out-of-range double to an integer is undefined in C++.
    if (!(value > 0.0)) return 0;
    if (value >= 4294967295.0) return std::numeric_limits<uint32_t>::max();
    return static_cast<uint32_t>(value);
}

VFoundation::VFixedString<64> FixedName(const std::string& text) { return VFoundation::VFixedString<64>(text.c_str()); }

} // namespace

float ConvertOlderGain(float value) noexcept
{
    // The older scale has two straight pieces meeting at 0.5, and the instrument's value is the
    // cube root of a quarter of the linear gain. A value of 0.25 is linear 0.5 and gives 0.5; 0.5
    // is linear 1 and gives about 0.63; 1.0 is linear 4 and gives 1.0.
    const float linear = value < 0.5f ? 2.0f * value : (value - 0.5f) * 6.0f + 1.0f;
    return Clamp(std::cbrt(linear / 4.0f));
}

// --- steps and tracks

CStep::CStep() : VObject(TheClass()) {}

// State counts as on only for the text 1, unlike the flags read with ReadBool. The fallbacks equal
// the member defaults in the header, so a step without attributes reads as a fresh CStep.
void CStep::Serialize(SerializationNode& node, VFoundation::ESerializationMode mode)
{
    if (VFoundation::IsStoring(mode)) return;
    on = ReadText(node, "State") == "1";
    volume = ReadFloat(node, "Vol", 1.0f);
    pan = ReadFloat(node, "Pan", 0.5f);
    repeats = ReadFloat(node, "Rpt", 0.0f);
    shift = ReadFloat(node, "Shi", 0.5f);
    cutoff = ReadFloat(node, "FFr", 0.5f);
    resonance = ReadFloat(node, "Res", 0.5f);
    pitch = ReadFloat(node, "Pit", 0.5f);
    fine = ReadFloat(node, "Fin", 0.5f);
    start = ReadFloat(node, "Scr", 0.5f);
    forcedLayer = ReadFloat(node, "Frc", 0.0f);
    reverse = ReadFloat(node, "F10", 0.0f);
}

CTrack::CTrack() : VObject(TheClass()) { Reset(); }

// Stores the layout for the next Serialize; steps already read are not moved.
void CTrack::SetLayout(int stepsPerPage, int pages) noexcept
{
    m_stepsPerPage = stepsPerPage;
    m_pages = pages;
}

void CTrack::Reset() noexcept
{
    m_stepsPerPage = 16;
    m_pages = 1;
    // Cleared before the resize, since resize alone would keep the old records in the first 16
    // places.
    m_places.clear();
    m_places.resize(16);
}

// Null for a place past the end and for one whose step the file lacked. The pointer goes into
// m_places, so it holds until the next Reset or Serialize.
const CStep* CTrack::GetStep(unsigned place) const noexcept
{
    return place < m_places.size() && m_places[place] ? &*m_places[place] : nullptr;
}

// Reads the step children by their number first and lays them out on places afterwards. A single
// page keeps the numbering as it is; with more pages, the file's pages of 32 slots are moved to
// m_stepsPerPage apart.
void CTrack::Serialize(SerializationNode& node, VFoundation::ESerializationMode mode)
{
    if (VFoundation::IsStoring(mode)) return;
    int count = ReadInt(node, "Steps", 0);
    // A negative count falls back to 16, while 0 or an absent attribute leaves a single-page track
    // without places.
    if (count < 0) count = 16;
    // Steps past these land on no place a pattern can hold.
    count = std::min(count, kMaxStepChildren);
    std::vector<std::optional<CStep>> read(static_cast<size_t>(count));
    node.BuildNameNodeMap();
    for (int i = 0; i < count; ++i)
    {
        // The lookup goes by instance name alone, so the class is checked after it. A gap or a
        // foreign element leaves its slot empty, and later steps keep their numbers.
        SerializationNode* child = node.GetChildWithInstanceName(SString(Indexed("Step%d", i).c_str()));
        if (!child || child->GetClassName() != "CStep") continue;
        read[static_cast<size_t>(i)].emplace();
        read[static_cast<size_t>(i)]->Serialize(*child, kRestore);
    }
    if (m_pages <= 1)
    {
        if (read.size() > kMaxPatternSteps) read.resize(kMaxPatternSteps);
        m_places = std::move(read);
        return;
    }
    // The product is taken in 64 bits so that large stored numbers cannot overflow, and a negative
    // step count becomes zero places.
    const int64_t places = std::min<int64_t>(static_cast<int64_t>(std::max(m_stepsPerPage, 0)) * m_pages,
                                             kMaxPatternSteps);
    m_places.assign(static_cast<size_t>(places), std::nullopt);
    for (int i = 0; i < count; ++i)
    {
        // With 16 steps per page, file slot 33 is slot 1 of page 1 and lands on place 16 + 1 = 17.
        // Slots 20 and 36 both give place 20; the later slot wins, and an empty one clears the
        // place.
        const int64_t place =
            static_cast<int64_t>(m_stepsPerPage) * (i / kStepSlotsPerPage) + i % kStepSlotsPerPage;
        if (place >= 0 && place < places) m_places[static_cast<size_t>(place)] = read[static_cast<size_t>(i)];
    }
}

// --- patterns

CPattern::CPattern() : VObject(TheClass()) { Reset(); }

// Gives one page of 16 steps without a name, and leaves the tracks with 16 empty places each.
void CPattern::Reset() noexcept
{
    resolution = 0;
    sync = 0;
    pages = 1;
    steps = 16;
    name.clear();
    for (CTrack& track : tracks) track.Reset();
}

void CPattern::Serialize(SerializationNode& node, VFoundation::ESerializationMode mode)
{
    if (VFoundation::IsStoring(mode)) return;
    resolution = ReadInt(node, "Resolution", 0);
    sync = ReadInt(node, "Sync", 0);
    name = ReadText(node, "Name");
    pages = ReadInt(node, "Pages", 1);
    // A missing attribute reads as 1 step here, whereas a pattern missing as a whole keeps the 16
    // from Reset.
    steps = ReadInt(node, "Steps", 1);
    for (int t = 0; t < kNumberOfTracks; ++t)
    {
        SerializationNode* child = Child(node, "CTrack", Indexed("Track%d", t));
        if (!child)
        {
            // Without this reset, a record read a second time would keep the earlier steps in
            // tracks the new node lacks.
            tracks[t].Reset();
            continue;
        }
        // The track needs steps and pages while it reads, so both are read before this loop and
        // handed over ahead of Serialize.
        tracks[t].SetLayout(steps, pages);
        tracks[t].Serialize(*child, kRestore);
    }
}

namespace {

float RepeatsValue(float stored)
{
    const float x = Clamp(stored);
    int k;
    if (x < 0.04f)
        k = 1;
    else if (x <= 0.11f)
        k = 2;
    else if (x <= 0.16f)
        k = 3;
    else if (x <= 0.20f)
        k = 4;
    else if (x <= 0.24f)
        k = 5;
    else
    {
        k = static_cast<int>((x - 0.24f) * 82.08f + 6.0f);
        // From about 0.265 upwards the formula reaches 8 or more, so the rest of the stored range
        // ends at k = 8 and a result of 1.0.
        if (k > 7) k = 8;
    }
    return Clamp(static_cast<float>(k - 1) / 7.0f);
}

float ForcedLayerValue(float stored)
{
    // Rounds the stored tenths to a whole number that counts layers from 1: 0.3 gives k = 3 and
    // index 2. Values such as 0, 0.9 and 1.0 fall outside 1 to 8 and use index 0.
    const int k = static_cast<int>(std::floor(Clamp(stored) * 10.0f + 0.5f));
    const int index = k - 1 >= 0 && k - 1 <= 7 ? k - 1 : 0;
    return Convertor::ConvertLayerIndexNormalisedValue(index);
}

} // namespace

// Fills a pattern the caller supplies: settings first, then its length, then the steps track by
// track. The records themselves are not changed.
void CPattern::ConvertToStepPattern(StepPattern& pattern) const
{
    // A damaged file's mode or resolution outside the instrument's range keeps
    // the pattern's own: the sequencer indexes tables by them.
    if (sync >= 0 && sync < StepPattern::kNumberOfSyncModes) pattern.SetSyncMode(static_cast<StepPattern::SyncMode>(sync));
    // The file's resolutions sit six below the instrument's: 0 becomes index 6 and -6 becomes
    // index 0. Adding in 64 bits keeps a value near the int limit from overflowing before the
    // range test.
    const int64_t instrumentResolution = static_cast<int64_t>(resolution) + 6;
    if (instrumentResolution >= 0 && instrumentResolution < StepPattern::kNumberOfResolutions)
        pattern.SetResolution(static_cast<StepPattern::Resolution>(instrumentResolution));
    pattern.SetNameOfPattern(FixedName(name));

    // The stored steps count one page, so 16 steps on 2 pages make 32. A product of 0 becomes 16,
    // a negative one is raised to 1, and a large one stops at kMaxPatternSteps.
    int64_t count = static_cast<int64_t>(steps) * pages;
    if (count == 0) count = 16;
    count = std::clamp<int64_t>(count, 1, kMaxPatternSteps);
    const unsigned n = static_cast<unsigned>(count);
    // The tracks are allocated for n steps before the length is set and before the loop below
    // fetches steps by index.
    pattern.AllocateAllTracks(n);
    pattern.SetNumberOfSteps(static_cast<int>(n), true);

    for (int t = 0; t < kNumberOfTracks; ++t)
    {
        Track* track = pattern.GetTrackPtr(static_cast<unsigned>(t));
        if (!track) continue;
        for (unsigned e = 0; e < n; ++e)
        {
            Step* step = track->GetStep(static_cast<int>(e));
            if (!step) break;
            // Switched off before the record is looked up, so a place without a record does not
            // stay on from an earlier state.
            step->SetStepOff();
            const CStep* record = tracks[t].GetStep(e);
            if (!record) continue;
            if (record->on) step->SetStepOn();
            step->SetGraphStatus(Step::Volume, Clamp(record->volume));
            step->SetGraphStatus(Step::Pan, Clamp(record->pan));
            step->SetGraphStatus(Step::Repeats, RepeatsValue(record->repeats));
            // The older full range maps onto the middle half of the new one: 0 gives 0.25, 0.5
            // stays 0.5 and 1 gives 0.75.
            step->SetGraphStatus(Step::Shift, Clamp(Clamp(record->shift) * 0.5f + 0.25f));
            step->SetGraphStatus(Step::FilterCutoff, Clamp(record->cutoff));
            step->SetGraphStatus(Step::FilterResonance, Clamp(record->resonance));
            step->SetGraphStatus(Step::PitchCoarse, Clamp(record->pitch));
            step->SetGraphStatus(Step::PitchFine, Clamp(record->fine));
            step->SetGraphStatus(Step::StartPoint, Clamp(record->start));
            step->SetGraphStatus(Step::Reverse, Clamp(record->reverse));
            step->SetGraphStatus(Step::ForcedLayer, ForcedLayerValue(record->forcedLayer));
        }
    }
}

// --- grooves

CGroove::CGroove() : VObject(TheClass()) {}

// The state of a groove whose element is absent: a single step without movement, under the default
// name.
void CGroove::Reset() noexcept
{
    steps = 1;
    name = "Vexo ST";
    std::fill(std::begin(moves), std::end(moves), 0.0f);
}

CGrooveStep::CGrooveStep() : VObject(TheClass()) {}

void CGrooveStep::Serialize(SerializationNode& node, VFoundation::ESerializationMode mode)
{
    if (!VFoundation::IsStoring(mode)) move = ReadFloat(node, "Mov0", 0.0f);
}

void CGroove::Serialize(SerializationNode& node, VFoundation::ESerializationMode mode)
{
    if (VFoundation::IsStoring(mode)) return;
    // Limited here because the number comes from the file and later sets the template's length; 0
    // becomes 1 and 500 becomes 128.
    steps = std::clamp(ReadInt(node, "Steps", 1), 1, kMaxSteps);
    name = ReadText(node, "Name", "Vexo ST");
    for (int i = 0; i < kMaxSteps; ++i)
    {
        // A fresh record per turn, so a missing child gives a move of 0 and not the previous
        // step's value. All 128 moves are read, whatever the step count says.
        CGrooveStep step;
        if (SerializationNode* child = Child(node, "CGrooveStep", Indexed("Step%d", i))) step.Serialize(*child, kRestore);
        moves[i] = step.move;
    }
}

void CGroove::ConvertToSwingTemplate(SwingTemplate& swing) const
{
    swing.SetName(FixedName(name));
    // The instrument's templates hold at most 127 steps; a full older groove
    // keeps its first 127 rather than the template's old count.
    swing.SetNumberOfSteps(static_cast<unsigned>(std::min(steps, kMaxSteps - 1)));
    // All 128 moves are passed on, including those past the step count set above.
    for (int i = 0; i < kMaxSteps; ++i) swing.SetStepValue(static_cast<unsigned>(i), moves[i]);
}

// --- layers

CLayer::CLayer() : VObject(TheClass()) {}

// Assigning a new record takes the defaults from the header, so a field added there is reset
// without a change here.
void CLayer::Reset() noexcept { *this = CLayer(); }

void CLayer::Serialize(SerializationNode& node, VFoundation::ESerializationMode mode)
{
    if (VFoundation::IsStoring(mode)) return;
    gain = ReadFloat(node, "Gain", 0.5f);
    pan = ReadFloat(node, "Pan", 0.5f);
    tune = ReadFloat(node, "Tune", 0.5f);
    fine = ReadFloat(node, "Fine", 0.5f);
    cutoff = ReadFloat(node, "Cutoff", 1.0f);
    resonance = ReadFloat(node, "Resonance", 0.0f);
    filterType = ReadFloat(node, "FilterType", 0.0f);
    ampAttack = ReadFloat(node, "AmpEnvAttack", 0.0f);
    ampHold = ReadFloat(node, "AmpEnvHold", 1.0f);
    ampRelease = ReadFloat(node, "AmpEnvRelease", 0.0f);
    fxAttack = ReadFloat(node, "FxEnvAttack", 0.0f);
    fxHold = ReadFloat(node, "FxEnvHold", 1.0f);
    fxRelease = ReadFloat(node, "FxEnvRelease", 0.0f);
    fxCutoff = ReadFloat(node, "FxEnvCutoff", 0.5f);
    fxPitch = ReadFloat(node, "FxEnvPitch", 0.5f);
    lock = ReadBool(node, "Lock");
    mute = ReadFloat(node, "LayerMute", 0.0f);
    solo = ReadFloat(node, "LayerSolo", 0.0f);
    phaseFlip = ReadFloat(node, "PhaseFlip", 0.0f);
    // The attribute names count from 1: AuxSend1 goes into auxSends[0].
    for (int i = 0; i < 3; ++i) auxSends[i] = ReadFloat(node, Indexed("AuxSend%d", i + 1).c_str(), 0.0f);
    startSample = ReadDouble(node, "StartSample", 0.0);
    endSample = ReadDouble(node, "EndSample", 0.0);
    samplePath = ReadText(node, "Path");
    name = ReadText(node, "Name");
}

// Turns stage lengths stored as fractions of the sample region into the instrument's time values,
// which takes the region's length in frames and the sample rate. A rate of 0 or less is replaced
// by 44100 to avoid dividing by zero.
void CLayer::ConvertEnvelopes(Layer& layer, float sampleRate) const
{
    // The cast drops a part frame. An end before the start gives a negative count, which the stage
    // calculation turns into length 0.
    const double frames = static_cast<double>(static_cast<int64_t>(endSample - startSample));
    const double rate = sampleRate > 0.0f ? sampleRate : 44100.0;
    const auto stage = [frames, rate](float fraction, float seconds) {
        const double length = std::max(0.0, fraction * frames);
        // The fourth root gives short times more of the range: a stage lasting 1/16 of its maximum
        // gives 0.5, and one at or past the maximum gives 1.
        return Clamp(static_cast<float>(std::pow(std::min(length / (seconds * rate), 1.0), 0.25)));
    };
    const auto envelope = [&](float a, float h, float s, Layer::LayerParameters attack, Layer::LayerParameters hold,
                              Layer::LayerParameters release) {
        a = Clamp(a);
        h = Clamp(h);
        s = Clamp(s);
        const float sum = a + h + s;
        // The three stages share one region, so together they may not exceed it. Attack 0.5, hold
        // 1 and release 0.5 add up to 2 and become 0.25, 0.5 and 0.25; a sum of 1 or less is left
        // alone.
        if (sum > 1.0f)
        {
            a /= sum;
            h /= sum;
            s /= sum;
        }
        layer.SetLayerParameter(attack, stage(a, Envelope::kMaxAttackInSeconds), Source::ActualParameter);
        layer.SetLayerParameter(hold, stage(h, Envelope::kMaxHoldInSeconds), Source::ActualParameter);
        layer.SetLayerParameter(release, stage(s, Envelope::kMaxReleaseInSeconds), Source::ActualParameter);
    };
    envelope(ampAttack, ampHold, ampRelease, Layer::AmpEnvAttack, Layer::AmpEnvHold, Layer::AmpEnvRelease);
    envelope(fxAttack, fxHold, fxRelease, Layer::FreeEnvAttack, Layer::FreeEnvHold, Layer::FreeEnvRelease);
}

// Sets the parameters first and looks for the sample last, because the final envelope values
// depend on how the search ends. With the audio in memory they become times; with no file found or
// no manager, the stored fractions are used, clamped.
void CLayer::ConvertToLayer(const SString& path, VObjectRef<Layer>& target, AudioFileManager* manager, int cutSetting,
                            ILayerSerializationDelegate*) const
{
    if (!target) return;
    Layer& layer = *target;
    const auto set = [&layer](Layer::LayerParameters p, float value) {
        layer.SetLayerParameter(p, value, Source::ActualParameter);
    };
    set(Layer::Gain, ConvertOlderGain(gain));
    set(Layer::Pan, Clamp(pan));

    // The range 0 to 1 spans 24 semitones down to 24 up, with 0.5 as 0. Shifts beyond 12 move
    // partly into the octave: 0.8 gives 14.4, rounded to 14, so octave +1 and 2 semitones. Exactly
    // 12 stays in the coarse tune.
    double semitones = std::round(static_cast<double>(tune) * 48.0 - 24.0);
    if (semitones >= 13.0)
    {
        set(Layer::Octave, Convertor::ConvertOctaveToNormalisedValue(1.0f));
        semitones -= 12.0;
    }
    else if (semitones <= -13.0)
    {
        set(Layer::Octave, Convertor::ConvertOctaveToNormalisedValue(-1.0f));
        semitones += 12.0;
    }
    set(Layer::CoarseTune, Convertor::ConvertPitchToNormalisedValue(semitones));
    set(Layer::FineTune, Clamp(fine));

    set(Layer::FilterCutoff, Clamp(cutoff));
    set(Layer::FilterResonance, Clamp(resonance));
    set(Layer::FilterType, Clamp(filterType));
    set(Layer::FilterActive, 1.0f);
    set(Layer::FilterAlgorithm, 0.0f);

    layer.SetMuteStatus(mute != 0.0f);
    layer.SetSoloStatus(solo != 0.0f);
    layer.SetLockState(lock);
    layer.SetPhasePosition(phaseFlip != 0.0f ? Layer::kPhaseInverted : Layer::kPhaseNormal);
    for (unsigned i = 0; i < 3; ++i) layer.SetAuxSend(i, Clamp(auxSends[i]), Source::ActualParameter);

    set(Layer::AmpEnvAttack, Clamp(ampAttack));
    set(Layer::AmpEnvDecay, 0.0f);
    set(Layer::AmpEnvSustain, 1.0f);
    set(Layer::AmpEnvRelease, Clamp(ampRelease));
    set(Layer::FreeEnvAttack, Clamp(fxAttack));
    set(Layer::FreeEnvDecay, 0.0f);
    set(Layer::FreeEnvSustain, 1.0f);
    set(Layer::FreeEnvRelease, Clamp(fxRelease));
    // The stored 0 to 1 amounts become signed: 0.5 gives 0, 0.75 gives 0.5 and 0 gives -1. They
    // are set with Source::FreeEnvelope, apart from the ActualParameter values given above.
    layer.SetLayerParameter(Layer::FilterCutoff, Clamp(fxCutoff) * 2.0f - 1.0f, Source::FreeEnvelope);
    layer.SetLayerParameter(Layer::CoarseTune, Clamp(fxPitch) * 2.0f - 1.0f, Source::FreeEnvelope);

    // The setting is the pad's CutBy, shared by its layers. A number outside 0 to 3 leaves the
    // layer's mode as it was.
    switch (cutSetting)
    {
    case 0: layer.m_cutMode.store(Layer::NotCut, std::memory_order_relaxed); break;
    case 1: layer.m_cutMode.store(Layer::BySelf, std::memory_order_relaxed); break;
    case 2: layer.m_cutMode.store(Layer::ByType, std::memory_order_relaxed); break;
    case 3: layer.m_cutMode.store(Layer::ByEngineGroup1, std::memory_order_relaxed); break;
    default: break;
    }

    // The older product stored paths beside its file, or absolute.
    std::string stored = samplePath;
    // Windows paths use backslashes, which other systems would take as part of a file name.
    std::replace(stored.begin(), stored.end(), '\\', '/');
    const std::filesystem::path folder = std::filesystem::path(path.CString()).parent_path();
    // Joining with an absolute path drops the folder, so this first test covers both stored forms.
    const std::string beside = (folder / stored).string();
    // With an error_code the file tests do not throw on a file system error; they return false and
    // the search goes on.
    std::error_code error;
    std::string found;
    if (std::filesystem::is_regular_file(beside, error))
        found = beside;
    else
    {
        VFoundation::VLog::Trace("WARNING, unable to load %s during Vexo file import [1]\n", beside.c_str());
        // A relative path tried on its own is resolved against the process's current directory.
        if (std::filesystem::is_regular_file(stored, error))
            found = stored;
        else
            VFoundation::VLog::Trace("WARNING, unable to load %s during Vexo file import[2]\n", samplePath.c_str());
    }

    if (!found.empty() && manager)
    {
        VObjectRef<AudioFile> file = manager->LoadSample(SString(found.c_str()), true, false);
        layer.SetAudioFile(file, false);
        // The markers take the stored region before the null test, so the layer has it even if no
        // sample came back.
        layer.GetStartEndMarkers().Initialize(ToFrame(startSample), ToFrame(endSample));
        if (!file) return;
        // Older files hold regions past their sample or reversed.
        layer.UpdateAllAudioMarkers();
        // Times can be worked out only with the sample's rate at hand; this call then replaces the
        // attack and release fractions set earlier and adds the holds.
        if (file->HasAudioBuffer())
        {
            ConvertEnvelopes(layer, file->GetSampleRate());
            layer.SetLayerPlaybackMode(Layer::OneShotLengthBound);
            return;
        }
    }
    // True here for a file that came back without a buffer. What follows serves a sample that was
    // not found, or a call without a manager.
    if (!found.empty() && manager) return;

    set(Layer::AmpEnvAttack, Clamp(ampAttack));
    set(Layer::AmpEnvHold, Clamp(ampHold));
    set(Layer::AmpEnvRelease, Clamp(ampRelease));
    set(Layer::FreeEnvAttack, Clamp(fxAttack));
    set(Layer::FreeEnvHold, Clamp(fxHold));
    set(Layer::FreeEnvRelease, Clamp(fxRelease));
    layer.SetLayerPlaybackMode(Layer::OneShotLengthBound);
    if (!manager) return;
    // The request names the path as stored, not the copy with changed slashes. It carries the
    // target layer and passes the same region for both marker arguments.
    AudioFileMarkers region;
    region.Initialize(ToFrame(startSample), ToFrame(endSample));
    manager->RequestAudioFileLoad(AudioFileLoadRequest(SString(samplePath.c_str()), target, region, region, false));
}

// --- pads

CPad::CPad() : VObject(TheClass()) {}

// These values match the fallbacks in Serialize, so an absent pad and one without attributes or
// layers end up alike.
void CPad::Reset() noexcept
{
    for (CLayer& layer : layers) layer.Reset();
    mute = solo = 0.0f;
    level = 0.7937005f;
    lock = false;
    cutBy = 0;
    usingVelocitySplit = 0;
}

void CPad::Serialize(SerializationNode& node, VFoundation::ESerializationMode mode)
{
    if (VFoundation::IsStoring(mode)) return;
    for (int i = 0; i < kNumberOfLayers; ++i)
    {
        // Reset first, because a missing child skips Serialize and would leave the layer from an
        // earlier read.
        layers[i].Reset();
        if (SerializationNode* child = Child(node, "CLayer", Indexed("Layer%d", i))) layers[i].Serialize(*child, kRestore);
    }
    mute = ReadFloat(node, "Mute", 0.0f);
    solo = ReadFloat(node, "Solo", 0.0f);
    level = ReadFloat(node, "Level", 0.7937005f);
    lock = ReadBool(node, "Lock");
    cutBy = ReadInt(node, "CutBy", 0);
    usingVelocitySplit = ReadInt(node, "UsingVelocitySplit", 0);
}

void CPad::ConvertToPad(const SString& path, VObjectRef<Pad>& target, AudioFileManager* manager,
                        ILayerSerializationDelegate* main) const
{
    if (!target) return;
    Pad& pad = *target;
    pad.SetParameter(Pad::Gain, ConvertOlderGain(level), Source::ActualParameter);
    pad.SetMuteStatus(mute != 0.0f);
    pad.SetSoloStatus(solo != 0.0f);
    pad.SetLockState(lock);
    for (int i = 0; i < kNumberOfLayers; ++i)
    {
        // A layer without a sample path is skipped, and the pad keeps the layer it already has in
        // that slot.
        if (layers[i].samplePath.empty()) continue;
        // A new layer is swapped in before the conversion, so that settings the conversion leaves
        // alone, such as the mode for an unknown cut setting, come from a fresh layer and not from
        // the replaced one.
        VObjectRef<Layer> incoming = VFoundation::MakeRef<Layer>(pad.GetEngineIndex(), pad.GetPadIndex(),
                                                                static_cast<unsigned>(i), main,
                                                                main ? main->GetSongInfo() : nullptr);
        VObjectRef<Layer> outgoing;
        pad.SwapLayer(static_cast<unsigned>(i), incoming, outgoing);
        // Fetched back from the pad, so the conversion works on the layer that now sits in the
        // slot.
        VObjectRef<Layer> layer = pad.GetLayer(static_cast<unsigned>(i));
        layers[i].ConvertToLayer(path, layer, manager, cutBy, main);
    }
    // Handled after the loop, so the split is worked out with the pad's new layers in place. A
    // stored value other than 1 selects all layers.
    if (usingVelocitySplit == 1)
    {
        pad.SetLayerMode(Pad::kVelocitySplit);
        pad.AutoVelocitySplit();
    }
    else
        pad.SetLayerMode(Pad::kAllLayers);
}

// --- engines

CEngine::CEngine() : VObject(TheClass()) {}

// Gives the same values as reading an element without attributes or children.
void CEngine::ResetToNull() noexcept
{
    for (CPad& pad : pads) pad.Reset();
    for (CPattern& pattern : patterns) pattern.Reset();
    groove.Reset();
    mute = solo = false;
    volume = 0.7937005f;
    pitch = 0.5;
    pan = 0.5;
    numerator = denominator = 1.0;
    currentPattern = currentPad = 0;
    grooveTime = 0.0f;
}

void CEngine::Serialize(SerializationNode& node, VFoundation::ESerializationMode mode)
{
    if (VFoundation::IsStoring(mode)) return;
    for (int i = 0; i < kNumberOfPads; ++i)
    {
        pads[i].Reset();
        if (SerializationNode* child = Child(node, "CPad", Indexed("Pad%d", i))) pads[i].Serialize(*child, kRestore);
    }
    for (int i = 0; i < kNumberOfPatterns; ++i)
    {
        // Clears what an earlier read left, in case this pattern is absent from the node.
        patterns[i].Reset();
        if (SerializationNode* child = Child(node, "CPattern", Indexed("Pattern%d", i)))
            patterns[i].Serialize(*child, kRestore);
    }
    groove.Reset();
    if (SerializationNode* child = Child(node, "CGroove", "Groove")) groove.Serialize(*child, kRestore);
    mute = ReadBool(node, "Mute");
    solo = ReadBool(node, "Solo");
    volume = ReadFloat(node, "Volume", 0.7937005f);
    pitch = ReadDouble(node, "Pitch", 0.5);
    pan = ReadDouble(node, "Pan", 0.5);
    numerator = ReadDouble(node, "Numerator", 1.0);
    denominator = ReadDouble(node, "Denominator", 1.0);
    currentPattern = ReadInt(node, "CurrentPattern", 0);
    currentPad = ReadInt(node, "CurrentPad", 0);
    grooveTime = ReadFloat(node, "GrooveTime", 0.0f);
}

namespace {

// Out-of-range fractions are ignored by the engine; a NaN or a huge value
// must not reach the conversion.
unsigned WholeFraction(double value) noexcept
{
    // Both bounds are tested before the cast: 3.7 becomes 3, while -1, a NaN and values from
    // 4294967295 up become 0.
    return value >= 0.0 && value < 4294967295.0 ? static_cast<unsigned>(value) : 0u;
}

} // namespace

// Engine-wide settings go first, then the groove, the pads and, if asked for, the patterns. With
// withPatterns false the engine's patterns are not touched, which a kit import relies on.
void CEngine::ConvertToEngine(const SString& path, VObjectRef<Engine>& target, AudioFileManager* manager,
                              bool withPatterns, ILayerSerializationDelegate* main) const
{
    if (!target) return;
    Engine& engine = *target;
    engine.SetTempoNumerator(WholeFraction(numerator));
    engine.SetTempoDenominator(WholeFraction(denominator));
    engine.SetSoloStatus(solo);
    engine.SetMuteStatus(mute);
    engine.SetSwingTemplateDepth(Clamp(grooveTime));
    // The state is initialised ahead of gain, pan and pitch; keep this order so that no reset
    // follows them.
    engine.GetEngineState().Initialize();
    engine.SetParameter(Engine::Gain, ConvertOlderGain(volume), Source::ActualParameter);
    engine.SetParameter(Engine::Pan, Clamp(static_cast<float>(pan)), Source::ActualParameter);
    // Pitch counts semitones here, unlike a layer's 0 to 1 tune. It is limited to an octave each
    // way and cut toward zero: 3.7 gives 3, -3.7 gives -3 and the default 0.5 gives 0. The
    // isfinite test stops a NaN, which clamp would let through.
    const double semitones = std::isfinite(pitch) ? std::trunc(std::clamp(pitch, -12.0, 12.0)) : 0.0;
    engine.SetParameter(Engine::Pitch, Clamp(Convertor::ConvertPitchToNormalisedValue(semitones)),
                        Source::ActualParameter);
    // Starts from the engine's current template and sets it back whole, so the groove replaces
    // just the name, step count and step values.
    SwingTemplate swing = engine.GetSwingTemplate();
    groove.ConvertToSwingTemplate(swing);
    engine.SetSwingTemplate(swing);
    for (int i = 0; i < kNumberOfPads; ++i)
    {
        VObjectRef<Pad> pad = engine.GetPad(static_cast<unsigned>(i));
        pads[i].ConvertToPad(path, pad, manager, main);
    }
    if (!withPatterns) return;
    // A pattern slot the engine returns as null is passed over.
    for (int i = 0; i < kNumberOfPatterns; ++i)
        if (StepPattern* pattern = engine.GetPatternPtr(static_cast<unsigned>(i))) patterns[i].ConvertToStepPattern(*pattern);
}

// --- scenes

CScene::CScene() : VObject(TheClass()) { Reset(); }

// An entry of -1 stands for no pattern, so a reset scene plays nothing.
void CScene::Reset() noexcept { std::fill(std::begin(entries), std::end(entries), -1); }

void CScene::Serialize(SerializationNode& node, VFoundation::ESerializationMode mode)
{
    if (VFoundation::IsStoring(mode)) return;
    for (int i = 0; i < kNumberOfEntries; ++i)
    {
        // The names count from 1, so EngPatt1 fills entry 0. A number above 23 becomes -1, while
        // one below -1 is kept and left to ConvertToScene.
        const int value = ReadInt(node, Indexed("EngPatt%d", i + 1).c_str(), -1);
        entries[i] = value > 23 ? -1 : value;
    }
}

void CScene::ConvertToScene(Scene& scene) const
{
    // Clear has to come first, before the start mode and the entries are written.
    scene.Clear();
    scene.SetStart(Scene::kImmediate);
    bool used = false;
    // The loop runs to Scene::kNumEngines but indexes entries, so that constant must not exceed
    // kNumberOfEntries, which is 24.
    for (int engine = 0; engine < Scene::kNumEngines; ++engine)
    {
        const int v = entries[engine];
        SceneEngine* entry = scene.GetEngine(engine);
        // Only a damaged file holds an entry below -1: no pattern, as -1.
        const bool plays = v >= 0 && v <= 24;
        // Entry 5 selects pattern 5 with the power on; -1 gives pattern 0 with the power off,
        // where the 0 is just a filler.
        entry->SetPattern(plays ? static_cast<uint32_t>(v) : 0u);
        entry->SetPatternPower(plays);
        used = used || plays;
    }
    // One playing engine is enough to mark the scene as used.
    scene.SetUsed(used);
}
