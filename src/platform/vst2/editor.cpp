/*
 * Default editor: reports no rectangle; open and close only store or clear the parent window
 * isOpen checks.
 */
#include "platform/vst2/editor.h"

namespace velto::vst2
{

bool AEffEditor::getRect(ERect** rect)
{
    if (rect)
        *rect = nullptr;
    return false;
}

bool AEffEditor::open(void* parentWindow)
{
    systemWindow_ = parentWindow;
    return true;
}

void AEffEditor::close()
{
    systemWindow_ = nullptr;
}

} // namespace velto::vst2
