#include "platform/vst2/entry.h"

namespace velto::vst2
{

Descriptor* enterPlugin(HostCallback host, PluginFactory factory) noexcept
{
    if (!host || !factory)
        return nullptr;
    try
    {
        std::unique_ptr<AudioEffect> effect = factory(host);
        if (!effect)
            return nullptr;
        effect->ownedByHost_ = true;
        // From here the host owns the object through its descriptor; effClose deletes it.
        return effect.release()->getDescriptor();
    }
    catch (...)
    {
        return nullptr;
    }
}

} // namespace velto::vst2
