// The root's drag mapper driven as the host drives it: internal drags past
// the threshold, targets entered, moved over and left in their own
// coordinates, drops falling through to parents; paths from the desktop
// turned into objects by the import mappers and their caches; objects written
// out by export mappers, with and without a job on the export thread; and
// the root destroyed while an export still runs.
#include "CDragMapper.h"
#include "CtrlRoot.h"
#include "FakeHostView.h"
#include "RootDriver.h"
#include "VCtrlLibrary.h"
#include "VMouse.h"
#include "VMouseCursor.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using VCtrl::CDragMapper;
using VCtrl::Ctrl;
using VCtrl::CtrlRoot;
using VCtrl::ICtrlDragSource;
using VCtrl::TPoint;
using VCtrl::TRect;
using VCtrl::VMouse;
using VCtrl::VMouseCursor;
using VCtrl::TestSupport::FakeHostView;
using VCtrl::TestSupport::RootDriver;
using VFoundation::MakeRef;
using VFoundation::SString;
using VFoundation::VClass;
using VFoundation::VJob;
using VFoundation::VObject;
using VFoundation::VObjectArrayTmpl;
using VFoundation::VObjectRef;
using VFoundation::VString;

namespace {

using Log = std::vector<std::string>;

// Packs four characters into one int, the first in the highest byte: 'M' is 0x4D and 'i', 'd', 'i'
// are 0x69, 0x64, 0x69, which gives 0x4D696469. The top byte is below 0x80, so the value stays
// positive.
constexpr int kMidi = ('M' << 24) | ('i' << 16) | ('d' << 8) | 'i';

// Writes a point as it appears in the log lines, so (15, 15) becomes "15,15" without a space. The
// expected strings in the tests rely on this exact form.
std::string At(const TPoint<int>& p) { return std::to_string(p.x) + "," + std::to_string(p.y); }

// What a sample file or a pattern becomes.
class DragSample : public VObject
{
public:
    V_DECLARE_CLASS(DragSample)
    explicit DragSample(VClass* cls = nullptr) : VObject(cls ? cls : TheClass()) {}
    // Carries the origin of the sample into the log: Describe prints it after "sample:", so a test
    // can tell which importer made an object and from which path.
    std::string m_name;
};
V_IMPLEMENT_CLASS(DragSample, VObject)

class DragPattern : public VObject
{
public:
    V_DECLARE_CLASS(DragPattern)
    explicit DragPattern(VClass* cls = nullptr) : VObject(cls ? cls : TheClass()) {}
};
V_IMPLEMENT_CLASS(DragPattern, VObject)

VObjectRef<DragSample> Sample(const std::string& name)
{
    VObjectRef<DragSample> sample = DragSample::NewTyped();
    sample->m_name = name;
    return sample;
}

// Turns a dragged object into the text the log and the offered lists compare. The dynamic type
// decides, and a list describes its elements by calling this again, so two paths give
// "paths[str:/tmp/a.wav|str:/tmp/b.wav]". Null is accepted and gives "null".
std::string Describe(const VObject* object)
{
    if (!object) return "null";
    if (auto* sample = dynamic_cast<const DragSample*>(object)) return "sample:" + sample->m_name;
    if (dynamic_cast<const DragPattern*>(object)) return "pattern";
    if (auto* text = dynamic_cast<const VString*>(object)) return "str:" + text->StdString();
    if (auto* list = dynamic_cast<const VObjectArrayTmpl<VFoundation::VCopyableObject>*>(object))
    {
        std::string out = "paths[";
        for (const auto& element : *list)
        {
            // Right after the opening bracket no separator is wanted; later the string ends in the
            // text of an element and a bar goes in before the next one.
            if (out.back() != '[') out += "|";
            out += Describe(element.get());
        }
        return out + "]";
    }
    return "other";
}

// Logs every drag call; accepts the object classes listed (or any array of
// paths when acceptsPaths) and takes drops when takesDrops.
class DragPad : public Ctrl
{
public:
    V_DECLARE_CLASS(DragPad)
    explicit DragPad(VClass* cls = nullptr) : Ctrl(cls ? cls : TheClass()) {}

    bool CanAcceptDraggedObject(ICtrlDragSource*, VObject* object) override
    {
        // Questions go into a list of their own and not into the shared log, so the expected logs
        // do not depend on how often the mapper asks.
        offered.push_back(Describe(object));
        // For an array the answer is acceptsPaths alone; the class list below is not consulted.
        if (dynamic_cast<VObjectArrayTmpl<VFoundation::VCopyableObject>*>(object)) return acceptsPaths;
        // The class must be the very one listed: an object of a derived class does not match. An
        // empty list declines every single object, which is how a pad starts out.
        for (VClass* cls : accepts)
            if (object && object->Class() == cls) return true;
        return false;
    }
    VMouseCursor* GetDragCursor(ICtrlDragSource*, VObject*) override
    {
        // Differs from the cursor FakeSource answers, so a test can read from the current cursor
        // whether the control or the source supplied it.
        return VMouseCursor::SystemCursor(VMouseCursor::kPlusCursor);
    }
    bool DragEnter(ICtrlDragSource*, VObject* object, const TPoint<int>& p, int m) override
    {
        // The only line that records the int passed with the point, as "m0" for zero; moves and
        // drops leave it out.
        return Note("enter " + At(p) + " m" + std::to_string(m) + " " + Describe(object));
    }
    bool DragMove(ICtrlDragSource*, VObject*, const TPoint<int>& p, int) override { return Note("move " + At(p)); }
    bool DragExit(ICtrlDragSource*, VObject*) override { return Note("exit"); }
    bool OnDroppedObject(const TPoint<int>& p, int, VObject* object, ICtrlDragSource* source) override
    {
        // The line is written before the answer is given, so a declined drop shows in the log too.
        // The suffix " from source" appears when there is a source object, which separates
        // internal drags from those coming from outside.
        Note(std::string("drop ") + At(p) + " " + Describe(object) + (source ? " from source" : ""));
        return takesDrops;
    }

    // Must be set before the first drag call, since Note uses it without a check; the fixture's
    // Make does so before it puts the control into the tree.
    Log* log = nullptr;
    std::vector<VClass*> accepts;
    bool acceptsPaths = false;
    bool takesDrops = true;
    // Grows with each question and is not emptied by Take; a test that compares it a second time
    // clears it first.
    std::vector<std::string> offered;

private:
    // Answers true whatever is logged, so entering, moving and leaving count as handled and only
    // takesDrops can make a pad refuse.
    bool Note(const std::string& what)
    {
        log->push_back(GetName().StdString() + " " + what);
        return true;
    }
};
V_IMPLEMENT_CLASS(DragPad, Ctrl)

// A pattern slot: a control class of its own for class registrations.
class DragSlot : public DragPad
{
public:
    // Gives the slot a class object distinct from DragPad's. An importer registered for
    // DragSlot::TheClass() is therefore found for the slot but not for pad or inner, although they
    // share all their behaviour.
    V_DECLARE_CLASS(DragSlot)
    explicit DragSlot(VClass* cls = nullptr) : DragPad(cls ? cls : TheClass()) {}
};
V_IMPLEMENT_CLASS(DragSlot, DragPad)

class FakeSource : public ICtrlDragSource
{
public:
    // Keeps a reference to the log and a bare pointer to the control; the fixture owns both and
    // has to outlive the source's use of them.
    FakeSource(Log& log, Ctrl* control) : m_log(log), m_control(control) {}
    Ctrl* GetCtrl() const override { return m_control; }
    VMouseCursor* GetDragCursor(ICtrlDragSource const*, VObject const*) const override
    {
        // The opposite of DragPad's plus cursor: seeing it means no control under the mouse
        // accepted the object.
        return VMouseCursor::SystemCursor(VMouseCursor::kNotAllowedCursor);
    }
    void DragEnded(VObject const* object) override { m_log.push_back("source ended " + Describe(object)); }
    void DragAborted(VObject const* object) override { m_log.push_back("source aborted " + Describe(object)); }
    void DragJobCreated(VJob*) override { m_log.push_back("source job"); }

private:
    Log& m_log;
    Ctrl* m_control;
};

// Makes a sample named after the mapper and the path; null when told.
class FakeImporter : public VCtrl::IFileImportMapper
{
public:
    // With answersNull the importer is still found, called and logged, but hands back an empty
    // reference. That differs from not being registered at all.
    FakeImporter(Log& log, const char* name, bool answersNull = false)
        : m_log(log), m_name(name), m_null(answersNull)
    {
    }
    VObjectRef<VObject> CreateObjectFromFile(Ctrl* control, VString const& path) override
    {
        // Counted before the null case is decided, so made is the number of times the mapper
        // asked, not the number of objects it got.
        ++made;
        // A null control is written as "-". The path is logged as received, which shows that an
        // upper case extension reaches the importer unchanged.
        m_log.push_back(m_name + " makes " + (control ? control->GetName().StdString() : "-") + " " +
                        path.StdString());
        if (m_null) return {};
        return VFoundation::VObjectRefCast<VObject>(Sample(m_name + ":" + path.StdString()));
    }
    int made = 0;

private:
    Log& m_log;
    std::string m_name;
    bool m_null;
};

// Hands back the files and, when given one, the job that writes them.
class FakeExporter : public VCtrl::IFileExportMapper
{
public:
    // Fills in the type code, the files and the job even when it is set to fail, so a test with
    // succeeds = false shows that the return value alone decides. A null job means the files are
    // ready at once.
    bool CreateFilesFromObject(ICtrlDragSource*, VObject* object, int* typeCode, VObjectArrayTmpl<VString>& out,
                               VObjectRef<VJob>& jobOut) override
    {
        ++asked;
        // Kept only to compare identity with the object being dragged; it holds no reference and
        // should not be followed later.
        lastObject = object;
        *typeCode = kMidi;
        for (const std::string& file : files) out.AddObjectTyped(MakeRef<VString>(file.c_str()));
        // Shares the job and does not give it away: the exporter keeps a reference of its own
        // until a test clears the job member.
        jobOut = job;
        return succeeds;
    }
    std::vector<std::string> files;
    VObjectRef<VJob> job;
    bool succeeds = true;
    int asked = 0;
    VObject* lastObject = nullptr;
};

// A job whose work is a test function, run on whichever thread runs it.
class FunctionJob : public VJob
{
public:
    // The work usually captures locals of a test by reference and runs on another thread, so those
    // locals have to live until the job has finished.
    explicit FunctionJob(std::function<bool(VJob&)> work, std::atomic<bool>* destroyed = nullptr)
        : m_work(std::move(work)), m_destroyed(destroyed)
    {
    }
    ~FunctionJob() override
    {
        // Tells a test when the last reference to the job has gone. The flag is atomic because
        // that can happen on a thread other than the one reading it.
        if (m_destroyed) m_destroyed->store(true);
    }
    bool DoJob() override { return m_work(*this); }
    float JobProgress() override { return 0.0f; }

private:
    std::function<bool(VJob&)> m_work;
    std::atomic<bool>* m_destroyed;
};

std::string CurrentThreadName()
{
    char name[32] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    return name;
}

VObjectArrayTmpl<VString> Strings(const std::vector<std::string>& texts)
{
    VObjectArrayTmpl<VString> strings;
    for (const std::string& text : texts) strings.AddObjectTyped(MakeRef<VString>(text.c_str()));
    return strings;
}

// root 400 x 300 in a fake host view
//   panel (10, 10, 200, 150)
//     pad (20, 20, 50, 50)
//     slot (100, 20, 90, 100) > inner (5, 5, 60, 60)
//   side (250, 10, 100, 100)
//   source (250, 150, 100, 100): where internal drags start
class DragMapperTest : public testing::Test
{
protected:
    // Builds from the outside in: library, host view, root, then the controls, the source that
    // points to one of them, and the driver that needs the root. TearDown takes them apart roughly
    // in reverse.
    void SetUp() override
    {
        VCtrl::InitializeLibrary();
        m_host = std::make_unique<FakeHostView>();
        m_root = MakeRef<CtrlRoot>(nullptr, TRect<int>(0, 0, 1, 1), nullptr);
        m_root->InitializeWithNSView(&m_parentView, TRect<int>(0, 0, 400, 300));
        // The root is created 1 x 1; this gives it the 400 x 300 that the coordinates in the tests
        // count on, such as (390, 5) being inside and (-20, 100) outside.
        m_root->SetRectAndResizeParent(0, 0, 400, 300);
        // Each rectangle is relative to its parent. Slot therefore starts at (110, 30) in the root
        // and inner at (115, 35), so the root point (130, 50) is (20, 20) in slot and (15, 15) in
        // inner.
        panel = Make<DragPad>("panel", m_root.get(), {10, 10, 200, 150});
        pad = Make<DragPad>("pad", panel, {20, 20, 50, 50});
        slot = Make<DragSlot>("slot", panel, {100, 20, 90, 100});
        inner = Make<DragPad>("inner", slot, {5, 5, 60, 60});
        side = Make<DragPad>("side", m_root.get(), {250, 10, 100, 100});
        sourceCtrl = Make<DragPad>("source", m_root.get(), {250, 150, 100, 100});
        m_source = std::make_unique<FakeSource>(m_log, sourceCtrl);
        m_drive = std::make_unique<RootDriver>(*m_root);
    }
    void TearDown() override
    {
        // The driver was built on the root, so it goes first; the references to the controls
        // follow, before the root is uninitialized.
        m_drive.reset();
        m_made.clear();
        // The root can already be null here, because one test destroys it itself.
        if (m_root) m_root->Uninitialize();
        m_root = nullptr;
        m_host.reset();
        VCtrl::UninitializeLibrary();
    }
    // Creates a control, names it for the log and places it under its parent. The bare pointer
    // returned stays valid as long as m_made holds the reference.
    template <class T>
    T* Make(const char* name, Ctrl* parent, const TRect<int>& rect)
    {
        VObjectRef<T> control = T::NewTyped();
        control->SetName(SString(name));
        // Set before Init, so the control is never in the tree without a log to write to.
        control->log = &m_log;
        control->Init(0, rect, parent);
        m_made.push_back(control);
        return control.get();
    }
    CDragMapper& Mapper() { return m_root->GetDragMapper(); }
    // Presses on the source and starts dragging the object from it.
    void StartDrag(VObject* object, const TPoint<int>& at = {300, 200})
    {
        // Brings the mouse to the source, presses, and gives the source control the capture before
        // the drag begins. The position of the press is what the threshold is measured from, so
        // tests pass another point when the exact distance matters.
        m_drive->Move(at);
        m_drive->Press(at);
        sourceCtrl->BecomeModal();
        ASSERT_TRUE(m_root->StartDragFromSourceWithObject(m_source.get(), object));
    }
    Log Take()
    {
        // The swap empties m_log but keeps it the same object; the controls, the source and the
        // importers all point to it. Each comparison thus sees only what was logged since the
        // previous Take.
        Log taken;
        taken.swap(m_log);
        return taken;
    }
    // Ticks until done or five seconds have passed.
    bool TickUntil(const std::function<bool()>& done)
    {
        // The condition is checked before the first pass, so a result that is already there costs
        // no tick. Each round sleeps briefly to let the export thread work, then pumps on the
        // test's thread. False means the time ran out, and callers assert on it.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done())
        {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            m_drive->Pump();
        }
        return true;
    }
    static VMouseCursor* Cursor(VMouseCursor::eCursorType type) { return VMouseCursor::SystemCursor(type); }
    std::string TempFolder(const char* name)
    {
        // Needs HOME in the environment. A folder that already exists is accepted, so repeated
        // runs do not fail here.
        const std::string folder = std::string(std::getenv("HOME")) + "/" + name;
        std::filesystem::create_directories(folder);
        return folder;
    }

    // Declared before everything that points to it, so it is destroyed after them.
    Log m_log;
    int m_parentView = 0;
    std::unique_ptr<FakeHostView> m_host;
    VObjectRef<CtrlRoot> m_root;
    // Owns the controls together with the tree; the bare pointers below borrow from it and must
    // not be used once it has been cleared and the root is gone.
    std::vector<VObjectRef<Ctrl>> m_made;
    std::unique_ptr<FakeSource> m_source;
    std::unique_ptr<RootDriver> m_drive;
    DragPad* panel = nullptr;
    DragPad* pad = nullptr;
    DragSlot* slot = nullptr;
    DragPad* inner = nullptr;
    DragPad* side = nullptr;
    DragPad* sourceCtrl = nullptr;
};

// --- Internal drags ---------------------------------------------------------------

TEST_F(DragMapperTest, AMoveJustAtTheThresholdKeepsWaitingOneJustPastStartsAndAPressAndReleaseIsAClick)
{
    // The local reference keeps the sample alive for both drags of the test, since StartDrag is
    // given only a bare pointer.
    const VObjectRef<DragSample> kick = Sample("kick");
    side->accepts = {DragSample::TheClass()};
    StartDrag(kick.get(), {260, 160});
    EXPECT_EQ(m_root->GetModalCtrl(), sourceCtrl) << "a running drag keeps the capture";
    // (6, 8) is exactly 10 away: swallowed, nothing reaches the tree.
    m_drive->Move({266, 168});
    EXPECT_TRUE(Mapper().IsAwaitingThreshold());
    EXPECT_TRUE(Take().empty());
    // (7, 8) is about 10.6 away, so this move starts the drag. The source begins at (250, 150),
    // which makes the point (17, 18) in its own coordinates.
    m_drive->Move({267, 168});
    EXPECT_FALSE(Mapper().IsAwaitingThreshold());
    EXPECT_EQ(Take(), (Log{"source enter 17,18 m0 sample:kick", "source move 17,18"}))
        << "the source control declines: it is the target, with the source's cursor";
    EXPECT_EQ(VMouse::GetCursor(), Cursor(VMouseCursor::kNotAllowedCursor));
    m_drive->Release({267, 168});
    // A release first sends a move at its own point, then the drop. The drop arrives although the
    // control declined the object when asked, and the source hears of the end before the target is
    // left.
    EXPECT_EQ(Take(), (Log{"source move 17,18", "source drop 17,18 sample:kick from source", "source ended sample:kick",
                           "source exit"}));

    // Press and release without moving: a click, never a drop.
    StartDrag(kick.get(), {300, 200});
    // (4, 4) is less than 6 away and stays under the threshold, so no control is entered and the
    // release has no target to drop on.
    m_drive->Move({304, 204});
    m_drive->Release({304, 204});
    EXPECT_EQ(Take(), (Log{"source aborted sample:kick"}));
    EXPECT_EQ(Mapper().GetDraggedObject(), nullptr);
    EXPECT_EQ(VMouse::GetCursor(), Cursor(VMouseCursor::kArrowCursor));
}

TEST_F(DragMapperTest, OverAControlThatDeclinesTheSourcesCursorShowsAndTheDeepestEnabledControlStillHearsTheMove)
{
    const VObjectRef<DragSample> kick = Sample("kick");
    StartDrag(kick.get());
    // Passes the threshold and lands on side, which becomes the target although it accepts
    // nothing. Its enter and move are thrown away by the Take that follows.
    m_drive->Move({300, 100});
    Take();
    // inner (at 115, 35 in the root) declines and so do its parents.
    m_drive->Move({130, 50});
    EXPECT_EQ(Take(), (Log{"side exit", "inner enter 15,15 m0 sample:kick", "inner move 15,15"}));
    EXPECT_EQ(VMouse::GetCursor(), Cursor(VMouseCursor::kNotAllowedCursor));
    EXPECT_EQ(Mapper().GetDropTarget(), inner);
    // A disabled inner is not hit: the move goes to the slot.
    inner->SetEnabled(false);
    // With no control accepting, the deepest enabled one is the target. Slot starts at (110, 30)
    // in the root, so (131, 51) is (21, 21) in it.
    m_drive->Move({131, 51});
    EXPECT_EQ(Take(), (Log{"slot enter 21,21 m0 sample:kick", "slot move 21,21"})) << "inner is disabled: no exit";
}

TEST_F(DragMapperTest, TargetsAreEnteredMovedOverAndLeftInOrderInTheirOwnCoordinatesAndAParentTakesTheDropAChildDeclines)
{
    const VObjectRef<DragSample> kick = Sample("kick");
    slot->accepts = {DragSample::TheClass()};
    side->accepts = {DragSample::TheClass()};
    // Has no effect until the release at the end; up to then inner is passed over because its
    // class list is empty.
    inner->takesDrops = false;
    StartDrag(kick.get());
    // The threshold move lands on side (250, 10).
    m_drive->Hold(VCtrl::CtrlEvent::kShift);
    // Shift is held during this move, yet the enter line is expected to show m0.
    m_drive->Move({300, 100});
    EXPECT_EQ(Take(), (Log{"side enter 50,90 m0 sample:kick", "side move 50,90"}));
    EXPECT_EQ(VMouse::GetCursor(), Cursor(VMouseCursor::kPlusCursor)) << "the accepting control's cursor";
    // Over inner, which declines: slot is the first accepting one up the tree.
    m_drive->Move({130, 50});
    EXPECT_EQ(Take(), (Log{"side exit", "slot enter 20,20 m0 sample:kick", "slot move 20,20"}));
    // Still the same target, so there is a move but neither an exit nor a second enter.
    m_drive->Move({132, 53});
    EXPECT_EQ(Take(), (Log{"slot move 22,23"}));
    // Outside every control (still in the root): the target is left.
    m_drive->Move({390, 5});
    EXPECT_EQ(Take(), (Log{"slot exit"}));
    EXPECT_EQ(Mapper().GetDropTarget(), nullptr);
    // Released over inner, which now accepts but declines the drop.
    inner->accepts = {DragSample::TheClass()};
    // There is no target at this moment, so the release itself has to find inner, enter it and
    // move over it before it can drop.
    m_drive->Release({130, 50});
    // The exit goes to inner, which was the target, and not to slot, which took the object. The
    // source is told of the end once, after the search up the parents.
    EXPECT_EQ(Take(), (Log{"inner enter 15,15 m0 sample:kick", "inner move 15,15", "inner drop 15,15 sample:kick from source",
                           "slot drop 20,20 sample:kick from source", "source ended sample:kick", "inner exit"}))
        << "inner declines, its parent takes it with the point in its own coordinates";
    EXPECT_EQ(Mapper().GetDraggedObject(), nullptr);
    EXPECT_EQ(VMouse::GetCursor(), Cursor(VMouseCursor::kArrowCursor));
}

TEST_F(DragMapperTest, ARightPressCancelsAndADropNobodyTakesStillEndsTheSourcesDrag)
{
    const VObjectRef<DragSample> kick = Sample("kick");
    side->accepts = {DragSample::TheClass()};
    StartDrag(kick.get());
    m_drive->Move({300, 100});
    Take();
    // Cancelling tells only the source: side was the target and gets no exit line, yet the drop
    // target is cleared.
    m_drive->RightPress({300, 100});
    EXPECT_EQ(Take(), (Log{"source aborted sample:kick"}));
    EXPECT_EQ(Mapper().GetDraggedObject(), nullptr);
    EXPECT_EQ(Mapper().GetDropTarget(), nullptr);
    EXPECT_EQ(VMouse::GetCursor(), Cursor(VMouseCursor::kArrowCursor));
    // Lets the right button go again, so the second drag does not start with it still down.
    m_drive->RightRelease({300, 100});

    side->takesDrops = false;
    StartDrag(kick.get());
    m_drive->Move({300, 100});
    Take();
    m_drive->Release({300, 100});
    // Ended and not aborted: side declines and no parent takes the object, but a released drag
    // counts as finished for the source.
    EXPECT_EQ(Take(), (Log{"side move 50,90", "side drop 50,90 sample:kick from source", "source ended sample:kick", "side exit"}));
}

// --- Drags from outside -----------------------------------------------------------

TEST_F(DragMapperTest, OneFileWithAnUpperCaseExtensionBecomesTheMappedObjectOfItsControl)
{
    FakeImporter importer(m_log, "wav");
    FakeImporter other(m_log, "aif");
    // The arguments after the extension narrow the registration to a control class or to one
    // control; with both null it holds for all controls. Here only pad is served.
    Mapper().RegisterFileImportMapper(&importer, VString("wav"), nullptr, pad);
    Mapper().RegisterFileImportMapper(&importer, VString("wav"), nullptr, pad); // the same again replaces it
    Mapper().RegisterFileImportMapper(&other, VString("aif"), nullptr, pad);
    pad->accepts = {DragSample::TheClass()};
    // Pad starts at (30, 30) in the root, so (50, 50) is (20, 20) in it. The registered "wav"
    // matches "WAV", since letter case is ignored in the extension.
    Mapper().OnDragEnter({50, 50}, Strings({"/tmp/Drums/KICK.WAV"}), 1);
    EXPECT_EQ(Take(), (Log{"wav makes pad /tmp/Drums/KICK.WAV", "pad enter 20,20 m0 sample:wav:/tmp/Drums/KICK.WAV",
                           "pad move 20,20"}));
    EXPECT_EQ(VMouse::GetCursor(), Cursor(VMouseCursor::kPlusCursor));
    Mapper().OnDragMove({52, 52}, 0);
    EXPECT_EQ(Take(), (Log{"pad move 22,22"})) << "the cached object: no second import";
    EXPECT_TRUE(Mapper().OnDrop({52, 52}, 0));
    // The drop sends a move first, as an internal release does, and leaves the target at once. No
    // source is involved, so the drop line has no suffix.
    EXPECT_EQ(Take(), (Log{"pad move 22,22", "pad drop 22,22 sample:wav:/tmp/Drums/KICK.WAV", "pad exit"}));
    // The host still reports the exit after a drop. Pad has been left already, so what remains is
    // to forget the files.
    Mapper().OnDragExit({52, 52});
    EXPECT_EQ(Mapper().GetDraggedFileCount(), 0);
    EXPECT_EQ(importer.made, 1);

    // Unregistered, the pad sees nothing in the file.
    Mapper().UnregisterFileImportMapper(&importer, VString("wav"), nullptr, pad);
    // Removes the offers of the first half, so the list shows only what the second drag asks.
    pad->offered.clear();
    Mapper().OnDragEnter({50, 50}, Strings({"/tmp/Drums/KICK.WAV"}), 1);
    // No importer means no object, and without an object the control is not even asked. There is
    // also no fallback target here, unlike in an internal drag over controls that decline.
    EXPECT_TRUE(pad->offered.empty());
    EXPECT_EQ(Mapper().GetDropTarget(), nullptr);
    Mapper().OnDragExit({50, 50});
    EXPECT_TRUE(Take().empty());
}

TEST_F(DragMapperTest, AFolderMatchesTheFirstRegistrationOfTheControlAndANullObjectStopsTheSearch)
{
    FakeImporter first(m_log, "first");
    FakeImporter second(m_log, "second");
    FakeImporter global(m_log, "global");
    Mapper().RegisterFileImportMapper(&first, VString("aif"), nullptr, pad);
    Mapper().RegisterFileImportMapper(&second, VString("kit"), nullptr, pad);
    Mapper().RegisterFileImportMapper(&global, VString("kit"), nullptr, nullptr);
    pad->accepts = {DragSample::TheClass()};
    // Created on disk so that the path really is a folder. Its ending, "d", fits none of the
    // registered extensions, so only the rule for folders can explain a match.
    const std::string folder = TempFolder("My Kit.d");
    Mapper().OnDragEnter({50, 50}, Strings({folder}), 1);
    Mapper().OnDrop({50, 50}, 0);
    Mapper().OnDragExit({50, 50});
    const Log log = Take();
    ASSERT_FALSE(log.empty());
    // Only the first line matters: "first" was registered for "aif" and still gets the folder,
    // because it is the earliest entry of this control.
    EXPECT_EQ(log[0], "first makes pad " + folder);
    EXPECT_EQ(first.made, 1);
    EXPECT_EQ(second.made, 0);

    // The control's mapper answers null: the global one is never asked.
    FakeImporter refuses(m_log, "refuses", true);
    CDragMapper& mapper = Mapper();
    mapper.RegisterFileImportMapper(&refuses, VString("wav"), nullptr, side);
    mapper.RegisterFileImportMapper(&global, VString("wav"), nullptr, nullptr);
    side->accepts = {DragSample::TheClass()};
    mapper.OnDragEnter({300, 50}, Strings({"/tmp/a.wav"}), 1);
    // Allows the importer to be asked any number of times, but fails on every other line: side
    // must not be entered and the global importer must not appear.
    for (const std::string& line : Take()) EXPECT_EQ(line, "refuses makes side /tmp/a.wav");
    EXPECT_EQ(global.made, 0);
    EXPECT_EQ(mapper.GetDropTarget(), nullptr);
    mapper.OnDragExit({300, 50});
}

TEST_F(DragMapperTest, TwoFilesOfferEveryControlTheArrayOfBothPathsAndATextStaysAText)
{
    FakeImporter importer(m_log, "wav");
    Mapper().RegisterFileImportMapper(&importer, VString("wav"), nullptr, nullptr);
    inner->acceptsPaths = true;
    Mapper().OnDragEnter({130, 50}, Strings({"/tmp/a.wav", "/tmp/b.wav"}), 2);
    // Exactly one entry: inner is asked once, and its yes serves both the enter and the move that
    // one OnDragEnter causes.
    EXPECT_EQ(inner->offered, (std::vector<std::string>{"paths[str:/tmp/a.wav|str:/tmp/b.wav]"}));
    Mapper().OnDrop({130, 50}, 0);
    EXPECT_EQ(Take(), (Log{"inner enter 15,15 m0 paths[str:/tmp/a.wav|str:/tmp/b.wav]", "inner move 15,15",
                           "inner move 15,15", "inner drop 15,15 paths[str:/tmp/a.wav|str:/tmp/b.wav]", "inner exit"}));
    EXPECT_EQ(importer.made, 0) << "several files are never mapped";
    Mapper().OnDragExit({130, 50});

    // A file and a text, as the host view hands them: the text is in the
    // array as a string, like the path.
    inner->offered.clear();
    // The last two arguments say that there are two strings and that one of them is a file. Calls
    // that leave out the last one bring files only.
    Mapper().OnDragEnter({130, 50}, Strings({"/tmp/a.wav", "some words"}), 2, 1);
    EXPECT_EQ(inner->offered, (std::vector<std::string>{"paths[str:/tmp/a.wav|str:some words]"}));
    Mapper().OnDragExit({130, 50});
    // A text alone never reaches an import mapper as a file, even one that
    // looks like a path.
    Take();
    inner->offered.clear();
    inner->acceptsPaths = false;
    inner->accepts = {DragSample::TheClass()};
    // One string and no file. The importer would match the ending and inner would accept a sample,
    // so only the file count keeps the text from being imported.
    Mapper().OnDragEnter({130, 50}, Strings({"/tmp/c.wav"}), 1, 0);
    EXPECT_EQ(importer.made, 0);
    EXPECT_EQ(Mapper().GetDropTarget(), nullptr);
    Mapper().OnDragExit({130, 50});
    EXPECT_TRUE(Take().empty());
}

TEST_F(DragMapperTest, LeavingAndReenteringAControlAsksItsMapperAgainWhileAClassObjectIsMadeOncePerOperation)
{
    FakeImporter own(m_log, "own");
    FakeImporter shared(m_log, "class");
    Mapper().RegisterFileImportMapper(&own, VString("wav"), nullptr, pad);
    Mapper().RegisterFileImportMapper(&shared, VString("wav"), DragSlot::TheClass(), nullptr);
    pad->accepts = {DragSample::TheClass()};
    slot->accepts = {DragSample::TheClass()};
    // First import for pad. The sequence enters pad three times and slot twice: pad's object is
    // dropped on leaving and made again, while slot's second entry finds the object made for its
    // class.
    Mapper().OnDragEnter({50, 50}, Strings({"/tmp/a.wav"}), 1);
    Mapper().OnDragMove({130, 50}, 0); // inner (no mapper) then slot
    Mapper().OnDragMove({50, 50}, 0);
    Mapper().OnDragMove({130, 50}, 0);
    Mapper().OnDragMove({50, 50}, 0);
    EXPECT_EQ(own.made, 3) << "each entry of the pad asks again";
    EXPECT_EQ(shared.made, 1) << "the slot's class object lives for the operation";
    Mapper().OnDragExit({50, 50});
    // The exit before this ended the operation and with it the cached class object, so the count
    // for the same path goes from 1 to 2.
    Mapper().OnDragEnter({130, 50}, Strings({"/tmp/a.wav"}), 1);
    EXPECT_EQ(shared.made, 2) << "a new operation makes it anew";
    Mapper().OnDragExit({130, 50});
}

// --- Export -----------------------------------------------------------------------

class DragExportTest : public DragMapperTest
{
protected:
    void SetUp() override
    {
        DragMapperTest::SetUp();
        // The folder is real, so that a job can write the file. The name has spaces in it, which
        // the path must keep on its way out to the host.
        m_exporter.files = {TempFolder("drag export") + "/Pattern 1.mid"};
        // Found for patterns dragged from sourceCtrl only. The mapper is given the address of a
        // fixture member, which outlives the root because TearDown releases the root first.
        Mapper().RegisterFileExportMapper(&m_exporter, DragPattern::TheClass(), nullptr, sourceCtrl);
        m_pattern = DragPattern::NewTyped();
    }
    // Past the threshold inside, then out of the root's rectangle.
    bool DragOutOfTheRoot()
    {
        // The first move, 100 from the press, passes the threshold on side; only the second, at x
        // = -20, leaves the root and can start an export. The result is that of the second move.
        StartDrag(m_pattern.get());
        m_drive->Move({300, 100});
        return m_drive->Move({-20, 100});
    }
    FakeExporter m_exporter;
    VObjectRef<DragPattern> m_pattern;
};

TEST_F(DragExportTest, AJobWritesTheFilesOnTheExportThreadAndTheTickDragsThemOut)
{
    std::string threadName;
    const std::string file = m_exporter.files[0];
    // Captures the thread name and the path by reference. Both stay valid because the test waits
    // for the drag out, which follows the end of the job, before it returns.
    m_exporter.job = MakeRef<FunctionJob>([&](VJob&) {
        threadName = CurrentThreadName();
        std::ofstream(file) << "MThd";
        return true;
    });
    DragOutOfTheRoot();
    EXPECT_EQ(Take(), (Log{"side enter 50,90 m0 pattern", "side move 50,90", "source job"}))
        << "the first move past the threshold is inside; the one outside starts the export";
    EXPECT_EQ(Mapper().GetExportJob(), m_exporter.job.get());
    EXPECT_EQ(Mapper().GetExportTypeCode(), kMidi);
    EXPECT_EQ(m_exporter.lastObject, m_pattern.get());
    // While the job runs, moves and drags from outside do nothing.
    m_drive->Move({300, 100});
    // The running export blocks a new operation: the files are not even counted, as the checks
    // below show.
    Mapper().OnDragEnter({300, 100}, Strings({"/tmp/a.wav"}), 1);
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(Mapper().GetDraggedFileCount(), 0);
    // Nothing goes out until a pump on this thread notices that the job has finished; after that
    // threadName can be read without a race.
    ASSERT_TRUE(TickUntil([&] { return !m_host->DragOuts().empty(); }));
    EXPECT_EQ(threadName, "ExportThread");
    const FakeHostView::DragOut& out = m_host->DragOuts()[0];
    EXPECT_EQ(out.paths, m_exporter.files);
    EXPECT_EQ(out.view, m_root->GetHostView());
    EXPECT_EQ(out.point, TPoint<int>(0, 0));
    std::ifstream written(file);
    std::string contents;
    written >> contents;
    EXPECT_EQ(contents, "MThd") << "the files exist before they go out";
    // The source hears of the end only once the host's drag has been started, and the capture
    // taken in StartDrag is released as well.
    EXPECT_EQ(Take(), (Log{"source ended pattern"}));
    EXPECT_EQ(Mapper().GetExportJob(), nullptr);
    EXPECT_EQ(Mapper().GetDraggedObject(), nullptr);
    EXPECT_EQ(m_root->GetModalCtrl(), nullptr);
}

TEST_F(DragExportTest, AFailedJobReachesTheSourceAsAbortedAndAReleaseDuringTheExportOnlyMarksIt)
{
    // The failure is the job's own result; nobody asked it to stop. The source is told the same as
    // after an abort, and the host is never called.
    m_exporter.job = MakeRef<FunctionJob>([](VJob&) { return false; });
    DragOutOfTheRoot();
    Take();
    ASSERT_TRUE(TickUntil([&] { return !m_log.empty(); }));
    EXPECT_EQ(Take(), (Log{"source aborted pattern"}));
    EXPECT_TRUE(m_host->DragOuts().empty());
    EXPECT_EQ(m_root->GetModalCtrl(), nullptr);

    // The job waits until it is told to stop.
    std::atomic<bool> running{false};
    m_exporter.job = MakeRef<FunctionJob>([&](VJob& job) {
        running.store(true);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // Ends as soon as the release below requests the abort. The five second limit keeps the
        // test from hanging should the request never come.
        while (!job.IsAbortRequested() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return !job.IsAbortRequested();
    });
    DragOutOfTheRoot();
    Take();
    VObjectRef<VJob> job = m_exporter.job;
    // Outside the root and during an export, a release is no drop: it requests the abort and
    // returns. The source is told only later, when a tick sees that the job has ended.
    m_drive->Release({-20, 100});
    EXPECT_TRUE(job->IsAbortRequested());
    EXPECT_EQ(Mapper().GetExportJob(), job.get()) << "nothing else changes";
    EXPECT_TRUE(Take().empty());
    ASSERT_TRUE(TickUntil([&] { return !m_log.empty(); }));
    EXPECT_EQ(Take(), (Log{"source aborted pattern"}));
    EXPECT_EQ(job->GetState(), VJob::kStateAborted);
}

TEST_F(DragExportTest, WithoutAnExportMapperTheDragStaysInsideAndWithoutAJobTheFilesGoOutAtOnce)
{
    // A sample has no export mapper: outside the root it is still dragged.
    const VObjectRef<DragSample> kick = Sample("kick");
    side->accepts = {DragSample::TheClass()};
    StartDrag(kick.get());
    m_drive->Move({300, 100});
    // Leaves on the left and then, with the next move, appears beyond the right edge; neither may
    // end the drag.
    m_drive->Move({-20, 100});
    m_drive->Move({500, 100});
    EXPECT_EQ(Mapper().GetDraggedObject(), kick.get());
    EXPECT_TRUE(m_host->DragOuts().empty());
    m_drive->Move({300, 100});
    m_drive->Release({300, 100});
    const Log log = Take();
    // Looks for the one line that counts, since the moves outside and the return add others whose
    // order is not the subject here.
    EXPECT_NE(std::find(log.begin(), log.end(), "side drop 50,90 sample:kick from source"), log.end());

    // A failing export mapper leaves the pattern inside too.
    m_exporter.succeeds = false;
    // The exporter fills in its files even now, so the empty list of host drags shows that they
    // are ignored when it returns false.
    DragOutOfTheRoot();
    EXPECT_EQ(Mapper().GetDraggedObject(), m_pattern.get());
    EXPECT_TRUE(m_host->DragOuts().empty());
    // Ends the drag that stayed inside, so that the next one starts afresh.
    m_drive->RightPress({-20, 100});
    Take();

    // No job: out at once; later moves outside ask nothing more.
    m_exporter.succeeds = true;
    EXPECT_FALSE(DragOutOfTheRoot());
    ASSERT_EQ(m_host->DragOuts().size(), 1u);
    EXPECT_EQ(m_host->DragOuts()[0].paths, m_exporter.files);
    // Without a job there is no "source job" line, and the source hears of the end within the move
    // itself, with no tick needed.
    EXPECT_EQ(Take(), (Log{"side enter 50,90 m0 pattern", "side move 50,90", "source ended pattern"}));
    EXPECT_EQ(Mapper().GetDraggedObject(), nullptr);
    EXPECT_EQ(m_root->GetModalCtrl(), nullptr);
    // The failing export has been counted too, so the check compares with the count so far and not
    // with a fixed number.
    const int asked = m_exporter.asked;
    m_drive->Move({-30, 100});
    EXPECT_EQ(m_exporter.asked, asked);

    // A host drag that does not start reaches the source as aborted.
    m_host->SetDragOutResult(false);
    // The exporter succeeds and the files are ready, but the host refuses, and the refusal reaches
    // the source as if the drag had been cancelled.
    DragOutOfTheRoot();
    EXPECT_EQ(Take().back(), "source aborted pattern");
}

// A mapper taken back is never asked again: a control that goes takes its
// registrations with it.
TEST_F(DragExportTest, AnUnregisteredExportMapperIsNotAskedAndOtherEntriesStay)
{
    // A local whose address the mapper keeps, so it has to be unregistered before the test
    // returns; the call further down does that as well as testing it.
    FakeExporter global;
    global.files = m_exporter.files;
    Mapper().RegisterFileExportMapper(&global, DragPattern::TheClass(), nullptr, nullptr);
    Mapper().UnregisterFileExportMapper(&m_exporter, DragPattern::TheClass(), nullptr, sourceCtrl);
    // The source's own entry is gone, so the search goes on to the entry with neither class nor
    // control. The false shows that the files went out at once.
    EXPECT_FALSE(DragOutOfTheRoot());
    ASSERT_EQ(m_host->DragOuts().size(), 1u);
    EXPECT_EQ(m_exporter.asked, 0);
    EXPECT_EQ(global.asked, 1) << "the global entry is found instead";
    Take();

    Mapper().UnregisterFileExportMapper(&global, DragPattern::TheClass(), nullptr, nullptr);
    DragOutOfTheRoot();
    EXPECT_EQ(m_host->DragOuts().size(), 1u) << "no mapper: the drag stays inside";
    EXPECT_EQ(global.asked, 1);
    // Ends the drag that is still running inside, so none is left when the fixture is taken down.
    m_drive->Release({-20, 100});
}

TEST_F(DragExportTest, TheRootDestroyedWhileTheJobSleepsInItsThreadWaitsForTheThread)
{
    // Both flags are set away from the test's own code and read here, hence atomic. They are
    // declared before the job that refers to them.
    std::atomic<bool> worked{false};
    std::atomic<bool> destroyed{false};
    m_exporter.job = MakeRef<FunctionJob>(
        [&](VJob&) {
            worked.store(true);
            return true;
        },
        &destroyed);
    DragOutOfTheRoot();
    // Gives up the exporter's reference. Otherwise the job would survive the mapper and the
    // destroyed flag could not show when the mapper let it go.
    m_exporter.job = nullptr;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!worked.load() && std::chrono::steady_clock::now() < end) std::this_thread::yield();
    // The wait above yields and does not pump: a tick could take in the finished job and drag the
    // files out before the root is destroyed.
    ASSERT_TRUE(worked.load());
    // The thread now sleeps before it reports.
    m_made.clear();
    // The job has done its work but its result has not been taken in yet, so the mapper still owns
    // it when the root goes.
    m_root->Uninitialize();
    m_root = nullptr;
    EXPECT_TRUE(destroyed.load()) << "the job went with the mapper, after its thread";
    EXPECT_TRUE(m_host->DragOuts().empty());
    // Its notice was dropped with the listener: later passes deliver nothing.
    m_drive->Pump(3);
    EXPECT_TRUE(m_host->DragOuts().empty());
}

} // namespace
