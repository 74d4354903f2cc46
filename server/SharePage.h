#pragma once

#include <string>
#include <string_view>

namespace server {

// The small HTML page a share link opens. Whatever part of the address it shows is escaped.
class SharePage {
public:
    // The landing page of a known link, shown as link (the share base and the id); counted is
    // whether this visit earned the owner a coin.
    static std::string landing(std::string_view link, bool counted);
    // The page for a link that is not known (or not well formed).
    static std::string unknown(std::string_view shareId);

    // Text made safe for HTML element content and attribute values.
    static std::string escape(std::string_view text);
};

}  // namespace server
