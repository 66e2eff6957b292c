// CVeltoInterface — the editor's bridge into the plug-in: the control library's proxy plus the operations
// of the product's interface that the proxy lacks, each forwarded unchanged. Owned by the editor, one per
// open window; owns nothing. [control]
#pragma once

#include "controls/fonctions_vst.h"
#include "controls/plugin_proxy.h"

#include <cstdint>

namespace velto
{

class CVeltoInterface : public CInterfaceEffetVst
{
public:
    /// plugin must outlive the bridge.
    explicit CVeltoInterface(CVeltoFonctions* plugin) : CInterfaceEffetVst(plugin), plugin_(plugin) {}

    virtual int32_t EcritureOptions() { return plugin_->EcritureOptions(); }
    virtual int32_t LectureOptions() { return plugin_->LectureOptions(); }
    virtual void setParameterAutomatedTexte(int32_t index, char* text)
    {
        plugin_->setParameterAutomatedTexte(index, text);
    }
    virtual int32_t LectureFichierDefaut() { return plugin_->LectureFichierDefaut(); }
    virtual void EcritureFichierDefaut() { plugin_->EcritureFichierDefaut(); }
    virtual int ChangeGroupePresetSequencer(int group, int spare, int pattern)
    {
        return plugin_->ChangeGroupePresetSequencer(group, spare, pattern);
    }
    virtual int ExportSequencer(char* path, char* name) { return plugin_->ExportSequencer(path, name); }
    virtual int ImportSequencer(char* path) { return plugin_->ImportSequencer(path); }
    virtual const char* GetPtInstall() { return plugin_->GetPtInstall(); }

private:
    CVeltoFonctions* plugin_;
};

} // namespace velto
