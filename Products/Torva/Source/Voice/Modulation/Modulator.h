#pragma once
// One of the sixteen global modulation-source slots: a source type, one row of
// 29 floats per parameter of the type (base value and a depth per source), the
// pads and engines whose notes and pattern changes retrigger it, a display
// name, and the generator of its type. The main object processes it once per
// sub-block and turns the block into the slot's source column.
//
// Threads: the editor builds and fills a slot (allocation, restore, copy)
// before it reaches the audio thread; from then on every change runs on the
// audio thread, and the editor only reads (type, cells, last values, name,
// triggers, the sequencer's step, the preview, the average) through atomic
// loads.

#include "ConversionFunctions.h"
#include "Defines.h"
#include "SString.h"
#include "SampleRateUser.h"
#include "VObject.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace VFoundation {
class SerializationNode;
}

class ADEnvelope;
class BouncingBall;
class ConstMod;
class IQuellixHost;
class LFO;
class MathModulator;
class PhaseModLFO;
class SampleAndHold;
class SimpleStepSequencer;

class Modulator : public VFoundation::VObject, public VDSP::SampleRateUser
{
public:
    V_DECLARE_CLASS(Modulator)

    enum ModulatorType : int32_t
    {
        kLFO = 0,
        kMorphingLFO,
        kSampleAndHold,
        kADEnvelope,
        kMiniSequencer,
        kMaths,
        kConstant,
        kBouncingBall,
        kNumberOfModulatorTypes, // 8: no type
    };
    static constexpr int32_t kTypeNone = kNumberOfModulatorTypes;

    enum LFOParams : int
    {
        kLFOSync = 0,
        kLFORate,
        kLFOShape,
        kLFOPhase,
        kLFOGain,
        kNumberOfLFOParams,
    };
    enum MorphingLFOParams : int
    {
        kMorphingLFOSync = 0,
        kMorphingLFORate,
        kMorphingLFOAsymmetry,
        kMorphingLFOPhase,
        kMorphingLFOSwing,
        kMorphingLFOGain,
        kNumberOfMorphingLFOParams,
    };
    enum SAndHParams : int
    {
        kSAndHSync = 0,
        kSAndHRate,
        kSAndHSlew,
        kSAndHPhase,
        kSAndHGain,
        kNumberOfSAndHParams,
    };
    enum ADEnvelopeParams : int
    {
        kADAttack = 0,
        kADDecay,
        kADAttackCurve,
        kADDecayCurve,
        kADGain,
        kNumberOfADEnvelopeParams,
    };
    enum SequencerParams : int
    {
        kSequencerRate = 0,
        kSequencerNumberOfSteps,
        kSequencerSlew,
        kSequencerDrunk,
        kSequencerReverse,
        kSequencerTrig,
        kSequencerStep1,
        kSequencerStep16 = kSequencerStep1 + 15,
        kSequencerGain,
        kNumberOfSequencerParams, // 23
    };
    enum MathParams : int
    {
        kMathOperator = 0,
        kMathSourceA,
        kMathSourceB,
        kMathGain,
        kNumberOfMathParams,
    };
    enum ConstModParams : int
    {
        kConstModConstant = 0,
        kConstModGain,
        kNumberOfConstModParams,
    };
    enum BouncingBallParams : int
    {
        kBouncingBallGravity = 0,
        kBouncingBallSpeed,
        kBouncingBallGain,
        kNumberOfBouncingBallParams,
    };

    static constexpr int kMaxParameters = kNumberOfSequencerParams;
    static constexpr int kColumns = Defines::kNumberOfQuellixSources;
    static constexpr int kNumberOfEngines = 8;
    static constexpr int kNumberOfPads = 64;
    static constexpr int kNumberOfDivisions = 51;
    // Tempo-sync rates in cycles per whole note: for each note length B of
    // 256 .. 1/256 whole notes, 1/B, 1.5/B and 1/(1.5 B).
    static const double kDivisions[kNumberOfDivisions];

    // No type until allocated.
    Modulator();
    ~Modulator() override;
    Modulator(const Modulator&) = delete;

    // --- creation and type (editor thread, before the slot reaches the audio thread)

    // A new slot of that type, at 44100 Hz until SetSampleRate.
    static VFoundation::VObjectRef<Modulator> AllocateModulator(ModulatorType type);
    // Takes the type: its generator (the only one), one default row per
    // parameter, zeroed last values, no triggers, the type's short name.
    static void AllocateModulator(Modulator& slot, ModulatorType type);
    // Copies the type, the resets flag, the rows, the last values and the
    // triggers, not the name; the generator starts afresh at this slot's rate.
    virtual Modulator& operator=(const Modulator& other);
    // The resets flag and every pad and engine trigger.
    void CopyTriggerSetup(const Modulator& other);

    // Set-up: the slot's rates and its generator's. Audio or editor thread;
    // it allocates nothing.
    void SetSampleRate(float rate, float baseRate, int overSampleFactor) noexcept override;

    // Any thread.
    ModulatorType GetModulationType() const noexcept;
    static int GetNumberOfParametersForSource(int type) noexcept;
    static float GetDefaultParameterValue(int type, int index) noexcept;
    // Empty for no type. Any thread.
    static const char* GetShortNameForModulator(int type) noexcept;
    static VFoundation::SString GetLongNameForModulator(int type, bool upper);
    // The name of parameter `index` of the type; empty outside its list.
    static const char* GetParameterName(int type, int index) noexcept;
    // Editor thread: the converter of a parameter's value box, named after it.
    static ConversionFunctions GetParameterConversionFunction(int type, int index);
    // The map name's type; kTypeNone when none matches. Any thread.
    static ModulatorType StringToModulatorType(const VFoundation::SString& name) noexcept;
    // The names of each list; the empty text outside it. Any thread.
    static const char* ToString(int32_t type) noexcept;
    static const char* ToString(LFOParams value) noexcept;
    static const char* ToString(MorphingLFOParams value) noexcept;
    static const char* ToString(SAndHParams value) noexcept;
    static const char* ToString(ADEnvelopeParams value) noexcept;
    static const char* ToString(SequencerParams value) noexcept;
    static const char* ToString(MathParams value) noexcept;
    static const char* ToString(ConstModParams value) noexcept;
    static const char* ToString(BouncingBallParams value) noexcept;

    // --- the name

    // Audio thread: keeps at most 63 bytes.
    void SetName(const char* name) noexcept;
    // Editor thread (reread after the name's notice).
    VFoundation::SString GetName() const;
    bool IsNameDefault() const;
    // Audio or editor thread.
    void SetNameToDefault() noexcept;

    // --- parameters

    // Audio thread: one cell, limited to 0..1 (base) or -1..1 (depth). An
    // index at or above the type's count or a source outside 0..28 traces
    // "Error:" and changes nothing (false). A step row's base value is also
    // the sequencer's step value.
    bool SetParameter(int index, int source, float value) noexcept;
    // Any thread; 0 outside the rows.
    float GetParameter(int index, int source) const noexcept;
    // Any thread: the modulated value of the last process or reset.
    float GetLastQuellixParameter(int index) const noexcept;
    // Audio thread: that column of every row to 0; a source outside 0..28
    // traces "Error:" and changes nothing.
    bool RemoveAllModulation(int source) noexcept;
    // Audio thread and any other: the gain parameter's last modulated value;
    // 1 for no type.
    float GetGain() const noexcept;

    // --- triggers and transport

    // Audio thread; a pad or engine outside the ranges changes nothing.
    void SetTriggerPad(int engine, int pad, bool on) noexcept;
    // Any thread (the audio thread at every note, the editor's displays).
    bool WillTriggerOnPad(int engine, int pad) const noexcept;
    // Audio thread; an engine outside 0..7 changes nothing.
    void SetEngineTrigger(int engine, bool on) noexcept;
    // Any thread: engine e's flag is byte e (engine 0 lowest).
    uint64_t GetEngineTriggers() const noexcept;
    // Audio thread.
    void SetResetsOnTransportStarted(bool on) noexcept;
    // Any thread.
    bool ResetsOnTransportStarted() const noexcept;

    // Audio thread: restarts the generator when the pad triggers the slot.
    void NoteOn(int engine, int pad, const IQuellixHost& host) noexcept;
    // Audio thread: restarts the generator when the engine triggers the slot.
    void EngineChangedPattern(int engine, const IQuellixHost& host) noexcept;
    // Audio thread: position in quarter notes from the song start, tempo in
    // beats per minute. Starts the sequencer and, when the slot resets at
    // start, puts the generator where the song position says.
    void TransportStarted(double position, float tempo, const IQuellixHost& host) noexcept;
    // Audio thread.
    void TransportStopped() noexcept;
    // Audio thread: the modulated values, then the generator's restart: a
    // trigger (pad note, pattern change) or a transport start (positioned).
    void Reset(double position, float tempo, const IQuellixHost& host, bool trigger) noexcept;

    // --- processing and display

    // Audio thread: the modulated values, then `length` samples of the
    // generator; a slot without a type writes nothing.
    void Process(float* block, int length, const IQuellixHost& host, float tempo) noexcept;
    // Any thread: the generator's frequency in Hz; free below a sync of 0.5,
    // else the tempo-sync table entry floor(50 x rate).
    static float GetFrequencyInHertz(float rate, float sync, float tempo) noexcept;
    // Any thread: the tempo-sync table entry of a rate, floor(50 x rate)
    // within 0..50; the editor's rate texts use the same entry.
    static int GetSyncRateIndex(float rate) noexcept;

    // Editor thread: `count` points of the editor's curve from the last values.
    void GetVisualization(float* curve, int count) const;
    // Any thread: the sequencer's current step; -1 for other types.
    int GetVisualization() const noexcept;
    // Editor thread: the mean output since the last call (sample and hold,
    // maths); 0 otherwise.
    float GetLastOutput() noexcept;

    // Editor and job threads: the slot's own node.
    void Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode) override;

    // Tests and the editor's displays: the generators (null for other types).
    const LFO* GetLFO() const noexcept { return m_lfo.get(); }
    const PhaseModLFO* GetPhaseModLFO() const noexcept { return m_phaseModLFO.get(); }
    const SampleAndHold* GetSampleAndHold() const noexcept { return m_sampleAndHold.get(); }
    const ADEnvelope* GetADEnvelope() const noexcept { return m_adEnvelope.get(); }
    const SimpleStepSequencer* GetSequencer() const noexcept { return m_sequencer.get(); }
    const MathModulator* GetMathModulator() const noexcept { return m_mathModulator.get(); }
    const BouncingBall* GetBouncingBall() const noexcept { return m_bouncingBall.get(); }

private:
    struct alignas(32) Row
    {
        float cells[kColumns];
        // Bit c set while depth c is not 0 (audio thread and set-up only):
        // the sum visits those columns alone.
        uint32_t depths;
    };
    static constexpr int kNameCapacity = 64;

    void CreateGenerator();
    void UpdateDepthBits() noexcept;
    // The modulated value of every row into the last values (and `values`).
    void ComputeValues(const IQuellixHost& host, float* values) noexcept;
    int GainIndex() const noexcept;
    bool ValidIndex(int index, int source, const char* operation) const noexcept;
    // Samples per sequencer step at this rate and tempo, 1 at least.
    int SamplesPerStep(float rate, float tempo) const noexcept;
    void PositionSequencer(double position, float tempo, const float* values) noexcept;

    bool m_resetsOnTransportStart = true;
    bool m_padTriggers[kNumberOfEngines][kNumberOfPads] = {};
    bool m_engineTriggers[kNumberOfEngines] = {};
    int32_t m_type = kTypeNone;
    // At most 63 bytes; written and read byte by byte through atomic views.
    char m_name[kNameCapacity] = {};
    std::unique_ptr<ADEnvelope> m_adEnvelope;
    std::unique_ptr<LFO> m_lfo;
    std::unique_ptr<PhaseModLFO> m_phaseModLFO;
    std::unique_ptr<SampleAndHold> m_sampleAndHold;
    std::unique_ptr<SimpleStepSequencer> m_sequencer;
    std::unique_ptr<MathModulator> m_mathModulator;
    std::unique_ptr<ConstMod> m_constMod;
    std::unique_ptr<BouncingBall> m_bouncingBall;
    std::vector<Row> m_rows;
    std::vector<float> m_lastValues;
};
