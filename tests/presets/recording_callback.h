// RecordingCallback — stands in for the plug-in in the library's tests: it holds one program, writes and
// reads its bodies, reads information keys, hands out predictable identifiers and records every call.
#pragma once

#include "params/param_context.h"
#include "params/program_record.h"
#include "presets/preset_manager.h"
#include "presets/info_key_reader.h"
#include "presets/preset_body.h"
#include "presets/preset_callback.h"

#include <string>
#include <vector>

namespace velto::test
{

// Only EcritureParametres, LectureParametre and CreateIdent push their names onto calls. The
// information, export and import overrides are not recorded, and every override returns 0 except
// CreateIdent and FinLectureInfo.
class RecordingCallback : public CClassePresetCallback
{
public:
    // type_ selects the body format: kTypeProgramme goes through the Gen routines and
    // kTypeSequencer through the Sequencer routines. Any other value reads and writes nothing, yet
    // the call is still recorded and still returns 0.
    explicit RecordingCallback(int type = kTypeProgramme) : type_(type) {}

    ParamProgramme_2_0 program{};
    ParamContext context{};
    std::vector<std::string> calls;
    // Each CreateIdent returns this value and then adds one, so the first call gives 7000001 and
    // the second 7000002.
    int nextIdent = 7000001;
    // FinLectureInfo returns this value unchanged, so a test sets it to choose what that call
    // reports.
    int importing = 0;

    int EcritureParametres(FILE* file) override
    {
        calls.push_back("EcritureParametres");
        if (type_ == kTypeProgramme)
            PresetBody::EcritureParametresGen(file, program);
        else if (type_ == kTypeSequencer)
            PresetBody::EcritureParametresSequencer(file, program);
        return 0;
    }
    int LectureParametre(FILE* file) override
    {
        calls.push_back("LectureParametre");
        if (type_ == kTypeProgramme)
            PresetBody::LectureParametreGen(file, program, context);
        else if (type_ == kTypeSequencer)
            PresetBody::LectureParametreSequencer(file, program, context);
        return 0;
    }
    int CreateIdent() override
    {
        calls.push_back("CreateIdent");
        return nextIdent++;
    }
    int InitLectureInfo() override { return 0; }
    int FinLectureInfo(InfoPreset*) override { return importing; }
    int LectureParametresInformation(FILE* file, InfoPreset* info) override
    {
        // Information keys are parsed by the library's own reader, so a test sees the keys as the
        // library reads them.
        return InfoKeyReader::LectureParametresInformation(file, info);
    }
    int EcritureParametresInformationSpecial(FILE*, InfoPreset*) override { return 0; }
    int AnalyseBufferExport(int, char*, int) override { return 0; }
    int DebutExport(int) override { return 0; }
    int FinExport(int) override { return 0; }
    int ExportOtherTypeGestion(int, FILE*, char*) override { return 0; }
    int ImportOtherTypeGestion(int, int, char*, char*, char*, FILE*) override { return 0; }

    // Counts the entries of calls equal to name, which is 0 for a name never recorded.
    int count(const std::string& name) const
    {
        int n = 0;
        for (const std::string& call : calls)
            n += call == name ? 1 : 0;
        return n;
    }

private:
    int type_;
};

} // namespace velto::test
