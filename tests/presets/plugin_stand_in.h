// PluginStandIn — the plug-in's part around the preset libraries, as the library's tests need it: the
// state zone, the default programs, both libraries, and the callback operations forwarded to them.
#pragma once

#include "params/default_programs.h"
#include "presets/info_key_reader.h"
#include "presets/preset_callback.h"
#include "presets/preset_libraries.h"

namespace velto::test
{

// Forwards program body reads and writes to the libraries, reads information keys with
// InfoKeyReader, and hands out counting identifiers; every other callback does nothing and returns
// 0.
class PluginStandIn : public CClassePresetCallback
{
public:
    PluginStandIn()
    {
        defaults.InitTotalePresetDefault(zone, 1, context);
        // Counts each program the libraries load, so a test can check how many loads a call
        // caused.
        libraries.onProgramLoaded = [this] { ++programsLoaded; };
        libraries.SetPtrZoneChunk(0.0f);
    }

    ZoneChunk_2_0 zone{};
    DefaultPrograms defaults;
    ParamContext context;
    // Built from `this`, `zone`, `defaults` and `context`, which are declared above it, since
    // members are built in declaration order.
    PresetLibraries libraries{this, zone, defaults, context};
    int programsLoaded = 0;
    int nextIdent = 8000001;

    int EcritureParametres(FILE* file) override { return libraries.EcritureParametres(file); }
    int LectureParametre(FILE* file) override { return libraries.LectureParametre(file); }
    // Each call gives a new identifier: the first is 8000001 and the second 8000002.
    int CreateIdent() override { return nextIdent++; }
    int InitLectureInfo() override { return 0; }
    int FinLectureInfo(InfoPreset*) override { return 0; }
    int LectureParametresInformation(FILE* file, InfoPreset* info) override
    {
        return InfoKeyReader::LectureParametresInformation(file, info);
    }
    int EcritureParametresInformationSpecial(FILE*, InfoPreset*) override { return 0; }
    int AnalyseBufferExport(int, char*, int) override { return 0; }
    int DebutExport(int) override { return 0; }
    int FinExport(int) override { return 0; }
    int ExportOtherTypeGestion(int, FILE*, char*) override { return 0; }
    int ImportOtherTypeGestion(int, int, char*, char*, char*, FILE*) override { return 0; }
};

} // namespace velto::test
