#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

// TextExcerpt makes outside text safe to quote in a message: printable ASCII is kept, every
// other byte (control characters, a byte-order mark, binary junk) is shown as \xNN, and text
// longer than a few dozen characters is cut with "...". A message never grows with its input.
class TextExcerpt {
public:
    static constexpr size_t DEFAULT_LENGTH = 40;

    // The excerpt of text: at most maxLength characters of it, escapes counted as one.
    static std::string of(std::string_view text, size_t maxLength = DEFAULT_LENGTH);
};

}  // namespace engine
