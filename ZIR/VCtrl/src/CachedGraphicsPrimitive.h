#pragma once
// Base of the platform objects a graphics context makes for its callers and
// keeps between passes. needs-update says the platform form must be rebuilt;
// needs-deletion that the user is done and the context may drop it at the
// end of its pass. Once marked for deletion an object stays marked.

namespace VCtrl {

class CachedGraphicsPrimitive
{
public:
    CachedGraphicsPrimitive() = default;
    virtual ~CachedGraphicsPrimitive() = default;

    virtual void SetNeedsUpdate(bool needsUpdate) { m_needsUpdate = needsUpdate; }
    virtual bool NeedsUpdate() const { return m_needsUpdate; }
    virtual void SetNeedsDeletion() { m_needsDeletion = true; }
    virtual bool NeedsDeletion() const { return m_needsDeletion; }

private:
    bool m_needsUpdate = true;
    bool m_needsDeletion = false;
};

} // namespace VCtrl
