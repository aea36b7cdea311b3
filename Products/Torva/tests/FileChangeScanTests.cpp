// The file-change scan on the real main object, with files whose times the
// tests move with utimensat and scripted answers for every branch: what is
// reported, the reload in place under the hold (and without it), failed
// reloads, truncated REX copies, the sampler's take, removed files located
// anew, unloaded or kept, the message pool running dry, the date reset; the
// questions as overlays in the editor's window, which hold no lock while
// open, take their files as they are at the answer and go with the window;
// the modal form holding the cache through a question; and the editor's
// scan tick.
#include "Editor.h"
#include "FileDialog.h"
#include "FileDialogPanels.h"
#include "InWindowDialogs.h"
#include "MissingFileTestSupport.h"
#include "REXTestSupport.h"
#include "RootControl.h"
#include "RootDriver.h"
#include "ScriptedDialogs.h"
#include "StderrCapture.h"
#include "UndoAllocator.h"
#include "UndoManager.h"

#include <gtest/gtest.h>

#include <ctime>
#include <future>

using namespace MissingFileTest;

namespace {

using MT = MessageType::EMessageType;
using VCtrl::FileDialog;
using VCtrl::ScriptedDialogs;

constexpr char kChanged[] = "The following audio file(s) have been changed outside of Torva2\n\n";
constexpr char kReload[] = "\nDo you want to reload these file(s)?";
constexpr char kRemoved[] = "The following audio file(s) have been removed from the original location\n\n";
constexpr char kFind[] = "\nDo you wish to find these files? (Clicking no will cause the samples to be unloaded from "
                         "memory and the undo history to be cleared)";

int64_t Now()
{
    return static_cast<int64_t>(std::time(nullptr));
}

class Scan : public InstrumentWithFiles
{
protected:
    // Cached, its file dated well in the past, so a change a second later
    // is still in the past.
    VObjectRef<AudioFile> Load(const std::string& path)
    {
        const fs::path given(path);
        SetTime(given.extension() == ".truncated" ? fs::path(given).replace_extension() : given, Now() - 100);
        VObjectRef<AudioFile> file = Manager().LoadSample(SString(path.c_str()));
        EXPECT_TRUE(file) << path;
        return file;
    }
    // The questions asked since the last call.
    std::vector<std::string> Questions()
    {
        std::vector<std::string> texts;
        for (const ScriptedDialogs::Call& call : m_dialogs.Calls(ScriptedDialogs::Kind::Question))
            texts.push_back(call.text);
        m_dialogs.ClearCalls();
        return texts;
    }
    // A stereo square at half level over the file, and a newer date.
    static void Overwrite(const std::string& path, int frames)
    {
        const int64_t before = TimeOf(path);
        ASSERT_EQ(TestTools::Run({"/usr/bin/sox", "-r", "44100", "-c", "2", "-n", "-b", "24", "-t", "wavpcm", path,
                                  "synth", std::to_string(frames) + "s", "square", "220", "vol", "0.5"}),
                  0);
        SetTime(path, before + 1);
    }
    std::vector<Handled> Replacements() { return m_torva->Of({MT::e_audioReplaced}); }

    RootControl& EditorRoot() const { return *m_torva->GetEditor()->GetRoot(); }
    // A scan as the editor starts one inside a host: its questions through
    // completions in the editor's window.
    void StartScan()
    {
        Manager().ScanForFileChanges(&EditorRoot(), [this] { ++m_ends; });
    }
    // The same with the scripted answers, which answer each completion at
    // once: the scan has ended when the call returns.
    void ScanNow()
    {
        const int before = m_ends;
        StartScan();
        EXPECT_EQ(m_ends, before + 1) << "the scan ended, once";
    }
    // The open question's box in the editor's window, and its answer.
    VCtrl::AlertPanel* OpenQuestion() const
    {
        return dynamic_cast<VCtrl::AlertPanel*>(VCtrl::InWindowDialogs::Frontmost(&EditorRoot()));
    }
    void Answer(int button)
    {
        VCtrl::AlertPanel* box = OpenQuestion();
        ASSERT_NE(box, nullptr);
        ASSERT_NE(box->Button(static_cast<size_t>(button)), nullptr);
        VCtrl::TestSupport::RootDriver drive(EditorRoot());
        ASSERT_TRUE(drive.ClickOn(*box->Button(static_cast<size_t>(button))));
    }

    ScriptedDialogs m_dialogs;
    int m_ends = 0;
};

TEST_F(Scan, AnEqualDateIsQuietALaterOneIsAskedAndADeclinedChangeWaitsForTheNextChange)
{
    const std::string a = Wav("Kit/A.wav", 500);
    const std::string b = Wav("Kit/B.wav", 500);
    VObjectRef<AudioFile> first = Load(a), second = Load(b);
    SetTime(a, first->GetModificationDate());
    ScanNow();
    EXPECT_TRUE(Questions().empty()) << "the same second";

    SetTime(a, first->GetModificationDate() + 1);
    ScanNow(); // no answer queued: No
    EXPECT_EQ(Questions(), std::vector<std::string>{kChanged + a + "\n" + kReload});
    EXPECT_GE(first->GetModificationDate(), Now() - 1) << "declined: dated now";
    ScanNow();
    EXPECT_TRUE(Questions().empty()) << "not asked again";

    SetTime(a, Now() + 5);
    SetTime(b, Now() + 5);
    ScanNow();
    EXPECT_EQ(Questions(), std::vector<std::string>{kChanged + a + "\nPlus 1 others\n" + kReload});
    EXPECT_TRUE(Replacements().empty());
}

TEST_F(Scan, YesReloadsInPlaceWhileTheAudioSideIsHeldAndEveryLayerFollows)
{
    const std::string path = Wav("Kit/Take.wav", 2000);
    VObjectRef<AudioFile> file = Load(path);
    Layer* one = PutLayer(0, 0, 0, file);
    Layer* two = PutLayer(3, 7, 2, file);
    Overwrite(path, 1000);
    const int64_t before = Manager().GetMemoryUsage();
    TakeEditor();
    m_dialogs.QueueAnswer(FileDialog::kYes);
    StartAudio();
    ScanNow();
    StopAudio();

    EXPECT_EQ(file->GetNumberOfFrames(), 1000u);
    EXPECT_EQ(file->GetAudioBuffer()->GetChannelCount(), 2u);
    EXPECT_NEAR(file->GetPeak(), 0.5f, 0.01f);
    EXPECT_EQ(file->GetPath().StdString(), path);
    const std::vector<Handled> handled = m_torva->Of({MT::e_panic, MT::e_lockSynthThread, MT::e_audioReplaced,
                                                      MT::e_unlockSynthThread});
    ASSERT_EQ(handled.size(), 4u);
    EXPECT_EQ(handled[2].type, MT::e_audioReplaced);
    EXPECT_EQ(handled[2].object, file.get());
    EXPECT_TRUE(handled[2].held) << "announced before the hold ended";
    EXPECT_EQ(handled[2].thread, VFoundation::VThread::GetCurrentThreadID()) << "by the scan's own drain";
    for (const Layer* layer : {one, two})
    {
        EXPECT_EQ(layer->GetAudioFilePtr(), file.get());
        EXPECT_EQ(layer->GetStartEndMarkers().GetEndSample(), 1000u) << "clipped";
        EXPECT_LE(layer->GetLoopMarkers().GetEndSample(), 1000u);
    }
    ExpectReleased();
    const int64_t after = before - 2000 * 4 + 1000 * 2 * 4;
    EXPECT_EQ(Manager().GetMemoryUsage(), after);
    const EditorSide& editor = TakeEditor();
    EXPECT_EQ(editor.Count(MT::e_removeDialog), 1);
    ASSERT_FALSE(editor.totals.empty());
    EXPECT_EQ(editor.totals.back(), static_cast<double>(after));
    Questions();
    ScanNow();
    EXPECT_TRUE(Questions().empty()) << "the reloaded file is dated now";
}

TEST_F(Scan, WithoutTheAudioSideTheAlertIsShownAndTheChangeCountsAsDeclined)
{
    const std::string path = Wav("Kit/Take.wav", 2000);
    VObjectRef<AudioFile> file = Load(path);
    Overwrite(path, 1000);
    m_dialogs.QueueAnswer(FileDialog::kYes);
    const auto started = std::chrono::steady_clock::now();
    ScanNow(); // no audio block runs
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(6 * 125));
    const auto alerts = m_dialogs.Calls(ScriptedDialogs::Kind::Alert);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].text, "Failed to aquire control of the synth process thread");
    EXPECT_EQ(file->GetNumberOfFrames(), 2000u);
    ExpectReleased();
    EXPECT_EQ(TakeEditor().Count(MT::e_removeDialog), 1);
    Questions();
    ScanNow();
    EXPECT_TRUE(Questions().empty());
}

TEST_F(Scan, AFailedReloadKeepsTheSamplesAndIsOfferedAgain)
{
    const std::string path = Wav("Kit/Take.wav", 2000);
    VObjectRef<AudioFile> file = Load(path);
    const int64_t date = file->GetModificationDate();
    TestTools::WriteText(path, "RIFF and nothing more");
    SetTime(path, date + 1);
    m_dialogs.QueueAnswer(FileDialog::kYes);
    StartAudio();
    TorvaTest::StderrCapture capture;
    ScanNow();
    const std::string trace = capture.Finish();
    StopAudio();
    EXPECT_NE(trace.find("Failed to reload file on path " + path + "\n"), std::string::npos) << trace;
    EXPECT_EQ(file->GetNumberOfFrames(), 2000u);
    EXPECT_EQ(file->GetModificationDate(), date);
    EXPECT_TRUE(Replacements().empty());
    ExpectReleased();
    Questions();
    ScanNow();
    EXPECT_EQ(Questions().size(), 1u) << "asked again";
}

TEST_F(Scan, ATruncatedCopyIsComparedWithItsLoopAndReloadedAsOne)
{
    const REX::REXInfo oneBar = {1, 0, 0, 0, 120000, 61440, 4, 4, 0};
    const std::string loop = InTree("Loops/Loop.rx2");
    fs::rename(REXTest::WriteLoop("Loop.rx2", oneBar, {REXTest::Slice(0, 500, 0.25f)}), loop);
    VObjectRef<AudioFile> copy = Load(loop + ".truncated");
    ASSERT_TRUE(copy->HasAudioBuffer());
    const uint32_t frames = copy->GetNumberOfFrames();
    fs::remove(loop);
    fs::rename(REXTest::WriteLoop("Loop.rx2", oneBar, {REXTest::Slice(0, 500, 0.75f)}), loop);
    SetTime(loop, copy->GetModificationDate() + 1);
    m_dialogs.QueueAnswer(FileDialog::kYes);
    StartAudio();
    ScanNow();
    StopAudio();

    EXPECT_EQ(Questions(), std::vector<std::string>{kChanged + loop + "\n" + kReload}) << "the loop's own path";
    EXPECT_EQ(copy->GetPath().StdString(), loop + ".truncated");
    EXPECT_EQ(copy->GetNumberOfFrames(), frames) << "still the musical length";
    EXPECT_NEAR(copy->GetAudioBuffer()->ChanDataAsFloat32s(0)[10], 0.75f, 1e-6f);
    EXPECT_EQ(Replacements().size(), 1u);
}

TEST_F(Scan, TheSamplersTakeInMemoryIsNeverReported)
{
    VObjectRef<AudioFile> take = Load(Wav("Take.wav", 300));
    take->SetFileName(SString("InMemorySamplerFile.sampler")); // as the sampler names its unsaved take
    ScanNow();
    EXPECT_TRUE(Questions().empty());
    EXPECT_EQ(Manager().GetNumberOfCachedFiles(), 1u);
}

// --- removed files

TEST_F(Scan, NoClearsTheUndoHistoryUnloadsTheFilesAndDropsThemAfterThePause)
{
    const std::string a = Wav("Kit/A.wav", 500);
    const std::string b = Wav("Kit/B.wav", 300);
    VObjectRef<AudioFile> first = Load(a), second = Load(b);
    const Layer* one = PutLayer(0, 0, 0, first);
    const Layer* two = PutLayer(1, 2, 3, second);
    VObjectRef<AudioFile> stays = Load(Wav("Kit/C.wav", 100));
    m_torva->GetUndoAllocator()->CreatePadUndo(SString("Loaded A"), 0, 0);
    ASSERT_EQ(m_torva->GetUndoManager()->GetNumUndoSteps(), 1);
    fs::remove(a);
    fs::remove(b);
    TakeEditor();
    StartAudio();
    const auto started = std::chrono::steady_clock::now();
    ScanNow();
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(100));
    StopAudio();

    EXPECT_EQ(Questions(), std::vector<std::string>{kRemoved + a + "\nPlus 1 others\n" + kFind});
    EXPECT_EQ(m_torva->GetUndoManager()->GetNumUndoSteps(), 0);
    EXPECT_EQ(m_torva->GetUndoManager()->GetNumRedoSteps(), 0);
    const std::vector<Handled> unloads = m_torva->Of({MT::e_deallocateSpecifiedSample});
    ASSERT_EQ(unloads.size(), 2u);
    EXPECT_EQ(unloads[0].object, first.get());
    EXPECT_EQ(unloads[1].object, second.get());
    EXPECT_FALSE(one->GetAudioFilePtr());
    EXPECT_FALSE(two->GetAudioFilePtr());
    EXPECT_FALSE(Manager().IsFileAtPathLoaded(SString(a.c_str())));
    EXPECT_FALSE(Manager().IsFileAtPathLoaded(SString(b.c_str())));
    EXPECT_EQ(Manager().GetNumberOfCachedFiles(), 1u);
    const int64_t left = static_cast<int64_t>(stays->GetSampleDataSize());
    EXPECT_EQ(Manager().GetMemoryUsage(), left);
    EXPECT_EQ(TakeEditor().totals, (std::vector<double>{static_cast<double>(left + 300 * 4), static_cast<double>(left)}));
}

TEST_F(Scan, AReplacementGivesTheCachedFileItsPathNameAndIdentityAndEveryLayerPlaysIt)
{
    const std::string a = Wav("Kit/A.wav", 500);
    VObjectRef<AudioFile> file = Load(a);
    const Layer* one = PutLayer(0, 0, 0, file);
    const Layer* two = PutLayer(2, 9, 1, file);
    fs::remove(a);
    const std::string broken = InTree("Moved/Broken.wav");
    TestTools::WriteText(broken, "not a sound");
    const std::string moved = Wav("Moved/Renamed.wav", 800, 2);
    m_dialogs.QueueAnswer(FileDialog::kYes);
    m_dialogs.QueuePath(broken); // refused: asked again
    m_dialogs.QueuePath(moved);
    StartAudio();
    ScanNow();
    StopAudio();

    const auto opens = m_dialogs.Calls(ScriptedDialogs::Kind::OpenFile);
    ASSERT_EQ(opens.size(), 2u);
    EXPECT_EQ(opens[0].title, "Please choose the audio file to load to replace A.wav");
    ASSERT_EQ(opens[0].filters.size(), 1u);
    EXPECT_EQ(opens[0].filters[0].label.StdString(), "Audio files");
    EXPECT_EQ(opens[0].filters[0].extension.StdString(), "wav");
    EXPECT_EQ(file->GetPath().StdString(), moved);
    EXPECT_EQ(file->GetName().StdString(), "Renamed");
    EXPECT_EQ(file->GetIdentity(), "Renamed.wav");
    EXPECT_EQ(Manager().GetFileWithIdentity(SString(moved.c_str())).get(), file.get());
    for (const Layer* layer : {one, two})
    {
        EXPECT_EQ(layer->GetAudioFilePtr(), file.get());
        EXPECT_EQ(layer->GetAudioFilePtr()->GetNumberOfFrames(), 800u);
    }
    const std::vector<Handled> replaced = Replacements();
    ASSERT_EQ(replaced.size(), 1u);
    EXPECT_TRUE(replaced[0].held);
    EXPECT_EQ(Manager().GetMemoryUsage(), 800 * 2 * 4);
    ExpectReleased();
    m_dialogs.ClearCalls();
    ScanNow();
    EXPECT_TRUE(Questions().empty()) << "found where it now is";
}

TEST_F(Scan, CancellingAsksToBeSureAndAConfirmedCancelUnloadsTheFileOnceNothingHoldsIt)
{
    const std::string a = Wav("Kit/A.wav", 500);
    VObjectRef<AudioFile> file = Load(a);
    const Layer* layer = PutLayer(0, 0, 0, file);
    AudioFile* const raw = file.get();
    file = {};
    fs::remove(a);
    m_dialogs.QueueAnswer(FileDialog::kYes); // find it
    m_dialogs.QueuePath("");                 // cancelled
    m_dialogs.QueueAnswer(FileDialog::kNo);  // not sure: asked for the file again
    m_dialogs.QueuePath("");
    m_dialogs.QueueAnswer(FileDialog::kYes); // sure
    ScanNow();

    EXPECT_EQ(m_dialogs.Calls(ScriptedDialogs::Kind::OpenFile).size(), 2u);
    const std::string sure = "Are you sure you want to cancel? This will cause\n" + a + "\nto be unloaded";
    EXPECT_EQ(Questions(), (std::vector<std::string>{kRemoved + a + "\n" + kFind, sure, sure}));
    EXPECT_TRUE(Manager().IsFileAtPathLoaded(SString(a.c_str()))) << "still held by its layer";
    Drain();
    EXPECT_FALSE(layer->GetAudioFilePtr());
    const std::vector<Handled> unloads = m_torva->Of({MT::e_deallocateSpecifiedSample});
    ASSERT_EQ(unloads.size(), 1u);
    EXPECT_EQ(unloads[0].object, raw);
    m_torva->RunEditorTick(); // the hand-back of the audio side's reference
    Manager().UnloadSingleRefSamples();
    EXPECT_EQ(Manager().GetNumberOfCachedFiles(), 0u);
}

TEST_F(Scan, WithoutAPooledMessageNothingIsSwappedAndTheScanEnds)
{
    const std::string path = Wav("Kit/Take.wav", 2000);
    VObjectRef<AudioFile> file = Load(path);
    const std::string gone = Wav("Kit/Gone.wav", 100);
    VObjectRef<AudioFile> removed = Load(gone);
    fs::remove(gone);
    Overwrite(path, 1000);
    Torva::Port* port = m_torva->GetMessagePort();
    std::vector<VObjectRef<VMessaging::Message>> taken;
    while (auto message = port->GetMessage(AudioFileAllocationMessage::TheClass())) taken.push_back(message);
    ASSERT_FALSE(taken.empty());
    const int64_t before = Manager().GetMemoryUsage();
    m_dialogs.QueueAnswer(FileDialog::kYes);
    StartAudio();
    ScanNow();
    StopAudio();

    EXPECT_EQ(Questions().size(), 1u) << "the removed file waits";
    EXPECT_EQ(m_torva->Of({MT::e_lockSynthThread}).size(), 1u) << "the audio side was held";
    EXPECT_EQ(file->GetNumberOfFrames(), 2000u);
    EXPECT_EQ(Manager().GetMemoryUsage(), before);
    ExpectReleased();
    for (auto& message : taken) port->DisposeOfMessage(message);
}

TEST_F(Scan, WithoutAPooledMessageTheRemovedFilesAreLeftAsTheyAre)
{
    const std::string a = Wav("Kit/A.wav", 500);
    const std::string b = Wav("Kit/B.wav", 500);
    VObjectRef<AudioFile> first = Load(a), second = Load(b);
    fs::remove(a);
    fs::remove(b);
    const std::string moved = Wav("Moved/A.wav", 800);
    Torva::Port* port = m_torva->GetMessagePort();
    std::vector<VObjectRef<VMessaging::Message>> taken;
    while (auto message = port->GetMessage(AudioFileAllocationMessage::TheClass())) taken.push_back(message);
    m_dialogs.QueueAnswer(FileDialog::kYes);
    m_dialogs.QueuePath(moved);
    m_dialogs.QueuePath(moved); // would be offered for B
    StartAudio();
    ScanNow();
    StopAudio();

    EXPECT_EQ(m_dialogs.Calls(ScriptedDialogs::Kind::OpenFile).size(), 1u) << "B is not asked for";
    EXPECT_EQ(first->GetPath().StdString(), a);
    EXPECT_EQ(first->GetNumberOfFrames(), 500u);
    EXPECT_TRUE(Replacements().empty());
    ExpectReleased();
    EXPECT_EQ(Manager().GetNumberOfCachedFiles(), 2u);
    for (auto& message : taken) port->DisposeOfMessage(message);
}

TEST_F(Scan, ADateResetKeepsOurOwnWriteFromBeingReported)
{
    const std::string path = Wav("Kit/Take.wav", 500);
    VObjectRef<AudioFile> file = Load(path);
    ASSERT_EQ(file->GetModificationDate(), Now() - 100);
    Wav("Kit/Take.wav", 700); // the sampler writes over it, dated now
    Manager().ResetModificationDateForFile(SString(path.c_str()));
    ScanNow();
    EXPECT_TRUE(Questions().empty());
}

// The clock that stamps a write can run a tick ahead of time(): a write
// stamped past the current second is still our own, and a declined change
// stamped so is not asked about again.
TEST_F(Scan, OurOwnWriteStampedAheadOfTheClockIsNotReported)
{
    const std::string path = Wav("Kit/Take.wav", 500);
    VObjectRef<AudioFile> file = Load(path);
    Wav("Kit/Take.wav", 700);
    SetTime(path, Now() + 3);
    Manager().ResetModificationDateForFile(SString(path.c_str()));
    ScanNow();
    EXPECT_TRUE(Questions().empty()) << "our own write";

    SetTime(path, Now() + 6);
    ScanNow(); // no answer queued: No
    EXPECT_EQ(Questions().size(), 1u);
    ScanNow();
    EXPECT_TRUE(Questions().empty()) << "declined: not asked again";
}

// Modal (no owner, or a program that owns its process): the cache stays the
// scan's until the answer.
TEST_F(Scan, AModalQuestionKeepsALoadOnAnotherThreadWaitingForTheAnswer)
{
    const std::string path = Wav("Kit/Take.wav", 500);
    VObjectRef<AudioFile> file = Load(path);
    SetTime(path, file->GetModificationDate() + 1);
    const std::string other = Wav("Kit/Other.wav", 500);
    struct Waiting : ScriptedDialogs
    {
        int AskQuestion(const char* title, const char* text, const std::vector<SString>& buttons) override
        {
            asked.store(true);
            while (!answer.load()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
            return ScriptedDialogs::AskQuestion(title, text, buttons);
        }
        std::atomic<bool> asked{false}, answer{false};
    } waiting;
    std::thread scan([this] { Manager().ScanForFileChanges(); });
    while (!waiting.asked.load()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    std::atomic<bool> loaded{false};
    std::thread job([&] {
        EXPECT_TRUE(Manager().LoadSample(SString(other.c_str())));
        loaded.store(true);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(loaded.load()) << "the cache is the scan's until the answer";
    waiting.answer.store(true);
    scan.join();
    job.join();
    EXPECT_TRUE(loaded.load());
}

// --- inside a host: the questions as overlays in the editor's window

// The call returns with the question open. Meanwhile a job thread loads a
// file and another program changes a second cached one: the load is not held
// up, and Yes reloads the file the question named and nothing else; the
// other change is asked about at the next scan.
TEST_F(Scan, AQuestionInTheWindowHoldsNoLockAndItsAnswerReloadsOnlyTheFilesItNamed)
{
    const std::string named = Wav("Kit/Named.wav", 2000);
    const std::string later = Wav("Kit/Later.wav", 2000);
    VObjectRef<AudioFile> file = Load(named), other = Load(later);
    Overwrite(named, 1000);
    const std::string loose = Wav("Kit/Loose.wav", 300);
    VCtrl::InWindowDialogs inWindow; // in front of the scripted answers
    StartAudio();
    StartScan();
    EXPECT_EQ(m_ends, 0) << "the call returned with the question open";
    ASSERT_EQ(VCtrl::InWindowDialogs::OpenCount(&EditorRoot()), 1u);
    EXPECT_TRUE(Manager().IsScanOpen());

    auto job = std::async(std::launch::async, [&] {
        const bool loaded = static_cast<bool>(Manager().LoadSample(SString(loose.c_str())));
        Overwrite(later, 500);
        return loaded;
    });
    ASSERT_EQ(job.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "the load waited on the question";
    EXPECT_TRUE(job.get());
    EXPECT_EQ(file->GetNumberOfFrames(), 2000u) << "nothing reloads before the answer";
    StartScan();
    EXPECT_EQ(VCtrl::InWindowDialogs::OpenCount(&EditorRoot()), 1u) << "no second scan while one is open";
    EXPECT_EQ(m_ends, 1) << "the refused one ended at once";

    Answer(FileDialog::kYes);
    StopAudio();
    EXPECT_EQ(m_ends, 2);
    EXPECT_FALSE(Manager().IsScanOpen());
    EXPECT_EQ(VCtrl::InWindowDialogs::OpenCount(&EditorRoot()), 0u);
    EXPECT_EQ(file->GetNumberOfFrames(), 1000u);
    EXPECT_EQ(other->GetNumberOfFrames(), 2000u) << "not named by the question";
    const std::vector<Handled> replaced = Replacements();
    ASSERT_EQ(replaced.size(), 1u);
    EXPECT_EQ(replaced[0].object, file.get());
    EXPECT_TRUE(replaced[0].held);
    ExpectReleased();
    EXPECT_TRUE(m_dialogs.Calls().empty()) << "nothing modal was asked";

    StartScan();
    EXPECT_EQ(VCtrl::InWindowDialogs::OpenCount(&EditorRoot()), 1u) << "the other change, now";
    Answer(FileDialog::kNo);
    EXPECT_EQ(m_ends, 3);
    EXPECT_EQ(other->GetNumberOfFrames(), 2000u);
}

// An answer takes its files as they are when it is given: a changed file
// unloaded meanwhile, or written by us meanwhile (its date reset), is not
// reloaded and the audio side is never held; a removed file that has come
// back is not unloaded, nor is the undo history cleared.
TEST_F(Scan, AnAnswerTakesItsFilesAsTheyAreWhenItIsGiven)
{
    VCtrl::InWindowDialogs inWindow;
    const auto open = [&] { return VCtrl::InWindowDialogs::OpenCount(&EditorRoot()); };
    StartAudio();
    {
        SCOPED_TRACE("changed, then unloaded");
        const std::string path = Wav("Kit/Unloaded.wav", 500);
        VObjectRef<AudioFile> file = Load(path);
        Overwrite(path, 300);
        StartScan();
        ASSERT_EQ(open(), 1u);
        file = {};
        Manager().UnloadSingleRefSamples();
        ASSERT_FALSE(Manager().IsFileAtPathLoaded(SString(path.c_str())));
        Answer(FileDialog::kYes);
        EXPECT_EQ(open(), 0u);
    }
    {
        SCOPED_TRACE("changed, then our own write");
        const std::string path = Wav("Kit/Ours.wav", 500);
        VObjectRef<AudioFile> file = Load(path);
        Overwrite(path, 300);
        StartScan();
        ASSERT_EQ(open(), 1u);
        Manager().ResetModificationDateForFile(SString(path.c_str()));
        Answer(FileDialog::kYes);
        EXPECT_EQ(file->GetNumberOfFrames(), 500u);
    }
    EXPECT_TRUE(m_torva->Of({MT::e_lockSynthThread}).empty()) << "nothing to reload: the audio side was not held";
    EXPECT_TRUE(Replacements().empty());
    {
        SCOPED_TRACE("removed, then back");
        const std::string path = Wav("Kit/Back.wav", 500);
        VObjectRef<AudioFile> file = Load(path);
        PutLayer(0, 0, 0, file);
        m_torva->GetUndoAllocator()->CreatePadUndo(SString("Loaded Back"), 0, 0);
        fs::rename(path, path + ".away");
        StartScan();
        ASSERT_EQ(open(), 1u);
        fs::rename(path + ".away", path);
        Answer(FileDialog::kNo);
        EXPECT_TRUE(Manager().IsFileAtPathLoaded(SString(path.c_str())));
        EXPECT_EQ(m_torva->GetUndoManager()->GetNumUndoSteps(), 1);
        EXPECT_TRUE(m_torva->Of({MT::e_deallocateSpecifiedSample}).empty());
    }
    StopAudio();
    EXPECT_EQ(m_ends, 3);
    EXPECT_FALSE(Manager().IsScanOpen());
}

// Locating a removed file through the window: the open dialog is an overlay
// too, a refused file brings it back, and the chosen one takes the cached
// file's place while the audio side is held.
TEST_F(Scan, ARemovedFileIsLocatedThroughTheOverlaysOneAfterTheOther)
{
    const std::string a = Wav("Kit/A.wav", 500);
    VObjectRef<AudioFile> file = Load(a);
    fs::remove(a);
    // Beside it, where the dialog opens.
    const std::string moved = Wav("Kit/Renamed.wav", 800);
    const std::string broken = InTree("Kit/Broken.wav");
    TestTools::WriteText(broken, "not a sound");
    VCtrl::InWindowDialogs inWindow;
    StartAudio();
    StartScan();
    Answer(FileDialog::kYes);
    for (const std::string& chosen : {broken, moved})
    {
        SCOPED_TRACE(chosen);
        auto* browser = dynamic_cast<VCtrl::FileBrowserPanel*>(VCtrl::InWindowDialogs::Frontmost(&EditorRoot()));
        ASSERT_NE(browser, nullptr) << "the open dialog in the window";
        EXPECT_EQ(m_ends, 0);
        size_t row = browser->Entries().size();
        for (size_t i = 0; i < browser->Entries().size(); ++i)
            if (browser->Entries()[i].name == fs::path(chosen).filename().string()) row = i;
        ASSERT_LT(row, browser->Entries().size());
        browser->SelectRow(row, 0);
        VCtrl::TestSupport::RootDriver drive(EditorRoot());
        drive.ClickOn(*browser->ConfirmButton());
    }
    StopAudio();
    EXPECT_EQ(m_ends, 1);
    EXPECT_EQ(VCtrl::InWindowDialogs::OpenCount(&EditorRoot()), 0u);
    EXPECT_EQ(file->GetPath().StdString(), moved);
    EXPECT_EQ(file->GetNumberOfFrames(), 800u);
    ASSERT_EQ(Replacements().size(), 1u);
    EXPECT_TRUE(Replacements()[0].held);
    ExpectReleased();
}

// --- the editor's scan tick

std::atomic<double> g_clock{0.0};
double TestClock() noexcept
{
    return g_clock.load();
}

TEST_F(Scan, TheEditorScansTenSecondsApartHoweverLongAQuestionStaysOpenAndThenUnloads)
{
    const std::string path = Wav("Kit/Take.wav", 500);
    VObjectRef<AudioFile> file = Load(path);
    Load(Wav("Kit/Loose.wav", 100)); // held by the cache alone
    SetTime(path, file->GetModificationDate() + 1);
    struct Slow : ScriptedDialogs
    {
        int AskQuestion(const char* title, const char* text, const std::vector<SString>& buttons) override
        {
            g_clock.store(g_clock.load() + 100.0); // the user takes a while
            return ScriptedDialogs::AskQuestion(title, text, buttons);
        }
    } slow;
    Editor& editor = *m_torva->GetEditor();
    g_clock = 0.0;
    editor.SetScanClock(&TestClock);
    const auto tickAt = [&](double seconds) {
        g_clock = seconds;
        editor.ATC_Tick_After_Messages();
        return slow.Calls(ScriptedDialogs::Kind::Question).size();
    };
    EXPECT_EQ(tickAt(10.0), 0u) << "not yet";
    EXPECT_EQ(Manager().GetNumberOfCachedFiles(), 2u) << "no scan, no unload";
    EXPECT_EQ(tickAt(10.5), 1u);
    EXPECT_EQ(Manager().GetNumberOfCachedFiles(), 1u) << "the unload follows the scan";
    SetTime(path, Now() + 50);
    EXPECT_EQ(tickAt(115.0), 1u) << "the question's hundred seconds do not count";
    EXPECT_EQ(tickAt(121.0), 2u);
}

} // namespace

namespace {

// Through the editor's tick inside a host: the tick returns with the
// question open and starts no second scan however long it stays; closing the
// window takes the question away unanswered (the file keeps its date), no
// scan runs while the window is closed, and the first tick after the next
// open asks again.
TEST_F(Scan, TheEditorsQuestionGoesWithTheWindowAndComesBackAfterTheNextOpen)
{
    const std::string path = Wav("Kit/Take.wav", 500);
    VObjectRef<AudioFile> file = Load(path);
    const int64_t date = file->GetModificationDate();
    SetTime(path, date + 1);
    VCtrl::InWindowDialogs inWindow;
    Editor& editor = *m_torva->GetEditor();
    g_clock = 0.0;
    editor.SetScanClock(&TestClock);
    const auto tickAt = [&](double seconds) {
        g_clock = seconds;
        editor.ATC_Tick_After_Messages();
        return VCtrl::InWindowDialogs::OpenCount(&EditorRoot());
    };
    EXPECT_EQ(tickAt(10.5), 1u) << "the tick returned with the question open";
    EXPECT_EQ(tickAt(100.0), 1u) << "no second scan while it is open";
    m_host.Dispatch(effEditClose);
    EXPECT_EQ(VCtrl::InWindowDialogs::OpenCount(&EditorRoot()), 0u);
    EXPECT_FALSE(Manager().IsScanOpen());
    EXPECT_EQ(file->GetModificationDate(), date) << "unanswered";
    EXPECT_EQ(tickAt(200.0), 0u);
    EXPECT_EQ(tickAt(300.0), 0u) << "nobody could answer while the window is closed";
    int window = 0;
    m_host.Dispatch(effEditOpen, 0, 0, &window);
    EXPECT_EQ(tickAt(301.0), 1u) << "asked again";
    Answer(FileDialog::kNo);
    EXPECT_GE(file->GetModificationDate(), Now() - 1) << "declined: dated now";
    EXPECT_EQ(tickAt(310.0), 0u) << "the period runs from the answer";
    EXPECT_TRUE(m_dialogs.Calls().empty()) << "nothing modal was asked";
}

} // namespace
