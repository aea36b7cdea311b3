// The whole state through the host chunk and preset files: round trips
// through the test host, the restore rules, the audio thread beside a
// restore, many instances and processes at once, and damaged input.
#include "TorvaAudioBlockFixture.h"

#include "AudioFileManager.h"
#include "Binding.h"
#include "BindingMap.h"
#include "Defines.h"
#include "Engine.h"
#include "Layer.h"
#include "LayerTestSupport.h"
#include "TestTiming.h"
#include "MasterChannel.h"
#include "OptionKeys.h"
#include "Options.h"
#include "Pad.h"
#include "Paths.h"
#include "SerializationNode.h"
#include "Step.h"
#include "StepPattern.h"
#include "Track.h"
#include "VAudioLibrary.h"
#include "VXMLFile.h"

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

using VFoundation::SerializationNode;
using VFoundation::SString;
namespace fs = std::filesystem;

namespace {

// Returns the file's bytes unchanged, because the preset test compares them with a chunk byte for
// byte. A file that can't be opened gives an empty string, so that comparison then fails instead
// of stopping the test.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Turns the bytes of a host chunk into a string, so that tests can search it and a failed
// comparison prints readable text.
std::string Text(const std::vector<unsigned char>& bytes) { return {bytes.begin(), bytes.end()}; }

// Every root attribute away from its default.
const char kChangedRoot[] = R"(<root version="3000" CurrentEngine="3" Macro0="0.25" Macro0Name="Kicks" Macro3="1" )"
                            R"(Macro3Name="Air" Polar_Random="false" Polar_Transport="false" PreviewOutput="Sub output 2" )"
                            R"(PreviewVolume="0.5" SendMIDICCs="false" SendMIDINotes="false"><Modulator name="Modulator5" Type="LFO" /></root>)";

// The tests below share the fixture's instance m_torva on its host m_host. The usual pattern is to
// change the state, take a chunk, load it into the same or a second instance, and compare the
// chunk taken afterwards. The helpers are static where they take the instance as an argument.
class WholeState : public TorvaTest::BlockTest
{
protected:
    // Changes what the setters reach: engines, buses, master, modulators,
    // and the root attributes through a restore.
    static void ChangeEverything(Torva& torva)
    {
        // The tree is restored before the setters run. A restore resets what its tree leaves out,
        // as RestoreRulesForMissingAndOldTrees checks, so engine names or gains set earlier would
        // be lost. The minus one leaves the terminating zero out of the parsed text. A failed
        // ASSERT returns from this function but not from the test that called it.
        SerializationNode root;
        ASSERT_TRUE(VFoundation::VXMLFile::LoadFromText(kChangedRoot, sizeof kChangedRoot - 1, root));
        torva.SerializeFromData(root);
        for (int i = 0; i < Torva::kNumEngines; ++i)
        {
            // Engine i gets the name "Changed i" and the gain 0.1 * i, so no two engines look
            // alike: engine 0 has gain 0 and engine 7 has gain 0.7. A restore that mixed up two
            // engines would therefore change the bytes of the next chunk.
            torva.GetEngine(i)->SetName(VFoundation::VFixedString<64>(("Changed " + std::to_string(i)).c_str()));
            torva.GetEngine(i)->SetGain(0.1f * static_cast<float>(i));
            torva.GetEngine(i)->SetOutputLocation(AudioOutputs::kSubOutput1);
        }
        // The four buses get the gains 0.2, 0.3, 0.4 and 0.5.
        for (int i = 0; i < Torva::kNumGlobalAux; ++i) torva.GetGlobalAux(i)->SetGain(0.2f + 0.1f * static_cast<float>(i));
        torva.GetMasterChannel()->SetGain(0.3f);
        torva.GetMasterChannel()->SetMuteStatus(true);
        // Slot 2 is filled by a setter and slot 5 by the tree above; likewise macro 1 gets its
        // name here, while macros 0 and 3 got theirs from the tree. Chunks are thus checked for
        // values that came in by both ways.
        torva.SetModulator(2, Modulator::AllocateModulator(Modulator::kLFO));
        torva.SetMacroName(1, SString("Snares"));
    }
    // A further instance on its own host, its window open so that its
    // editor's own thread rests (the test host takes calls one at a time).
    static Torva* Adopt(TorvaTest::VST2TestHost& host)
    {
        // The new instance is handed over as its AEffect, the C structure a VST2 host works with,
        // and the test host drives it from then on.
        host.Adopt(ISynthInfo::Get()->NewSynth(TorvaTest::VST2TestHost::Callback())->getAeffect());
        int window = 0;
        host.Dispatch(effEditOpen, 0, 0, &window);
        // The object member is a plain void pointer. It goes back to AudioEffectX first and then
        // down to Torva, so that the compiler can account for Torva's other base classes.
        return static_cast<Torva*>(static_cast<AudioEffectX*>(host.Effect()->object));
    }
    // Copies the state out of the instance. The copy matters because the pointer from getChunk
    // belongs to the instance and lasts only until the next such call, while tests compare chunks
    // taken at different times. A size of zero or less becomes an empty string, which is how a
    // refused save shows up in a test.
    std::string Chunk(Torva& torva)
    {
        void* data = nullptr;
        const int32_t size = torva.getChunk(&data, false);
        return size > 0 ? std::string(static_cast<const char*>(data), static_cast<size_t>(size)) : std::string();
    }
    // A binding that sets one macro straight, with no smoothing.
    static VFoundation::VObjectRef<Binding> MacroBinding(int macro, const char* path)
    {
        // The incoming value is put into value 0 and read back from there, then sent as a message
        // that sets the macro with the given index. The path serves to tell the bindings of a test
        // apart. With interpolation off, the macro takes the exact value, so tests can expect 1.0
        // or 0.5 after a couple of blocks.
        auto binding = VFoundation::MakeRef<Binding>();
        binding->SetBindingType(Binding::kContinuous);
        binding->SetPath(path);
        binding->SetStuffer(&Binding::StuffToValue0);
        binding->SetGetter(&Binding::GetValueFromValue0);
        binding->GetMessagePrototype()->SetMessageType(MessageType::e_setMacroValue);
        binding->GetMessagePrototype()->SetMessageIndicies({macro});
        binding->SetNeedsIterp(false);
        return binding;
    }
    // Makes a folder under HOME and returns its path. HOME has to be set. A folder that already
    // exists is no error, so several tests can ask for the same one.
    static std::string Folder(const char* name)
    {
        const fs::path folder = fs::path(std::getenv("HOME")) / name;
        fs::create_directories(folder);
        return folder.string();
    }
};

} // namespace

// One state has to give identical bytes in three places: the first instance's chunk, the chunk of
// an instance restored from it, and a preset file. Getters are checked as well, since equal bytes
// alone would not show that the restored values took effect.
TEST_F(WholeState, ChunkAndPresetRoundTripsGiveTheSameBytes)
{
    // Every host before any second instance: their editor ticks call back.
    TorvaTest::VST2TestHost other, third;
    ChangeEverything(*m_torva);
    const std::vector<unsigned char> chunk = m_host.GetChunk(false);
    ASSERT_FALSE(chunk.empty());
    const std::string text = Text(chunk);
    // The parts come from both halves of ChangeEverything: the engine index, the switches and
    // Modulator5 from the tree, and the macro name, Modulator2 and the engine name from setters.
    for (const char* part : {"CurrentEngine=\"3\"", "Macro1Name=\"Snares\"", "Polar_Random=\"false\"",
                             "SendMIDINotes=\"false\"", "name=\"Modulator2\"", "name=\"Modulator5\"", "Changed 7"})
        EXPECT_NE(text.find(part), std::string::npos) << part;

    Torva* restored = Adopt(other);
    EXPECT_EQ(other.SetChunk(chunk, false), static_cast<intptr_t>(chunk.size()));
    EXPECT_EQ(other.GetChunk(false), chunk);
    EXPECT_EQ(restored->GetCurrentEngineIndex(), 3);
    // The selection is a bit mask, so engine 3 alone is 1 << 3, or 8. The restored current engine
    // must also be the one selected.
    EXPECT_EQ(restored->GetEngineSelections().items, uint64_t{1} << 3);
    EXPECT_FLOAT_EQ(restored->GetMacroValue(0), 0.25f);
    // The tree switches the polarity of Random off, which must give gain 2 and subtractor 1:
    // scaled and then shifted, 0 .. 1 becomes -1 .. 1. Velocity was left alone and keeps gain 1.
    // These values are not in the chunk as such, so the restore has to derive them from the
    // polarity.
    EXPECT_FLOAT_EQ(restored->GetModulationGain(Defines::Random), 2.0f) << "scale and offset follow the polarity";
    EXPECT_FLOAT_EQ(restored->GetModulationSubtractor(Defines::Random), 1.0f);
    EXPECT_FLOAT_EQ(restored->GetModulationGain(Defines::Velocity), 1.0f);
    // The tree stores the name "Sub output 2", which is the location one after kSubOutput1.
    EXPECT_EQ(restored->GetPreviewOutputLocation(), AudioOutputs::kSubOutput1 + 1);
    EXPECT_TRUE(restored->GetMasterChannel()->IsMuted());

    // The same through a preset file.
    const std::string preset = Folder("presets") + "/Changed.torva";
    ASSERT_TRUE(m_torva->SerializeCurrentState(SString(preset)));
    Torva* fromFile = Adopt(third);
    // The second argument gives the direction: true loads the file, false writes it.
    ASSERT_TRUE(fromFile->Serialize(SString(preset), true, false));
    EXPECT_EQ(third.GetChunk(false), chunk);
    EXPECT_EQ(ReadText(preset), text) << "a chunk holds the bytes of the file";
    EXPECT_TRUE(fromFile->NeedsSave());

    // The pointer handed out stays valid until the next get-chunk; no chunk call writes a file.
    void* first = nullptr;
    const int32_t size = m_torva->getChunk(&first, false);
    EXPECT_EQ(std::string(static_cast<const char*>(first), static_cast<size_t>(size)), text);
    // The input here is the very buffer that the last get-chunk returned, so a restore must have
    // read it before it replaces or frees that buffer.
    EXPECT_EQ(m_torva->setChunk(first, size, false), size) << "the host may hand our own buffer back";
    for (const auto& entry : fs::recursive_directory_iterator(std::getenv("HOME")))
        EXPECT_EQ(entry.path().filename().string().find("LastHostChunk"), std::string::npos) << entry.path();
    other.Close();
    third.Close();
}

// Save, restore into a second instance, save again: the same bytes for each
// state, so a host project never changes by being reopened.
TEST_F(WholeState, SaveRestoreSaveGivesTheSameBytesForEveryState)
{
    TorvaTest::VST2TestHost other;
    struct Case
    {
        // The text names the state in failure messages, and the function brings the saved instance
        // into that state.
        const char* what;
        std::function<void(Torva&)> change;
    };
    // The changes add up, because the same instance runs through the whole table: the case with
    // steps also carries everything changed by the one before it. The receiving instance is reused
    // too, so each load has to replace what the previous case left there.
    const Case cases[] = {
        {"the default state", [](Torva&) {}},
        {"everything changed", [](Torva& t) { ChangeEverything(t); }},
        {"steps on and a graph", [](Torva& t) {
             // The tracks are allocated before one is fetched, and the pointer is checked before
             // use. Steps 0 and 4 are switched on, and step 4 also gets a volume value, so the
             // chunk holds both a plain step and one with graph data.
             t.GetPattern(0, 0)->AllocateAllTracks(16);
             Track* track = t.GetTrackPtr(0, 0, 3);
             ASSERT_NE(track, nullptr);
             track->GetStep(0)->SetStepOn();
             track->GetStep(4)->SetStepOn();
             track->GetStep(4)->SetGraphStatus(Step::Volume, 0.25f);
         }},
        {"a track whose only data lies on steps that are off", [](Torva& t) {
             // No step is switched on here: the volume on step 6 is the only data this track gets.
             // Whatever a save makes of such a track has to come out the same after a restore.
             t.GetPattern(1, 2)->AllocateAllTracks(16);
             Track* track = t.GetTrackPtr(1, 2, 5);
             ASSERT_NE(track, nullptr);
             track->GetStep(6)->SetGraphStatus(Step::Volume, 0.25f);
         }},
        {"a master chain at half mix, switched off", [](Torva& t) {
             t.GetMasterChannel()->GetEffectChain().SetChainMix(0.5f);
             t.GetMasterChannel()->GetEffectChain().SetActive(false);
         }},
    };
    Torva* restored = Adopt(other);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.change(*m_torva);
        const std::vector<unsigned char> first = m_host.GetChunk(false);
        ASSERT_FALSE(first.empty());
        // The load must report the full size, or the comparison that follows would look at the
        // receiving instance's previous state.
        ASSERT_EQ(other.SetChunk(first, false), static_cast<intptr_t>(first.size()));
        const std::vector<unsigned char> second = other.GetChunk(false);
        EXPECT_EQ(Text(second), Text(first));
        // And once more from the restored instance's own bytes.
        ASSERT_EQ(m_host.SetChunk(second, false), static_cast<intptr_t>(second.size()));
        EXPECT_EQ(Text(m_host.GetChunk(false)), Text(second));
    }
    (void)restored;
    other.Close();
}

TEST_F(WholeState, AFreshChunkHoldsTheTableInOrderWithDefaultsDropped)
{
    // Written by hand: the root's attributes (in name order, as every node
    // keeps them) and its children in the order they are stored.
    const char golden[] = R"(<root version="3000" CurrentEngine="0" PreviewOutput="Master" PreviewVolume="@" )"
                          R"(SendMIDICCs="true" SendMIDINotes="true">
    <AudioFileManager name="FileManager" version="2" />
    <MasterChannel name="MasterChannel" version="2" />
    <BindingMap name="Bindings" version="2" />
    <SceneManager name="Scenes" />
    <SongSequencer name="Song" />
    <TimeInfo name="TimeInfo" />
    <Sampler name="Sampler" version="2" />
    <Metronome name="Metronome" version="2" />
    <Engine name="Engine0" version="3000" /><Engine name="Engine1" version="3000" />
    <Engine name="Engine2" version="3000" /><Engine name="Engine3" version="3000" />
    <Engine name="Engine4" version="3000" /><Engine name="Engine5" version="3000" />
    <Engine name="Engine6" version="3000" /><Engine name="Engine7" version="3000" />
    <GlobalAux name="GlobalAux0" version="2" /><GlobalAux name="GlobalAux1" version="2" />
    <GlobalAux name="GlobalAux2" version="2" /><GlobalAux name="GlobalAux3" version="2" />
</root>)";
    // Both texts are parsed and compared as trees, so line breaks and indentation in the
    // handwritten one don't matter. The comparison covers the root's attributes and each child's
    // class, name and version, but not what the children contain.
    SerializationNode expected, chunk;
    ASSERT_TRUE(VFoundation::VXMLFile::LoadFromText(golden, sizeof golden - 1, expected));
    const std::string text = Chunk(*m_torva);
    ASSERT_TRUE(VFoundation::VXMLFile::LoadFromText(text.data(), text.size(), chunk));
    EXPECT_EQ(chunk.GetVersion(), 3000u);
    std::vector<std::string> names, expectedNames;
    // The names are compared as whole lists, so a changed order or one extra attribute, such as a
    // macro value written at its default, fails as well as a missing one.
    for (const auto& [name, value] : chunk.GetAttributes()) names.push_back(name.StdString());
    for (const auto& [name, value] : expected.GetAttributes()) expectedNames.push_back(name.StdString());
    EXPECT_EQ(names, expectedNames) << "no polarity, macro value or macro name at its default";
    for (const auto& [name, value] : expected.GetAttributes())
    {
        // The "@" in the handwritten tree marks PreviewVolume, where the attribute must be present
        // but its value is left open.
        if (value.first.StdString() == "@") continue; // any value
        EXPECT_EQ(chunk.GetAttributeAsString(name).StdString(), value.first.StdString()) << name.CString();
    }
    // Stops the test on a different count, because the loop uses one index for both trees. The
    // expected 20 children are eight single parts, eight engines and four buses; a fresh state
    // stores no modulator, as its slots are empty.
    ASSERT_EQ(chunk.GetChildCount(), expected.GetChildCount());
    for (size_t i = 0; i < chunk.GetChildCount(); ++i)
    {
        const SerializationNode& got = *chunk.GetChildAtIndex(i);
        const SerializationNode& want = *expected.GetChildAtIndex(i);
        EXPECT_EQ(got.GetClassName().StdString() + "/" + got.GetInstanceName().StdString(),
                  want.GetClassName().StdString() + "/" + want.GetInstanceName().StdString());
        EXPECT_EQ(got.GetVersion(), want.GetVersion()) << want.GetInstanceName().CString();
    }
}

// Two kinds of binding are made, one by learning a controller and one for a host parameter. Both
// must survive a save and still move their macros in a new instance, which is tested by sending it
// real MIDI and a real parameter change.
TEST_F(WholeState, LearnedAndHostBindingsComeBackFromTheChunkAndAPresetFile)
{
    // Learned the way a musician does: a pending binding, then a controller.
    auto learned = MacroBinding(2, "learned");
    m_torva->SetPendingLearnBinding(learned);
    // Drops the test's own reference, so that from here on the binding is kept alive by what the
    // instance holds.
    learned.reset();
    // Status 0xB4 is a control change on channel index 4, here for controller 21, and the block
    // lets the instance handle it. The lookup that follows uses the same numbers, 4 and 21, with
    // the channel counted from 0.
    SendMidi({{0, 0xB4, 21, 100}});
    Block(64);
    ASSERT_EQ(m_torva->GetBindingMap()->GetAllCCBindingsFor(4, 21).size(), 1u);
    auto automated = MacroBinding(1, "automated");
    m_torva->GetBindingMap()->AddHostBinding(7, automated); // as the audio thread would
    const std::string chunk = Chunk(*m_torva);
    const std::string preset = Folder("presets") + "/Bindings.torva";
    ASSERT_TRUE(m_torva->Serialize(SString(preset), false, false));

    // Each pass starts with a new host and a new instance, so bindings loaded from the chunk can't
    // make the preset pass succeed.
    for (bool viaPreset : {false, true})
    {
        SCOPED_TRACE(viaPreset ? "preset file" : "chunk");
        TorvaTest::VST2TestHost second;
        Torva* fresh = Adopt(second);
        second.Start(44100.0f, 256);
        if (viaPreset)
            ASSERT_TRUE(fresh->Serialize(SString(preset), true, false));
        else
            ASSERT_EQ(second.SetChunk({chunk.begin(), chunk.end()}, false), static_cast<intptr_t>(chunk.size()));
        EXPECT_EQ(Chunk(*fresh), chunk);
        second.ClearEvents();
        // The highest controller value, 127, must become exactly 1.0 on macro 2. The binding works
        // by a message to the macro, so two blocks are run before the value is read.
        second.AddMidiEvent(0, 0xB4, 21, 127);
        second.SendEvents();
        second.ProcessReplacing(256);
        second.ProcessReplacing(256);
        EXPECT_FLOAT_EQ(fresh->GetMacroValue(2), 1.0f) << "the learned controller acts";
        second.Effect()->setParameter(second.Effect(), 7, 0.5f);
        second.ProcessReplacing(256);
        second.ProcessReplacing(256);
        EXPECT_NEAR(fresh->GetMacroValue(1), 0.5f, 1e-6f) << "the host parameter acts";
        second.Stop();
        second.Close();
    }
}

// Runs a table of trees against a fully changed instance. A tree that is taken must reset whatever
// it leaves out, and a tree that is refused must leave the state and the saved flag as they were.
TEST_F(WholeState, RestoreRulesForMissingAndOldTrees)
{
    ChangeEverything(*m_torva);
    // ChangeEverything does not touch the tempo, so it is moved away from 120 here for a restore
    // to bring back.
    m_torva->GetTransportTimeInfo().SetTempo(90.0);
    struct Case
    {
        const char* what;
        std::string tree;
        // Whether setChunk should accept the tree: it then returns the size it was given,
        // otherwise 0.
        bool restores;
    } cases[] = {
        {"missing children", R"(<root version="3000" CurrentEngine="2"><Metronome name="Metronome"/></root>)", true},
        {"engine index out of range", R"(<root version="3000" CurrentEngine="9"><Engine name="Engine0"/></root>)",
         true},
        {"negative engine index", R"(<root version="3000" CurrentEngine="-1"><Engine name="Engine0"/></root>)", true},
        {"2999 without StateVersion", R"(<root version="2999"><Engine name="Engine0"/></root>)", true},
        {"old state version", R"(<root StateVersion="1.5" CurrentEngine="4"/>)", false},
        {"absurd values",
         R"(<root version="3000" Macro0="-1e309" Macro1="nan" PreviewVolume="nan" CurrentEngine="99999999999">)"
         R"(<Engine name="Engine0"/></root>)",
         true},
        // Trees without any part of a state: refused, not taken as an empty one.
        {"no children", R"(<root version="3000" CurrentEngine="2"/>)", false},
        {"empty root", R"(<root/>)", false},
        {"a kit file", R"(<root><Pad name="Pad0" PadName="Kick"/><Pad name="Pad1"/></root>)", false},
        {"an engine file", R"(<root><Engine name="Engine" KitName="Other"/></root>)", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The state is changed again for every case, because an accepted tree resets most of it.
        // Marking it as saved afterwards means that a set flag further down can only come from the
        // load.
        ChangeEverything(*m_torva);
        m_torva->DidSave();
        // Holding a reference keeps the old engine alive through the load. Its address can't be
        // given to a new engine, so the later check for a different pointer really shows that the
        // engine was replaced.
        const VFoundation::VObjectRef<Engine> oldEngine3(m_torva->GetEngine(3));
        const std::string before = Chunk(*m_torva);
        const int32_t size = static_cast<int32_t>(c.tree.size());
        EXPECT_EQ(m_torva->setChunk(const_cast<char*>(c.tree.data()), size, false), c.restores ? size : 0);
        if (!c.restores)
        {
            EXPECT_EQ(Chunk(*m_torva), before) << "nothing changes";
            EXPECT_FALSE(m_torva->NeedsSave());
            continue;
        }
        EXPECT_TRUE(m_torva->NeedsSave());
        EXPECT_FALSE(m_torva->GetModulator(5)) << "a missing modulator empties its slot";
        EXPECT_FALSE(m_torva->GetModulator(2));
        // Default names count from 1 while indexes count from 0, so engine 3 is "Engine 4" and
        // macro 0 is "Macro 1".
        EXPECT_EQ(std::string(m_torva->GetEngine(3)->GetName().CString()), "Engine 4") << "a fresh default engine";
        EXPECT_NE(m_torva->GetEngine(3), oldEngine3.get());
        EXPECT_DOUBLE_EQ(m_torva->GetTimeInfo()->GetTempo(), 120.0) << "a missing time info takes the reset values";
        // In the case of absurd values the tree does hold a Macro0, but -1e309 is beyond the range
        // of a double; the macro must still end at 0.
        EXPECT_FLOAT_EQ(m_torva->GetMacroValue(0), 0.0f);
        EXPECT_EQ(m_torva->GetMacroName(0).StdString(), "Macro 1");
        EXPECT_TRUE(m_torva->GetModulationPolarity(Defines::Random));
        EXPECT_FLOAT_EQ(m_torva->GetModulationGain(Defines::Random), 1.0f);
        // The first tree asks for engine 2, which exists. The indexes 9, -1 and 99999999999 and
        // the missing one must not get through; pulling 9 back to the last engine, 7, would fail
        // here too.
        const int current = m_torva->GetCurrentEngineIndex();
        EXPECT_TRUE(current == 0 || current == 2);
        // One tree stores "nan" as the preview volume, which must not reach the output gain.
        EXPECT_TRUE(std::isfinite(m_torva->GetPreviewOutputVolume()));
        bool notes = false, controllers = false;
        m_torva->GetMIDISendOptions(notes, controllers);
        EXPECT_TRUE(notes && controllers) << "missing switches are on";
        TakeNotices();
    }
}

// Saves engine 1 on a sub output, moves it elsewhere, and then loads first the preset and then the
// chunk, once with the option on and once with it off.
TEST_F(WholeState, OutputsAndBindingsLockFollowTheKindOfLoad)
{
    // A chunk always applies stored outputs; a preset load as the option says.
    const std::string preset = Folder("presets") + "/Outputs.torva";
    for (bool option : {true, false})
    {
        SCOPED_TRACE(option);
        ASSERT_TRUE(Options::WriteBoolean(SString(OptionKeys::kOptionKeyAllocatorRestoreOutputsOnLoad), option));
        m_torva->GetEngine(1)->SetOutputLocation(static_cast<AudioOutputs::EAudioOutputs>(AudioOutputs::kSubOutput1 + 4));
        ASSERT_TRUE(m_torva->Serialize(SString(preset), false, false));
        const std::string chunk = Chunk(*m_torva);
        // The output is moved to the master so that a load which left it alone would show. With
        // the option off the result must be kParent, neither the stored sub output nor the master
        // set here.
        m_torva->GetEngine(1)->SetOutputLocation(AudioOutputs::kMaster);
        ASSERT_TRUE(m_torva->Serialize(SString(preset), true, false));
        EXPECT_EQ(m_torva->GetEngine(1)->GetOutputLocation(), option ? AudioOutputs::kSubOutput1 + 4 : AudioOutputs::kParent);
        EXPECT_EQ(m_torva->setChunk(const_cast<char*>(chunk.data()), static_cast<int32_t>(chunk.size()), false),
                  static_cast<int32_t>(chunk.size()));
        // This says most when the option is off: the preset load has just put the engine on
        // kParent, and the chunk must still bring the stored output back.
        EXPECT_EQ(m_torva->GetEngine(1)->GetOutputLocation(), AudioOutputs::kSubOutput1 + 4);
    }

    // The lock is set again after every kind of load.
    m_torva->GetBindingMap()->SetLocked(true);
    const std::string chunk = Chunk(*m_torva);
    EXPECT_GT(m_torva->setChunk(const_cast<char*>(chunk.data()), static_cast<int32_t>(chunk.size()), false), 0);
    EXPECT_TRUE(m_torva->GetBindingMap()->IsLocked());
    ASSERT_TRUE(m_torva->Serialize(SString(preset), true, false));
    EXPECT_TRUE(m_torva->GetBindingMap()->IsLocked());
    // A load that fails because the file does not exist must leave the lock set as well, not just
    // one that runs to its end.
    EXPECT_FALSE(m_torva->Serialize(SString(preset + ".missing"), true, false));
    EXPECT_TRUE(m_torva->GetBindingMap()->IsLocked());
}

TEST_F(WholeState, ModulatorsRestoreByTypeAndAnUnknownTypeIsAnEmptySlot)
{
    const char tree[] = R"(<root version="3000"><Modulator name="Modulator0" Type="LFO"/>)"
                        R"(<Modulator name="Modulator3" Type="Bogus"/><Modulator name="Modulator15" Type="Constant"/></root>)";
    // A tree whose children are modulators alone counts as a state and is taken, unlike the trees
    // of pads or of a single old engine in the test of the restore rules.
    EXPECT_GT(m_torva->setChunk(const_cast<char*>(tree), sizeof tree - 1, false), 0);
    ASSERT_TRUE(m_torva->GetModulator(0));
    EXPECT_EQ(m_torva->GetModulator(0)->GetModulationType(), Modulator::kLFO);
    ASSERT_TRUE(m_torva->GetModulator(15));
    EXPECT_EQ(m_torva->GetModulator(15)->GetModulationType(), Modulator::kConstant);
    EXPECT_FALSE(m_torva->GetModulator(1));
    EXPECT_FALSE(m_torva->GetModulator(3)) << "a type that names no type is an empty slot";

    // Stored again: the two slots, each under its own name, and nothing for the others.
    const std::string chunk = Chunk(*m_torva);
    EXPECT_NE(chunk.find("Modulator0"), std::string::npos);
    EXPECT_NE(chunk.find("Modulator15"), std::string::npos);
    // The closing quote is part of the search, so that it matches the complete name Modulator3 and
    // nothing longer.
    EXPECT_EQ(chunk.find("Modulator3\""), std::string::npos);
    EXPECT_EQ(chunk.find("Bogus"), std::string::npos);
}

// Each input must be refused quickly, with the state and the saved flag untouched: half a real
// chunk, a root of another name, random bytes, 300 nested elements that are never closed, an
// unclosed root, and one element with far too many attributes.
TEST_F(WholeState, DamagedInputChangesNothing)
{
    ChangeEverything(*m_torva);
    m_torva->DidSave();
    const std::string before = Chunk(*m_torva);
    std::string random(4096, '\0');
    uint32_t seed = 12345;
    // A simple generator with a fixed start value gives the same bytes on every run. The unsigned
    // arithmetic wraps at 32 bits, and the top eight bits of each result are used.
    for (char& c : random) c = static_cast<char>((seed = seed * 1664525u + 1013904223u) >> 24);
    std::string deep;
    for (int i = 0; i < 300; ++i) deep += "<root>";
    // Tens of thousands of attributes on one element: refused at once, where
    // the parser would hold the host's thread for seconds.
    std::string wide = "<root version=\"3000\"><Engine name=\"Engine0\" version=\"3000\"";
    for (int i = 0; i < 30000; ++i) wide += " P" + std::to_string(i) + "=\"0.5\"";
    wide += "/></root>";
    const std::string cases[] = {before.substr(0, before.size() / 2), "<tree version=\"3000\"/>", random, deep,
                                 "<root version=\"3000\" CurrentEngine=\"1\">", wide};
    for (const std::string& bytes : cases)
    {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(m_torva->setChunk(const_cast<char*>(bytes.data()), static_cast<int32_t>(bytes.size()), false), 0);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000)) << bytes.size();
        EXPECT_EQ(Chunk(*m_torva), before);
        EXPECT_FALSE(m_torva->NeedsSave());
    }
    // A null pointer must be refused whatever size comes with it.
    EXPECT_EQ(m_torva->setChunk(nullptr, 10, false), 0);

    // The cap is set one byte below the size of this chunk, so a tree that is otherwise accepted
    // is refused for its size alone, first as a chunk and then as a preset file.
    VFoundation::VXMLFile::SetMaximumFileSize(before.size() - 1);
    EXPECT_EQ(m_torva->setChunk(const_cast<char*>(before.data()), static_cast<int32_t>(before.size()), false), 0)
        << "over the reader's cap";
    const std::string preset = Folder("presets") + "/Big.torva";
    // The stream is a temporary, so the file is written out and closed at the end of this
    // statement, before the load opens it.
    std::ofstream(preset) << before;
    EXPECT_FALSE(m_torva->Serialize(SString(preset), true, false));
    // The cap is shared by the whole process, so it must be put back for later tests. It also has
    // to happen before the next chunk is taken, because a save over the cap hands out an earlier
    // chunk and the comparison would prove nothing.
    VFoundation::VXMLFile::SetMaximumFileSize(VFoundation::VXMLFile::kDefaultMaximumFileSize);
    EXPECT_EQ(Chunk(*m_torva), before);
}

// A restore builds one engine at a time and lets go of the one it replaces
// before the next: nothing waits on an editor tick to free the old set, so a
// restore never holds two. The state comes back whole.
TEST_F(WholeState, ARestoreLetsGoOfEachReplacedEngineAtOnce)
{
    ChangeEverything(*m_torva);
    const std::string before = Chunk(*m_torva);
    std::vector<VFoundation::VObjectRef<Engine>> replaced;
    // These references keep the old engines alive past the restore, so that their counts can still
    // be read and their addresses can't be reused.
    for (int i = 0; i < Torva::kNumEngines; ++i) replaced.emplace_back(m_torva->GetEngine(i));
    ASSERT_EQ(m_torva->setChunk(const_cast<char*>(before.data()), static_cast<int32_t>(before.size()), false),
              static_cast<int32_t>(before.size()));
    for (int i = 0; i < Torva::kNumEngines; ++i)
    {
        EXPECT_NE(m_torva->GetEngine(i), replaced[i].get()) << i;
        // A count of 1 is the reference in this vector. A message still waiting for the editor, or
        // the model itself, would add another.
        EXPECT_EQ(replaced[i]->RetainCount(), 1) << "engine " << i << " is held only here, by nothing handed on";
    }
    EXPECT_EQ(Chunk(*m_torva), before);
}

// Hundreds of elements of thousands of attributes, up to the reader's size
// cap: refused within a quarter second of processor time, the state untouched.
TEST_F(WholeState, AttributeFloodsUpToTheSizeCapAreRefusedAtOnce)
{
    ChangeEverything(*m_torva);
    m_torva->DidSave();
    const std::string before = Chunk(*m_torva);
    std::string element = "<Engine";
    for (int i = 0; i < 4000; ++i)
    {
        // The names run from a0 to a399, then b0, and so on up to j399, so all 4000 differ. A
        // repeated name is an error in XML by itself and would get the element refused for another
        // reason.
        element += ' ';
        element += static_cast<char>('a' + i / 400);
        element += std::to_string(i % 400);
        element += "=\"\"";
    }
    element += "/>";
    // One element is about 31 KB, so the two floods come to about 6 MB and 59 MB. The check on the
    // size below makes sure that it is not the size cap that refuses them.
    for (const int elements : {200, 1900})
    {
        std::string flood = "<root version=\"3000\">";
        flood.reserve(element.size() * static_cast<size_t>(elements) + 32);
        for (int i = 0; i < elements; ++i) flood += element;
        flood += "</root>";
        ASSERT_LE(flood.size(), VFoundation::VXMLFile::GetMaximumFileSize());
        // Measures the processor time of this thread rather than elapsed time, so other work on
        // the machine does not count. The limit is stretched by the scale for sanitizer builds,
        // which run slower.
        const auto start = TorvaTest::ThreadCpuClock::now();
        EXPECT_EQ(m_torva->setChunk(flood.data(), static_cast<int32_t>(flood.size()), false), 0);
        EXPECT_LT(TorvaTest::ThreadCpuClock::now() - start, std::chrono::milliseconds(250) * TorvaTest::kSanitizerTimeScale) << elements;
        EXPECT_EQ(Chunk(*m_torva), before);
        EXPECT_FALSE(m_torva->NeedsSave());
    }
}

// A large project, past the size cap of ordinary files (some 80 MB): 24
// patterns of 16 tracks of 256 steps, all on and with two graphs set, on
// every engine, round-trips through the host chunk.
TEST_F(WholeState, ALargeProjectRoundTripsThroughTheChunkByteForByte)
{
    ChangeEverything(*m_torva);
    // That is 8 * 24 * 16 * 256 = 786432 steps. The volume follows the step, from 0.25 to 0.505,
    // and the pan follows the track, from 0.75 down to 0.735, so steps or tracks that changed
    // places would show in the bytes.
    for (int e = 0; e < Torva::kNumEngines; ++e)
        for (int p = 0; p < 24; ++p)
        {
            m_torva->GetPattern(e, p)->AllocateAllTracks(256);
            for (int t = 0; t < 16; ++t)
                for (unsigned s = 0; s < 256; ++s)
                {
                    Step* step = m_torva->GetTrackPtr(e, p, t)->GetStep(s);
                    step->SetStepOn();
                    step->SetGraphStatus(Step::Volume, 0.25f + 0.001f * static_cast<float>(s));
                    step->SetGraphStatus(Step::Pan, 0.75f - 0.001f * static_cast<float>(t));
                }
        }
    const std::string first = Chunk(*m_torva);
    // Makes sure that the state really is larger than the cap for ordinary files; otherwise the
    // round trip would say nothing about large projects.
    ASSERT_GT(first.size(), VFoundation::VXMLFile::kDefaultMaximumFileSize);
    TorvaTest::VST2TestHost other;
    Torva* restored = Adopt(other);
    ASSERT_EQ(restored->setChunk(const_cast<char*>(first.data()), static_cast<int32_t>(first.size()), false),
              static_cast<int32_t>(first.size()));
    // Compared inside EXPECT_TRUE on purpose: EXPECT_EQ would print both huge texts on a failure.
    EXPECT_TRUE(Chunk(*restored) == first);
    // Looks at the very last engine, pattern, track and step, which a restore that stopped early
    // would miss.
    const Track* track = restored->GetTrackPtr(7, 23, 15);
    ASSERT_NE(track, nullptr);
    EXPECT_TRUE(track->GetStep(255)->IsStepOn());
    other.Close();
}

// A state a load would refuse never reaches the host as an empty chunk: the
// host keeps the last whole chunk, or failing that the state without its step
// patterns, and the editor is told.
TEST_F(WholeState, AStateTooLargeForTheReaderIsNeverAnEmptyChunk)
{
    ChangeEverything(*m_torva);
    // Fills four patterns with steps so that the patterns make up most of the chunk. The cap can
    // then be placed between the size with them and the size without them.
    for (int p = 0; p < 4; ++p)
    {
        m_torva->GetPattern(0, p)->AllocateAllTracks(64);
        for (int t = 0; t < 16; ++t)
            for (unsigned s = 0; s < 64; ++s)
            {
                Step* step = m_torva->GetTrackPtr(0, p, t)->GetStep(s);
                step->SetStepOn();
                step->SetGraphStatus(Step::Volume, 0.25f);
            }
    }
    const std::string whole = Chunk(*m_torva);
    SerializationNode node;
    ASSERT_TRUE(VFoundation::VXMLFile::LoadFromText(whole.data(), whole.size(), node));
    for (size_t i = 0; i < node.GetChildCount(); ++i)
    {
        SerializationNode* engine = node.GetChildAtIndex(i);
        if (!engine || engine->GetClassName() != SString("Engine")) continue;
        // Runs backwards because erasing a child moves the later ones down by one; going forwards
        // would skip the child after each erased one. The unsigned index is tested before it is
        // reduced, so the loop ends after index 0.
        for (size_t j = engine->GetChildCount(); j-- > 0;)
            if (engine->GetChildAtIndex(j) && engine->GetChildAtIndex(j)->GetClassName() == SString("StepPattern"))
                engine->children.erase(engine->children.begin() + static_cast<std::ptrdiff_t>(j));
    }
    std::string withoutPatterns;
    ASSERT_TRUE(VFoundation::VXMLFile::SaveToText(node, withoutPatterns));
    // With the patterns making up more than half of the chunk, a cap just above the smaller size
    // is certain to refuse the whole state.
    ASSERT_LT(withoutPatterns.size() * 2, whole.size());

    // Over the cap after a whole chunk: the host keeps that one.
    VFoundation::VXMLFile::SetMaximumFileSize(withoutPatterns.size() + 16);
    // The new name makes the present state differ from the last whole chunk, so the two can be
    // told apart. It is four characters longer than "Changed 1", which the 16 spare bytes in the
    // cap allow for.
    m_torva->GetEngine(1)->SetName(VFoundation::VFixedString<64>("Renamed later"));
    EXPECT_EQ(Chunk(*m_torva), whole);

    // After a damaged chunk there is no whole one: the state without its
    // patterns, which a load takes back.
    const std::string damaged = "<root version=\"3000\">";
    // The refused load changes nothing in the model, but it makes the instance forget its last
    // whole chunk. The next save therefore has to fall back to the reduced state, which carries
    // the later name.
    EXPECT_EQ(m_torva->setChunk(const_cast<char*>(damaged.data()), static_cast<int32_t>(damaged.size()), false), 0);
    const std::string kept = Chunk(*m_torva);
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(kept.find("StepPattern"), std::string::npos);
    EXPECT_NE(kept.find("Renamed later"), std::string::npos);
    VFoundation::VXMLFile::SetMaximumFileSize(VFoundation::VXMLFile::kDefaultMaximumFileSize);
    TorvaTest::VST2TestHost other;
    Torva* restored = Adopt(other);
    // The reduced chunk must be a state that a new instance accepts, not merely some text that is
    // not empty.
    ASSERT_EQ(restored->setChunk(const_cast<char*>(kept.data()), static_cast<int32_t>(kept.size()), false),
              static_cast<int32_t>(kept.size()));
    EXPECT_STREQ(restored->GetEngine(1)->GetName().CString(), "Renamed later");
    other.Close();
}

// One thread processes blocks while this one restores two states in turn. A block may be fully
// silent or fully processed but nothing in between, and the engines must never be seen half from
// one state and half from the other.
TEST_F(WholeState, ARestoreBesideTheAudioThreadIsSilentAndWhole)
{
    // Two states told apart by every engine's name.
    std::string chunks[2];
    for (int s = 0; s < 2; ++s)
    {
        for (int i = 0; i < Torva::kNumEngines; ++i)
            m_torva->GetEngine(i)->SetName(VFoundation::VFixedString<64>(s ? "B" : "A"));
        // A new modulator is put in for both states, so each restore has a modulator to replace as
        // well as the engines.
        m_torva->SetModulator(4, Modulator::AllocateModulator(Modulator::kConstant));
        chunks[s] = Chunk(*m_torva);
    }
    // Gives processed blocks a constant signal, so a silent output means that the block was
    // skipped during a restore.
    m_probe.SetTestOutput(0, 0.25f);
    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0}, silent{0}, torn{0}, halfSilent{0};
    std::thread audio([&] {
        TorvaTest::ScopedRealtimeCheck check("blocks beside a restore");
        while (!stop.load())
        {
            Block(256);
            ++blocks;
            const bool quiet = m_host.OutputsAreSilent(Torva::kNumOutputs, 256);
            silent += quiet ? 1 : 0;
            // Counts blocks that carry sound somewhere but start with a zero, which would mean
            // that the signal began in the middle of the block.
            halfSilent += !quiet && m_host.Output(0)[0] == 0.0f ? 1 : 0;
            // With the lock taken as a block takes it, the model is whole.
            if (m_torva->TryLockSynth())
            {
                const char first = m_torva->GetEngine(0)->GetName().CString()[0];
                // Engine 0 gives the expected letter, and any other engine with a different one
                // means that the model was seen half replaced. Blocks where the lock is not free
                // are not checked.
                for (int i = 1; i < Torva::kNumEngines; ++i)
                    torn += m_torva->GetEngine(i)->GetName().CString()[0] != first ? 1 : 0;
                m_torva->UnlockSynth();
            }
        }
    });
    // The rounds alternate between the states, and the last one, round 39, loads the second. That
    // is why engine 5 must be named "B" at the end.
    for (int round = 0; round < 40; ++round)
    {
        const std::string& chunk = chunks[round % 2];
        ASSERT_EQ(m_torva->setChunk(const_cast<char*>(chunk.data()), static_cast<int32_t>(chunk.size()), false),
                  static_cast<int32_t>(chunk.size()));
        // The replaced engines and modulators are freed here, on the editor side.
        std::lock_guard<std::recursive_mutex> lock(m_torva->EditorMutex());
        m_torva->GetMessagePort()->ProcessEditorMessages();
    }
    stop = true;
    audio.join();
    EXPECT_GT(blocks.load(), 0);
    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(halfSilent.load(), 0);
    EXPECT_GT(silent.load(), 0) << "blocks ran while a restore held the model";
    EXPECT_EQ(std::string(m_torva->GetEngine(5)->GetName().CString()), "B");
    EXPECT_FALSE(m_torva->IsSynthThreadLocked());
}

// A host saves while it plays (undo points, autosave): a save only reads the
// model the voices read, so TSan finds nothing and the blocks stay clean.
TEST_F(WholeState, ChunksTakenWhileNotesPlayLeaveTheModelAlone)
{
    // The audio library is set up before the sample is made and loaded. The layer is in place on
    // pad 0 of engine 0 before the audio thread starts, so the saves are the only thing that runs
    // beside it.
    VAudio::InitializeLibrary();
    const std::string sample = LayerTest::MakeSine("Played Kick.wav", "0.2");
    {
        std::lock_guard<std::recursive_mutex> lock(m_torva->EditorMutex());
        ILayerSerializationDelegate* delegate = m_torva;
        auto file = delegate->GetAudioFileManager()->LoadSample(SString(sample), true, false);
        ASSERT_TRUE(file);
        VFoundation::VObjectRef<Layer> layer = VFoundation::MakeRef<Layer>(0, 0, 0, delegate, m_torva->GetSongInfo()),
                                       out;
        layer->SetAudioFile(file, true);
        m_torva->GetEngine(0)->GetPad(0)->SwapLayer(0, layer, out);
    }
    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::thread audio([&] {
        TorvaTest::ScopedRealtimeCheck check("blocks beside the saves");
        while (!stop.load())
        {
            m_host.ClearEvents();
            // Every fourth block starts a note. The velocity is 1 plus a remainder of 0 to 126, so
            // it stays within 1 .. 127; a note-on with velocity 0 would count as a note-off in
            // MIDI.
            if (blocks.fetch_add(1) % 4 == 0) m_host.AddMidiEvent(0, 0x90, 36, 1 + blocks.load() % 127);
            m_host.SendEvents();
            Block(256);
        }
    });
    const std::string first = Chunk(*m_torva);
    // Playing must not leak into the saved state, so all the chunks have to equal the first, which
    // was itself taken while the audio thread was running.
    for (int i = 0; i < 100; ++i) ASSERT_EQ(Chunk(*m_torva), first) << "round " << i;
    stop = true;
    audio.join();
    EXPECT_GT(blocks.load(), 0);
}

// Each instance saves and restores itself a thousand times, first two in one process and then one
// in each of two processes. The macro name tells whose state it is, so anything shared between
// them would show up as the wrong name.
TEST_F(WholeState, ManyInstancesAndProcessesKeepTheirOwnState)
{
    constexpr int kRounds = 1000;
    TorvaTest::VST2TestHost second;
    Torva* other = Adopt(second);
    m_torva->SetMacroName(0, SString("First"));
    other->SetMacroName(0, SString("Second"));
    // Used for the threads and for the child processes. A round counts as wrong when the load is
    // refused or when the instance's name is no longer its own.
    const auto run = [](TorvaTest::VST2TestHost& host, Torva& torva, const char* name, std::atomic<int>& wrong) {
        for (int i = 0; i < kRounds; ++i)
        {
            const std::vector<unsigned char> chunk = host.GetChunk(false);
            if (host.SetChunk(chunk, false) != static_cast<intptr_t>(chunk.size()) ||
                torva.GetMacroName(0).StdString() != name)
                ++wrong;
            // The replaced engines are freed on the editor side, as its tick would.
            std::lock_guard<std::recursive_mutex> lock(torva.EditorMutex());
            torva.GetMessagePort()->ProcessEditorMessages();
        }
    };
    std::atomic<int> wrong{0};
    std::thread a([&] { run(m_host, *m_torva, "First", wrong); });
    std::thread b([&] { run(second, *other, "Second", wrong); });
    a.join();
    b.join();
    EXPECT_EQ(wrong.load(), 0);
    second.Close();

    // Two processes at the same moment, each with its own state.
    pid_t children[2];
    for (int p = 0; p < 2; ++p)
    {
        // Both threads have been joined by now, which matters because fork copies only the calling
        // thread. Each child works on its own copy of m_torva, so the name it sets does not reach
        // the parent or the other child.
        children[p] = fork();
        ASSERT_GE(children[p], 0);
        if (children[p] == 0)
        {
            const std::string name = "Process " + std::to_string(p);
            m_torva->SetMacroName(0, SString(name));
            std::atomic<int> failures{0};
            run(m_host, *m_torva, name.c_str(), failures);
            // Leaves the child at once with its result as the exit code. A normal return would
            // carry on with the rest of the tests and their teardown in a second process.
            _exit(failures.load() == 0 ? 0 : 1);
        }
    }
    for (pid_t child : children)
    {
        int status = -1;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // WIFEXITED is false when a signal ended the child, so a crash fails the test as well as
        // an exit code of 1.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
}

// A state saved at the default preset path must be there in a new instance without any load call.
// That instance must count as saved, and the host must be told so exactly once.
TEST_F(WholeState, TheDefaultPresetIsRestoredAtConstruction)
{
    ChangeEverything(*m_torva);
    const std::string path = Paths::GetDefaultPresetPath().StdString();
    fs::create_directories(fs::path(path).parent_path());
    m_torva->GetBindingMap()->SetLocked(true);
    ASSERT_TRUE(m_torva->Serialize(SString(path), false, false));
    // The first instance's own save notice goes out now: the idle calls below
    // tick it too, and the test host keeps the calls of the newest host.
    {
        std::lock_guard<std::recursive_mutex> lock(m_torva->EditorMutex());
        m_torva->DidSave();
    }
    m_host.Dispatch(effEditIdle);

    TorvaTest::VST2TestHost fresh;
    // Unlike in Adopt, no editor window is opened here. The name and the engine index checked next
    // can therefore only come from the constructor.
    fresh.Adopt(ISynthInfo::Get()->NewSynth(TorvaTest::VST2TestHost::Callback())->getAeffect());
    auto* torva = static_cast<Torva*>(static_cast<AudioEffectX*>(fresh.Effect()->object));
    EXPECT_EQ(torva->GetMacroName(1).StdString(), "Snares");
    EXPECT_EQ(torva->GetCurrentEngineIndex(), 3);
    // The editor's own thread runs the first tick; the record is read under its mutex.
    const auto count = [&](const char (&code)[5]) {
        std::lock_guard<std::recursive_mutex> lock(torva->EditorMutex());
        int n = 0;
        for (int i = 0; i < fresh.CallCount(); ++i)
        {
            const TorvaTest::HostCall& call = fresh.CallAt(i);
            n += call.opcode == audioMasterVendorSpecific && call.index == Torva::kVendorIndex &&
                 call.value == SynthBase::FourCC(code);
        }
        return n;
    };
    // The fixture's window is open, so the host's idle calls drive the one
    // tick of the process, as a host idles the editors it shows.
    for (int wait = 0; wait < 500 && count("pnsv") == 0; ++wait)
    {
        m_host.Dispatch(effEditIdle);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(count("pnsv"), 1) << "the first tick tells the host: saved";
    EXPECT_EQ(count("pwsv"), 0);
    {
        std::lock_guard<std::recursive_mutex> lock(torva->EditorMutex());
        EXPECT_FALSE(torva->NeedsSave()) << "no unsaved changes";
    }
    fresh.Close();
}
