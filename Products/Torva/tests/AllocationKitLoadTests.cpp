// Engine, kit and pad files and the older product's kits loaded into the
// playing instrument: what survives of the engine they land on (locks,
// patterns, settings, routing), their undo entries and usage hits, a kit
// load cut short by the next one, and the failures that post nothing.
#include "AllocationTestSupport.h"

#include "AnalyticsHitRecorder.h"
#include "AudioOutputs.h"
#include "Engine.h"
#include "KitTestSupport.h"
#include "OptionKeys.h"
#include "Options.h"
#include "ScriptedDialogs.h"
#include "StepPattern.h"

#include <fstream>
#include <regex>
#include <set>

namespace AllocTest {
namespace {

using Out = AudioOutputs::EAudioOutputs;
using VFoundation::VFixedString;

constexpr Out Sub(int n) { return static_cast<Out>(AudioOutputs::kSubOutput1 + n - 1); }

// Where a route is: pad -1 the engine itself, layer -1 the pad.
struct Route
{
    int pad, layer;
    Out where;
};

// The engine the loads land on: pads "Mine n" playing Snare, pad 2 locked,
// layer 0 of pad 3 locked, routing on the engine, pads and layers, two named
// patterns (6 locked) and settings of its own.
constexpr int kTarget = 1;
const Route kRoutes[] = {{-1, -1, Sub(2)}, {1, -1, Sub(1)}, {3, 0, Sub(3)}, {4, 0, Sub(4)}, {5, 1, Sub(5)}};

// Through the kit model's restore hook: the first pad restore of a load
// waits until the test lets it go.
std::atomic<int> g_restores{0};
std::atomic<bool> g_release{false};

void HoldFirstRestore(Pad&)
{
    if (g_restores.fetch_add(1) != 0) return;
    while (!g_release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

class KitLoads : public HubTest
{
protected:
    // Stored routing must not win, or no routing could survive a load.
    void BeforeInstrument() override
    {
        Options::WriteBoolean(SString(OptionKeys::kOptionKeyAllocatorRestoreOutputsOnLoad), false);
    }
    void SetUp() override
    {
        HubTest::SetUp();
        if (IsSkipped()) return;
        m_kick = Loaded(Sound("Kick.wav", 600, "Samples"));
        m_snare = Loaded(Sound("Snare.wav", 700, "Samples"));
        m_folder = TestTools::TempPath("Content");
        std::filesystem::create_directories(m_folder);
    }
    void TearDown() override
    {
        Pad::SetRestoreHookForTesting(nullptr);
        HubTest::TearDown();
    }

    // A layer playing the file, made as the loaders make layers. Before the audio runs.
    void Place(int e, int p, int l, const VObjectRef<AudioFile>& file)
    {
        auto layer = VFoundation::MakeRef<Layer>(e, p, l, m_torva, m_torva->GetSongInfo());
        layer->SetAudioFile(file, true);
        VObjectRef<Layer> out;
        PadAt(e, p).SwapLayer(static_cast<unsigned>(l), layer, out);
    }
    std::string At(const std::string& name) const { return m_folder + "/" + name; }
    Engine& EngineAt(int e) { return *m_torva->GetEngine(e); }

    // Engine 0 as the files hold it: pads "<prefix> n" playing Kick on
    // layers 0 and 1, pattern 4 named, a tempo multiplier of 2.
    void FillSource(const std::string& prefix)
    {
        for (int p = 0; p < 8; ++p)
        {
            PadAt(0, p).SetName(VFixedString<64>((prefix + " " + std::to_string(p)).c_str()));
            for (int l = 0; l < 2; ++l) Place(0, p, l, m_kick);
        }
        EngineAt(0).GetPatternPtr(4)->SetNameOfPattern(VFixedString<64>((prefix + " pattern").c_str()));
        EngineAt(0).SetTempoNumerator(2);
    }
    // Kit, engine and pad files of engine 0 (its pad 0), named <stem>.
    void SaveSource(const std::string& stem)
    {
        ASSERT_TRUE(m_torva->SerializeCurrentKit(SString(At(stem + ".torvakit"))));
        ASSERT_TRUE(m_torva->SerializeCurrentEngine(SString(At(stem + ".torvaengine"))));
        ASSERT_TRUE(m_torva->SerializeCurrentPad(SString(At(stem + ".torvapad"))));
    }
    void FillTarget()
    {
        for (int p = 0; p < 8; ++p)
        {
            PadAt(kTarget, p).SetName(VFixedString<64>(("Mine " + std::to_string(p)).c_str()));
            Place(kTarget, p, 0, m_snare);
        }
        Place(kTarget, 5, 1, m_snare);
        PadAt(kTarget, 2).Lock();
        m_torva->GetLayerPtr(kTarget, 3, 0)->SetLayerParameter(Layer::Pan, 0.3f, Defines::QuellixSources(0));
        m_torva->GetLayerPtr(kTarget, 3, 0)->Lock();
        for (const Route& route : kRoutes) Routed(kTarget, route.pad, route.layer).SetOutputLocation(route.where);
        Engine& engine = EngineAt(kTarget);
        engine.GetPatternPtr(4)->SetNameOfPattern(VFixedString<64>("Mine pattern"));
        engine.GetPatternPtr(6)->SetNameOfPattern(VFixedString<64>("Locked pattern"));
        engine.GetPatternPtr(6)->Lock();
        engine.SetTempoNumerator(3);
        engine.SetSwingTemplateDepth(0.4f);
    }
    AudioOutputObject& Routed(int e, int pad, int layer)
    {
        if (pad < 0) return EngineAt(e);
        if (layer < 0) return PadAt(e, pad);
        return *m_torva->GetLayerPtr(e, pad, layer);
    }
    void ExpectRouting(const char* what)
    {
        for (const Route& route : kRoutes)
            EXPECT_EQ(Routed(kTarget, route.pad, route.layer).GetOutputLocation(), route.where)
                << what << ": pad " << route.pad << " layer " << route.layer;
    }
    // Locked pad 2 and locked layer 0 of pad 3 as FillTarget made them.
    void ExpectLocksKept(const char* what)
    {
        EXPECT_EQ(PadName(kTarget, 2), "Mine 2") << what;
        EXPECT_TRUE(PadAt(kTarget, 2).IsObjectLocked()) << what;
        EXPECT_EQ(m_torva->GetLayerPtr(kTarget, 2, 0)->GetAudioFilePtr(), m_snare.get()) << what;
        EXPECT_FALSE(m_torva->GetLayerPtr(kTarget, 2, 1) && m_torva->GetLayerPtr(kTarget, 2, 1)->GetAudioFilePtr())
            << what << ": the file's second layer stays out";
        const Layer& layer = *m_torva->GetLayerPtr(kTarget, 3, 0);
        EXPECT_EQ(layer.GetAudioFilePtr(), m_snare.get()) << what;
        EXPECT_TRUE(layer.IsObjectLocked()) << what;
        EXPECT_FLOAT_EQ(layer.GetLayerParameter(Layer::Pan, Defines::QuellixSources(0)), 0.3f) << what;
    }
    std::string PatternName(int e, int slot) { return EngineAt(e).GetPatternPtr(slot)->GetNameOfPattern().CString(); }
    // The usage hits of content loads, by label.
    static std::vector<std::string> OpenHits()
    {
        std::vector<std::string> labels;
        for (const TorvaTest::RecordedHit& hit : TorvaTest::RecordedHits())
        {
            if (hit.category != "data.open") continue;
            EXPECT_EQ(hit.value, -1) << hit.label;
            labels.push_back(hit.label);
        }
        return labels;
    }
    std::vector<std::string> Alerts() const
    {
        std::vector<std::string> texts;
        for (const auto& call : m_dialogs.Calls(VCtrl::ScriptedDialogs::Kind::Alert)) texts.push_back(call.text);
        return texts;
    }
    std::string EngineXml(int e)
    {
        auto root = KitTest::Store(EngineAt(e), "Engine");
        return KitTest::XmlText(*root, TestTools::TempPath("Engine.xml"));
    }
    // Only the hub ticks until the audio side has handled `count` messages
    // of the type: the instrument's editor tick clears the meters through
    // the engine slots, unguarded against the audio side's engine swap.
    bool HubTicksUntil(uint32_t type, int count)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (m_torva->Count(type) < count)
        {
            if (std::chrono::steady_clock::now() > end) return false;
            Hub().ATC_Tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // Runs the load with the audio block playing and stops the block so
    // the test reads a still model.
    void LoadAndSettle(const std::function<void()>& load, uint32_t posted)
    {
        const int before = m_torva->Count(posted);
        StartAudio();
        load();
        ASSERT_TRUE(HubTicksUntil(posted, before + 1));
        ASSERT_TRUE(Settle());
        StopAudio();
        Tick();
    }
    // An older-format kit whose pads 2, 3 and 4 play Kick.
    std::string WriteVexoKit(const std::string& name)
    {
        std::string body;
        for (int p = 2; p <= 4; ++p)
            body += "  <CPad name=\"Pad" + std::to_string(p) + "\">\n    <CLayer name=\"Layer0\" Path=\"" +
                    m_kick->GetPath().StdString() + "\" StartSample=\"0\" EndSample=\"600\" />\n  </CPad>\n";
        const std::string path = At(name);
        std::ofstream(path) << "<?xml version=\"1.0\" ?>\n<root>\n<CEngine name=\"Engine\" Numerator=\"1\">\n" << body
                            << "</CEngine>\n</root>\n";
        return path;
    }

    VObjectRef<AudioFile> m_kick;
    VObjectRef<AudioFile> m_snare;
    std::string m_folder;
    VCtrl::ScriptedDialogs m_dialogs;
};

TEST_F(KitLoads, KitAndEngineLoadsKeepLocksAndRoutingAndTheKitKeepsPatternsAndSettings)
{
    FillSource("File");
    SaveSource("Saved");
    FillTarget();
    TorvaTest::ClearRecordedHits();

    LoadAndSettle([&] { Hub().DoLoadFile(VString(At("Saved.torvakit").c_str()), kTarget, -1, -1, -1, false, true,
                                         false, false); },
                  MT::e_loadKit);
    EXPECT_EQ(PadName(kTarget, 0), "File 0");
    EXPECT_EQ(m_torva->GetLayerPtr(kTarget, 4, 1)->GetAudioFilePtr(), m_kick.get());
    EXPECT_EQ(PadName(kTarget, 3), "File 3") << "an unlocked pad with a locked layer still loads";
    EXPECT_EQ(m_torva->GetLayerPtr(kTarget, 3, 1)->GetAudioFilePtr(), m_kick.get());
    ExpectLocksKept("kit");
    ExpectRouting("kit");
    EXPECT_EQ(PatternName(kTarget, 4), "Mine pattern");
    EXPECT_EQ(EngineAt(kTarget).GetTempoNumerator(), 3u);
    EXPECT_FLOAT_EQ(EngineAt(kTarget).GetSwingTemplateDepth(), 0.4f);
    EXPECT_STREQ(EngineAt(kTarget).GetKitName().CString(), "Saved");
    EXPECT_EQ(NewestUndo(), std::make_pair(std::string("Loaded Kit (Saved)"), std::string("Engine")));
    EXPECT_EQ(OpenHits(), std::vector<std::string>{"kit"});
    EXPECT_TRUE(SawComplete());

    TorvaTest::ClearRecordedHits();
    m_editor.notices.clear();
    LoadAndSettle([&] { Hub().DoLoadFile(VString(At("Saved.torvaengine").c_str()), kTarget, -1, -1, -1, false, true,
                                         false, false); },
                  MT::e_loadEngine);
    EXPECT_EQ(PadName(kTarget, 5), "File 5");
    ExpectLocksKept("engine");
    ExpectRouting("engine");
    EXPECT_EQ(PatternName(kTarget, 4), "File pattern") << "an engine file brings its patterns";
    EXPECT_EQ(PatternName(kTarget, 6), "Locked pattern");
    EXPECT_TRUE(EngineAt(kTarget).GetPatternPtr(6)->IsObjectLocked());
    EXPECT_EQ(EngineAt(kTarget).GetTempoNumerator(), 2u);
    EXPECT_EQ(NewestUndo(), std::make_pair(std::string("Loaded Engine (Saved)"), std::string("Engine")));
    EXPECT_EQ(UndoSteps(), 2);
    EXPECT_EQ(OpenHits(), std::vector<std::string>{"engine"});
    EXPECT_TRUE(SawComplete());
    EXPECT_TRUE(Alerts().empty());
}

TEST_F(KitLoads, APadLoadReplacesALockedPadAndKeepsItsRouting)
{
    FillSource("File");
    SaveSource("Snare Pad");
    FillTarget();
    TorvaTest::ClearRecordedHits();
    const Pad* before = &PadAt(kTarget, 3);

    LoadAndSettle([&] { Hub().DoLoadFile(VString(At("Snare Pad.torvapad").c_str()), kTarget, 3, -1, -1, false, true,
                                         false, false); },
                  MT::e_setPad);
    const Pad& pad = PadAt(kTarget, 3);
    EXPECT_NE(&pad, before);
    EXPECT_EQ(PadName(kTarget, 3), "File 0");
    EXPECT_FALSE(pad.GetLayerPtr(0)->IsObjectLocked()) << "the pad load does not look at locks";
    EXPECT_EQ(pad.GetLayerPtr(0)->GetAudioFilePtr(), m_kick.get());
    EXPECT_EQ(pad.GetLayerPtr(1)->GetAudioFilePtr(), m_kick.get());
    EXPECT_EQ(pad.GetLayerPtr(0)->GetOutputLocation(), Sub(3));

    // Onto the locked pad: replaced too.
    LoadAndSettle([&] { Hub().DoLoadPadOnPath(VString(At("Snare Pad.torvapad").c_str()), kTarget, 2); },
                  MT::e_setPad);
    EXPECT_EQ(PadName(kTarget, 2), "File 0");
    EXPECT_FALSE(PadAt(kTarget, 2).IsObjectLocked());
    EXPECT_EQ(PadAt(kTarget, 2).GetLayerPtr(0)->GetAudioFilePtr(), m_kick.get());
    ExpectRouting("pad");
    EXPECT_EQ(NewestUndo(), std::make_pair(std::string("Loaded Pad (Snare Pad)"), std::string("Pad")));
    EXPECT_EQ(OpenHits(), (std::vector<std::string>{"pad", "pad"}));
    EXPECT_TRUE(Alerts().empty());
}

TEST_F(KitLoads, UndoAfterAKitLoadBringsTheEngineBackAsItWas)
{
    FillSource("File");
    SaveSource("Saved");
    FillTarget();
    // Storing settles a layer's regions and hold: the second form is the lasting one.
    EngineXml(kTarget);
    const std::string before = EngineXml(kTarget);
    LoadAndSettle([&] { Hub().DoLoadKitOnPath(VString(At("Saved.torvakit").c_str()), kTarget); }, MT::e_loadKit);
    ASSERT_NE(EngineXml(kTarget), before);

    StartAudio();
    m_torva->GetUndoManager()->DoUndo();
    ASSERT_TRUE(HubTicksUntil(MT::e_pasteEngine, 1));
    ASSERT_TRUE(TickUntil([&] { return m_torva->GetUndoManager()->IsReady(); }));
    StopAudio();
    Tick();
    EXPECT_EQ(EngineXml(kTarget), before);
    EXPECT_EQ(UndoSteps(), 0);
}

TEST_F(KitLoads, ASecondKitLoadStopsTheFirstWhichPostsNothingAndStaysSilent)
{
    FillSource("First");
    SaveSource("First");
    FillSource("Second");
    SaveSource("Second");
    TorvaTest::ClearRecordedHits();
    g_restores = 0;
    g_release = false;
    Pad::SetRestoreHookForTesting(&HoldFirstRestore);

    StartAudio();
    Hub().DoLoadKitOnPath(VString(At("First.torvakit").c_str()), kTarget);
    ASSERT_TRUE(TickUntil([] { return g_restores.load() > 0; }));
    Hub().DoLoadKitOnPath(VString(At("Second.torvakit").c_str()), kTarget);
    g_release = true;
    ASSERT_TRUE(HubTicksUntil(MT::e_loadKit, 1));
    ASSERT_TRUE(Settle());
    StopAudio();
    Tick();

    EXPECT_EQ(m_torva->Count(MT::e_loadKit), 1);
    EXPECT_EQ(PadName(kTarget, 0), "Second 0");
    EXPECT_EQ(PadName(kTarget, 7), "Second 7");
    EXPECT_EQ(NewestUndo(), std::make_pair(std::string("Loaded Kit (Second)"), std::string("Engine")));
    EXPECT_EQ(UndoSteps(), 1);
    EXPECT_EQ(OpenHits(), std::vector<std::string>{"kit"});
    EXPECT_TRUE(Alerts().empty());
    for (const Notice& notice : m_editor.notices)
        if (notice.type == MT::e_notifyFileLoadProgress && notice.value == 1.5f)
        {
            // The stopped first load ends its row too; nothing else ends.
            EXPECT_TRUE(notice.path == At("Second.torvakit") || notice.path == At("First.torvakit")) << notice.path;
        }
}

// The editor asks for the engine (say, for the current pattern a file menu
// load lands on) while the audio side swaps a loaded kit's engine in: it sees
// the old engine or the new, never none, and the running state stays.
TEST_F(KitLoads, TheEditorAsksForTheEngineWhileKitsSwapInAndAlwaysFindsOne)
{
    FillSource("File");
    SaveSource("Saved");
    EngineAt(kTarget).GetEngineState().SetCurrentPattern(5);
    StartAudio();
    int missing = 0;
    std::set<int> patterns;
    for (int load = 1; load <= 3; ++load)
    {
        const int before = m_torva->Count(MT::e_loadKit);
        Hub().DoLoadKitOnPath(VString(At("Saved.torvakit").c_str()), kTarget);
        ASSERT_TRUE(TickUntil([&] {
            const Engine* engine = m_torva->GetEngine(kTarget);
            if (!engine) ++missing;
            else patterns.insert(engine->GetEngineState().GetCurrentPattern());
            return m_torva->Count(MT::e_loadKit) > before;
        }));
        ASSERT_TRUE(Settle());
    }
    StopAudio();
    Tick();
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(patterns, std::set<int>{5});
    EXPECT_EQ(PadName(kTarget, 0), "File 0");
}

// The host restores its chunk while kit and engine loads run: the restore
// replaces every engine, so a body still reading the engine it copies from
// would read a freed one. The restore waits for (or stops) the running body,
// and what stands at the end is a whole engine, the chunk's or a file's.
TEST_F(KitLoads, AHostRestoreWhileKitsLoadNeverMeetsAFreedEngine)
{
    FillSource("File");
    SaveSource("Saved");
    void* data = nullptr;
    const int32_t size = m_torva->getChunk(&data, false);
    ASSERT_GT(size, 0);
    const std::string chunk(static_cast<const char*>(data), static_cast<size_t>(size));
    std::vector<std::string> chunkNames;
    for (int p = 0; p < 8; ++p) chunkNames.push_back(PadName(kTarget, p));

    StartAudio();
    std::atomic<bool> loading{true};
    std::thread host([&] {
        std::string bytes = chunk;
        while (loading.load())
        {
            EXPECT_EQ(m_torva->setChunk(bytes.data(), size, false), size);
            // A pause, as between a host's restores: locks are not fair, and a
            // thread that takes them back at once would starve the editor's tick.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    for (int i = 0; i < 60; ++i)
    {
        const std::string file = At(i % 2 ? "Saved.torvakit" : "Saved.torvaengine");
        Hub().DoLoadFile(VString(file.c_str()), kTarget, -1, -1, -1, false, true, false, false);
        for (int t = 0; t < 3; ++t)
        {
            Hub().ATC_Tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    loading = false;
    host.join();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (Hub().GetJobServer()->CountJobs() != 0 && std::chrono::steady_clock::now() < end) Hub().ATC_Tick();
    StopAudio();
    Tick();
    // Engine 0 is the chunk's; the target is the chunk's or a file's, whole.
    EXPECT_EQ(PadName(0, 7), "File 7");
    const bool fromFile = PadName(kTarget, 0) == "File 0";
    for (int p = 0; p < 8; ++p)
        EXPECT_EQ(PadName(kTarget, p), fromFile ? "File " + std::to_string(p) : chunkNames[p]) << p;
}

TEST_F(KitLoads, AnOlderProductsKitKeepsPatternsLocksAndRouting)
{
    FillTarget();
    const std::string kit = WriteVexoKit("Old Drums.KIT");
    TorvaTest::ClearRecordedHits();

    LoadAndSettle([&] { Hub().DoLoadFile(VString(kit.c_str()), kTarget, -1, -1, -1, false, true, false, false); },
                  MT::e_loadKit);
    const Layer& imported = *m_torva->GetLayerPtr(kTarget, 4, 0);
    ASSERT_TRUE(imported.GetAudioFilePtr());
    EXPECT_EQ(imported.GetAudioFilePtr()->GetPath().StdString(), m_kick->GetPath().StdString());
    EXPECT_EQ(m_torva->GetLayerPtr(kTarget, 5, 1)->GetAudioFilePtr(), m_snare.get()) << "not in the file";
    ExpectLocksKept("older kit");
    ExpectRouting("older kit");
    EXPECT_EQ(PatternName(kTarget, 4), "Mine pattern");
    EXPECT_EQ(PatternName(kTarget, 6), "Locked pattern");
    EXPECT_STREQ(EngineAt(kTarget).GetKitName().CString(), "Old Drums");
    EXPECT_EQ(NewestUndo(), std::make_pair(std::string("Loaded Vexo Kit (Old Drums)"), std::string("Engine")));
    EXPECT_EQ(OpenHits(), std::vector<std::string>{"vexo.kit"});
    EXPECT_TRUE(SawComplete());
    EXPECT_TRUE(Alerts().empty());
}

// Regions stored for a longer take (or reversed) on the 600-frame Kick: a
// kit of ours and an older product's kit both land inside the sample.
TEST_F(KitLoads, RegionsPastTheirSampleOrReversedAreHeldToItOnLoad)
{
    Place(0, 0, 0, m_kick);
    ASSERT_TRUE(m_torva->SerializeCurrentKit(SString(At("Long.torvakit"))));
    std::ifstream in(At("Long.torvakit"));
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto rewrite = [&text](const std::string& name, const std::string& points) {
        const std::regex element("<AudioFileMarkers name=\"" + name + "\"[^>]*/>");
        ASSERT_TRUE(std::regex_search(text, element)) << name;
        text = std::regex_replace(text, element, "<AudioFileMarkers name=\"" + name + "\" version=\"2\" " + points + " />",
                                  std::regex_constants::format_first_only);
    };
    rewrite("StartEndMarkers", R"(StartSample="0" EndSample="4000000000")");
    rewrite("LoopMarkers", R"(StartSample="595" EndSample="598")");
    std::ofstream(At("Long.torvakit")) << text;

    LoadAndSettle([&] { Hub().DoLoadFile(VString(At("Long.torvakit").c_str()), kTarget, -1, -1, -1, false, true,
                                         false, false); },
                  MT::e_loadKit);
    const Layer& ours = *m_torva->GetLayerPtr(kTarget, 0, 0);
    ASSERT_EQ(ours.GetAudioFilePtr(), m_kick.get());
    EXPECT_EQ(ours.GetStartEndMarkers(), AudioFileMarkers(0, 600));
    EXPECT_EQ(ours.GetLoopMarkers(), AudioFileMarkers(584, 600)) << "the shortest loop, moved back into the sample";

    struct Case
    {
        const char* start;
        const char* end;
        AudioFileMarkers region;
    };
    const Case cases[] = {{"0", "4000000000", AudioFileMarkers(0, 600)},
                          {"500", "100", AudioFileMarkers(100, 500)},
                          {"950", "900", AudioFileMarkers(600, 600)},
                          {"-20", "300", AudioFileMarkers(0, 300)}};
    std::string body;
    for (int p = 0; p < 4; ++p)
        body += "  <CPad name=\"Pad" + std::to_string(p) + "\">\n    <CLayer name=\"Layer0\" Path=\"" +
                m_kick->GetPath().StdString() + "\" StartSample=\"" + cases[p].start + "\" EndSample=\"" +
                cases[p].end + "\" />\n  </CPad>\n";
    std::ofstream(At("Long.KIT")) << "<?xml version=\"1.0\" ?>\n<root>\n<CEngine name=\"Engine\" Numerator=\"1\">\n"
                                  << body << "</CEngine>\n</root>\n";
    LoadAndSettle([&] { Hub().DoLoadFile(VString(At("Long.KIT").c_str()), kTarget, -1, -1, -1, false, true, false,
                                         false); },
                  MT::e_loadKit);
    for (int p = 0; p < 4; ++p)
    {
        const Layer& imported = *m_torva->GetLayerPtr(kTarget, p, 0);
        ASSERT_TRUE(imported.GetAudioFilePtr()) << p;
        EXPECT_EQ(imported.GetStartEndMarkers(), cases[p].region) << cases[p].start << ".." << cases[p].end;
        EXPECT_LE(imported.GetLoopMarkers().GetEndSample(), 600u) << p;
        EXPECT_GE(imported.GetLoopMarkers().GetStartSample(), cases[p].region.GetStartSample()) << p;
    }
    EXPECT_TRUE(Alerts().empty());
}

TEST_F(KitLoads, FailuresPostNothingAndExplainThemselvesWhereThePartsHaveAText)
{
    FillSource("File");
    SaveSource("Saved");
    const std::string vexo = WriteVexoKit("Old.KIT");
    const std::string broken = At("Broken.torvaengine");
    std::ofstream(broken) << "<root><Engine name=\"Engine\"";
    const std::string brokenVexo = At("Broken.KIT");
    std::ofstream(brokenVexo) << "\x01\x02 not xml";
    const std::string serialize = "Failed to serialize (couldnt open the file?)";
    const std::string noEngine = "Source engine not accessible";
    const auto alert = [](const std::string& name, const std::string& reason) {
        return "Failed to load " + name + "\nThe reason for the failure was:\n" + reason;
    };
    const struct
    {
        const char* what;
        std::string path;
        int engine, pad;
        std::string alert; // empty: none
    } rows[] = {
        {"kit file missing", At("Missing.torvakit"), 0, -1, alert("Missing.torvakit", serialize)},
        {"engine file broken", broken, 0, -1, alert("Broken.torvaengine", serialize)},
        {"pad file missing", At("Missing.torvapad"), 0, 2, alert("Missing.torvapad", serialize)},
        {"kit into no engine", At("Saved.torvakit"), 8, -1, alert("Saved.torvakit", noEngine)},
        {"older kit into no engine", vexo, 8, -1, alert("Old.KIT", noEngine)},
        {"older kit broken", brokenVexo, 0, -1,
         alert("Broken.KIT", "Failed to open Vexo file (corrupt xml - Please check its a newer VEXO format, not v1 "
                             "binary format)")},
        {"engine into no engine", At("Saved.torvaengine"), 8, -1, ""},
        {"pad onto no pad", At("Saved.torvapad"), 0, 64, ""},
    };
    TorvaTest::ClearRecordedHits();
    StartAudio();
    for (const auto& row : rows)
    {
        m_dialogs.ClearCalls();
        m_editor.notices.clear();
        Hub().DoLoadFile(VString(row.path.c_str()), row.engine, row.pad, -1, -1, false, true, false, false);
        ASSERT_TRUE(Settle()) << row.what;
        EXPECT_EQ(Alerts(), row.alert.empty() ? std::vector<std::string>{} : std::vector<std::string>{row.alert})
            << row.what;
        EXPECT_TRUE(SawComplete()) << row.what << ": a failed load still ends its row";
        EXPECT_EQ(m_editor.Count(MT::e_removeDialog), 0) << row.what;
    }
    StopAudio();
    for (const uint32_t type : {MT::e_loadKit, MT::e_loadEngine, MT::e_setPad})
        EXPECT_EQ(m_torva->Count(type), 0) << type;
    EXPECT_EQ(UndoSteps(), 0);
    EXPECT_TRUE(OpenHits().empty());
}

// A file of another kind, or one holding nothing, is refused by each loader
// with its error, and the engine it was meant for stays as it was (its kit
// name too).
TEST_F(KitLoads, EachLoaderRefusesAFileWithoutItsKindsContent)
{
    FillSource("File");
    SaveSource("Saved");
    ASSERT_TRUE(m_torva->SerializeCurrentPattern(SString(At("Saved.torvapattern"))));
    const auto copy = [&](const std::string& from, const std::string& to) {
        std::filesystem::copy_file(At(from), At(to), std::filesystem::copy_options::overwrite_existing);
        return At(to);
    };
    const std::string empty = At("Empty.xml");
    std::ofstream(empty) << "<?xml version=\"1.0\" ?>\n<root/>\n";
    ASSERT_TRUE(m_torva->SerializeCurrentState(SString(At("Saved.torvapreset"))));
    // Each alert says what the file holds and what the load wanted.
    const struct
    {
        const char* what;
        std::string from;
        std::string as;
        int pad;
        const char* reason;
    } rows[] = {
        {"empty tree as an engine", "Empty.xml", "E1.torvaengine", -1,
         "This file holds nothing this instrument can load, not an engine."},
        {"pattern as an engine", "Saved.torvapattern", "E2.torvaengine", -1, "This file holds a pattern, not an engine."},
        {"kit as an engine", "Saved.torvakit", "E3.torvaengine", -1, "This file holds a kit, not an engine."},
        {"preset as an engine", "Saved.torvapreset", "E4.torvaengine", -1, "This file holds a preset, not an engine."},
        {"empty tree as a kit", "Empty.xml", "K1.torvakit", -1,
         "This file holds nothing this instrument can load, not a kit."},
        {"engine as a kit", "Saved.torvaengine", "K2.torvakit", -1, "This file holds an engine, not a kit."},
        {"pattern as a kit", "Saved.torvapattern", "K3.torvakit", -1, "This file holds a pattern, not a kit."},
        {"empty tree as a pad", "Empty.xml", "P1.torvapad", 2,
         "This file holds nothing this instrument can load, not a pad."},
        {"kit as a pad", "Saved.torvakit", "P2.torvapad", 2, "This file holds a kit, not a pad."},
        {"engine as a pad", "Saved.torvaengine", "P3.torvapad", 2, "This file holds an engine, not a pad."},
    };
    // No block runs: the model is read between the loads, and the hub drains
    // for itself.
    TorvaTest::ClearRecordedHits();
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        const std::string path = copy(row.from, row.as);
        m_dialogs.ClearCalls();
        const std::string before = EngineXml(kTarget);
        Hub().DoLoadFile(VString(path.c_str()), kTarget, row.pad, -1, -1, false, true, false, false);
        ASSERT_TRUE(Settle());
        EXPECT_EQ(Alerts(), std::vector<std::string>{"Failed to load " + std::string(row.as) +
                                                     "\nThe reason for the failure was:\n" + row.reason});
        EXPECT_EQ(EngineXml(kTarget), before);
    }
    for (const uint32_t type : {MT::e_loadKit, MT::e_loadEngine, MT::e_setPad})
        EXPECT_EQ(m_torva->Count(type), 0) << type;
    EXPECT_EQ(UndoSteps(), 0);
    EXPECT_TRUE(OpenHits().empty());
}

} // namespace
} // namespace AllocTest
