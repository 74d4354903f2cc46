#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace protocol {

// The three ASCII constants that both sides put around what they sign: a request prefix of
// 4 characters, a response prefix of 5 and a common suffix of 4. They ship in every client, so
// they only bind answers to this protocol; they are no secret. Client and server take them from
// their settings; these defaults are the built-in values of both.
struct SignatureConstants {
    std::string request = "Rq7m";
    std::string response = "Rs4kx";
    std::string suffix = "9mZp";

    // Lengths 4, 5 and 4, printable ASCII without spaces or commas.
    bool valid() const;

    // "REQ,RESP,SUF" as given on a command line or in a settings file; nullopt when not valid().
    static std::optional<SignatureConstants> parse(std::string_view text);
};

}  // namespace protocol
