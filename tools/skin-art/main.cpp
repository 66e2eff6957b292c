// velto-skin-art — draws every picture of the manifest into a bundle's Resources folder, and on request a
// contact sheet of every picture.
#include "skin-art/art.h"
#include "skin-art/manifest.h"
#include "skin-art/sheet.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

using namespace velto::skinart;

namespace
{

// Prints the accepted arguments and returns exit code 2, which is kept apart from the 1 that main
// returns for load or write failures.
int usage()
{
    std::fprintf(stderr, "usage: velto-skin-art --manifest FILE --fonts DIR --out DIR [--version TEXT]\n"
                         "                      [--sheet FILE]\n");
    return 2;
}

// Numbers below 100000 get five zero-padded digits and larger ones get seven: 1234 gives
// bmp01234.png, and 120000 gives bmp0120000.png.
std::string fileName(int number)
{
    char name[32];
    std::snprintf(name, sizeof name, number < 100000 ? "bmp%05d.png" : "bmp%07d.png", number);
    return name;
}

} // namespace

int main(int argc, char** argv)
{
    std::string manifestPath, fonts, out, sheet, version = "0.0.0";
    // Arguments are read as key-value pairs. A trailing key with no value is never reached by this
    // loop, and the argc check below catches it.
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const std::string key = argv[i];
        const std::string value = argv[i + 1];
        if (key == "--manifest")
            manifestPath = value;
        else if (key == "--fonts")
            fonts = value;
        else if (key == "--out")
            out = value;
        else if (key == "--version")
            version = value;
        else if (key == "--sheet")
            sheet = value;
        else
            return usage();
    }
    // With argv[0] plus whole pairs, argc is odd, so an even count means a value is missing.
    if (argc % 2 == 0 || manifestPath.empty() || fonts.empty() || out.empty())
        return usage();

    std::string error;
    const std::optional<Manifest> manifest = readManifest(manifestPath, error);
    if (!manifest || !loadFonts(fonts, error))
    {
        std::fprintf(stderr, "velto-skin-art: %s\n", error.c_str());
        return 1;
    }
    // The version text is set before any picture is drawn, so the about dialog's paragraph can
    // include it.
    setAboutText(version);
    std::filesystem::create_directories(out);
    int failures = 0;
    // Each picture is drawn once per file it owns, and each surface is written and destroyed
    // before the next one is drawn.
    for (const Picture& picture : manifest->pictures)
        for (const PictureFile& file : filesOf(picture))
        {
            cairo_surface_t* surface = drawPicture(*manifest, picture, file.variant);
            const std::string path = out + "/" + fileName(file.number);
            if (cairo_surface_write_to_png(surface, path.c_str()) != CAIRO_STATUS_SUCCESS)
            {
                std::fprintf(stderr, "velto-skin-art: cannot write %s\n", path.c_str());
                ++failures;
            }
            cairo_surface_destroy(surface);
        }
    // The contact sheet reads back the PNGs just written to out, so it must come after the drawing
    // loop.
    if (!sheet.empty() && !writeContactSheet(*manifest, out, sheet))
        ++failures;
    releaseFonts();
    // Any failed file, including the sheet, makes the exit code 1, but every other file is still
    // written.
    return failures == 0 ? 0 : 1;
}
