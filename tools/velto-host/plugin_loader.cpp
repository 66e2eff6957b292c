#include "velto-host/plugin_loader.h"

#include <dlfcn.h>

#include <mutex>
#include <utility>

namespace velto::host
{

using namespace velto::vst2;

namespace
{
// The dynamic loader already loads and unloads one module at a time. Our own lock around it makes that order
// visible to ThreadSanitizer too: a module's static initialisation and the name the loader keeps for it are
// written by the thread that loads it first, and read by every other thread that loads it after.
std::mutex gLoaderMutex;

void* openModule(const std::string& path)
{
    std::lock_guard guard(gLoaderMutex);
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
}

void closeModule(void* module)
{
    std::lock_guard guard(gLoaderMutex);
    dlclose(module);
}
} // namespace

std::unique_ptr<LoadedPlugin> LoadedPlugin::load(const std::string& path, HostContext& context,
                                                 std::string& error)
{
    auto plugin = std::make_unique<LoadedPlugin>(Key{});
    // The module stays mapped after the last close: plug-ins may leave threads or atexit handlers behind, and
    // what they leak stays attributable to them.
    plugin->module_ = openModule(path);
    if (!plugin->module_)
    {
        const char* reason = dlerror();
        error = "cannot load " + path + ": " + (reason ? reason : "unknown reason");
        return nullptr;
    }
    EntryProc entry = nullptr;
    for (const char* name : {"VSTPluginMain", "main"})
    {
        entry = reinterpret_cast<EntryProc>(dlsym(plugin->module_, name));
        if (entry)
        {
            plugin->entryName_ = name;
            break;
        }
    }
    if (!entry)
    {
        error = path + " exports neither VSTPluginMain nor main";
        return nullptr;
    }

    std::unique_ptr<LoadedPlugin> entered = enter(entry, context, error);
    if (!entered)
    {
        error = path + ": " + error;
        return nullptr;
    }
    entered->module_ = std::exchange(plugin->module_, nullptr);
    entered->entryName_ = plugin->entryName_;
    return entered;
}

std::unique_ptr<LoadedPlugin> LoadedPlugin::enter(EntryProc entry, HostContext& context, std::string& error)
{
    Descriptor* effect = nullptr;
    {
        HostContext::EntryScope scope(context);
        effect = entry(&HostContext::callback);
    }
    if (!effect)
    {
        error = "the entry function made no plug-in";
        return nullptr;
    }
    if (effect->magic != kDescriptorMagic)
    {
        // Not a descriptor we may talk to; leave it alone rather than close it.
        error = "the entry function returned no VST 2 descriptor (bad magic)";
        return nullptr;
    }
    effect->user = &context;
    auto plugin = std::make_unique<LoadedPlugin>(Key{});
    plugin->effect_ = effect;
    return plugin;
}

LoadedPlugin::~LoadedPlugin()
{
    close();
    if (module_)
        closeModule(module_);
}

intptr_t LoadedPlugin::dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    if (!effect_ || !effect_->dispatcher)
        return 0;
    return effect_->dispatcher(effect_, opcode, index, value, ptr, opt);
}

void LoadedPlugin::processReplacing(float** inputs, float** outputs, int32_t frames)
{
    if (effect_ && effect_->processReplacing)
        effect_->processReplacing(effect_, inputs, outputs, frames);
}

void LoadedPlugin::close()
{
    if (!effect_)
        return;
    Descriptor* effect = effect_;
    effect_ = nullptr;
    if (effect->dispatcher)
        effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
}

} // namespace velto::host
