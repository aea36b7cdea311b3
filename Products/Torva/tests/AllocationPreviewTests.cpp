// Previews: the preview job replaces earlier previews only, a REX loop is
// heard whole, other kinds are ignored, and the file reaches the audio side's
// preview voice.
#include "AllocationTestSupport.h"

#include "PlatformREX.h"
#include "REXTestSupport.h"
#include "ScriptedDialogs.h"

namespace AllocTest {
namespace {

class HubPreviews : public HubTest
{
protected:
    // Every preview passes the same flag and zero markers, so the tests differ only in the path.
    void Preview(const std::string& path) { Hub().DoPreviewFile(VString(path.c_str()), false, AudioFileMarkers(0, 0)); }
    VCtrl::ScriptedDialogs m_dialogs;
};

TEST_F(HubPreviews, OfTwoInARowOnlyTheSecondSounds)
{
    const std::string first = Sound("First.wav", 44100);
    const std::string second = Sound("Second.wav", 300);
    // Held here too, so the cache keeps the file the audio side names.
    VObjectRef<AudioFile> heard = Loaded(second);
    StartAudio();
    Preview(first);
    // No Tick runs between the two calls, so the hub's tick cannot handle anything from the first
    // preview before the second is requested.
    Preview(second);
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(WaitForSynth(MT::e_previewVoice, 1));
    EXPECT_EQ(m_torva->LastPreviewed(), heard.get());
    // WaitForSynth returns once the count is at least 1; ten more ticks give a late second message
    // time to break the exact count below.
    for (int i = 0; i < 10; ++i) Tick();
    EXPECT_EQ(m_torva->Count(MT::e_previewVoice), 1);
    EXPECT_TRUE(m_dialogs.Calls().empty()) << "the replaced preview is silent";
    EXPECT_TRUE(m_editor.Progress().empty()) << "previews send no progress";
}

TEST_F(HubPreviews, LeaveOtherLoadsAloneAndIgnoreWhatIsNoAudio)
{
    std::vector<AllocationManager::FileTarget> kit;
    for (int pad = 0; pad < 6; ++pad)
        kit.emplace_back(SString(Sound("Hit" + std::to_string(pad) + ".wav", 20000)), 0u, static_cast<uint32_t>(pad),
                         0u);
    const std::string clicked = Sound("Clicked.wav", 300);
    VObjectRef<AudioFile> heard = Loaded(clicked);
    TestTools::WriteText(TestTools::TempPath("Drops/Song.torva"), "<root/>");
    TestTools::WriteText(TestTools::TempPath("Drops/Notes.txt"), "text");
    StartAudio();
    Hub().DoLoadAudioFiles(kit, false);
    Preview(clicked);
    // Requested after the audio file: had either one replaced that preview or sounded itself, the
    // checks on the count and the last file would fail.
    for (const char* other : {"Song.torva", "Notes.txt"}) Preview(TestTools::TempPath(std::string("Drops/") + other));
    ASSERT_TRUE(Settle());
    // Six targets, one per pad from 0 to 5, so six layer messages are awaited.
    ASSERT_TRUE(WaitForSynth(MT::e_setLayer, 6)) << "the list loaded whole";
    ASSERT_TRUE(WaitForSynth(MT::e_previewVoice, 1));
    for (int i = 0; i < 10; ++i) Tick();
    EXPECT_EQ(m_torva->Count(MT::e_previewVoice), 1);
    EXPECT_EQ(m_torva->LastPreviewed(), heard.get());
    EXPECT_TRUE(SawComplete());
}

class REXPreviews : public HubPreviews
{
protected:
    void SetUp() override
    {
        std::string error;
        // Loaded before the instrument is created. On failure the assertion returns here with
        // m_torva still null, which CloseHub accepts during TearDown.
        ASSERT_NE(REX::LoadLibrary(TORVA_TEST_REX_LIBRARY, &error), nullptr) << error;
        HubPreviews::SetUp();
    }
};

TEST_F(REXPreviews, AREXLoopIsHeardWholeInItsTruncatedForm)
{
    const REX::REXInfo oneBar = {2, 0, 0, 0, 120000, 61440, 4, 4, 0};
    // The second slice starts at 30720, halfway through the length of 61440.
    const std::string loop = REXTest::WriteLoop("Drops/Break.rx2", oneBar,
                                                {REXTest::Slice(0, 400, 0.5f), REXTest::Slice(30720, 400, 0.25f)});
    VObjectRef<AudioFile> whole = Loaded(loop + ".truncated");
    // LastPreviewed starts as null, so a null reference here could make the pointer comparison
    // below pass without any file.
    ASSERT_TRUE(whole);
    StartAudio();
    Preview(loop);
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(WaitForSynth(MT::e_previewVoice, 1));
    EXPECT_EQ(m_torva->LastPreviewed(), whole.get()) << "the truncated copy, not the slices";
}

} // namespace
} // namespace AllocTest
