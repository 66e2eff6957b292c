/*
 * Runs the kit's file selector modally for MBox. The single-file dialog copies the last chosen
 * path into the caller's buffer and releases the selector at once. The multiple-file dialog keeps
 * the selector so that GetPathDialogueMultiple can read each path until ReleaseDialogueMultiple or
 * the destructor lets it go. copyPath refuses any path too long for kDialogPathSize and leaves the
 * buffer untouched.
 */
#include "controls/file_dialog.h"

#include "platform/gui/file_selector.h"

#include <cstring>

namespace velto
{

namespace
{

/// Copies source into a path buffer when it fits whole; a path cut short would name another file.
bool copyPath(char* path, const char* source)
{
    if (!path || !source)
        return false;
    const std::size_t length = std::strlen(source);
    // A 511-character path needs 512 bytes with its terminator and fits; 512 characters would need
    // 513 and are refused.
    if (length >= kDialogPathSize)
        return false;
    std::memcpy(path, source, length + 1);
    return true;
}

CNewFileSelector* makeSelector(CFrame* frame, bool open)
{
    CNewFileSelector* selector = CNewFileSelector::create(frame, open ? CNewFileSelector::kSelectFile
                                                                      : CNewFileSelector::kSelectSaveFile);
    if (selector)
        selector->setTitle(kDialogTitle);
    return selector;
}

} // namespace

MBox::~MBox()
{
    ReleaseDialogueMultiple();
}

int MBox::FichierDialogue(char* path, bool open, char*, char*, char*, char*)
{
    int result = -1;
    CNewFileSelector* selector = makeSelector(frame_, open);
    if (!selector)
        return -1;
    selector->runModal();
    const int32_t n = selector->getNumSelectedFiles();
    // With several files chosen, only the last one (n - 1) is taken.
    if (n > 0 && copyPath(path, selector->getSelectedFile(n - 1)))
        result = 1;
    // The selector is released whether the path was copied or not.
    selector->forget();
    return result;
}

int MBox::FichierDialogueMultiple(bool open, char*, char*, char*, char*)
{
    // A selector still held from an earlier selection is let go first.
    ReleaseDialogueMultiple();
    CNewFileSelector* selector = makeSelector(frame_, open);
    if (!selector)
        return -1;
    selector->setAllowMultiFileSelection(true);
    selector->runModal();
    count_ = selector->getNumSelectedFiles();
    if (count_ >= 1)
    {
        selector_ = selector;
        return count_;
    }
    // Nothing chosen: the count goes back to 0 and no selector is held.
    count_ = 0;
    selector->forget();
    return -1;
}

int MBox::GetPathDialogueMultiple(char* path, int n)
{
    if (selector_ && n >= 0 && n < count_)
        copyPath(path, selector_->getSelectedFile(n));
    // Returns 0 whether or not anything was copied.
    return 0;
}

void MBox::ReleaseDialogueMultiple()
{
    if (selector_)
        selector_->forget();
    selector_ = nullptr;
    count_ = 0;
}

int MBox::FichierDialogueFolder(char*, char*)
{
    return 0;
}

} // namespace velto
