/*
 * Checks how an engine's state and its 64 pad states start out, refuse bad indices, turn into
 * attribute text and back, copy, swap, and survive a save and restore. Stored states travel
 * through a node tree: StoreState builds it, a test reads or edits its attributes, and Restore
 * feeds it to a state. For whole-state comparisons Scribble fills a state from a seed and Observed
 * flattens it to a list of numbers that can be compared with ==. The last test races two writers
 * and a reader on one pad's automation lanes. HOME must name an existing, writable folder, because
 * browser locations are checked against the real file system.
 */
#include "EngineState.h"

#include "KitTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>
#include <atomic>
#include <memory>

using VFoundation::SerializationNode;
using VFoundation::SString;

namespace {

// The returned root has the state's own node as a child called "EngineState". Hold on to the root
// for as long as nodes found under it are in use.
std::unique_ptr<SerializationNode> StoreState(EngineState& state)
{
    return KitTest::Store(state, "EngineState");
}

// Reads into the state as it stands, without initializing it first, so a test can see what a
// restore does to values the state already held. The root must have an "EngineState" child, since
// the lookup is dereferenced at once.
void Restore(EngineState& state, SerializationNode& root)
{
    state.Serialize(*KitTest::Child(root, "EngineState"), VFoundation::ISerializable::kSerializeRestore);
}

} // namespace

TEST(EngineState, InitialValuesAndDefaultTest)
{
    EngineState s;
    EXPECT_TRUE(s.IsInDefaultState());
    EXPECT_FALSE(s.NeedsPhaseResync());
    EXPECT_EQ(s.GetLastNumberOf16ths(), -1);
    EXPECT_EQ(s.GetNoteRepeatBase(), 8);
    EXPECT_TRUE(s.IsPatternPowerOn());
    EXPECT_TRUE(s.IsNoteRepeatSynced());
    EXPECT_EQ(s.GetFullLevelVelocity(), 127);
    // A selection is an anchor index plus a bit mask of items: anchor 0 with mask 1 means that pad
    // 0 alone is selected.
    EXPECT_EQ(s.GetPadSelection(), (SelectionPair{0, 1}));
    EXPECT_EQ(s.GetPadQuellixValue(63, 3), -1.0f);
    EXPECT_EQ(s.GetPadState(0).GetLayerQuellixValue(7, 41), -1.0f);
    EXPECT_EQ(s.GetPadState(0).GetLastVelocity(), 127u);
    EXPECT_EQ(s.GetPatternScrollViewState(23), EngineState::PatternScrollViewState());
    EXPECT_EQ(s.GetPadState(2).GetLayerWaveDisplaySettings(7), PadState::LayerWaveDisplaySettings());
    // Zero is a valid phase to resync to, so "no resync wanted" has to be told apart from 0.0. The
    // default check a few lines down also shows that a pending phase does not make the state
    // non-default.
    s.SetPhaseResync(0.0);
    EXPECT_TRUE(s.NeedsPhaseResync());

    // Visible pads, selection items and views play no part; every switch does.
    s.SetNumVisiblePads(3);
    // The mask 0xF0 selects pads 4 to 7 while the anchor stays 0. Only the anchor counts in the
    // default test, which is why the "anchor" row below moves it to 5.
    s.SetPadSelection({0, 0xF0});
    EngineState::PatternScrollViewState view;
    view.zoom = 4;
    s.SetPatternScrollViewState(view, 5);
    EXPECT_TRUE(s.IsInDefaultState());
    // Each row changes one thing on a fresh state, so a field dropped from the default test fails
    // under its own name. The lambdas capture nothing, which lets them convert to plain function
    // pointers. The two rows for track 9 show that pad states take part as well.
    const std::vector<std::pair<const char*, void (*)(EngineState&)>> changes = {
        {"power", [](EngineState& e) { e.SetPatternPower(false); }},
        {"full level", [](EngineState& e) { e.SetFullLevelEnabled(true); }},
        {"velocity", [](EngineState& e) { e.SetFullLevelVelocity(100); }},
        {"erase", [](EngineState& e) { e.SetNoteEraseEnabled(true); }},
        {"repeat", [](EngineState& e) { e.SetNoteRepeatEnabled(true); }},
        {"synced", [](EngineState& e) { e.SetNoteRepeatSyncEnabled(false); }},
        {"pattern", [](EngineState& e) { e.SetCurrentPattern(2); }},
        {"anchor", [](EngineState& e) { e.SetPadSelection({5, 1u << 5}); }},
        {"step", [](EngineState& e) { e.SetCurrentStep(1); }},
        {"limited step", [](EngineState& e) { e.SetCurrentLimitedStep(1); }},
        {"automation", [](EngineState& e) { e.SetTrackAutomationVisible(true, 9); }},
        {"types", [](EngineState& e) {
             const uint32_t types[] = {4};
             e.SetTrackAutomationType(9, types, 1);
         }},
    };
    for (const auto& [what, change] : changes)
    {
        EngineState e;
        change(e);
        EXPECT_FALSE(e.IsInDefaultState()) << what;
        // Initialize has to undo the same change, or a reused state would go on reporting itself
        // as modified.
        e.Initialize();
        EXPECT_TRUE(e.IsInDefaultState()) << what;
    }
    // Layer selection and browser location do not make a pad state non-default.
    PadState pad;
    pad.SetLayerSelection({2, 4});
    pad.SetBrowserLocation(SString(::getenv("HOME")));
    EXPECT_TRUE(pad.IsInDefaultState());
}

// Setters given a bad index must do nothing and getters must answer zero or false, with no
// clamping to a neighbouring pad. The second half covers the level meters and the graph recording
// flag.
TEST(EngineState, IndexRulesLevelsAndGraphRecording)
{
    EngineState s;
    // One below the range, one past its end, and far past it.
    for (int pad : {-1, 64, 1000})
    {
        s.DoNoteOn(pad, 10, 1.0);
        s.SetNoteState(true, pad);
        s.SetLastVelocity(3, pad);
        s.SetPadSuppressed(4, pad);
        s.DecrementPadSupression(pad);
        s.SetTrackAutomationVisible(true, pad);
        const uint32_t types[] = {1, 2};
        s.SetTrackAutomationType(pad, types, 2);
        s.SetGraphRecordLastCC(pad, 0, 5);
        s.UpdateLevelsPad(1, 1, 1, 1, pad);
        EXPECT_FALSE(s.IsNoteOn(pad));
        EXPECT_EQ(s.GetLastVelocity(pad), 0u);
        EXPECT_FALSE(s.IsTrackAutomationVisible(pad));
        EXPECT_EQ(s.GetCurrentLayer(pad), 0u);
    }
    EXPECT_TRUE(s.IsInDefaultState());
    // The default test does not speak for suppression counts or levels, so each real pad is looked
    // at directly. A bad index clamped to pad 0 or 63 would leave a count or a level of 1 behind
    // here.
    for (int pad = 0; pad < 64; ++pad)
    {
        ASSERT_EQ(s.GetPadSupression(pad), 0);
        ASSERT_EQ(s.GetPadLevel(0, pad), 0.0f);
        ASSERT_FALSE(s.GetPadState(static_cast<unsigned>(pad)).IsGraphRecordLastCCDirty());
    }
    s.DoNoteOn(63, 90, -2.0);
    EXPECT_TRUE(s.IsNoteOn(63));
    EXPECT_EQ(s.GetLastVelocity(63), 90u);
    EXPECT_EQ(s.GetPadState(63).GetLastPitch(), -2.0);
    // Pattern 23 is the last one. Its zoom must still be 1 afterwards, which shows that the write
    // to 24 was dropped and not clamped onto it.
    s.SetPatternScrollViewState(EngineState::PatternScrollViewState{9, 9, {}, {}}, 24);
    EXPECT_EQ(s.GetPatternScrollViewState(23).zoom, 1);

    // Levels keep the largest magnitude of each channel's pair (left first).
    s.UpdateLevels(-0.5f, 0.1f, 0.2f, -0.7f);
    // Levels hold their peak: these smaller values must not pull 0.5 and 0.7 down. The first two
    // arguments belong to the left channel and the last two to the right, so the call above gave
    // max(0.5, 0.1) = 0.5 and max(0.2, 0.7) = 0.7.
    s.UpdateLevels(0.1f, 0.1f, 0.1f, 0.1f);
    EXPECT_EQ(s.GetLevel(0), 0.5f);
    EXPECT_EQ(s.GetLevel(1), 0.7f);
    s.UpdateLevelsLayer(0.3f, 0, 0, -0.4f, 7);
    // The 0.6 is the third argument, so it lands in channel 1, the right one.
    s.UpdateLevelsPad(0, 0, 0.6f, 0, 12);
    EXPECT_EQ(s.GetLayerLevel(1, 7), 0.4f);
    EXPECT_EQ(s.GetPadLevel(1, 12), 0.6f);
    // Clearing the layer levels leaves the engine's own level alone, whereas ClearLevels below
    // resets both that level and the pad levels.
    s.ClearLayerLevels();
    EXPECT_EQ(s.GetLayerLevel(1, 7), 0.0f);
    EXPECT_EQ(s.GetLevel(0), 0.5f);
    s.ClearLevels();
    EXPECT_EQ(s.GetLevel(0), 0.0f);
    EXPECT_EQ(s.GetPadLevel(1, 12), 0.0f);

    // The dirty flag follows whether any value differs from -1.
    PadState& pad = s.GetPadState(4);
    pad.SetGraphRecordLastCC(0, 10);
    pad.SetGraphRecordLastCC(92, 20);
    // Index 93 lies past the last graph and is ignored. Had the 30 been kept, the flag could not
    // drop to false below once slots 0 and 92 are back at -1.
    pad.SetGraphRecordLastCC(93, 30);
    EXPECT_TRUE(pad.IsGraphRecordLastCCDirty());
    // Slot 92 still holds 20, so resetting one slot is not enough to clear the flag.
    pad.SetGraphRecordLastCC(0, -1);
    EXPECT_TRUE(pad.IsGraphRecordLastCCDirty());
    pad.SetGraphRecordLastCC(92, -1);
    EXPECT_FALSE(pad.IsGraphRecordLastCCDirty());
    s.SetGraphRecordLastCC(4, 1, 1);
    s.SetGraphRecordLastCC(5, 1, 1);
    // Only -1 means all pads. Other indices outside the range, such as 64 and -2, clear nothing,
    // so pad 4 is still dirty after both calls.
    s.ClearGraphRecordLastCC(64);
    s.ClearGraphRecordLastCC(-2);
    EXPECT_TRUE(s.GetPadState(4).IsGraphRecordLastCCDirty());
    s.ClearGraphRecordLastCC(-1);
    EXPECT_FALSE(s.GetPadState(4).IsGraphRecordLastCCDirty());
    EXPECT_FALSE(s.GetPadState(5).IsGraphRecordLastCCDirty());
    // The getter fills the whole array, so the buffer needs room for kNumberOfGraphs entries.
    int32_t values[PadState::kNumberOfGraphs];
    s.GetPadState(5).GetGraphRecordLastCC(values);
    EXPECT_EQ(values[1], -1);
}

// A browser location is kept only if it names an existing folder. Anything else empties the
// location and does not leave the previous one in place.
TEST(EngineState, BrowserLocationOnRealFolders)
{
    const std::string home = ::getenv("HOME");
    const std::string file = home + "/sample.wav";
    // The temporary stream closes at the end of this statement, so the file is on disk before its
    // path is tried as a location.
    std::ofstream(file) << "x";
    PadState pad;
    pad.SetBrowserLocation(SString(home));
    EXPECT_TRUE(pad.HasBrowserLocation());
    EXPECT_EQ(pad.GetBrowserLocation().StdString(), home);
    pad.SetBrowserLocation(SString(file));
    // The path exists but is a file, so it is refused, and the home folder set just before is gone
    // too.
    EXPECT_FALSE(pad.HasBrowserLocation());
    pad.SetBrowserLocation(SString(home + "/missing"));
    EXPECT_EQ(pad.GetBrowserLocation().StdString(), "");

    // A folder path of 300 characters keeps its first 259.
    std::string deep = home;
    while (deep.size() < 300) deep += "/abcdefghij";
    // The loop adds 11 characters at a time and may overshoot, so the path is cut to exactly 300.
    // The folder is really created at that length, which leaves the length limit as the only thing
    // that alters the stored text. The 259 characters kept may end in the middle of a folder name.
    deep.resize(300);
    std::filesystem::create_directories(deep);
    pad.SetBrowserLocation(SString(deep));
    EXPECT_EQ(pad.GetBrowserLocation().StdString(), deep.substr(0, 259));
    pad.Initialize();
    EXPECT_FALSE(pad.HasBrowserLocation());
    EXPECT_EQ(pad.GetBrowserLocation().StdString(), "");
}

TEST(EngineState, StoredFormAndDamagedNodes)
{
    EngineState s;
    s.SetNoteEraseEnabled(true);
    s.SetNumVisiblePads(2);
    s.SetPadSelection({0, ~uint64_t(0)});
    EngineState::PatternScrollViewState view;
    view.verticalScroll = {1, 2, 30, 40};
    // A width of zero makes this rectangle empty. It is therefore left out of the stored form,
    // unlike the vertical one, and comes back as a default Rect.
    view.horizontalScroll = {5, 6, 0, 8};
    s.SetPatternScrollViewState(view, 3);
    PadState& pad = s.GetPadState(11);
    const uint32_t types[] = {3, 8};
    pad.SetTrackAutomationType(types, 2);
    pad.SetLayerSelection({1, 2});
    auto root = StoreState(s);
    SerializationNode& node = *KitTest::Child(*root, "EngineState");
    EXPECT_EQ(node.GetVersion(), 2u);
    EXPECT_EQ(node.GetAttributeAsString(SString("P3VScoll")).StdString(), "1, 2, 30, 40");
    EXPECT_FALSE(node.HasAttributeNamed(SString("P3HScoll")));
    // Values still at their default are not written, so a missing attribute means the default.
    EXPECT_FALSE(node.HasAttributeNamed(SString("PatternPower")));
    // All 64 bits are set, which is 2^64 - 1. The text must carry the full unsigned value, as a
    // signed type or a double would not reproduce it.
    EXPECT_EQ(node.GetAttributeAsString(SString("padSelItems")).StdString(), "18446744073709551615");
    SerializationNode* padNode = node.GetChildWithClassAndInstanceName(SString("PadState"), SString("PadState11"));
    ASSERT_TRUE(padNode);
    EXPECT_EQ(padNode->GetAttributeAsString(SString("Atype1")).StdString(), "8");
    // Of the 64 pads only pad 11 was changed, so it alone gets a child node.
    EXPECT_EQ(node.GetChildCount(), 1u);

    EngineState back;
    // Pattern 9 is set so that the restore has something to reset. The stored state had pattern 0
    // and wrote no attribute for it, so a restore that skipped missing attributes would leave 9
    // here.
    back.SetCurrentPattern(9);
    Restore(back, *root);
    EXPECT_TRUE(back.IsNoteEraseEnabled());
    EXPECT_EQ(back.GetCurrentPattern(), 0);
    EXPECT_EQ(back.GetNumVisiblePads(), 2u);
    EXPECT_EQ(back.GetPadSelection(), (SelectionPair{0, ~uint64_t(0)}));
    EXPECT_EQ(back.GetPatternScrollViewState(3).verticalScroll, (EngineState::Rect{1, 2, 30, 40}));
    EXPECT_EQ(back.GetPatternScrollViewState(3).horizontalScroll, EngineState::Rect());
    EXPECT_EQ(back.GetPadState(11).GetTrackAutoType().Size(), 2u);
    EXPECT_EQ(back.GetPadState(11).GetLayerSelection(), (SelectionPair{1, 2}));

    // Each row puts one attribute on an otherwise valid node and checks what the restore makes of
    // it. A visible pad count of 7 comes back as 4 and -1 as 0, while text that is no number, a
    // pattern past the last one and a rectangle with two of its four numbers fall back to the
    // initial value.
    struct Case
    {
        const char* attribute;
        const char* text;
        bool (*check)(const EngineState&);
    } cases[] = {
        {"VisiblePads", "7", [](const EngineState& e) { return e.GetNumVisiblePads() == 4; }},
        {"VisiblePads", "-1", [](const EngineState& e) { return e.GetNumVisiblePads() == 0; }},
        {"FullLevels", "lots", [](const EngineState& e) { return e.GetFullLevelVelocity() == 127; }},
        {"CurrentPattern", "40", [](const EngineState& e) { return e.GetCurrentPattern() == 0; }},
        {"P0VScoll", "1, 2", [](const EngineState& e) { return e.GetPatternScrollViewState(0).verticalScroll == EngineState::Rect(); }},
        {"padSelItems", "", [](const EngineState& e) { return e.GetPadSelection() == SelectionPair{0, 0}; }},
        {"NoteRepeatSynced", "false", [](const EngineState& e) { return !e.IsNoteRepeatSynced(); }},
    };
    for (const Case& c : cases)
    {
        SerializationNode n("EngineState", "EngineState", 2);
        // Anchor 3 and mask 8 (bit 3) describe the same single pad, so the selection is consistent
        // unless the row overrides it.
        n.SetAttribute(SString("padSelAnchor"), "3");
        n.SetAttribute(SString("padSelItems"), "8");
        n.SetAttribute(SString(c.attribute), c.text);
        EngineState e;
        e.Serialize(n, VFoundation::ISerializable::kSerializeRestore);
        EXPECT_TRUE(c.check(e)) << c.attribute << "=" << c.text;
    }

    // Automation types stop at the first missing or negative entry; "Atype" alone is one entry.
    struct TypeCase
    {
        std::vector<std::pair<const char*, const char*>> attributes;
        std::vector<uint32_t> expected;
    } typeCases[] = {
        {{{"Atype0", "3"}, {"Atype1", "-1"}, {"Atype2", "5"}}, {3}},
        {{{"Atype", "6"}, {"Atype0", "3"}}, {6}},
        {{{"Atype", "-6"}}, {}},
        {{{"Atype0", "1"}, {"Atype1", "2"}, {"Atype3", "4"}}, {1, 2}},
        {{{"Avis", "True"}, {"Atype0", "x"}}, {}},
    };
    for (const TypeCase& c : typeCases)
    {
        SerializationNode n("PadState", "PadState0", 2);
        for (const auto& [name, text] : c.attributes) n.SetAttribute(SString(name), text);
        PadState p;
        p.SerializeFromData(n);
        std::vector<uint32_t> got;
        for (unsigned i = 0; i < p.GetTrackAutoType().Size(); ++i) got.push_back(p.GetTrackAutoType()[i]);
        EXPECT_EQ(got, c.expected);
        // The last row stores "True" with a capital letter, and that does not count as true.
        EXPECT_FALSE(p.IsTrackAutomationVisible());
    }
    SerializationNode many("PadState", "PadState0", 2);
    // A list is capped at 1024 entries, so the last 76 of these are dropped.
    for (int i = 0; i < 1100; ++i) many.SetAttribute(SString("Atype" + std::to_string(i)), "1");
    PadState p;
    p.SerializeFromData(many);
    EXPECT_EQ(p.GetTrackAutoType().Size(), 1024u);
}

// CopyFrom and SwapWith each carry their own set of fields. Every value is set in one state first
// and then looked up on both sides, so a field that moves when it should stay, or the reverse,
// shows up.
TEST(EngineState, CopyAndSwapLists)
{
    EngineState a, b;
    a.SetCurrentPattern(3);
    a.SetNoteRepeatBase(16);
    // The step comes first and the track second, the other way round from the pad setters below,
    // which take the pad index first.
    a.SetCurrentStep(7, 63);
    a.SetPadQuellixValue(2, 1, 0.5f);
    a.SetPadQuellixValueAux(2, 3, 0.25f);
    a.UpdateLevels(0.5f, 0, 0, 0);
    PadState& pad = a.GetPadState(2);
    pad.SetNoteState(true);
    pad.SetGraphRecordLastCC(5, 64);
    pad.SetLayerQuellixValue(1, 2, 0.75f);
    pad.SetLayerWaveDisplaySettings(3, {0.25f, 0.5f});
    pad.SetLayerSelection({3, 8});
    pad.SetBrowserLocation(SString(::getenv("HOME")));

    b.CopyFrom(a);
    EXPECT_EQ(b.GetCurrentPattern(), 3);
    EXPECT_EQ(b.GetNoteRepeatBase(), 16);
    EXPECT_EQ(b.GetCurrentStep(63), 7);
    EXPECT_EQ(b.GetPadQuellixValue(2, 1), 0.5f);
    EXPECT_EQ(b.GetPadQuellixValueAux(2, 3), 0.25f);
    EXPECT_EQ(b.GetLevel(0), 0.5f);
    const PadState& copied = b.GetPadState(2);
    EXPECT_TRUE(copied.IsNoteOn());
    int32_t values[PadState::kNumberOfGraphs];
    copied.GetGraphRecordLastCC(values);
    EXPECT_EQ(values[5], 64);
    // Slot 5 holds 64, yet the flag reads clear. After a copy it cannot be taken as a summary of
    // the values.
    EXPECT_FALSE(copied.IsGraphRecordLastCCDirty());
    // Modulated layer values are not copied, so the target keeps its own -1. The pad values
    // checked above are copied.
    EXPECT_EQ(copied.GetLayerQuellixValue(1, 2), -1.0f);
    EXPECT_EQ(copied.GetLayerWaveDisplaySettings(3), (PadState::LayerWaveDisplaySettings{0.25f, 0.5f}));
    EXPECT_EQ(copied.GetLayerSelection(), (SelectionPair{3, 8}));
    EXPECT_TRUE(copied.HasBrowserLocation());

    EngineState c;
    c.SetPadQuellixValue(2, 1, 0.9f);
    c.SwapWith(a);
    EXPECT_EQ(c.GetCurrentPattern(), 3);
    EXPECT_EQ(a.GetCurrentPattern(), 0);
    // A swap leaves the modulated pad values where they are: c keeps 0.9 and a keeps 0.5, although
    // a plain copy carries them. The layer values stay put as well, as the last two checks show.
    EXPECT_EQ(c.GetPadQuellixValue(2, 1), 0.9f);
    EXPECT_EQ(a.GetPadQuellixValue(2, 1), 0.5f);
    EXPECT_TRUE(c.GetPadState(2).IsNoteOn());
    EXPECT_FALSE(a.GetPadState(2).IsNoteOn());
    EXPECT_TRUE(c.GetPadState(2).HasBrowserLocation());
    EXPECT_FALSE(a.GetPadState(2).HasBrowserLocation());
    EXPECT_EQ(c.GetPadState(2).GetLayerQuellixValue(1, 2), -1.0f);
    EXPECT_EQ(a.GetPadState(2).GetLayerQuellixValue(1, 2), 0.75f);
}

namespace {

// Everything a reader can see of a state that CopyFrom carries, in order.
std::vector<double> Observed(const EngineState& s)
{
    // Everything becomes a double so that one vector can hold it all. A 64-bit mask is exact only
    // up to 2^53, which is ample for the small masks Scribble sets. Modulated layer values and the
    // graph dirty flag are left out because a copy does not bring them across.
    std::vector<double> seen = {double(s.GetCurrentPattern()), double(s.IsPatternPowerOn()), double(s.NeedsResync()),
                                s.GetPhaseResync(), double(s.IsGateEnabled()), s.GetProcessOffset(),
                                s.GetLastPlaybackPosition(), double(s.GetLastNumberOf16ths()),
                                double(s.DidSongTriggerCurrentPattern()), double(s.GetIndexOfRecordingStep()),
                                s.GetPatternTriggerPPQPos(), double(s.GetNoteRepeatBase()), s.GetLevel(0), s.GetLevel(1),
                                double(s.GetSuppressedPads()), double(s.GetCurrentLimitedStep()),
                                double(s.GetCurrentStep()), double(s.IsFullLevelEnabled()),
                                double(s.GetFullLevelVelocity()), double(s.IsNoteEraseEnabled()),
                                double(s.IsNoteRepeatEnabled()), double(s.IsNoteRepeatSynced()),
                                double(s.GetNumVisiblePads()), double(s.GetPadSelection().anchor),
                                double(s.GetPadSelection().items)};
    for (int l = 0; l < EngineState::kNumberOfLayers; ++l)
        for (int c = 0; c < 2; ++c) seen.push_back(s.GetLayerLevel(c, l));
    for (int t = 0; t < EngineState::kNumberOfTracks; ++t)
    {
        seen.push_back(s.GetCurrentStep(t));
        seen.push_back(s.IsTrackLooping(t));
    }
    for (int p = 0; p < EngineState::kNumberOfPatterns; ++p)
    {
        const EngineState::PatternScrollViewState view = s.GetPatternScrollViewState(p);
        for (const EngineState::Rect& r : {view.verticalScroll, view.horizontalScroll})
            seen.insert(seen.end(), {double(r.x), double(r.y), double(r.width), double(r.height)});
        seen.insert(seen.end(), {double(view.zoom), double(view.verticalZoom)});
    }
    for (int p = 0; p < EngineState::kNumberOfPads; ++p)
    {
        for (int i = 0; i < EngineState::kNumberOfPadParameters; ++i) seen.push_back(s.GetPadQuellixValue(p, i));
        for (int i = 0; i < EngineState::kNumberOfAuxSends; ++i) seen.push_back(s.GetPadQuellixValueAux(p, i));
        const PadState& pad = s.GetPadState(p);
        // The folder counts only by the length of its path, so two different folders of equal
        // length would look the same here.
        seen.insert(seen.end(), {double(pad.IsNoteOn()), double(pad.GetLastVelocity()), pad.GetLastPitch(),
                                 double(pad.GetPadSupression()), pad.GetLevel(0), pad.GetLevel(1),
                                 double(pad.IsTrackAutomationVisible()), double(pad.GetCurrentLayer()),
                                 double(pad.GetLayerSelection().anchor), double(pad.GetLayerSelection().items),
                                 double(pad.HasBrowserLocation()), double(pad.GetBrowserLocation().StdString().size())});
        const TrackAutomationTypes& types = pad.GetTrackAutoType();
        // The count goes in before the entries, so that lists of different lengths cannot line up
        // by accident.
        seen.push_back(types.Size());
        for (unsigned i = 0; i < types.Size(); ++i) seen.push_back(types[i]);
        int32_t graphs[PadState::kNumberOfGraphs];
        pad.GetGraphRecordLastCC(graphs);
        seen.insert(seen.end(), std::begin(graphs), std::end(graphs));
        for (int l = 0; l < PadState::kNumberOfLayers; ++l)
        {
            seen.push_back(pad.GetLayerWaveDisplaySettings(l).start);
            seen.push_back(pad.GetLayerWaveDisplaySettings(l).end);
        }
    }
    return seen;
}

// Every field moved off its initial value, each pad its own way.
void Scribble(EngineState& s, int seed)
{
    // Numbers from different seeds lie a thousand apart. With seed 3, value(1) is 3001 and the
    // pattern becomes 3001 % 24 = 1; with seed 7 it is 7001 % 24 = 17.
    const auto value = [seed](int i) { return seed * 1000 + i; };
    s.SetCurrentPattern(value(1) % 24);
    s.SetPatternPower(seed % 2 == 0);
    s.SetNeedsResync(true);
    s.SetPhaseResync(value(2) * 0.5);
    s.SetGateEnabled(true);
    s.SetProcessOffset(value(3) * 0.25);
    s.SetLastPlayPosition(value(4) * 0.125);
    s.SetLastNumberOf16ths(value(5));
    s.SetSongTriggeredCurrentPattern(true);
    s.SetIndexOfRecordingStep(value(6));
    s.SetPatternTriggerPPQPos(value(7) * 0.75);
    s.SetNoteRepeatBase(value(8));
    s.UpdateLevels(0, 0.125f * seed, 0, 0.25f * seed);
    s.SetCurrentLimitedStep(value(9));
    s.SetCurrentStep(value(10));
    s.SetFullLevelEnabled(true);
    s.SetFullLevelVelocity(value(11) % 128);
    s.SetNoteEraseEnabled(true);
    s.SetNoteRepeatEnabled(true);
    s.SetNoteRepeatSyncEnabled(false);
    s.SetNumVisiblePads(uint32_t(seed % 4));
    s.SetPadSelection({seed, uint64_t(value(12))});
    for (int l = 0; l < EngineState::kNumberOfLayers; ++l) s.UpdateLevelsLayer(0, 0.01f * (l + seed), 0, 0.02f * (l + seed), l);
    // Only every third track is touched, so the comparison also covers tracks that must stay at
    // their initial values.
    for (int t = 0; t < EngineState::kNumberOfTracks; t += 3)
    {
        s.SetCurrentStep(value(t), t);
        s.SetTrackLooping(true, t);
    }
    EngineState::PatternScrollViewState view;
    view.zoom = seed + 2;
    view.verticalZoom = seed + 3;
    view.verticalScroll = {seed, 2, 30, 40};
    view.horizontalScroll = {5, seed, 70, 8};
    s.SetPatternScrollViewState(view, seed % 24);
    const uint32_t types[] = {uint32_t(seed), 8, 13, uint32_t(value(0))};
    // The seed picks the pads: seed 3 takes 3, 8, 13 and so on, seed 7 takes 2, 7, 12 and so on.
    // The two sets never meet, so a restore over a scribbled state has to empty some pads and fill
    // others.
    for (int p = seed % 5; p < EngineState::kNumberOfPads; p += 5)
    {
        s.SetPadQuellixValue(p, p % 4, 0.001f * value(p));
        s.SetPadQuellixValueAux(p, (p + 1) % 4, 0.002f * value(p));
        s.SetPadSuppressed(p + seed, p);
        PadState& pad = s.GetPadState(p);
        pad.SetNoteState(true);
        pad.SetLastVelocity(uint32_t(p + seed));
        pad.SetLastPitch(0.5 * value(p));
        pad.UpdateLevels(0, 0.001f * value(p), 0, 0.003f * value(p));
        pad.SetTrackAutomationVisible(true);
        // Gives one to four lanes. Pad 3 with seed 3 gets 1 + 6 % 4 = 3 of them.
        pad.SetTrackAutomationType(types, 1 + unsigned(p + seed) % 4);
        pad.SetGraphRecordLastCC(p % PadState::kNumberOfGraphs, seed);
        pad.SetLayerWaveDisplaySettings(p % 8, {0.01f * seed, 0.5f});
        pad.SetLayerSelection({p % 8, uint64_t(value(p))});
        pad.SetLayerQuellixValue(p % 8, 3, 0.25f * seed);
        if (p % 2) pad.SetBrowserLocation(SString(::getenv("HOME")));
    }
}

} // namespace

// The export holds this form of each engine's state while it renders.
TEST(EngineState, ASavedStateComesBackAsACopyWouldBringIt)
{
    EngineState live;
    Scribble(live, 3);
    // A current layer only comes from a stored state.
    auto root = StoreState(live);
    SerializationNode* padNode = KitTest::Child(*root, "EngineState")
                                     ->GetChildWithClassAndInstanceName(SString("PadState"), SString("PadState3"));
    ASSERT_TRUE(padNode);
    // Pad 3 is the first one seed 3 touches, so it is certain to have a node to edit.
    padNode->SetAttribute(SString("CurrentLayer"), 5u, 0u);
    Restore(live, *root);
    // Fills in again whatever the stored form does not bring back. The current layer must survive
    // this, as the next check confirms.
    Scribble(live, 3);
    ASSERT_EQ(live.GetPadState(3).GetCurrentLayer(), 5u);
    // Guards the comparison below, which would prove nothing if both sides were in the initial
    // state.
    ASSERT_NE(Observed(live), Observed(EngineState()));

    // The copy is the yardstick: it is taken before the save, and the restored state has to match
    // it in all that Observed reads.
    EngineState copy;
    copy.CopyFrom(live);
    EngineState::Saved saved;
    live.SaveTo(saved);
    live.Initialize();
    Scribble(live, 7); // what a render may leave
    live.RestoreFrom(saved);
    EXPECT_EQ(Observed(live), Observed(copy));
    // As with a copy, the modulated layer values stay as the render left them.
    EXPECT_EQ(live.GetPadState(2).GetLayerQuellixValue(2, 3), 1.75f);

    // A pad the render emptied comes back with its lanes and folder.
    EngineState emptied;
    Scribble(emptied, 1);
    // The same Saved object is used a second time, so this save must fully replace the first.
    // Anything left over from pads 3, 8 and so on would show up in the comparison.
    emptied.SaveTo(saved);
    const std::vector<double> before = Observed(emptied);
    emptied.Initialize();
    emptied.RestoreFrom(saved);
    EXPECT_EQ(Observed(emptied), before);
}

// A pad's lanes get their room from the first list written to them: writers
// on two threads at once (the editor's edit, a restore's copy) make it once
// between them, and a reader meanwhile finds under every count only entries
// one of them wrote.
TEST(EngineState, LanesWrittenFromTwoThreadsAtOnceShareOneRoom)
{
    const auto written = [](uint32_t v) { return (v >= 1000 && v < 1300) || (v >= 5000 && v < 5700); };
    // Whether the writers collide depends on timing, hence the repeats. Each round needs a new
    // state, because the room is made only at the first write.
    for (int round = 0; round < 20; ++round)
    {
        auto state = std::make_unique<EngineState>();
        TrackAutomationTypes& lanes = state->GetTrackAutoType(9);
        EngineState source;
        std::vector<uint32_t> edited(300), copied(700);
        for (size_t i = 0; i < edited.size(); ++i) edited[i] = 1000 + static_cast<uint32_t>(i);
        for (size_t i = 0; i < copied.size(); ++i) copied[i] = 5000 + static_cast<uint32_t>(i);
        source.SetTrackAutomationType(9, copied.data(), static_cast<unsigned>(copied.size()));
        // Both writers spin on go so that they start as close together as possible. The reader
        // does not wait for it and so also sees the list while it is still empty.
        std::atomic<bool> go{false}, done{false};
        std::atomic<int> unwritten{0};
        std::thread reader([&] {
            while (!done.load())
            {
                // The count is read once and the entries are checked against it. Only 0, 300 and
                // 700 are legal counts. An entry may come from either list, since the other writer
                // can change it after the count was read.
                const unsigned n = lanes.Size();
                if (n != 0 && n != 300 && n != 700) unwritten.fetch_add(1);
                // Taking every 37th entry keeps a pass to at most 19 reads, so the reader comes
                // back to the count often while the writers are busy.
                for (unsigned i = 0; i < n; i += 37)
                    if (!written(lanes[i])) unwritten.fetch_add(1);
            }
        });
        std::thread editor([&] {
            while (!go.load()) std::this_thread::yield();
            lanes.Assign(edited.data(), static_cast<unsigned>(edited.size()));
        });
        std::thread restore([&] {
            while (!go.load()) std::this_thread::yield();
            lanes.CopyFrom(source.GetTrackAutoType(9));
        });
        go = true;
        editor.join();
        restore.join();
        // Set only after both writers have finished, so the reader runs for as long as they do.
        // All three threads are joined before the first ASSERT, because leaving the test with a
        // joinable thread would end the process.
        done = true;
        reader.join();
        EXPECT_EQ(unwritten.load(), 0);
        const unsigned n = lanes.Size();
        // Either writer may come last, so both lengths are accepted. Every entry is checked this
        // time, not a sample.
        ASSERT_TRUE(n == 300 || n == 700) << n;
        for (unsigned i = 0; i < n; ++i) ASSERT_TRUE(written(lanes[i])) << "entry " << i;
    }
    // A list never written holds no room and reads empty.
    EngineState fresh;
    EXPECT_EQ(fresh.GetTrackAutoType(3).Size(), 0u);
    // Reading past the end of an empty list gives 0, so callers get a value even where no room was
    // ever made.
    EXPECT_EQ(fresh.GetTrackAutoType(3)[0], 0u);
}
