// The host callback as the effect sees it: every opcode before the wrapper
// is bound (the calls an instrument makes while it is being made) and after
// set-up with the shell's callback, the capabilities, the idle guard and the
// instrument's automation.
#include "WrapperTestSupport.h"

#include <cmath>
#include <cstring>

namespace {

using namespace WrapperTest;

// An opcode without an answer of its own; 0 is expected for it both before and after the effect is
// bound.
constexpr int32_t kUnknownOpcode = 99;

// One expected exchange: the opcode the effect's entry sends, the value it must get back and the
// string it must find in its text buffer.
struct NoWrapperRow
{
    int32_t opcode;
    intptr_t answer;
    const char* text; // written into the text argument, when not null
};

TEST_F(RecordingWrapper, BeforeSetUpTheCallbackAnswersAsAHostWithoutWrapper)
{
    // The row order is also the call order, since the entry is told to send these opcodes one
    // after another and the answers are matched by position.
    const NoWrapperRow rows[] = {
        {audioMasterAutomate, 0, nullptr},
        {audioMasterVersion, 2200, nullptr},
        {audioMasterCurrentId, FourCC("null"), nullptr},
        {audioMasterIdle, 0, nullptr},
        {audioMasterGetTime, 0, nullptr},
        {audioMasterProcessEvents, 0, nullptr},
        {audioMasterIOChanged, 0, nullptr},
        {audioMasterSizeWindow, 1, nullptr},
        {audioMasterGetSampleRate, 44100, nullptr},
        {audioMasterGetBlockSize, 1024, nullptr},
        {audioMasterGetCurrentProcessLevel, 0, nullptr},
        {audioMasterGetVendorString, 1, "Vendrasil"},
        {audioMasterGetProductString, 1, "Standalone"},
        {audioMasterGetVendorVersion, 1000, nullptr},
        {audioMasterVendorSpecific, 0, nullptr},
        {audioMasterCanDo, 0, nullptr}, // no text: nothing to answer yes to
        {audioMasterUpdateDisplay, 0, nullptr},
        {audioMasterBeginEdit, 0, nullptr},
        {audioMasterEndEdit, 0, nullptr},
        {kUnknownOpcode, 0, nullptr},
    };
    RecordingConfig config = DefaultConfig();
    // The opcodes go into the recording effect's configuration, which Reset must install before
    // Load runs the entry.
    for (const NoWrapperRow& row : rows) config.entryCalls[config.entryCallCount++] = row.opcode;
    Reset(config);
    // The shell's callback is set, but the effect is not bound while its
    // entry runs.
    CPluginWrapperLite& wrapper = Load();
    // Checked fatally first, because the loop indexes the recorded answers by row.
    ASSERT_EQ(Log().hostAnswerCount, static_cast<int>(std::size(rows)));
    for (size_t i = 0; i < std::size(rows); ++i)
    {
        const RecordedHostAnswer& answer = Log().hostAnswers[i];
        SCOPED_TRACE("opcode " + std::to_string(rows[i].opcode));
        EXPECT_EQ(answer.opcode, rows[i].opcode);
        EXPECT_EQ(answer.answer, rows[i].answer);
        if (rows[i].text)
        {
            EXPECT_STREQ(answer.text, rows[i].text);
        }
    }
    EXPECT_TRUE(m_callback.m_calls.empty()) << "the shell hears nothing before the effect is bound";
    // The callback is a static function, so the effect's reserved1 is its way back to the wrapper.
    // Until it is set, the answers are the fixed ones in the table above.
    EXPECT_EQ(wrapper.Effect()->reserved1, reinterpret_cast<intptr_t>(&wrapper)) << "bound after the entry";

    // A null effect, as the instrument passes for its first question.
    EXPECT_EQ(CPluginWrapperLite::CPluginWrapperEffectMaster(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f), 2200);
    // Capabilities are answered without an effect as well, as they depend on nothing but the text.
    // The string gives the writable buffer the pointer argument needs.
    std::string text = "sizeWindow";
    EXPECT_EQ(CPluginWrapperLite::CPluginWrapperEffectMaster(nullptr, audioMasterCanDo, 0, 0, text.data(), 0.0f), 1);
}

TEST_F(RecordingWrapper, AfterSetUpEveryOpcodeGivesTheWrapperOrTheShellAnswer)
{
    CPluginWrapperLite& wrapper = Load();
    // Taken before the setters below, which replace these defaults.
    EXPECT_EQ(Ask(audioMasterGetSampleRate), 44100) << "the default before any rate is set";
    EXPECT_EQ(Ask(audioMasterGetBlockSize), 1024) << "the default before any block size is set";
    wrapper.SetSampleRate(48000.0f);
    wrapper.SetBlockSize(256);
    // Setting up may already have produced calls; cleared so that the check for silence covers the
    // questions below and nothing earlier.
    m_callback.m_calls.clear();

    EXPECT_EQ(Ask(audioMasterVersion), 2200);
    EXPECT_EQ(Ask(audioMasterCurrentId), FourCC("null"));
    EXPECT_EQ(Ask(audioMasterGetSampleRate), 48000);
    EXPECT_EQ(Ask(audioMasterGetBlockSize), 256);
    EXPECT_EQ(Ask(audioMasterGetVendorVersion), 1000);
    EXPECT_EQ(Ask(kUnknownOpcode), 0);
    EXPECT_EQ(Ask(4), 0) << "an opcode the wrapper does not serve";
    char vendor[64];
    // Filled with non-zero bytes so that the string comparison proves a terminator was written,
    // and not found there by luck.
    std::memset(vendor, 'x', sizeof vendor);
    EXPECT_EQ(Ask(audioMasterGetVendorString, 0, 0, vendor), 1);
    EXPECT_STREQ(vendor, "Vendrasil");
    // The same buffer again, and the text is one character longer: it covers the first terminator
    // at position 9 and needs its own at position 10.
    EXPECT_EQ(Ask(audioMasterGetProductString, 0, 0, vendor), 1);
    EXPECT_STREQ(vendor, "Standalone");
    EXPECT_TRUE(m_callback.m_calls.empty()) << "the wrapper answers these itself";

    // Time: the wrapper's own record until the shell has one.
    EXPECT_EQ(Ask(audioMasterGetTime, 0, kVstTempoValid), reinterpret_cast<intptr_t>(&wrapper.OwnTimeInfo()));
    const VstTimeInfo& own = wrapper.OwnTimeInfo();
    EXPECT_EQ(own.sampleRate, 48000.0);
    EXPECT_EQ(own.tempo, 120.0);
    EXPECT_EQ(own.timeSigNumerator, 4);
    EXPECT_EQ(own.timeSigDenominator, 4);
    // No flag is set although the question asked for a valid tempo. The validity flags come with
    // the first block that brings a musical time.
    EXPECT_EQ(own.flags, 0);
    VstTimeInfo shells {};
    // Once the shell supplies a record, its address is returned as it is; nothing is merged into
    // the wrapper's own.
    m_callback.m_time = &shells;
    EXPECT_EQ(Ask(audioMasterGetTime), reinterpret_cast<intptr_t>(&shells));

    VstEvents out {};
    EXPECT_EQ(Ask(audioMasterProcessEvents, 0, 0, &out), 0);
    // The list's address is compared, so the shell reads the effect's own list.
    EXPECT_EQ(m_callback.m_received.load(), &out) << "the instrument's MIDI output reaches the shell";

    // The answer is 0, yet the call has an effect: the shell is told the current initial delay.
    EXPECT_EQ(Ask(audioMasterIOChanged), 0);
    ASSERT_EQ(m_callback.Of("delay").size(), 1u);
    EXPECT_EQ(m_callback.Of("delay")[0].a, 64) << "the effect's initial delay";

    // Width travels in the index and height in the value. The wrapper passes both to the shell and
    // also keeps them as its editor size.
    EXPECT_EQ(Ask(audioMasterSizeWindow, 800, 500), 1);
    ASSERT_EQ(m_callback.Of("resize").size(), 1u);
    EXPECT_EQ(m_callback.Of("resize")[0].a, 800);
    EXPECT_EQ(m_callback.Of("resize")[0].b, 500);
    EXPECT_EQ(wrapper.EditorWidth(), 800);
    EXPECT_EQ(wrapper.EditorHeight(), 500);

    EXPECT_EQ(Ask(audioMasterGetCurrentProcessLevel), kVstProcessLevelRealtime);
    // The level is asked of the shell anew at each question, so the switch shows without another
    // set-up.
    m_callback.m_offline = true;
    EXPECT_EQ(Ask(audioMasterGetCurrentProcessLevel), kVstProcessLevelOffline);

    // Vendor specific: the shell's 32-bit answer, widened with its sign.
    m_callback.m_vendorAnswer = -5;
    int record = 0;
    // Widened without the sign, -5 would arrive as 4294967291 on a 64-bit build.
    EXPECT_EQ(Ask(audioMasterVendorSpecific, FourCC("VNDR"), FourCC("pwsv"), &record, 0.5f), -5);
    ASSERT_EQ(m_callback.Of("vendor").size(), 1u);
    const RecordingCallback::Call vendorCall = m_callback.Of("vendor")[0];
    EXPECT_EQ(vendorCall.a, FourCC("VNDR"));
    EXPECT_EQ(vendorCall.b, FourCC("pwsv"));
    EXPECT_EQ(vendorCall.ptr, &record);
    EXPECT_EQ(vendorCall.opt, 0.5f);

    EXPECT_EQ(Ask(audioMasterUpdateDisplay, 0), 0);
    EXPECT_EQ(m_callback.Of("names").size(), 1u);
    // The effect has eight parameters, 0 to 7. Index 8 gets the same answer as a valid one, so the
    // unchanged count is what shows that the shell was not told.
    EXPECT_EQ(Ask(audioMasterUpdateDisplay, 8), 0);
    EXPECT_EQ(m_callback.Of("names").size(), 1u) << "index beyond the parameters";

    m_callback.m_calls.clear();
    EXPECT_EQ(Ask(audioMasterBeginEdit, 3), 1);
    EXPECT_EQ(Ask(audioMasterEndEdit, 3), 1);
    EXPECT_EQ(Ask(audioMasterBeginEdit, 8), 0) << "beyond the parameters";
    EXPECT_EQ(Ask(audioMasterEndEdit, -1), 0);
    // Two accepted calls make two entries each, a lock and then a yield. The refused ones leave no
    // trace, neither a lock nor a yield.
    ASSERT_EQ(m_callback.m_calls.size(), 4u);
    EXPECT_EQ(m_callback.m_calls[0].what, "lock");
    EXPECT_EQ(m_callback.m_calls[0].a, 3);
    // The second value of a lock is 1 when an edit begins and 0 when it ends.
    EXPECT_EQ(m_callback.m_calls[0].b, 1);
    EXPECT_EQ(m_callback.m_calls[1].what, "yield");
    EXPECT_EQ(m_callback.m_calls[2].what, "lock");
    EXPECT_EQ(m_callback.m_calls[2].b, 0);
    EXPECT_EQ(m_callback.m_calls[3].what, "yield");

    m_callback.m_calls.clear();
    EXPECT_EQ(Ask(audioMasterIdle), 0);
    ASSERT_EQ(m_callback.m_calls.size(), 1u);
    EXPECT_EQ(m_callback.m_calls[0].what, "yield");
}

TEST_F(RecordingWrapper, WithoutCallbackTheShellAnswersAreTheDefaults)
{
    // Loaded without a callback, so each question that would go to the shell must find a fallback
    // and not follow a null pointer.
    CPluginWrapperLite& wrapper = Load(false);
    EXPECT_EQ(Ask(audioMasterGetTime), reinterpret_cast<intptr_t>(&wrapper.OwnTimeInfo()));
    EXPECT_EQ(Ask(audioMasterSizeWindow, 800, 500), 1);
    // The request was still answered with 1, but no size is kept, so the two can't be taken for
    // one another.
    EXPECT_EQ(wrapper.EditorWidth(), 0) << "no shell to size";
    // Not the real-time level: without a shell the level is reported as 0.
    EXPECT_EQ(Ask(audioMasterGetCurrentProcessLevel), 0);
    EXPECT_EQ(Ask(audioMasterVendorSpecific, FourCC("VNDR"), FourCC("pwsv")), 0);
    // Edits are accepted as they are with a shell; there is just nobody to lock.
    EXPECT_EQ(Ask(audioMasterBeginEdit, 3), 1);
    EXPECT_EQ(Ask(audioMasterEndEdit, 3), 1);
    EXPECT_EQ(Ask(audioMasterProcessEvents), 0);
    EXPECT_EQ(Ask(audioMasterIdle), 0);
    EXPECT_EQ(Ask(audioMasterAutomate, 1, 0, nullptr, 0.5f), 0);
}

TEST(WrapperCapabilities, CanDoAnswersYesForExactlyTheOfferedList)
{
    struct Case
    {
        const char* text;
        intptr_t answer;
    };
    // The refused texts pin down an exact comparison: wrong case, a trailing blank, an empty text,
    // and one that starts with an offered name but goes on. A prefix match would accept the last.
    const Case cases[] = {
        {"sendVstEvents", 1},         {"sendVstMidiEvent", 1},   {"sendVstTimeInfo", 1},
        {"receiveVstEvents", 1},      {"receiveVstMidiEvent", 1}, {"reportConnectionChanges", 1},
        {"sizeWindow", 1},            {"supplyIdle", 1},          {"offline", 0},
        {"receiveVstTimeInfo", 0},    {"openFileSelector", 0},    {"sizewindow", 0},
        {"sendVstEvents ", 0},        {"", 0},                    {"sendVstMidiEventFlagIsRealtime", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CPluginWrapperLite::CanCPluginWrapperDo(c.text), c.answer) << '"' << c.text << '"';
    EXPECT_EQ(CPluginWrapperLite::CanCPluginWrapperDo(nullptr), 0);
}

// An idle that asks for idle again, as an effect's idle may.
class ReenteringWrapper : public CPluginWrapperLite
{
public:
    using CPluginWrapperLite::CPluginWrapperLite;
    // Counts the entry, then asks the host for idle from within. Without the guard in the
    // callback, the two would call each other until the stack ran out.
    void Idle() override
    {
        ++m_idles;
        CPluginWrapperEffectMaster(Effect(), audioMasterIdle, 0, 0, nullptr, 0.0f);
    }
    int m_idles = 0;
};

TEST_F(RecordingWrapper, IdleIsNotReenteredButTheShellYieldsEachTime)
{
    auto* wrapper = new ReenteringWrapper(m_library->entry);
    // Put in the fixture's place for the wrapper, so that Ask reaches this subclass. Load isn't
    // used because it would make a plain wrapper.
    m_wrapper = wrapper;
    wrapper->Initialize(nullptr, &m_callback);
    ASSERT_TRUE(wrapper->LoadPlugin("static linked"));
    // The outer call runs Idle, whose inner call finds the guard set and skips it. That gives one
    // idle but two yields.
    EXPECT_EQ(Ask(audioMasterIdle), 0);
    EXPECT_EQ(wrapper->m_idles, 1) << "the inner idle is skipped";
    EXPECT_EQ(m_callback.Of("yield").size(), 2u) << "both calls yield";
    // A guard left set would block this second idle, and the count would stay at 1.
    EXPECT_EQ(Ask(audioMasterIdle), 0);
    EXPECT_EQ(wrapper->m_idles, 2) << "the guard was cleared";
}

TEST_F(RecordingWrapper, OutOfRangeAutomationRefusesLaterWritesOfThatParameter)
{
    CPluginWrapperLite& wrapper = Load();
    struct Case
    {
        int32_t index;
        float value;
        bool notified;
        bool refused;
    };
    // Both ends of the range, 0 and 1, are valid. Just outside refuses the parameter, and so does
    // NaN, which fails any ordered comparison and so slips past a check for too low or too high.
    // Indexes 8 and -1 do nothing at all.
    const Case cases[] = {
        {2, 0.25f, true, false}, {1, 0.0f, true, false},  {0, 1.0f, true, false},
        {3, 1.5f, false, true},  {4, -0.01f, false, true}, {5, std::nanf(""), false, true},
        {8, 0.5f, false, false}, {-1, 0.5f, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.index) + " = " + std::to_string(c.value));
        // Cleared for each case, so the count below is 0 or 1 for this value alone.
        m_callback.m_calls.clear();
        EXPECT_EQ(Ask(audioMasterAutomate, c.index, 0, nullptr, c.value), 0);
        const auto automated = m_callback.Of("automate");
        ASSERT_EQ(automated.size(), c.notified ? 1u : 0u);
        if (c.notified)
        {
            EXPECT_EQ(automated[0].a, c.index);
            EXPECT_EQ(automated[0].opt, c.value);
        }
        // Also asked with 8 and -1, so the query must take an index outside the parameters and
        // answer no.
        EXPECT_EQ(wrapper.IsParameterRefused(c.index), c.refused);
    }

    Log().setParameterCount = 0;
    wrapper.SetParameter(3, 0.7f);
    wrapper.SetParameter(4, 0.7f);
    wrapper.SetParameter(5, 0.7f);
    EXPECT_EQ(Log().setParameterCount, 0) << "refused parameters are never written";
    // Parameter 2 was automated within the range, so its write still reaches the effect. The
    // refusal is kept per parameter.
    wrapper.SetParameter(2, 0.7f);
    ASSERT_EQ(Log().setParameterCount, 1);
    EXPECT_EQ(Log().setParameters[0].index, 2);
    // A valid value for a refused parameter doesn't lift the refusal, so the write that follows is
    // dropped and the count stays at 1.
    Ask(audioMasterAutomate, 3, 0, nullptr, 0.5f);
    wrapper.SetParameter(3, 0.9f);
    EXPECT_EQ(Log().setParameterCount, 1) << "the refusal stays while the effect is loaded";
}

} // namespace
