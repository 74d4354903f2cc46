#pragma once

#include <string>
#include <string_view>

#include "protocol/Profile.h"
#include "protocol/SignatureConstants.h"

namespace protocol {

// The two request bodies, form-encoded POST data, built by the game and read by the server.
//
// Profile body (getPlayer.php and updatePlayer.php):
//   udid=..&nickname=..&icon=..&score=..&hasbuygun=..&style=..&successtimes=..&failedtimes=..
//   &escaperate=..&check=..
// Device body (getShareReward.php and getRank.php): udid=..&check=..
// Each value is formValue(plain), integers written as "%d"; the nickname's plain value is
// urlEncode(nickname). check is sent as is: the MD5 of request prefix + the plain values in
// body order + suffix (see profileCheck and deviceCheck).

// The paths under the server's base address.
inline constexpr const char* kGetPlayerPath = "getPlayer.php";
inline constexpr const char* kUpdatePlayerPath = "updatePlayer.php";
inline constexpr const char* kGetShareRewardPath = "getShareReward.php";
inline constexpr const char* kGetRankPath = "getRank.php";

// Bodies above this size are refused by the server unread (a real one stays below 1 KB).
inline constexpr std::size_t kMaxRequestBytes = 4096;

// urlEncode(base64Encode(plain)).
std::string formValue(std::string_view plain);

std::string profileCheck(const Profile& profile, const SignatureConstants& constants);
std::string buildProfileBody(const Profile& profile, const SignatureConstants& constants);

std::string deviceCheck(std::string_view udid, const SignatureConstants& constants);
std::string buildDeviceBody(std::string_view udid, const SignatureConstants& constants);

// Why a body was not accepted. Reading checks form and signature only; whether the values are
// acceptable is profileError()'s (Validation.h) and the server's business.
enum class RequestError {
    None,
    Malformed,     // not the expected fields, bad coding, a number that is not canonical "%d"
    BadSignature,  // check differs from the one recomputed over the received values
};
const char* requestErrorText(RequestError error);

// Reads a profile body into profile; profile is left unchanged unless the result is None.
RequestError parseProfileBody(std::string_view body, const SignatureConstants& constants, Profile& profile);
// Reads a device body into udid; udid is left unchanged unless the result is None.
RequestError parseDeviceBody(std::string_view body, const SignatureConstants& constants, std::string& udid);

}  // namespace protocol
