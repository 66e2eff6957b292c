// CClassePresetCallback — what the preset library asks of the plug-in: writing and reading preset bodies,
// reading information keys, identifiers, and the bank export and import hooks.
#pragma once

#include "params/info_preset.h"

#include <cstdio>

namespace velto
{

/// The library knows files and folders; the implementer of this interface knows parameters.
/// Every operation is called on the thread that uses the library. [control] A rescan's reading copy
/// (CGestionPreset::readingCopy) also calls the information and identifier operations (CreateIdent,
/// InitLectureInfo, LectureParametresInformation, FinLectureInfo, EcritureParametresInformationSpecial) on
/// the background thread while the library is in use elsewhere: they must touch nothing the library's own
/// thread changes. [any]
class CClassePresetCallback
{
public:
    virtual ~CClassePresetCallback() = default;

    /// Writes the body of the current program (or pattern) into an open file.
    virtual int EcritureParametres(FILE* file) = 0;
    /// Reads a body from an open file into the current program (or pattern).
    virtual int LectureParametre(FILE* file) = 0;
    /// A new positive preset identifier.
    virtual int CreateIdent() = 0;
    /// Reads one key of an information file and its value into the record; -1 at the end of the file.
    virtual int LectureParametresInformation(FILE* file, InfoPreset* info) = 0;

    // The hooks around reads, writes, exports and imports, which need nothing in this plug-in by default:
    // a reader of information files alone (the program memory's) implements the four above only.
    virtual int InitLectureInfo() { return 0; }
    /// Result of an information read: 1 while a bank is being imported, else 0.
    virtual int FinLectureInfo(InfoPreset*) { return 0; }
    /// Extra lines of an information file; writes nothing in this plug-in.
    virtual int EcritureParametresInformationSpecial(FILE*, InfoPreset*) { return 0; }
    virtual int AnalyseBufferExport(int, char*, int) { return 0; }
    virtual int DebutExport(int) { return 0; }
    virtual int FinExport(int) { return 0; }
    virtual int ExportOtherTypeGestion(int, FILE*, char*) { return 0; }
    virtual int ImportOtherTypeGestion(int, int, char*, char*, char*, FILE*) { return 0; }
};

} // namespace velto
