#pragma once
// A menu of the standalone application's menu bar, built by the shell from one
// requestor (VAppMenuRequestor.h). The toolkit's menu adds its items here;
// until then the class holds only the divider title.

namespace VCtrl {

class VAppMenu
{
public:
    // An item with this title is a divider.
    static constexpr const char kAppMenuSeperator[] = "---";
};

} // namespace VCtrl
