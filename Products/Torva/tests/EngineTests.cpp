/*
 * Tests the engine's public behaviour: defaults, stored form, range rules, cloning, swapping,
 * copying, progress reporting and reads during renames. The storage tests share one path:
 * ChangeEverything fills an engine, KitTest::Store turns it into a node tree, and the tree is
 * either inspected directly or restored into a second engine. Whole engines are compared as XML
 * text through StoredXml, so one comparison covers whatever the stored form contains. Because
 * unchanged values are left out of that form, a restore also has to reset what the tree does not
 * mention, and several tests fill the target beforehand to prove it.
 */
#include "KitTestSupport.h"

#include "Convertor.h"
#include "EngineState.h"
#include "Paths.h"
#include "ScopedRealtimeCheck.h"
#include "SelfSerializableObject.h"
#include "StepPattern.h"
#include "SwingTemplate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

using VFoundation::SerializationNode;
using VFoundation::SString;
using VFoundation::VFixedString;
using VFoundation::VObjectRef;
using Q = Defines::QuellixSources;

namespace {

// The root's child gets the same instance name for each engine, so two texts differ only by the
// engines' contents. Callers comparing two engines pass different file names, which keeps the two
// XML files apart.
std::string StoredXml(Engine& engine, const char* file)
{
    auto root = KitTest::Store(engine, "Engine");
    return KitTest::XmlText(*root, std::string(::getenv("HOME")) + "/" + file);
}

// Every stored field of an engine, a pad and its state changed from its default.
void ChangeEverything(Engine& e)
{
    // Gain 0.3 and pan 0.2 differ on purpose from the 0.9 base value given to the parameter rows
    // further down. Both sets of values compete for the attributes "Gain" and "Pan", and the
    // differing numbers let a test see which one was stored.
    e.SetGain(0.3f);
    e.SetPan(0.2f);
    e.SetMuteStatus(true);
    e.SetSoloStatus(true);
    e.SetOutputLocation(AudioOutputs::kAux1);
    e.GetEffectChain().SetChainMix(0.5f);
    // Each of the 4 sends gets a value for each source. With 29 sources this gives the 4 * 29 =
    // 116 aux attributes that the storage test counts.
    for (unsigned s = 0; s < 4; ++s)
        for (int c = 0; c < Defines::kNumberOfQuellixSources; ++c) e.SetAuxSend(s, 0.25f, static_cast<Q>(c));
    e.SetSwingTemplateDepth(0.75f);
    // Neither part is the default 1, so both are stored; together they make a tempo multiplier of
    // 3 / 2 = 1.5.
    e.SetTempoNumerator(3);
    e.SetTempoDenominator(2);
    e.GetEngineState().SetPatternPower(false);
    e.GetEngineState().SetNumVisiblePads(4);
    e.GetEngineState().SetTrackAutomationVisible(true, 7);
    e.SetName(VFixedString<64>("Kick kit"));
    e.SetKitName(VFixedString<64>("Studio"));
    e.SetPadMode(Engine::MuteAndSolo);
    // Source 0 is the base value, stored under the plain parameter name; the other sources are
    // modulation amounts, stored with a suffix such as "Pitch_Transport". Base 0.9 and amount -0.5
    // both lie inside their ranges, so clamping does not alter them, and both differ from the
    // defaults.
    for (int p = 0; p < Engine::kNumberOfEngineParameters; ++p)
        for (int c = 0; c < Defines::kNumberOfQuellixSources; ++c)
            e.SetParameter(static_cast<Engine::EngineParameters>(p), c == 0 ? 0.9f : -0.5f, static_cast<Q>(c));
    // Only pad 9 is changed, so it must be the only pad that appears in the stored tree.
    Pad& pad = *e.GetPadPtr(9);
    pad.SetLockState(true);
    pad.SetName(VFixedString<64>("Snare"));
    pad.SetPadColour(VCtrl::SColour(10, 20, 30, 255));
    pad.SetLayerMode(Pad::kRoundRobin);
    // Links 0, 3, 6 and so on up to 63 are switched on. This includes both ends of the range and
    // leaves neighbours such as 1 off, so an index error of one shows up.
    for (unsigned k = 0; k < 64; ++k) pad.SetLink(k, k % 3 == 0);
    for (int p = 0; p < Pad::kNumberOfPadParameters; ++p)
        for (int c = 0; c < Defines::kNumberOfQuellixSources; ++c)
            pad.SetParameter(static_cast<Pad::PadParameters>(p), c == 0 ? 0.1f : 0.6f, static_cast<Q>(c));
}

// Counts the attributes that are a parameter's base value (exact name) or one of its per-source
// values (name, underscore, suffix). Requiring the underscore keeps a longer name that merely
// begins with the same letters out of the count.
int CountAttributesWithPrefix(const SerializationNode& node, const std::vector<std::string>& prefixes)
{
    int n = 0;
    for (const auto& [name, value] : node.GetAttributes())
        for (const std::string& prefix : prefixes)
            if (name.StdString() == prefix || name.StdString().rfind(prefix + "_", 0) == 0)
            {
                ++n;
                // Leaves the prefix loop only, so an attribute is counted once even if more than
                // one prefix matches it.
                break;
            }
    return n;
}

} // namespace

// Index 2 is used rather than 0 so that the one-based default name "Engine 3" can be told apart
// from the zero-based index the effect chain reports.
TEST(Engine, NewEngineDefaultsAndGoldenForm)
{
    Engine e(2, nullptr, nullptr);
    EXPECT_STREQ(e.GetName().CString(), "Engine 3");
    EXPECT_TRUE(e.IsNameDefault());
    EXPECT_TRUE(e.GetKitName().IsEmpty());
    EXPECT_EQ(e.GetPadMode(), Engine::Normal);
    EXPECT_EQ(e.GetTempoMultiplierFloat(), 1.0);
    EXPECT_EQ(e.GetSwingTemplateDepth(), 0.0f);
    // 0.7937005 is the normalised gain that the range conversion shows as 0, as checked in
    // SettersAndParameterRules. Pan and pitch rest at the middle of their normalised range, 0.5.
    EXPECT_FLOAT_EQ(e.GetParameter(Engine::Gain, Defines::ActualParameter), 0.7937005f);
    EXPECT_FLOAT_EQ(e.GetParameter(Engine::Pan, Defines::ActualParameter), 0.5f);
    EXPECT_FLOAT_EQ(e.GetParameter(Engine::Pitch, Defines::ActualParameter), 0.5f);
    for (int p = 0; p < Engine::kNumberOfEngineParameters; ++p)
        EXPECT_EQ(e.GetParameterModulationBitField(static_cast<Engine::EngineParameters>(p)), 0u);
    for (unsigned i = 0; i < Engine::kNumberOfPads; ++i) ASSERT_EQ(e.GetPadPtr(i)->GetPadIndex(), i);
    for (unsigned i = 0; i < Engine::kNumberOfPatterns; ++i) ASSERT_TRUE(e.GetPatternPtr(i));
    EXPECT_EQ(e.GetEffectChain().GetEngineIndex(), 2);
    EXPECT_EQ(e.GetEffectChain().GetPadIndex(), EffectChain::kNoIndex);

    // Written by hand from the stored-form tables: only the swing template
    // child (full form) stays for a new engine.
    EXPECT_EQ(StoredXml(e, "engine.xml"), "<root>\n"
                                          "    <Engine name=\"Engine\" version=\"3000\">\n"
                                          "        <SwingTemplate name=\"SwingTemplate\" version=\"2\" NumberOfSteps=\"1\">\n"
                                          "            <FixedString name=\"SwingTemplateName\" string=\"Empty Template\" />\n"
                                          "        </SwingTemplate>\n"
                                          "    </Engine>\n"
                                          "</root>\n");
}

// Checks the stored tree by attribute and child name first, then restores it. The names matter by
// themselves: a store and restore that both used a wrong name would still agree with each other,
// but could not read trees written under the right one.
TEST(Engine, EveryChangedFieldIsStoredByNameAndRestoresEqual)
{
    Engine e(0, nullptr, nullptr);
    ChangeEverything(e);
    auto root = KitTest::Store(e, "Engine0");
    SerializationNode& node = *KitTest::Child(*root, "Engine0");
    // Three parameters times 29 sources, one base value and 28 modulation amounts each, make 87.
    EXPECT_EQ(CountAttributesWithPrefix(node, {"Gain", "Pan", "Pitch"}), 87);
    EXPECT_EQ(CountAttributesWithPrefix(node, {"AuxSend0", "AuxSend1", "AuxSend2", "AuxSend3"}), 116);
    for (const char* name : {"Mute", "Solo", "OutputLocation", "SwingTemplateDepth", "TempoNumerator",
                             "TempoDenominator", "Name", "KitName", "EnginePadMode", "Pitch_Transport", "Gain_Slot16"})
        EXPECT_TRUE(node.HasAttributeNamed(SString(name))) << name;
    // Enumerated values are stored as display text, not as numbers or enumerator names, so
    // changing such a text changes the stored form.
    EXPECT_EQ(node.GetAttributeAsString(SString("EnginePadMode")).StdString(), "Engine M+S");
    EXPECT_EQ(node.GetAttributeAsString(SString("OutputLocation")).StdString(), "Aux 1");
    // The parameter rows' base values win over the mix state's "Gain" and "Pan".
    EXPECT_EQ(node.GetAttributeAsString(SString("Gain")).StdString(), SerializationNode::FloatText(0.9f));
    ASSERT_TRUE(node.GetChildWithClassAndInstanceName(SString("EffectChain"), SString("EffectChain")));
    SerializationNode* state = node.GetChildWithClassAndInstanceName(SString("EngineState"), SString("EngineState"));
    ASSERT_TRUE(state);
    // The child exists because ChangeEverything made the track automation of pad 7 visible; its
    // name carries the pad's index.
    EXPECT_TRUE(state->GetChildWithClassAndInstanceName(SString("PadState"), SString("PadState7")));
    for (unsigned i = 0; i < 64; ++i)
    {
        const std::string name = "Pad" + std::to_string(i);
        // Compares two booleans: a pad child must be present for index 9 and absent for the other
        // 63, since pads at their defaults are dropped.
        EXPECT_EQ(node.GetChildWithInstanceName(SString(name)) != nullptr, i == 9) << name;
    }
    SerializationNode& pad = *node.GetChildWithClassAndInstanceName(SString("Pad"), SString("Pad9"));
    // Four pad parameters times 29 sources make 116.
    EXPECT_EQ(CountAttributesWithPrefix(pad, {"Gain", "Pan", "V2A", "Pitch"}), 116);
    EXPECT_TRUE(pad.HasAttributeNamed(SString("Link0")));
    EXPECT_TRUE(pad.HasAttributeNamed(SString("Link63")));
    EXPECT_FALSE(pad.HasAttributeNamed(SString("Link1")));
    EXPECT_EQ(pad.GetAttributeAsString(SString("PadMode")).StdString(), "Round robin");
    EXPECT_EQ(pad.GetAttributeAsString(SString("PadColour")).StdString(), "10, 20, 30, 255");
    SerializationNode* name = pad.GetChildWithClassAndInstanceName(SString("FixedString"), SString("PadName"));
    ASSERT_TRUE(name);
    EXPECT_EQ(name->GetAttributeAsString(SString("string")).StdString(), "Snare");

    // The restored engine stores the same tree, and the mixin takes the rows' base values.
    Engine restored(0, nullptr, nullptr);
    restored.Serialize(node, VFoundation::ISerializable::kSerializeRestore);
    EXPECT_EQ(StoredXml(restored, "b.xml"), StoredXml(e, "a.xml"));
    // The mix state was set to gain 0.3 and pan 0.2, but after the restore both getters give 0.9,
    // the base value of the parameter rows.
    EXPECT_FLOAT_EQ(restored.GetGain(), 0.9f);
    EXPECT_FLOAT_EQ(restored.GetPan(), 0.9f);
    EXPECT_EQ(restored.GetPadMode(), Engine::MuteAndSolo);
    EXPECT_EQ(restored.GetTempoMultiplierFloat(), 1.5);
    EXPECT_TRUE(restored.GetPadPtr(9)->IsObjectLocked());
    EXPECT_TRUE(restored.GetEngineState().IsTrackAutomationVisible(7));
}

// Covers the kit-only form, which leaves out swing and tempo, and the two rules for the engine's
// name: it is read depending on the node's version and stored depending on whether it equals the
// default name for that index.
TEST(Engine, KitOnlyFormAndNameVersionRule)
{
    Engine e(3, nullptr, nullptr);
    ChangeEverything(e);
    // The node starts at version 1, yet the first restore below reads "Name" from it, which needs
    // version 3000 or later. Storing therefore has to raise the node's version itself.
    SerializationNode kit("Engine", "Engine", 1);
    float progress = 0.0f;
    bool abort = false;
    e.Serialize(kit, VFoundation::ISerializable::kSerializeStore, true, progress, abort);
    for (const char* name : {"SwingTemplateDepth", "TempoNumerator", "TempoDenominator"})
        EXPECT_FALSE(kit.HasAttributeNamed(SString(name))) << name;
    EXPECT_FALSE(kit.GetChildWithInstanceName(SString("SwingTemplate")));
    EXPECT_TRUE(kit.HasAttributeNamed(SString("KitName")));

    // Kit-only restore leaves the tempo fields alone.
    Engine other(3, nullptr, nullptr);
    // 5 is neither the default 1 nor the 3 held by the stored engine, so the later check can tell
    // "left alone" from both "reset" and "restored".
    other.SetTempoNumerator(5);
    progress = 0.0f;
    other.Serialize(kit, VFoundation::ISerializable::kSerializeRestore, true, progress, abort);
    EXPECT_EQ(other.GetTempoNumerator(), 5u);
    EXPECT_STREQ(other.GetName().CString(), "Kick kit");

    // "Name" is read only from version 3000 on; a default name is not stored.
    kit.SetVersion(2999);
    other.Serialize(kit, VFoundation::ISerializable::kSerializeRestore, true, progress, abort);
    // The node still contains "Kick kit", and the target already carries that name from the first
    // restore. Ending with "Engine 4" shows that an older node resets the name instead of keeping
    // the previous one.
    EXPECT_STREQ(other.GetName().CString(), "Engine 4");
    // Renames the engine at index 3 and reports whether a fresh store contains the name. "Engine
    // 3" is the default of index 2, so here it counts as a chosen name and is stored; "Engine 4"
    // is this engine's own default and is dropped.
    const auto storesName = [&e](const char* name) {
        e.SetName(VFixedString<64>(name));
        auto stored = KitTest::Store(e, "Engine");
        return KitTest::Child(*stored, "Engine")->HasAttributeNamed(SString("Name"));
    };
    EXPECT_TRUE(storesName("Engine 3"));
    EXPECT_FALSE(storesName("Engine 4"));
}

// The first part damages one attribute at a time, the second damages a child. Both check that the
// bad part falls back to its default while its neighbours are still restored.
TEST(Engine, DamagedNodesGiveDefaultsAndLoseNothingElse)
{
    // One damaged or borderline attribute text, with the condition the restored engine must meet.
    // The two valid entries, depth 0.25 and mode "x0x", guard against a restore that simply
    // rejects everything.
    struct Case
    {
        // Responses differ by field: an out-of-range tempo or depth gives the default, while a
        // modulation amount of -7 is clamped to -1. Words are matched exactly, including case, so
        // "TRUE" does not mute and "engine m+s" is unknown; "MuteAndSolo" is the enumerator's
        // name, not its stored text.
        const char* attribute;
        const char* text;
        std::function<bool(const Engine&)> check;
    } cases[] = {
        {"TempoNumerator", "0", [](const Engine& e) { return e.GetTempoNumerator() == 1; }},
        {"TempoNumerator", "17", [](const Engine& e) { return e.GetTempoNumerator() == 1; }},
        {"TempoDenominator", "-3", [](const Engine& e) { return e.GetTempoDenominator() == 1; }},
        {"TempoDenominator", "x", [](const Engine& e) { return e.GetTempoDenominator() == 1; }},
        {"SwingTemplateDepth", "1.5", [](const Engine& e) { return e.GetSwingTemplateDepth() == 0.0f; }},
        {"SwingTemplateDepth", "nan", [](const Engine& e) { return e.GetSwingTemplateDepth() == 0.0f; }},
        {"SwingTemplateDepth", "0.25", [](const Engine& e) { return e.GetSwingTemplateDepth() == 0.25f; }},
        {"EnginePadMode", "MuteAndSolo", [](const Engine& e) { return e.GetPadMode() == Engine::Normal; }},
        {"EnginePadMode", "engine m+s", [](const Engine& e) { return e.GetPadMode() == Engine::Normal; }},
        {"EnginePadMode", "x0x", [](const Engine& e) { return e.GetPadMode() == Engine::x0x; }},
        {"Pitch", "banana", [](const Engine& e) { return e.GetParameter(Engine::Pitch, Defines::ActualParameter) == 0.5f; }},
        {"Pan_Slot1", "-7", [](const Engine& e) { return e.GetParameter(Engine::Pan, Defines::Slot1) == -1.0f; }},
        {"Gain", "1e400", [](const Engine& e) { return e.GetGain() == MixableObject::kDefaultGain; }},
        {"OutputLocation", "Aux 9", [](const Engine& e) { return e.GetOutputLocation() == AudioOutputs::kParent; }},
        {"Mute", "TRUE", [](const Engine& e) { return !e.IsMuted(); }},
    };
    for (const Case& c : cases)
    {
        SerializationNode root("root", "", 1);
        SerializationNode* node = root.AddChildNode(SString("Engine"), SString("Engine"), 3000);
        // A healthy attribute beside the damaged one; it must survive in each case.
        node->SetAttribute(SString("KitName"), "Kept");
        node->SetAttribute(SString(c.attribute), c.text);
        Engine e(0, nullptr, nullptr);
        // Preset to 7 so that a numerator of 1 after the restore proves a reset, not just an
        // untouched new engine.
        e.SetTempoNumerator(7);
        e.Serialize(*node, VFoundation::ISerializable::kSerializeRestore);
        EXPECT_TRUE(c.check(e)) << c.attribute << "=" << c.text;
        EXPECT_STREQ(e.GetKitName().CString(), "Kept") << c.attribute;
        // An unnamed pad mode no longer leaves a value without a name to store.
        EXPECT_FALSE(Engine::ToString(e.GetPadMode()).empty());
    }
    EXPECT_EQ(Engine::ToString(static_cast<Engine::PadMode>(6)), "");
    // kNumberOfPadModes serves as the "no such mode" result. It is not a mode itself, so a caller
    // has to test for it before storing the value.
    EXPECT_EQ(Engine::StringToPadMode("MuteAndSolo"), Engine::kNumberOfPadModes);

    // Missing or damaged children reset their object; the others are restored.
    Engine source(0, nullptr, nullptr);
    source.GetPadPtr(1)->SetName(VFixedString<64>("One"));
    source.GetPadPtr(2)->SetName(VFixedString<64>("Two"));
    source.GetEngineState().SetNoteRepeatEnabled(true);
    auto root = KitTest::Store(source, "Engine");
    SerializationNode& node = *KitTest::Child(*root, "Engine");
    // Renaming the child makes the lookup for "Pad2" miss, which acts like a missing pad while the
    // rest of the tree stays intact.
    node.GetChildWithInstanceName(SString("Pad2"))->SetInstanceName(SString("Pad2-damaged"));
    Engine target(0, nullptr, nullptr);
    // Pad 2 is missing through the rename, pad 5 because a default pad was not stored. Both hold
    // an old name that the restore must replace with the default for their slot, "Pad 3" and "Pad
    // 6".
    target.GetPadPtr(2)->SetName(VFixedString<64>("Stale"));
    target.GetPadPtr(5)->SetName(VFixedString<64>("Stale"));
    target.GetEngineState().SetCurrentPattern(3);
    target.Serialize(node, VFoundation::ISerializable::kSerializeRestore);
    EXPECT_STREQ(target.GetPadPtr(1)->GetName().CString(), "One");
    EXPECT_STREQ(target.GetPadPtr(2)->GetName().CString(), "Pad 3");
    EXPECT_STREQ(target.GetPadPtr(5)->GetName().CString(), "Pad 6");
    EXPECT_TRUE(target.GetEngineState().IsNoteRepeatEnabled());
    EXPECT_EQ(target.GetEngineState().GetCurrentPattern(), 0);
}

// Two policies meet here: the tempo and swing depth setters refuse a bad value and keep the old
// one, while SetParameter clamps to the nearest limit.
TEST(Engine, SettersAndParameterRules)
{
    Engine e(0, nullptr, nullptr);
    // 0 and 17 lie just outside the accepted range of 1 to 16; the upper limit itself is tried
    // next.
    for (unsigned refused : {0u, 17u}) e.SetTempoNumerator(refused);
    EXPECT_EQ(e.GetTempoNumerator(), 1u);
    e.SetTempoNumerator(16);
    EXPECT_EQ(e.GetTempoNumerator(), 16u);
    e.SetTempoNumerator(3);
    e.SetTempoDenominator(2);
    EXPECT_EQ(e.GetTempoMultiplierFloat(), 1.5);
    // NaN is included because it compares false with both limits, so a check written as "below 0
    // or above 1" would let it through.
    for (float refused : {1.5f, -0.1f, std::nanf("")}) e.SetSwingTemplateDepth(refused);
    EXPECT_EQ(e.GetSwingTemplateDepth(), 0.0f);

    e.SetParameter(Engine::Gain, 1.7f, Defines::ActualParameter);
    EXPECT_EQ(e.GetParameter(Engine::Gain, Defines::ActualParameter), 1.0f);
    EXPECT_EQ(e.GetQuellixValueParameter(Engine::Gain), 1.0f);
    e.SetParameter(Engine::Pan, -1.5f, Defines::Slot1);
    // Slot1 is element 5 of the row. A base value runs up to 1, but a modulation amount may be
    // negative, so -1.5 is clamped to -1 and not to 0.
    EXPECT_EQ(e.GetParameterAndItsModulation(Engine::Pan)[5], -1.0f);
    e.SetParameter(Engine::Pitch, 0.3f, Defines::Velocity);
    e.SetParameter(Engine::Pitch, -0.2f, Defines::Transport);
    // Each non-zero modulation amount sets the bit of its source's index: Velocity is 3 and
    // Transport is 28. The base value sets no bit, as the new-engine test shows with 0.
    EXPECT_EQ(e.GetParameterModulationBitField(Engine::Pitch), (1u << 3) | (1u << 28));
    // The row must start on a 16-byte boundary; changing the storage layout of the parameters can
    // break this.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(e.GetParameterAndItsModulation(Engine::Pitch)) % 16, 0u);

    // Given the base source, the call returns base values to their defaults and leaves modulation
    // alone. Given Velocity, it clears that source in the engine and in its pads, while Transport
    // keeps its -0.2.
    e.RemoveAllModulation(Defines::ActualParameter);
    EXPECT_FLOAT_EQ(e.GetParameter(Engine::Gain, Defines::ActualParameter), 0.7937005f);
    EXPECT_EQ(e.GetParameter(Engine::Pitch, Defines::Velocity), 0.3f);
    e.GetPadPtr(4)->SetParameter(Pad::V2A, 0.5f, Defines::Velocity);
    e.RemoveAllModulation(Defines::Velocity);
    EXPECT_EQ(e.GetParameter(Engine::Pitch, Defines::Velocity), 0.0f);
    EXPECT_EQ(e.GetParameter(Engine::Pitch, Defines::Transport), -0.2f);
    EXPECT_EQ(e.GetPadPtr(4)->GetParameter(Pad::V2A, Defines::Velocity), 0.0f);

    // A normalised value and the number shown for it. For example, pan 0.25 shows as 0.25 * 2 - 1
    // = -0.5, and pitch 0.75 shows as 6.
    struct RangeCase
    {
        Engine::EngineParameters p;
        float value, shown;
    } ranges[] = {{Engine::Gain, 0.7937005f, 0.0f}, {Engine::Gain, 0.0f, -100.0f}, {Engine::Pan, 0.25f, -0.5f},
                  {Engine::Pitch, 0.75f, 6.0f}};
    for (const RangeCase& r : ranges)
    {
        EXPECT_NEAR(Engine::ConvertValueToMinMaxRange(r.p, r.value), r.shown, 1e-4f) << r.p;
        // The way back is checked only above the -100 floor of the gain range.
        if (r.shown > -100.0f)
        {
            EXPECT_NEAR(Engine::ConvertValueFromMinMaxRange(r.p, r.shown), r.value, 1e-5f) << r.p;
        }
    }
    EXPECT_EQ(Engine::GetParameterMinMaxRange(Engine::Gain).step, 3.0f);
    EXPECT_EQ(Engine::ToString(Engine::Downwards), "Downwards");
    EXPECT_EQ(Engine::ToString(Engine::Pitch), "Pitch");
}

// Cloned pads are transposed by their distance from the source pad. Whole octaves go into the
// octave parameter and the rest into coarse tune.
TEST(Engine, ClonePadTransposesWithOctaveWraps)
{
    Engine e(0, nullptr, nullptr);
    KitTest::AddLayer(*e.GetPadPtr(20), 0);
    e.ClonePad(20, Engine::Downwards);
    // Converts both normalised parameters back to whole semitones and octaves; rounding absorbs
    // the small float error so the pairs can be compared exactly.
    const auto pitchAndOctave = [&e](unsigned pad) {
        const Layer& layer = *e.GetPadPtr(pad)->GetLayerPtr(0);
        return std::make_pair(
            std::lround(Convertor::ConvertNormalisedValueToPitch(layer.GetLayerParameter(Layer::CoarseTune, Defines::ActualParameter), false)),
            std::lround(Convertor::ConvertNormalisedValueToOctave(layer.GetLayerParameter(Layer::Octave, Defines::ActualParameter), false)));
    };
    // Distances from pad 20: pad 10 is 10 below and needs no octave; pad 5 is 15 below, which is
    // -12 - 3; pad 0 is 20 below, which is -12 - 8. Pad 21 lies above the source and gets no
    // layer.
    EXPECT_EQ(pitchAndOctave(10), std::make_pair(-10L, 0L));
    EXPECT_EQ(pitchAndOctave(5), std::make_pair(-3L, -1L));
    EXPECT_EQ(pitchAndOctave(0), std::make_pair(-8L, -1L));
    EXPECT_FALSE(e.GetPadPtr(21)->GetLayerPtr(0));

    Engine up(0, nullptr, nullptr);
    KitTest::AddLayer(*up.GetPadPtr(40), 0);
    up.ClonePad(40, Engine::Upwards);
    const Layer& top = *up.GetPadPtr(63)->GetLayerPtr(0);
    // Pad 63 is 23 above pad 40, and 23 = 12 + 11, so it ends one octave and 11 semitones up.
    EXPECT_NEAR(Convertor::ConvertNormalisedValueToPitch(top.GetLayerParameter(Layer::CoarseTune, Defines::ActualParameter), false), 11.0, 1e-4);
    EXPECT_NEAR(Convertor::ConvertNormalisedValueToOctave(top.GetLayerParameter(Layer::Octave, Defines::ActualParameter), false), 1.0, 1e-4);

    // Edges change nothing; Centered rewrites every pad but the source.
    Engine edges(0, nullptr, nullptr);
    edges.GetPadPtr(1)->SetName(VFixedString<64>("Keep"));
    // Nothing lies below pad 0 or above pad 63, and 64 is one past the last pad, so none of these
    // calls may touch the name on pad 1.
    edges.ClonePad(0, Engine::Downwards);
    edges.ClonePad(63, Engine::Upwards);
    edges.ClonePad(64, Engine::Centered);
    EXPECT_STREQ(edges.GetPadPtr(1)->GetName().CString(), "Keep");
    edges.GetPadPtr(30)->SetName(VFixedString<64>("Source"));
    edges.ClonePad(30, Engine::Centered);
    for (unsigned i : {0u, 1u, 29u, 31u, 63u})
        EXPECT_STREQ(edges.GetPadPtr(i)->GetName().CString(), "Source") << i;
}

// Follows what belongs to a slot and what travels with its content when pads and patterns are
// swapped, locked or copied between engines.
TEST(Engine, SlotsLocksAndPatternCopies)
{
    Engine e(0, nullptr, nullptr);
    e.GetPadPtr(7)->SetName(VFixedString<64>("Clap"));
    e.GetPadPtr(3)->SetPadColour(VCtrl::SColour(1, 2, 3, 255));
    e.SwapPads(3, 7);
    EXPECT_STREQ(e.GetPadPtr(3)->GetName().CString(), "Clap");
    // A default name follows the slot: the unnamed pad from slot 3 becomes "Pad 8", not "Pad 4".
    // The index also stays with the slot, and the colour set on pad 3 does not arrive in slot 7.
    EXPECT_STREQ(e.GetPadPtr(7)->GetName().CString(), "Pad 8");
    EXPECT_EQ(e.GetPadPtr(7)->GetPadIndex(), 7u);
    EXPECT_EQ(e.GetPadPtr(7)->GetPadColour().iAlpha(), 0);
    e.SwapPads(0, 1);
    EXPECT_STREQ(e.GetPadPtr(0)->GetName().CString(), "Pad 1");
    EXPECT_STREQ(e.GetPadPtr(1)->GetName().CString(), "Pad 2");

    e.GetPatternPtr(2)->SetNameOfPattern(VFixedString<64>("Fill"));
    e.SwapPatterns(2, 4);
    EXPECT_STREQ(e.GetPatternPtr(4)->GetNameOfPattern().CString(), "Fill");
    EXPECT_TRUE(e.GetPatternPtr(2)->IsNameDefault());
    EXPECT_EQ(e.GetPatternPtr(2)->GetIndex(), 2u);

    // With only some pads locked, the first global call locks all of them; once all are locked,
    // the second call unlocks them all.
    e.GetPadPtr(1)->SetLockState(true);
    e.GetPadPtr(5)->SetLockState(true);
    e.GloballyLockAllPads();
    for (unsigned i = 0; i < 64; ++i) ASSERT_TRUE(e.GetPadPtr(i)->IsObjectLocked());
    e.GloballyLockAllPads();
    for (unsigned i = 0; i < 64; ++i) ASSERT_FALSE(e.GetPadPtr(i)->IsObjectLocked());

    // Kit parts: locked pads stay, the kit name is copied.
    Engine other(1, nullptr, nullptr);
    other.SetKitName(VFixedString<64>("Other kit"));
    other.GetPadPtr(1)->SetName(VFixedString<64>("Incoming"));
    other.GetPadPtr(2)->SetName(VFixedString<64>("Incoming"));
    // The previous call left all pads unlocked, so pad 2 is now the only locked one and the only
    // one to refuse the incoming name.
    e.GetPadPtr(2)->SetLockState(true);
    e.CopyKitPartsFrom(other, true);
    EXPECT_STREQ(e.GetPadPtr(1)->GetName().CString(), "Incoming");
    EXPECT_STREQ(e.GetPadPtr(2)->GetName().CString(), "Pad 3");
    EXPECT_STREQ(e.GetKitName().CString(), "Other kit");

    // Pattern slots are emptied and refilled to match the source.
    VObjectRef<StepPattern> none, taken;
    // Handing in an empty reference leaves slot 4 without a pattern, a state that copying must
    // reproduce instead of skipping.
    other.SwapPattern(4, none, taken);
    EXPECT_FALSE(other.GetPatternPtr(4));
    other.GetEngineState().SetPatternPower(false);
    e.CopyPatternPartsFrom(other, true);
    EXPECT_FALSE(e.GetPatternPtr(4));
    EXPECT_FALSE(e.GetEngineState().IsPatternPowerOn());
    e.GloballyLockAllPatterns();
    Engine fresh(0, nullptr, nullptr);
    fresh.CopyPatternPartsFrom(e, false);
    EXPECT_FALSE(fresh.GetPatternPtr(4));
    // The source is a temporary that is destroyed at the end of this statement. The new pattern
    // must therefore belong to e and carry its own slot index, since a pointer back to the source
    // would dangle.
    e.CopyPatternPartsFrom(Engine(0, nullptr, nullptr), false);
    ASSERT_TRUE(e.GetPatternPtr(4));
    EXPECT_EQ(e.GetPatternPtr(4)->GetIndex(), 4u);
    EXPECT_EQ(e.GetPatternPtr(4)->GetEngine(), &e);
}

// One filled engine passes through copy, swap, move and reset, and after each step its XML is
// compared with the first engine's. Members outside the stored form are checked one by one.
TEST(Engine, CopySwapMoveAndResetMembers)
{
    // Stream records are only handed on, never read here.
    alignas(8) static char recordA[8], recordB[8];
    auto* songA = reinterpret_cast<VDSP::SongInfo*>(recordA);
    auto* songB = reinterpret_cast<VDSP::SongInfo*>(recordB);
    Engine a(0, nullptr, songA), b(1, nullptr, songB);
    ChangeEverything(a);
    KitTest::AddLayer(*a.GetPadPtr(9), 2);
    // Called after the layer was added, so that the pointer also reaches the new layer's effect
    // chain.
    a.UpdateSongInfo(songA);
    a.SetPreviousPadMode(Engine::Sampler);
    a.SetQuellixValueAux(2, 0.4f);
    a.SetQuellixValueParameter(Engine::Pan, 0.123f);

    b.CopyFrom(a, true);
    EXPECT_EQ(b.GetIndex(), 1u);
    // Copying takes stored settings, not running state: the previous pad mode and the current pan
    // value stay b's own, although a held Sampler and 0.123. The index and the stream pointer also
    // remain b's, down to the nested effect chains.
    EXPECT_EQ(b.GetPreviousPadMode(), Engine::Normal);
    EXPECT_EQ(b.GetQuellixValueParameter(Engine::Pan), 0.5f);
    EXPECT_EQ(b.GetPadMode(), Engine::MuteAndSolo);
    EXPECT_EQ(b.GetEffectChain().GetEngineIndex(), 1);
    EXPECT_EQ(b.GetPadPtr(9)->GetEngineIndex(), 1u);
    EXPECT_EQ(b.GetSongInfo(), songB);
    EXPECT_EQ(b.GetEffectChain().GetSongInfo(), songB);
    EXPECT_EQ(b.GetPadPtr(9)->GetEffectChain().GetSongInfo(), songB);
    EXPECT_EQ(b.GetPadPtr(9)->GetLayerPtr(2)->GetEffectChain().GetSongInfo(), songB);
    EXPECT_EQ(a.GetPadPtr(9)->GetLayerPtr(2)->GetEffectChain().GetSongInfo(), songA);
    // Every stored member is equal once the index is set aside.
    Engine c(0, nullptr, nullptr);
    c.CopyFrom(b, true);
    EXPECT_EQ(StoredXml(c, "c.xml"), StoredXml(a, "a.xml"));

    // The exchange moves every stored member but the pad mode.
    Engine d(0, nullptr, nullptr);
    // Chromatic differs from the mode c holds, so the check after the exchange shows that d kept
    // its own. The mode is then set by hand, because the XML comparison with a includes it.
    d.SetPadMode(Engine::Chromatic);
    d.GetPadPtr(0)->SetName(VFixedString<64>("Left behind"));
    c.SwapWith(d, true);
    EXPECT_EQ(d.GetPadMode(), Engine::Chromatic);
    d.SetPadMode(Engine::MuteAndSolo);
    EXPECT_EQ(StoredXml(d, "d.xml"), StoredXml(a, "a.xml"));
    // The names were exchanged, but an empty pad takes its default name afterwards.
    EXPECT_STREQ(c.GetPadPtr(0)->GetName().CString(), "Pad 1");
    EXPECT_EQ(c.GetTempoNumerator(), 1u);

    // Move: copy, then the source is reset.
    Engine moved(0, nullptr, nullptr);
    moved.MoveFrom(d, true);
    EXPECT_EQ(StoredXml(moved, "m.xml"), StoredXml(a, "a.xml"));
    // A reset keeps the pads' colours and their layer objects, without audio.
    Engine reference(0, nullptr, nullptr);
    reference.GetPadPtr(9)->SetPadColour(VCtrl::SColour(10, 20, 30, 255));
    KitTest::AddLayer(*reference.GetPadPtr(9), 2, false);
    // The pad was locked and named before the move. The reference pad is neither, so equal XML
    // shows that the reset cleared both while the colour and the layer remained.
    EXPECT_EQ(StoredXml(d, "reset.xml"), StoredXml(reference, "new.xml"));

    // Reset keeps index and swing template, unlocks the pads.
    SwingTemplate swing;
    swing.SetNumberOfSteps(8);
    a.SetSwingTemplate(swing);
    a.ResetState(true);
    EXPECT_EQ(a.GetSwingTemplate().GetNumberOfSteps(), 8u);
    EXPECT_FALSE(a.GetPadPtr(9)->IsObjectLocked());
    EXPECT_STREQ(a.GetName().CString(), "Engine 1");
    EXPECT_EQ(a.GetQuellixValueParameter(Engine::Pan), 0.5f);
}

// Checks the progress value at the end of a full run, then what an abort leaves behind when it is
// raised before the call and during it.
TEST(Engine, SerializeProgressAndAbort)
{
    // n is the number of steps progress is divided into and parts the number reported by the end.
    // Storing a full engine ends at 100 / 102, about 0.98, so a caller must not wait for exactly
    // 1.
    struct Case
    {
        bool storing;
        bool kitOnly;
        int n;
        int parts;
    } cases[] = {{true, false, 102, 100}, {false, false, 103, 101}, {true, true, 77, 75}, {false, true, 78, 76}};
    Engine stored(0, nullptr, nullptr);
    ChangeEverything(stored);
    auto root = KitTest::Store(stored, "Engine");
    for (const Case& c : cases)
    {
        Engine e(0, nullptr, nullptr);
        SerializationNode scratch("Engine", "Engine", 1);
        SerializationNode& node = c.storing ? scratch : *KitTest::Child(*root, "Engine");
        float progress = 0.0f;
        bool abort = false;
        const auto mode = c.storing ? VFoundation::ISerializable::kSerializeStore : VFoundation::ISerializable::kSerializeRestore;
        e.Serialize(node, mode, c.kitOnly, progress, abort);
        EXPECT_NEAR(progress, static_cast<float>(c.parts) / static_cast<float>(c.n), 1e-5f) << c.n;

        // Abort set before the call: the mix state is handled, then the call returns.
        Engine early(0, nullptr, nullptr);
        early.SetOutputLocation(AudioOutputs::kMaster);
        progress = 0.0f;
        abort = true;
        early.Serialize(*KitTest::Child(*root, "Engine"), VFoundation::ISerializable::kSerializeRestore, c.kitOnly,
                        progress, abort);
        // The gain is already 0.9 although the parameter rows were not reached, because the stored
        // "Gain" attribute holds the rows' base value. The output location keeps its preset, as it
        // is restored after the abort test.
        EXPECT_FLOAT_EQ(early.GetGain(), 0.9f);
        EXPECT_EQ(early.GetOutputLocation(), AudioOutputs::kMaster);
        // One step was reported. This call is a restore in each case, even when the row describes
        // storing, so the divisor is 78 or 103.
        EXPECT_NEAR(progress, 1.0f / static_cast<float>(c.kitOnly ? 78 : 103), 1e-6f);
    }

    // Abort raised during pad 9's restore: the later parts stay as they were.
    static bool* s_abort = nullptr;
    Engine target(0, nullptr, nullptr);
    // A restore that went on would reset this pad to "Pad 11", since the tree holds no entry for
    // it.
    target.GetPadPtr(10)->SetName(VFixedString<64>("Untouched"));
    float progress = 0.0f;
    bool abort = false;
    s_abort = &abort;
    Pad::SetRestoreHookForTesting([](Pad& pad) {
        if (pad.GetPadIndex() == 9) *s_abort = true;
    });
    target.Serialize(*KitTest::Child(*root, "Engine"), VFoundation::ISerializable::kSerializeRestore, false, progress,
                     abort);
    // Removed before the checks: a later restore of a pad 9 would otherwise write through the
    // pointer to a local flag that no longer exists.
    Pad::SetRestoreHookForTesting(nullptr);
    EXPECT_STREQ(target.GetPadPtr(9)->GetName().CString(), "Snare");
    EXPECT_STREQ(target.GetPadPtr(10)->GetName().CString(), "Untouched");
    // The tree holds MuteAndSolo and pitch 0.9. Seeing the defaults shows that pad mode and
    // parameter rows come after the pads in the restore order.
    EXPECT_EQ(target.GetPadMode(), Engine::Normal);
    EXPECT_FLOAT_EQ(target.GetParameter(Engine::Pitch, Defines::ActualParameter), 0.5f);
}

// With one template in the folder a new engine uses that one; once "Default" exists it is
// preferred, even though "Alpha" comes first by name.
TEST(Engine, DefaultSwingTemplateComesFromTheFolders)
{
    const SString folder = Paths::GetSwingTemplatePath(false);
    ASSERT_FALSE(folder.IsEmpty());
    SwingTemplate first, chosen;
    first.SetName(VFixedString<64>("First"));
    chosen.SetName(VFixedString<64>("Chosen"));
    chosen.SetStepValue(1, 0.25f);
    ASSERT_TRUE(first.SaveToFile(SString(folder.StdString() + "/Alpha.swingtemplate")));
    {
        Engine e(0, nullptr, nullptr);
        EXPECT_STREQ(e.GetSwingTemplate().GetName().CString(), "First");
    }
    const std::string defaultPath = folder.StdString() + "/Default.swingtemplate";
    ASSERT_TRUE(chosen.SaveToFile(SString(defaultPath)));
    Engine e(0, nullptr, nullptr);
    EXPECT_STREQ(e.GetSwingTemplate().GetName().CString(), "Chosen");
    EXPECT_EQ(e.GetSwingTemplate().GetStepValue(1), 0.25f);

    // A changed file is read again.
    chosen.SetStepValue(1, 0.5f);
    ASSERT_TRUE(chosen.SaveToFile(SString(defaultPath)));
    // Moves the write time 5 seconds ahead, so the second save has a different time even where the
    // file system's clock is too coarse to separate two quick saves.
    std::filesystem::last_write_time(defaultPath, std::filesystem::last_write_time(defaultPath) + std::chrono::seconds(5));
    Engine again(0, nullptr, nullptr);
    EXPECT_EQ(again.GetSwingTemplate().GetStepValue(1), 0.5f);
}

// The audio thread renames an engine (a message, a swap, a reset) while the
// editor's pages read its names: each read is a whole, terminated name of at
// most 63 bytes, and the thread checker sees no race.
TEST(Engine, NamesReadWhileAnotherThreadRenamesAreWholeStrings)
{
    alignas(8) static char record[8];
    Engine engine(0, nullptr, reinterpret_cast<VDSP::SongInfo*>(record));
    const std::string shortName = "Kick";
    // 63 characters plus the terminating NUL fill the 64-byte string exactly, the longest name
    // that fits.
    const std::string longName(63, 'L');
    // The long name first: a reader running ahead of a rename meets the old
    // bytes past its NUL, and the default name's would not be these names'.
    for (const std::string* name : {&longName, &shortName})
    {
        engine.SetName(VFixedString<64>(name->c_str()));
        engine.SetKitName(VFixedString<64>(name->c_str()));
    }
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        TorvaTest::ScopedRealtimeCheck check("engine renames");
        for (int i = 0; !stop.load(); ++i)
        {
            // The two names change in opposite phase, so one turns long while the other turns
            // short, and each field keeps switching between both lengths.
            engine.SetName(VFixedString<64>(i % 2 ? shortName.c_str() : longName.c_str()));
            engine.SetKitName(VFixedString<64>(i % 2 ? longName.c_str() : shortName.c_str()));
        }
    });
    int bad = 0;
    std::string sample;
    for (int i = 0; i < 20000; ++i)
        for (const VFixedString<64>& name : {engine.GetName(), engine.GetKitName()})
        {
            const std::string text = name.CString();
            bool whole = text.size() <= 63;
            // Accepts only characters that occur in the two names. Bytes from anywhere else, such
            // as the default name, make the read count as bad.
            for (char c : text) whole = whole && (c == 'L' || shortName.find(c) != std::string::npos);
            // The count goes up for each bad read, but only the first one is kept as the sample
            // for the failure message.
            if (!whole && bad++ == 0) sample = text;
        }
    // The flag has to be set before the join, since the renaming loop has no other end. The result
    // is checked only afterwards, when the thread has finished.
    stop = true;
    audio.join();
    EXPECT_EQ(bad, 0) << sample;
}
