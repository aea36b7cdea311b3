#pragma once
// The undo and redo stacks of one instance. Undo pops the newest entry,
// records its inverse on the redo stack, posts the entry's messages and then
// a checkpoint; nothing more fires until the audio side has answered that
// checkpoint with e_undoRedoComplete. Redo is the same with the stacks
// swapped. Each stack holds at most MaxUndoSteps - 1 entries.
//
// Editor side only: every public operation holds the manager's own mutex, so
// the editor thread and the loading job never run in it at once.

#include "IUndoManager.h"
#include "IUndoManagerDelegate.h"
#include "Message.h"
#include "UndoObject.h"
#include "VStopWatch.h"

#include <memory>
#include <mutex>
#include <vector>

class Torva;
class UndoDisplay;

// How long the manager has been waiting for the checkpoint's answer.
class IUndoBusyClock
{
public:
    virtual ~IUndoBusyClock() = default;
    virtual void Start() = 0;
    virtual void Stop() = 0;
    virtual bool IsRunning() const = 0;
    virtual double GetElapsedSeconds() const = 0;
};

class UndoManager : public IUndoManager, public VMessaging::IMessageHandler
{
public:
    static constexpr int kDefaultMaxUndoSteps = 20;
    // Waiting longer than this for the answer counts as unresponsive.
    static constexpr double kUnresponsiveSeconds = 15.0;

    // Reads MaxUndoSteps once (0 or less counts as 1) and, with a main
    // object, takes the editor-side messages of the main class. Main thread,
    // during the manager set-up.
    UndoManager(UndoPort* port, IUndoManagerDelegate* delegate, Torva* torva);
    ~UndoManager() override;
    UndoManager(const UndoManager&) = delete;
    UndoManager& operator=(const UndoManager&) = delete;

    // Tests put a clock of their own; null brings back the stopwatch.
    void SetBusyClock(std::unique_ptr<IUndoBusyClock> clock);
    int GetMaxUndoSteps() const { return m_maxSteps; }
    // The overlay fired entries show their description in.
    UndoDisplay* GetUndoDisplay() const { return m_overlay.get(); }

    // IUndoManager (editor side).
    void Peek(VFoundation::VObjectRef<UndoObject>& entry) override;
    bool IsReady() override;
    bool IsUnresponsive() override;
    void DoClearToKindOfClass(const VFoundation::VClass* cls) override;
    void DoClear() override;
    void DoForceClear() override;
    void ForgetRedoProvider(IRedoProvider* provider) override;
    void DoAddClearMarker() override;
    void DoClearToMarker() override;
    void DoUndo() override;
    void DoRedo() override;
    bool CanUndo() override;
    bool CanRedo() override;
    int GetNumUndoSteps() override;
    int GetNumRedoSteps() override;
    VFoundation::SString GetUndoDescription(unsigned index) override;
    VFoundation::SString GetRedoDescription(unsigned index) override;
    bool AddUndoObject(const VFoundation::VObjectRef<UndoObject>& entry) override;
    bool AddUndoObject(IRedoProvider* provider, const VFoundation::SString& description, uint32_t type, int32_t index0,
                       int32_t index1, int32_t index2, const VFoundation::SValue& value0,
                       const VFoundation::SValue& value1, const VFoundation::SValue& value2) override;
    bool AddUndoObject(IRedoProvider* provider, const VFoundation::SString& description, uint32_t type, int32_t index0,
                       int32_t index1, int32_t index2, int32_t index3, int32_t index4, int32_t index5,
                       const VFoundation::SValue& value0, const VFoundation::SValue& value1,
                       const VFoundation::SValue& value2) override;
    void GetUndoObject(VFoundation::VObjectRef<UndoObject>& entry, IRedoProvider* provider,
                       const VFoundation::SString& description, uint32_t type, int32_t index0, int32_t index1,
                       int32_t index2, const VFoundation::SValue& value0, const VFoundation::SValue& value1,
                       const VFoundation::SValue& value2) override;
    void GetUndoObject(VFoundation::VObjectRef<UndoObject>& entry, IRedoProvider* provider,
                       const VFoundation::SString& description, uint32_t type, int32_t index0, int32_t index1,
                       int32_t index2, int32_t index3, int32_t index4, int32_t index5,
                       const VFoundation::SValue& value0, const VFoundation::SValue& value1,
                       const VFoundation::SValue& value2) override;
    void GetUndoObject(VFoundation::VObjectRef<UndoObject>& entry, IRedoProvider* provider, const UndoObject& existing,
                       const VFoundation::SValue& value0, const VFoundation::SValue& value1,
                       const VFoundation::SValue& value2) override;

    // The editor-side drain: e_undoRedoComplete ends the wait. Editor thread.
    void HandleMessage(VMessaging::Message* message) override;

private:
    // Oldest at index 0. Popping and clearing only lower the count: the
    // slots above it keep their references until a push overwrites them or
    // DoForceClear releases them.
    struct Stack
    {
        std::vector<VFoundation::VObjectRef<UndoObject>> slots;
        int count = 0;
    };

    bool AddUndoRef(const VFoundation::VObjectRef<UndoObject>& entry, Stack& stack);
    void PopAndFire(Stack& stack);
    void ShowOverlay(const VFoundation::SString& description, bool undoing);
    // An entry dropped unfired hands its messages back to their pools.
    static void Drop(Stack& stack, int newCount);
    void Reserve();
    static VFoundation::SString Description(const Stack& stack, unsigned index);

    std::recursive_mutex m_mutex;
    Torva* m_torva;
    IUndoManagerDelegate* m_delegate;
    UndoPort* m_port;
    int32_t m_maxSteps = kDefaultMaxUndoSteps;
    Stack m_undo;
    Stack m_redo;
    VFoundation::VObjectRef<UndoDisplay> m_overlay;
    int32_t m_clearMarker = -1;
    std::unique_ptr<IUndoBusyClock> m_busyClock;
};
