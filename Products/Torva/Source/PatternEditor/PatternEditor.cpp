#include "PatternEditor.h"

using DragInfo = PatternEditor::PatternEditorDragInfo;

V_IMPLEMENT_CLASS_RECORD(DragInfo, VFoundation::VObject, "PatternEditorDragInfo")
V_IMPLEMENT_CLASS_NO_FACTORY(DragInfo)
V_IMPLEMENT_CLASS_EMPTY_HOOKS(DragInfo)

PatternEditor::PatternEditorDragInfo::PatternEditorDragInfo() : VObject(TheClass()) {}

PatternEditor::PatternEditorDragInfo::~PatternEditorDragInfo() = default;
