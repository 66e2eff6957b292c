/*
 * Maps a font's name and style to a font file in the resource folder, and loads each file once
 * through FreeType into a cairo face. The faces are cached for the whole process behind a mutex.
 * fontFace asks fontFile for the path and the cache for the face; a failed load is cached as null,
 * so a missing file is tried only once.
 */
#include "platform/gui/font.h"

#include "platform/gui/resources.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <map>
#include <mutex>

namespace velto
{

namespace
{

CFontDesc normalFont("Arial", 12);

// Loaded faces, one per file, kept for the life of the process.
class FaceCache
{
public:
    ~FaceCache()
    {
        for (auto& [path, face] : faces_)
            if (face)
                cairo_font_face_destroy(face);
        faces_.clear();
        if (library_)
            FT_Done_FreeType(library_);
    }

    cairo_font_face_t* face(const std::string& path)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = faces_.find(path);
        if (found != faces_.end())
            return found->second;
        cairo_font_face_t* result = load(path);
        faces_.emplace(path, result);
        return result;
    }

private:
    cairo_font_face_t* load(const std::string& path)
    {
        // The FreeType library is started on the first load; if that fails it stays null and is
        // tried again for the next uncached path.
        if (!library_ && FT_Init_FreeType(&library_) != 0)
        {
            library_ = nullptr;
            return nullptr;
        }
        FT_Face ftFace = nullptr;
        if (FT_New_Face(library_, path.c_str(), 0, &ftFace) != 0)
            return nullptr;
        cairo_font_face_t* face = cairo_ft_font_face_create_for_ft_face(ftFace, 0);
        // The FreeType face lives as long as the cairo face that draws with it.
        static const cairo_user_data_key_t key{};
        // Attaching the FreeType face as user data makes cairo call FT_Done_Face when the cairo
        // face is finally released; if attaching fails, both faces are freed here.
        if (cairo_font_face_set_user_data(face, &key, ftFace,
                                          [](void* data) { FT_Done_Face(static_cast<FT_Face>(data)); }) !=
            CAIRO_STATUS_SUCCESS)
        {
            cairo_font_face_destroy(face);
            FT_Done_Face(ftFace);
            return nullptr;
        }
        return face;
    }

    std::mutex mutex_;
    FT_Library library_ = nullptr;
    std::map<std::string, cairo_font_face_t*> faces_;
};

FaceCache& faceCache()
{
    static FaceCache cache;
    return cache;
}

} // namespace

CFontDesc* const kNormalFont = &normalFont;

std::string CFontDesc::fontFile() const
{
    // Every name but the narrow one is drawn with the regular width.
    const bool narrow = name_.find("Narrow") != std::string::npos;
    std::string file = narrow ? "LiberationSansNarrow-" : "LiberationSans-";
    const bool bold = (style_ & kBoldFace) != 0;
    const bool italic = (style_ & kItalicFace) != 0;
    // Bold and italic together select the BoldItalic file, and style 0 selects Regular.
    file += bold ? (italic ? "BoldItalic" : "Bold") : (italic ? "Italic" : "Regular");
    const std::string folder = gui::resourceFolder();
    // An empty resource folder gives an empty path, which fontFace turns into a null face.
    return folder.empty() ? std::string() : folder + "fonts/" + file + ".ttf";
}

cairo_font_face_t* CFontDesc::fontFace() const
{
    const std::string file = fontFile();
    return file.empty() ? nullptr : faceCache().face(file);
}

} // namespace velto
