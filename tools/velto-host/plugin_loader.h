// LoadedPlugin — one plug-in instance loaded the way a Linux host loads it: dlopen, the entry function
// (VSTPluginMain, else main) called with our host callback, the descriptor's magic checked; closing sends
// effClose and then unloads the module.
#pragma once

#include "velto-host/host_context.h"

#include "platform/vst2/abi.h"

#include <cstdint>
#include <memory>
#include <string>

namespace velto::host
{

class LoadedPlugin
{
    struct Key
    {
    };

public:
    explicit LoadedPlugin(Key) {}
    /// Loads and instantiates the plug-in at path (a path with a '/' is used as given; dlopen's search
    /// applies otherwise). Null with a reason on failure. The context must outlive the plug-in. [control]
    static std::unique_ptr<LoadedPlugin> load(const std::string& path, HostContext& context,
                                              std::string& error);
    /// Instantiates a plug-in linked into this program through its entry function, as load does after
    /// finding the entry in a module. [control]
    static std::unique_ptr<LoadedPlugin> enter(vst2::EntryProc entry, HostContext& context,
                                               std::string& error);

    ~LoadedPlugin();
    LoadedPlugin(const LoadedPlugin&) = delete;
    LoadedPlugin& operator=(const LoadedPlugin&) = delete;

    /// Null once closed.
    vst2::Descriptor* descriptor() const { return effect_; }
    /// The entry symbol that was used: "VSTPluginMain" or "main".
    const std::string& entryName() const { return entryName_; }

    /// Sends one request; 0 once closed. [control]
    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                      float opt = 0.0f);
    /// processReplacing. [audio]
    void processReplacing(float** inputs, float** outputs, int32_t frames);
    /// Sends effClose once; the descriptor is gone afterwards. [control]
    void close();

private:
    void* module_ = nullptr;
    vst2::Descriptor* effect_ = nullptr;
    std::string entryName_;
};

} // namespace velto::host
