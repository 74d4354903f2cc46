/*
 * Turns the argument list into a filled ServerOptions and an action that says what the program
 * should do next. The list is walked once from left to right, a value option taking the argument
 * after it, and numbers and listen addresses go through the two small readers first. The first
 * error ends the walk with a message, and a help or version request ends it too, so later
 * arguments are not looked at. Nothing is opened or printed here; the caller acts on the result.
 */
#include "server/ServerCommandLine.h"

#include "protocol/Decimal.h"

namespace server {

namespace {

// Writes out only on success, so a refused text leaves the value that was there before. Both
// bounds are inclusive: with 0 and 65535 as limits, 65535 is in range and 65536 is refused.
bool readNumber(const std::string& text, int low, int high, int& out) {
    auto value = protocol::parseDecimal(text);
    if (!value || *value < low || *value > high) {
        return false;
    }
    out = *value;
    return true;
}

// "HOST:PORT" or "[V6]:PORT".
bool readListen(const std::string& text, std::string& host, int& port) {
    // The last colon splits off the port, so colons inside a bracketed IPv6 address stay with the
    // host: "[::1]:8080" gives "[::1]" and "8080". An empty host, as in ":8080", is refused.
    std::size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) {
        return false;
    }
    host = text.substr(0, colon);
    // front() has a character to read because a colon at position 0 was refused above.
    if (host.front() == '[') {
        if (host.size() < 3 || host.back() != ']') {
            return false;
        }
        // The host is kept without its brackets: "[::1]" has 5 characters, so 3 are taken from
        // position 1, giving "::1". defaultShareBase puts the brackets back.
        host = host.substr(1, host.size() - 2);
    } else if (host.find(':') != std::string::npos) {
        return false;  // a bare IPv6 address needs brackets
    }
    // host is already written when the port turns out to be bad, so a caller that gets false must
    // not use it.
    return readNumber(text.substr(colon + 1), 0, 65535, port);
}

}  // namespace

std::string ServerCommandLine::usage() {
    return "Usage: rackmoor-server [options]\n"
           "Serves the game's online features: opponents, profiles, ranking and share links.\n"
           "\n"
           "  --listen HOST:PORT      address to serve on (default 127.0.0.1:8080; port 0 picks a free one;\n"
           "                          IPv6 as [::1]:8080)\n"
           "  --db PATH|URI           SQLite database file (default rackmoor-server.db, created when "
           "missing)\n"
           "                          or a PostgreSQL URI postgresql://user@host:port/dbname\n"
           "  --constants REQ,RESP,SUF  the signature constants (4, 5 and 4 ASCII characters) the game uses\n"
           "  --share-base URL        address share links start with (default http://HOST:PORT/s/)\n"
           "  --seed-profiles N       generated opponents for a fresh database (default 300)\n"
           "  --threads N             worker threads (default 4; each keeps one client connection)\n"
           "  --rate-limit N          requests per minute per address and per player (default 120;\n"
           "                          0 lifts the limits, for load tests)\n"
           "  --trusted-proxy ADDR    a proxy whose X-Forwarded-For names the client (repeatable)\n"
           "  --help                  this text\n"
           "  --version               the version\n"
           "\n"
           "Stops cleanly on SIGTERM or SIGINT. Exit status 2 for bad options, 1 when it cannot start.\n";
}

std::string ServerCommandLine::defaultShareBase(const std::string& host, int port) {
    std::string shown = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    return "http://" + shown + ":" + std::to_string(port) + "/s/";
}

ServerCommandLine::Result ServerCommandLine::parse(const std::vector<std::string>& args) {
    Result result;
    ServerOptions& o = result.options;
    o.port = 8080;
    o.db = "rackmoor-server.db";
    // Returns a copy of result that still holds the options read so far; the Error action tells
    // the caller not to run with them.
    auto error = [&](const std::string& message) {
        result.action = Action::Error;
        result.error = message;
        return result;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Order decides: "--help --bogus" gives Help, while "--bogus --help" gives an error for
        // the first argument.
        if (arg == "--help" || arg == "-h") {
            result.action = Action::Help;
            return result;
        }
        if (arg == "--version") {
            result.action = Action::Version;
            return result;
        }
        // This list and the chain of branches below must name the same options. A name found only
        // here would swallow its value without effect; one found only below would be refused as
        // unknown.
        static const char* const withValue[] = {
            "--listen",        "--db",      "--constants",  "--share-base",
            "--seed-profiles", "--threads", "--rate-limit", "--trusted-proxy"};
        bool known = false;
        for (const char* name : withValue) {
            known = known || arg == name;
        }
        if (!known) {
            return error("unknown option " + arg.substr(0, 60));
        }
        if (i + 1 >= args.size()) {
            return error(arg + " needs a value");
        }
        // The next argument is taken whatever it looks like, so "--db --help" names a database
        // file "--help". Advancing i here lets the loop's own step move past the value.
        const std::string& value = args[++i];
        if (arg == "--listen") {
            if (!readListen(value, o.host, o.port)) {
                return error("--listen needs HOST:PORT with a port of 0 to 65535");
            }
        } else if (arg == "--db") {
            if (value.empty()) {
                return error("--db needs a file path or a postgresql:// URI");
            }
            o.db = value;
        } else if (arg == "--constants") {
            auto constants = protocol::SignatureConstants::parse(value);
            if (!constants) {
                return error("--constants needs REQ,RESP,SUF of 4, 5 and 4 printable ASCII characters");
            }
            o.constants = *constants;
        } else if (arg == "--share-base") {
            // Searching backwards from position 0 can match only at the very start, which makes
            // rfind a prefix test.
            if (value.rfind("http://", 0) != 0 && value.rfind("https://", 0) != 0) {
                return error("--share-base needs an http:// or https:// address");
            }
            o.shareBase = value;
        } else if (arg == "--seed-profiles") {
            if (!readNumber(value, 0, 100000, o.seedProfiles)) {
                return error("--seed-profiles needs a number from 0 to 100000");
            }
        } else if (arg == "--threads") {
            if (!readNumber(value, 1, 1024, o.threads)) {
                return error("--threads needs a number from 1 to 1024");
            }
        } else if (arg == "--rate-limit") {
            if (!readNumber(value, 0, 1000000, o.rateLimit)) {
                return error("--rate-limit needs a number from 0 to 1000000");
            }
        } else if (arg == "--trusted-proxy") {
            if (value.empty()) {
                return error("--trusted-proxy needs an address");
            }
            // Repeating this option adds to the list; repeating one of the others replaces its
            // earlier value.
            o.trustedProxies.push_back(value);
        }
    }
    return result;
}

}  // namespace server
