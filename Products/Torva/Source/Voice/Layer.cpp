/*
 * Keeps the state of one sample layer: the shared audio file, the play and loop regions, the
 * modes, and a row of cells per parameter, whose first cell is the base value and whose others are
 * modulation amounts. Cells and modes are stored with relaxed atomics, so a reader gets whole
 * values but no order between them. GetModulatedParameterValue sums a row only when the flag kept
 * by UpdateHasModulation says it has modulation. Resets go from file to markers to parameters to
 * hold time, since the markers come from the file and the hold time from the markers and the
 * envelope.
 */
#include "Layer.h"

#include "AudioFile.h"
#include "AudioFileMetaData.h"
#include "Convertor.h"
#include "EnumNames.h"
#include "Envelope.h"
#include "MixingParts.h"
#include "ParameterRows.h"
#include "RelaxedCell.h"
#include "VectorOp.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

V_IMPLEMENT_CLASS_RECORD(Layer, VFoundation::VObject, "Layer")
V_IMPLEMENT_CLASS_NO_FACTORY(Layer)

void Layer::InitializeClass()
{
    // Runs while the class record is being made; this is why the lookups below call TheClass()
    // first, to have the display names in place.
    ReplaceDisplayNames();
}

void Layer::UninitializeClass() {}

namespace {
// Column 0 of a row (Defines::ActualParameter) holds the base value; columns from 1 up hold one
// amount per modulation source.
constexpr int kColumns = ParameterRows::kColumns;
// Relaxed order keeps each value whole but says nothing about others: two settings written in a
// row may be seen in either order.
constexpr auto kRelaxed = std::memory_order_relaxed;
// Amounts smaller than this, of either sign, count as no modulation in
// DoAnyParameterHaveModulationFromSource.
constexpr float kModulationThreshold = 1e-6f;
// UpdateAllAudioMarkers stretches shorter loops to this length where file and region leave room.
constexpr uint32_t kMinimumLoopFrames = 16;

// Indexed by LayerParameters, so the order must follow the enum. The compiler does not catch a
// value left out: the later ones would move up and the last would become 0.0f.
constexpr float kBaseDefaults[Layer::kNumberOfLayerParameters] = {
    Convertor::kConvertorGainBase, // Gain
    0.5f,                          // Pan
    Convertor::kConvertorGainBase, // VoiceGain
    0.5f, 0.5f, 0.5f, 0.5f,        // VoicePan, Octave, CoarseTune, FineTune
    0.0f,                          // PreDelay
    1.0f, 0.0f, 0.0f,              // FilterCutoff, FilterResonance, FilterType
    0.3f, 0.3f, 0.0f,              // FilterDrive, FilterAlgorithm, FilterActive
    // Amp, then free envelope: attack, decay, sustain, hold (-1: not yet
    // derived from the audio), release, three curves.
    0.0f, 0.02f, 1.0f, -1.0f, 0.001f, 0.5f, 0.5f, 0.5f,
    0.0f, 0.02f, 1.0f, -1.0f, 0.001f, 0.5f, 0.5f, 0.5f,
    0.5f, 0.5f, 0.5f, 0.5f,        // sample start, end, loop start, loop end offsets
    0.0f, 0.0f, 0.0f, 0.5f,        // LoopInRelease, AltLoopMode, XFadeLoopTime, XFadeLoopCurve
    0.0f, 0.5f, 0.0f, 0.0f,        // TimestretchActive, Amount, TracksBPM, Mode
};

// A function-local static is built on first use, so the map exists even when another static's
// initialiser asks for it. A name's position in the list is its enum number, here and in the maps
// below.
EnumNames& LayerParametersMap()
{
    static EnumNames names(
        "Gain, Pan, VoiceGain, VoicePan, Octave, CoarseTune, FineTune, PreDelay, FilterCutoff, FilterResonance, "
        "FilterType, FilterDrive, FilterAlgorithm, FilterActive, AmpEnvAttack, AmpEnvDecay, AmpEnvSustain, "
        "AmpEnvHold, AmpEnvRelease, AmpEnvAttackCurve, AmpEnvDecayCurve, AmpEnvReleaseCurve, FreeEnvAttack, "
        "FreeEnvDecay, FreeEnvSustain, FreeEnvHold, FreeEnvRelease, FreeEnvAttackCurve, FreeEnvDecayCurve, "
        "FreeEnvReleaseCurve, SampleStartPoint, SampleEndPoint, SampleLoopStartPoint, SampleLoopEndPoint, "
        "LoopInRelease, AltLoopMode, XFadeLoopTime, XFadeLoopCurve, TimestretchActive, TimestretchAmount, "
        "TimestretchTracksBPM, TimestretchMode");
    return names;
}

EnumNames& CutModeMap()
{
    static EnumNames names("NotCut, BySelf, ByPad, ByOtherPads, ByOtherPadsAndSelf, ByType, ByEngineGroup1, "
                           "ByEngineGroup2, ByGlobalGroup1, ByGlobalGroup2, ByGlobalGroup3, ByGlobalGroup4, "
                           "ByGlobalGroup5, ByGlobalGroup6, ByGlobalGroup7, ByGlobalGroup8");
    return names;
}

EnumNames& PlaybackModeMap()
{
    static EnumNames names("OneShot, OneShotLengthBound, Gated, Looping");
    return names;
}

EnumNames& SynthesisModeMap()
{
    static EnumNames names("Sampler, VintageSampler");
    return names;
}

EnumNames& TimestretchModeMap()
{
    static EnumNames names("Default, Fast");
    return names;
}

bool IsParameter(int parameter) noexcept
{
    return parameter >= 0 && parameter < Layer::kNumberOfLayerParameters;
}

// Guards the name functions that may throw; the noexcept accessors test IsParameter themselves and
// do nothing or return a neutral value.
void CheckParameter(int parameter)
{
    if (!IsParameter(parameter)) throw std::out_of_range("Layer::LayerParameters");
}

// Envelope times are stored as the fourth root of their share of the longest time: 0.5 stands for
// 1/16 of it. ResetHoldTime uses this to read stages and takes the root to write the hold.
float FourthPower(float v) noexcept
{
    const float square = v * v;
    return square * square;
}
} // namespace

// ---- Names

void Layer::ReplaceDisplayNames()
{
    // In enum order, one text for each cut mode, since the loop index is used as the mode number.
    static const char* const kCutNames[kNumberOfCutModes] = {
        "Not cut",        "Self",           "Pad",            "By other pads",  "Self + Other",   "Pad type",
        "Engine group 1", "Engine group 2", "Global group 1", "Global group 2", "Global group 3", "Global group 4",
        "Global group 5", "Global group 6", "Global group 7", "Global group 8"};
    for (int m = 0; m < kNumberOfCutModes; ++m) CutModeMap().Replace(m, kCutNames[m]);
    PlaybackModeMap().Replace(OneShot, "One shot");
    PlaybackModeMap().Replace(OneShotLengthBound, "Length bound");
    ReplaceLayerParameters(Gain, "LayerGain");
    ReplaceLayerParameters(Pan, "LayerPan");
    ReplaceLayerParameters(FilterCutoff, "Cutoff");
    ReplaceLayerParameters(FilterResonance, "Resonance");
    ReplaceLayerParameters(PreDelay, "PreDelayTime");
}

const std::string& Layer::ToString(LayerParameters parameter)
{
    CheckParameter(parameter);
    TheClass(); // the replaced names are in once the record exists
    return LayerParametersMap().ToString(parameter);
}

void Layer::ReplaceLayerParameters(LayerParameters parameter, const std::string& text)
{
    // TheClass() is not called here, unlike in ToString: ReplaceDisplayNames comes through this
    // method while the record is still being set up.
    CheckParameter(parameter);
    LayerParametersMap().Replace(parameter, text);
}

const std::string& Layer::ToString(LayerCutMode mode) noexcept
{
    TheClass();
    return CutModeMap().ToString(mode);
}

const std::string& Layer::ToString(LayerPlaybackMode mode) noexcept
{
    TheClass();
    return PlaybackModeMap().ToString(mode);
}

const std::string& Layer::ToString(LayerSynthesisMode mode) noexcept
{
    TheClass();
    return SynthesisModeMap().ToString(mode);
}

const std::string& Layer::ToString(LayerTimestretchMode mode) noexcept
{
    TheClass();
    return TimestretchModeMap().ToString(mode);
}

int Layer::StringToLayerCutMode(const std::string& text) noexcept
{
    // Makes sure the display names are in the map before the text is looked up; the other StringTo
    // methods do the same.
    TheClass();
    return CutModeMap().FromString(text);
}

int Layer::StringToLayerPlaybackMode(const std::string& text) noexcept
{
    TheClass();
    return PlaybackModeMap().FromString(text);
}

int Layer::StringToLayerSynthesisMode(const std::string& text) noexcept
{
    TheClass();
    return SynthesisModeMap().FromString(text);
}

int Layer::StringToLayerTimestretchMode(const std::string& text) noexcept
{
    TheClass();
    return TimestretchModeMap().FromString(text);
}

// ---- Construction

Layer::Layer(unsigned engineIndex, unsigned padIndex, unsigned layerIndex, ILayerSerializationDelegate* delegate,
             VDSP::SongInfo* songInfo)
    : VObject(TheClass())
    , EffectChainUser(songInfo)
    , m_cutMode(BySelf)
    , m_delegate(delegate)
    , m_songInfo(songInfo)
    , m_engineIndex(engineIndex)
    , m_padIndex(padIndex)
    , m_layerIndex(layerIndex)
    , m_playbackMode(OneShot)
    , m_synthesisMode(Sampler)
    , m_phasePosition(kPhaseNormal)
    , m_isReversed(false)
    , m_envTracksPitch(true)
    , m_hasModulation{}
{
    // The initialiser list does not name the parameter rows, markers or name; this gives them
    // their defaults. With no file yet, the markers become 0 to 0 and the holds stay at -1.
    ResetState(true);
    Initialize(engineIndex, padIndex, layerIndex);
    GetEffectChain().UpdateSongInfo(songInfo);
}

Layer::~Layer() = default;

void Layer::Initialize(unsigned engineIndex, unsigned padIndex, unsigned layerIndex) noexcept
{
    m_engineIndex = engineIndex;
    m_padIndex = padIndex;
    m_layerIndex = layerIndex;
    // The effect chain keeps its own copy of the three indices, so a change of place has to reach
    // it too.
    GetEffectChain().SetIdentity(static_cast<int>(engineIndex), static_cast<int>(padIndex),
                                 static_cast<int>(layerIndex));
}

void Layer::UpdateSongInfo(VDSP::SongInfo* songInfo) noexcept
{
    m_songInfo = songInfo;
    GetEffectChain().UpdateSongInfo(songInfo);
}

void Layer::Panic() noexcept
{
    GetEffectChain().Panic();
}

// ---- Audio file and regions

void Layer::SetAudioFile(const VFoundation::VObjectRef<AudioFile>& file, bool resetRegions) noexcept
{
    // Setting the file already held exchanges nothing, but can still reset the regions and the
    // name below.
    if (file.get() != m_audioFile.get())
    {
        ExchangeShared(m_audioFile, file);
        Edited();
    }
    AudioFile* held = m_audioFile.get();
    // Without samples there is no length to take regions from, so the old markers and name stay,
    // as they do when the caller asks to keep them.
    if (!held || !held->HasAudioBuffer() || !resetRegions) return;
    const uint32_t frames = held->GetNumberOfFrames();
    // The end marker is the last frame's index: 1000 frames give 0 to 999. An empty buffer gives 0
    // to 0, as 0 - 1 would wrap round to the largest unsigned value.
    m_startEndMarkers.Initialize(0, frames > 0 ? frames - 1 : 0);
    m_loopMarkers = held->GetLoopMarkers();
    m_name.StoreRelaxed(VFoundation::TFixedString<64>(held->GetNameOfFile().CString()));
}

void Layer::ClearAudioFile() noexcept
{
    // Only the file goes; markers, name and parameters stay as they were.
    ExchangeShared(m_audioFile, {});
    Edited();
}

void Layer::ForceClearAllSamples() noexcept
{
    ExchangeShared(m_audioFile, {});
    Edited();
}

void Layer::UpdateAllAudioMarkers() noexcept
{
    // Wide positions: a stored point of 4,000,000,000 is past the end of the
    // sample, not before its start (as a signed 32-bit view would read it).
    const int64_t s = m_startEndMarkers.GetStartSample(), e = m_startEndMarkers.GetEndSample();
    // Markers may be stored in either order; from here on start <= end and la <= lb.
    int64_t start = std::min(s, e), end = std::max(s, e);
    const int64_t ls = m_loopMarkers.GetStartSample(), le = m_loopMarkers.GetEndSample();
    int64_t la = std::min(ls, le), lb = std::max(ls, le);

    const AudioFile* file = m_audioFile.get();
    const bool bounded = file && file->HasAudioBuffer();
    // With no samples to measure there is no upper bound, and only the order of the markers and
    // the shortest loop are enforced.
    const int64_t n = bounded ? static_cast<int64_t>(file->GetNumberOfFrames()) : 0;
    if (bounded)
    {
        start = std::min(start, n);
        end = std::min(end, n);
    }
    // The steps build on each other: a loop that overlaps the region is trimmed to it, one wholly
    // outside becomes the whole region. With a region of 100 to 500, a loop of 600 to 700 first
    // gets lb = 500, then la = 100; a loop of 10 to 50 gets la = 100, then lb = 500.
    la = std::max(la, start);
    if (la > end || lb > end) lb = end;
    if (lb < start || la > end) la = start;
    if (lb < start) lb = end;
    // May push the loop end past the region or the file; the next step handles the file.
    if (lb < la + kMinimumLoopFrames) lb = la + kMinimumLoopFrames;
    // The shortest loop near the end of the file moves back into it, as far
    // as the region allows: a loop never reaches past the sample.
    if (bounded && lb > n)
    {
        lb = n;
        // With 1000 frames, a region from 0 and a loop of 995 to 998, lb grew to 1011, is cut to
        // 1000, and la moves back to 984. A region starting at 990 stops la there, leaving 10
        // frames.
        la = std::max(start, std::min(la, n - static_cast<int64_t>(kMinimumLoopFrames)));
    }
    // Back to the 32-bit range of the markers: without a file, a minimum loop near the top of that
    // range could otherwise wrap to a small position.
    const auto point = [](int64_t v) { return static_cast<uint32_t>(std::clamp<int64_t>(v, 0, UINT32_MAX)); };
    m_startEndMarkers.Initialize(point(start), point(end));
    m_loopMarkers.Initialize(point(la), point(lb));
}

// ---- Modes and settings

void Layer::SetLayerPlaybackMode(int mode) noexcept
{
    // An unknown mode is ignored and the current one stays.
    if (mode < OneShot || mode > Looping) return;
    m_playbackMode.store(mode, kRelaxed);
    Edited();
    if (mode != OneShotLengthBound) return;
    // In this mode both holds are pinned to their maximum and their modulation cells are cleared,
    // so no source can shorten them. ResetHoldTime keeps the same rule.
    for (const LayerParameters hold : {AmpEnvHold, FreeEnvHold})
    {
        for (int c = 1; c < kColumns; ++c) StoreRelaxed(m_parameters[hold][c], 0.0f);
        SetBase(hold, 1.0f);
    }
}

void Layer::SetLayerSynthesisMode(int mode) noexcept
{
    if (mode < Sampler || mode >= kNumberOfSynthesisModes) return;
    m_synthesisMode.store(mode, kRelaxed);
    Edited();
}

void Layer::SetPhasePosition(float value) noexcept
{
    // Just two values are ever stored: anything not exactly kPhaseInverted becomes normal.
    m_phasePosition.store(value == kPhaseInverted ? kPhaseInverted : kPhaseNormal, kRelaxed);
    Edited();
}

// Written byte by byte: the editor reads a layer's name while the audio
// thread renames it.
void Layer::SetName(const char* name) noexcept
{
    m_name.StoreRelaxed(VFoundation::TFixedString<64>(name));
}

void Layer::SetNameToDefault() noexcept
{
    m_name.StoreRelaxed(VFoundation::TFixedString<64>(""));
}

bool Layer::IsNameDefault() const noexcept
{
    // Reads a local copy, as the name may be rewritten by another thread during the test.
    VFoundation::TFixedString<64> copy;
    m_name.LoadRelaxedInto(copy);
    return copy.IsEmpty();
}

bool Layer::UsesTimeStretch() const noexcept
{
    // Switches live in the float rows like the other parameters, on from 0.5 up. The base value
    // decides; modulation amounts are not looked at.
    return Base(TimestretchActive) >= 0.5f;
}

bool Layer::DoesTimeStretchTrackHostBPM() const noexcept
{
    return Base(TimestretchTracksBPM) >= 0.5f;
}

int Layer::GetTimeStretchOptions() const noexcept
{
    return Base(TimestretchMode) >= 0.5f ? Fast : Default;
}

void Layer::ResetHoldTime(bool accountForPitch, bool setAmpHold, bool setFreeHold) noexcept
{
    // Both holds are set here whatever the two flags say, since the mode needs them at maximum.
    if (GetLayerPlaybackMode() == OneShotLengthBound)
    {
        SetBase(AmpEnvHold, 1.0f);
        SetBase(FreeEnvHold, 1.0f);
        return;
    }
    const AudioFile* file = m_audioFile.get();
    if (!file || !file->HasAudioBuffer()) return;

    const double rate = file->GetSampleRate();
    // Subtracted as doubles, so a start after the end gives a negative length that becomes 0
    // instead of a huge unsigned one.
    const double frames = std::max(0.0, double(m_startEndMarkers.GetEndSample()) - m_startEndMarkers.GetStartSample());
    double seconds = rate > 0.0 ? frames / rate : 0.0;
    // An empty region falls back to the length of the whole file. A rate of 0 leaves 0 seconds,
    // which ends as a hold of 0.
    if (!(seconds > 0.000001)) seconds = rate > 0.0 ? file->GetNumberOfFrames() / rate : 0.0;
    if (accountForPitch)
    {
        const double coarse = Base(CoarseTune), fine = Base(FineTune);
        // Coarse spans -12 to 12 semitones and fine -1 to 1. Both at 0.5 give 0 semitones and a
        // pitch of 1; coarse at 1.0 gives 12 and a pitch of 2, which halves the playing time.
        const double pitch = std::pow(2.0, (24.0 * coarse - 12.0 + 2.0 * fine - 1.0) / 12.0);
        // With time stretch on, pitch does not change how long the sample lasts, so the length is
        // left alone.
        if (pitch >= 0.000001 && Base(TimestretchActive) < 0.5f) seconds /= pitch;
    }
    const float sustain = Base(AmpEnvSustain);
    // The hold fills what attack, decay and release leave of the sample. At full sustain the decay
    // has no level to fall to, so its time is not taken off.
    const double envelope = FourthPower(Base(AmpEnvAttack)) * Envelope::kMaxAttackInSeconds +
                            (std::fabs(sustain - 1.0f) > 0.000001f
                                 ? FourthPower(Base(AmpEnvDecay)) * Envelope::kMaxDecayInSeconds
                                 : 0.0f) +
                            FourthPower(Base(AmpEnvRelease)) * Envelope::kMaxReleaseInSeconds;
    // Stages longer than the sample leave a hold of 0, not a negative one.
    const double h = std::clamp(seconds - envelope, 0.0, double(Envelope::kMaxHoldInSeconds));
    // Inverse of FourthPower: a hold of 1/16 of the longest is stored as 0.5.
    const float hold =
        static_cast<float>(std::clamp(std::pow(h / Envelope::kMaxHoldInSeconds, 0.25), 0.0, 1.0));
    if (setAmpHold) SetBase(AmpEnvHold, hold);
    if (setFreeHold) SetBase(FreeEnvHold, hold);
}

void Layer::TuneToBPM(float bpm) noexcept
{
    const AudioFile* file = m_audioFile.get();
    // Written as !(bpm > 0) so that NaN is turned away along with zero and negative values.
    if (!file || !(bpm > 0.0f) || !file->HasAudioBuffer()) return;
    // A tempo set by the user wins over the one from the master slices; the guess from the samples
    // is the last resort.
    float source = 0.0f;
    if (file->GetUserSliceAnalysisBPM() > 0.0f)
        source = file->GetUserSliceAnalysisBPM();
    else if (file->GetMasterSliceAnalysisBPM() > 0.0f)
        source = file->GetMasterSliceAnalysisBPM();
    else
        source = AudioFileMetaData::GuessBPMFromAudioBuffer(file->GetAudioBuffer().get(), m_startEndMarkers);
    // With no tempo found the tuning stays untouched; it also keeps the division below from
    // dividing by zero.
    if (!(source > 0.0f)) return;
    if (std::fabs(double(bpm) - source) < 0.000001) return;

    const double ratio = double(bpm) / source;
    // The factor is about 12 / ln 2, turning a natural logarithm into semitones: a ratio of 2
    // gives 12, a ratio of 0.5 gives -12.
    const double semitones = std::log(std::fabs(ratio)) * 17.312339006067457;
    const double n = (semitones + 12.0) / 24.0;
    // Maps -12 to 12 semitones onto 0 to 1; a ratio beyond an octave either way is held at the end
    // of the range.
    SetBase(CoarseTune, static_cast<float>(std::clamp(n, 0.0, 1.0)));
    // Fine tune takes what rounding to a whole semitone leaves: 3.16 semitones leave 0.16, stored
    // as 0.58. The remainder is at most half a semitone, so the result lies between 0.25 and 0.75.
    const double e = (n - 0.5) * 24.0;
    const double whole = std::round(e);
    SetBase(FineTune, static_cast<float>(std::clamp((e - whole) * 0.5 + 0.5, 0.0, 1.0)));
}

// ---- Parameter rows

void Layer::SetBase(LayerParameters parameter, float value) noexcept
{
    // Neither checks the parameter nor limits the value as SetLayerParameter does, so callers must
    // pass a valid enum value and a value in range.
    StoreRelaxed(m_parameters[parameter][Defines::ActualParameter], value);
    Edited();
}

float Layer::Base(LayerParameters parameter) const noexcept
{
    return LoadRelaxed(m_parameters[parameter][Defines::ActualParameter]);
}

void Layer::RemoveAllModulation(Defines::QuellixSources column) noexcept
{
    if (column < 0 || column >= kColumns) return;
    // The base column goes back to its defaults, since zero is no neutral value there (Pan rests
    // at 0.5); a source's column goes to 0.
    for (int p = 0; p < kNumberOfLayerParameters; ++p)
        StoreRelaxed(m_parameters[p][column], column == Defines::ActualParameter ? kBaseDefaults[p] : 0.0f);
    Edited();
    GetEffectChain().RemoveAllModulation(column);
}

void Layer::SetLayerParameter(LayerParameters parameter, float value, Defines::QuellixSources column) noexcept
{
    if (!IsParameter(parameter) || column < 0 || column >= kColumns) return;
    StoreRelaxed(m_parameters[parameter][column], ParameterRows::LimitCell(value, column));
    Edited();
    // A base value does not affect the flag; a changed amount does, and GetModulatedParameterValue
    // would skip it if the flag stayed false.
    if (column != Defines::ActualParameter) UpdateHasModulation(parameter);
}

float Layer::GetLayerParameter(LayerParameters parameter, Defines::QuellixSources column) const noexcept
{
    if (!IsParameter(parameter) || column < 0 || column >= kColumns) return 0.0f;
    return LoadRelaxed(m_parameters[parameter][column]);
}

const float* Layer::GetLayerParameterAndItsModulation(LayerParameters parameter) const noexcept
{
    // Points at the layer's own row of kColumns cells, not a copy: it shows later edits and must
    // not outlive the layer.
    return IsParameter(parameter) ? m_parameters[parameter].Data() : nullptr;
}

float Layer::GetDefaultLayerParameter(LayerParameters parameter, Defines::QuellixSources column) noexcept
{
    return column == Defines::ActualParameter && IsParameter(parameter) ? kBaseDefaults[parameter] : 0.0f;
}

bool Layer::DoesParameterHaveModulation(LayerParameters parameter) const noexcept
{
    return IsParameter(parameter) && LoadRelaxed(m_hasModulation[parameter]);
}

void Layer::UpdateHasModulation(LayerParameters parameter) noexcept
{
    if (!IsParameter(parameter)) return;
    // Taken from the whole row, so clearing one source keeps the flag set while another still has
    // an amount.
    StoreRelaxed(m_hasModulation[parameter], ParameterRows::ModulationBitField(m_parameters[parameter].Data()) != 0);
    Edited();
}

void Layer::UpdateAllHasModulation() noexcept
{
    for (int p = 0; p < kNumberOfLayerParameters; ++p) UpdateHasModulation(static_cast<LayerParameters>(p));
}

bool Layer::DoAnyParameterHaveModulationFromSource(Defines::QuellixSources column) const noexcept
{
    if (column < 0 || column >= kColumns) return false;
    for (int p = 0; p < kNumberOfLayerParameters; ++p)
        if (std::fabs(LoadRelaxed(m_parameters[p][column])) >= kModulationThreshold) return true;
    return false;
}

uint32_t Layer::GetLayerParameterModulationBitField(LayerParameters parameter) const noexcept
{
    return IsParameter(parameter) ? ParameterRows::ModulationBitField(m_parameters[parameter].Data()) : 0u;
}

float Layer::GetModulatedParameterValue(LayerParameters parameter, const float* values) const noexcept
{
    if (!IsParameter(parameter)) return 0.0f;
    // The usual short way out: without modulation the base value is the result and values is not
    // read.
    if (!LoadRelaxed(m_hasModulation[parameter])) return LoadRelaxed(m_parameters[parameter][Defines::ActualParameter]);
    // values must hold kColumns entries, laid out like the row.
    return VDSP::VectorOp::VectorParameterSum(m_parameters[parameter].Data(), values, kColumns);
}

void Layer::ResetParameters() noexcept
{
    for (int p = 0; p < kNumberOfLayerParameters; ++p)
    {
        for (int c = 0; c < kColumns; ++c) StoreRelaxed(m_parameters[p][c], c == 0 ? kBaseDefaults[p] : 0.0f);
        StoreRelaxed(m_hasModulation[p], false);
    }
    Edited();
}

// ---- Copy, exchange and reset

void Layer::CopySettingsFrom(const Layer& other) noexcept
{
    // Indices, delegate and song info are not touched, so the copy keeps its own place. The audio
    // file is left to the caller.
    m_cutMode.store(other.GetLayerCutMode(), kRelaxed);
    m_playbackMode.store(other.GetLayerPlaybackMode(), kRelaxed);
    m_synthesisMode.store(other.GetLayerSynthesisMode(), kRelaxed);
    m_isReversed.store(other.IsReversed(), kRelaxed);
    m_phasePosition.store(other.GetPhasePosition(), kRelaxed);
    m_velocitySplit = other.m_velocitySplit;
    m_loopMarkers = other.m_loopMarkers;
    m_startEndMarkers = other.m_startEndMarkers;
    m_name.StoreRelaxed(other.m_name);
    m_envTracksPitch.store(other.GetEnvTracksPitch(), kRelaxed);
    for (int p = 0; p < kNumberOfLayerParameters; ++p)
    {
        m_parameters[p].CopyFrom(other.m_parameters[p]);
        StoreRelaxed(m_hasModulation[p], LoadRelaxed(other.m_hasModulation[p]));
    }
    Edited();
}

void Layer::CopyFrom(const Layer& other) noexcept
{
    if (&other == this) return;
    // This form leaves the audio file as it is; the overload with allocate takes over the other
    // layer's file as well.
    CopyLockFrom(other);
    CopyMixFrom(other);
    CopyOutputsFrom(other);
    CopyAuxSendsFrom(other);
    CopySettingsFrom(other);
}

void Layer::CopyFrom(const Layer& other, bool allocate) noexcept
{
    if (&other == this) return;
    CopyMixingPartsFrom(*this, other, allocate);
    CopySettingsFrom(other);
    // Layers that already share the file are done: CopySettingsFrom has reported the edit. A
    // changed file is reported once more below.
    if (m_audioFile.get() == other.m_audioFile.get()) return;
    ExchangeShared(m_audioFile, other.m_audioFile);
    Edited();
}

void Layer::SwapWith(Layer& other, bool allocate) noexcept
{
    if (&other == this) return;
    // Puts this layer's value into the other and stores what came out here. Each store is whole,
    // but in between both layers briefly show the same value.
    const auto exchange = [](auto& mine, auto& theirs) { mine.store(theirs.exchange(mine.load(kRelaxed), kRelaxed), kRelaxed); };
    SwapMixingPartsWith(*this, other, allocate);
    exchange(m_cutMode, other.m_cutMode);
    exchange(m_playbackMode, other.m_playbackMode);
    exchange(m_isReversed, other.m_isReversed);
    exchange(m_phasePosition, other.m_phasePosition);
    // The inner call puts the other's file here and hands back the one held before, which the
    // outer call gives to the other layer.
    ExchangeShared(other.m_audioFile, ExchangeShared(m_audioFile, other.m_audioFile));
    // The name is too long for a single exchange, so it goes through a local copy.
    VFoundation::TFixedString<64> name;
    m_name.LoadRelaxedInto(name);
    m_name.StoreRelaxed(other.m_name);
    other.m_name.StoreRelaxed(name);
    exchange(m_envTracksPitch, other.m_envTracksPitch);
    exchange(m_synthesisMode, other.m_synthesisMode);
    m_velocitySplit.Swap(other.m_velocitySplit);
    m_startEndMarkers.SwapWith(other.m_startEndMarkers);
    m_loopMarkers.SwapWith(other.m_loopMarkers);
    for (int p = 0; p < kNumberOfLayerParameters; ++p)
    {
        m_parameters[p].SwapWith(other.m_parameters[p]);
        const bool mine = LoadRelaxed(m_hasModulation[p]);
        StoreRelaxed(m_hasModulation[p], LoadRelaxed(other.m_hasModulation[p]));
        StoreRelaxed(other.m_hasModulation[p], mine);
    }
    // Both layers changed, so both have to report it.
    Edited();
    other.Edited();
}

void Layer::ResetState(bool allocate) noexcept
{
    // The file must go first: ResetStateParameters would otherwise take the markers from it.
    ExchangeShared(m_audioFile, {});
    SetNameToDefault();
    // Moves the generation on after the file and the mode.
    ResetStateParameters(allocate);
}

void Layer::ResetStateParameters(bool allocate) noexcept
{
    m_cutMode.store(BySelf, kRelaxed);
    // Has to come before ResetEnvelopeState: in OneShotLengthBound, ResetHoldTime would set the
    // holds to 1.0 without looking at the sample.
    m_playbackMode.store(OneShot, kRelaxed);
    m_phasePosition.store(kPhaseNormal, kRelaxed);
    m_synthesisMode.store(Sampler, kRelaxed);
    m_isReversed.store(false, kRelaxed);
    m_envTracksPitch.store(true, kRelaxed);

    // Stays in force when no file is held; otherwise the file's length and loop replace it. Called
    // on its own, this method therefore keeps the sample and plays it whole again.
    m_startEndMarkers.Initialize(0, 0);
    m_loopMarkers.Initialize(0, 0);
    if (const AudioFile* file = m_audioFile.get())
    {
        const uint32_t frames = file->GetNumberOfFrames();
        m_startEndMarkers.Initialize(0, frames > 0 ? frames - 1 : 0);
        m_loopMarkers = file->GetLoopMarkers();
    }
    m_velocitySplit.Reset();

    GetEffectChain().ResetState(allocate);
    ResetAuxSends();
    ResetLockState();
    ResetMixState();
    ResetOutputState();
    ResetParameters();
    // Last, because the hold time is worked out from the markers and the envelope values set
    // above.
    ResetEnvelopeState();
}

void Layer::ResetEnvelopeState() noexcept
{
    // Relies on the amp and free envelope parameters standing next to each other in the enum.
    for (int p = AmpEnvAttack; p <= FreeEnvReleaseCurve; ++p)
        SetBase(static_cast<LayerParameters>(p), kBaseDefaults[p]);
    // Replaces the -1 placeholders with a hold that fits the sample at its original pitch. Without
    // samples it returns early and they remain.
    ResetHoldTime(false, true, true);
}
