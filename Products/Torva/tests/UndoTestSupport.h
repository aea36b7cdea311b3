#pragma once
// Undo on the real instrument: entries recorded by its allocator, fired by
// its manager, applied by its dispatcher on a test audio thread, and the
// checkpoint's answer brought back by the editor-side drain.

#include "AllocationUndoObject.h"
#include "KitTestSupport.h"
#include "MultiMessageUndoObject.h"
#include "Pad.h"
#include "TorvaMessageRoad.h"
#include "UndoAllocator.h"
#include "UndoManager.h"

#include <cstdlib>
#include <mutex>
#include <string>

namespace TorvaTest {

class UndoRoadTest : public MessageRoadTest
{
protected:
    UndoManager& Manager() { return *m_torva->GetUndoManager(); }
    UndoAllocator& Allocator() { return *m_torva->GetUndoAllocator(); }
    // The editor tick's drain: every editor-side handler, the manager too.
    void EditorSide()
    {
        std::lock_guard<std::recursive_mutex> lock(m_torva->EditorMutex());
        m_torva->GetMessagePort()->ProcessEditorMessages();
    }
    // Fire, apply on the audio side, bring the answer back.
    void Undo()
    {
        Manager().DoUndo();
        Drain();
        EditorSide();
        EXPECT_TRUE(Manager().IsReady());
    }
    void Redo()
    {
        Manager().DoRedo();
        Drain();
        EditorSide();
        EXPECT_TRUE(Manager().IsReady());
    }
    // The newest undo entry.
    VFoundation::VObjectRef<UndoObject> Top()
    {
        VFoundation::VObjectRef<UndoObject> top;
        Manager().Peek(top);
        return top;
    }
    template <class T>
    std::string Xml(T& object, const char* name)
    {
        auto root = KitTest::Store(object, name);
        return KitTest::XmlText(*root, std::string(std::getenv("HOME")) + "/" + name + ".xml");
    }
    std::string EngineXml(int engine) { return Xml(*m_torva->GetEngine(engine), "Engine"); }
    std::string PadXml(int engine, int pad) { return Xml(*m_torva->GetPadPtr(engine, pad), "Pad"); }
    int32_t Pooled() const
    {
        return m_torva->GetMessagePort()->Pool(VMessaging::TMessage<6, 3>::TheClass())->availableCount.load();
    }
};

} // namespace TorvaTest
