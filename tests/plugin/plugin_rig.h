// PluginRig — a CVelto built in this process on a private user folder and a private bundle whose factory
// library is a copy of a fixture folder (or empty), with its timer driven by hand.
#pragma once

#include "platform/system/folders.h"
#include "plugin/velto.h"
#include "support/build_paths.h"
#include "support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace velto::test
{

/// Answers the driven-timer question with yes and everything else with 0.
inline intptr_t drivingHost(vst2::Descriptor*, int32_t opcode, int32_t index, intptr_t value, void*, float)
{
    return opcode == vst2::audioMasterVendorSpecific && index == vst2::fourCC("Velt") &&
                   value == vst2::fourCC("Driv")
               ? 1
               : 0;
}

class PluginRig
{
public:
    /// factoryFixture: a folder of preset files, or empty for an empty factory library.
    explicit PluginRig(const std::string& factoryFixture = std::string(velto::build::kTestDataDir) +
                                                           "/Factory")
    {
        namespace fs = std::filesystem;
        fs::create_directories(bundle() + "/Factory");
        if (!factoryFixture.empty())
            fs::copy(factoryFixture, bundle() + "/Factory", fs::copy_options::recursive);
        point();
    }
    ~PluginRig() { platform::setBundleFolderOverride(""); }

    /// Points the process at this rig's folders (again, after another rig moved them).
    void point() const
    {
        setenv("XDG_CONFIG_HOME", config().c_str(), 1);
        platform::setBundleFolderOverride(bundle());
    }

    std::unique_ptr<CVelto> make(vst2::HostCallback host = &drivingHost) const
    {
        return std::make_unique<CVelto>(host);
    }

    std::string config() const { return dir_.file("config"); }
    std::string bundle() const { return dir_.file("bundle"); }
    std::string userFolder() const { return config() + "/Dorn-lab/Velto/User/"; }

private:
    TempDir dir_;
};

/// A host request through the descriptor, as a host sends it (under the control lock).
inline intptr_t dispatch(CVelto& plugin, int32_t opcode, int32_t index = 0, intptr_t value = 0,
                         void* ptr = nullptr, float opt = 0.0f)
{
    vst2::Descriptor* d = plugin.getDescriptor();
    return d->dispatcher(d, opcode, index, value, ptr, opt);
}

/// The state the instance hands a host that saves it.
inline std::vector<unsigned char> chunkOf(CVelto& plugin)
{
    void* data = nullptr;
    const intptr_t size = dispatch(plugin, vst2::effGetChunk, 0, 0, &data);
    const auto* bytes = static_cast<const unsigned char*>(data);
    return std::vector<unsigned char>(bytes, bytes + size);
}

/// One timer tick, driven the way velto-host drives it.
inline void tick(CVelto& plugin, int times = 1)
{
    for (int i = 0; i < times; ++i)
        dispatch(plugin, vst2::effVendorSpecific, vst2::fourCC("Velt"), vst2::fourCC("Tick"));
}

} // namespace velto::test
