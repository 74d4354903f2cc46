#include "protocol/ShareId.h"

#include "protocol/MD5.h"

namespace protocol {

std::string shareIdForUdid(std::string_view udid) {
    // A fixed domain tag keeps the id apart from any other digest of the udid.
    MD5 md5;
    md5.update("rackmoor share link:");
    md5.update(udid);
    return md5.hexDigest().substr(0, 16);
}

bool isValidShareId(std::string_view id) {
    if (id.size() != 16) {
        return false;
    }
    for (char c : id) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

}  // namespace protocol
