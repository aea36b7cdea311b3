// The modulation-source slot: its types and their vocabulary, converters and
// rates, modulated parameters, triggers and transport positioning, the file
// form through real XML files, copies, sample rates, bad indices, the
// real-time guard and the editor reading while the audio thread runs.

#include "ADEnvelope.h"
#include "BouncingBall.h"
#include "DSPLibraryOnce.h"
#include "LFO.h"
#include "MathModulator.h"
#include "Modulator.h"
#include "ModulatorTestHost.h"
#include "PhaseModLFO.h"
#include "SampleAndHold.h"
#include "ScopedRealtimeCheck.h"
#include "SerializationNode.h"
#include "SimpleStepSequencer.h"
#include "StderrCapture.h"
#include "ToolRunner.h"
#include "VXMLFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

using ModulatorTest::FakeQuellixHost;
using VFoundation::SerializationNode;
using VFoundation::SString;

namespace {

constexpr float kRate = 48000.0f;
// Frames per Process call. At 48000 Hz this makes 1500 calls a second.
constexpr int kSubBlock = 32;

// The DSP library has to be initialised before a slot is allocated, and the rate set before it is
// processed, so tests take their slots from here.
VFoundation::VObjectRef<Modulator> MakeSlot(Modulator::ModulatorType type, float rate = kRate)
{
    TorvaTest::InitializeDSPLibraryOnce();
    VFoundation::VObjectRef<Modulator> slot = Modulator::AllocateModulator(type);
    slot->SetSampleRate(rate, rate, 1);
    return slot;
}

// The slot's value per sub-block as the main object makes it from a unipolar
// column: the block's maximum times the gain.
std::vector<float> SlotValues(Modulator& slot, const FakeQuellixHost& host, float tempo, double seconds)
{
    // Only whole sub-blocks count: 10 s give 15000 values, and a remainder shorter than 32 frames
    // is dropped.
    const int blocks = static_cast<int>(seconds * kRate / kSubBlock);
    std::vector<float> values;
    float block[kSubBlock];
    for (int b = 0; b < blocks; ++b)
    {
        slot.Process(block, kSubBlock, host, tempo);
        float m = block[0];
        for (float v : block) m = std::max(m, v);
        // The gain is read after Process because Process works out its modulated value for this
        // sub-block.
        values.push_back(m * slot.GetGain());
    }
    return values;
}

// The samples as Process writes them, without the gain, for checks that need finer time than one
// value per sub-block.
std::vector<float> RawOutput(Modulator& slot, const FakeQuellixHost& host, float tempo, double seconds)
{
    std::vector<float> out(static_cast<size_t>(seconds * kRate));
    // The last call is shortened when the length is no multiple of 32, so Process stays inside the
    // vector.
    for (size_t at = 0; at < out.size(); at += kSubBlock)
        slot.Process(out.data() + at, static_cast<int>(std::min<size_t>(kSubBlock, out.size() - at)), host, tempo);
    return out;
}

int CrossingsOfMiddle(const std::vector<float>& values)
{
    int crossings = 0;
    for (size_t i = 1; i < values.size(); ++i)
        if ((values[i - 1] < 0.5f) != (values[i] < 0.5f)) ++crossings;
    return crossings;
}

} // namespace

// Goes through the static tables by type and then compares a fresh slot with them, so a slot whose
// starting cells drift from the default table fails here.
TEST(Modulator, TypesAndTheirVocabulary)
{
    struct Case
    {
        Modulator::ModulatorType type;
        const char* mapName;
        const char* shortName;
        const char* longName;
        // Includes Gain, which is the last parameter of each type. The checks below find it at
        // count - 1.
        int count;
        const char* firstParameter;
        // What the default table answers for index count, one past the last parameter. The answer
        // depends on the type and is not an error.
        float pastListDefault;
    };
    const Case cases[] = {
        {Modulator::kLFO, "LFO", "LFO", "LFO", 5, "Sync", 0.0f},
        {Modulator::kMorphingLFO, "MorphingLFO", "MLFO", "Morphing LFO", 6, "Sync", 0.0f},
        {Modulator::kSampleAndHold, "SampleAndHold", "S&H", "Sample And Hold", 5, "Sync", 0.0f},
        {Modulator::kADEnvelope, "ADEnvelope", "AD Env", "Ad Envelope", 5, "Attack", 0.5f},
        {Modulator::kMiniSequencer, "MiniSequencer", "Seq", "Mini Sequencer", 23, "Rate", 0.0f},
        {Modulator::kMaths, "Maths", "Maths", "Maths", 4, "Operator", 0.0f},
        {Modulator::kConstant, "Constant", "Constant", "Constant", 2, "Constant", 0.5f},
        {Modulator::kBouncingBall, "BouncingBall", "Bounce", "Bouncing Ball", 3, "Gravity", 0.5f},
    };
    for (const Case& c : cases)
    {
        EXPECT_STREQ(Modulator::ToString(c.type), c.mapName);
        EXPECT_EQ(Modulator::StringToModulatorType(SString(c.mapName)), c.type);
        EXPECT_STREQ(Modulator::GetShortNameForModulator(c.type), c.shortName);
        EXPECT_STREQ(Modulator::GetLongNameForModulator(c.type, false).CString(), c.longName);
        EXPECT_EQ(Modulator::GetNumberOfParametersForSource(c.type), c.count);
        EXPECT_STREQ(Modulator::GetParameterName(c.type, 0), c.firstParameter);
        EXPECT_STREQ(Modulator::GetParameterName(c.type, c.count - 1), "Gain");
        EXPECT_EQ(Modulator::GetDefaultParameterValue(c.type, c.count - 1), 1.0f);
        EXPECT_EQ(Modulator::GetDefaultParameterValue(c.type, c.count), c.pastListDefault);

        auto slot = MakeSlot(c.type);
        EXPECT_EQ(slot->GetModulationType(), c.type);
        EXPECT_STREQ(slot->GetName().CString(), c.shortName);
        EXPECT_TRUE(slot->IsNameDefault());
        for (int i = 0; i < c.count; ++i)
        {
            EXPECT_EQ(slot->GetParameter(i, 0), Modulator::GetDefaultParameterValue(c.type, i)) << c.mapName << i;
            // Column 0 starts at the default and the depth columns at 0, so a new slot is
            // unmodulated.
            for (int s = 1; s < Modulator::kColumns; ++s) ASSERT_EQ(slot->GetParameter(i, s), 0.0f);
            // The last modulated values stay at 0 until the first Process, even where the default
            // is not 0.
            EXPECT_EQ(slot->GetLastQuellixParameter(i), 0.0f);
        }
    }
    EXPECT_STREQ(Modulator::GetLongNameForModulator(Modulator::kMorphingLFO, true).CString(), "MORPHING LFO");
    // An unknown name gives kTypeNone, which has an empty short name and no parameters.
    EXPECT_EQ(Modulator::StringToModulatorType(SString("Wobble")), Modulator::kTypeNone);
    EXPECT_STREQ(Modulator::GetShortNameForModulator(Modulator::kTypeNone), "");
    EXPECT_EQ(Modulator::GetNumberOfParametersForSource(Modulator::kTypeNone), 0);
    EXPECT_STREQ(Modulator::ToString(Modulator::kSequencerStep16), "Step16");
    EXPECT_STREQ(Modulator::ToString(Modulator::kMorphingLFOSwing), "Swing");
    // The count at the end of a parameter enumeration is no parameter and has an empty name.
    EXPECT_STREQ(Modulator::ToString(Modulator::kNumberOfBouncingBallParams), "");

    // The defaults of the Part's table that the converters and files rely on.
    EXPECT_EQ(Modulator::GetDefaultParameterValue(Modulator::kLFO, Modulator::kLFORate), 0.67f);
    EXPECT_EQ(Modulator::GetDefaultParameterValue(Modulator::kADEnvelope, Modulator::kADAttack), 0.05f);
    // The default steps form a ramp of index / 16: index 5 gives 5 / 16 = 0.3125.
    EXPECT_EQ(Modulator::GetDefaultParameterValue(Modulator::kMiniSequencer, Modulator::kSequencerStep1 + 5),
              0.3125f);
    EXPECT_EQ(Modulator::GetDefaultParameterValue(Modulator::kMorphingLFO, Modulator::kMorphingLFOSwing), 0.5f);

    // A slot made without a type still reports gain 1, and -1 stands for no position to show.
    Modulator empty;
    EXPECT_EQ(empty.GetModulationType(), Modulator::kTypeNone);
    EXPECT_EQ(empty.GetGain(), 1.0f);
    EXPECT_EQ(empty.GetVisualization(), -1);
}

// Checks both directions of each converter: the stored value to its display text, and a typed text
// back to a stored value.
TEST(Modulator, ParameterConverters)
{
    struct Case
    {
        Modulator::ModulatorType type;
        int index;
        float value;
        const char* text;
        // What a user might enter. It need not match the text column, as many rows read back a
        // different value.
        const char* typed;
        float read;
    };
    // Times are shown up to 5.50 secs, so a typed 9 is limited to 1.0. Step counts run from 1 to
    // 16: a typed 4 becomes (4 - 1) / 15 = 0.2, and a typed 0 is held at one step. Switches turn
    // on at 0.5, and signed percentages have their zero at 0.5.
    const Case cases[] = {
        {Modulator::kADEnvelope, Modulator::kADAttack, 0.5f, "Attack: 2.75 secs", "2.75 secs", 0.5f},
        {Modulator::kADEnvelope, Modulator::kADDecay, 1.0f, "Decay: 5.50 secs", "9", 1.0f},
        {Modulator::kADEnvelope, Modulator::kADAttackCurve, 0.75f, "AttackCurve: +50 %", "+50", 0.75f},
        {Modulator::kMiniSequencer, Modulator::kSequencerNumberOfSteps, 1.0f, "NumberOfSteps: 16 ", "4", 0.2f},
        {Modulator::kMiniSequencer, Modulator::kSequencerNumberOfSteps, 0.0f, "NumberOfSteps: 1 ", "0", 0.0f},
        {Modulator::kMiniSequencer, Modulator::kSequencerDrunk, 0.5f, "Drunk: On ", "off", 0.0f},
        {Modulator::kLFO, Modulator::kLFOSync, 0.2f, "Sync: Off ", "on", 1.0f},
        {Modulator::kLFO, Modulator::kLFORate, 0.67f, "Rate: 067 %", "50", 0.5f},
        {Modulator::kMorphingLFO, Modulator::kMorphingLFOSwing, 0.5f, "Swing: +00 %", "-100", 0.0f},
    };
    for (const Case& c : cases)
    {
        const ConversionFunctions f = Modulator::GetParameterConversionFunction(c.type, c.index);
        EXPECT_STREQ(f.GetString(c.value, true).CString(), c.text);
        EXPECT_NEAR(f.ConvertTextToValue(SString(c.typed)), c.read, 1e-6f) << c.text;
    }
    const ConversionFunctions phase = Modulator::GetParameterConversionFunction(Modulator::kLFO, Modulator::kLFOPhase);
    const ConversionFunctions degrees = ConversionFunctions::DegreesConversion(SString("Phase"));
    // Phase is compared with the shared degrees converter instead of a fixed text, so it follows
    // that converter's format.
    EXPECT_STREQ(phase.GetString(0.25f, true).CString(), degrees.GetString(0.25f, true).CString());
}

// Table entries are cycles per whole note, so the synced frequency is the entry times tempo / 240.
TEST(Modulator, RatesFromTheTempoSyncTableAndFree)
{
    EXPECT_EQ(Modulator::kDivisions[0], 0.00390625);
    EXPECT_EQ(Modulator::kDivisions[24], 1.0);
    EXPECT_EQ(Modulator::kDivisions[33], 8.0);
    EXPECT_EQ(Modulator::kDivisions[48], 256.0);
    EXPECT_NEAR(Modulator::kDivisions[50], 170.66667, 1e-5);
    struct Case
    {
        float rate;
        float sync;
        float tempo;
        float hertz;
    };
    // Rate 0.67 lands on entry 33, and 8 x 120 / 240 = 4 Hz. Rate 0.49 lands on entry 24, and 1 x
    // 90 / 240 = 0.375 Hz. The free rows fit 250 x rate^5 + 0.00001: for 0.5 that is 7.8125 +
    // 0.00001, whatever the tempo.
    const Case cases[] = {
        {0.67f, 1.0f, 120.0f, 4.0f},      // eighth notes
        {1.0f, 1.0f, 120.0f, 85.33333f},  // entry 50
        {0.49f, 1.0f, 90.0f, 0.375f},     // one cycle per whole note
        {0.5f, 0.5f, 120.0f, 0.75f},      // sync on at 0.5
        {1.0f, 0.0f, 120.0f, 250.00001f}, // free
        {0.0f, 0.49f, 120.0f, 0.00001f},
        {0.5f, 0.0f, 60.0f, 7.8125104f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Modulator::GetFrequencyInHertz(c.rate, c.sync, c.tempo), c.hertz, c.hertz * 1e-5f)
            << c.rate << " " << c.sync;
}

TEST(Modulator, DefaultLFORunsAtEighthNotesAndRateOneSyncedAndFree)
{
    FakeQuellixHost host;
    auto slot = MakeSlot(Modulator::kLFO);
    // 4 Hz for 10 s: 80 crossings of the middle by the slot's values.
    EXPECT_NEAR(CrossingsOfMiddle(SlotValues(*slot, host, 120.0f, 10.0)), 80, 1);

    slot->SetParameter(Modulator::kLFORate, 0, 1.0f);
    // 85.3333 Hz for 10 s make 853.3333 cycles with two crossings each. The count is taken on
    // samples, since a cycle at these rates is only a few sub-blocks long.
    EXPECT_NEAR(CrossingsOfMiddle(RawOutput(*slot, host, 120.0f, 10.0)), 2 * 853.3333, 2);
    slot->SetParameter(Modulator::kLFOSync, 0, 0.0f);
    // Free at rate 1 means 250 Hz, so 2500 cycles in 10 s.
    EXPECT_NEAR(CrossingsOfMiddle(RawOutput(*slot, host, 120.0f, 10.0)), 5000, 2);
}

// Sync decides by its column 0 value whether the tempo table is used. A modulation depth changes
// the reported value but not that choice.
TEST(Modulator, OnlyTheBaseValueOfSyncCounts)
{
    FakeQuellixHost host;
    host.values[Defines::Macro1] = 1.0f;
    auto plain = MakeSlot(Modulator::kLFO);
    auto modulated = MakeSlot(Modulator::kLFO);
    // The depth of -1 with Macro1 at 1 brings the default of 1 down to 0, which would read as free
    // if the modulated value were used.
    modulated->SetParameter(Modulator::kLFOSync, Defines::Macro1, -1.0f);
    // Both slots start fresh and get the same calls, so the samples must be identical and not just
    // close.
    EXPECT_EQ(RawOutput(*plain, host, 120.0f, 0.5), RawOutput(*modulated, host, 120.0f, 0.5));
    EXPECT_EQ(modulated->GetLastQuellixParameter(Modulator::kLFOSync), 0.0f) << "the value itself is modulated";
}

// A modulated value is the base plus, for each source, depth x (value x scale - offset), limited
// to 0 to 1.
TEST(Modulator, ModulatedValuesAndGain)
{
    FakeQuellixHost host;
    auto slot = MakeSlot(Modulator::kConstant);
    slot->SetParameter(Modulator::kConstModConstant, 0, 0.25f);
    slot->SetParameter(Modulator::kConstModConstant, Defines::Macro1, 0.5f);
    slot->SetParameter(Modulator::kConstModGain, Defines::Slot2, -0.5f);
    struct Case
    {
        float macro;
        bool bipolar;
        float slot2;
        float constant;
        float gain;
    };
    // Second row: 0.25 + 0.5 x 0.5 = 0.5, and the gain is 1 - 0.5 x 0.5 = 0.75. Fourth row,
    // bipolar: 0.25 + 0.5 x (0.75 x 2 - 1) = 0.5.
    const Case cases[] = {
        {0.0f, false, 0.0f, 0.25f, 1.0f},  {0.5f, false, 0.5f, 0.5f, 0.75f},
        {1.0f, false, 1.0f, 0.75f, 0.5f},  {0.75f, true, 0.0f, 0.5f, 1.0f},
        {0.0f, true, 0.0f, 0.0f, 1.0f},    // 0.25 + 0.5 x (0 x 2 - 1), limited to 0
    };
    for (const Case& c : cases)
    {
        // A new host for each row, as SetBipolar has no way back and would carry over into the
        // rows after it.
        FakeQuellixHost h;
        h.values[Defines::Macro1] = c.macro;
        h.values[Defines::Slot2] = c.slot2;
        if (c.bipolar) h.SetBipolar(Defines::Macro1);
        float block[4];
        slot->Process(block, 4, h, 120.0f);
        // The samples do not contain the gain: the third row writes 0.75 although its gain is 0.5.
        // Whoever uses the slot applies GetGain.
        for (float v : block) EXPECT_FLOAT_EQ(v, c.constant);
        EXPECT_FLOAT_EQ(slot->GetLastQuellixParameter(Modulator::kConstModConstant), c.constant);
        EXPECT_FLOAT_EQ(slot->GetGain(), c.gain);
    }
    // Processing leaves the stored depths as they were; the modulated result is kept apart from
    // them.
    EXPECT_EQ(slot->GetParameter(Modulator::kConstModConstant, Defines::Macro1), 0.5f);
    // Clears one source's depth from all parameters. The depth from Slot2 has to survive it.
    slot->RemoveAllModulation(Defines::Macro1);
    EXPECT_EQ(slot->GetParameter(Modulator::kConstModConstant, Defines::Macro1), 0.0f);
    EXPECT_EQ(slot->GetParameter(Modulator::kConstModGain, Defines::Slot2), -0.5f);
    // Cells keep to their ranges.
    slot->SetParameter(Modulator::kConstModConstant, 0, 3.0f);
    // Column 0 is limited to 0 to 1, a depth to -1 to 1. Values out of range are limited, unlike
    // indices out of range, which are refused.
    slot->SetParameter(Modulator::kConstModConstant, Defines::Macro2, -4.0f);
    EXPECT_EQ(slot->GetParameter(Modulator::kConstModConstant, 0), 1.0f);
    EXPECT_EQ(slot->GetParameter(Modulator::kConstModConstant, Defines::Macro2), -1.0f);
}

// The two source parameters hold a normalized choice that is scaled back to a column offset from
// Velocity, and the operator is an index scaled the same way.
TEST(Modulator, MathsReadsItsSourcesFromTheVelocityColumn)
{
    FakeQuellixHost host;
    // Three different values, so that each product shows which columns were read: 0.9 x 0.2 = 0.18
    // and 0.7 x 0.9 = 0.63.
    host.values[Defines::Velocity] = 0.9f;
    host.values[Defines::Slot3] = 0.2f;     // choice 4
    host.values[Defines::Transport] = 0.7f; // choice 25
    auto slot = MakeSlot(Modulator::kMaths);
    struct Case
    {
        // The operator's index divided by 34; the two sources below are the choice divided by 25.
        float op;
        float a;
        float b;
        float expected;
    };
    // Choices count from Velocity: 0 Velocity, 1 Random, 2 Slot1, 4 Slot3, 25 Transport.
    const Case cases[] = {
        {2.0f / 34, 0.0f, 4.0f / 25, 0.18f},  // Multiply: Velocity x Slot3
        {2.0f / 34, 1.0f, 0.0f, 0.63f},       // Multiply: Transport x Velocity
        {30.0f / 34, 0.0f, 0.0f, 0.1f},       // Invert: 1 - Velocity
        {30.0f / 34, 0.0975f, 0.0f, 1.0f},    // 2.4375 rounds to Slot1, at 0
        {1.0f, 0.0f, 0.0f, 0.5f},             // TrackAWhileNotB: B is high, nothing held
    };
    for (const Case& c : cases)
    {
        slot->SetParameter(Modulator::kMathOperator, 0, c.op);
        slot->SetParameter(Modulator::kMathSourceA, 0, c.a);
        slot->SetParameter(Modulator::kMathSourceB, 0, c.b);
        float block[2];
        slot->Process(block, 2, host, 120.0f);
        EXPECT_NEAR(block[0], c.expected, 1e-6f) << c.op << " " << c.a << " " << c.b;
        EXPECT_NEAR(block[1], c.expected, 1e-6f);
    }
}

// A trigger is matched by engine and pad for notes, and by engine alone for pattern changes.
// Numbers out of range must start nothing.
TEST(Modulator, PadAndEngineTriggersRestartTheGenerator)
{
    FakeQuellixHost host;
    auto env = MakeSlot(Modulator::kADEnvelope);
    env->SetTriggerPad(2, 5, true);
    env->SetEngineTrigger(4, true);
    EXPECT_TRUE(env->WillTriggerOnPad(2, 5));
    // The engine comes first and the pad second; a mix-up of the two would show here.
    EXPECT_FALSE(env->WillTriggerOnPad(5, 2));
    // Each engine takes eight bits of the mask, so engine 4 sits at bit 4 x 8 = 32.
    EXPECT_EQ(env->GetEngineTriggers(), uint64_t(1) << 32);
    struct Case
    {
        const char* what;
        int engine;
        // Not used by the rows with a pattern change, which concern a whole engine.
        int pad;
        bool pattern;
        bool triggers;
    };
    const Case cases[] = {
        {"another pad", 2, 6, false, false},    {"another engine's pad", 3, 5, false, false},
        {"the pad", 2, 5, false, true},         {"another engine's pattern", 3, 0, true, false},
        {"the engine's pattern", 4, 0, true, true}, {"a pad out of range", 2, 64, false, false},
        {"an engine out of range", 8, 5, true, false},
    };
    for (const Case& c : cases)
    {
        // A new envelope on the same slot is inactive, so a row cannot pass on the activity left
        // by the row before.
        env->AllocateModulator(*env, Modulator::kADEnvelope); // back to silence...
        env->SetTriggerPad(2, 5, true);                         // ...with the triggers set again
        env->SetEngineTrigger(4, true);
        if (c.pattern)
            env->EngineChangedPattern(c.engine, host);
        else
            env->NoteOn(c.engine, c.pad, host);
        EXPECT_EQ(env->GetADEnvelope()->IsActive(), c.triggers) << c.what;
    }

    // A trigger restarts an LFO at its Phase parameter and steps a sequencer
    // in Trig mode.
    auto lfo = MakeSlot(Modulator::kLFO);
    lfo->SetTriggerPad(0, 0, true);
    lfo->SetParameter(Modulator::kLFOPhase, 0, 0.3f);
    // At the default 4 Hz, 0.1 s moves the LFO 0.4 of a cycle on, so a phase of 0.3 afterwards
    // comes from the trigger.
    RawOutput(*lfo, host, 120.0f, 0.1);
    lfo->NoteOn(0, 0, host);
    EXPECT_NEAR(lfo->GetLFO()->GetPhase(), 0.3, 1e-7);

    auto seq = MakeSlot(Modulator::kMiniSequencer);
    seq->SetTriggerPad(1, 1, true);
    seq->SetParameter(Modulator::kSequencerTrig, 0, 1.0f);
    RawOutput(*seq, host, 120.0f, 0.1);
    // The run before has left the sequencer on step 0, as in Trig mode time does not move it. Each
    // note then takes it exactly one step on.
    for (int step : {1, 2, 3})
    {
        seq->NoteOn(1, 1, host);
        EXPECT_EQ(seq->GetVisualization(), step);
    }
}

// The start position is given in quarter notes from the song's start. Generators are placed where
// they would be had they run from there.
TEST(Modulator, TransportStartPositionsPhasesAndSteps)
{
    FakeQuellixHost host;
    struct Case
    {
        Modulator::ModulatorType type;
        float phase;
        double position;
        float tempo;
        double expected;
    };
    // One cycle per whole note: a start at quarter note 6 is half-way.
    const Case cases[] = {
        {Modulator::kLFO, 0.0f, 6.0, 90.0f, 0.5},         {Modulator::kLFO, 0.0f, 6.0, 140.0f, 0.5},
        {Modulator::kLFO, 0.75f, 6.0, 120.0f, 0.25},      {Modulator::kLFO, 0.0f, 0.0, 120.0f, 0.0},
        {Modulator::kMorphingLFO, 0.25f, 5.0, 100.0f, 0.5}, {Modulator::kLFO, 0.0f, -1.0, 120.0f, 0.75},
    };
    for (const Case& c : cases)
    {
        auto slot = MakeSlot(c.type);
        // The kLFO indices are used for the morphing LFO too, so Rate and Phase have to keep the
        // same places in both lists.
        slot->SetParameter(Modulator::kLFORate, 0, 0.49f);
        slot->SetParameter(Modulator::kLFOPhase, 0, c.phase);
        // Moves the phase away from its start, so the check cannot pass on an untouched generator.
        RawOutput(*slot, host, c.tempo, 0.05);
        slot->TransportStarted(c.position, c.tempo, host);
        // A slot owns only the generator of its type, so the getter has to follow the type; the
        // other one returns null.
        const double phase = c.type == Modulator::kLFO ? slot->GetLFO()->GetPhase() : slot->GetPhaseModLFO()->GetPhase();
        EXPECT_NEAR(phase, c.expected, 1e-6) << c.position << " at " << c.tempo;
    }

    // Sample and hold starts its period there: a quarter of a quarter note
    // at 4 Hz is half a period of 12000 samples.
    auto sh = MakeSlot(Modulator::kSampleAndHold);
    RawOutput(*sh, host, 120.0f, 0.01);
    sh->TransportStarted(0.25, 120.0f, host);
    // A quarter note at 120 is 0.5 s; a quarter of it is 0.125 s, or 6000 samples.
    EXPECT_EQ(sh->GetSampleAndHold()->GetCounter(), 12000 / 2);

    // Four steps of a quarter note each: the elapsed whole steps modulo 4.
    struct SeqCase
    {
        double position;
        bool trig;
        int step;
    };
    // Position 7.5 has seven whole steps behind it, and 7 modulo 4 is step 3. Position 13 gives
    // step 1.
    const SeqCase steps[] = {{6.0, false, 2}, {7.5, false, 3}, {4.0, false, 0}, {13.0, false, 1}, {6.0, true, 1}};
    for (const SeqCase& c : steps)
    {
        auto seq = MakeSlot(Modulator::kMiniSequencer);
        seq->SetParameter(Modulator::kSequencerRate, 0, 0.61f);
        // 0.2 x 15 + 1 = 4 steps.
        seq->SetParameter(Modulator::kSequencerNumberOfSteps, 0, 0.2f);
        seq->SetParameter(Modulator::kSequencerTrig, 0, c.trig ? 1.0f : 0.0f);
        RawOutput(*seq, host, 120.0f, 0.01);
        seq->Reset(0.0, 120.0f, host, true); // Trig mode: one step on
        seq->TransportStarted(c.position, 120.0f, host);
        // In Trig mode the position does not count: the start takes the sequencer from step 1 back
        // to step 0, and the row's step is not read.
        EXPECT_EQ(seq->GetVisualization(), c.trig ? 0 : c.step) << c.position << (c.trig ? " trig" : "");
        EXPECT_TRUE(seq->GetSequencer()->IsRunning());
    }
}

// With the flag off, a transport start leaves phases alone, but the sequencer must still follow
// start and stop or it would never play.
TEST(Modulator, WithoutResetAtStartTheTransportOnlyStartsTheSequencer)
{
    FakeQuellixHost host;
    auto lfo = MakeSlot(Modulator::kLFO);
    lfo->SetResetsOnTransportStarted(false);
    RawOutput(*lfo, host, 120.0f, 0.1);
    const double phase = lfo->GetLFO()->GetPhase();
    lfo->TransportStarted(6.0, 120.0f, host);
    // An exact comparison, since the call must not touch the phase at all.
    EXPECT_EQ(lfo->GetLFO()->GetPhase(), phase);

    auto seq = MakeSlot(Modulator::kMiniSequencer);
    seq->SetResetsOnTransportStarted(false);
    seq->SetParameter(Modulator::kSequencerRate, 0, 1.0f);
    seq->TransportStarted(0.0, 120.0f, host);
    EXPECT_TRUE(seq->GetSequencer()->IsRunning());
    RawOutput(*seq, host, 120.0f, 0.01);
    // Taken before the stop, as this is the step that has to be held.
    const int step = seq->GetVisualization();
    seq->TransportStopped();
    EXPECT_FALSE(seq->GetSequencer()->IsRunning());
    // Stopped in free mode: the current step's value, steadily.
    const std::vector<float> held = RawOutput(*seq, host, 120.0f, 0.05);
    EXPECT_EQ(seq->GetVisualization(), step);
    // Default steps are index / 16 and the default slew is 0, so the held output equals the step's
    // value exactly, without a glide.
    for (float v : held) ASSERT_EQ(v, step / 16.0f);
}

// A step row passes its column 0 value straight to the sequencer. Depths can be stored in the row,
// but they do not reach the sound.
TEST(Modulator, StepRowsFeedTheSequencerByTheirBaseValue)
{
    FakeQuellixHost host;
    auto seq = MakeSlot(Modulator::kMiniSequencer);
    seq->SetParameter(Modulator::kSequencerStep1 + 2, 0, 0.9f);
    seq->SetParameter(Modulator::kSequencerStep1 + 2, Defines::Macro1, 0.3f);
    EXPECT_EQ(seq->GetSequencer()->GetStepValue(2), 0.9f) << "a depth does not replace the step's value";
    host.values[Defines::Macro1] = 1.0f; // the steps are never modulated
    seq->TransportStarted(0.0, 120.0f, host);
    // At the highest rate 0.1 s is long enough to reach the third step.
    seq->SetParameter(Modulator::kSequencerRate, 0, 1.0f);
    const std::vector<float> out = RawOutput(*seq, host, 120.0f, 0.1);
    EXPECT_NE(std::find(out.begin(), out.end(), 0.9f), out.end());
    // Modulated, the step would be 0.9 + 0.3, limited to 1.0. The highest default step is 0.9375,
    // so a 1.0 could come only from modulation.
    EXPECT_EQ(std::find(out.begin(), out.end(), 1.0f), out.end());
}

// The editor's curve is filled by the slot from its last processed values, so each slot is
// processed once before it is asked.
TEST(Modulator, PreviewCurvesOfEveryType)
{
    FakeQuellixHost host;
    struct Case
    {
        Modulator::ModulatorType type;
        float first; // point 0 after a process of the defaults; NaN: untouched
    };
    const Case cases[] = {
        {Modulator::kLFO, 0.5f},          {Modulator::kMorphingLFO, 0.5f + 0.5f * std::sin(6.2831853f * 0.02f)},
        {Modulator::kADEnvelope, 0.4f},   {Modulator::kMiniSequencer, 0.0f},
        {Modulator::kConstant, 0.5f},     {Modulator::kBouncingBall, 1.0f},
        {Modulator::kMaths, -3.0f},       {Modulator::kSampleAndHold, 0.0f},
    };
    for (const Case& c : cases)
    {
        auto slot = MakeSlot(c.type);
        float block[kSubBlock];
        slot->Process(block, kSubBlock, host, 120.0f);
        // A fill value of -3 lies outside the curves' range. Where a row expects -3, the slot has
        // left the buffer untouched, as Maths does.
        std::vector<float> curve(100, -3.0f);
        slot->GetVisualization(curve.data(), 100);
        EXPECT_NEAR(curve[0], c.first, 1e-3f) << Modulator::ToString(c.type);
    }
    auto seq = MakeSlot(Modulator::kMiniSequencer);
    float block[kSubBlock];
    seq->Process(block, kSubBlock, host, 120.0f);
    std::vector<float> curve(100);
    seq->GetVisualization(curve.data(), 100);
    // The last of 100 points falls in step 16, whose default is 15 / 16 = 0.9375. Fewer steps
    // would end the curve on a lower value.
    EXPECT_EQ(curve[99], 0.9375f) << "sixteen steps by default";
}

// Assignment takes over type, cells, last values and trigger setup. It leaves the target's name
// and sample rate, and builds a new generator instead of copying the running one.
TEST(Modulator, CopiesAndTriggerSetup)
{
    FakeQuellixHost host;
    auto source = MakeSlot(Modulator::kMiniSequencer);
    source->SetParameter(Modulator::kSequencerStep1, 0, 0.8f);
    source->SetParameter(Modulator::kSequencerRate, Defines::ModWheel, 0.4f);
    // Engine 7 and pad 63 are the highest numbers accepted, so this also tries the end of the
    // trigger table.
    source->SetTriggerPad(7, 63, true);
    source->SetEngineTrigger(0, true);
    source->SetResetsOnTransportStarted(false);
    source->SetName("Groove");
    source->TransportStarted(0.0, 120.0f, host);
    // The source has to have run: its last values are then filled in and its sequencer is running,
    // which the copy's must not be.
    RawOutput(*source, host, 120.0f, 0.1);

    // Another type and another rate, so whatever the assignment keeps or replaces can be told
    // apart.
    auto copy = MakeSlot(Modulator::kLFO, 96000.0f);
    *copy = *source;
    EXPECT_EQ(copy->GetModulationType(), Modulator::kMiniSequencer);
    EXPECT_EQ(copy->GetParameter(Modulator::kSequencerStep1, 0), 0.8f);
    EXPECT_EQ(copy->GetParameter(Modulator::kSequencerRate, Defines::ModWheel), 0.4f);
    EXPECT_EQ(copy->GetLastQuellixParameter(Modulator::kSequencerStep1),
              source->GetLastQuellixParameter(Modulator::kSequencerStep1));
    EXPECT_TRUE(copy->WillTriggerOnPad(7, 63));
    EXPECT_EQ(copy->GetEngineTriggers(), 1u);
    EXPECT_FALSE(copy->ResetsOnTransportStarted());
    EXPECT_STREQ(copy->GetName().CString(), "LFO") << "the name stays";
    EXPECT_EQ(copy->GetLFO(), nullptr);
    // An assertion that ends the test, because the lines below use the pointer.
    ASSERT_NE(copy->GetSequencer(), nullptr);
    EXPECT_EQ(copy->GetVisualization(), 0) << "a fresh generator";
    EXPECT_FALSE(copy->GetSequencer()->IsRunning());
    EXPECT_EQ(copy->GetSequencer()->m_sampleRate, 96000.0f) << "at the copy's own rate";
    // The new sequencer must be given the copied steps, not just the slot's cells, or it would
    // play the default ramp.
    EXPECT_EQ(copy->GetSequencer()->GetStepValue(0), 0.8f);

    auto other = MakeSlot(Modulator::kBouncingBall);
    // Takes only the triggers and the reset flag; type and parameters stay as they are.
    other->CopyTriggerSetup(*source);
    EXPECT_TRUE(other->WillTriggerOnPad(7, 63));
    EXPECT_FALSE(other->ResetsOnTransportStarted());
    EXPECT_EQ(other->GetModulationType(), Modulator::kBouncingBall);
}

// A rate change has to reach the slot's own derived values and the generator it holds, and it has
// to survive a change of type.
TEST(Modulator, SampleRateReachesTheGenerator)
{
    auto slot = MakeSlot(Modulator::kSampleAndHold, 44100.0f);
    slot->SetSampleRate(48000.0f, 48000.0f, 1);
    EXPECT_EQ(slot->GetSampleAndHold()->m_sampleRate, 48000.0f);
    EXPECT_FLOAT_EQ(slot->m_invSampleRate, 1.0f / 48000.0f);
    EXPECT_EQ(slot->m_halfSampleRate, 24000.0f);
    // A new type on the same slot keeps the slot's rate.
    Modulator::AllocateModulator(*slot, Modulator::kADEnvelope);
    EXPECT_EQ(slot->GetADEnvelope()->m_sampleRate, 48000.0f);
    EXPECT_EQ(slot->GetSampleAndHold(), nullptr) << "only the type's generator exists";
    EXPECT_STREQ(slot->GetName().CString(), "AD Env");
}

// An index or column out of range is refused with false and an error line on stderr, and no cell
// changes.
TEST(Modulator, BadIndicesTraceAndChangeNothing)
{
    auto slot = MakeSlot(Modulator::kBouncingBall);
    struct Case
    {
        int index;
        int source;
    };
    // This type has three parameters, so 3 is the first bad index. 23 would be past the end even
    // of the sequencer's list, the longest one.
    const Case cases[] = {{3, 0}, {-1, 0}, {23, 0}, {0, 29}, {0, -1}, {2, 1000}};
    for (const Case& c : cases)
    {
        TorvaTest::StderrCapture capture;
        EXPECT_FALSE(slot->SetParameter(c.index, c.source, 0.25f));
        // Finish ends the capture and returns the text, so it comes before the checks, whose own
        // messages must not end up in it.
        const std::string text = capture.Finish();
        EXPECT_NE(text.find("Error:"), std::string::npos) << c.index << "/" << c.source << ": " << text;
    }
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(slot->GetParameter(i, 0), Modulator::GetDefaultParameterValue(Modulator::kBouncingBall, i));
    {
        TorvaTest::StderrCapture capture;
        EXPECT_FALSE(slot->RemoveAllModulation(29));
        EXPECT_NE(capture.Finish().find("Error:"), std::string::npos);
    }
    // Pads and engines out of range: nothing set, nothing read past the table.
    slot->SetTriggerPad(8, 0, true);
    slot->SetTriggerPad(0, -1, true);
    slot->SetEngineTrigger(-1, true);
    // The whole mask is compared, so a bit set for any engine by the bad calls would show.
    EXPECT_EQ(slot->GetEngineTriggers(), 0u);
    EXPECT_FALSE(slot->WillTriggerOnPad(8, 0));
    // A long name keeps 63 bytes.
    const std::string longName(100, 'n');
    slot->SetName(longName.c_str());
    // Longer names are cut, not refused.
    EXPECT_EQ(std::string(slot->GetName().CString()), longName.substr(0, 63));
}

namespace {

// Builds the tree that is saved: the slot as a child named Modulator3, the name LoadSlot looks
// for. Defaults are removed after the child is added, since they can be dropped only once the slot
// has written its attributes.
std::unique_ptr<SerializationNode> StoreSlot(Modulator& slot)
{
    auto root = std::make_unique<SerializationNode>("root", "", 1);
    root->AddChildNode(SString("Modulator3"), slot);
    root->RemoveDefaultAttributes(true);
    return root;
}

// The attributes another tool reads from the file: "name=value" lines of the
// slot's element, sorted, without the node's own name and version.
std::vector<std::string> AttributesInFile(const std::string& path)
{
    const std::string out = TestTools::TempPath("attributes.txt");
    // An independent XML parser reads the file, so an error made alike in saving and loading
    // cannot hide.
    const int rc = TestTools::RunPython("read_slot",
                                        "import sys, xml.etree.ElementTree as ET\n"
                                        "root = ET.parse(sys.argv[1]).getroot()\n"
                                        "node = [e for e in root.iter() if e is not root][0]\n"
                                        "with open(sys.argv[2], 'w') as f:\n"
                                        "    for k, v in node.attrib.items():\n"
                                        "        if k not in ('version', 'name'): f.write(k + '=' + v + '\\n')\n",
                                        {path, out});
    EXPECT_EQ(rc, 0);
    std::vector<std::string> lines;
    std::string text = TestTools::ReadText(out);
    for (size_t at = 0; at < text.size();)
    {
        // The script ends each line with a newline, so one is found for each entry. An empty file
        // gives an empty list.
        const size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    // The order of attributes in the file does not matter to the tests. Expected lists have to be
    // written in this byte order, capitals before small letters.
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The new slot has no type yet; restoring sets it from the file. If the child is not found, the
// check fails and the slot comes back untyped.
VFoundation::VObjectRef<Modulator> LoadSlot(const std::string& path)
{
    SerializationNode loaded("root", "", 1);
    EXPECT_TRUE(VFoundation::VXMLFile::Load(SString(path.c_str()), loaded));
    auto slot = Modulator::NewTyped();
    SerializationNode* node = loaded.GetChildWithInstanceName(SString("Modulator3"));
    // EXPECT rather than ASSERT, because ASSERT can be used only in functions that return void.
    // The test for null below therefore remains necessary.
    EXPECT_NE(node, nullptr);
    if (node) slot->Serialize(*node, VFoundation::ISerializable::kSerializeRestore);
    return slot;
}

} // namespace

TEST(Modulator, DefaultSlotIsStoredAsItsTypeAlone)
{
    auto slot = MakeSlot(Modulator::kMorphingLFO);
    const std::string path = TestTools::TempPath("default-slot.xml");
    ASSERT_TRUE(VFoundation::VXMLFile::Save(SString(path.c_str()), *StoreSlot(*slot)));
    // The type is written even when everything else is at its default, as without it the file
    // could not say what to restore.
    EXPECT_EQ(AttributesInFile(path), std::vector<std::string>{"Type=MorphingLFO"});
}

TEST(Modulator, FileFormRoundTripsThroughRealFiles)
{
    auto slot = MakeSlot(Modulator::kMiniSequencer);
    slot->SetResetsOnTransportStarted(false);
    slot->SetParameter(Modulator::kSequencerRate, 0, 0.25f);
    slot->SetParameter(Modulator::kSequencerRate, Defines::Macro1, -0.5f);
    slot->SetParameter(Modulator::kSequencerStep1 + 15, 0, 0.125f);
    slot->SetTriggerPad(3, 17, true);
    slot->SetEngineTrigger(6, true);
    slot->SetName("Pulse");
    const std::string path = TestTools::TempPath("slot.xml");
    ASSERT_TRUE(VFoundation::VXMLFile::Save(SString(path.c_str()), *StoreSlot(*slot)));
    // Cells are named by parameter and column, with ActualParameter for column 0. Pad triggers
    // carry engine and pad, so PadTrig3-17 is engine 3, pad 17.
    const std::vector<std::string> expected = {
        "EngTrig6=true",       "PadTrig3-17=true",   "Rate_ActualParameter=0.25",    "Rate_Macro1=-0.5",
        "ResetAtStart=false", "Step16_ActualParameter=0.125", "Type=MiniSequencer", "modName=Pulse",
    };
    EXPECT_EQ(AttributesInFile(path), expected);

    auto loaded = LoadSlot(path);
    EXPECT_EQ(loaded->GetModulationType(), Modulator::kMiniSequencer);
    EXPECT_FALSE(loaded->ResetsOnTransportStarted());
    EXPECT_EQ(loaded->GetParameter(Modulator::kSequencerRate, 0), 0.25f);
    EXPECT_EQ(loaded->GetParameter(Modulator::kSequencerRate, Defines::Macro1), -0.5f);
    // Slew and Gain are not in the file, and restoring has to fill in their defaults of 0 and 1.
    EXPECT_EQ(loaded->GetParameter(Modulator::kSequencerSlew, 0), 0.0f);
    EXPECT_EQ(loaded->GetParameter(Modulator::kSequencerGain, 0), 1.0f);
    EXPECT_EQ(loaded->GetSequencer()->GetStepValue(15), 0.125f) << "the sequencer plays the restored step";
    // The step next to the stored one keeps its default, 14 / 16 = 0.875.
    EXPECT_EQ(loaded->GetSequencer()->GetStepValue(14), 0.875f);
    EXPECT_STREQ(loaded->GetName().CString(), "Pulse");
    EXPECT_TRUE(loaded->WillTriggerOnPad(3, 17));
    EXPECT_FALSE(loaded->WillTriggerOnPad(3, 18));
    // Engine 6 starts at bit 6 x 8 = 48.
    EXPECT_EQ(loaded->GetEngineTriggers(), uint64_t(1) << 48);
}

TEST(Modulator, FilesWrittenByAnotherToolRestore)
{
    struct Case
    {
        const char* attributes;
        Modulator::ModulatorType type;
        bool resets;
        // The column 0 value of parameter 0. For the LFO that is Sync, which its file leaves out,
        // so the default of 1 is expected.
        float firstBase;
        const char* name;
    };
    const Case cases[] = {
        // A missing ResetAtStart restores true; a stray parameter is ignored.
        {"Type=\"LFO\" Shape_ActualParameter=\"0.625\" Swing_ActualParameter=\"0.1\"", Modulator::kLFO, true, 1.0f,
         "LFO"},
        {"Type=\"Constant\" ResetAtStart=\"false\" Constant_ActualParameter=\"0.2\" modName=\"Drift\"",
         Modulator::kConstant, false, 0.2f, "Drift"},
        // A damaged value keeps its default.
        {"Type=\"BouncingBall\" Gravity_ActualParameter=\"lots\"", Modulator::kBouncingBall, true, 0.5f, "Bounce"},
        // A type that names none: an empty slot.
        {"Type=\"Wobbler\" Rate_ActualParameter=\"0.3\" modName=\"Odd\"",
         static_cast<Modulator::ModulatorType>(Modulator::kTypeNone), true, 0.0f, "Odd"},
    };
    for (const Case& c : cases)
    {
        // Each row overwrites the same file. The lines after the loop load it once more and need
        // the row with the unknown type to stay last.
        const std::string path = TestTools::TempPath("written.xml");
        TestTools::WriteText(path, std::string("<?xml version=\"1.0\"?>\n<root>\n<Modulator name=\"Modulator3\" ") +
                                       c.attributes + " PadTrig0-1=\"true\"/>\n</root>\n");
        auto slot = LoadSlot(path);
        EXPECT_EQ(slot->GetModulationType(), c.type) << c.attributes;
        EXPECT_EQ(slot->ResetsOnTransportStarted(), c.resets) << c.attributes;
        EXPECT_EQ(slot->GetParameter(0, 0), c.firstBase) << c.attributes;
        EXPECT_STREQ(slot->GetName().CString(), c.name) << c.attributes;
        // The pad trigger is in every file and is restored even when the type is unknown.
        EXPECT_TRUE(slot->WillTriggerOnPad(0, 1));
    }
    auto odd = LoadSlot(TestTools::TempPath("written.xml"));
    FakeQuellixHost host;
    // A value the slot could not produce itself, so an untouched buffer can be recognised.
    float block[4] = {7, 7, 7, 7};
    odd->Process(block, 4, host, 120.0f);
    EXPECT_EQ(block[0], 7.0f) << "a slot of no type writes nothing";
    EXPECT_EQ(odd->GetGain(), 1.0f);
    EXPECT_EQ(Modulator::GetNumberOfParametersForSource(odd->GetModulationType()), 0);
}

// Calls what the audio thread may call on a slot, for every type, while the guard watches.
TEST(Modulator, AudioThreadEntriesOfSixteenSlotsUnderTheRealtimeGuard)
{
    FakeQuellixHost host;
    host.SetBipolar(Defines::PitchWheel);
    std::vector<VFoundation::VObjectRef<Modulator>> slots;
    for (int k = 0; k < 16; ++k)
    {
        slots.push_back(MakeSlot(static_cast<Modulator::ModulatorType>(k % Modulator::kNumberOfModulatorTypes)));
        // Each slot has its own pad, so the note on pad 3 below triggers one slot, while the
        // pattern change on engine 1 triggers all of them.
        slots.back()->SetTriggerPad(0, k, true);
        slots.back()->SetEngineTrigger(1, true);
        for (int i = 0; i < Modulator::GetNumberOfParametersForSource(slots.back()->GetModulationType()); ++i)
            slots.back()->SetParameter(i, Defines::PitchWheel, 0.1f);
    }
    float block[kSubBlock];
    const char name[] = "renamed";
    // Created after the slots and the name, since allocating them would count against the guard.
    TorvaTest::ScopedRealtimeCheck guard("sixteen slots");
    for (auto& slot : slots)
    {
        slot->TransportStarted(6.5, 128.0f, host);
        for (int b = 0; b < 8; ++b) slot->Process(block, kSubBlock, host, 128.0f);
        slot->NoteOn(0, 3, host);
        slot->EngineChangedPattern(1, host);
        slot->Reset(2.0, 128.0f, host, false);
        slot->SetParameter(0, Defines::Macro3, 0.5f);
        slot->RemoveAllModulation(Defines::Macro3);
        slot->SetTriggerPad(2, 2, true);
        slot->SetName(name);
        slot->SetNameToDefault();
        slot->SetSampleRate(44100.0f, 44100.0f, 1);
        (void)slot->GetGain();
        (void)slot->GetVisualization();
        (void)slot->GetLastOutput();
        slot->TransportStopped();
        // One more block after the stop, so the stopped state and the new sample rate are
        // processed under the guard too.
        slot->Process(block, kSubBlock, host, 128.0f);
    }
}

// The editor's timer reads a slot while the audio thread runs and edits it.
TEST(Modulator, EditorReadsWhileTheAudioThreadRuns)
{
    FakeQuellixHost host;
    auto sh = MakeSlot(Modulator::kSampleAndHold);
    auto seq = MakeSlot(Modulator::kMiniSequencer);
    // Without a start the sequencer would stay on one step and the reader would see no movement.
    seq->TransportStarted(0.0, 120.0f, host);
    std::atomic<bool> done{false};
    std::thread audio([&] {
        float block[kSubBlock];
        for (int b = 0; b < 4000; ++b)
        {
            sh->Process(block, kSubBlock, host, 120.0f);
            seq->Process(block, kSubBlock, host, 120.0f);
            seq->SetParameter(Modulator::kSequencerStep1 + b % 16, 0, float(b % 7) / 7.0f);
            sh->SetParameter(Modulator::kSAndHRate, Defines::Macro1, float(b % 5) / 5.0f);
            // 64 is even, so even pads are only ever switched on and odd ones off. Pad 0 is
            // therefore set whenever the note below arrives.
            sh->SetTriggerPad(0, b % 64, b % 2 == 0);
            sh->SetName(b % 2 ? "odd" : "even");
            if (b % 100 == 0) sh->NoteOn(0, 0, host);
        }
        done = true;
    });
    std::vector<float> curve(64);
    double sum = 0.0;
    // Reads values, names and curves for as long as the other thread writes them. What matters is
    // that the two can overlap, not which values are seen.
    while (!done)
    {
        sum += sh->GetLastOutput();
        sum += sh->GetParameter(Modulator::kSAndHRate, Defines::Macro1) + sh->GetLastQuellixParameter(1);
        sum += seq->GetVisualization();
        sum += sh->WillTriggerOnPad(0, 5) ? 1.0 : 0.0;
        sum += static_cast<double>(sh->GetName().GetLength());
        seq->GetVisualization(curve.data(), 64);
        sh->GetVisualization(curve.data(), 64);
    }
    // The thread uses this function's locals by reference, so it has to end before they go. A
    // std::thread destroyed without a join would also end the program.
    audio.join();
    // The total depends on timing, so only its sign is checked; a NaN among the values read would
    // fail here as well.
    EXPECT_GE(sum, 0.0);
}
