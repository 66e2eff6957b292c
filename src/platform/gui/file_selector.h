// CNewFileSelector — the modal file selector: it runs the desktop's chooser (zenity, else kdialog) as a
// separate program with plain arguments, reads the chosen paths from its output, and keeps the editor
// window drawn meanwhile. Without a chooser it reports a cancel.
#pragma once

#include "platform/gui/base_object.h"

#include <string>
#include <vector>

namespace velto
{

class CFrame;

class CNewFileSelector : public CBaseObject
{
public:
    enum Style
    {
        kSelectFile = 0,
        kSelectSaveFile = 1,
        kSelectDirectory = 2,
    };

    /// A selector for frame (may be null); the caller holds its one reference. [control]
    static CNewFileSelector* create(CFrame* frame, Style style = kSelectFile);

    void setTitle(const std::string& title) { title_ = title; }
    void setAllowMultiFileSelection(bool state) { multiple_ = state; }
    /// Runs the chooser and waits for it; true when at least one path was chosen. [control]
    bool runModal();
    int32_t getNumSelectedFiles() const { return static_cast<int32_t>(selected_.size()); }
    /// Path n of the last run, or null.
    const char* getSelectedFile(int32_t index) const;

    /// The chooser's command line for this selector (program first); empty when neither chooser is found
    /// on the PATH. [any]
    std::vector<std::string> chooserCommand() const;

private:
    CNewFileSelector(CFrame* frame, Style style) : frame_(frame), style_(style) {}

    CFrame* frame_;
    Style style_;
    std::string title_;
    bool multiple_ = false;
    std::vector<std::string> selected_;
};

} // namespace velto
