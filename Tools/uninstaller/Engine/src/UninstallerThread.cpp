/*
 * Walks the parser's entries in place and calls Remove on them, in one DoJob run or several. The
 * first run reverses the array; at a shared entry DoJob stores the question and the position, sets
 * asking and returns, and the next run starts at that same entry with the answer. Progress,
 * current item and the end of the walk are published through atomics, while the resume state is
 * plain and relies on runs not overlapping.
 */
#include "UninstallerThread.h"

#include <cstdio>

V_IMPLEMENT_CLASS(CUninstallerThread, VFoundation::VJob)

using VFoundation::SString;

namespace {

constexpr const char kSharedQuestion[] =
    "The file\n%s\nis a shared resource.\nIf you remove this file other applications may stop working.\n"
    "No harm will be caused to your system by leaving it in place.\nIf you are unsure what to do, leave the file in "
    "place.\nClick 'OK' to delete the file and 'CANCEL' to leave the file in place";

SString SharedQuestion(const SString& path)
{
    // The first call only measures; the text then gets one extra byte for the terminator, which
    // the last resize drops. A negative length gives an empty question.
    const int length = std::snprintf(nullptr, 0, kSharedQuestion, path.CString());
    std::string text(length > 0 ? static_cast<size_t>(length) + 1 : 1, '\0');
    if (length > 0) std::snprintf(text.data(), text.size(), kSharedQuestion, path.CString());
    text.resize(length > 0 ? static_cast<size_t>(length) : 0);
    return SString(text);
}

} // namespace

CUninstallerThread::CUninstallerThread(VFoundation::IVJobDelegate* jobDelegate, CUninstallScriptParser* parser,
                                       VFoundation::VClass* cls)
    : VJob(jobDelegate, cls ? cls : TheClass()), m_parser(parser)
{
}

CUninstallerThread::~CUninstallerThread() = default;

float CUninstallerThread::JobProgress()
{
    return GetProgress();
}

bool CUninstallerThread::AbortJob()
{
    m_abortRequested.store(true, std::memory_order_release);
    return true;
}

SString CUninstallerThread::GetCurrentItem() const
{
    const CUninstallOption* item = m_currentItem.load(std::memory_order_acquire);
    return item ? item->GetDisplayText() : SString();
}

bool CUninstallerThread::DoJob()
{
    if (!m_parser) return false;
    CUninstallScriptParser::OptionArray& work = m_parser->GetOptions();
    const uint64_t count = work.Count();
    // Leaving here keeps count - 1 from wrapping and 1 / count from dividing by zero.
    if (count == 0)
    {
        m_finished.store(true, std::memory_order_release);
        return true;
    }
    // A resumed run must not reverse again, or m_resumePosition would point at another entry.
    if (!m_resuming)
    {
        // Newest first: what was made last may sit inside what was made before it.
        for (uint64_t front = 0, back = count - 1; front < back; ++front, --back)
        {
            // Both are fetched before either slot is written; three entries swap 0 and 2 and leave
            // 1.
            const VFoundation::VObjectRef<CUninstallOption> first = work[front];
            const VFoundation::VObjectRef<CUninstallOption> last = work[back];
            work.ReplaceObjectAtIndexTyped(last, front);
            work.ReplaceObjectAtIndexTyped(first, back);
        }
    }
    // Four entries give 0.25 each; a shared file the user keeps still counts its step.
    m_step = 1.0f / static_cast<float>(count);

    for (uint64_t index = m_resuming ? m_resumePosition : 0; index < count; ++index)
    {
        if (IsAbortRequested()) return false;
        CUninstallOption* option = work.ObjectPtrAtIndex(index);
        if (!option) continue;
        m_currentItem.store(option, std::memory_order_release);
        bool skip = false;
        if (option->GetKind() == UninstallEntryKind::Shared)
        {
            if (!m_resuming)
            {
                m_question = SharedQuestion(option->GetPath());
                m_resuming = true;
                m_resumePosition = index;
                // Stored last, so a thread that sees asking also sees the question.
                m_asking.store(true, std::memory_order_release);
                return true;
            }
            m_resuming = false;
            m_question = SString();
            m_asking.store(false, std::memory_order_release);
            skip = !m_answer;
        }
        // A run resumed past the shared entry walks on as a first run does.
        m_resuming = false;
        if (IsAbortRequested()) return false;
        if (!skip && !option->Remove(m_parser->GetUserName()))
            m_failures.AddObjectTyped(work[index]);
        if (IsAbortRequested()) return false;
        m_progress.store(m_progress.load(std::memory_order_relaxed) + m_step, std::memory_order_relaxed);
    }
    m_finished.store(true, std::memory_order_release);
    return true;
}
