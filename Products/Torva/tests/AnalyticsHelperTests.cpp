// Usage reporting of the real instrument: the bundle loaded by the test host
// posts its start-up report, its instance hits and its end to a server of
// ours; the period's length comes from an injected clock in-process.
#include "AnalyticsHelper.h"
#include "AnalyticsHitRecorder.h"
#include "LoopbackServer.h"
#include "OptionKeys.h"
#include "TorvaTestSupport.h"
#include "VHostArchitecture.h"
#include "VRegistry.h"
#include "VST2TestHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using TestTools::LoopbackServer;

// One decoded hit. A field stays empty when its line had no such parameter, so a comparison with a
// real value fails rather than passing unnoticed.
struct Posted
{
    std::string category; // after "zerm.app.Torva2:"
    std::string action;
    std::string version;
};

// Every line the server received, in order.
std::vector<Posted> PostedHits(const LoopbackServer& server)
{
    // A request body may hold several hits, one to a line, each a row of name=value pairs joined
    // by '&'. The result is therefore one entry per line, not per request.
    std::vector<Posted> hits;
    for (const LoopbackServer::Request& request : server.Requests())
    {
        std::stringstream lines(request.body);
        std::string line;
        while (std::getline(lines, line))
        {
            Posted hit;
            std::stringstream fields(line);
            std::string pair;
            while (std::getline(fields, pair, '&'))
            {
                // The line is split at '&' and the pair at its first '=' before the value is
                // decoded. In that order an encoded '&' or '=' inside a value, as in the style
                // name "Night & Day=1", can't be taken for a separator.
                const size_t equals = pair.find('=');
                const std::string name = pair.substr(0, equals);
                const std::string value = TestTools::PercentDecode(pair.substr(equals + 1));
                // The prefix is cut off by its length of 16 characters and not compared, so this
                // relies on the category being at least that long; substr throws otherwise.
                if (name == "ec") hit.category = value.substr(std::string("zerm.app.Torva2:").size());
                if (name == "ea") hit.action = value;
                if (name == "av") hit.version = value;
            }
            hits.push_back(hit);
        }
    }
    return hits;
}

// Keeps the posted order and any repeats, so comparing the result with a list checks order, number
// and text at once.
std::vector<std::string> ActionsOf(const std::vector<Posted>& hits, const std::string& category)
{
    std::vector<std::string> actions;
    for (const Posted& hit : hits)
        if (hit.category == category) actions.push_back(hit.action);
    return actions;
}

// The order matters twice: the hits are compared with this list in sequence, and the test of
// stored preferences overwrites entries 0, 7, 14, 16 and 18 by index. Adding or moving an entry
// means adjusting those indices.
std::vector<std::string> DefaultPreferences()
{
    return {"pattern-editor-right-click-opens-menu=0",
            "forced-layers-fall-through-if-none-found=0",
            "auto-assign-midi-ccs-to-graphs-for-export=1",
            "quantize-loops-on-load=0",
            "auxes-are-pre-fade-by-default=0",
            "reset-layer-settings-on-load=0",
            "send-active-sensing-messages=0",
            "restore-outputs-on-preset-load=1",
            "respond-to-keyboard-controls=1",
            "respond-to-extended-keyboard-controls=0",
            "use-y-axis-pad-velocity-mode=0",
            "use-audio-unit-host-timing-correction=0",
            "metronome:Default",
            "pattern-shading-mode:Fixed",
            "ui-style:Torva2",
            "modulator-remove-behaviour:Prompt",
            "number-of-undo-stages=20",
            "ui-scaling=100",
            "midi-numbering:octMinus2"};
}

// Members are destroyed in reverse order, so the two hosts go first, while the server and the
// registry still exist for anything an instance does on its way out.
class InstrumentUsageReport : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(m_first.Load(TORVA2_BINARY, &error)) << error;
        ASSERT_TRUE(m_second.Load(TORVA2_BINARY, &error)) << error;
        // Written before any instance is made; loading the bundle above creates none.
        SetAddress(m_server.URL("/batch"));
    }
    // The setting lives in the registry and not in the fixture, so it is blanked here; with an
    // empty address an instance posts nothing.
    void TearDown() override { SetAddress(""); }
    void SetAddress(const std::string& address) { m_torva.WriteStringForKey("AnalyticsBatchURL", address.c_str()); }
    // One instance's whole life: what it posted, ending with its period.
    std::vector<Posted> OneLife()
    {
        // Taken before the instance exists: the server keeps the requests of earlier lives in the
        // same test, and this number marks where the new ones begin.
        const size_t before = m_server.CountRequests();
        EXPECT_NE(m_first.Instantiate(), nullptr);
        m_first.Close();
        std::vector<LoopbackServer::Request> all = m_server.Requests();
        std::vector<Posted> hits = PostedHits(m_server);
        // Only this life's lines.
        size_t skip = 0;
        // Requests are turned into lines, because one request can hold many hits. If two earlier
        // requests held 3 and 2 lines, skip becomes 5 and the first five hits are erased. The
        // lines are counted with the same getline loop as in PostedHits, so the two agree even on
        // empty lines.
        for (size_t i = 0; i < before; ++i)
        {
            std::stringstream lines(all[i].body);
            std::string line;
            while (std::getline(lines, line)) ++skip;
        }
        hits.erase(hits.begin(), hits.begin() + static_cast<long>(skip));
        return hits;
    }

    VFoundation::VRegistry m_torva{"com.Vendrasil.Torva2"};
    LoopbackServer m_server;
    TorvaTest::VST2TestHost m_first;
    TorvaTest::VST2TestHost m_second;
};

TEST_F(InstrumentUsageReport, StartUpReportInOrderWithDefaultsThenInstanceHitsThenTheEnd)
{
    const std::vector<Posted> hits = OneLife();
    ASSERT_FALSE(hits.empty());
    using VFoundation::VHostArchitecture;
    using CPU = VHostArchitecture::VCPUInfo;
    // The expected hardware values further down are asked for in the test's own process, so the
    // class is initialised here before its getters are read.
    CPU::InitializeClass();

    // Runs of the same category shrink to one entry. The comparison then checks the order of the
    // groups, and a category that came back after another one would show up as an extra entry.
    std::vector<std::string> categories;
    for (const Posted& hit : hits)
        if (categories.empty() || categories.back() != hit.category) categories.push_back(hit.category);
    EXPECT_EQ(categories, (std::vector<std::string>{
                              "instance.create.session.start-time", "instance.create.preferences",
                              "instance.create.transport-preferences", "hardware.cpu", "hardware.physical-memory",
                              "instance.create.appversion", "instance.create.host.name", "instance.create.host.version",
                              "instance.create.host.vendor", "instance.create.new.os", "instance.create.new.lang",
                              "instance.destroy.session.end-time", "instance.destroy.session.length-seconds"}));
    EXPECT_TRUE(std::regex_match(hits.front().action, std::regex("[0-9]{2}:[0-9]{2}:[0-9]{2}"))) << hits.front().action;
    EXPECT_EQ(ActionsOf(hits, "instance.create.preferences"), DefaultPreferences());
    EXPECT_EQ(ActionsOf(hits, "instance.create.transport-preferences"),
              (std::vector<std::string>{"follow-playback-cursor=0", "pad-selection-follows-midi=1",
                                        "engine-selection-follows-midi=0", "only-pre-roll-when-recording=1",
                                        "metronome-only-when-recording=0", "wait-for-midi-input-when-recording=0",
                                        "pre-roll:PrerollOff"}));

    auto flag = [](const char* label, bool on) { return std::string(label) + (on ? "=1" : "=0"); };
    // The byte count is narrowed to a signed 32-bit number before the shift, and the expected text
    // has to follow the same steps: 32768 bytes shifted by 10 gives "32".
    auto shifted = [](uint64_t bytes, int bits) { return std::to_string(static_cast<int32_t>(bytes) >> bits); };
    EXPECT_EQ(ActionsOf(hits, "hardware.cpu"),
              (std::vector<std::string>{
                  "cache-size-l1-kb=" + shifted(CPU::CacheSizeL1(), 10),
                  "cache-size-l2-kb=" + shifted(CPU::CacheSizeL2(), 10),
                  "cache-size-l3-kb=" + shifted(CPU::CacheSizeL3(), 10), "bus-freq-mhz=0",
                  "type=" + std::to_string(CPU::CPUType()), "sub-type=" + std::to_string(CPU::CPUSubType()),
                  flag("has-fpu", CPU::HasFPU()), flag("has-mmx", CPU::HasMMX()), flag("has-sse", CPU::HasSSE()),
                  flag("has-sse2", CPU::HasSSE2()), flag("has-sse3", CPU::HasSSE3()),
                  flag("has-sse3-supp", CPU::HasSSE3_Supp()), flag("has-sse4-1", CPU::HasSSE4_1()),
                  flag("has-see4-2", CPU::HasSSE4_2()), flag("has-aes", CPU::HasAES()), flag("has-avx", CPU::HasAVX()),
                  flag("has-fma", CPU::HasFMA()), flag("has-hyper-threading", CPU::HasHyperThreading()),
                  "vendor:" + CPU::ToString(CPU::GetCPUVendor()).StdString(),
                  "processor-count=" + std::to_string(VHostArchitecture::ProcessorCount()),
                  "processor-speed-mhz=" + std::to_string(static_cast<int>(VHostArchitecture::ProcessorSpeed())),
                  "processor-name:" + VHostArchitecture::ProcessorName().StdString()}));
    // Shifting by 20 turns bytes into whole megabytes: 8589934592 bytes become 8192.
    EXPECT_EQ(ActionsOf(hits, "hardware.physical-memory"),
              std::vector<std::string>{"total-mb=" + std::to_string(VHostArchitecture::PhysicalMemoryTotal() >> 20)});
    EXPECT_EQ(ActionsOf(hits, "instance.create.new.os"), std::vector<std::string>{"Linux"});
    const std::vector<std::string> length = ActionsOf(hits, "instance.destroy.session.length-seconds");
    ASSERT_EQ(length.size(), 1u);
    EXPECT_TRUE(std::regex_match(length[0], std::regex("[0-9]+"))) << length[0];
    // No version number is written in the test. The action of the appversion hit is the reference,
    // and the version field of each hit must equal it; at(0) throws if that hit is absent.
    const std::string version = ActionsOf(hits, "instance.create.appversion").at(0);
    for (const Posted& hit : hits) EXPECT_EQ(hit.version, version) << hit.category;
}

TEST_F(InstrumentUsageReport, StoredPreferencesAndEveryMIDINumbering)
{
    m_torva.WriteStringForKey(OptionKeys::kOptionKeyPatternEditorRightClickMenu, "True");
    m_torva.WriteStringForKey(OptionKeys::kOptionKeyAllocatorRestoreOutputsOnLoad, "False");
    // The name holds both separators of the posted format, '&' and '=', so it arrives whole only
    // if the sender encodes it.
    m_torva.WriteStringForKey(OptionKeys::kOptionKeyStyleSheetName, "Night & Day=1");
    m_torva.WriteIntegerForKey(OptionKeys::kOptionKeyMaxUndoSteps, 55);
    m_torva.WriteStringForKey(OptionKeys::kOptionKeyPrerollTime, "Preroll1Bar");
    // The last two numbers, 5 and -1, stand for stored values beyond the known ones; they must
    // give the label "?" and not some neighbour's.
    const std::pair<int, const char*> numberings[] = {
        {0, "midi-numbering:normal"}, {1, "midi-numbering:octMinus2"}, {2, "midi-numbering:octMinus1"},
        {5, "midi-numbering:?"},     {-1, "midi-numbering:?"}};
    for (const auto& [stored, label] : numberings)
    {
        // Preferences are posted at the start of a period, so each numbering needs a whole life of
        // its own. OneLife closes its instance, which ends the period and lets the next round
        // report again.
        SCOPED_TRACE(stored);
        m_torva.WriteIntegerForKey(OptionKeys::kOptionKeyMIDINumbering, stored);
        const std::vector<Posted> hits = OneLife();
        // Starting from the defaults and replacing five entries also shows that the other fourteen
        // don't change.
        std::vector<std::string> expected = DefaultPreferences();
        expected[0] = "pattern-editor-right-click-opens-menu=1";
        expected[7] = "restore-outputs-on-preset-load=0";
        expected[14] = "ui-style:Night & Day=1";
        expected[16] = "number-of-undo-stages=55";
        expected[18] = label;
        EXPECT_EQ(ActionsOf(hits, "instance.create.preferences"), expected);
        EXPECT_EQ(ActionsOf(hits, "instance.create.transport-preferences").back(), "pre-roll:Preroll1Bar");
    }
}

// Both hosts load the same binary and share one period. The first instance opens it with the
// start-up report; the second adds only hits about itself.
TEST_F(InstrumentUsageReport, ASecondInstanceAddsOnlyItsOwnHitsAndTheFirstClosedEndsThePeriod)
{
    ASSERT_NE(m_first.Instantiate(), nullptr);
    ASSERT_NE(m_second.Instantiate(), nullptr);
    m_first.Close();
    // Counted while the second instance is still open, so that its closing can be shown to add no
    // request.
    const size_t afterFirst = m_server.CountRequests();
    const std::vector<Posted> hits = PostedHits(m_server);
    m_second.Close();
    EXPECT_EQ(m_server.CountRequests(), afterFirst) << "the period had ended: nothing more is sent";

    EXPECT_EQ(ActionsOf(hits, "instance.create.session.start-time").size(), 1u);
    // One set of preferences for two instances: had the second one reported them too, the number
    // would be double.
    EXPECT_EQ(ActionsOf(hits, "instance.create.preferences").size(), DefaultPreferences().size());
    EXPECT_EQ(ActionsOf(hits, "hardware.physical-memory").size(), 1u);
    for (const char* own : {"instance.create.appversion", "instance.create.host.name", "instance.create.host.version",
                            "instance.create.host.vendor", "instance.create.new.os", "instance.create.new.lang"})
        EXPECT_EQ(ActionsOf(hits, own).size(), 2u) << own;
    EXPECT_EQ(ActionsOf(hits, "instance.destroy.session.end-time").size(), 1u);
    EXPECT_EQ(ActionsOf(hits, "instance.destroy.session.length-seconds").size(), 1u);
    EXPECT_EQ(hits.back().category, "instance.destroy.session.length-seconds");
}

// Covers the start-up report and the end hits alike, as the instance is both made and closed while
// the address is empty.
TEST_F(InstrumentUsageReport, WithoutAnAddressAWholeLifeSendsNothing)
{
    SetAddress("");
    ASSERT_NE(m_first.Instantiate(), nullptr);
    m_first.Close();
    EXPECT_EQ(m_server.CountRequests(), 0u);
}

// The clock is handed over as a plain function pointer, which can't carry state, so its time has
// to be a global. It counts microseconds.
std::atomic<double> g_now{0.0};
double FakeClock()
{
    return g_now.load();
}

class UsagePeriod : public TorvaTest::InstrumentTest
{
protected:
    // The clock is static and outlives the fixture, so it must be reset for later tests. This
    // comes after the base teardown, so whatever that does still reads the fake time.
    void TearDown() override
    {
        TorvaTest::InstrumentTest::TearDown();
        AnalyticsHelper::SetClock(nullptr);
    }
};

TEST_F(UsagePeriod, TheLengthLabelCarriesTheWholeSeconds)
{
    // Set before the instrument is made, so that the start of the period is read from the fake
    // clock as well as its end.
    AnalyticsHelper::SetClock(&FakeClock);
    g_now = 5'000'000.0;
    MakeInstrument();
    EXPECT_TRUE(AnalyticsHelper::IsRunning());
    // 75,999,999 microseconds are one short of 76 seconds, so the label "75" shows that the length
    // is cut down to whole seconds and not rounded.
    g_now = 5'000'000.0 + 75'999'999.0;
    // Drops the start-up hits; what is recorded from here on comes from closing.
    TorvaTest::ClearRecordedHits();
    CloseInstrument();
    EXPECT_FALSE(AnalyticsHelper::IsRunning());
    std::vector<std::string> lengths;
    for (const TorvaTest::RecordedHit& hit : TorvaTest::RecordedHits())
    {
        if (hit.category != "instance.destroy.session.length-seconds") continue;
        lengths.push_back(hit.label);
        EXPECT_EQ(hit.value, -1) << "the length travels in the label";
        EXPECT_EQ(hit.applicationName, "Torva2");
    }
    EXPECT_EQ(lengths, std::vector<std::string>{"75"});
    // The period is over, so this hit must be dropped before it reaches the recorder.
    AnalyticsHelper::SubmitHit("after.the.end", "dropped", -1);
    for (const TorvaTest::RecordedHit& hit : TorvaTest::RecordedHits()) EXPECT_NE(hit.category, "after.the.end");
}

} // namespace
