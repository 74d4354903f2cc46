#pragma once
// Fonts: the Liberation Sans faces (regular and bold) opened with FreeType, for the bitmap-font
// baker (raw FreeType glyphs) and for text drawn into pictures (cairo font faces).
// Each thread gets its own instance (forThread), so FreeType faces are never shared across threads.

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <filesystem>
#include <string>

class Fonts {
public:
    enum class Weight { Regular, Bold };

    // Sets the folder holding LiberationSans-Regular.ttf and -Bold.ttf; call before any thread starts.
    static void setFolder(const std::filesystem::path& folder);
    static const std::filesystem::path& folder();
    // The instance of the calling thread, opened on first use; ok() tells whether both faces opened.
    static Fonts& forThread();

    ~Fonts();
    Fonts(const Fonts&) = delete;
    Fonts& operator=(const Fonts&) = delete;

    bool ok() const { return regular_ && bold_; }
    // The FreeType face, owned by this object.
    FT_Face face(Weight w) const { return w == Weight::Bold ? bold_ : regular_; }
    // The cairo face over the same FreeType face, owned by this object.
    cairo_font_face_t* cairoFace(Weight w) const { return w == Weight::Bold ? cairoBold_ : cairoRegular_; }

private:
    Fonts();
    FT_Library library_ = nullptr;
    FT_Face regular_ = nullptr;
    FT_Face bold_ = nullptr;
    cairo_font_face_t* cairoRegular_ = nullptr;
    cairo_font_face_t* cairoBold_ = nullptr;
};
