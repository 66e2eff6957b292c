// Plug-in entry — the two exported entry functions a host looks up (`VSTPluginMain`, then `main`), and the
// helper they share. A plug-in writes VELTO_VST2_ENTRY_POINTS(factory) once, in one source file, and links
// its module with velto_vst2_module() so that nothing else leaves the module.
#pragma once

#include "platform/vst2/abi.h"
#include "platform/vst2/audio_effect.h"

#include <memory>

namespace velto::vst2
{

/// Makes the plug-in object for one host instance.
using PluginFactory = std::unique_ptr<AudioEffect> (*)(HostCallback host);

/// Creates the plug-in with the factory and hands the host its descriptor; the host owns the object until it
/// closes it (effClose deletes it). Null when there is no host callback or the factory fails. Never throws.
Descriptor* enterPlugin(HostCallback host, PluginFactory factory) noexcept;

} // namespace velto::vst2

#define VELTO_VST2_EXPORT __attribute__((visibility("default")))

// `main` cannot be declared with this signature in C++, so the legacy entry gets its symbol by an asm label.
#define VELTO_VST2_ENTRY_POINTS(factory)                                                                     \
    extern "C" VELTO_VST2_EXPORT ::velto::vst2::Descriptor* VSTPluginMain(::velto::vst2::HostCallback host)  \
    {                                                                                                        \
        return ::velto::vst2::enterPlugin(host, factory);                                                    \
    }                                                                                                        \
    extern "C" VELTO_VST2_EXPORT ::velto::vst2::Descriptor* veltoLegacyEntry(                                \
        ::velto::vst2::HostCallback host) __asm__("main");                                                   \
    extern "C" ::velto::vst2::Descriptor* veltoLegacyEntry(::velto::vst2::HostCallback host)                 \
    {                                                                                                        \
        return ::velto::vst2::enterPlugin(host, factory);                                                    \
    }
