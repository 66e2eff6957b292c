// LoadedPlugin::enter: a plug-in linked into the program is taken through its entry function as a loaded
// module's is, and refused the same way when the entry gives nothing a host may talk to.
#include "velto-host/plugin_loader.h"

#include <gtest/gtest.h>

#include <vector>

namespace velto::host
{
namespace
{

std::vector<int32_t> sRequests; // what the descriptor below was sent
vst2::Descriptor sDescriptor{};

intptr_t recordRequest(vst2::Descriptor*, int32_t opcode, int32_t, intptr_t, void*, float)
{
    sRequests.push_back(opcode);
    return 7;
}

vst2::Descriptor* describe(vst2::HostCallback host, int32_t magic)
{
    if (host == nullptr)
        return nullptr;
    sDescriptor = {};
    sDescriptor.magic = magic;
    sDescriptor.dispatcher = &recordRequest;
    return &sDescriptor;
}

TEST(LoadedPluginEnter, TakesTheInstanceItsEntryMakesAndClosesItOnce)
{
    sRequests.clear();
    HostContext context;
    std::string error;
    auto plugin = LoadedPlugin::enter(
        [](vst2::HostCallback host) { return describe(host, vst2::kDescriptorMagic); }, context, error);
    ASSERT_TRUE(plugin) << error;
    EXPECT_EQ(plugin->descriptor(), &sDescriptor);
    EXPECT_EQ(sDescriptor.user, &context);
    EXPECT_EQ(plugin->dispatch(vst2::effOpen), 7);
    plugin.reset();
    EXPECT_EQ(sRequests, (std::vector<int32_t>{vst2::effOpen, vst2::effClose}));
}

TEST(LoadedPluginEnter, RefusesAnEntryThatGivesNoDescriptorAHostMayUse)
{
    const struct
    {
        const char* name;
        vst2::EntryProc entry;
        const char* reason;
    } kCases[] = {
        {"no plug-in", [](vst2::HostCallback) -> vst2::Descriptor* { return nullptr; },
         "the entry function made no plug-in"},
        {"bad magic", [](vst2::HostCallback host) { return describe(host, 0x12345678); },
         "the entry function returned no VST 2 descriptor (bad magic)"},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        sRequests.clear();
        HostContext context;
        std::string error;
        EXPECT_FALSE(LoadedPlugin::enter(c.entry, context, error));
        EXPECT_EQ(error, c.reason);
        EXPECT_TRUE(sRequests.empty()) << "a refused instance is left alone, not closed";
    }
}

} // namespace
} // namespace velto::host
