// Content files: what each file holds, the kit load with locked pads,
// progress and abort, stored outputs, the pattern road by extension, and
// damaged files that change nothing.
#include "TorvaTestSupport.h"

#include "AudioOutputs.h"
#include "BindingMap.h"
#include "Engine.h"
#include "OptionKeys.h"
#include "Options.h"
#include "Pad.h"
#include "SerializationNode.h"
#include "StepPattern.h"
#include "ToolRunner.h"
#include "VXMLFile.h"

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>

using VFoundation::SerializationNode;
using VFoundation::SString;
namespace fs = std::filesystem;

namespace {

class ContentFiles : public TorvaTest::InstrumentTest
{
protected:
    void SetUp() override
    {
        InstrumentTest::SetUp();
        m_torva = MakeInstrument();
        m_folder = (fs::path(std::getenv("HOME")) / "content").string();
        fs::create_directories(m_folder);
        for (unsigned i = 0; i < Engine::kNumberOfPads; ++i)
            Pad0(i).SetName(VFoundation::VFixedString<64>(("Saved " + std::to_string(i)).c_str()));
    }
    std::string At(const char* name) const { return m_folder + "/" + name; }
    Pad& Pad0(unsigned i) { return *m_torva->GetEngine(0)->GetPadPtr(i); }
    static std::string Name(const Pad& pad) { return pad.GetName().CString(); }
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
    ASSERT_TRUE(m_torva->SerializeBindingMap(SString(At("M.torvabinding")), false));
    EXPECT_EQ(Children(At("E.torvaengine")), std::vector<std::string>{"Engine/Engine"});
    EXPECT_EQ(Children(At("K.torvakit")), Numbered("Pad", "Pad", 64));
    EXPECT_EQ(Children(At("P.torvapad")), std::vector<std::string>{"Pad/Pad"});
    EXPECT_EQ(Children(At("B.torvabank")), Numbered("StepPattern", "StepPattern", 24));
    EXPECT_EQ(Children(At("S.torvapattern")), std::vector<std::string>{"StepPattern/StepPattern"});
    EXPECT_EQ(Children(At("M.torvabinding")), std::vector<std::string>{"BindingMap/BindingMap"});
    EXPECT_TRUE(m_torva->SerializeBindingMap(SString(At("M.torvabinding")), true));
    EXPECT_FALSE(m_torva->SerializeBindingMap(SString(At("missing.torvabinding")), true));
    EXPECT_FALSE(m_torva->SerializeCurrentEngine(SString(m_folder + "/no/such/folder/E.torvaengine")));
}

TEST_F(ContentFiles, KitLoadsKeepLockedPadsAndNameTheKit)
{
    ASSERT_TRUE(m_torva->SerializeCurrentKit(SString(At("Funk Kit.torvakit"))));
    Engine& target = *m_torva->GetEngine(1);
    target.SetKitName(VFoundation::VFixedString<64>("Old"));
    target.GetPadPtr(3)->Lock();
    target.GetPadPtr(7)->Lock();
    std::atomic<float> progress{0.37f};
    const std::atomic<bool> abort{false};
    ASSERT_TRUE(m_torva->SerializeKitFileToEngine(SString(At("Funk Kit.torvakit")), target, progress, abort));
    for (unsigned i = 0; i < Engine::kNumberOfPads; ++i)
        EXPECT_EQ(Name(*target.GetPadPtr(i)) == Name(Pad0(i)), i != 3 && i != 7) << i;
    EXPECT_NEAR(progress.load(), 1.0f, 62 * 1e-6f) << "62 equal steps";
    EXPECT_EQ(std::string(target.GetKitName().CString()), "Funk Kit");

    // Every pad locked: nothing restored, progress full, the kit renamed.
    Engine& locked = *m_torva->GetEngine(2);
    for (unsigned i = 0; i < Engine::kNumberOfPads; ++i) locked.GetPadPtr(i)->Lock();
    progress = 0.0f;
    ASSERT_TRUE(m_torva->SerializeKitFileToEngine(SString(At("Funk Kit.torvakit")), locked, progress, abort));
    EXPECT_FLOAT_EQ(progress.load(), 1.0f);
    EXPECT_NE(Name(*locked.GetPadPtr(0)), Name(Pad0(0)));
    EXPECT_EQ(std::string(locked.GetKitName().CString()), "Funk Kit");

    // Aborted: true, and the kit keeps its name.
    Engine& aborted = *m_torva->GetEngine(3);
    aborted.SetKitName(VFoundation::VFixedString<64>("Keep"));
    const std::atomic<bool> stop{true};
    ASSERT_TRUE(m_torva->SerializeKitFileToEngine(SString(At("Funk Kit.torvakit")), aborted, progress, stop));
    EXPECT_EQ(std::string(aborted.GetKitName().CString()), "Keep");

    // A long file name is cut to what the kit name holds.
    const std::string longName(80, 'k');
    ASSERT_TRUE(m_torva->SerializeCurrentKit(SString(At((longName + ".torvakit").c_str()))));
    ASSERT_TRUE(m_torva->SerializeKitFileToEngine(SString(At((longName + ".torvakit").c_str())), aborted, progress, abort));
    EXPECT_EQ(std::string(aborted.GetKitName().CString()), longName.substr(0, 63));
}

TEST_F(ContentFiles, EngineAndPadLoadsApplyStoredOutputsAsTheOptionSays)
{
    const auto sub3 = static_cast<AudioOutputs::EAudioOutputs>(AudioOutputs::kSubOutput1 + 2);
    m_torva->GetEngine(0)->SetOutputLocation(sub3);
    Pad0(m_torva->GetCurrentPadOfCurrentEngineIndex()).SetOutputLocation(sub3);
    ASSERT_TRUE(m_torva->SerializeCurrentEngine(SString(At("E.torvaengine"))));
    ASSERT_TRUE(m_torva->SerializeCurrentPad(SString(At("P.torvapad"))));
    for (bool option : {false, true})
    {
        SCOPED_TRACE(option);
        Options::WriteBoolean(SString(OptionKeys::kOptionKeyAllocatorRestoreOutputsOnLoad), option);
        Engine& engine = *m_torva->GetEngine(4);
        engine.SetOutputLocation(AudioOutputs::kMaster);
        ASSERT_TRUE(m_torva->SerializeEngineFiletoEngine(SString(At("E.torvaengine")), engine));
        EXPECT_EQ(engine.GetOutputLocation(), option ? sub3 : AudioOutputs::kMaster);
        Pad& pad = *engine.GetPadPtr(9);
        pad.SetOutputLocation(AudioOutputs::kMaster);
        ASSERT_TRUE(m_torva->SerializePadFileToPad(SString(At("P.torvapad")), pad));
        EXPECT_EQ(pad.GetOutputLocation(), option ? sub3 : AudioOutputs::kMaster);
    }
}

TEST_F(ContentFiles, ThePatternRoadGoesByTheExactExtension)
{
    ASSERT_TRUE(m_torva->SerializeCurrentPattern(SString(At("Groove.mid"))));
    ASSERT_TRUE(m_torva->SerializeCurrentPattern(SString(At("Groove.MID"))));
    const std::vector<uint8_t> midi = TestTools::ReadBytes(At("Groove.mid"));
    ASSERT_GE(midi.size(), 4u);
    EXPECT_EQ(std::string(midi.begin(), midi.begin() + 4), "MThd");
    EXPECT_EQ(Children(At("Groove.MID")), std::vector<std::string>{"StepPattern/StepPattern"});
    EXPECT_FALSE(m_torva->SerializePatternAsMIDI(SString(At("X.mid")), 8, 0));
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
        std::ofstream(At("Bad.torvakit"), std::ios::binary | std::ios::trunc) << c.text;
        std::atomic<float> progress{0.5f};
        const std::atomic<bool> abort{false};
        EXPECT_FALSE(m_torva->SerializeKitFileToEngine(SString(At("Bad.torvakit")), target, progress, abort));
        EXPECT_FALSE(m_torva->SerializeEngineFiletoEngine(SString(At("Bad.torvakit")), target));
        EXPECT_FALSE(m_torva->SerializePadFileToPad(SString(At("Bad.torvakit")), *target.GetPadPtr(0)));
        EXPECT_FLOAT_EQ(progress.load(), 0.5f);
        EXPECT_EQ(std::string(target.GetKitName().CString()), "Mine");
        EXPECT_NE(Name(*target.GetPadPtr(0)), Name(Pad0(0)));
    }
}
