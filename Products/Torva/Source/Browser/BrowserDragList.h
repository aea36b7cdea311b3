#pragma once
// What travels in a drag from the browser's file list or the slicer's wave
// editor: the dragged items, and the drop values the drop target fills in
// for the drag source to carry out when the drag ends. The predicates let a
// drop target decide whether it takes the drop. Editor thread.

#include "VFileInfo.h"
#include "VObject.h"
#include "VObjectArray.h"

#include <cstdint>

class BrowserDragList : public VFoundation::VObject
{
public:
    V_DECLARE_CLASS(BrowserDragList)
    using Items = VFoundation::VObjectArrayTmpl<VFoundation::VFileInfo>;

    explicit BrowserDragList(VFoundation::VClass* cls = nullptr);
    ~BrowserDragList() override;

    void SetList(const VFoundation::VObjectRef<Items>& items) { m_items = items; }
    const VFoundation::VObjectRef<Items>& GetList() const { return m_items; }

    int32_t GetDropEngineIndex() const { return m_dropEngineIndex; }
    // Pad or pattern slot; -1 none.
    int32_t GetFirstDropIndex() const { return m_firstDropIndex; }
    // Layer or layer code (-2: spread over consecutive pads); -1 none.
    int32_t GetSecondDropIndex() const { return m_secondDropIndex; }
    bool GetSpreadFlag() const { return m_spread; }
    void SetDropEngineIndex(int32_t engine) { m_dropEngineIndex = engine; }
    void SetFirstDropIndex(int32_t index) { m_firstDropIndex = index; }
    void SetSecondDropIndex(int32_t index) { m_secondDropIndex = index; }
    void SetSpreadFlag(bool spread) { m_spread = spread; }

    // Without a list: false; an empty list: true; null items are skipped.
    // Extensions are compared without regard to case.
    bool IsListAllFolders() const;
    bool IsListAllFiles() const;
    bool IsListAllAudioFiles() const;
    bool IsListAllPatternFiles() const;
    // "torvakit" or the older product's "KIT".
    bool IsListAllKitFiles() const;
    bool IsListAllPadFiles() const;

private:
    template <class Test>
    bool AllItems(Test test) const;

    VFoundation::VObjectRef<Items> m_items;
    int32_t m_dropEngineIndex = 0;
    int32_t m_firstDropIndex = -1;
    int32_t m_secondDropIndex = -1;
    bool m_spread = false;
};
