// The clipboard on the real instrument: every kind copied and pasted, the
// copy names, what a missing source leaves, each kind kept apart from the
// others, copies independent of the live objects, and the samples it drops.
#include "Clipboard.h"
#include "Effect.h"
#include "EffectChain.h"
#include "Engine.h"
#include "KitTestSupport.h"
#include "Layer.h"
#include "Pad.h"
#include "StepPattern.h"
#include "Track.h"
#include "TorvaTestSupport.h"

#include <string>

namespace {

using namespace TorvaTest;
using Name = VFoundation::VFixedString<64>;
using VFoundation::VObjectRef;

// Gives each test its own instrument, with the clipboard reached through it. Board and Pattern
// dereference without a check: SetUp's assertion covers the instrument, and the tests pass pattern
// indices that exist.
class ClipboardTest : public InstrumentTest
{
protected:
    void SetUp() override
    {
        InstrumentTest::SetUp();
        m_torva = MakeInstrument();
        ASSERT_NE(m_torva, nullptr);
    }
    Clipboard& Board() { return *m_torva->GetClipboard(); }
    IEditorDelegate* Delegate() { return m_torva; }
    StepPattern& Pattern(int engine, int pattern) { return *m_torva->GetPattern(engine, pattern); }

    Torva* m_torva = nullptr;
};

// The suffix goes on when the pattern is stored, so the stored copy is already "Groove (Copy)" and
// a paste only duplicates it. Suffixing at paste time as well would give "Groove (Copy) (Copy)".
// Each paste must also be an object of its own, apart from the stored one.
TEST_F(ClipboardTest, APatternIsNamedOnceWhenCopiedAndEveryPasteKeepsThatName)
{
    Pattern(0, 2).SetNameOfPattern(Name("Groove"));
    ASSERT_TRUE(Board().CopyPattern(Delegate(), 0, 2));
    VObjectRef<StepPattern> first = Board().GetPasteablePattern(Delegate());
    VObjectRef<StepPattern> second = Board().GetPasteablePattern(Delegate());
    ASSERT_TRUE(first && second);
    EXPECT_NE(first.get(), second.get());
    EXPECT_NE(first.get(), Board().GetPattern().get());
    EXPECT_STREQ(first->GetNameOfPattern().CString(), "Groove (Copy)");
    EXPECT_STREQ(second->GetNameOfPattern().CString(), "Groove (Copy)");
    EXPECT_STREQ(Pattern(0, 2).GetNameOfPattern().CString(), "Groove");
}

TEST_F(ClipboardTest, TheCopySuffixFitsInSixtyThreeCharacters)
{
    const struct
    {
        // A Name holds 63 characters and a terminator. The suffix has 7, so 56 + 7 just fits, 60
        // leaves room for 3 of them, 62 for the space alone and 63 for nothing. The name itself is
        // never shortened to make room.
        size_t length;
        std::string suffix;
    } rows[] = {{56, " (Copy)"}, {60, " (C"}, {62, " "}, {63, ""}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.length);
        const std::string name(row.length, 'n');
        Pattern(0, 0).SetNameOfPattern(Name(name.c_str()));
        Board().CopyPattern(Delegate(), 0, 0);
        EXPECT_EQ(std::string(Board().GetPattern()->GetNameOfPattern().CString()), name + row.suffix);
        // Patterns get their suffix on copying and engines on pasting, so both routes have to be
        // checked for the same cut.
        m_torva->GetEngine(1)->SetName(Name(name.c_str()));
        Board().CopyEngine(Delegate(), 1);
        EXPECT_EQ(std::string(Board().GetPasteableEngine(Delegate())->GetName().CString()), name + row.suffix);
    }
}

// Unlike a pattern, a stored engine keeps its plain name and the paste adds the suffix. The second
// round of the loop would read "Kit A (Copy) (Copy)" if pasting renamed the stored engine instead
// of the new one.
TEST_F(ClipboardTest, AnEngineKeepsItsIndexAndNameAndEveryPasteIsSuffixed)
{
    m_torva->GetEngine(2)->SetName(Name("Kit A"));
    m_torva->GetEngine(2)->SetTempoNumerator(3);
    ASSERT_TRUE(Board().CopyEngine(Delegate(), 2));
    EXPECT_STREQ(Board().CopyEngine(Delegate(), 2)->GetName().CString(), "Kit A");
    for (int paste = 0; paste < 2; ++paste)
    {
        VObjectRef<Engine> engine = Board().GetPasteableEngine(Delegate());
        ASSERT_TRUE(engine);
        EXPECT_EQ(engine->GetIndex(), 2u);
        EXPECT_STREQ(engine->GetName().CString(), "Kit A (Copy)");
        EXPECT_EQ(engine->GetTempoNumerator(), 3u);
    }
}

TEST_F(ClipboardTest, LaterEditsOfTheSourceNeverReachAStoredCopy)
{
    Pad& pad = *m_torva->GetPadPtr(1, 7);
    pad.SetParameter(Pad::Gain, 0.3f, Defines::QuellixSources(0));
    Board().CopyPad(Delegate(), 1, 7);
    Board().CopyEngine(Delegate(), 1);
    Board().CopyTrack(Delegate(), 1, 0, 7);
    // The edits come after the copies. A clipboard that held on to the live pad or engine would
    // show 0.9 or 5 in the checks below.
    pad.SetParameter(Pad::Gain, 0.9f, Defines::QuellixSources(0));
    m_torva->GetEngine(1)->SetTempoNumerator(5);

    VObjectRef<Pad> pasted = Board().GetPasteablePad(Delegate());
    ASSERT_TRUE(pasted);
    EXPECT_EQ(pasted->GetEngineIndex(), 1u);
    EXPECT_EQ(pasted->GetPadIndex(), 7u);
    EXPECT_FLOAT_EQ(pasted->GetParameter(Pad::Gain, Defines::QuellixSources(0)), 0.3f);
    EXPECT_FLOAT_EQ(Board().GetPasteableEngine(Delegate())->GetPadPtr(7)->GetParameter(Pad::Gain,
                                                                                       Defines::QuellixSources(0)),
                    0.3f);
    // The copy holds the numerator the engine had before the edit. The test does not fix that
    // number, only that the later 5 did not get through.
    EXPECT_NE(Board().GetPasteableEngine(Delegate())->GetTempoNumerator(), 5u);
    // A paste changed afterwards leaves the clipboard's copy as it was.
    pasted->SetParameter(Pad::Gain, 0.1f, Defines::QuellixSources(0));
    EXPECT_FLOAT_EQ(Board().GetPasteablePad(Delegate())->GetParameter(Pad::Gain, Defines::QuellixSources(0)), 0.3f);
}

// Two outcomes for a source that is not there. A layer, effect or track missing from a place that
// exists stores a fresh object, while a missing engine, pad or pattern empties the slot of its
// kind and leaves the other kinds alone.
TEST_F(ClipboardTest, MissingSourcesClearTheirKindOrStoreAFreshObject)
{
    // An empty layer slot, a missing effect and a missing track give fresh objects.
    ASSERT_FALSE(m_torva->GetLayer(0, 0, 6));
    Board().CopyLayer(Delegate(), 0, 0, 6);
    EXPECT_TRUE(Board().HasPasteableLayer());
    VObjectRef<Layer> layer = Board().GetPasteableLayer(Delegate());
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->GetLayerIndex(), 6u);
    EXPECT_FALSE(layer->GetAudioFile());
    Board().CopyEffect(Delegate(), 0, -1, -1, 2);
    EXPECT_TRUE(Board().HasPasteableEffect());
    // Makes sure track 40 really is absent; otherwise the copy would take a live track and the 16
    // steps below would say nothing about a fresh one.
    ASSERT_FALSE(Pattern(0, 1).GetTrackPtr(40));
    Board().CopyTrack(Delegate(), 0, 1, 40);
    ASSERT_TRUE(Board().HasPasteableTrack());
    EXPECT_EQ(Board().GetPasteableTrack(Delegate())->GetNumberOfSteps(), 16u);

    // A missing engine, pad or pattern clears what was stored of its kind.
    Board().CopyEngine(Delegate(), 0);
    Board().CopyPad(Delegate(), 0, 0);
    Board().CopyPattern(Delegate(), 0, 0);
    Board().CopyPadBank(Delegate(), 0, 1);
    EXPECT_TRUE(Board().HasPasteablePadBank());
    // Each of these kinds was filled just before, so the empty answers below show that the failed
    // copy cleared it and not that it had never been stored.
    Board().CopyEngine(Delegate(), 8);
    Board().CopyPad(Delegate(), 0, 64);
    Board().CopyPattern(Delegate(), 0, 24);
    Board().CopyPadBank(Delegate(), 9, 0);
    // Here the engine itself is missing, so the track stored from the earlier copy is cleared. The
    // earlier call had a valid pattern and lacked only the track, and got a fresh one.
    Board().CopyTrack(Delegate(), 9, 0, 0);
    EXPECT_FALSE(Board().HasPasteableEngine());
    EXPECT_FALSE(Board().HasPasteablePad());
    EXPECT_FALSE(Board().HasPasteablePattern());
    EXPECT_FALSE(Board().HasPasteablePadBank());
    EXPECT_FALSE(Board().HasPasteableTrack());
    // Pasting from an empty slot gives a null reference, and for a pad bank an empty list, so
    // callers must test the result before use.
    EXPECT_FALSE(Board().GetPasteableEngine(Delegate()));
    EXPECT_TRUE(Board().GetPasteablePadBank(Delegate()).empty());
    // The kinds the missing sources did not touch stay.
    EXPECT_TRUE(Board().HasPasteableLayer());
    EXPECT_TRUE(Board().HasPasteableEffect());
}

TEST_F(ClipboardTest, AnEffectPastesAsAFreshCopyOfWhatWasCopiedEachTime)
{
    EXPECT_FALSE(Board().GetPasteableEffect(Delegate())) << "nothing copied yet";
    // A delay with its feedback in a pad's chain, slot 2.
    VObjectRef<EffectChain> chain = m_torva->GetEffectChain(1, 5, -1);
    ASSERT_TRUE(chain);
    // `old` starts empty and is there to receive what the slot held before the swap.
    EffectChain::EffectRef live = VFoundation::MakeRef<Effect>(m_torva->GetSongInfo()), old;
    live->SetEffect(Effect::kDelay, m_torva->GetSongInfo(), true);
    live->SetParameter(0.6f, 1, Defines::ActualParameter);
    live->SetActive(false);
    // After the swap `live` no longer refers to this effect. The chain keeps it alive, and this
    // plain pointer is how the test goes on reaching it.
    Effect* placed = live.get();
    chain->SetEffect(2, live, old); // swaps: the chain holds it now
    ASSERT_EQ(m_torva->GetEffect(1, 5, -1, 2).get(), placed);
    Board().CopyEffect(Delegate(), 1, 5, -1, 2);
    // Edits the live effect after the copy, so that 0.6 in the pastes can only come from the
    // stored state.
    placed->SetParameter(0.1f, 1, Defines::ActualParameter);

    VObjectRef<Effect> first = Board().GetPasteableEffect(Delegate());
    VObjectRef<Effect> second = Board().GetPasteableEffect(Delegate());
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    EXPECT_NE(first.get(), second.get());
    EXPECT_NE(first.get(), m_torva->GetEffect(1, 5, -1, 2).get());
    for (Effect* pasted : {first.get(), second.get()})
    {
        EXPECT_EQ(pasted->GetEffectType(), Effect::kDelay);
        EXPECT_FLOAT_EQ(pasted->GetParameter(1, Defines::ActualParameter), 0.6f) << "as copied, not as edited since";
        EXPECT_FALSE(pasted->IsActive());
        // A paste must be tied to the song information of the instrument it was pasted for.
        EXPECT_EQ(pasted->GetSongInfo(), m_torva->GetSongInfo());
    }
    // A paste edited afterwards leaves the stored copy alone.
    first->SetParameter(0.9f, 1, Defines::ActualParameter);
    EXPECT_FLOAT_EQ(Board().GetPasteableEffect(Delegate())->GetParameter(1, Defines::ActualParameter), 0.6f);
    EXPECT_FALSE(Board().GetPasteableEffect(nullptr)) << "no delegate, no paste";
}

TEST_F(ClipboardTest, APadBankIsSixteenPadsInOrderEachPastedAfresh)
{
    m_torva->GetPadPtr(3, 20)->SetParameter(Pad::Pitch, 0.8f, Defines::QuellixSources(0));
    // Bank 1 covers pads 16 to 31, so pad 20, whose pitch was changed above, is entry 4 of the
    // stored bank.
    const Clipboard::PadBank& stored = Board().CopyPadBank(Delegate(), 3, 1);
    ASSERT_EQ(stored.size(), 16u);
    for (unsigned i = 0; i < 16; ++i) EXPECT_EQ(stored[i]->GetPadIndex(), 16 + i);
    Clipboard::PadBank pasted = Board().GetPasteablePadBank(Delegate());
    ASSERT_EQ(pasted.size(), 16u);
    // A paste that shared its pads with the stored bank would let edits of the pasted pads reach
    // the clipboard.
    EXPECT_NE(pasted[4].get(), stored[4].get());
    EXPECT_EQ(pasted[4]->GetEngineIndex(), 3u);
    EXPECT_FLOAT_EQ(pasted[4]->GetParameter(Pad::Pitch, Defines::QuellixSources(0)), 0.8f);
}

TEST_F(ClipboardTest, ClearingSampleMemoryLeavesThePadBanksAudio)
{
    // Pad 0 feeds the layer, pad and engine copies; pad 18 lies in bank 1 and becomes entry 2 of
    // the stored bank.
    for (int pad : {0, 18})
    {
        Layer& layer = KitTest::AddLayer(*m_torva->GetPadPtr(0, pad), 0);
        ASSERT_TRUE(layer.GetAudioFile());
    }
    Board().CopyLayer(Delegate(), 0, 0, 0);
    Board().CopyPad(Delegate(), 0, 0);
    Board().CopyEngine(Delegate(), 0);
    Board().CopyPadBank(Delegate(), 0, 1);
    Board().ClearSampleMemory();
    // The layer, pad and engine copies survive the clearing as objects and lose just their audio,
    // also where it sits nested in a pad's or an engine's layer.
    EXPECT_FALSE(Board().GetPasteableLayer(Delegate())->GetAudioFile());
    EXPECT_FALSE(Board().GetPasteablePad(Delegate())->GetLayer(0)->GetAudioFile());
    EXPECT_FALSE(Board().GetPasteableEngine(Delegate())->GetPadPtr(0)->GetLayer(0)->GetAudioFile());
    EXPECT_TRUE(Board().GetPasteablePadBank(Delegate())[2]->GetLayer(0)->GetAudioFile());
    // The live layers keep theirs.
    EXPECT_TRUE(m_torva->GetLayer(0, 0, 0)->GetAudioFile());
}

} // namespace
