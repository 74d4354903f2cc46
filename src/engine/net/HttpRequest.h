#pragma once

#include <string>
#include <vector>

namespace engine {

// HttpRequest is one request for the HttpClient: a GET or a POST with a ready-made body.
struct HttpRequest {
    enum class Method { Get, Post };

    Method method = Method::Get;
    std::string url;                   // http:// or https:// only
    std::string body;                  // sent as is with Post (its length is explicit: may hold NULs)
    std::vector<std::string> headers;  // extra "Name: value" lines
};

}  // namespace engine
