// The plug-in module's entry: the host's entry functions build one CVelto.
#include "platform/system/folders.h"
#include "platform/vst2/entry.h"
#include "plugin/velto.h"

namespace
{

std::unique_ptr<velto::vst2::AudioEffect> createEffectInstance(velto::vst2::HostCallback audioMaster)
{
    // The bundle is found from an address inside this module, before anything needs its factory library.
    velto::platform::rememberBundle(reinterpret_cast<const void*>(&createEffectInstance));
    return std::make_unique<velto::CVelto>(audioMaster);
}

} // namespace

VELTO_VST2_ENTRY_POINTS(createEffectInstance)
