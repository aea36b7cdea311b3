/*
 * Supplies the default behaviour of instructions and the helpers a runner steps through a list
 * with. A runner calls ExecuteInstruction, then StepAfterInstruction to learn how far to move, and
 * gives up once it passes MaximumInstructionRunsForList. The run check is one atomic pointer
 * shared by the whole process.
 */
#include "InstallerInstruction.h"

V_IMPLEMENT_ABSTRACT_CLASS(IInstallerInstruction, VFoundation::VObject)
V_IMPLEMENT_ABSTRACT_CLASS(IConditionalStatement, IInstallerInstruction)
V_IMPLEMENT_CLASS(CNoOpInstruction, IInstallerInstruction)

namespace {

std::atomic<InstructionRunCheck> g_runCheck {nullptr};

} // namespace

IInstallerInstruction::IInstallerInstruction(VFoundation::VClass* cls) : VObject(cls ? cls : TheClass()) {}

IInstallerInstruction::~IInstallerInstruction() = default;

void IInstallerInstruction::Abort() {}

bool IInstallerInstruction::PrepareWeight()
{
    return true;
}

int32_t IInstallerInstruction::GetWeight()
{
    return m_weight;
}

int32_t IInstallerInstruction::GetProgress()
{
    return m_progress.load(std::memory_order_relaxed);
}

IConditionalStatement::IConditionalStatement(VFoundation::VClass* cls)
    : IInstallerInstruction(cls ? cls : TheClass())
{
}

IConditionalStatement::~IConditionalStatement() = default;

CNoOpInstruction::CNoOpInstruction(VFoundation::VClass* cls) : IInstallerInstruction(cls ? cls : TheClass()) {}

CNoOpInstruction::~CNoOpInstruction() = default;

bool CNoOpInstruction::Execute()
{
    // Equals the default weight of 1, so one finished run counts in full.
    AddProgress(1);
    return true;
}

void SetInstructionRunCheck(InstructionRunCheck check)
{
    g_runCheck.store(check, std::memory_order_release);
}

bool ExecuteInstruction(IInstallerInstruction& instruction)
{
    // The check comes before Execute, so a check that throws keeps the instruction from running.
    if (InstructionRunCheck check = g_runCheck.load(std::memory_order_acquire)) check(instruction);
    return instruction.Execute();
}

int32_t StepAfterInstruction(IInstallerInstruction& instruction)
{
    if (!instruction.IsKindOfClass(IConditionalStatement::TheClass())) return 1;
    auto* conditional = dynamic_cast<IConditionalStatement*>(&instruction);
    return conditional ? conditional->GetStepCount() : 1;
}

int64_t MaximumInstructionRunsForList(uint64_t listLength)
{
    // A list of 5 may make 1500 runs; the added 1000 leaves short lists room for loops.
    return static_cast<int64_t>(listLength) * 100 + 1000;
}
