#include "KitTestSupport.h"
#include "TorvaMathTools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

using VFoundation::SerializationNode;
using VFoundation::SString;
using VFoundation::VFixedString;
using VFoundation::VObjectRef;

namespace {

// The slots GetLayers hands out for one hit.
std::vector<unsigned> Hit(Pad& pad, unsigned velocity, int forced = -1, bool fallback = false)
{
    // GetLayers fills the array from the front and returns how many entries it wrote, so only the
    // first n are read and their order is kept.
    VObjectRef<Layer> out[Pad::kNumberOfLayers];
    const unsigned n = pad.GetLayers(velocity, out, forced, fallback);
    std::vector<unsigned> slots;
    for (unsigned i = 0; i < n; ++i) slots.push_back(out[i]->GetLayerIndex());
    return slots;
}

// Both ends belong to the band, so 0 to 42 holds 43 velocities. The slot must hold a layer, as the
// pointer is used unchecked.
std::pair<unsigned, unsigned> Band(const Pad& pad, unsigned slot)
{
    const LayerVelocitySplit& split = pad.GetLayerPtr(slot)->GetVelocitySplit();
    return {split.GetLowestVelocityValue(), split.GetHighestVelocityValue()};
}

// Stores the pad and returns its XML as text. HOME must be set, because its value goes straight
// into a std::string.
std::string StoredXml(Pad& pad, const char* file)
{
    auto root = KitTest::Store(pad, "Pad");
    return KitTest::XmlText(*root, std::string(::getenv("HOME")) + "/" + file);
}

} // namespace

TEST(Pad, NewPadDefaultsAndGoldenForm)
{
    // The index counts from 0 and the default name from 1, so index 5 reads "Pad 6".
    Pad pad(0, 5, nullptr, nullptr);
    EXPECT_STREQ(pad.GetName().CString(), "Pad 6");
    // The default name at each count of digits, and after a reset.
    for (const auto& [index, name] : {std::pair<unsigned, const char*>{8, "Pad 9"}, {9, "Pad 10"}, {99, "Pad 100"},
                                      {127, "Pad 128"}})
    {
        Pad numbered(0, index, nullptr, nullptr);
        EXPECT_STREQ(numbered.GetName().CString(), name);
        numbered.SetName(VFixedString<64>("Kick"));
        numbered.ResetState(false);
        EXPECT_STREQ(numbered.GetName().CString(), name);
    }
    // A new pad has no layer objects at all, which differs from a slot whose layer merely lacks
    // audio.
    for (unsigned slot = 0; slot < Pad::kNumberOfLayers; ++slot) EXPECT_FALSE(pad.GetLayerPtr(slot));
    EXPECT_EQ(pad.GetLayerMode(), Pad::kAllLayers);
    EXPECT_EQ(pad.GetPadColour().iAlpha(), 0);
    EXPECT_FLOAT_EQ(pad.GetParameter(Pad::Gain, Defines::ActualParameter), 0.7937005f);
    EXPECT_EQ(pad.GetParameter(Pad::V2A, Defines::ActualParameter), 1.0f);
    EXPECT_EQ(pad.GetEffectChain().GetPadIndex(), 5);
    EXPECT_FALSE(pad.RequiresSerialize());
    EXPECT_TRUE(pad.IsOneShotPad());
    EXPECT_EQ(pad.GetFirstEmptyLayerIndex(), 0u);
    // Values at their default are not written, so a new pad's node carries just its name and
    // version.
    EXPECT_EQ(StoredXml(pad, "new.xml"), "<root>\n    <Pad name=\"Pad\" version=\"2\" />\n</root>\n");

    // Hand-written form of a pad with a name, a colour, a link and one depth.
    pad.SetName(VFixedString<64>("Snare"));
    pad.SetPadColour(VCtrl::SColour(1, 2, 3, 4));
    pad.SetLink(3, true);
    pad.SetLayerMode(Pad::kVelocitySplit);
    // The fourth argument picks a modulation source, so this writes the depth V2A_Velocity and
    // leaves V2A itself at its default and out of the node.
    pad.SetParameter(Pad::V2A, 0.5f, Defines::Velocity);
    EXPECT_EQ(StoredXml(pad, "changed.xml"),
              "<root>\n"
              "    <Pad name=\"Pad\" version=\"2\" Link3=\"true\" PadColour=\"1, 2, 3, 4\" PadMode=\"Velocity split\" "
              "V2A_Velocity=\"0.5\">\n"
              "        <FixedString name=\"PadName\" string=\"Snare\" />\n"
              "    </Pad>\n"
              "</root>\n");
}

TEST(Pad, RequiresSerializeWheneverTheNodeDiffers)
{
    // One entry per kind of state that must make a pad worth storing. The lambdas capture nothing,
    // so they convert to plain function pointers.
    const std::vector<std::pair<const char*, void (*)(Pad&)>> changes = {
        {"name", [](Pad& p) { p.SetName(VFixedString<64>("Tom")); }},
        {"audio", [](Pad& p) { KitTest::AddLayer(p, 2); }},
        {"link", [](Pad& p) { p.SetLink(63, true); }},
        {"depth", [](Pad& p) { p.SetParameter(Pad::Pitch, 0.1f, Defines::Transport); }},
        {"lock", [](Pad& p) { p.SetLockState(true); }},
        {"colour", [](Pad& p) { p.SetPadColour(VCtrl::SColour(0, 0, 0, 1)); }},
        {"layer mode", [](Pad& p) { p.SetLayerMode(Pad::kRandom); }},
        {"mute", [](Pad& p) { p.SetMuteStatus(true); }},
        {"output", [](Pad& p) { p.SetOutputLocation(AudioOutputs::kSubOutput1); }},
        {"aux send", [](Pad& p) { p.SetAuxSend(3, 0.5f, Defines::ActualParameter); }},
        {"chain", [](Pad& p) { p.GetEffectChain().SetActive(false); }},
    };
    for (const auto& [what, change] : changes)
    {
        // A fresh engine per entry keeps an earlier change from hiding one that RequiresSerialize
        // misses.
        Engine engine(0, nullptr, nullptr);
        Pad& pad = *engine.GetPadPtr(4);
        change(pad);
        EXPECT_TRUE(pad.RequiresSerialize()) << what;
        // And what was stored comes back in a new engine.
        auto root = KitTest::Store(engine, "Engine");
        Engine restored(0, nullptr, nullptr);
        // Restoring through the engine also checks that pad 4 was written at all: had it been
        // skipped, the restored pad would be at its defaults and report nothing to store.
        restored.Serialize(*KitTest::Child(*root, "Engine"), VFoundation::ISerializable::kSerializeRestore);
        // (Stand-in layers do not store their audio.)
        EXPECT_TRUE(std::string(what) == "audio" || restored.GetPadPtr(4)->RequiresSerialize()) << what;
    }
    // A layer without audio is not stored, so it does not count; nor does the
    // mixer gain the voices set per block (the node stores the Gain row).
    Pad pad(0, 0, nullptr, nullptr);
    KitTest::AddLayer(pad, 0, false);
    // SetGain is the per-block mixer value, unlike SetParameter with Pad::Gain, which changes what
    // the node stores.
    pad.SetGain(0.2f);
    EXPECT_FALSE(pad.RequiresSerialize());
}

TEST(Pad, LayerSelectionInEveryMode)
{
    Pad pad(0, 0, nullptr, nullptr);
    KitTest::AddLayer(pad, 1);
    KitTest::AddLayer(pad, 4);
    KitTest::AddLayer(pad, 6, false);
    // In the default mode every layer with audio plays, in slot order. Slot 6 has a layer object
    // but no audio and is left out.
    EXPECT_EQ(Hit(pad, 100), (std::vector<unsigned>{1, 4}));
    EXPECT_EQ(pad.GetNumberOfLayersWithValidAudioFiles(), 2u);
    // Slots 0, 2, 3 and 5 have no layer object, yet 6 is returned: an existing layer without audio
    // is taken ahead of them. With no objects at all the answer is 0, as for the new pad above.
    EXPECT_EQ(pad.GetFirstEmptyLayerIndex(), 6u);

    pad.SetLayerMode(Pad::kVelocitySplit);
    // The bands meet without overlap, so 63 and 64 test both sides of the border.
    pad.GetLayerPtr(1)->GetVelocitySplit().Initialize(0, 0, 63, 63);
    pad.GetLayerPtr(4)->GetVelocitySplit().Initialize(64, 64, 127, 127);
    EXPECT_EQ(Hit(pad, 64), (std::vector<unsigned>{4}));
    EXPECT_EQ(Hit(pad, 63), (std::vector<unsigned>{1}));

    // Forced slots win in any mode; an empty forced slot gives nothing unless
    // the mode may choose instead.
    KitTest::AddLayer(pad, 3);
    // Velocity 10 lies in layer 1's band and in the new layer's full range, so the mode alone
    // would give 1 and 3. The forced slot narrows that to 3.
    EXPECT_EQ(Hit(pad, 10, 3), (std::vector<unsigned>{3}));
    EXPECT_EQ(Hit(pad, 10, 5), (std::vector<unsigned>{}));
    // Slot 5 is empty, so with the fallback allowed the mode chooses by velocity: 1 and 3 match
    // 10, while 4 starts at 64.
    EXPECT_EQ(Hit(pad, 10, 5, true), (std::vector<unsigned>{1, 3}));
    // 8 does not count as a forced slot, so the mode chooses even with the fallback off, unlike
    // the empty slot 5.
    EXPECT_EQ(Hit(pad, 10, 8, false), (std::vector<unsigned>{1, 3}));

    Pad robin(0, 0, nullptr, nullptr);
    for (unsigned slot : {0u, 2u, 5u}) KitTest::AddLayer(robin, slot);
    robin.SetLayerMode(Pad::kRoundRobin);
    std::vector<unsigned> sequence;
    // One layer plays per hit. Using at(0) turns an empty result into an exception instead of an
    // invalid read.
    for (int i = 0; i < 6; ++i) sequence.push_back(Hit(robin, 100).at(0));
    EXPECT_EQ(sequence, (std::vector<unsigned>{0, 2, 5, 0, 2, 5}));
    // Playing the last filled slot, 5, puts the position back to -1, so the next hit begins a new
    // cycle at slot 0.
    EXPECT_EQ(robin.GetLastPlayedLayer(), -1);
    Hit(robin, 100);
    Hit(robin, 100);
    // In plain round robin the reset has no effect: the two hits took 0 and 2, and the next still
    // takes 5.
    robin.ResetLastPlayedLayer();
    EXPECT_EQ(Hit(robin, 100).at(0), 5u);
    robin.SetLayerMode(Pad::kRoundRobinReset);
    Hit(robin, 100);
    Hit(robin, 100);
    // In round robin reset the same call restarts the cycle: after 0 and 2 the next hit takes 0,
    // not 5.
    robin.ResetLastPlayedLayer();
    EXPECT_EQ(Hit(robin, 100).at(0), 0u);

    Pad random(0, 0, nullptr, nullptr);
    random.SetLayerMode(Pad::kRandom);
    // A pad without layers must give an empty result in random mode, not draw from a range of
    // nothing.
    TorvaMathTools::SeedAudioThreadRandomNumbers(7);
    EXPECT_TRUE(Hit(random, 100).empty());
    KitTest::AddLayer(random, 6);
    // With a single layer the draw has no choice to make, so the seed must not matter.
    for (unsigned seed : {1u, 2u, 3u})
    {
        TorvaMathTools::SeedAudioThreadRandomNumbers(seed);
        EXPECT_EQ(Hit(random, 100), (std::vector<unsigned>{6}));
    }
    // The draws come from the lock-free generator, never rand(): calls of
    // rand() in between change nothing, and both layers come up.
    KitTest::AddLayer(random, 1);
    TorvaMathTools::SeedAudioThreadRandomNumbers(11);
    std::vector<unsigned> first;
    for (int hit = 0; hit < 32; ++hit) first.push_back(Hit(random, 100).at(0));
    // The same seed replays the same draws, so the two runs of 32 hits can be compared one by one.
    TorvaMathTools::SeedAudioThreadRandomNumbers(11);
    std::vector<unsigned> again;
    for (int hit = 0; hit < 32; ++hit)
    {
        (void)std::rand();
        again.push_back(Hit(random, 100).at(0));
    }
    EXPECT_EQ(again, first);
    EXPECT_NE(std::count(first.begin(), first.end(), 1u), 0);
    EXPECT_NE(std::count(first.begin(), first.end(), 6u), 0);
}

TEST(Pad, AutoVelocitySplitAndCross)
{
    Pad pad(0, 0, nullptr, nullptr);
    // Splitting a pad that has no layers must simply do nothing, as there is no count to divide
    // the range by.
    pad.AutoVelocitySplit();
    for (unsigned slot : {0u, 2u, 7u}) KitTest::AddLayer(pad, slot);
    KitTest::AddLayer(pad, 4, false);
    pad.AutoVelocitySplit();
    // Three layers with audio share 128 velocities, which does not divide evenly: the bands hold
    // 43, 43 and 42 values. Slot numbers set the order, and the gaps between them do not matter.
    EXPECT_EQ(Band(pad, 0), std::make_pair(0u, 42u));
    EXPECT_EQ(Band(pad, 2), std::make_pair(43u, 85u));
    EXPECT_EQ(Band(pad, 7), std::make_pair(86u, 127u));
    // The layer without audio takes no share and keeps the full range it started with.
    EXPECT_EQ(Band(pad, 4), std::make_pair(0u, 127u));

    Pad one(0, 0, nullptr, nullptr);
    KitTest::AddLayer(one, 3);
    one.AutoVelocitySplit();
    EXPECT_EQ(Band(one, 3), std::make_pair(0u, 127u));

    Pad two(0, 0, nullptr, nullptr);
    KitTest::AddLayer(two, 0);
    KitTest::AddLayer(two, 1);
    // The plain split would be 0 to 63 and 64 to 127. At 0.5 each layer reaches 32 values, half of
    // its 64, into the other: the first ends at 63 + 32 = 95 and the second starts at 64 - 32 =
    // 32. The turnover values stay at the plain split.
    two.AutoVelocityCross(0.5f);
    const LayerVelocitySplit& a = two.GetLayerPtr(0)->GetVelocitySplit();
    const LayerVelocitySplit& b = two.GetLayerPtr(1)->GetVelocitySplit();
    EXPECT_EQ(std::make_pair(a.GetLowestVelocityValue(), a.GetHighestVelocityValue()), std::make_pair(0u, 95u));
    EXPECT_EQ(std::make_pair(a.GetLowTurnOverVelocityValue(), a.GetHighTurnOverVelocityValue()), std::make_pair(0u, 63u));
    EXPECT_EQ(std::make_pair(b.GetLowestVelocityValue(), b.GetHighestVelocityValue()), std::make_pair(32u, 127u));
    EXPECT_EQ(std::make_pair(b.GetLowTurnOverVelocityValue(), b.GetHighTurnOverVelocityValue()), std::make_pair(64u, 127u));

    Pad shots(0, 0, nullptr, nullptr);
    KitTest::AddLayer(shots, 0).SetLayerPlaybackMode(Layer::OneShotLengthBound);
    // The looping layer has no audio, so it does not stop the pad from being one-shot. The gated
    // layer added below does have audio, and it does.
    KitTest::AddLayer(shots, 1, false).SetLayerPlaybackMode(Layer::Looping);
    EXPECT_TRUE(shots.IsOneShotPad());
    KitTest::AddLayer(shots, 2).SetLayerPlaybackMode(Layer::Gated);
    EXPECT_FALSE(shots.IsOneShotPad());
}

// An engine resets its pads' cycles only while some pad is in round robin
// reset: every way a pad's mode is written (set, copied, exchanged, loaded,
// reset, the pad's end) keeps that count, or a wrap would skip a pad.
TEST(Pad, TheRoundRobinResetCountFollowsEveryWriteOfTheMode)
{
    // The count is static and covers pads outside this test too, so the checks use the difference
    // from the starting value.
    const int base = Pad::GetRoundRobinResetPads();
    const auto count = [&] { return Pad::GetRoundRobinResetPads() - base; };
    {
        Pad a(0, 0, nullptr, nullptr), b(0, 1, nullptr, nullptr), c(0, 2, nullptr, nullptr);
        a.SetLayerMode(Pad::kRoundRobinReset);
        // Writing the same mode again must not count the pad a second time.
        a.SetLayerMode(Pad::kRoundRobinReset);
        EXPECT_EQ(count(), 1) << "set twice";
        b.CopyFrom(a, false);
        EXPECT_EQ(count(), 2) << "copied";
        // Before this a and b are in round robin reset. The exchange passes b's mode to c, so the
        // holders become a and c and the sum stays at 2.
        c.SwapWith(b, false);
        EXPECT_EQ(c.GetLayerMode(), Pad::kRoundRobinReset);
        EXPECT_EQ(count(), 2) << "exchanged";
        // The temporary pad is in the default mode, so c drops out of the count, and the
        // temporary's own end must not lower it again. Only a is left.
        c.CopyFrom(Pad(0, 3, nullptr, nullptr), false);
        EXPECT_EQ(count(), 1) << "copied over";
        SerializationNode node("Pad", "Pad3", 2);
        node.SetAttribute(SString("PadMode"), "Round robin reset");
        // Loading writes the mode from the node's text and must count like a setter: b joins a.
        b.Serialize(node, VFoundation::ISerializable::kSerializeRestore);
        EXPECT_EQ(count(), 2) << "loaded";
        a.SetLayerMode(Pad::kRoundRobin);
        EXPECT_EQ(count(), 1) << "set to another mode";
        {
            // The inner block ends the life of a pad that is still in the mode, so its destructor
            // has to give the count back, from 2 to 1.
            Pad d(0, 4, nullptr, nullptr);
            d.CopyFrom(b, false);
            EXPECT_EQ(count(), 2);
        }
        EXPECT_EQ(count(), 1) << "a pad's end";
        b.ResetState(false);
        EXPECT_EQ(count(), 0) << "reset";
        // Puts one pad back in the mode just before the block closes, so the final check relies on
        // c's destructor and not on an earlier change of mode.
        c.SetLayerMode(Pad::kRoundRobinReset);
    }
    EXPECT_EQ(count(), 0) << "every pad's end";
}

TEST(Pad, DamagedNodesGiveDefaults)
{
    // One attribute text per case, with the state the pad must have after the restore. Mode names
    // and booleans must match exactly, letter case included: "True" does not link. Links run from
    // 0 to 63, so Link64 must not spill into 63. A colour with three numbers becomes opaque, and a
    // V2A of -4 is clamped to 0.
    struct Case
    {
        const char* attribute;
        const char* text;
        bool (*check)(const Pad&);
    } cases[] = {
        {"PadMode", "round robin", [](const Pad& p) { return p.GetLayerMode() == Pad::kAllLayers; }},
        {"PadMode", "Round robin reset", [](const Pad& p) { return p.GetLayerMode() == Pad::kRoundRobinReset; }},
        {"Link7", "True", [](const Pad& p) { return !p.IsLinked(7); }},
        {"Link7", "true", [](const Pad& p) { return p.IsLinked(7); }},
        {"Link64", "true", [](const Pad& p) { return !p.IsLinked(63); }},
        {"PadColour", "255, 0, 0", [](const Pad& p) { return p.GetPadColour().iAlpha() == 255; }},
        {"V2A", "", [](const Pad& p) { return p.GetParameter(Pad::V2A, Defines::ActualParameter) == 1.0f; }},
        {"V2A", "-4", [](const Pad& p) { return p.GetParameter(Pad::V2A, Defines::ActualParameter) == 0.0f; }},
        {"LockState", "yes", [](const Pad& p) { return !p.IsObjectLocked(); }},
    };
    for (const Case& c : cases)
    {
        SerializationNode node("Pad", "Pad3", 2);
        node.SetAttribute(SString(c.attribute), c.text);
        // A valid attribute beside the damaged one shows that a bad value spoils only itself and
        // the rest of the node still loads.
        node.SetAttribute(SString("Pan"), "0.25");
        Pad pad(0, 3, nullptr, nullptr);
        // The link and colour are set beforehand, so a default after the restore proves that the
        // old state was overwritten, not that it was never there.
        pad.SetLink(7, true);
        pad.SetPadColour(VCtrl::SColour(9, 9, 9, 9));
        pad.Serialize(node, VFoundation::ISerializable::kSerializeRestore);
        EXPECT_TRUE(c.check(pad)) << c.attribute << "=" << c.text;
        EXPECT_EQ(pad.GetParameter(Pad::Pan, Defines::ActualParameter), 0.25f) << c.attribute;
    }

    // A missing or empty name gives the default; layers without a child are reset, not removed.
    SerializationNode node("Pad", "Pad3", 2);
    node.AddChildNode(SString("FixedString"), SString("PadName"), 1)->SetAttribute(SString("string"), "");
    Pad pad(0, 3, nullptr, nullptr);
    pad.SetName(VFixedString<64>("Old"));
    // The node has no layer child, so the restore must bring 0.9 back to the default 0.5 while the
    // layer object itself stays in slot 2.
    KitTest::AddLayer(pad, 2).SetLayerParameter(Layer::CoarseTune, 0.9f, Defines::ActualParameter);
    pad.Serialize(node, VFoundation::ISerializable::kSerializeRestore);
    EXPECT_STREQ(pad.GetName().CString(), "Pad 4");
    ASSERT_TRUE(pad.GetLayerPtr(2));
    EXPECT_EQ(pad.GetLayerPtr(2)->GetLayerParameter(Layer::CoarseTune, Defines::ActualParameter), 0.5f);

    // A stored layer fills an empty slot with the pad's identity.
    Pad source(1, 8, nullptr, nullptr);
    // Muting gives the stored layer a value that a newly made one would not have.
    KitTest::AddLayer(source, 5).SetMuteStatus(true);
    auto root = KitTest::Store(source, "Pad");
    Pad target(1, 8, nullptr, nullptr);
    target.Serialize(*KitTest::Child(*root, "Pad"), VFoundation::ISerializable::kSerializeRestore);
    ASSERT_TRUE(target.GetLayerPtr(5));
    EXPECT_TRUE(target.GetLayerPtr(5)->IsMuted());
    // Slot 5 had no object, so the restore created one. It must carry engine 1 and slot 5, or
    // later lookups by index would go to the wrong place.
    EXPECT_EQ(target.GetLayerPtr(5)->GetEngineIndex(), 1u);
    EXPECT_EQ(target.GetLayerPtr(5)->GetEffectChain().GetLayerIndex(), 5);
}

TEST(Pad, CopySwapAndResetMembers)
{
    Pad named(0, 2, nullptr, nullptr), copy(0, 9, nullptr, nullptr);
    copy.CopyFrom(named, true);
    // A default name is not copied as text: the source reads "Pad 3", but the copy keeps the
    // default for its own index 9.
    EXPECT_STREQ(copy.GetName().CString(), "Pad 10");
    named.SetName(VFixedString<64>("Snare"));
    named.SetLockState(true);
    named.SetPadColour(VCtrl::SColour(5, 5, 5, 255));
    named.SetLink(1, true);
    named.SetParameter(Pad::Pitch, 0.75f, Defines::ActualParameter);
    named.SetLayerMode(Pad::kRoundRobin);
    KitTest::AddLayer(named, 3).SetLayerParameter(Layer::CoarseTune, 0.7f, Defines::ActualParameter);
    copy.CopyFrom(named, true);
    EXPECT_STREQ(copy.GetName().CString(), "Snare");
    // Copying brings over contents and not identity: the pad and the layer made for it both keep
    // index 9.
    EXPECT_EQ(copy.GetPadIndex(), 9u);
    ASSERT_TRUE(copy.GetLayerPtr(3));
    EXPECT_EQ(copy.GetLayerPtr(3)->GetPadIndex(), 9u);
    EXPECT_EQ(copy.GetLayerPtr(3)->GetLayerParameter(Layer::CoarseTune, Defines::ActualParameter), 0.7f);
    // The stored form holds no pad index, so equal XML shows that all stored state was copied,
    // whatever the two indices are.
    EXPECT_EQ(StoredXml(copy, "copy.xml"), StoredXml(named, "named.xml"));

    // Only this pad has the layer: it moves to the other pad.
    Pad left(0, 0, nullptr, nullptr), right(0, 1, nullptr, nullptr);
    KitTest::AddLayer(left, 4).SetLayerParameter(Layer::CoarseTune, 0.25f, Defines::ActualParameter);
    left.SetName(VFixedString<64>("Kick"));
    left.SetParameter(Pad::Gain, 0.2f, Defines::ActualParameter);
    left.SwapWith(right, true);
    ASSERT_TRUE(right.GetLayerPtr(4));
    EXPECT_TRUE(right.GetLayerPtr(4)->IsWaveformValid());
    EXPECT_EQ(right.GetLayerPtr(4)->GetLayerParameter(Layer::CoarseTune, Defines::ActualParameter), 0.25f);
    EXPECT_EQ(right.GetLayerPtr(4)->GetPadIndex(), 1u);
    ASSERT_TRUE(left.GetLayerPtr(4));
    // The left pad keeps a layer object in slot 4, but its audio has gone to the other pad.
    EXPECT_FALSE(left.GetLayerPtr(4)->IsWaveformValid());
    EXPECT_STREQ(right.GetName().CString(), "Kick");
    // The right pad had its default name, so the left pad falls back to its own default, "Pad 1",
    // and does not take over "Pad 2".
    EXPECT_STREQ(left.GetName().CString(), "Pad 1");
    EXPECT_FLOAT_EQ(right.GetParameter(Pad::Gain, Defines::ActualParameter), 0.2f);
    // And back: the mirror case.
    left.SwapWith(right, true);
    EXPECT_TRUE(left.GetLayerPtr(4)->IsWaveformValid());
    EXPECT_STREQ(left.GetName().CString(), "Kick");
    EXPECT_STREQ(right.GetName().CString(), "Pad 2");

    // Move and reset: colour and layer objects stay, everything else goes.
    Pad moved(0, 6, nullptr, nullptr);
    moved.MoveFrom(named, true);
    EXPECT_STREQ(moved.GetName().CString(), "Snare");
    // The source is reset after the move, so its name returns to the default for index 2.
    EXPECT_STREQ(named.GetName().CString(), "Pad 3");
    EXPECT_FALSE(named.IsObjectLocked());
    EXPECT_FALSE(named.IsLinked(1));
    EXPECT_EQ(named.GetPadColour().iAlpha(), 255);
    EXPECT_EQ(named.GetLayerMode(), Pad::kAllLayers);
    ASSERT_TRUE(named.GetLayerPtr(3));
    EXPECT_EQ(named.GetLayerPtr(3)->GetLayerParameter(Layer::CoarseTune, Defines::ActualParameter), 0.5f);
    EXPECT_TRUE(named.AreAllParametersDefault(true));
}

TEST(Pad, ParametersAndModulationRemoval)
{
    Pad pad(0, 0, nullptr, nullptr);
    Layer& layer = KitTest::AddLayer(pad, 0);
    // Values are clamped on writing: a parameter's own value stops at 1, while a modulation depth
    // may be negative and stops at -1.
    pad.SetParameter(Pad::Gain, 3.0f, Defines::ActualParameter);
    pad.SetParameter(Pad::Pan, -3.0f, Defines::Macro2);
    pad.SetParameter(Pad::V2A, 0.5f, Defines::AmpEnvelope);
    layer.SetLayerParameter(Layer::Pan, 0.5f, Defines::Macro2);
    EXPECT_EQ(pad.GetParameter(Pad::Gain, Defines::ActualParameter), 1.0f);
    EXPECT_EQ(pad.GetParameter(Pad::Pan, Defines::Macro2), -1.0f);
    // The field has one bit per modulation source, at the position of the source's number. Only
    // Macro2 was given a depth for Pan.
    EXPECT_EQ(pad.GetParameterModulationBitField(Pad::Pan), 1u << Defines::Macro2);
    EXPECT_FALSE(pad.AreAllParametersDefault(false));
    // Removal by source reaches the pad's layers as well, so the layer's Pan depth of 0.5 goes to
    // 0 along with the pad's.
    pad.RemoveAllModulation(Defines::Macro2);
    EXPECT_EQ(pad.GetParameter(Pad::Pan, Defines::Macro2), 0.0f);
    EXPECT_EQ(layer.GetLayerParameter(Layer::Pan, Defines::Macro2), 0.0f);
    // V2A still has its envelope depth and Gain its 1.0 here. Passing ActualParameter instead of
    // one source puts all of the pad's own parameters back to default.
    pad.RemoveAllModulation(Defines::ActualParameter);
    EXPECT_TRUE(pad.AreAllParametersDefault(false));
    EXPECT_FALSE(pad.AreAllParametersDefault(true));
    // Converts between the stored value and the displayed range: 0.5 of V2A shows as 50, and a
    // Pitch of 12 is stored as 1.
    EXPECT_EQ(Pad::ConvertValueToMinMaxRange(Pad::V2A, 0.5f), 50.0f);
    EXPECT_EQ(Pad::ConvertValueFromMinMaxRange(Pad::Pitch, 12.0f), 1.0f);
    // A number that is no pad parameter gives a range with step 0, and an unknown layer mode below
    // gives an empty name, so callers need no check of their own.
    EXPECT_EQ(Pad::GetParameterMinMaxRange(static_cast<Pad::PadParameters>(9)).step, 0.0f);
    EXPECT_EQ(Pad::ToString(Pad::V2A), "V2A");
    EXPECT_STREQ(Pad::GetNameOfLayerMode(7), "");
}
