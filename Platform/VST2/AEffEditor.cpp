#include "AEffEditor.h"

bool AEffEditor::getRect(ERect** rect)
{
    if (rect) *rect = nullptr;
    return false;
}

bool AEffEditor::open(void* systemWindow)
{
    m_systemWindow = systemWindow;
    return true;
}
