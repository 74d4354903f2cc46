/*
 * Maps each outcome to a fixed string literal, which the caller must not free.
 */
#include "engine/net/HttpResponse.h"

namespace engine {

const char* describe(HttpResponse::Outcome outcome) {
    switch (outcome) {
        case HttpResponse::Outcome::Ok:
            return "ok";
        case HttpResponse::Outcome::HttpError:
            return "http error";
        case HttpResponse::Outcome::TooLarge:
            return "answer too large";
        case HttpResponse::Outcome::CouldNotConnect:
            return "could not connect";
        case HttpResponse::Outcome::TimedOut:
            return "timed out";
        case HttpResponse::Outcome::Failed:
            return "failed";
    }
    // Reached only by a value outside the enumerators. With no default case in the switch,
    // compilers can warn when a new outcome is not handled.
    return "failed";
}

}  // namespace engine
