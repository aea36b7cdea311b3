// The mapping panel's tree of bindable controls is a tree view over
// bindings: the templates compile for the binding and name their records
// after it. What the panel adds comes with the editor shell.
#include "Binding.h"
#include "CtrlTreeView.h"

#include <gtest/gtest.h>

#include <string>

template class VCtrl::CtrlCellNode<Binding>;
template class VCtrl::CtrlTreeColumn<Binding>;
template class VCtrl::CtrlTreeView<Binding>;

TEST(BindingTreeView, TheRecordsAreNamedAfterTheBindingWithTheTableParents)
{
    VFoundation::VClass* cell = VCtrl::CtrlCellNode<Binding>::TheClass();
    VFoundation::VClass* column = VCtrl::CtrlTreeColumn<Binding>::TheClass();
    EXPECT_EQ(std::string(cell->Name()), std::string("CtrlCellNode_") + typeid(Binding).name());
    EXPECT_EQ(std::string(column->Name()), std::string("CtrlTreeColumn_") + typeid(Binding).name());
    EXPECT_EQ(cell->Parent(), VCtrl::CtrlCell::TheClass());
    EXPECT_EQ(column->Parent(), VCtrl::CtrlTableColumn::TheClass());
}
