#include "KitTestSupport.h"

#include "ScopedRealtimeCheck.h"
#include "MessagePort.h"
#include "Step.h"
#include "StepPattern.h"
#include "StepRecordMessage.h"
#include "StepStorage.h"
#include "Track.h"
#include "ToolRunner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <fstream>
#include <limits>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

using VFoundation::ISerializable;
using VFoundation::SerializationNode;
using VFoundation::SString;
using G = Step::StepGraphItems;

TEST(Step, SetGraphStatusClampsSnapsAndUnties)
{
    struct Case
    {
        G item;
        float value, stored;
    } cases[] = {
        {Step::Reverse, 0.49f, 0.0f},
        {Step::Reverse, 0.5f, 1.0f},
        {Step::Link, 0.7f, 1.0f},
        {Step::Volume, 1.7f, 1.0f},
        {Step::Pan, -3.0f, 0.0f},
        {Step::Pan, std::numeric_limits<float>::quiet_NaN(), 0.0f},
        {Step::Fx6Param6, 0.25f, 0.25f},
    };
    for (const Case& c : cases)
    {
        Step step;
        step.SetGraphStatus(c.item, c.value);
        EXPECT_EQ(step.GetGraphStatus(c.item), c.stored) << c.item << " " << c.value;
    }

    Step step;
    step.SetTied();
    step.SetGraphStatus(Step::Repeats, 0.0f);
    EXPECT_TRUE(step.IsTiedToPrevious());
    step.SetGraphStatus(Step::Repeats, 0.3f);
    EXPECT_FALSE(step.IsTiedToPrevious());
    step.SetTied();
    EXPECT_EQ(step.GetGraphStatus(Step::Repeats), 0.0f);
    step.SetStepOn();
    step.SetEditorSelected(true);
    step.SetGraphStatus(Step::Pan, 0.2f);
    step.SetStepOff();
    EXPECT_FALSE(step.IsStepOn() || step.IsEditorSelected() || step.IsTiedToPrevious());
    EXPECT_EQ(step.GetGraphStatus(Step::Pan), 0.2f);
}

TEST(Step, ItemVocabulary)
{
    struct Case
    {
        G item;
        const char* name;
        const char* saved;
        float defaultValue;
        Step::GraphStyle style;
        int quantization;
        bool randomisable;
        float centre;
    } cases[] = {
        {Step::Volume, "Velocity", "Velocity", 1.0f, Step::Unipolar, 128, true, 1.0f},
        {Step::Pan, "Pan", "Pan", 0.5f, Step::Bipolar, 128, true, 0.5f},
        {Step::Repeats, "Repeats", "Repeats", 0.0f, Step::Count, -1, true, 1.0f},
        {Step::Shift, "Shift", "Shift", 0.5f, Step::Bipolar, -1, false, 0.5f},
        {Step::Reverse, "Reverse", "Reverse", 0.0f, Step::Switch, -1, true, 1.0f},
        {Step::PitchCoarse, "Coarse Pitch", "CoarsePitch", 0.5f, Step::BipolarSteps, -1, true, 0.5f},
        {Step::PitchFine, "Fine Pitch", "FinePitch", 0.5f, Step::Bipolar, 200, true, 0.5f},
        {Step::Duration, "Duration", "Duration", 1.0f, Step::Unipolar, -1, false, 1.0f},
        {Step::Link, "Link To Previous", "LinkToPrevious", 0.0f, Step::Switch, -1, false, 1.0f},
        {Step::FilterAlgorithm, "Filter Type", "FilterType", 0.0f, Step::Unipolar, -1, true, 1.0f},
        {Step::ForcedLayer, "Force Layer", "ForceLayer", 0.0f, Step::Count, -1, true, 1.0f},
        {Step::Probability, "Probability", "Probability", 1.0f, Step::Unipolar, 100, true, 1.0f},
        {Step::LoopEnd, "Loop End", "LoopEnd", 0.5f, Step::Bipolar, 100, true, 0.5f},
        {Step::Send4, "Send 4", "Send4", 0.5f, Step::Bipolar, 100, true, 0.5f},
        {Step::AmpEnvelopeAttackCurve, "Amp Env Attack Curve", "AmpEnvAttackCurve", 0.5f, Step::Bipolar, 100, true,
         0.5f},
        {Step::FreeEnvelopeReleaseCurve, "Free Env Release Curve", "FreeEnvReleaseCurve", 0.5f, Step::Bipolar, 100,
         true, 0.5f},
        {Step::Fx1Active, "FX1 Active", "FX1Active", 0.0f, Step::Count, -1, false, 1.0f},
        {Step::Fx1OutputLevel, "FX1 Output Level", "FX1OutputLevel", 1.0f, Step::Unipolar, 100, true, 1.0f},
        {Step::Fx2Active, "FX2 Active", "FX2Active", 0.0f, Step::Count, -1, false, 1.0f},
        {Step::Fx6Active, "FX6 Active", "FX6Active", 0.0f, Step::Count, -1, false, 1.0f},
        {Step::Fx6Param6, "FX6 Param 6", "FX6Param6", 1.0f, Step::Unipolar, 100, true, 1.0f},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Step::ToString(c.item), c.name);
        EXPECT_EQ(Step::GetSavedNameOfStepGraphItem(c.item).StdString(), c.saved);
        EXPECT_EQ(Step::StringToStepGraphItems(c.name), c.item);
        EXPECT_EQ(Step::GetDefaultValueOfStepGraphItem(c.item), c.defaultValue) << c.name;
        EXPECT_EQ(Step::GetStyleOfStepGraphItem(c.item), c.style) << c.name;
        EXPECT_EQ(Step::GetGraphQuantization(c.item), c.quantization) << c.name;
        EXPECT_EQ(Step::CanGraphItemBeRandomised(c.item), c.randomisable) << c.name;
        EXPECT_EQ(Step::GetCompressionTarget(c.item), c.centre) << c.name;
    }
    // List names give way to display names; the seven without one keep theirs.
    EXPECT_EQ(Step::StringToStepGraphItems("PitchCoarse"), Step::kNumberOfStepGraphItems);
    EXPECT_EQ(Step::StringToStepGraphItems("coarse pitch"), Step::kNumberOfStepGraphItems);
    EXPECT_THROW(Step::ToString(static_cast<G>(93)), std::out_of_range);
    EXPECT_THROW(Step::ToString(static_cast<G>(-1)), std::out_of_range);
    EXPECT_EQ(Step::GetGraphQuantization(static_cast<G>(93)), -1);
    int randomisable = 0;
    for (int i = 0; i < Step::kNumberOfGraphItems; ++i) randomisable += Step::CanGraphItemBeRandomised(static_cast<G>(i));
    EXPECT_EQ(randomisable, 84);

    struct Fx
    {
        G item;
        int slot, parameter;
    } fx[] = {
        {Step::Fx2Param3, 1, 2}, {Step::Fx1Param1, 0, 0}, {Step::Fx6Param6, 5, 5},
        {Step::Fx2Mix, -7, -7},  {Step::Fx3Active, -7, -7}, {Step::FreeEnvelopeReleaseCurve, -7, -7},
    };
    for (const Fx& f : fx)
    {
        int slot = -7, parameter = -7;
        Step::ConvertFXIndex(f.item, slot, parameter);
        EXPECT_EQ(slot, f.slot) << f.item;
        EXPECT_EQ(parameter, f.parameter) << f.item;
    }
}

TEST(Step, EmptinessAndGraphDataTolerances)
{
    Step step;
    EXPECT_TRUE(step.IsEmpty(true));
    EXPECT_FALSE(step.HasGraphData(Step::Volume));
    step.SetGraphStatus(Step::Shift, 0.5000001f);
    EXPECT_FALSE(step.IsEmpty(true));
    EXPECT_TRUE(step.IsEmpty(false));
    EXPECT_FALSE(step.HasGraphData(Step::Shift));
    step.SetStepOn();
    EXPECT_FALSE(step.IsEmpty(false));
    EXPECT_TRUE(step.HasGraphData(Step::Volume)); // the on flag
    step.SetGraphStatus(Step::Volume, 0.2f);
    step.QuantizeStepVelocity();
    step.QuantizeStepPosition();
    EXPECT_EQ(step.GetGraphStatus(Step::Volume), 1.0f);
    EXPECT_EQ(step.GetGraphStatus(Step::Shift), 0.5f);

    const float block[Step::kGraphItemsPerFXSlot] = {1, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f};
    step.SetGraphStateForFX(2, block);
    EXPECT_EQ(step.GetGraphStatus(Step::Fx3Active), 1.0f);
    EXPECT_EQ(step.GetGraphStatus(Step::Fx3Param6), 0.8f);
    float out[Step::kGraphItemsPerFXSlot] = {};
    step.CopyGraphStateForFX(2, out);
    EXPECT_EQ(out[4], 0.4f);
    Step other;
    other.SwapWith(step, false);
    EXPECT_TRUE(other.IsStepOn());
    EXPECT_EQ(other.GetGraphStatus(Step::Fx3Param1), 0.3f);
    EXPECT_TRUE(step.IsEmpty(true));
    step.MoveFrom(other, false);
    EXPECT_TRUE(other.IsEmpty(true));
    EXPECT_EQ(step.GetGraphStatus(Step::Fx3Mix), 0.1f);
}

TEST(Step, SavedFormThroughARealFile)
{
    Step fresh;
    SerializationNode bare("Step", "S0", 1);
    fresh.Serialize(bare, ISerializable::kSerializeStore);
    EXPECT_EQ(bare.GetAttributeAsString(SString("State")).StdString(), "false");
    for (int i = 0; i < Step::kNumberOfGraphItems; ++i)
        EXPECT_FALSE(bare.HasAttributeNamed(Step::GetSavedNameOfStepGraphItem(static_cast<G>(i))));

    Step step;
    step.SetStepOn();
    step.SetGraphStatus(Step::Pan, 0.5000005f); // within the tolerance: not written
    step.SetGraphStatus(Step::PitchCoarse, 0.75f);
    step.SetGraphStatus(Step::Fx6Param6, 0.125f);
    step.SetTied();
    SerializationNode root("root", "", 1);
    step.Serialize(*root.AddChildNode(SString("Step"), SString("S3"), 1), ISerializable::kSerializeStore);
    const std::string path = TestTools::TempPath("step.xml");
    const std::string text = KitTest::XmlText(root, path);
    EXPECT_NE(text.find("CoarsePitch=\"0.75\""), std::string::npos) << text;
    EXPECT_NE(text.find("FX6Param6=\"0.125\""), std::string::npos) << text;
    EXPECT_NE(text.find("LinkToPrevious=\"1\""), std::string::npos) << text;
    EXPECT_EQ(text.find("Pan="), std::string::npos) << text;

    SerializationNode loaded("root", "", 1);
    ASSERT_TRUE(VFoundation::VXMLFile::Load(SString(path.c_str()), loaded));
    Step back;
    back.SetGraphStatus(Step::Volume, 0.1f); // no "Velocity": back to the default
    back.Serialize(*KitTest::Child(loaded, "S3"), ISerializable::kSerializeRestore);
    EXPECT_TRUE(back.IsStepOn());
    EXPECT_TRUE(back.IsTiedToPrevious());
    EXPECT_EQ(back.GetGraphStatus(Step::Volume), 1.0f);
    EXPECT_EQ(back.GetGraphStatus(Step::PitchCoarse), 0.75f);
    EXPECT_EQ(back.GetGraphStatus(Step::Fx6Param6), 0.125f);
    EXPECT_EQ(back.GetGraphStatus(Step::Pan), 0.5f);

    // Without "State" the on flag keeps its value.
    SerializationNode stateless("Step", "S0", 1);
    back.Serialize(stateless, ISerializable::kSerializeRestore);
    EXPECT_TRUE(back.IsStepOn());
}

TEST(Step, DamagedFileValuesLoadAsValidValues)
{
    const std::string path = TestTools::TempPath("damaged.xml");
    {
        std::ofstream out(path);
        out << "<?xml version=\"1.0\"?>\n<root version=\"1\">\n"
               "<Step name=\"S0\" version=\"1\" State=\"true\" Velocity=\"nan\" Repeats=\"1e6\" "
               "LinkToPrevious=\"1\" Pan=\"-3\" Reverse=\"0.3\" FilterCutoff=\"inf\" Shift=\"x\"/>\n</root>\n";
    }
    SerializationNode root("root", "", 1);
    ASSERT_TRUE(VFoundation::VXMLFile::Load(SString(path.c_str()), root));
    ASSERT_EQ(root.GetChildCount(), 1u);
    Step step;
    step.Serialize(*root.GetChildAtIndex(0), ISerializable::kSerializeRestore);
    EXPECT_TRUE(step.IsStepOn());
    EXPECT_EQ(step.GetGraphStatus(Step::Volume), 1.0f); // NaN: the default
    EXPECT_EQ(step.GetGraphStatus(Step::Repeats), 1.0f);
    EXPECT_FALSE(step.IsTiedToPrevious()); // repeated steps are never tied
    EXPECT_EQ(step.GetGraphStatus(Step::Pan), 0.0f);
    EXPECT_EQ(step.GetGraphStatus(Step::Reverse), 0.0f);
    EXPECT_EQ(step.GetGraphStatus(Step::FilterCutoff), 0.5f);
    EXPECT_EQ(step.GetGraphStatus(Step::Shift), 0.5f);
    for (int i = 0; i < Step::kNumberOfGraphItems; ++i)
    {
        const float v = step.GetGraphStatus(static_cast<G>(i));
        EXPECT_TRUE(v >= 0.0f && v <= 1.0f) << i;
    }
}

TEST(Step, ClassRecordsByName)
{
    Step::TheClass();
    const VFoundation::VClass* stepClass = VFoundation::VClass::ClassForClassName("Step");
    ASSERT_NE(stepClass, nullptr);
    VFoundation::VObjectRef<VFoundation::VObject> made = stepClass->NewInstance();
    ASSERT_TRUE(made);
    EXPECT_EQ(made->Class(), Step::TheClass());
    EXPECT_TRUE(static_cast<Step&>(*made).IsEmpty(true));

    Layer::TheClass();
    const VFoundation::VClass* layerClass = VFoundation::VClass::ClassForClassName("Layer");
    ASSERT_NE(layerClass, nullptr);
    EXPECT_FALSE(layerClass->NewInstance());
}

TEST(Step, AudioThreadOperationsAllocateNothing)
{
    Step a, b;
    TorvaTest::ScopedRealtimeCheck check("step on the audio thread");
    a.SetStepOn();
    a.SetGraphStatus(Step::Repeats, 0.4f);
    a.SetTied();
    b.CopyFrom(a, false);
    b.SwapWith(a, false);
    a = b;
    float fx[Step::kGraphItemsPerFXSlot];
    a.CopyGraphStateForFX(0, fx);
    b.SetGraphStateForFX(1, fx);
    EXPECT_TRUE(a.HasGraphData(Step::Volume));
    EXPECT_FALSE(b.IsEmpty(true));
    a.ResetState(false);
    b.SetStepOff();
    EXPECT_EQ(Step::GetStyleOfStepGraphItem(Step::Octave), Step::BipolarSteps);
}

// The walk keeps a pattern's shift extent while the shift count stays: a
// track's step moving off the grid must move it, a voice's copy of a note
// must not (each note would make the walk scan every step again).
TEST(Step, ShiftCountMovesForTrackStepsOnly)
{
    struct Case
    {
        const char* name;
        float trackShift; // the outside step starts off the grid
        void (*write)(Step& track, Step& outside);
        bool moves;
    };
    const Case cases[] = {
        {"a track's step set off the grid", 0.5f, [](Step& t, Step&) { t.SetGraphStatus(Step::Shift, 0.7f); }, true},
        {"a track's step set on the grid", 0.9f, [](Step& t, Step&) { t.SetGraphStatus(Step::Shift, 0.5f); }, false},
        {"an outside step set off the grid", 0.5f, [](Step&, Step& o) { o.SetGraphStatus(Step::Shift, 0.7f); },
         false},
        {"a note copied into a voice", 0.9f, [](Step& t, Step& o) { o.CopyFrom(t, false); }, false},
        {"an outside step copied into a track", 0.5f, [](Step& t, Step& o) { t = o; }, true},
        {"an exchange: the track's side", 0.5f, [](Step& t, Step& o) { t.SwapWith(o, false); }, true},
        {"an exchange from the outside", 0.5f, [](Step& t, Step& o) { o.SwapWith(t, false); }, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Step track, outside;
        outside.SetOutsideTracks();
        track.SetGraphStatus(Step::Shift, c.trackShift);
        outside.SetGraphStatus(Step::Shift, 0.2f);
        const uint32_t before = Step::GetShiftRevision();
        c.write(track, outside);
        EXPECT_EQ(Step::GetShiftRevision() != before, c.moves);
    }
}

// The walk keeps which tracks hold an on step while the on count stays: a
// track's step coming on by any road moves it, a voice's copy does not.
TEST(Step, OnCountMovesWhenATrackStepComesOn)
{
    struct Case
    {
        const char* name;
        bool trackOn, outsideOn; // before the write
        void (*write)(Step& track, Step& outside);
        bool moves;
    };
    const Case cases[] = {
        {"a track's step set on", false, false, [](Step& t, Step&) { t.SetStepOn(); }, true},
        {"a track's step set off", true, false, [](Step& t, Step&) { t.SetStepOff(); }, false},
        {"an outside step set on", false, false, [](Step&, Step& o) { o.SetStepOn(); }, false},
        {"an on step copied into a voice", true, false, [](Step& t, Step& o) { o.CopyFrom(t, false); }, false},
        {"an on step copied into a track", false, true, [](Step& t, Step& o) { t = o; }, true},
        {"an off step copied into a track", true, false, [](Step& t, Step& o) { t = o; }, false},
        {"an exchange: the track's side", false, true, [](Step& t, Step& o) { t.SwapWith(o, false); }, true},
        {"an exchange from the outside", false, true, [](Step& t, Step& o) { o.SwapWith(t, false); }, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Step track, outside;
        outside.SetOutsideTracks();
        if (c.trackOn) track.SetStepOn();
        if (c.outsideOn) outside.SetStepOn();
        const uint32_t before = Step::GetOnRevision();
        c.write(track, outside);
        EXPECT_EQ(Step::GetOnRevision() != before, c.moves);
    }
}

// The recorded-step message carries its own step, off and at its defaults,
// and a pooled one is taken and filled on the audio thread without allocating
// and without moving the counts the walk keeps its extents under (a note
// played while the transport runs fills one).
TEST(Step, RecordMessagesCarryAResetStepFromThePool)
{
    VFoundation::VObjectRef<VFoundation::VObject> made = StepRecordMessage::New();
    ASSERT_TRUE(made);
    auto& message = static_cast<StepRecordMessage&>(*made);
    EXPECT_EQ(VFoundation::VClass::ClassForClassName("StepRecordMessage"), StepRecordMessage::TheClass());
    EXPECT_TRUE(StepRecordMessage::TheClass()->IsSubClassOfClass(VMessaging::TMessage<6, 3>::TheClass()));
    EXPECT_FALSE(message.GetStep().IsStepOn());
    EXPECT_TRUE(message.GetStep().IsEmpty(true));

    VMessaging::TMessagePort<VMessaging::TMessage<6, 3>> port(16);
    port.RegisterMessageOfType(StepRecordMessage::TheClass(), 4);
    VFoundation::VObjectRef<VMessaging::Message> pooled; // dropped after the check: the test posts it nowhere
    {
        TorvaTest::ScopedRealtimeCheck check("filling a recorded step");
        pooled = port.GetMessage(StepRecordMessage::TheClass());
        ASSERT_TRUE(pooled);
        Step& step = static_cast<StepRecordMessage&>(*pooled).GetStep();
        const uint32_t on = Step::GetOnRevision(), shift = Step::GetShiftRevision();
        step.Initialize();
        step.SetStepOn();
        step.SetGraphStatus(Step::Volume, 0.8f);
        step.SetGraphStatus(Step::Shift, 0.3f);
        message.GetStep().CopyFrom(step, false);
        EXPECT_TRUE(step.IsStepOn());
        EXPECT_EQ(Step::GetOnRevision(), on);
        EXPECT_EQ(Step::GetShiftRevision(), shift);
    }
}

// Only a value off its default in an item the walk does not read costs a
// block; every read, copy and exchange sees the same values as before.
TEST(Step, RarelyWrittenItemsTakeStorageOnlyOffTheirDefaults)
{
    // The point of the form: a MIDI-made pattern holds 64 x 1024 of these.
    EXPECT_LE(sizeof(Step), 80u);

    struct Write
    {
        G item;
        float value;
        bool stores;
    };
    const Write writes[] = {
        {Step::Volume, 0.3f, false},   {Step::Shift, 0.7f, false},     {Step::Duration, 0.2f, false},
        {Step::Repeats, 0.5f, false},  {Step::Link, 1.0f, false},      {Step::Probability, 0.4f, false},
        {Step::Pan, 0.5f, false},      {Step::Fx6Param6, 1.0f, false}, {Step::Pan, 0.25f, true},
        {Step::Fx6Param6, 0.5f, true}, {Step::Send4, 0.01f, true},     {Step::AmpEnvelopeHold, 1.0f, true},
    };
    for (const Write& w : writes)
    {
        Step step;
        EXPECT_TRUE(step.SetGraphStatus(w.item, w.value));
        EXPECT_EQ(step.HoldsStorage(), w.stores) << Step::ToString(w.item);
        EXPECT_EQ(step.GetGraphStatus(w.item), w.value) << Step::ToString(w.item);
        for (int other = 0; other < Step::kNumberOfGraphItems; ++other)
        {
            if (other == w.item || w.item == Step::Link || w.item == Step::Repeats) continue;
            EXPECT_EQ(step.GetGraphStatus(static_cast<G>(other)),
                      Step::GetDefaultValueOfStepGraphItem(static_cast<G>(other)));
        }
    }

    Step source;
    source.SetStepOn();
    source.SetGraphStatus(Step::FilterCutoff, 0.125f);
    source.SetGraphStatus(Step::Shift, 0.625f);
    Step copy(source), assigned, exchanged;
    assigned = source;
    for (const Step* s : {&copy, &assigned})
    {
        EXPECT_TRUE(s->HoldsStorage());
        EXPECT_EQ(s->GetGraphStatus(Step::FilterCutoff), 0.125f);
        EXPECT_EQ(s->GetGraphStatus(Step::Shift), 0.625f);
        EXPECT_TRUE(s->IsStepOn());
    }
    // An exchange moves the block itself; the emptied step reads defaults.
    exchanged.SwapWith(copy, false);
    EXPECT_TRUE(exchanged.HoldsStorage());
    EXPECT_FALSE(copy.HoldsStorage());
    EXPECT_EQ(exchanged.GetGraphStatus(Step::FilterCutoff), 0.125f);
    EXPECT_EQ(copy.GetGraphStatus(Step::FilterCutoff), Step::GetDefaultValueOfStepGraphItem(Step::FilterCutoff));
    EXPECT_TRUE(copy.IsEmpty(true));

    // A copy of a block at its defaults, or of none, takes nothing; one into
    // a step that has a block writes the defaults there.
    source.RevertGraphsToDefault();
    EXPECT_TRUE(source.HoldsStorage());
    EXPECT_TRUE(source.IsStepOn());
    Step fresh(source);
    EXPECT_FALSE(fresh.HoldsStorage());
    assigned.CopyFrom(Step(), false);
    EXPECT_TRUE(assigned.IsEmpty(true));

    // A negative zero is not the default's bits: it must be kept.
    Step zero;
    zero.SetGraphStateForFX(0, std::vector<float>(Step::kGraphItemsPerFXSlot, -0.0f).data());
    EXPECT_TRUE(zero.HoldsStorage());
    EXPECT_TRUE(std::signbit(zero.GetGraphStatus(Step::Fx1Active)));
}

namespace {

// Empties the pool into a list for the test, and gives everything back.
struct DrainedPool
{
    ~DrainedPool()
    {
        for (float* block : blocks) StepStorage::Give(block);
        StepStorage::Refill();
    }
    void Drain()
    {
        const StepStorage::AudioThreadScope audio;
        while (float* block = StepStorage::Take()) blocks.push_back(block);
    }
    std::vector<float*> blocks;
};

} // namespace

// The audio thread's writes draw on the pool without allocating; a dry pool
// refuses the write, counts it and leaves the step as it was, never a
// half-kept value or a silent drop.
TEST(Step, AudioThreadWritesDrawOnThePoolAndAreRefusedWhenItIsDry)
{
    StepStorage::Refill();
    Track track(1024);
    Step source;
    source.SetGraphStatus(Step::Send1, 0.75f);
    const int32_t before = StepStorage::Available();
    ASSERT_GE(before, StepStorage::kReserve);
    {
        const StepStorage::AudioThreadScope audio;
        TorvaTest::ScopedRealtimeCheck check("step storage on the audio thread");
        // The largest burst: one item over a whole 1024-step track.
        for (unsigned i = 0; i < 1024; ++i) EXPECT_TRUE(track.GetStep(static_cast<int>(i))->SetGraphStatus(Step::Pan, 0.1f));
        track.GetStep(0)->CopyFrom(source, false);
        Step local(source);
        EXPECT_EQ(local.GetGraphStatus(Step::Send1), 0.75f);
    }
    EXPECT_EQ(StepStorage::Available(), before - 1024);
    EXPECT_EQ(track.GetStep(0)->GetGraphStatus(Step::Send1), 0.75f);
    EXPECT_EQ(track.GetStep(0)->GetGraphStatus(Step::Pan), Step::GetDefaultValueOfStepGraphItem(Step::Pan));
    EXPECT_EQ(track.GetStep(1023)->GetGraphStatus(Step::Pan), 0.1f);

    DrainedPool drained;
    drained.Drain();
    Track dry(4);
    const uint64_t refused = StepStorage::Refused();
    {
        const StepStorage::AudioThreadScope audio;
        TorvaTest::ScopedRealtimeCheck check("a dry pool on the audio thread");
        Step& step = *dry.GetStep(0);
        EXPECT_TRUE(step.SetGraphStatus(Step::Volume, 0.5f)); // kept in the step
        EXPECT_TRUE(step.SetGraphStatus(Step::Pan, 0.5f));    // the default needs nothing
        EXPECT_FALSE(step.SetGraphStatus(Step::Pan, 0.9f));
        dry.GetStep(1)->CopyFrom(source, false);
        EXPECT_EQ(StepStorage::Refused(), refused + 2);
    }
    EXPECT_FALSE(dry.GetStep(0)->HoldsStorage());
    EXPECT_EQ(dry.GetStep(0)->GetGraphStatus(Step::Pan), Step::GetDefaultValueOfStepGraphItem(Step::Pan));
    EXPECT_EQ(dry.GetStep(0)->GetGraphStatus(Step::Volume), 0.5f);
    EXPECT_EQ(dry.GetStep(1)->GetGraphStatus(Step::Send1), Step::GetDefaultValueOfStepGraphItem(Step::Send1));

    // Other threads allocate rather than eat the reserve.
    Track loaded(4);
    EXPECT_TRUE(loaded.GetStep(0)->SetGraphStatus(Step::Pan, 0.9f));
    EXPECT_EQ(loaded.GetStep(0)->GetGraphStatus(Step::Pan), 0.9f);
}

// The editor reads steps whose blocks the audio thread takes, fills and
// exchanges.
TEST(Step, EditorReadsWhileTheAudioThreadTakesStorage)
{
    StepStorage::Refill();
    Track track(512);
    std::atomic<bool> done{false};
    std::thread audio([&] {
        const StepStorage::AudioThreadScope scope;
        for (int i = 0; i < 512; ++i)
        {
            track.GetStep(i)->SetGraphStatus(Step::FilterDrive, 0.25f);
            track.GetStep(i)->SwapWith(*track.GetStep((i * 7) % 512), false);
            track.GetStep((i * 3) % 512)->CopyFrom(*track.GetStep(i), false);
        }
        done = true;
    });
    const float defaultDrive = Step::GetDefaultValueOfStepGraphItem(Step::FilterDrive);
    int odd = 0;
    while (!done)
        for (int i = 0; i < 512; ++i)
        {
            const float drive = track.GetStep(i)->GetGraphStatus(Step::FilterDrive);
            odd += drive != 0.25f && drive != defaultDrive;
        }
    audio.join();
    EXPECT_EQ(odd, 0);
}

namespace {

// Every step of every track of a 64 x 1024 pattern.
template <class Visit>
void ForEveryStep(StepPattern& pattern, Visit visit)
{
    for (unsigned t = 0; t < StepPattern::kMaxTracks; ++t)
        for (unsigned i = 0; i < StepPattern::kMaxNumberOfSteps; ++i) visit(*pattern.GetTrackPtr(t)->GetStep(static_cast<int>(i)));
}

// Runs an edit as the audio thread does: on a thread of its own, marked, under
// the real-time guard.
template <class Edit>
void OnAudioThread(const char* what, Edit edit)
{
    std::thread audio([&] {
        const StepStorage::AudioThreadScope scope;
        TorvaTest::ScopedRealtimeCheck check(what);
        edit();
    });
    audio.join();
}

} // namespace

// The audio thread's mark is its own: another thread marked at the same time
// neither sees it nor clears it, and an inner scope gives back the outer mark.
TEST(StepPool, EachThreadSeesOnlyItsOwnAudioThreadMark)
{
    std::atomic<int> stage{0};
    const auto waitFor = [&](int value) {
        while (stage.load(std::memory_order_acquire) < value) std::this_thread::yield();
    };
    bool audioSaw[2] = {};
    std::thread audio([&] {
        const StepStorage::AudioThreadScope scope;
        {
            const StepStorage::AudioThreadScope inner;
        }
        audioSaw[0] = StepStorage::OnAudioThread();
        stage.store(1, std::memory_order_release);
        waitFor(2); // the other thread has marked itself and let go
        audioSaw[1] = StepStorage::OnAudioThread();
        stage.store(3, std::memory_order_release);
    });
    bool otherSaw[3] = {};
    std::thread other([&] {
        waitFor(1);
        otherSaw[0] = StepStorage::OnAudioThread();
        {
            const StepStorage::AudioThreadScope scope;
            otherSaw[1] = StepStorage::OnAudioThread();
        }
        otherSaw[2] = StepStorage::OnAudioThread();
        stage.store(2, std::memory_order_release);
    });
    audio.join();
    other.join();
    EXPECT_TRUE(audioSaw[0]);
    EXPECT_TRUE(audioSaw[1]);
    EXPECT_FALSE(otherSaw[0]);
    EXPECT_TRUE(otherSaw[1]);
    EXPECT_FALSE(otherSaw[2]);
    EXPECT_FALSE(StepStorage::OnAudioThread());
}

// After a tick the pool holds what the largest single edit can take: a whole
// pattern copied onto block-less steps, and a graph offset over a select-all
// of 64 x 1024 block-less steps, both land in full. Once the patterns go, the
// tick gives the memory back.
TEST(StepPool, TheTickPromisesTheLargestEditAndTrimsWhenTheNeedFalls)
{
    StepStorage::Refill();
    const int32_t heldBefore = StepStorage::Held(), selectedBefore = StepStorage::Selected();
    const uint64_t refused = StepStorage::Refused();
    constexpr unsigned kSteps = StepPattern::kMaxNumberOfSteps;
    {
        StepPattern source, copy, selected;
        for (StepPattern* pattern : {&source, &copy, &selected}) pattern->AllocateAllTracks(kSteps);
        float n = 0.0f;
        ForEveryStep(source, [&](Step& step) { step.SetGraphStatus(Step::Send2, std::fmod(n++, 97.0f) / 128.0f + 0.125f); });
        ForEveryStep(selected, [](Step& step) { step.SetStepOn(); });
        for (unsigned t = 0; t < StepPattern::kMaxTracks; ++t) selected.GetTrackPtr(t)->SelectAllSteps();
        EXPECT_EQ(StepStorage::Selected(), selectedBefore + static_cast<int32_t>(StepPattern::kMaxTracks * kSteps));

        StepStorage::Refill();
        EXPECT_GE(StepStorage::Available(), StepStorage::Promised());
        OnAudioThread("a whole-pattern copy", [&] { copy.CopyFrom(source, false); });
        StepStorage::Refill();
        OnAudioThread("a select-all graph offset", [&] { selected.OffsetEditorSelectedGraphBy(0.25f, Step::FilterCutoff); });
        EXPECT_EQ(StepStorage::Refused(), refused);

        unsigned wrong = 0;
        for (unsigned t = 0; t < StepPattern::kMaxTracks; ++t)
            for (unsigned i = 0; i < kSteps; ++i)
            {
                const int at = static_cast<int>(i);
                wrong += copy.GetTrackPtr(t)->GetStep(at)->GetGraphStatus(Step::Send2) !=
                         source.GetTrackPtr(t)->GetStep(at)->GetGraphStatus(Step::Send2);
                wrong += selected.GetTrackPtr(t)->GetStep(at)->GetGraphStatus(Step::FilterCutoff) != 0.75f;
            }
        EXPECT_EQ(wrong, 0u);
    }
    // The counts come back to where they were, and so does the pool.
    EXPECT_EQ(StepStorage::Held(), heldBefore);
    EXPECT_EQ(StepStorage::Selected(), selectedBefore);
    StepStorage::Refill();
    EXPECT_EQ(StepStorage::Available(), StepStorage::Promised() + StepStorage::kSlack);
    EXPECT_LE(StepStorage::Available(), StepStorage::kReserve + StepStorage::kSlack + heldBefore + selectedBefore);
}

// Two big edits between ticks: the second finds the pool short and is refused
// whole (no step half-written, no track done and the next not), and counted
// once for the notice.
TEST(StepPool, AnEditThePoolCannotHoldIsRefusedWhole)
{
    StepStorage::Refill();
    StepPattern first, second;
    for (StepPattern* pattern : {&first, &second})
    {
        pattern->AllocateAllTracks(1024);
        ForEveryStep(*pattern, [](Step& step) { step.SetStepOn(); });
        for (unsigned t = 0; t < StepPattern::kMaxTracks; ++t) pattern->GetTrackPtr(t)->SelectAllSteps();
    }
    StepStorage::Refill();
    StepStorage::TakeUnreportedRefusals();
    const uint64_t refused = StepStorage::Refused();
    const int32_t before = StepStorage::Available();
    OnAudioThread("two offsets between ticks", [&] {
        first.OffsetEditorSelectedGraphBy(0.25f, Step::Pan);
        // What is left of the promise is short of a second whole selection.
        if (StepStorage::Available() >= 65536) return;
        second.OffsetEditorSelectedGraphBy(0.25f, Step::Pan);
        second.X2Graphs(3, Step::Pan); // one track, still covered by the reserve
        EXPECT_TRUE(StepStorage::TakeUnreportedRefusals());
        EXPECT_FALSE(StepStorage::TakeUnreportedRefusals()) << "told once";
    });
    EXPECT_LT(before - StepStorage::Available(), 65536 + 1025);
    EXPECT_GE(StepStorage::Refused(), refused + 1);
    unsigned firstWrong = 0, secondMoved = 0;
    for (unsigned t = 0; t < StepPattern::kMaxTracks; ++t)
        for (int i = 0; i < 1024; ++i)
        {
            firstWrong += first.GetTrackPtr(t)->GetStep(i)->GetGraphStatus(Step::Pan) != 0.75f;
            secondMoved += t != 3 && second.GetTrackPtr(t)->GetStep(i)->HoldsStorage();
        }
    EXPECT_EQ(firstWrong, 0u);
    EXPECT_EQ(secondMoved, 0u);
}

// The tick tops the pool up and trims it while the audio thread takes and
// hands back blocks (run under TSan).
TEST(StepPool, TheTickFillsAndTrimsBesideAudioThreadTakes)
{
    StepStorage::Refill();
    std::atomic<bool> done{false};
    std::thread audio([&] {
        const StepStorage::AudioThreadScope scope;
        std::vector<float*> taken;
        taken.reserve(4096);
        for (int round = 0; round < 200; ++round)
        {
            for (int i = 0; i < 1000; ++i)
                if (float* block = StepStorage::Take())
                {
                    block[Step::Pan] = 0.25f;
                    taken.push_back(block);
                }
            for (float* block : taken) StepStorage::Give(block);
            taken.clear();
        }
        done = true;
    });
    std::vector<std::unique_ptr<Track>> held;
    while (!done)
    {
        StepStorage::Refill();
        // The need swings with blocks the editor side takes and drops.
        held.push_back(std::make_unique<Track>(256));
        for (int i = 0; i < 256; ++i) held.back()->GetStep(i)->SetGraphStatus(Step::Pan, 0.75f);
        if (held.size() > 8) held.clear();
    }
    audio.join();
    held.clear();
    StepStorage::Refill();
    // Blocks the audio thread handed back last may leave it a little over.
    EXPECT_GE(StepStorage::Available(), StepStorage::Promised() + StepStorage::kSlack);
    EXPECT_LE(StepStorage::Available(), StepStorage::Promised() + StepStorage::kSlack + StepStorage::kTrimAbove);
}
