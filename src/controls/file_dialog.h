// MBox — the editor's modal file dialog: one file to open, one path to save to, or several files to open,
// through the kit's file selector bound to the window's frame. [control]
#pragma once

#include <cstddef>
#include <cstdint>

namespace velto
{

class CFrame;
class CNewFileSelector;

/// The caller's path buffer: 511 characters and the terminator.
inline constexpr std::size_t kDialogPathSize = 512;
inline constexpr const char* kDialogTitle = "Choose a Dorn-lab Bank File";

class MBox
{
public:
    MBox() = default;
    ~MBox();
    MBox(const MBox&) = delete;
    MBox& operator=(const MBox&) = delete;

    void setFrame(CFrame* frame) { frame_ = frame; }
    /// path: a buffer of kDialogPathSize bytes. 1 with the chosen path in it; -1 when cancelled, when the
    /// selector cannot be made or when the path would not fit (the buffer is then left as it was).
    int FichierDialogue(char* path, bool open, char* a, char* b, char* c, char* d);
    /// The number of files chosen (the selector is held until ReleaseDialogueMultiple), or -1.
    int FichierDialogueMultiple(bool open, char* a, char* b, char* c, char* d);
    /// Copies chosen path n into path (kDialogPathSize bytes) when it fits; otherwise nothing.
    int GetPathDialogueMultiple(char* path, int n);
    void ReleaseDialogueMultiple();
    /// No folder selector is offered.
    int FichierDialogueFolder(char* a, char* b);

    int count() const { return count_; }
    bool holdsSelector() const { return selector_ != nullptr; }

private:
    CFrame* frame_ = nullptr;
    int count_ = 0;
    CNewFileSelector* selector_ = nullptr; // one reference held
};

} // namespace velto
