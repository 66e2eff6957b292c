// The descriptor a plug-in on our effect base hands a host, checked as the host sees it in memory.
#include "platform/vst2/abi.h"
#include "support/build_paths.h"
#include "velto-host/plugin_loader.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <string>

namespace
{

using namespace velto::vst2;

TEST(Abi, FourCharacterCodesPutTheFirstCharacterInTheHighByte)
{
    // fourCC packs the first character into bits 24–31 and the last into bits 0–7. For example,
    // 'V' (0x56) leads and 'P' (0x50) ends in 0x56737450, whatever the machine's byte order.
    EXPECT_EQ(fourCC("VstP"), 0x56737450);
    EXPECT_EQ(kDescriptorMagic, 0x56737450);
    EXPECT_EQ(fourCC("NvEf"), 0x4e764566);
}

// The real module's descriptor: full size, zeroed tail, every entry set and inside the module itself.
TEST(Abi, DescriptorOfALoadedModuleIsCompleteAndPointsIntoTheModule)
{
    velto::host::HostContext context;
    std::string error;
    // The descriptor comes through the host-side loader, so it is the one a host would get from
    // this module.
    auto plugin = velto::host::LoadedPlugin::load(velto::build::kTestInstrument, context, error);
    ASSERT_TRUE(plugin) << error;
    const Descriptor* d = plugin->descriptor();

    EXPECT_EQ(d->magic, kDescriptorMagic);
    EXPECT_EQ(d->numInputs, 0);
    EXPECT_EQ(d->numOutputs, 2);
    EXPECT_EQ(d->numPrograms, 2);
    EXPECT_EQ(d->numParams, 2);
    EXPECT_EQ(d->flags, effFlagsHasEditor | effFlagsCanReplacing | effFlagsProgramChunks | effFlagsIsSynth);
    EXPECT_EQ(d->uniqueID, fourCC("VtTs"));
    EXPECT_EQ(d->reserved1, 0);
    EXPECT_EQ(d->reserved2, 0);
    // The future tail is compared with a zero-filled buffer of the same size, so every byte of it
    // must be zero.
    const char zeros[sizeof d->future] = {};
    EXPECT_EQ(std::memcmp(d->future, zeros, sizeof zeros), 0);

    char real[PATH_MAX];
    // realpath makes both the module path and each entry's object path canonical, so links or
    // relative parts cannot make equal files compare unequal.
    ASSERT_NE(realpath(velto::build::kTestInstrument, real), nullptr);
    const void* entries[] = {reinterpret_cast<const void*>(d->dispatcher),
                             reinterpret_cast<const void*>(d->process),
                             reinterpret_cast<const void*>(d->setParameter),
                             reinterpret_cast<const void*>(d->getParameter),
                             reinterpret_cast<const void*>(d->processReplacing),
                             reinterpret_cast<const void*>(d->processDoubleReplacing)};
    for (const void* entry : entries)
    {
        ASSERT_NE(entry, nullptr);
        Dl_info info{};
        // dladdr finds the loaded object that contains the address. A non-zero result whose path
        // matches the module shows that the entry is code inside the module, not in the test
        // binary or another library.
        ASSERT_NE(dladdr(entry, &info), 0);
        char found[PATH_MAX];
        ASSERT_NE(realpath(info.dli_fname, found), nullptr);
        EXPECT_STREQ(found, real);
    }
}

// Both exported entries make a plug-in; neither makes one without a host callback.
TEST(Abi, BothEntryFunctionsWorkAndRefuseANullHost)
{
    // RTLD_NODELETE keeps the module mapped after dlclose.
    void* module = dlopen(velto::build::kTestInstrument, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    ASSERT_NE(module, nullptr) << dlerror();
    for (const char* name : {"VSTPluginMain", "main"})
    {
        SCOPED_TRACE(name);
        auto entry = reinterpret_cast<EntryProc>(dlsym(module, name));
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry(nullptr), nullptr);
        velto::host::HostContext context;
        Descriptor* d = nullptr;
        {
            // The scope covers only the entry call; the descriptor is used after it has ended.
            velto::host::HostContext::EntryScope scope(context);
            d = entry(&velto::host::HostContext::callback);
        }
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->magic, kDescriptorMagic);
        EXPECT_EQ(d->dispatcher(d, effClose, 0, 0, nullptr, 0.0f),
                  1); // deletes the object (LSan would see a leak)
    }
    dlclose(module);
}

} // namespace
