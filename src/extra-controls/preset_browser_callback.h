// CViewPresetCallback — what the preset browser asks of its owner: a file dialog and the file name of a path.
#pragma once

namespace velto
{

class CViewPresetCallback
{
public:
    virtual ~CViewPresetCallback() = default;
    /// Shows a file dialog (open or save); 1 with the picked path copied into path (512 bytes), else -1.
    virtual int OpenDialogBox(char* path, bool open, int unused1, int unused2) = 0;
    /// Copies the file-name part of path into name (512 bytes).
    virtual void CheckNomFichier(char* path, char* name) = 0;
};

} // namespace velto
