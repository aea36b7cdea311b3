#pragma once
// The instruction bases: one object per script line of a {PreRun} block or an
// install section, made when the script is read and run by a runner (the
// {PreRun} list on the main thread, the chosen sections on the installer
// thread). Runners recognise some instructions by class name and the
// conditionals by class descent, so every record carries its exact name.

#include "InstallLog.h"
#include "VObject.h"

#include <atomic>
#include <cstdint>

class CInstallScriptParser;

class IInstallerInstruction : public VFoundation::VObject
{
public:
    V_DECLARE_CLASS(IInstallerInstruction)

    explicit IInstallerInstruction(VFoundation::VClass* cls = nullptr);
    ~IInstallerInstruction() override;

    // Runs the instruction on the runner's thread; false when it failed.
    virtual bool Execute() = 0;
    // Asks a running instruction to stop early; any thread. The base does nothing.
    virtual void Abort();
    // Called once before the installer thread adds up the weights; may change
    // the weight. The result is not used.
    virtual bool PrepareWeight();
    virtual int32_t GetWeight();
    // The part of the weight done so far; any thread (the wizard's timer reads it).
    virtual int32_t GetProgress();

    // Set by the factory right after construction; the parser is not owned.
    void SetParser(CInstallScriptParser* parser) { m_parser = parser; }
    CInstallScriptParser* GetParser() const { return m_parser; }
    // Set by the installer thread before each run; {PreRun} instructions have none.
    void SetLog(const VFoundation::VObjectRef<CInstallLog>& log) { m_log = log; }
    const VFoundation::VObjectRef<CInstallLog>& GetLog() const { return m_log; }

protected:
    void AddProgress(int32_t amount) { m_progress.fetch_add(amount, std::memory_order_relaxed); }

    CInstallScriptParser* m_parser = nullptr;
    VFoundation::VObjectRef<CInstallLog> m_log;
    int32_t m_weight = 1;
    std::atomic<int32_t> m_progress {0};
};

// The base of the conditionals: after one runs, the runner moves by the step
// it gives, whether its Execute succeeded or not.
class IConditionalStatement : public IInstallerInstruction
{
public:
    V_DECLARE_CLASS(IConditionalStatement)

    explicit IConditionalStatement(VFoundation::VClass* cls = nullptr);
    ~IConditionalStatement() override;

    // The signed step after this instruction: the true or the false steps, by
    // the result of its last Execute.
    virtual int32_t GetStepCount() = 0;

protected:
    int32_t m_trueSteps = 1;
    int32_t m_falseSteps = 1;
};

// "NoOp": does nothing and succeeds.
class CNoOpInstruction : public IInstallerInstruction
{
public:
    V_DECLARE_CLASS(CNoOpInstruction)

    explicit CNoOpInstruction(VFoundation::VClass* cls = nullptr);
    ~CNoOpInstruction() override;

    bool Execute() override;
};

// Every runner executes an instruction through this call, so one check sees
// every run: the engine's tests install one that fails a test running an
// instruction outside its install root. Null (the default) checks nothing.
using InstructionRunCheck = void (*)(const IInstallerInstruction& instruction);
void SetInstructionRunCheck(InstructionRunCheck check);
bool ExecuteInstruction(IInstallerInstruction& instruction);

// The step a runner takes after running the instruction: a conditional's
// GetStepCount (the record descends from IConditionalStatement's), else 1.
int32_t StepAfterInstruction(IInstallerInstruction& instruction);

// One list run never executes more instructions than this, so a script whose
// jumps loop still ends.
int64_t MaximumInstructionRunsForList(uint64_t listLength);
