#pragma once

#include <string>

namespace engine {

// HttpResponse is how one request of the HttpClient ended. Only Ok carries a body to read.
struct HttpResponse {
    enum class Outcome {
        Ok,               // the server answered with a 2xx status and a body under the limit
        HttpError,        // the server answered with another status (a redirect is not followed)
        TooLarge,         // the answer's body reached the client's limit
        CouldNotConnect,  // refused, unknown host, no route, or the connect time-out passed
        TimedOut,         // connected, but the whole-request time-out passed first
        Failed,           // anything else: broken connection, TLS failure, refused URL
    };

    Outcome outcome = Outcome::Failed;
    long status = 0;    // the HTTP status line's code; 0 when none arrived
    std::string body;   // the answer's body (empty unless Ok or HttpError)
    std::string error;  // a short text for logs; never contains the request's body

    bool succeeded() const { return outcome == Outcome::Ok; }
    // True when a whole HTTP answer came back, whatever it said: the server is there.
    bool serverAnswered() const {
        return outcome == Outcome::Ok || outcome == Outcome::HttpError || outcome == Outcome::TooLarge;
    }
};

// A short name of the outcome for logs and tools ("ok", "timed out", ...).
const char* describe(HttpResponse::Outcome outcome);

}  // namespace engine
