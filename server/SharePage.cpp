/*
 * Builds the answers to a share link as complete HTML strings. The landing and unknown-link pages
 * each assemble a body and hand it to one shared wrapper for head and style. Escaping is split:
 * the wrapper escapes the title but takes the body as finished HTML, so code that builds a body
 * must escape any outside text it puts in.
 */
#include "server/SharePage.h"

namespace server {

namespace {

std::string page(std::string_view title, const std::string& body) {
    std::string html =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
    html += SharePage::escape(title);
    html +=
        "</title>\n<style>body{font-family:sans-serif;max-width:36em;margin:3em auto;padding:0 1em;"
        "background:#0b3d2e;color:#f2efe6}h1{color:#ffd45e}code{background:#124d3b;padding:.1em .3em}"
        "small{color:#b9c9c0}</style>\n</head>\n<body>\n";
    html += body;
    html += "</body>\n</html>\n";
    return html;
}

}  // namespace

std::string SharePage::escape(std::string_view text) {
    std::string out;
    // Only a lower bound, since a replaced character grows: "a<b" has 3 characters and comes out
    // as 6.
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            // Replacements go to out and are not read again, so the ampersand each one brings in
            // is not escaped twice.
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out.push_back(c);
        }
    }
    return out;
}

std::string SharePage::landing(std::string_view link, bool counted) {
    std::string body = "<h1>Rackmoor: a game of pool is waiting</h1>\n";
    body +=
        "<p>A friend shared this link to invite you to Rackmoor, a top-down pool game for the desktop: "
        "eight-ball and nine-ball against the computer or players online, and sixty challenge tables.</p>\n";
    // counted changes only this sentence; a visit that earned nothing still gets the full landing
    // page.
    body += counted ? "<p>Thanks for stopping by: your visit just earned your friend a coin.</p>\n"
                    : "<p>Thanks for stopping by.</p>\n";
    body +=
        "<h2>How to get the game</h2>\n<p>Rackmoor runs on Linux. Ask your friend where they got it, or take "
        "the source and run <code>scripts/play</code>: it installs what the game needs and starts it.</p>\n";
    body += "<p><small>" + escape(link) + "</small></p>\n";
    return page("Rackmoor: a friend invited you", body);
}

std::string SharePage::unknown(std::string_view shareId) {
    // The id may be malformed text, so it has to be escaped before it joins the markup.
    std::string body = "<h1>This link is not known</h1>\n<p>The share link <code>" + escape(shareId) +
                       "</code> does not belong to any player. Check that it was copied whole.</p>\n";
    return page("Rackmoor: unknown link", body);
}

}  // namespace server
