#pragma once
// The owner of a search box adds its own rows to the search menu, above
// the recent searches. Editor thread.

namespace VCtrl {

class CtrlOptionMenu;

class ICtrlSearchBoxMenuDelegate
{
public:
    virtual ~ICtrlSearchBoxMenuDelegate() = default;
    virtual void AppendMenuItems(CtrlOptionMenu* menu) = 0;
};

} // namespace VCtrl
