// Slots and chains through real files: byte-identical round trips, the stored
// attributes, the same under a German locale, older and damaged files, and
// copying, swapping, moving and resetting slots and chains.

#include "DSPTestSupport.h"
#include "Effect.h"
#include "EffectChain.h"
#include "EffectFactoryTestSupport.h"
#include "ScopedLocale.h"
#include "ScopedRealtimeCheck.h"
#include "SerializationNode.h"
#include "VXMLFile.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <locale>
#include <string>
#include <vector>

using namespace TorvaTest;
using VFoundation::MakeRef;
using VFoundation::SerializationNode;
using VFoundation::SString;
namespace fs = std::filesystem;

namespace {

// An unopened file gives an empty string rather than an error. Two failed reads would therefore
// compare equal, and it is the EXPECT_TRUE on each save in RoundTrip that reports such a case.
// Binary mode keeps line endings untouched, which a byte comparison needs.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const std::string& text)
{
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // text is on disk before a caller loads it. Existing content is replaced.
    std::ofstream(path, std::ios::binary) << text;
}

// The stored node of an object, with the defaults dropped as a file has them.
SerializationNode Stored(VFoundation::VObject& object)
{
    // The 1 is only a starting version: after Serialize the attribute test reads version 2 from
    // the node.
    SerializationNode node(SString(object.ClassName()), SString(""), 1);
    object.Serialize(node, VFoundation::ISerializable::kSerializeStore);
    // Without this step HasAttributeNamed could not tell a value that a file would hold from one
    // that merely equals its default.
    node.RemoveDefaultAttributes(true);
    return node;
}

// GoogleTest builds a new fixture for each test, so the bundle and stream are fresh every time.
// The folder is shared and is not emptied, which is why each test writes a file before it reads
// it.
class EffectPersistence : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StartInstrumentOnce();
        ClearUserPresetFolders();
        fs::create_directories(m_folder);
    }

    std::string File(const std::string& name) const { return (m_folder / name).string(); }

    // Saved, loaded into a fresh object, saved again: the two files' bytes.
    template <class T>
    std::pair<std::string, std::string> RoundTrip(const T& object, const std::string& name)
    {
        // Both files stay on disk afterwards. The chain test relies on that when it loads
        // "chain-1" a second time, so changing the suffixes means changing that test too.
        const std::string first = File(name + "-1"), second = File(name + "-2");
        // EXPECT is needed here because the ASSERT macros return without a value, which does not
        // compile in a function that returns a pair.
        EXPECT_TRUE(object.SaveToFile(SString(first.c_str())));
        // The new object shares nothing with the original but the song info, so whatever turns up
        // in the second file must have come through the first.
        T fresh(&m_stream.info);
        EXPECT_TRUE(fresh.LoadFromFile(SString(first.c_str())));
        EXPECT_TRUE(fresh.SaveToFile(SString(second.c_str())));
        return {ReadFile(first), ReadFile(second)};
    }

    // Members are built in this order and before SetUp runs. Slots and chains made inside a test
    // body are given a pointer to m_stream.info, and as locals they are gone before the fixture
    // is.
    ScopedBuiltBundle m_bundle;
    TestStream m_stream{512, 44100.0f};
    fs::path m_folder = fs::path(std::getenv("TMPDIR")) / "effect-persistence";
};

// A slot of the type with its default preset, a depth on every row, a name.
VFoundation::VObjectRef<Effect> FullSlot(Effect::EEffectType type, VDSP::SongInfo* info)
{
    auto slot = MakeRef<Effect>(info);
    slot->SetEffect(type, info, true);
    // The depths differ from row to row (row 0 gets 0.1, row 1 gets 0.15, row 2 gets 0.2), so rows
    // exchanged on the way through a file would show. The loop has to follow SetEffect, since the
    // rows belong to the type.
    for (int p = 0; p < slot->GetNumberOfParameters(); ++p)
        slot->SetParameter(0.1f + 0.05f * static_cast<float>(p), static_cast<unsigned>(p), Defines::Velocity);
    // Mix, level and trim each get their own amount and their own modulation column, so a value
    // stored under the wrong key cannot pass for the right one.
    slot->SetMix(-0.25f, Defines::Macro2);
    slot->SetOutputLevel(0.3f, Defines::Transport);
    slot->SetInputTrim(0.125f, Defines::AmpEnvelope);
    slot->SetFolded(true);
    slot->SetActive(false);
    Effect::PresetNameRef name = MakeRef<VFoundation::VFixedString<260>>("My Preset"), old;
    slot->SetNameOfCurrentPreset(name, old);
    return slot;
}

} // namespace

TEST_F(EffectPersistence, EverySlotTypeAndAChainRoundTripByteForByte)
{
    // Starts at 1 because 0 is kNoEffect. That type is covered by position 2 of the chain below.
    for (int t = 1; t < Effect::kNumberOfEffectTypes; ++t)
    {
        const auto type = static_cast<Effect::EEffectType>(t);
        SCOPED_TRACE(Effect::EffectTypeToString(type));
        const auto slot = FullSlot(type, &m_stream.info);
        // Every type reuses the names "slot-1" and "slot-2", so each pass overwrites the files of
        // the pass before.
        const auto [first, second] = RoundTrip(*slot, "slot");
        EXPECT_EQ(first, second);
        // Equal files alone would not reveal something that is missing from both. This looks for
        // the type name in the text itself.
        EXPECT_NE(first.find(std::string("EffectType=\"") + Effect::EffectTypeToString(type) + "\""),
                  std::string::npos);
    }

    EffectChain chain(&m_stream.info);
    for (int position : {0, 2, 5})
    {
        // Position 2 gets a slot of type 0 that still has a mix depth, a level depth and a name.
        // It shows that the type alone decides whether a position is written, not whether a slot
        // is there or has settings.
        EffectChain::EffectRef slot = FullSlot(position == 2 ? Effect::kNoEffect : Effect::kBloom, &m_stream.info), old;
        chain.SetEffect(position, slot, old);
    }
    chain.SetChainMix(0.625f);
    chain.SetActive(false);
    EffectChain::PresetNameRef name = MakeRef<VFoundation::VFixedString<260>>("Wide"), old;
    chain.SetNameOfCurrentPreset(name, old);
    const auto [first, second] = RoundTrip(chain, "chain");
    EXPECT_EQ(first, second);
    // Type-0 positions are not written; version 2100; all four parts there.
    EXPECT_NE(first.find("name=\"Effect0\""), std::string::npos);
    EXPECT_EQ(first.find("name=\"Effect2\""), std::string::npos);
    EXPECT_NE(first.find("name=\"Effect5\""), std::string::npos);
    EXPECT_NE(first.find("version=\"2100\""), std::string::npos);
    EXPECT_NE(first.find("string=\"Wide\""), std::string::npos);

    // Loads the first file once more to look at values instead of bytes. Position 2 was set in the
    // saved chain but comes back as null, because nothing was written for it.
    EffectChain restored(&m_stream.info);
    ASSERT_TRUE(restored.LoadFromFile(SString(File("chain-1").c_str())));
    EXPECT_EQ(restored.GetEffect(2), nullptr);
    ASSERT_NE(restored.GetEffect(5), nullptr);
    EXPECT_FLOAT_EQ(restored.GetChainMix(), 0.625f);
    EXPECT_FALSE(restored.IsActive());
}

TEST_F(EffectPersistence, StoredAttributesFollowTheTablesInAnyLocale)
{
    // Rows at their defaults: only the type and the keys of non-zero cells.
    Effect delay(&m_stream.info);
    delay.SetEffect(Effect::kDelay, &m_stream.info, false);
    // The ActualParameter column is the value of a row; the other columns are modulation depths.
    // In the file the value has the bare row key and a depth adds its column name, as in
    // "Delaytime" and "Delaytime_Velocity".
    delay.SetParameter(0.5f, 0, Defines::ActualParameter);
    delay.SetParameter(0.25f, 0, Defines::Velocity);
    delay.SetParameter(5e-7f, 1, Defines::Velocity); // counts as none
    delay.SetParameter(-0.75f, 3, Defines::Slot16);
    const SerializationNode node = Stored(delay);
    EXPECT_EQ(node.GetVersion(), 2u);
    // "Feedback_Velocity" is absent because the depth of 5e-7 on row 1 counts as zero. "Delay
    // time" is absent because the key is written without the space, and "Parameter0" because
    // numbered keys are still read but not written here.
    for (const char* absent : {"IsActive", "IsFolded", "Mix", "Level", "Trim", "Feedback", "Feedback_Velocity",
                               "Delay time", "Parameter0"})
        EXPECT_FALSE(node.HasAttributeNamed(SString(absent))) << absent;
    EXPECT_FALSE(node.HasChildWithInstanceName(SString("PresetName")));
    EXPECT_STREQ(node.GetAttributeAsString(SString("EffectType")).CString(), "Delay");
    // 0.5, 0.25 and -0.75 are exact in binary, so plain equality is right for these three.
    EXPECT_EQ(node.GetAttribute<float>(SString("Delaytime")), 0.5f);
    EXPECT_EQ(node.GetAttribute<float>(SString("Delaytime_Velocity")), 0.25f);
    EXPECT_EQ(node.GetAttribute<float>(SString("Hicut_Slot16")), -0.75f);

    Effect limiter(&m_stream.info);
    limiter.SetEffect(Effect::kLimiter, &m_stream.info, false);
    limiter.SetParameter(0.3f, 2, Defines::ActualParameter);
    limiter.SetMix(0.2f, Defines::ModWheel);
    // A hyphen stays in the key, unlike the space in "Delay time".
    EXPECT_TRUE(Stored(limiter).HasAttributeNamed(SString("Post-Gain")));
    EXPECT_EQ(Stored(limiter).GetAttribute<float>(SString("Mix_ModWheel")), 0.2f);
    // Sixteen digits: a float comes back exactly.
    EXPECT_STREQ(Stored(limiter).GetAttributeAsString(SString("Post-Gain")).CString(), "0.300000011920929");

    // The same bytes with a host that set a German locale.
    const auto slot = FullSlot(Effect::kVendrasilReverb, &m_stream.info);
    // The reference bytes have to be written before the German locale is set, or both sides of the
    // comparison would be made under it.
    const auto [classic, ignored] = RoundTrip(*slot, "classic");
    ScopedGermanLocale german;
    // GTEST_SKIP returns from the test, so the attribute checks above have already run on a
    // machine that lacks the locale.
    if (!german.Ok()) GTEST_SKIP() << "no de_DE.UTF-8 locale on this machine";
    // German writes 0,3 for 0.3, and a parser that follows the locale would stop at the point and
    // read 0. The first file tests writing under that locale; the second also tests reading, since
    // it is saved from a loaded slot.
    const auto [first, second] = RoundTrip(*slot, "german");
    EXPECT_EQ(first, classic);
    EXPECT_EQ(second, classic);
}

TEST_F(EffectPersistence, OlderAndDamagedFilesRestoreAsTheyShouldOrNotAtAll)
{
    const std::string path = File("odd.fxpreset");
    // Every case goes through the same path, and the slot cases share one slot. Each load must
    // therefore also replace what the previous one left behind.
    auto load = [&](Effect& slot, const std::string& text) {
        WriteFile(path, text);
        return slot.LoadFromFile(SString(path.c_str()));
    };

    // Numbered keys of older files, where the named key is absent.
    Effect slot(&m_stream.info);
    // The choice between named and numbered key is made per cell, not per row. Row 0 takes its
    // value 0.2 from "Delaytime" over the 0.9 of "Parameter0", yet takes its depth 0.5 from
    // "Parameter0_Velocity", because no "Delaytime_Velocity" is present.
    ASSERT_TRUE(load(slot, "<root><Effect EffectType=\"Delay\" Parameter1=\"0.4\" Parameter0_Velocity=\"0.5\" "
                           "Delaytime=\"0.2\" Parameter0=\"0.9\" /></root>"));
    EXPECT_FLOAT_EQ(slot.GetParameter(1, Defines::ActualParameter), 0.4f);
    EXPECT_FLOAT_EQ(slot.GetParameter(0, Defines::ActualParameter), 0.2f) << "the named key wins";
    EXPECT_FLOAT_EQ(slot.GetParameter(0, Defines::Velocity), 0.5f);
    EXPECT_TRUE(slot.DoesParameterHaveModulation(0));

    // Prefixed names lose their prefixes; a missing name clears the slot's.
    for (const char* stored : {"$U$/Warm", "$S$/Warm", "$U$/$S$/Warm"})
    {
        // In the third name both prefixes have to go, so removing just one would leave "$S$/Warm".
        ASSERT_TRUE(load(slot, std::string("<root><Effect EffectType=\"Delay\"><VFixedString_260 name=\"PresetName\" "
                                           "string=\"") +
                                   stored + "\" /></Effect></root>"));
        EXPECT_STREQ(slot.GetNameOfCurrentPreset().CString(), "Warm") << stored;
    }
    // The slot still carries "Warm" from the loop, so "Default" shows that the load cleared the
    // name.
    ASSERT_TRUE(load(slot, "<root><Effect EffectType=\"Delay\" /></root>"));
    EXPECT_STREQ(slot.GetNameOfCurrentPreset().CString(), "Default");

    // A type name that names nothing: type 0 and no rows read.
    ASSERT_TRUE(load(slot, "<root><Effect EffectType=\"delay\" Delaytime=\"0.7\" Mix=\"0.25\" /></root>"));
    // Type names are matched with case, so "delay" is not "Delay". The rows depend on the type and
    // are skipped, while the mix belongs to the slot and is still read as 0.25.
    EXPECT_EQ(slot.GetEffectType(), Effect::kNoEffect);
    EXPECT_EQ(slot.GetParameter(0, Defines::ActualParameter), 0.0f);
    EXPECT_FLOAT_EQ(slot.GetMix(Defines::ActualParameter), 0.25f);

    // Numbers that are not finite take their defaults; the rest are held to range.
    ASSERT_TRUE(load(slot, "<root><Effect EffectType=\"Delay\" Delaytime=\"nan\" Feedback=\"7\" Lowcut=\"-inf\" "
                           "Delaytime_Velocity=\"-3\" Mix=\"NaN\" Level=\"1e400\" Trim=\"-2\" /></root>"));
    // Not finite: Delaytime and Lowcut fall back to 0, Mix to 0.5, and Level to 1, since 1e400 is
    // beyond the largest double of about 1.8e308. Finite but out of range: Feedback 7 becomes 1,
    // the depth -3 becomes -1 and Trim -2 becomes 0.
    EXPECT_EQ(slot.GetParameter(0, Defines::ActualParameter), 0.0f);
    EXPECT_EQ(slot.GetParameter(1, Defines::ActualParameter), 1.0f);
    EXPECT_EQ(slot.GetParameter(2, Defines::ActualParameter), 0.0f);
    EXPECT_EQ(slot.GetParameter(0, Defines::Velocity), -1.0f);
    EXPECT_EQ(slot.GetMix(Defines::ActualParameter), 0.5f);
    EXPECT_EQ(slot.GetOutputLevel(Defines::ActualParameter), 1.0f);
    EXPECT_EQ(slot.GetInputTrim(Defines::ActualParameter), 0.0f);
    for (int i = 0; i < Effect::kNumberOfValues; ++i) EXPECT_TRUE(std::isfinite(slot.GetCurrentValue(i)));

    // Refused files leave the slot as it was.
    ASSERT_TRUE(load(slot, "<root><Effect EffectType=\"Chorus\" Depth=\"0.3\" /></root>"));
    // In turn: a file cut off inside a tag, a wrong root, a chain where a slot is expected, and an
    // empty file. The cut-off one already names Delay and a Feedback of 0.1, so a loader that
    // applied attributes as it met them would change the Chorus set up above.
    for (const char* refused : {"<root><Effect EffectType=\"Delay\" Feedback=\"0.1\"", "<other><Effect "
                                "EffectType=\"Delay\" /></other>", "<root><EffectChain /></root>", ""})
    {
        EXPECT_FALSE(load(slot, refused)) << refused;
        EXPECT_EQ(slot.GetEffectType(), Effect::kChorus);
        EXPECT_FLOAT_EQ(slot.GetParameter(1, Defines::ActualParameter), 0.3f);
    }

    // Chains: a missing "ChainMix" is 1; an unreadable position is empty-typed.
    EffectChain chain(&m_stream.info);
    // Set away from 1 first, so that the 1 found after loading must come from the missing
    // attribute and not from a chain that was never touched.
    chain.SetChainMix(0.5f);
    WriteFile(path, "<root><EffectChain IsActive=\"false\"><Effect name=\"Effect1\" EffectType=\"Chorus\" />"
                    "<Other name=\"Effect3\" /></EffectChain></root>");
    ASSERT_TRUE(chain.LoadFromFile(SString(path.c_str())));
    EXPECT_EQ(chain.GetChainMix(), 1.0f);
    EXPECT_FALSE(chain.IsActive());
    ASSERT_NE(chain.GetEffect(1), nullptr);
    EXPECT_EQ(chain.GetEffect(1)->GetEffectType(), Effect::kChorus);
    // A child of the wrong class still claims its position, which gets a slot of type 0. A
    // position with no child at all, such as 0, is null.
    ASSERT_NE(chain.GetEffect(3), nullptr);
    EXPECT_EQ(chain.GetEffect(3)->GetEffectType(), Effect::kNoEffect);
    EXPECT_EQ(chain.GetEffect(0), nullptr);
    // Cut off after a ChainMix of 0.3. The mix must stay 1 and the slot at position 1 must remain,
    // so nothing may be applied before the whole file has parsed.
    WriteFile(path, "<root><EffectChain ChainMix=\"0.3\"><Effect name=\"Effect1\"");
    EXPECT_FALSE(chain.LoadFromFile(SString(path.c_str())));
    EXPECT_EQ(chain.GetChainMix(), 1.0f);
    EXPECT_NE(chain.GetEffect(1), nullptr);
}

TEST_F(EffectPersistence, SlotsCopySwapMoveAndReset)
{
    auto delay = FullSlot(Effect::kDelay, &m_stream.info);
    delay->SetParameter(0.6f, 1, Defines::ActualParameter);
    // Sends the values to the node's controls, so each node holds its own slot's settings before
    // the swap and can be told apart after it.
    delay->PushAllParameterValues();
    Effect flanger(&m_stream.info);
    flanger.SetEffect(Effect::kFlanger, &m_stream.info, true);
    flanger.SetParameter(0.2f, 1, Defines::ActualParameter);
    flanger.PushAllParameterValues();
    // These references are taken before the swap, so the nodes can still be reached once they sit
    // in the other slot.
    const Effect::NodeRef delayNode = delay->GetNode(0), flangerNode = flanger.GetNode(0);

    // Each node follows the values of the slot that now holds it.
    delay->SwapWith(flanger, false);
    EXPECT_EQ(delay->GetNode(0).get(), flangerNode.get());
    EXPECT_EQ(delay->GetEffectType(), Effect::kFlanger);
    EXPECT_STREQ(flanger.GetNameOfCurrentPreset().CString(), "My Preset");
    // The row number of a parameter is not always its control number on the node, so the delay's
    // row 1 is translated before the control is read.
    const int delayFeedback = Effect::GetEffectParameterIndexFromLayerParameterIndex(Effect::kDelay, 1);
    EXPECT_NEAR(delayNode->GetControlIn(delayFeedback)->GetValue01(), 0.6f, 1e-6f);
    EXPECT_NEAR(flangerNode->GetControlIn(1)->GetValue01(), 0.2f, 1e-6f);
    // FullSlot gave row 0 of the delay a velocity depth of 0.1, which has now travelled to the
    // other slot along with the type.
    EXPECT_NEAR(flanger.GetParameter(0, Defines::Velocity), 0.1f, 1e-6f);

    // Move: the target takes type and settings, the source ends reset.
    Effect target(&m_stream.info);
    // After the swap it is flanger that holds the delay, hence the Delay type and the 0.6 expected
    // in the target.
    target.MoveFrom(flanger, false);
    EXPECT_EQ(target.GetEffectType(), Effect::kDelay);
    EXPECT_FLOAT_EQ(target.GetParameter(1, Defines::ActualParameter), 0.6f);
    EXPECT_STREQ(target.GetNameOfCurrentPreset().CString(), "My Preset");
    EXPECT_EQ(flanger.GetEffectType(), Effect::kNoEffect);
    EXPECT_FALSE(flanger.IsActive());
    EXPECT_STREQ(flanger.GetNameOfCurrentPreset().CString(), "Default");
    EXPECT_EQ(flanger.GetParameter(1, Defines::ActualParameter), 0.0f);
}

TEST_F(EffectPersistence, ChainsCopySwapMoveAndMoveSlotsWithoutAllocating)
{
    // The feedback argument goes to row 1 whatever the type, which makes it a marker for following
    // one slot's settings around.
    auto install = [&](EffectChain& chain, int position, Effect::EEffectType type, float feedback) {
        EffectChain::EffectRef slot = MakeRef<Effect>(&m_stream.info), old;
        slot->SetEffect(type, &m_stream.info, true);
        slot->SetParameter(feedback, 1, Defines::ActualParameter);
        chain.SetEffect(position, slot, old);
    };
    EffectChain source(&m_stream.info), target(&m_stream.info);
    // The positions cover the three cases of a move: 0 is only in the source, 1 only in the
    // target, and 3 in both.
    install(source, 0, Effect::kDelay, 0.6f);
    install(source, 3, Effect::kChorus, 0.4f);
    install(target, 1, Effect::kFlanger, 0.1f);
    install(target, 3, Effect::kPhaser, 0.9f);
    source.SetChainMix(0.4f);
    source.SetActive(false);
    EffectChain::PresetNameRef name = MakeRef<VFoundation::VFixedString<260>>("Moved"), old;
    source.SetNameOfCurrentPreset(name, old);

    // Moving a chain keeps every slot's settings; positions the source lacks go.
    target.MoveFrom(source, false);
    ASSERT_NE(target.GetEffect(0), nullptr);
    EXPECT_EQ(target.GetEffect(0)->GetEffectType(), Effect::kDelay);
    EXPECT_FLOAT_EQ(target.GetEffect(0)->GetParameter(1, Defines::ActualParameter), 0.6f);
    EXPECT_EQ(target.GetEffect(1), nullptr);
    EXPECT_EQ(target.GetEffect(3)->GetEffectType(), Effect::kChorus);
    EXPECT_FLOAT_EQ(target.GetEffect(3)->GetParameter(1, Defines::ActualParameter), 0.4f);
    EXPECT_FLOAT_EQ(target.GetChainMix(), 0.4f);
    EXPECT_FALSE(target.IsActive());
    EXPECT_STREQ(target.GetNameOfCurrentPreset().CString(), "Moved");
    // The source must end up empty, not merely with its mix and name reset: a chain that still has
    // slots does not count as default, as the copy below shows.
    EXPECT_TRUE(source.IsInDefaultState());

    // Swapping: a slot both hold exchanges contents in place; one only one holds moves.
    install(source, 3, Effect::kPhaser, 0.9f);
    // Raw pointers are kept to check identity: after the swap each chain must still own the same
    // object at 3, with only the contents exchanged.
    Effect* const sourceSlot = source.GetEffect(3);
    Effect* const targetSlot = target.GetEffect(3);
    source.SwapWith(target, false);
    EXPECT_EQ(source.GetEffect(3), sourceSlot);
    EXPECT_EQ(source.GetEffect(3)->GetEffectType(), Effect::kChorus);
    EXPECT_EQ(target.GetEffect(3), targetSlot);
    EXPECT_EQ(target.GetEffect(3)->GetEffectType(), Effect::kPhaser);
    ASSERT_NE(source.GetEffect(0), nullptr);
    EXPECT_EQ(source.GetEffect(0)->GetEffectType(), Effect::kDelay);
    EXPECT_EQ(target.GetEffect(0), nullptr);

    // A copy builds its own slots; the default-state test is exact.
    EffectChain copy(&m_stream.info);
    copy.CopyFrom(source, false);
    ASSERT_NE(copy.GetEffect(0), nullptr);
    EXPECT_NE(copy.GetEffect(0), source.GetEffect(0));
    EXPECT_FLOAT_EQ(copy.GetEffect(0)->GetParameter(1, Defines::ActualParameter), 0.6f);
    // ResetState keeps the slot objects, so the chain is not yet in its default state;
    // ClearEffectChain removes them.
    copy.ResetState(false);
    EXPECT_FALSE(copy.IsInDefaultState()) << "reset slots stay in place";
    copy.ClearEffectChain();
    EXPECT_TRUE(copy.IsInDefaultState());
    // An offset of 5e-7 still counts as a mix of 1 and one of 2e-6 does not, so the tolerance lies
    // between them. Floats just below 1 are about 6e-8 apart, so neither value rounds to 1 itself.
    copy.SetChainMix(1.0f - 5e-7f);
    EXPECT_TRUE(copy.IsInDefaultState());
    copy.SetChainMix(1.0f - 2e-6f);
    EXPECT_FALSE(copy.IsInDefaultState());

    // Moving a slot within a chain re-seats references only.
    int layout[EffectChain::kNumberOfEffectSlots];
    // layout[i] is the old position of the slot that ends up at i. Moving 0 to 5 shifts the ones
    // between down by one, so the slot at 3 lands at 2 and the one at 0 lands at 5.
    EffectChain::GetLayoutWhenEffectIsMoved(0, 5, layout);
    EXPECT_EQ(std::vector<int>(layout, layout + 6), (std::vector<int>{1, 2, 3, 4, 5, 0}));
    Effect* const first = source.GetEffect(0);
    Effect* const fourth = source.GetEffect(3);
    {
        // The layout is worked out beforehand and the inner block ends before the expectations, so
        // the check spans MoveEffect alone.
        ScopedRealtimeCheck check("moving a slot");
        source.MoveEffect(0, 5, layout);
    }
    EXPECT_EQ(source.GetEffect(5), first);
    EXPECT_EQ(source.GetEffect(2), fourth);
    EXPECT_EQ(source.GetEffect(0), nullptr);
    // The opposite move gives the inverse permutation: 5 comes to the front and the others shift
    // up by one. It is only computed here, not applied to the chain.
    EffectChain::GetLayoutWhenEffectIsMoved(5, 0, layout);
    EXPECT_EQ(std::vector<int>(layout, layout + 6), (std::vector<int>{5, 0, 1, 2, 3, 4}));
}
