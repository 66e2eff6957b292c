// velto-editor-shots — pictures of the real editor: every page and dialog in every skin and knob set (or the
// ones asked for), drawn on a headless frame, and a contact sheet per skin.
#include "editor-shots/contact_sheet.h"
#include "editor-shots/editor_shots.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

// Each of --skin and --knob may be given several times; each value adds one more to the list.
const char* const kUsage = "usage: velto-editor-shots --bundle BUNDLE_FOLDER --out FOLDER [--skin 0|1|2]... "
                           "[--knob 0|1]...\n";

int usageError(const std::string& message)
{
    std::fprintf(stderr, "velto-editor-shots: %s\n%s", message.c_str(), kUsage);
    // Exit code 2 marks a bad command line, 1 a failed shot or sheet.
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::string bundle;
    std::string out;
    std::vector<int> skins;
    std::vector<int> knobs;
    for (int i = 1; i < argc; ++i)
    {
        const std::string option = argv[i];
        // Every option takes a value, so a last option without one, e.g. a trailing "--out", is
        // rejected before argv[++i] would read past the end.
        if (i + 1 >= argc)
            return usageError(option + " needs a value");
        const std::string value = argv[++i];
        if (option == "--bundle")
            bundle = value;
        else if (option == "--out")
            out = value;
        else if (option == "--skin" && (value == "0" || value == "1" || value == "2"))
            skins.push_back(value[0] - '0');
        else if (option == "--knob" && (value == "0" || value == "1"))
            knobs.push_back(value[0] - '0');
        else
            return usageError("unknown option or value: " + option + " " + value);
    }
    if (bundle.empty() || out.empty())
        return usageError("--bundle and --out are needed");
    // Without --skin every skin is shot, and without --knob both knob sets.
    if (skins.empty())
        skins = {0, 1, 2};
    if (knobs.empty())
        knobs = {0, 1};

    std::string error;
    for (int skin : skins)
    {
        // Collected over all knob sets of one skin, so each skin's contact sheet holds both sets.
        std::vector<velto::shots::Shot> shots;
        for (int knob : knobs)
            if (!velto::shots::shootEditor(bundle, skin, knob, out, shots, error))
            {
                std::fprintf(stderr, "velto-editor-shots: %s, knobs %d: %s\n", velto::shots::skinName(skin),
                             knob + 1, error.c_str());
                // The first failure ends the run; sheets of the skins done before it are already
                // written.
                return 1;
            }
        const std::string sheet =
            (std::filesystem::path(out) / (std::string(velto::shots::skinName(skin)) + "-contact-sheet.png"))
                .string();
        const std::string font =
            (std::filesystem::path(bundle) / "Resources" / "fonts" / "LiberationSans-Regular.ttf").string();
        if (!velto::shots::writeContactSheet(shots, font, sheet, error))
        {
            std::fprintf(stderr, "velto-editor-shots: %s\n", error.c_str());
            return 1;
        }
        std::printf("%s: %zu pictures and %s\n", velto::shots::skinName(skin), shots.size(), sheet.c_str());
    }
    return 0;
}
