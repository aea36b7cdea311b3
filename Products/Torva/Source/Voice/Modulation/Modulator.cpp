/*
 * Holds one modulation slot: a type, the generator that type needs, and a row per parameter with a
 * base value in column 0 and modulation depths in the others. For each block the host's sources
 * are folded into the rows to give values in 0..1, which then drive the generator. Triggers and
 * transport starts go through Reset, which starts the generator afresh or lines it up with the
 * song position. The editor reads the last computed values, and most shared fields are stored and
 * loaded as relaxed atomics. Changing the type replaces both rows and generator, so it must come
 * before parameters are set or restored.
 */
#include "Modulator.h"

#include "ADEnvelope.h"
#include "BouncingBall.h"
#include "ConstMod.h"
#include "IQuellixHost.h"
#include "LFO.h"
#include "MathModulator.h"
#include "NodeValues.h"
#include "ParameterRows.h"
#include "PhaseModLFO.h"
#include "RelaxedCell.h"
#include "SampleAndHold.h"
#include "SerializationNode.h"
#include "SimpleStepSequencer.h"
#include "VLog.h"
#include "VectorOp.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

using VFoundation::SerializationNode;
using VFoundation::SString;

V_IMPLEMENT_CLASS(Modulator, VFoundation::VObject)

namespace {

constexpr int kColumns = Modulator::kColumns;
// The Maths sources are counted from the Velocity column.
constexpr int kFirstMathsSource = Defines::Velocity;
constexpr int kLastMathsChoice = Defines::kNumberOfQuellixSources - 1 - kFirstMathsSource; // 25

// Switch parameters are stored as 0..1 like the others, and 0.5 already counts as on.
bool On(float value) noexcept { return value >= 0.5f; }

int Nearest(float value) noexcept { return static_cast<int>(std::lround(value)); }

// Into 0..1: a negative phase from below, then a phase of 1 or more.
double WrapPhase(double p) noexcept
{
    // A whole negative number comes out as 1 here, so the second test must still run: -0.25
    // becomes 0.75, while -2 becomes 1 and then 0.
    if (p < 0.0) p = std::fmod(p, 1.0) + 1.0;
    if (p >= 1.0) p = std::fmod(p, 1.0);
    return p;
}

} // namespace

Modulator::Modulator() : VObject(TheClass()) {}

// Defined here because destroying the generators' unique_ptr members needs their complete classes.
Modulator::~Modulator() = default;

VFoundation::VObjectRef<Modulator> Modulator::AllocateModulator(ModulatorType type)
{
    VFoundation::VObjectRef<Modulator> slot = NewTyped();
    AllocateModulator(*slot, type);
    return slot;
}

// Turns an existing slot into the given type in place. Old rows, trigger flags and the name are
// replaced by defaults, while the reset-at-start flag stays as it was. It allocates memory.
void Modulator::AllocateModulator(Modulator& slot, ModulatorType type)
{
    // A value past the list is no type at all.
    if (type < kLFO || type > kTypeNone) type = static_cast<ModulatorType>(kTypeNone);
    // The type has to be stored first, since CreateGenerator and SetNameToDefault both read it
    // back from the slot.
    StoreRelaxed(slot.m_type, static_cast<int32_t>(type));
    slot.CreateGenerator();
    for (auto& engine : slot.m_padTriggers)
        for (bool& flag : engine) StoreRelaxed(flag, false);
    for (bool& flag : slot.m_engineTriggers) StoreRelaxed(flag, false);
    const int count = GetNumberOfParametersForSource(type);
    std::vector<Row> rows(static_cast<size_t>(count), Row{});
    // Only the base value gets a default; the depths start at 0, so a new slot is unmodulated.
    for (int i = 0; i < count; ++i) rows[i].cells[0] = GetDefaultParameterValue(type, i);
    slot.m_rows.swap(rows);
    slot.m_lastValues.assign(static_cast<size_t>(count), 0.0f);
    slot.SetNameToDefault();
}

void Modulator::CreateGenerator()
{
    // All are dropped before one is made, so at most one generator exists. Other methods rely on
    // this and use a non-null pointer as a test of the type.
    m_adEnvelope.reset();
    m_lfo.reset();
    m_phaseModLFO.reset();
    m_sampleAndHold.reset();
    m_sequencer.reset();
    m_mathModulator.reset();
    m_constMod.reset();
    m_bouncingBall.reset();
    VDSP::SampleRateUser* generator = nullptr;
    switch (m_type)
    {
    case kLFO: generator = (m_lfo = std::make_unique<LFO>()).get(); break;
    case kMorphingLFO: generator = (m_phaseModLFO = std::make_unique<PhaseModLFO>()).get(); break;
    case kSampleAndHold: generator = (m_sampleAndHold = std::make_unique<SampleAndHold>()).get(); break;
    case kADEnvelope: generator = (m_adEnvelope = std::make_unique<ADEnvelope>()).get(); break;
    case kMiniSequencer: generator = (m_sequencer = std::make_unique<SimpleStepSequencer>()).get(); break;
    case kMaths: generator = (m_mathModulator = std::make_unique<MathModulator>()).get(); break;
    case kConstant: generator = (m_constMod = std::make_unique<ConstMod>()).get(); break;
    case kBouncingBall: generator = (m_bouncingBall = std::make_unique<BouncingBall>()).get(); break;
    default: break;
    }
    // A generator runs at its slot's rate, never at its own default.
    if (generator) generator->SetSampleRate(m_sampleRate, m_baseSampleRate, m_overSampleFactor);
}

// Copies the settings and builds a new generator, so the phase, level or step of the other slot's
// running generator does not come along.
Modulator& Modulator::operator=(const Modulator& other)
{
    if (&other == this) return *this;
    StoreRelaxed(m_type, LoadRelaxed(other.m_type));
    m_rows.resize(other.m_rows.size());
    for (size_t i = 0; i < m_rows.size(); ++i)
        for (int c = 0; c < kColumns; ++c) StoreRelaxed(m_rows[i].cells[c], LoadRelaxed(other.m_rows[i].cells[c]));
    m_lastValues.resize(other.m_lastValues.size());
    for (size_t i = 0; i < m_lastValues.size(); ++i)
        StoreRelaxed(m_lastValues[i], LoadRelaxed(other.m_lastValues[i]));
    // The bits are rebuilt from the copied cells and must agree with them, or ComputeValues would
    // skip a depth.
    UpdateDepthBits();
    CopyTriggerSetup(other);
    CreateGenerator();
    // The sequencer plays its step rows as written.
    if (m_sequencer)
        for (int k = 0; k < SimpleStepSequencer::kNumberOfSteps; ++k)
            m_sequencer->SetStepValue(k, m_rows[kSequencerStep1 + k].cells[0]);
    return *this;
}

void Modulator::CopyTriggerSetup(const Modulator& other)
{
    StoreRelaxed(m_resetsOnTransportStart, LoadRelaxed(other.m_resetsOnTransportStart));
    for (int e = 0; e < kNumberOfEngines; ++e)
    {
        for (int p = 0; p < kNumberOfPads; ++p)
            StoreRelaxed(m_padTriggers[e][p], LoadRelaxed(other.m_padTriggers[e][p]));
        StoreRelaxed(m_engineTriggers[e], LoadRelaxed(other.m_engineTriggers[e]));
    }
}

void Modulator::SetSampleRate(float rate, float baseRate, int overSampleFactor) noexcept
{
    // The slot keeps the rate itself too, because CreateGenerator hands it to generators made
    // later.
    SampleRateUser::SetSampleRate(rate, baseRate, overSampleFactor);
    VDSP::SampleRateUser* generators[] = {m_adEnvelope.get(),    m_lfo.get(),      m_phaseModLFO.get(),
                                          m_sampleAndHold.get(), m_sequencer.get(), m_mathModulator.get(),
                                          m_constMod.get(),      m_bouncingBall.get()};
    for (VDSP::SampleRateUser* generator : generators)
        if (generator) generator->SetSampleRate(rate, baseRate, overSampleFactor);
}

Modulator::ModulatorType Modulator::GetModulationType() const noexcept
{
    return static_cast<ModulatorType>(LoadRelaxed(m_type));
}

// --- the name

void Modulator::SetName(const char* name) noexcept
{
    // At most kNameCapacity - 1 characters are taken, which leaves room for the terminator. A null
    // name becomes an empty one.
    const size_t n = name ? ::strnlen(name, kNameCapacity - 1) : 0;
    for (size_t i = 0; i < n; ++i) StoreRelaxed(m_name[i], name[i]);
    StoreRelaxed(m_name[n], '\0');
}

SString Modulator::GetName() const
{
    char copy[kNameCapacity];
    for (int i = 0; i < kNameCapacity; ++i)
    {
        copy[i] = LoadRelaxed(m_name[i]);
        if (copy[i] == '\0') break;
    }
    // Characters are loaded one by one while another thread may be writing the name, so the copy
    // is ended here even if no terminator was met.
    copy[kNameCapacity - 1] = '\0';
    return SString(copy);
}

bool Modulator::IsNameDefault() const
{
    // Compares with the current type's short name; Serialize writes a name only when this is
    // false.
    return std::strcmp(GetName().CString(), GetShortNameForModulator(GetModulationType())) == 0;
}

void Modulator::SetNameToDefault() noexcept
{
    SetName(GetShortNameForModulator(GetModulationType()));
}

// --- parameters

bool Modulator::ValidIndex(int index, int source, const char* operation) const noexcept
{
    // Source 0 is the base value and the higher ones are depths. The row count depends on the
    // type, so an index valid for one type may be refused for another.
    if (index >= 0 && index < static_cast<int>(m_rows.size()) && source >= 0 && source < kColumns) return true;
    // The rejected call's trace; a bound file or automation can carry any index.
    VFoundation::VLog::Trace("Error: %s, parameter %d or source %d out of range for %s\n", operation, index, source,
                             GetShortNameForModulator(GetModulationType()));
    return false;
}

bool Modulator::SetParameter(int index, int source, float value) noexcept
{
    if (!ValidIndex(index, source, "Modulator::SetParameter")) return false;
    const float cell = ParameterRows::LimitCell(value, source);
    Row& row = m_rows[index];
    StoreRelaxed(row.cells[source], cell);
    if (source > 0)
    {
        const uint32_t bit = uint32_t(1) << source;
        // A set bit tells ComputeValues to visit the column: a depth for source 3 sets the bit of
        // value 8, and a depth of 0 clears it again. Column 0 has no bit because the base value is
        // always added.
        row.depths = cell != 0.0f ? (row.depths | bit) : (row.depths & ~bit);
    }
    // Only the base value plays: a depth on a step row leaves its value alone.
    if (m_sequencer && source == 0 && index >= kSequencerStep1 && index <= kSequencerStep16)
        m_sequencer->SetStepValue(index - kSequencerStep1, cell);
    return true;
}

float Modulator::GetParameter(int index, int source) const noexcept
{
    // An index out of range reads as 0 without a trace, unlike in SetParameter.
    if (index < 0 || index >= static_cast<int>(m_rows.size()) || source < 0 || source >= kColumns) return 0.0f;
    return LoadRelaxed(m_rows[index].cells[source]);
}

float Modulator::GetLastQuellixParameter(int index) const noexcept
{
    if (index < 0 || index >= static_cast<int>(m_lastValues.size())) return 0.0f;
    // This is the value after modulation and limiting, as the last ComputeValues left it; it is 0
    // until the first one has run.
    return LoadRelaxed(m_lastValues[index]);
}

bool Modulator::RemoveAllModulation(int source) noexcept
{
    if (source < 0 || source >= kColumns)
    {
        VFoundation::VLog::Trace("Error: Modulator::RemoveAllModulation, source %d out of range\n", source);
        return false;
    }
    for (Row& row : m_rows)
    {
        // Cell and bit are cleared together so that they keep agreeing.
        StoreRelaxed(row.cells[source], 0.0f);
        if (source > 0) row.depths &= ~(uint32_t(1) << source);
    }
    return true;
}

int Modulator::GainIndex() const noexcept
{
    // The gain is taken to be the last parameter of a type, so a new parameter must go before it.
    // A type without parameters gives -1, which GetGain answers with 1.
    return GetNumberOfParametersForSource(GetModulationType()) - 1;
}

float Modulator::GetGain() const noexcept
{
    const int gain = GainIndex();
    return gain >= 0 ? GetLastQuellixParameter(gain) : 1.0f;
}

// --- triggers and transport

void Modulator::SetTriggerPad(int engine, int pad, bool on) noexcept
{
    if (engine < 0 || engine >= kNumberOfEngines || pad < 0 || pad >= kNumberOfPads) return;
    StoreRelaxed(m_padTriggers[engine][pad], on);
}

bool Modulator::WillTriggerOnPad(int engine, int pad) const noexcept
{
    if (engine < 0 || engine >= kNumberOfEngines || pad < 0 || pad >= kNumberOfPads) return false;
    return LoadRelaxed(m_padTriggers[engine][pad]);
}

void Modulator::SetEngineTrigger(int engine, bool on) noexcept
{
    if (engine < 0 || engine >= kNumberOfEngines) return;
    StoreRelaxed(m_engineTriggers[engine], on);
}

uint64_t Modulator::GetEngineTriggers() const noexcept
{
    uint64_t flags = 0;
    // Each engine has a byte of its own: engines 0 and 2 give 1 + 65536 = 65537. Eight engines
    // fill the 64 bits.
    for (int e = 0; e < kNumberOfEngines; ++e)
        if (LoadRelaxed(m_engineTriggers[e])) flags |= uint64_t(1) << (8 * e);
    return flags;
}

void Modulator::SetResetsOnTransportStarted(bool on) noexcept
{
    StoreRelaxed(m_resetsOnTransportStart, on);
}

bool Modulator::ResetsOnTransportStarted() const noexcept
{
    return LoadRelaxed(m_resetsOnTransportStart);
}

void Modulator::NoteOn(int engine, int pad, const IQuellixHost& host) noexcept
{
    // Position and tempo can be 0 because a triggered Reset uses neither.
    if (WillTriggerOnPad(engine, pad)) Reset(0.0, 0.0f, host, true);
}

void Modulator::EngineChangedPattern(int engine, const IQuellixHost& host) noexcept
{
    if (engine < 0 || engine >= kNumberOfEngines) return;
    if (m_engineTriggers[engine]) Reset(0.0, 0.0f, host, true);
}

void Modulator::TransportStarted(double position, float tempo, const IQuellixHost& host) noexcept
{
    // The sequencer starts running whether or not the slot resets with the transport; only its
    // position depends on the flag.
    if (m_sequencer) m_sequencer->Start();
    if (!m_resetsOnTransportStart) return;
    // With the Trig switch on, the Reset below leaves the sequencer alone, so this is the only
    // reset it gets there.
    if (m_sequencer) m_sequencer->ResetFromHostOrPattern(0);
    Reset(position, tempo, host, false);
}

void Modulator::TransportStopped() noexcept
{
    if (m_sequencer) m_sequencer->Stop();
}

int Modulator::SamplesPerStep(float rate, float tempo) const noexcept
{
    // The rate is always read as synced here, hence the fixed 1. At 48000 samples a second, 8
    // steps a second give 6000 samples a step.
    const float frequency = GetFrequencyInHertz(rate, 1.0f, tempo);
    const double samples = frequency > 0.0f ? std::floor(double(m_sampleRate) / double(frequency)) : double(INT_MAX);
    // No tempo (or a huge one) still gives a step of a valid length.
    if (!(samples >= 1.0)) return 1;
    // Limited before the cast, since converting a double beyond the int range is undefined.
    return samples > double(INT_MAX) ? INT_MAX : static_cast<int>(samples);
}

void Modulator::PositionSequencer(double position, float tempo, const float* v) noexcept
{
    const float frequency = GetFrequencyInHertz(v[kSequencerRate], 1.0f, tempo);
    const int samplesPerStep = SamplesPerStep(v[kSequencerRate], tempo);
    // The parameter's 0..1 becomes 1..16 steps; 0.5 gives 7 + 1 = 8.
    const int steps = static_cast<int>(std::floor(15.0f * v[kSequencerNumberOfSteps])) + 1;
    int step = 0;
    if (tempo > 0.0f)
    {
        // Position in beats times 60 over tempo is seconds, and times the frequency it is steps.
        // Beat 5 at 120 with 8 steps a second is 2.5 s or 20 steps; in a 16-step pattern that
        // wraps to a quarter, so step 4.
        const double elapsed = position * 60.0 * double(frequency) / double(tempo);
        const double q = WrapPhase(elapsed / steps);
        if (std::isfinite(q))
        {
            const double s = double(samplesPerStep);
            // The place in the pattern is cut to whole samples before it is divided into steps,
            // and the clamp keeps rounding from reaching one step past the end.
            step = std::clamp(static_cast<int>(std::floor(std::trunc(q * steps * s) / s)), 0, steps - 1);
        }
    }
    m_sequencer->Reset(step);
}

// Starts the generator again. With `trigger` set it begins at its start phase or first step;
// otherwise the periodic types and the sequencer are placed where the song position puts them.
void Modulator::Reset(double position, float tempo, const IQuellixHost& host, bool trigger) noexcept
{
    float v[kMaxParameters];
    // Computed first so that the start phase includes the present modulation. This also refreshes
    // the values the editor reads.
    ComputeValues(host, v);
    const int type = GetModulationType();
    if (type == kNumberOfModulatorTypes) return;

    // The periodic types: Sync's base value, never its modulation.
    double phase = 0.0;
    if (type == kLFO || type == kMorphingLFO || type == kSampleAndHold)
    {
        // The three periodic types share the code below through the LFO's row numbers, which holds
        // only while their phase, rate and sync rows have the same indices.
        static_assert(int(kLFOPhase) == int(kMorphingLFOPhase) && int(kLFOPhase) == int(kSAndHPhase) &&
                      int(kLFORate) == int(kMorphingLFORate) && int(kLFORate) == int(kSAndHRate) &&
                      int(kLFOSync) == int(kMorphingLFOSync) && int(kLFOSync) == int(kSAndHSync));
        phase = v[kLFOPhase];
        if (!trigger)
        {
            const float frequency = GetFrequencyInHertz(v[kLFORate], m_rows[kLFOSync].cells[0], tempo);
            // At 2 Hz and tempo 120, beat 1.25 is 0.625 s or 1.25 cycles; a start phase of 0.1
            // makes that 0.35. Without a tempo, or if the result is not finite, the start phase
            // alone is used.
            const double p = tempo > 0.0f ? WrapPhase(position * 60.0 * double(frequency) / double(tempo) + phase)
                                          : phase;
            phase = std::isfinite(p) ? p : v[kLFOPhase];
        }
    }
    switch (type)
    {
    case kLFO: m_lfo->ResetPhase(phase); break;
    case kMorphingLFO: m_phaseModLFO->ResetPhase(phase); break;
    case kSampleAndHold: m_sampleAndHold->Reset(static_cast<float>(phase)); break;
    case kADEnvelope: m_adEnvelope->NoteOn(1.0f); break;
    case kBouncingBall: m_bouncingBall->NoteOn(1.0f); break;
    case kMaths: m_mathModulator->Reset(); break;
    case kMiniSequencer:
        // A trigger goes to the first step even with the Trig switch on, whereas a transport start
        // then does not position the sequencer.
        if (trigger)
            m_sequencer->Reset(0);
        else if (!On(v[kSequencerTrig]))
            PositionSequencer(position, tempo, v);
        break;
    default: break;
    }
}

// --- processing and display

void Modulator::ComputeValues(const IQuellixHost& host, float* values) noexcept
{
    // One factor per source column, worked out once and used for all the rows.
    alignas(32) float computed[kColumns];
    VDSP::VectorOp::PrecomputeModulationValuesForParameterSum(computed, host.GetModValues(), host.GetModGain(),
                                                             host.GetModSubtractor(), kColumns);
    const int count = static_cast<int>(m_rows.size());
    for (int i = 0; i < count; ++i)
    {
        // The dot product of the row with the computed sources, over the
        // columns that hold a depth (a slot row rarely has more than a few).
        const Row& row = m_rows[i];
        float sum = row.cells[0];
        // Each pass clears the lowest set bit, and countr_zero gives its column: bits 10010 visit
        // columns 1 and 4.
        for (uint32_t bits = row.depths; bits != 0; bits &= bits - 1)
        {
            const int c = std::countr_zero(bits);
            sum += row.cells[c] * computed[c];
        }
        // Written as comparisons so that a NaN sum also ends as 0. A base of 0.8 with a depth of
        // 0.5 on a source at 1 is limited to 1.
        values[i] = sum > 0.0f ? (sum < 1.0f ? sum : 1.0f) : 0.0f;
        StoreRelaxed(m_lastValues[i], values[i]);
    }
}

// Needed after cells are written directly, as in a copy or restore; SetParameter keeps the bits up
// to date itself.
void Modulator::UpdateDepthBits() noexcept
{
    for (Row& row : m_rows)
    {
        row.depths = 0;
        for (int c = 1; c < kColumns; ++c)
            if (row.cells[c] != 0.0f) row.depths |= uint32_t(1) << c;
    }
}

void Modulator::Process(float* block, int length, const IQuellixHost& host, float tempo) noexcept
{
    const int type = GetModulationType();
    // An empty slot leaves the block as it was, so the caller must not count on it being filled.
    if (type == kNumberOfModulatorTypes || length <= 0) return;
    float v[kMaxParameters];
    // Parameters are computed once per block and stay fixed within it. The gain is computed as
    // well but not applied here; GetGain reports it.
    ComputeValues(host, v);
    switch (type)
    {
    case kLFO:
        // Sync comes from the base value, so modulation cannot switch it. The shape is spread over
        // 0..8: 0.5 selects number 4, SawDown.
        m_lfo->Process(block, length, GetFrequencyInHertz(v[kLFORate], m_rows[kLFOSync].cells[0], tempo),
                       Nearest(8.0f * v[kLFOShape]));
        break;
    case kMorphingLFO:
        m_phaseModLFO->Process(block, length,
                               GetFrequencyInHertz(v[kMorphingLFORate], m_rows[kMorphingLFOSync].cells[0], tempo),
                               v[kMorphingLFOAsymmetry], v[kMorphingLFOSwing]);
        break;
    case kSampleAndHold:
        m_sampleAndHold->Process(block, length,
                                 GetFrequencyInHertz(v[kSAndHRate], m_rows[kSAndHSync].cells[0], tempo),
                                 v[kSAndHSlew]);
        break;
    case kADEnvelope:
        m_adEnvelope->Process(block, length, v[kADAttack], v[kADDecay], v[kADAttackCurve], v[kADDecayCurve]);
        break;
    case kMiniSequencer:
        // The step setting is passed as 0..15, one below the 1..16 count that PositionSequencer
        // works with.
        m_sequencer->Process(block, length, SamplesPerStep(v[kSequencerRate], tempo), On(v[kSequencerDrunk]),
                             On(v[kSequencerReverse]), On(v[kSequencerTrig]),
                             static_cast<int>(std::floor(15.0f * v[kSequencerNumberOfSteps])), v[kSequencerSlew]);
        break;
    case kMaths:
    {
        // Maths reads the host's source values directly, without the factors ComputeValues
        // applies.
        const float* sources = host.GetModValues();
        // Choice 0 is Velocity, and 0.2 selects the fifth source after it. The clamp keeps the
        // index inside the source list.
        const int a = std::clamp(Nearest(25.0f * v[kMathSourceA]), 0, kLastMathsChoice);
        const int b = std::clamp(Nearest(25.0f * v[kMathSourceB]), 0, kLastMathsChoice);
        // The 35 operators are spread over 0..34, so 0.5 selects number 17, APlusBPower2.
        m_mathModulator->Process(block, length, sources[kFirstMathsSource + a], sources[kFirstMathsSource + b],
                                 Nearest(34.0f * v[kMathOperator]));
        break;
    }
    case kConstant: ConstMod::Process(block, length, v[kConstModConstant]); break;
    case kBouncingBall:
        m_bouncingBall->Process(block, length, v[kBouncingBallGravity], v[kBouncingBallSpeed]);
        break;
    default: break;
    }
}

void Modulator::GetVisualization(float* curve, int count) const
{
    const int type = GetModulationType();
    float v[kMaxParameters] = {};
    // Draws from the last computed values, so no host is needed and the preview shows the
    // modulation of the latest block.
    for (int i = 0; i < GetNumberOfParametersForSource(type); ++i) v[i] = GetLastQuellixParameter(i);
    switch (type)
    {
    case kLFO: LFO::GetVisualization(curve, count, v[kLFOPhase], Nearest(8.0f * v[kLFOShape])); break;
    case kMorphingLFO:
        PhaseModLFO::GetVisualization(curve, count, v[kMorphingLFOPhase], v[kMorphingLFOAsymmetry],
                                      v[kMorphingLFOSwing]);
        break;
    case kSampleAndHold: SampleAndHold::GetVisualization(curve, count, v[kSAndHPhase], 120.0f, v[kSAndHSlew]); break;
    case kADEnvelope:
        ADEnvelope::GetVisualization(curve, count, v[kADAttack], v[kADDecay], v[kADAttackCurve], v[kADDecayCurve]);
        break;
    case kMiniSequencer:
    {
        float steps[SimpleStepSequencer::kNumberOfSteps];
        // The steps come from the sequencer itself, not from the rows, so the preview shows the
        // values it plays.
        for (int k = 0; k < SimpleStepSequencer::kNumberOfSteps; ++k) steps[k] = m_sequencer->GetStepValue(k);
        SimpleStepSequencer::GetVisualization(curve, count,
                                              static_cast<int>(std::floor(15.0f * v[kSequencerNumberOfSteps])), steps,
                                              v[kSequencerSlew]);
        break;
    }
    case kConstant:
        for (int i = 0; i < count; ++i) curve[i] = v[kConstModConstant];
        break;
    case kBouncingBall:
        BouncingBall::GetVisualization(curve, count, v[kBouncingBallGravity], v[kBouncingBallSpeed]);
        break;
    // Maths has no curve, and like an empty slot it leaves the points untouched.
    default: break;
    }
}

int Modulator::GetVisualization() const noexcept
{
    // The step now playing, or -1 for the other types.
    return m_sequencer && GetModulationType() == kMiniSequencer ? m_sequencer->GetCurrentStep() : -1;
}

float Modulator::GetLastOutput() noexcept
{
    if (m_sampleAndHold) return m_sampleAndHold->GetAverage();
    // Reading takes the mean and begins a new one, so two regular readers would each see only part
    // of the outputs.
    if (m_mathModulator) return m_mathModulator->GetAverage();
    return 0.0f;
}

// --- the file form

namespace {

// "<parameter>_<source>" for every column of one row.
void RowNames(int type, int index, SString* names)
{
    for (int c = 0; c < kColumns; ++c)
    {
        names[c] = SString(Modulator::GetParameterName(type, index));
        names[c].Append("_");
        names[c].Append(Defines::ToString(static_cast<Defines::QuellixSources>(c)));
    }
}

void RowDefaults(int type, int index, float* defaults)
{
    defaults[0] = Modulator::GetDefaultParameterValue(type, index);
    for (int c = 1; c < kColumns; ++c) defaults[c] = 0.0f;
}

SString TriggerName(const char* format, int a, int b = 0)
{
    char buffer[32];
    // A format with one number ignores `b`, so the same helper names pad and engine flags.
    std::snprintf(buffer, sizeof buffer, format, a, b);
    return SString(buffer);
}

} // namespace

void Modulator::Serialize(SerializationNode& node, VFoundation::ESerializationMode mode)
{
    const bool storing = VFoundation::IsStoring(mode);
    if (storing)
        node.SetAttribute(SString("ResetAtStart"), LoadRelaxed(m_resetsOnTransportStart), true);
    else
        m_resetsOnTransportStart = NodeValues::BoolOr(node, SString("ResetAtStart"), true);

    SString names[kColumns];
    float defaults[kColumns];
    if (storing)
    {
        const int type = GetModulationType();
        // An empty slot is stored without a type.
        if (type != kNumberOfModulatorTypes) node.SetAttribute(SString("Type"), ToString(GetModulationType()));
        for (int i = 0; i < static_cast<int>(m_rows.size()); ++i)
        {
            RowNames(type, i, names);
            RowDefaults(type, i, defaults);
            ParameterRows::Store(node, names, m_rows[i].cells, defaults);
        }
        if (!IsNameDefault()) node.SetAttribute(SString("modName"), GetName());
    }
    else
    {
        const ModulatorType type = StringToModulatorType(node.GetAttributeAsString(SString("Type")));
        // Must run before the rows are read: it sizes them for the type and sets the default name,
        // which stays if the file has none.
        AllocateModulator(*this, type);
        for (int i = 0; i < static_cast<int>(m_rows.size()); ++i)
        {
            RowNames(type, i, names);
            RowDefaults(type, i, defaults);
            ParameterRows::Restore(node, names, m_rows[i].cells, defaults);
        }
        // Restore writes the cells directly, so the bits have to be rebuilt before the next block.
        UpdateDepthBits();
        if (m_sequencer)
            for (int k = 0; k < SimpleStepSequencer::kNumberOfSteps; ++k)
                m_sequencer->SetStepValue(k, m_rows[kSequencerStep1 + k].cells[0]);
        SString name;
        if (node.GetAttributeAsStringIfExists(SString("modName"), name)) SetName(name.CString());
    }

    // The flags come last because the AllocateModulator call above clears them all when restoring.
    for (int e = 0; e < kNumberOfEngines; ++e)
    {
        for (int p = 0; p < kNumberOfPads; ++p)
        {
            const SString name = TriggerName("PadTrig%d-%d", e, p);
            if (storing)
                node.SetAttribute(name, LoadRelaxed(m_padTriggers[e][p]), false);
            else
                m_padTriggers[e][p] = NodeValues::BoolOr(node, name, false);
        }
        const SString name = TriggerName("EngTrig%d", e);
        if (storing)
            node.SetAttribute(name, LoadRelaxed(m_engineTriggers[e]), false);
        else
            m_engineTriggers[e] = NodeValues::BoolOr(node, name, false);
    }
}
