/*
 * Builds the text report for `velto-host info`. describePlugin reads fields straight from the
 * plug-in's descriptor, then asks the plug-in through dispatch for names, versions, category,
 * capabilities, output pins and its current program. askText, fourCCText, flagNames and
 * categoryName turn those answers and codes into printable text. The plug-in is opened with
 * effOpen here but not closed; the caller closes it.
 */
#include "velto-host/plugin_info.h"

#include "platform/system/number_text.h"
#include "platform/vst2/text_copy.h"

#include <cctype>
#include <iterator>

namespace velto::host
{

using namespace velto::vst2;
using platform::formatC;

namespace
{

// Hosts give generous buffers: some plug-ins write past the documented limits.
constexpr std::size_t kAnswerBuffer = 512;

// The buffer is zeroed and its last byte forced to zero, so the result is a terminated string even
// if the plug-in writes nothing or fills every byte.
std::string askText(LoadedPlugin& plugin, int32_t opcode, int32_t index = 0)
{
    char text[kAnswerBuffer] = {};
    plugin.dispatch(opcode, index, 0, text);
    text[kAnswerBuffer - 1] = '\0';
    return text;
}

// Reads the four bytes most significant first and shows any non-printing byte as '?': 0x41424344
// gives "ABCD".
std::string fourCCText(int32_t code)
{
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8)
    {
        const auto c = static_cast<unsigned char>((static_cast<uint32_t>(code) >> shift) & 0xffu);
        text += std::isprint(c) ? static_cast<char>(c) : '?';
    }
    return text;
}

// Names only the flag bits in the table, in table order, separated by commas; flags of 0 give an
// empty string.
std::string flagNames(int32_t flags)
{
    static constexpr struct
    {
        int32_t flag;
        const char* name;
    } kNames[] = {{effFlagsHasEditor, "editor"},          {effFlagsCanReplacing, "replacing"},
                  {effFlagsProgramChunks, "chunks"},      {effFlagsIsSynth, "synth"},
                  {effFlagsNoSoundInStop, "silent-stop"}, {effFlagsCanDoubleReplacing, "double"}};
    std::string text;
    for (const auto& entry : kNames)
        if (flags & entry.flag)
            text += (text.empty() ? "" : ", ") + std::string(entry.name);
    return text;
}

const char* categoryName(intptr_t category)
{
    static constexpr const char* kNames[] = {
        "unknown",     "effect",          "synth",       "analysis",        "mastering", "spatialiser",
        "room effect", "surround effect", "restoration", "offline process", "shell",     "generator"};
    // A negative category, or one past the end of the table, gives "?"; 2 gives "synth".
    return category >= 0 && category < static_cast<intptr_t>(std::size(kNames)) ? kNames[category] : "?";
}

} // namespace

std::string describePlugin(LoadedPlugin& plugin)
{
    const Descriptor* d = plugin.descriptor();
    // Without a descriptor nothing is dispatched, not even effOpen.
    if (!d)
        return "not loaded\n";
    plugin.dispatch(effOpen);

    std::string out;
    const auto line = [&](const char* name, const std::string& value)
    { out += name + std::string(": ") + value + "\n"; };
    line("entry", plugin.entryName());
    line("magic", fourCCText(d->magic));
    line("unique ID",
         formatC("'%s' (0x%08x)", fourCCText(d->uniqueID).c_str(), static_cast<unsigned>(d->uniqueID)));
    line("version", formatC("%d", d->version));
    line("flags", formatC("0x%x", static_cast<unsigned>(d->flags)) + " (" + flagNames(d->flags) + ")");
    line("inputs", formatC("%d", d->numInputs));
    line("outputs", formatC("%d", d->numOutputs));
    line("programs", formatC("%d", d->numPrograms));
    line("parameters", formatC("%d", d->numParams));
    line("initial delay", formatC("%d", d->initialDelay));
    line("effect name", askText(plugin, effGetEffectName));
    line("vendor", askText(plugin, effGetVendorString));
    line("product", askText(plugin, effGetProductString));
    line("vendor version", formatC("%ld", static_cast<long>(plugin.dispatch(effGetVendorVersion))));
    const intptr_t category = plugin.dispatch(effGetPlugCategory);
    line("category", formatC("%ld", static_cast<long>(category)) + " (" + categoryName(category) + ")");
    line("VST version", formatC("%ld", static_cast<long>(plugin.dispatch(effGetVstVersion))));
    // Each capability is copied into a writable buffer, because dispatch takes a non-const
    // pointer. The plug-in's numeric answer is printed as it is.
    for (const char* capability : kStandardCanDos)
    {
        char text[kAnswerBuffer] = {};
        copyText(text, capability, sizeof text);
        line((std::string("can do ") + capability).c_str(),
             formatC("%ld", static_cast<long>(plugin.dispatch(effCanDo, 0, 0, text))));
    }
    for (int32_t pin = 0; pin < d->numOutputs; ++pin)
    {
        PinProperties properties{};
        const std::string name = formatC("output pin %d", pin);
        // A zero answer means the plug-in did not describe the pin. When it does answer, its label
        // is forced to end inside the array before printing.
        if (plugin.dispatch(effGetOutputProperties, pin, 0, &properties) == 0)
        {
            line(name.c_str(), "not reported");
            continue;
        }
        properties.label[sizeof properties.label - 1] = '\0';
        line(name.c_str(), formatC("\"%s\" flags 0x%x arrangement %d", properties.label,
                                   static_cast<unsigned>(properties.flags), properties.arrangementType));
    }
    line("program", formatC("%ld", static_cast<long>(plugin.dispatch(effGetProgram))));
    line("program name", askText(plugin, effGetProgramName));
    return out;
}

} // namespace velto::host
