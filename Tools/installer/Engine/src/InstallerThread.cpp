/*
 * Runs the selected sections of a loaded script as a job and reports how much of their weight is
 * done. DoJob first adds up the weights, then hands each section to RunSection, which walks the
 * instruction list by signed steps. Other threads meet the worker through atomics: the stop flag,
 * the current instruction and the two weight counters. A failing or throwing instruction is
 * normally just logged and the install goes on; a stop request, an abort instruction or an
 * instruction not allowed here ends it.
 */
#include "InstallerThread.h"

#include "InstallScriptParser.h"
#include "VHostArchitecture.h"

#include <cstring>
#include <stdexcept>

V_IMPLEMENT_CLASS(CInstallerThread, VFoundation::VJob)

using VFoundation::SString;

namespace {

std::atomic<CInstallerThread::PreferencesRestartHook> g_restartHook {nullptr};

// Compares the exact class name, so an instruction of a derived class does not match its base's
// name.
bool IsClass(const IInstallerInstruction& instruction, const char* name)
{
    return std::strcmp(instruction.ClassName(), name) == 0;
}

SString Formatted(const char* format, const char* a, const char* b = "")
{
    // The first call only measures; the second writes into a buffer one byte larger for the null,
    // which the resize then drops. A format with a single %s ignores b.
    const int length = std::snprintf(nullptr, 0, format, a, b);
    std::string text(length > 0 ? static_cast<size_t>(length) + 1 : 1, '\0');
    if (length > 0) std::snprintf(text.data(), text.size(), format, a, b);
    text.resize(length > 0 ? static_cast<size_t>(length) : 0);
    return SString(text.c_str());
}

} // namespace

CInstallerThread::CInstallerThread(VFoundation::IVJobDelegate* jobDelegate, CInstallScriptParser* parser,
                                   VFoundation::VObjectRef<CInstallLog> log, VFoundation::VClass* cls)
    : VJob(jobDelegate, cls ? cls : TheClass()), m_parser(parser), m_log(std::move(log))
{
}

CInstallerThread::~CInstallerThread() = default;

void CInstallerThread::SetPreferencesRestartHook(PreferencesRestartHook hook)
{
    g_restartHook.store(hook, std::memory_order_release);
}

float CInstallerThread::JobProgress()
{
    return m_jobProgress;
}

bool CInstallerThread::AbortJob()
{
    // The flag is set before the instruction is told to stop, so when that instruction returns
    // early the loop in RunSection already sees the request and starts no other.
    stopRequested.store(true, std::memory_order_release);
    if (IInstallerInstruction* running = m_currentInstruction.load(std::memory_order_acquire)) running->Abort();
    return true;
}

float CInstallerThread::GetProgress() const
{
    const int32_t total = m_totalWeight.load(std::memory_order_acquire);
    // The total stays 0 until DoJob has added up the weights, and this avoids dividing by it.
    if (total == 0) return 0.0f;
    int32_t done = 0;
    // The worker clears the current instruction before it adds its progress,
    // so a read between the two counts it at most once.
    if (IInstallerInstruction* current = m_currentInstruction.load(std::memory_order_acquire))
    {
        const VFoundation::VObjectRef<IInstallerInstruction> held(current);
        done = held->GetProgress();
    }
    done += m_completedWeight.load(std::memory_order_acquire);
    return static_cast<float>(done) / static_cast<float>(total);
}

int32_t CInstallerThread::ComputeTotalWeight()
{
    int32_t total = 0;
    if (!m_parser) return total;
    for (const auto& section : m_parser->sections)
    {
        // Must choose the same sections as DoJob, or the total would not fit the work done.
        if (!section || !section->selected) continue;
        for (const auto& instruction : section->instructions)
        {
            if (!instruction) continue;
            // Comes before GetWeight because it may change the weight that is added.
            instruction->PrepareWeight();
            total += instruction->GetWeight();
        }
    }
    return total;
}

bool CInstallerThread::DoJob()
{
    if (!m_parser) return false;
    m_totalWeight.store(ComputeTotalWeight(), std::memory_order_release);
    const int32_t minorVersion = VFoundation::VHostArchitecture::OperatingSystemVersionMinor();
    bool restartPreferences = false;
    // Looked up by name: the preference instructions live in files of their own.
    VFoundation::VClass* const registryWrite = VFoundation::VClass::ClassForClassName("CWriteRegistryInstruction");
    for (const auto& section : m_parser->sections)
    {
        if (IsStopRequested()) return false;
        if (!section || !section->selected || section->instructions.IsEmpty()) continue;
        bool result = true;
        // A false return ends the whole job with the value left in result; true moves on to the
        // next section, even after an early exit from this one.
        if (!RunSection(*section, restartPreferences, minorVersion, registryWrite, result)) return result;
    }
    // Reached only when no stop or abort cut the job short, so the hook runs at most once, after
    // the last section.
    if (restartPreferences)
        if (PreferencesRestartHook hook = g_restartHook.load(std::memory_order_acquire)) hook();
    return true;
}

// Returns whether the job goes on. The caller reads result only when this returns false.
bool CInstallerThread::RunSection(CInstallerSection& section, bool& restartPreferences, int32_t minorVersion,
                                  VFoundation::VClass* registryWrite, bool& result)
{
    const int64_t count = static_cast<int64_t>(section.instructions.Count());
    const int64_t maximumRuns = MaximumInstructionRunsForList(static_cast<uint64_t>(count));
    int64_t runs = 0;
    int64_t position = 0;
    int32_t step = 1;
    // A jump past either end simply finishes the section: from index 1, a step of -2 gives -1 and
    // the loop stops.
    while (position >= 0 && position < count)
    {
        if (IsStopRequested())
        {
            result = false;
            return false;
        }
        // Counts every pass, null entries included. A section of 20 instructions gets 3000 passes;
        // the next one is logged and leaves this section, while later sections still run.
        if (++runs > maximumRuns)
        {
            if (m_log) m_log->WriteException(Formatted("Instruction loop limit reached in section %s", section.name.CString()));
            return true;
        }
        IInstallerInstruction* instruction = section.instructions.ObjectPtrAtIndex(static_cast<uint64_t>(position));
        if (!instruction)
        {
            // Moves by one without touching step, which still holds the last instruction's value.
            position += 1;
            continue;
        }
        m_currentInstruction.store(instruction, std::memory_order_release);
        instruction->SetLog(m_log);

        // These named instructions are handled before the try block, so what they throw leaves
        // RunSection and ends the job instead of being logged.
        if (IsClass(*instruction, "CExitSectionInstruction"))
        {
            ExecuteInstruction(*instruction);
            m_currentInstruction.store(nullptr, std::memory_order_release);
            return true;
        }
        if (IsClass(*instruction, "CShowSplashScreenInstruction"))
        {
            // Cleared before the throw so that GetProgress and AbortJob do not go on using this
            // instruction.
            m_currentInstruction.store(nullptr, std::memory_order_release);
            throw std::runtime_error("You cannot use a splash screen inside the installation thread. Splash screens "
                                     "can only be used in the PreRun script section");
        }
        if (IsClass(*instruction, "CSelectPathInstruction"))
        {
            m_currentInstruction.store(nullptr, std::memory_order_release);
            throw std::runtime_error("You cannot use a select path instruction inside the installation thread. "
                                     "SelectPath can only be used in the PreRun script section");
        }
        if (IsClass(*instruction, "CAbortInstallationInstruction"))
        {
            // The instruction's own result becomes the job's result, so an abort can still end the
            // job as a success.
            result = ExecuteInstruction(*instruction);
            m_currentInstruction.store(nullptr, std::memory_order_release);
            return false;
        }

        // Noted before the run, so a preference write that fails or throws still asks for the
        // restart. A null registryWrite turns the test off.
        if (minorVersion >= 9 && registryWrite && instruction->IsKindOfClass(registryWrite))
            restartPreferences = true;
        try
        {
            if (!ExecuteInstruction(*instruction) && m_log)
                m_log->WriteException(Formatted("Failed to execute %s instruction properly, in section %s",
                                                instruction->ClassName(), section.name.CString()));
            // Asked only after Execute, since a conditional picks its step by that run's result. A
            // throw skips this line: if a step of 3 led from index 2 to 5 and 5 throws, the next
            // index is 8.
            step = StepAfterInstruction(*instruction);
        }
        catch (...)
        {
            // The step that led here is kept.
            if (m_log)
                m_log->WriteException(
                    Formatted("Caught unknown exception whilst processing %s instruction", instruction->ClassName()));
        }
        m_currentInstruction.store(nullptr, std::memory_order_release);
        // Adds the progress the instruction reports, not its weight, so work it left undone stays
        // out of the sum.
        m_completedWeight.fetch_add(instruction->GetProgress(), std::memory_order_acq_rel);
        position += step;
    }
    return true;
}
