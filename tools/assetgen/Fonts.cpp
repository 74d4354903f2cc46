#include "Fonts.h"

namespace {
std::filesystem::path& fontFolder() {
    static std::filesystem::path folder = "/usr/share/fonts/truetype/liberation2";
    return folder;
}
}  // namespace

void Fonts::setFolder(const std::filesystem::path& folder) {
    fontFolder() = folder;
}

const std::filesystem::path& Fonts::folder() {
    return fontFolder();
}

Fonts& Fonts::forThread() {
    thread_local Fonts fonts;
    return fonts;
}

Fonts::Fonts() {
    if (FT_Init_FreeType(&library_) != 0) {
        library_ = nullptr;
        return;
    }
    const auto open = [this](const char* file, FT_Face& face, cairo_font_face_t*& cairoFace) {
        const std::string path = (fontFolder() / file).string();
        if (FT_New_Face(library_, path.c_str(), 0, &face) != 0) {
            face = nullptr;
            return;
        }
        cairoFace = cairo_ft_font_face_create_for_ft_face(face, 0);
        // Cairo may outlive us in its font caches: it closes the FreeType face when it lets go.
        static cairo_user_data_key_t key;
        cairo_font_face_set_user_data(cairoFace, &key, face,
                                      [](void* f) { FT_Done_Face(static_cast<FT_Face>(f)); });
    };
    open("LiberationSans-Regular.ttf", regular_, cairoRegular_);
    open("LiberationSans-Bold.ttf", bold_, cairoBold_);
}

Fonts::~Fonts() {
    // The FreeType faces close with their cairo faces; the library stays open until the process
    // ends because cairo's caches may still release faces after this thread is gone.
    if (cairoRegular_) cairo_font_face_destroy(cairoRegular_);
    if (cairoBold_) cairo_font_face_destroy(cairoBold_);
}
