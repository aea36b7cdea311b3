// Ports, identifiers and control inputs: ranges, normalised values, texts,
// modes read live, copies and the stored unit texts.

#include "DSPTestSupport.h"
#include "SerializationNode.h"
#include "VDSPNode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace VDSP;
using VFoundation::MakeRef;
using VFoundation::SerializationNode;

namespace {

// The constructor takes the value before the bounds, while this helper takes it last: Range(0, 10,
// 4) passes on 4, 0, 10. The ports it makes have no mode pointer and no editable name.
VObjectRef<VDSPPortControlIn> Range(float min, float max, float value = 0)
{
    return MakeRef<VDSPPortControlIn>("P", value, min, max, VDSPPortArray::sc_double.get(), nullptr, false);
}

std::string ToText01(const VDSPPortControlIn& port, float n)
{
    char text[64];
    port.ConvertToText01(n, text, sizeof text);
    return text;
}

} // namespace

TEST(Ports, IdentifiersKindsCopiesAndStoredNames)
{
    // Until a port joins a collection its identifier type is -1, although Type() already tells its
    // kind. IsA is false for the types 0 to 5 in that state.
    VDSPPortAudioIn in("In1", false);
    EXPECT_EQ(in.GetPortID().type, -1);
    EXPECT_EQ(in.Type(), kPortAudioIn);
    for (int t = 0; t <= 5; ++t) EXPECT_FALSE(in.IsA(t));
    EXPECT_FALSE(in.GetHasEditableName());

    VDSPPortArray collection;
    auto out = MakeRef<VDSPPortControlOut>("Env", true);
    collection.AddPort(0, MakeRef<VDSPPortControlOut>("First", false));
    // Slot 1 is left unfilled, so the index 2 expected below has to come from the argument; a
    // running count would give 1. AddPort also sets the identifier type and the parent.
    collection.AddPort(2, out);
    EXPECT_EQ(out->GetPortID().type, kPortControlOut);
    EXPECT_EQ(out->GetPortID().index, 2);
    EXPECT_TRUE(out->IsA(kPortControlOut));
    EXPECT_EQ(out->GetParent(), &collection);
    EXPECT_TRUE(out->IsPoly());

    auto audio = MakeRef<VDSPPortAudioIn>("In1", false);
    collection.AddPort(0, audio);
    // Connected and given a parent before the copy is made, so the checks can tell what Copy
    // leaves behind: the link to the collection and the connection go, the name and the identifier
    // type stay.
    audio->SetIsConnected(true);
    auto copy = VFoundation::VObjectRefCast<VDSPPortAudioIn>(audio->Copy());
    ASSERT_TRUE(copy);
    EXPECT_STREQ(copy->Name(), "In1");
    EXPECT_EQ(copy->GetPortID().type, kPortAudioIn);
    EXPECT_EQ(copy->GetParent(), nullptr);
    EXPECT_FALSE(copy->GetIsConnected());

    SerializationNode stored;
    audio->Serialize(stored, VFoundation::ISerializable::kSerializeStore);
    EXPECT_EQ(stored.GetAttributes().size(), 1u);
    EXPECT_EQ(stored.GetStringAttribute("name"), "In1");
    SerializationNode empty;
    copy->Serialize(empty, VFoundation::ISerializable::kSerializeRestore);
    EXPECT_STREQ(copy->Name(), "In1");

    VDSPPortID id(-1, -1);
    SerializationNode idNode;
    id.Serialize(idNode, VFoundation::ISerializable::kSerializeStore);
    EXPECT_EQ(idNode.GetStringAttribute("type"), "-1");
    EXPECT_EQ(idNode.GetStringAttribute("index"), "-1");
    // Nodes that carry "id" in place of "index" still restore: 7 is taken from "id" while "index"
    // is missing. Once both are there, "index" wins and the result is 2.
    SerializationNode legacy;
    legacy.SetAttribute("type", 3);
    legacy.SetAttribute("id", 7);
    id.Serialize(legacy, VFoundation::ISerializable::kSerializeRestore);
    EXPECT_EQ(id.index, 7);
    legacy.SetAttribute("index", 2);
    id.Serialize(legacy, VFoundation::ISerializable::kSerializeRestore);
    EXPECT_EQ(id.index, 2);
}

TEST(ControlInput, ClassRecordFormAndConstructors)
{
    auto made = VFoundation::VObjectRefCast<VDSPPortControlIn>(VFoundation::VClass::ClassForClassName("VDSPPortControlIn")->NewInstance());
    ASSERT_TRUE(made);
    EXPECT_EQ(made->GetConvert(), VDSPPortControlIn::sc_double.get());
    EXPECT_EQ(made->GetMin(), 0.0f);
    EXPECT_EQ(made->GetMax(), 1.0f);
    EXPECT_EQ(made->GetValue(), 0.0f);
    EXPECT_EQ(made->GetMode(), 0.0f);
    EXPECT_EQ(made->GetValStr(), nullptr);
    EXPECT_FALSE(made->GetHasEditableName());

    VConvertEnum three;
    for (const char* n : {"a", "b", "c"}) three.AppendItem(n);
    // With an enum converter the given bounds of 5 and 9 are dropped: the range runs from 0 to the
    // item count less one, here 2.
    VDSPPortControlIn numberForm("N", 1.0f, 5.0f, 9.0f, &three, nullptr, false);
    EXPECT_EQ(numberForm.GetMin(), 0.0f);
    EXPECT_EQ(numberForm.GetMax(), 2.0f);
    VConvertEnum four;
    for (const char* n : {"a", "b", "c", "d"}) four.AppendItem(n);
    VDSPPortControlIn enumForm("E", 2, &four, nullptr, true);
    EXPECT_EQ(enumForm.GetMax(), 3.0f);
    EXPECT_FLOAT_EQ(enumForm.GetValue01(), 2.0f / 3);
    // The normalised value is scaled by the highest index and rounded to the nearest item: 0.5 x 3
    // = 1.5 gives 2, 0.49 x 3 = 1.47 gives 1.
    EXPECT_EQ(enumForm.ConvertValue01ToEnum(0.5f), 2);
    EXPECT_EQ(enumForm.ConvertValue01ToEnum(0.49f), 1);
    EXPECT_FLOAT_EQ(enumForm.ConvertEnumToValue01(1), 1.0f / 3);
    EXPECT_TRUE(enumForm.IsEnum());

    // Text form: "400Hz" between "20Hz" and "18KHz" on the log scale.
    VDSPPortControlIn cutoff("Cutoff", "400Hz", "20Hz", "18KHz", VDSPPortArray::sc_frequency_log.get(), nullptr, false);
    // Values on this scale are log2 of the frequency less 1, so a step of 1 is an octave: 400 Hz
    // is about 7.64, 20 Hz about 3.32 and 18 kHz about 13.14.
    EXPECT_NEAR(cutoff.GetValue(), std::log2(400.0f) - 1, 1e-5f);
    EXPECT_NEAR(cutoff.GetMin(), std::log2(20.0f) - 1, 1e-5f);
    EXPECT_NEAR(cutoff.GetMax(), std::log2(18000.0f) - 1, 1e-5f);
    char text[64];
    cutoff.ConvertToText(cutoff.GetValue(), text, sizeof text);
    EXPECT_STREQ(text, "400.00 Hz");
    VDSPPortControlIn onOff("Bypass", "Off", "Off", "On", VDSPPortArray::sc_switch.get(), nullptr, false);
    EXPECT_EQ(onOff.GetValue(), 0.0f);
    EXPECT_EQ(onOff.GetMax(), 1.0f);
}

TEST(ControlInput, NormalisedValuesClampValuesSetDirectlyDoNot)
{
    auto unit = Range(0, 1);
    // SetValue stores 5 as it is, outside the range 0 to 1, while the normalised reading stops at
    // 1. After such a call the two no longer convert into one another.
    unit->SetValue(5);
    EXPECT_EQ(unit->GetValue(), 5.0f);
    EXPECT_EQ(unit->GetValue01(), 1.0f);

    auto p = Range(0, 10);
    p->SetValue01(1.5f);
    EXPECT_EQ(p->GetValue01(), 1.0f);
    EXPECT_EQ(p->GetValue(), 10.0f);
    p->SetValue01(-0.2f);
    EXPECT_EQ(p->GetValue(), 0.0f);
    p->SetValue01(0.25f);
    EXPECT_EQ(p->GetValue(), 2.5f);
    // The unclipped form keeps 1.5 and gives 0 + 1.5 x 10 = 15. GetValue01 then reads 1.5, not 1
    // as after SetValue, so the reading depends on which setter ran and not on the value alone.
    p->SetValue01NoClip(1.5f);
    EXPECT_EQ(p->GetValue01(), 1.5f);
    EXPECT_EQ(p->GetValue(), 15.0f);
    p->SetValue01(NAN);
    EXPECT_EQ(p->GetValue(), 0.0f);

    // A maximum below the minimum is a valid range that runs downwards: 10 + 0.25 x (0 - 10) =
    // 7.5. The value -5 lies past its end, at 1.5 unclipped, and so reads as 1.
    auto reversed = Range(10, 0);
    reversed->SetValue01(0.25f);
    EXPECT_EQ(reversed->GetValue(), 7.5f);
    reversed->SetValue(-5);
    EXPECT_EQ(reversed->GetValue01(), 1.0f);
    EXPECT_EQ(reversed->GetValue(), -5.0f);

    float value = 12, value01 = -1;
    p->SetValue01FromValue(value, value01);
    EXPECT_EQ(value, 10.0f);
    EXPECT_EQ(value01, 1.0f);
    p->SetValue01FromValueNoClip(15, value01);
    EXPECT_EQ(value01, 1.5f);
    p->SetValueFromValue01(0.5f, value);
    EXPECT_EQ(value, 5.0f);
    EXPECT_EQ(p->GetScale(), 10.0f);
}

TEST(ControlInput, RangesExtendAndNeverBecomeEmpty)
{
    auto p = Range(0, 10);
    p->SetValueExtendMinMax(20);
    EXPECT_EQ(p->GetMax(), 20.0f);
    EXPECT_EQ(p->GetValue01(), 1.0f);
    p->SetValueExtendMinMax(-5);
    EXPECT_EQ(p->GetMin(), -5.0f);
    EXPECT_EQ(p->GetValue01(), 0.0f);

    auto q = Range(0, 10);
    q->SetMin(10);
    EXPECT_EQ(q->GetMin(), 10.0f);
    EXPECT_FLOAT_EQ(q->GetMax(), 1e-8f);
    auto r = Range(0, 10);
    r->SetMax(0);
    EXPECT_EQ(r->GetMax(), 0.0f);
    EXPECT_FLOAT_EQ(r->GetMin(), 10.0f);
}

TEST(ControlInput, ModesReadLiveAndTextsFollowThem)
{
    // The time port keeps the address of this port's value as its mode, so sync is declared first
    // and is destroyed after it.
    auto sync = MakeRef<VDSPPortControlIn>("Sync", 1, VConvertTimeBeat::ConvertMode::GetConvertor(), nullptr, false);
    VDSPPortControlIn time("Time", "1/64 note", "1/64 note", "2 note", VDSPPortArray::sc_time_beat.get(),
                           sync->GetValuePtr(), false);
    // In note mode the value counts doublings from a quarter note: 1/64 is a sixteenth of it, so
    // -4; a length of 2 whole notes is eight of them, so 3.
    EXPECT_FLOAT_EQ(time.GetValue(), -4.0f);
    EXPECT_FLOAT_EQ(time.GetMax(), 3.0f);
    time.SetValue(0);
    char text[64];
    time.ConvertToText(0, text, sizeof text);
    EXPECT_STREQ(text, "1/4 note");
    sync->SetValue(0); // the mode is read through the pointer at each conversion
    time.ConvertToText(0, text, sizeof text);
    EXPECT_STREQ(text, "500.00 ms");
    EXPECT_FLOAT_EQ(time.ConvertFromText("2"), 2.0f);
    time.ConvertToTextExact(0, text, sizeof text, VDSPPortConvert::kConvertExact);
    EXPECT_STREQ(text, "500.00000000 ms");
    time.SetModePtr(nullptr);
    EXPECT_EQ(time.GetModePtr(), &VDSPPortControlIn::s_zero);

    auto db = MakeRef<VDSPPortControlIn>("Gain", -6.0f, -60.0f, 12.0f, VDSPPortArray::sc_decibel.get(), nullptr, false);
    EXPECT_EQ(ToText01(*db, 0.5f), "-24.0 dB");
    EXPECT_FLOAT_EQ(db->ConvertFromText01("-24 dB"), 0.5f);
    EXPECT_FLOAT_EQ(db->GetSnapValue01(0.5f), 0.5f);
    EXPECT_FLOAT_EQ(db->GetDisplayPosition01(2.0f), 1.0f);
}

TEST(ControlInput, CopiesCarryRangeValueConverterAndModeButNotTexts)
{
    // Source and copy both end up holding the address of this variable, so it has to outlive the
    // two of them. The port's value is not shared: the copy has its own storage for it.
    float mode = 1;
    auto source = MakeRef<VDSPPortControlIn>("Time", 0.5f, -8.0f, 8.0f, VDSPPortArray::sc_time_beat.get(), &mode, true);
    source->SetValStr("1/4 note");
    auto copy = VFoundation::VObjectRefCast<VDSPPortControlIn>(source->Copy());
    ASSERT_TRUE(copy);
    EXPECT_STREQ(copy->Name(), "Time");
    EXPECT_EQ(copy->GetValue(), 0.5f);
    EXPECT_EQ(copy->GetMin(), -8.0f);
    EXPECT_EQ(copy->GetConvert(), VDSPPortArray::sc_time_beat.get());
    EXPECT_EQ(copy->GetModePtr(), &mode);
    EXPECT_TRUE(copy->GetHasEditableName());
    EXPECT_EQ(copy->GetValStr(), nullptr);
    EXPECT_NE(copy->GetValuePtr(), source->GetValuePtr());

    source->SetValStr("");
    EXPECT_EQ(source->GetValStr(), nullptr);
}

TEST(ControlInput, StoresUnitTextsAndRestoresThemAsTexts)
{
    auto p = MakeRef<VDSPPortControlIn>("Cutoff", "400Hz", "20Hz", "18KHz", VDSPPortArray::sc_frequency_log.get(),
                                        nullptr, false);
    SerializationNode stored;
    // The bounds and the value go out as unit texts: about 7.64 on the log scale becomes 400.00
    // Hz, under a name with a leading u.
    p->Serialize(stored, VFoundation::ISerializable::kSerializeStore);
    EXPECT_EQ(stored.GetStringAttribute("name"), "Cutoff");
    EXPECT_EQ(stored.GetStringAttribute("convert"), "VConvertFrequencyLog");
    EXPECT_EQ(stored.GetStringAttribute("umin"), "20.00 Hz");
    EXPECT_EQ(stored.GetStringAttribute("umax"), "18.00 kHz");
    EXPECT_EQ(stored.GetStringAttribute("uval"), "400.00 Hz");

    auto restored = VFoundation::VObjectRefCast<VDSPPortControlIn>(VDSPPortControlIn::New());
    restored->Serialize(stored, VFoundation::ISerializable::kSerializeRestore);
    // Restoring fills in the texts alone. The numbers still hold the defaults 0, 1 and 0, so a
    // reader of GetValue at this point gets 0 and not 400 Hz.
    EXPECT_EQ(restored->GetMin(), 0.0f);
    EXPECT_EQ(restored->GetMax(), 1.0f);
    EXPECT_EQ(restored->GetValue(), 0.0f);
    EXPECT_STREQ(restored->GetValStr(), "400.00 Hz");
    EXPECT_STREQ(restored->GetMinStr(), "20.00 Hz");
    EXPECT_STREQ(restored->GetMaxStr(), "18.00 kHz");

    SerializationNode numbers;
    numbers.SetAttribute("min", -2.0);
    numbers.SetAttribute("max", 4.0);
    numbers.SetAttribute("val", 3.0);
    auto plain = VFoundation::VObjectRefCast<VDSPPortControlIn>(VDSPPortControlIn::New());
    plain->Serialize(numbers, VFoundation::ISerializable::kSerializeRestore);
    EXPECT_EQ(plain->GetMin(), -2.0f);
    EXPECT_EQ(plain->GetMax(), 4.0f);
    EXPECT_EQ(plain->GetValue(), 3.0f);
    // An empty node treats the fields differently: the minimum falls from -2 back to its default
    // 0, while the value stays at 3.
    SerializationNode nothing;
    plain->Serialize(nothing, VFoundation::ISerializable::kSerializeRestore);
    EXPECT_EQ(plain->GetMin(), 0.0f);
    EXPECT_EQ(plain->GetValue(), 3.0f);
}

TEST(ControlInput, ProxyForwardsToItsTarget)
{
    auto proxy = VFoundation::VObjectRefCast<VDSPPortControlInProxy>(VDSPPortControlInProxy::New());
    ASSERT_TRUE(proxy);
    EXPECT_EQ(proxy->GetValue(), VDSPPortControlInProxy::s_null_port->GetValue());
    EXPECT_FALSE(proxy->IsKindOfClass(VDSPPortControlIn::TheClass()));

    VDSPPortArray collection;
    auto target = Range(0, 10, 4);
    collection.AddPort(0, target);
    proxy->SetTarget(target.get());
    proxy->SetParent(nullptr);
    EXPECT_EQ(proxy->GetParent(), &collection);
    proxy->SetValue01(0.5f);
    EXPECT_EQ(target->GetValue(), 5.0f);
    EXPECT_EQ(proxy->GetValuePtr(), target->GetValuePtr());
    EXPECT_EQ(proxy->GetMax(), 10.0f);
    // Its own range shapes the text; the target makes it.
    EXPECT_EQ(ToText01(*proxy, 0.5f), "0.50");
    // The typed array goes by the runtime class: the proxy is not of the class VDSPPortControlIn,
    // as checked above, and is refused.
    VObjectArrayTmpl<VDSPPortControlIn> typed;
    EXPECT_FALSE(typed.AddObject(VFoundation::VObjectRefCast<VObject>(proxy)));
}
