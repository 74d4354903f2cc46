#pragma once

#include <string>

#include "engine/ui/Layout.h"

// ShareSheet is how the desktop shares, having no sharing sheet of its own: a small box over
// everything with the message and the personal link, which the platform bridge has already put on
// the clipboard (without a clipboard the box says so, and the player copies the link by hand).
// Nothing is started: no shell, no browser. The box's "OK" ("sheet_ok") and close
// ("sheet_close") buttons close it; touches never reach what lies beneath while it is up.
//
// At most one is up. It sits on the lobby's cover when one is up (so the back key, closing the
// panel, takes it along), else on the running scene. With --events: "dialog_open" and
// "dialog_close" of kind "share".
//
// Ownership: the node tree owns the sheet; current() is a weak view. Main thread only.
class ShareSheet : public engine::Layout {
public:
    static constexpr int kZOrder = 65536;  // above the cover (65535) and what lies on it
    static constexpr int kDimOpacity = 96;

    // Node names.
    static constexpr const char* kName = "sharesheet";
    static constexpr const char* kTitleName = "sheet_title";
    static constexpr const char* kTextName = "sheet_text";
    static constexpr const char* kLinkName = "sheet_link";
    static constexpr const char* kNoteName = "sheet_note";

    // The note under the link.
    static constexpr const char* kCopiedNote =
        "The message and the link are on the clipboard: paste them to share.";
    static constexpr const char* kNoClipboardNote = "No clipboard here: copy the link above by hand.";

    // Shows the sheet (replacing one already up); null without a running scene.
    static ShareSheet* show(const std::string& title, const std::string& text, const std::string& link,
                            bool copied);
    static ShareSheet* current();
    // The message put on the clipboard: the text, a blank and the link.
    static std::string message(const std::string& text, const std::string& link);

    void close();
    void onExit() override;

protected:
    ShareSheet() = default;
    bool initWith(const std::string& title, const std::string& text, const std::string& link, bool copied);
};
