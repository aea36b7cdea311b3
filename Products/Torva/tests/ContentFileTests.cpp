// Content files: what each file holds, save, restore and save again giving
// the same bytes, the kit load with locked pads, progress and abort, stored
// outputs, the pattern road by extension, and damaged files that change
// nothing.
#include "TorvaTestSupport.h"

#include "AudioFileManager.h"
#include "AudioOutputs.h"
#include "BindingMap.h"
#include "Engine.h"
#include "Layer.h"
#include "LayerTestSupport.h"
#include "OptionKeys.h"
#include "Options.h"
#include "Pad.h"
#include "SerializationNode.h"
#include "Step.h"
#include "StepPattern.h"
#include "ToolRunner.h"
#include "Track.h"
#include "VXMLFile.h"

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>

using VFoundation::SerializationNode;
using VFoundation::SString;
namespace fs = std::filesystem;

namespace {

// Engine 0 is the source that gets saved, and its pads carry names of their own. Loads go to other
// engines or to a second instrument, so comparing a pad's name with Pad0's tells whether it was
// restored.
class ContentFiles : public TorvaTest::InstrumentTest
{
protected:
    void SetUp() override
    {
        InstrumentTest::SetUp();
        m_torva = MakeInstrument();
        m_folder = (fs::path(std::getenv("HOME")) / "content").string();
        fs::create_directories(m_folder);
        // Pad 5 becomes "Saved 5". The names must differ from those of a fresh engine, or the
        // checks that a pad was left alone would prove nothing.
        for (unsigned i = 0; i < Engine::kNumberOfPads; ++i)
            Pad0(i).SetName(VFoundation::VFixedString<64>(("Saved " + std::to_string(i)).c_str()));
    }
    // Takes a C string, so callers with a composed name pass c_str().
    std::string At(const char* name) const { return m_folder + "/" + name; }
    Pad& Pad0(unsigned i) { return *m_torva->GetEngine(0)->GetPadPtr(i); }
    static std::string Name(const Pad& pad) { return pad.GetName().CString(); }
    // Gives "class/instance" for the root's direct children in file order, so a comparison also
    // pins their order. A failed load is reported with the path and the test goes on, since EXPECT
    // doesn't return.
    static std::vector<std::string> Children(const std::string& path)
    {
        SerializationNode root;
        EXPECT_TRUE(VFoundation::VXMLFile::Load(SString(path), root)) << path;
        EXPECT_EQ(root.GetVersion(), 1u);
        std::vector<std::string> names;
        for (size_t i = 0; i < root.GetChildCount(); ++i)
            names.push_back(root.GetChildAtIndex(i)->GetClassName().StdString() + "/" +
                            root.GetChildAtIndex(i)->GetInstanceName().StdString());
        return names;
    }
    // Numbered("Pad", "Pad", 64) gives "Pad/Pad0" up to "Pad/Pad63".
    static std::vector<std::string> Numbered(const char* className, const char* prefix, int count)
    {
        std::vector<std::string> names;
        for (int i = 0; i < count; ++i) names.push_back(std::string(className) + "/" + prefix + std::to_string(i));
        return names;
    }

    Torva* m_torva = nullptr;
    std::string m_folder;
};

} // namespace

TEST_F(ContentFiles, EachFileHoldsItsChildren)
{
    ASSERT_TRUE(m_torva->SerializeCurrentEngine(SString(At("E.torvaengine"))));
    ASSERT_TRUE(m_torva->SerializeCurrentKit(SString(At("K.torvakit"))));
    ASSERT_TRUE(m_torva->SerializeCurrentPad(SString(At("P.torvapad"))));
    ASSERT_TRUE(m_torva->SerializeCurrentPatternBank(SString(At("B.torvabank"))));
    ASSERT_TRUE(m_torva->SerializeCurrentPattern(SString(At("S.torvapattern"))));
    // The last argument picks the direction: false writes the file, true reads it, which is why
    // true fails below for a file that isn't there.
    ASSERT_TRUE(m_torva->SerializeBindingMap(SString(At("M.torvabinding")), false));
    EXPECT_EQ(Children(At("E.torvaengine")), std::vector<std::string>{"Engine/Engine"});
    // The counts and the numbering from 0 are part of the format: the bank load finds a pattern by
    // its numbered name.
    EXPECT_EQ(Children(At("K.torvakit")), Numbered("Pad", "Pad", 64));
    EXPECT_EQ(Children(At("P.torvapad")), std::vector<std::string>{"Pad/Pad"});
    EXPECT_EQ(Children(At("B.torvabank")), Numbered("StepPattern", "StepPattern", 24));
    EXPECT_EQ(Children(At("S.torvapattern")), std::vector<std::string>{"StepPattern/StepPattern"});
    EXPECT_EQ(Children(At("M.torvabinding")), std::vector<std::string>{"BindingMap/BindingMap"});
    EXPECT_TRUE(m_torva->SerializeBindingMap(SString(At("M.torvabinding")), true));
    EXPECT_FALSE(m_torva->SerializeBindingMap(SString(At("missing.torvabinding")), true));
    // A save doesn't create the folders of its path; it reports failure.
    EXPECT_FALSE(m_torva->SerializeCurrentEngine(SString(m_folder + "/no/such/folder/E.torvaengine")));
}

TEST_F(ContentFiles, KitLoadsKeepLockedPadsAndNameTheKit)
{
    ASSERT_TRUE(m_torva->SerializeCurrentKit(SString(At("Funk Kit.torvakit"))));
    Engine& target = *m_torva->GetEngine(1);
    target.SetKitName(VFoundation::VFixedString<64>("Old"));
    target.GetPadPtr(3)->Lock();
    target.GetPadPtr(7)->Lock();
    // Starting away from zero shows that the load sets progress from the beginning: adding to 0.37
    // would end at 1.37.
    std::atomic<float> progress{0.37f};
    const std::atomic<bool> abort{false};
    ASSERT_TRUE(m_torva->SerializeKitFileToEngine(SString(At("Funk Kit.torvakit")), target, progress, abort));
    // Two truths are compared, so a locked pad that was overwritten fails just as an unlocked one
    // that was missed. For pad 3 both sides are false, for pad 5 both are true.
    for (unsigned i = 0; i < Engine::kNumberOfPads; ++i)
        EXPECT_EQ(Name(*target.GetPadPtr(i)) == Name(Pad0(i)), i != 3 && i != 7) << i;
    // The 64 pads less the two locked ones leave 62 steps of 1/62. Their float sum may miss 1 by a
    // little, so the tolerance allows 1e-6 a step, 6.2e-5 in all.
    EXPECT_NEAR(progress.load(), 1.0f, 62 * 1e-6f) << "62 equal steps";
    EXPECT_EQ(std::string(target.GetKitName().CString()), "Funk Kit");

    // Every pad locked: nothing restored, progress full, the kit renamed.
    Engine& locked = *m_torva->GetEngine(2);
    for (unsigned i = 0; i < Engine::kNumberOfPads; ++i) locked.GetPadPtr(i)->Lock();
    progress = 0.0f;
    ASSERT_TRUE(m_torva->SerializeKitFileToEngine(SString(At("Funk Kit.torvakit")), locked, progress, abort));
    // With no pad to restore there are no steps to add up, so full progress has to be set
    // outright.
    EXPECT_FLOAT_EQ(progress.load(), 1.0f);
    EXPECT_NE(Name(*locked.GetPadPtr(0)), Name(Pad0(0)));
    EXPECT_EQ(std::string(locked.GetKitName().CString()), "Funk Kit");

    // Aborted: true, and the kit keeps its name.
    Engine& aborted = *m_torva->GetEngine(3);
    aborted.SetKitName(VFoundation::VFixedString<64>("Keep"));
    // The flag is up before the call. The return value is true for an abort as for a finished
    // load, so a caller can't tell them apart by it; here the unchanged kit name does.
    const std::atomic<bool> stop{true};
    ASSERT_TRUE(m_torva->SerializeKitFileToEngine(SString(At("Funk Kit.torvakit")), aborted, progress, stop));
    EXPECT_EQ(std::string(aborted.GetKitName().CString()), "Keep");

    // A long file name is cut to what the kit name holds.
    const std::string longName(80, 'k');
    // The stem has 80 characters. A VFixedString<64> keeps 63 and the terminator, so the name
    // becomes the first 63, without an error.
    ASSERT_TRUE(m_torva->SerializeCurrentKit(SString(At((longName + ".torvakit").c_str()))));
    ASSERT_TRUE(m_torva->SerializeKitFileToEngine(SString(At((longName + ".torvakit").c_str())), aborted, progress, abort));
    // Engine 3 kept "Keep" through the abort, so a name made of k's can only come from this load.
    EXPECT_EQ(std::string(aborted.GetKitName().CString()), longName.substr(0, 63));
}

TEST_F(ContentFiles, EngineAndPadLoadsApplyStoredOutputsAsTheOptionSays)
{
    // The arithmetic relies on the sub outputs being consecutive enumerators. The value only has
    // to differ from kMaster, to which the targets are reset.
    const auto sub3 = static_cast<AudioOutputs::EAudioOutputs>(AudioOutputs::kSubOutput1 + 2);
    m_torva->GetEngine(0)->SetOutputLocation(sub3);
    Pad0(m_torva->GetCurrentPadOfCurrentEngineIndex()).SetOutputLocation(sub3);
    ASSERT_TRUE(m_torva->SerializeCurrentEngine(SString(At("E.torvaengine"))));
    ASSERT_TRUE(m_torva->SerializeCurrentPad(SString(At("P.torvapad"))));
    for (bool option : {false, true})
    {
        SCOPED_TRACE(option);
        // The option is written before the loads, which are expected to follow its current value.
        Options::WriteBoolean(SString(OptionKeys::kOptionKeyAllocatorRestoreOutputsOnLoad), option);
        Engine& engine = *m_torva->GetEngine(4);
        // Reset in each pass, so a sub output seen afterwards was put there by this load and not
        // by an earlier one.
        engine.SetOutputLocation(AudioOutputs::kMaster);
        ASSERT_TRUE(m_torva->SerializeEngineFiletoEngine(SString(At("E.torvaengine")), engine));
        EXPECT_EQ(engine.GetOutputLocation(), option ? sub3 : AudioOutputs::kMaster);
        Pad& pad = *engine.GetPadPtr(9);
        // Set after the engine load, so nothing that load did to pad 9 can count for the pad file.
        pad.SetOutputLocation(AudioOutputs::kMaster);
        ASSERT_TRUE(m_torva->SerializePadFileToPad(SString(At("P.torvapad")), pad));
        EXPECT_EQ(pad.GetOutputLocation(), option ? sub3 : AudioOutputs::kMaster);
    }
}

TEST_F(ContentFiles, ThePatternRoadGoesByTheExactExtension)
{
    // The names differ only in case. The lower-case one must give a MIDI file and the other the
    // instrument's own XML. This needs a case-sensitive file system, as otherwise the second save
    // would replace the first.
    ASSERT_TRUE(m_torva->SerializeCurrentPattern(SString(At("Groove.mid"))));
    ASSERT_TRUE(m_torva->SerializeCurrentPattern(SString(At("Groove.MID"))));
    const std::vector<uint8_t> midi = TestTools::ReadBytes(At("Groove.mid"));
    // Has to be an ASSERT: the next line reads four bytes from the start.
    ASSERT_GE(midi.size(), 4u);
    // "MThd" opens the header chunk of a standard MIDI file.
    EXPECT_EQ(std::string(midi.begin(), midi.begin() + 4), "MThd");
    EXPECT_EQ(Children(At("Groove.MID")), std::vector<std::string>{"StepPattern/StepPattern"});
    EXPECT_FALSE(m_torva->SerializePatternAsMIDI(SString(At("X.mid")), 8, 0));
    // Pattern indices run from 0 to 23, so 24 is the first one past the end.
    EXPECT_FALSE(m_torva->SerializePatternAsMIDI(SString(At("X.mid")), 0, 24));
}

TEST_F(ContentFiles, DamagedFilesChangeNothing)
{
    ASSERT_TRUE(m_torva->SerializeCurrentKit(SString(At("K.torvakit"))));
    std::string whole;
    {
        std::ifstream in(At("K.torvakit"));
        whole.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The first text breaks off in the middle of the XML. The second is well formed and even holds
    // a Pad0, so it must be refused for its root. The third is given a length of 12 because its 11
    // characters are followed by the literal's terminating zero, which is meant to be in the file
    // too.
    struct Case
    {
        const char* what;
        std::string text;
    } cases[] = {
        {"truncated", whole.substr(0, whole.size() / 2)},
        {"another root", "<tree><Pad name=\"Pad0\"/></tree>"},
        {"not XML", std::string("\x01\x02\xFF garbage", 12)},
    };
    Engine& target = *m_torva->GetEngine(5);
    target.SetKitName(VFoundation::VFixedString<64>("Mine"));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the loads open the file.
        std::ofstream(At("Bad.torvakit"), std::ios::binary | std::ios::trunc) << c.text;
        std::atomic<float> progress{0.5f};
        const std::atomic<bool> abort{false};
        // The three loads get the same bad file, and the checks after them look at progress, kit
        // name and pad together. A load that wrote something before finding the damage would show
        // there.
        EXPECT_FALSE(m_torva->SerializeKitFileToEngine(SString(At("Bad.torvakit")), target, progress, abort));
        EXPECT_FALSE(m_torva->SerializeEngineFiletoEngine(SString(At("Bad.torvakit")), target));
        EXPECT_FALSE(m_torva->SerializePadFileToPad(SString(At("Bad.torvakit")), *target.GetPadPtr(0)));
        EXPECT_FLOAT_EQ(progress.load(), 0.5f);
        EXPECT_EQ(std::string(target.GetKitName().CString()), "Mine");
        EXPECT_NE(Name(*target.GetPadPtr(0)), Name(Pad0(0)));
    }
}

// Each kind saved, read into a second instrument as its load reads it, and
// saved again: the same bytes, so reopening and saving changes no file.
TEST_F(ContentFiles, SaveRestoreSaveGivesTheSameBytesForEachKind)
{
    // Values unlike a fresh instrument's are needed: a field that isn't restored would otherwise
    // be saved again with the same default and go unnoticed.
    Engine& engine = *m_torva->GetEngine(0);
    engine.SetName(VFoundation::VFixedString<64>("Changed"));
    engine.SetGain(0.3f);
    engine.SetTempoNumerator(3);
    engine.SetSwingTemplateDepth(0.25f);
    const unsigned padIndex = static_cast<unsigned>(m_torva->GetCurrentPadOfCurrentEngineIndex());
    Pad0(padIndex).SetParameter(Pad::Pan, 0.75f, Defines::ActualParameter);
    Pad0(padIndex).SetParameter(Pad::Gain, 0.25f, Defines::ActualParameter);
    StepPattern& pattern = *m_torva->GetPattern(0, m_torva->GetCurrentPatternOfCurrentEngineIndex());
    pattern.AllocateAllTracks(16);
    pattern.SetNameOfPattern(VFoundation::VFixedString<64>("Groove"));
    // Track t gets steps t, t + 4 and t + 8, so track 2 uses 2, 6 and 10, all inside the 16
    // allocated.
    for (int t = 0; t < 3; ++t)
    {
        Track* track = pattern.GetTrackPtr(static_cast<unsigned>(t));
        ASSERT_NE(track, nullptr);
        track->GetStep(t)->SetStepOn();
        track->GetStep(t + 4)->SetStepOn();
        track->GetStep(t + 4)->SetGraphStatus(Step::Volume, 0.25f);
        // Data on a step that is off: kept or dropped, the same either way.
        track->GetStep(t + 8)->SetGraphStatus(Step::Pan, 0.75f);
    }
    // A second pattern with 8 steps makes the bank hold patterns of different lengths.
    m_torva->GetPattern(0, 5)->AllocateAllTracks(8);
    m_torva->GetTrackPtr(0, 5, 2)->GetStep(1)->SetStepOn();
    // Two layers of the current pad play a sample, one on a region of it,
    // made as the sample load makes them.
    VFoundation::VObjectRef<AudioFile> sine =
        m_torva->GetAudioFileManager()->LoadSample(SString(LayerTest::MakeSine("Sine.wav", "4410s")));
    ASSERT_TRUE(sine);
    for (unsigned l = 0; l < 2; ++l)
    {
        auto layer = VFoundation::MakeRef<Layer>(0, static_cast<int>(padIndex), static_cast<int>(l), m_torva,
                                                 m_torva->GetSongInfo());
        layer->SetAudioFile(sine, true);
        AudioFileMarkers region;
        // Layer 0 plays 0 to 4410, layer 1 only 100 to 2000. Play and loop markers get the same
        // region.
        region.Initialize(l == 1 ? 100 : 0, l == 1 ? 2000 : 4410);
        layer->GetStartEndMarkers() = region;
        layer->GetLoopMarkers() = region;
        // Follows the marker changes, since it works on what they now hold.
        layer->UpdateAllAudioMarkers();
        layer->ResetHoldTime(false, true, true);
        VFoundation::VObjectRef<Layer> out;
        Pad0(padIndex).SwapLayer(l, layer, out);
    }

    // A second instrument makes the file the way for the data: what it saves must have been read
    // from there.
    TorvaTest::VST2TestHost other;
    other.Adopt(ISynthInfo::Get()->NewSynth(TorvaTest::VST2TestHost::Callback())->getAeffect());
    // The void pointer is first given the effect class, so the cast down to Torva can adjust the
    // address if needed.
    Torva& second = *static_cast<Torva*>(static_cast<AudioEffectX*>(other.Effect()->object));
    // Loads must go to the second instrument's current engine, because the saves write the current
    // one.
    Engine& into = *second.GetEngine(second.GetCurrentEngineIndex());
    std::atomic<float> progress{0.0f};
    const std::atomic<bool> abort{false};
    // save is given its instrument, as it runs on both; load is bound to the second.
    struct Kind
    {
        const char* file;
        std::function<bool(Torva&, const SString&)> save;
        std::function<bool(const SString&)> load;
    };
    const Kind kinds[] = {
        {"E.torvaengine", [](Torva& t, const SString& p) { return t.SerializeCurrentEngine(p); },
         [&](const SString& p) { return second.SerializeEngineFiletoEngine(p, into); }},
        {"K.torvakit", [](Torva& t, const SString& p) { return t.SerializeCurrentKit(p); },
         [&](const SString& p) { return second.SerializeKitFileToEngine(p, into, progress, abort); }},
        {"P.torvapad", [](Torva& t, const SString& p) { return t.SerializeCurrentPad(p); },
         [&](const SString& p) {
             return second.SerializePadFileToPad(p, *into.GetPadPtr(static_cast<unsigned>(
                                                        second.GetCurrentPadOfCurrentEngineIndex())));
         }},
        {"S.torvapattern", [](Torva& t, const SString& p) { return t.SerializeCurrentPattern(p); },
         [&](const SString& p) {
             return into.GetPatternPtr(static_cast<unsigned>(second.GetCurrentPatternOfCurrentEngineIndex()))
                 ->LoadFromFile(p);
         }},
        {"B.torvabank", [](Torva& t, const SString& p) { return t.SerializeCurrentPatternBank(p); },
         [&](const SString& p) {
             // As the bank load reads it: each child into its slot.
             SerializationNode root;
             if (!VFoundation::VXMLFile::Load(p, root)) return false;
             // Fills all slots by the numbered names the save gives the children.
             for (unsigned i = 0; i < Engine::kNumberOfPatterns; ++i)
                 root.SerializeChild(SString(("StepPattern" + std::to_string(i)).c_str()), *into.GetPatternPtr(i),
                                     VFoundation::ISerializable::kSerializeRestore);
             return true;
         }},
    };
    for (const Kind& kind : kinds)
    {
        SCOPED_TRACE(kind.file);
        // The prefix goes in front so that the extension stays as it was, since the pattern save
        // chooses its format by it.
        const SString first(At(kind.file)), again(At((std::string("Again-") + kind.file).c_str()));
        // The three steps depend on one another, so a failure ends the test.
        ASSERT_TRUE(kind.save(*m_torva, first));
        ASSERT_TRUE(kind.load(first));
        ASSERT_TRUE(kind.save(second, again));
        const auto text = [this](const std::string& name) {
            const std::vector<uint8_t> bytes = TestTools::ReadBytes(At(name.c_str()));
            return std::string(bytes.begin(), bytes.end());
        };
        EXPECT_EQ(text(std::string("Again-") + kind.file), text(kind.file));
    }
    other.Close();
}
