#pragma once

#include <string>
#include <string_view>

namespace protocol {

// The public id of a player's share link: 16 lower-case hex digits derived one way from the
// udid, so a link never shows the device identifier, and game and server derive the same id
// without asking each other. The share link is the share base address + this id.
std::string shareIdForUdid(std::string_view udid);

// 16 characters of [0-9a-f].
bool isValidShareId(std::string_view id);

}  // namespace protocol
