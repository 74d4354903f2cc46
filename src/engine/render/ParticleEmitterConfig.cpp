/*
 * Turns a parsed particle .plist into a ParticleEmitterConfig. loadFile parses the file and hands
 * the root dictionary to fromPlist, which lets a Reader copy values key by key over the defaults
 * of a local config. The Reader keeps the first error and reading goes on, so the single reads
 * need no check of their own. An embedded picture is decoded from base64 and, when its first bytes
 * mark it as gzip or zlib, inflated. The caller's config is assigned last, once the checks have
 * passed.
 */
#include "engine/render/ParticleEmitterConfig.h"

#include <zlib.h>

#include <cmath>
#include <cstdlib>

#include "engine/render/PlistParser.h"
#include "engine/render/PlistValue.h"

namespace engine {

namespace {

// A hostile file must not make us allocate without bound while inflating an embedded picture.
constexpr size_t kMaxEmbeddedImageBytes = 16u << 20;
// Index buffers are 16-bit; four vertices per particle.
constexpr long long kMaxParticles = 16000;

// Gives the 6-bit value of a base64 character, or -1 for one outside the alphabet. The padding
// sign '=' gives -1 too, so decodeBase64 has to test for it before calling.
int base64Digit(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Decodes base64, ignoring white space; false on any other foreign character.
bool decodeBase64(const std::string& text, std::vector<uint8_t>& out) {
    out.clear();
    unsigned buffer = 0;
    int bits = 0;
    for (char c : text) {
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
        if (c == '=') break;
        int digit = base64Digit(c);
        if (digit < 0) return false;
        // Each character adds 6 bits at the bottom, and a byte leaves as soon as 8 are waiting.
        // For "H4sI" the first two digits are 7 and 56: buffer is 504 with 12 bits, 504 >> 4 gives
        // 0x1F, and the 4 bits left over join the next digit. Bits that later fall off the top of
        // buffer have already been written out.
        buffer = (buffer << 6) | static_cast<unsigned>(digit);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<uint8_t>((buffer >> bits) & 0xFF));
        }
    }
    // Fewer than 8 leftover bits are dropped as padding. Text that is empty or all white space
    // succeeds with no bytes.
    return true;
}

// Inflates gzip or zlib data (detected from the header); false when the data is neither or is
// damaged or too large.
bool inflateData(const std::vector<uint8_t>& in, std::vector<uint8_t>& out) {
    z_stream stream{};
    // 15 is the largest window size; adding 32 makes zlib accept a gzip or a zlib header.
    if (inflateInit2(&stream, 15 + 32) != Z_OK) return false;
    stream.next_in = const_cast<Bytef*>(in.data());
    stream.avail_in = static_cast<uInt>(in.size());
    out.clear();
    uint8_t chunk[16384];
    int status = Z_OK;
    while (status == Z_OK) {
        stream.next_out = chunk;
        stream.avail_out = sizeof chunk;
        // When the input ends too early, inflate can make no progress and returns Z_BUF_ERROR,
        // which leaves the loop and is reported as failure.
        status = inflate(&stream, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END) break;
        out.insert(out.end(), chunk, chunk + (sizeof chunk - stream.avail_out));
        // This replaces even Z_STREAM_END, so data over the limit fails also when it ends in this
        // very chunk. Testing after the append lets out pass the limit by at most one chunk of
        // 16384 bytes.
        if (out.size() > kMaxEmbeddedImageBytes) status = Z_MEM_ERROR;
    }
    inflateEnd(&stream);
    return status == Z_STREAM_END;
}

// Reads keys of one dictionary, remembering the first error.
class Reader {
public:
    // Keeps references, so the dictionary and the file name must outlive the reader.
    Reader(const PlistValue& dict, const std::string& file) : _dict(dict), _file(file) {}

    // A missing key is no error and leaves the field at the default it came with; so does a value
    // that is refused.
    void number(const char* key, float& field) {
        const PlistValue* value = _dict.find(key);
        if (!value) return;
        if (value->isNumber()) {
            double v = value->asDouble();
            if (std::isfinite(v)) {
                field = static_cast<float>(v);
                return;
            }
            fail(*value, key, "is not a finite number");
            return;
        }
        // Some editors write numbers as strings.
        if (value->isString()) {
            char* end = nullptr;
            const std::string& text = value->asString();
            double v = std::strtod(text.c_str(), &end);
            // strtod must use up the whole text: "12.5" passes, "12px" and an empty string fail.
            // It also reads words such as "inf", which the finite test turns away.
            if (!text.empty() && end && *end == '\0' && std::isfinite(v)) {
                field = static_cast<float>(v);
                return;
            }
        }
        fail(*value, key, std::string("expects a number, found ") + PlistValue::typeName(value->getType()));
    }

    // Reads through number(), so whole numbers written as strings work too. A float holds whole
    // numbers exactly up to 16777216, so the bounds passed in must stay within that; the largest
    // used here is 65535.
    void integer(const char* key, long long lo, long long hi, long long& field) {
        float v = static_cast<float>(field);
        const PlistValue* value = _dict.find(key);
        if (!value) return;
        number(key, v);
        // An error left by an earlier key returns here as well. The field then keeps its old
        // value, which does not matter because fromPlist discards the whole config.
        if (!_error.empty()) return;
        if (v != std::floor(v) || v < lo || v > hi) {
            fail(*value, key,
                 "expects a whole number from " + std::to_string(lo) + " to " + std::to_string(hi));
            return;
        }
        field = static_cast<long long>(v);
    }

    void vec(const char* keyX, const char* keyY, Vec2& field) {
        number(keyX, field.x);
        number(keyY, field.y);
    }

    void color(const std::string& prefix, Color4F& field) {
        channel(prefix + "Red", field.r);
        channel(prefix + "Green", field.g);
        channel(prefix + "Blue", field.b);
        channel(prefix + "Alpha", field.a);
    }

    void text(const char* key, std::string& field) {
        const PlistValue* value = _dict.find(key);
        if (!value) return;
        if (!value->isString()) {
            fail(*value, key,
                 std::string("expects a string, found ") + PlistValue::typeName(value->getType()));
            return;
        }
        field = value->asString();
    }

    // Later errors are dropped, so the message names the first bad key in the order fromPlist
    // reads them, not in the order of the file.
    void fail(const PlistValue& at, const std::string& key, const std::string& message) {
        if (_error.empty()) _error = _file + ":" + std::to_string(at.getLine()) + ": " + key + ": " + message;
    }

    const PlistValue* find(const char* key) const { return _dict.find(key); }
    const std::string& error() const { return _error; }

private:
    void channel(const std::string& key, float& field) { number(key.c_str(), field); }

    const PlistValue& _dict;
    const std::string& _file;
    std::string _error;
};

}  // namespace

bool ParticleEmitterConfig::fromPlist(const PlistValue& root, const std::string& fileName,
                                      ParticleEmitterConfig& out, std::string& error) {
    if (!root.isDict()) {
        error = fileName + ":" + std::to_string(root.getLine()) + ": the top level must be a dict, found " +
                PlistValue::typeName(root.getType());
        return false;
    }
    // Filled apart from out, so that a failure leaves the caller's config as it was.
    ParticleEmitterConfig c;
    Reader r(root, fileName);

    long long maxParticles = c.maxParticles;
    r.integer("maxParticles", 0, kMaxParticles, maxParticles);
    c.maxParticles = static_cast<int>(maxParticles);
    long long emitter = 0, position = 0, blendSrc = c.blend.src, blendDst = c.blend.dst;
    r.integer("emitterType", 0, 1, emitter);
    r.integer("positionType", 0, 2, position);
    r.integer("blendFuncSource", 0, 0xFFFF, blendSrc);
    r.integer("blendFuncDestination", 0, 0xFFFF, blendDst);
    // The casts rely on the ranges given to integer() above, which match the enum values; after a
    // refused value the number is still 0, a valid enumerator of both.
    c.mode = static_cast<Mode>(emitter);
    c.positionType = static_cast<PositionType>(position);
    c.blend = BlendFunc{static_cast<unsigned>(blendSrc), static_cast<unsigned>(blendDst)};

    r.number("duration", c.duration);
    r.number("emissionRate", c.emissionRate);
    r.number("particleLifespan", c.life);
    r.number("particleLifespanVariance", c.lifeVar);
    r.vec("sourcePositionx", "sourcePositiony", c.sourcePosition);
    r.vec("sourcePositionVariancex", "sourcePositionVariancey", c.sourcePositionVar);

    r.number("angle", c.angle);
    r.number("angleVariance", c.angleVar);
    r.number("startParticleSize", c.startSize);
    r.number("startParticleSizeVariance", c.startSizeVar);
    r.number("finishParticleSize", c.endSize);
    r.number("finishParticleSizeVariance", c.endSizeVar);
    r.number("rotationStart", c.startSpin);
    r.number("rotationStartVariance", c.startSpinVar);
    r.number("rotationEnd", c.endSpin);
    r.number("rotationEndVariance", c.endSpinVar);

    r.color("startColor", c.startColor);
    r.color("startColorVariance", c.startColorVar);
    r.color("finishColor", c.endColor);
    r.color("finishColorVariance", c.endColorVar);

    r.vec("gravityx", "gravityy", c.gravity);
    r.number("speed", c.speed);
    r.number("speedVariance", c.speedVar);
    r.number("radialAcceleration", c.radialAccel);
    r.number("radialAccelVariance", c.radialAccelVar);
    r.number("tangentialAcceleration", c.tangentialAccel);
    r.number("tangentialAccelVariance", c.tangentialAccelVar);
    // A boolean or a number is accepted, and any number but 0 counts as true. A string is an error
    // here, unlike in number().
    if (const PlistValue* dir = r.find("rotationIsDir")) {
        if (dir->isBoolean())
            c.rotationIsDir = dir->asBool();
        else if (dir->isNumber())
            c.rotationIsDir = dir->asDouble() != 0.0;
        else
            r.fail(*dir, "rotationIsDir", "expects true, false or a number");
    }

    // maxRadius feeds the start and minRadius the end of the path. The two are not compared, so 0
    // and 100 make particles move outwards.
    r.number("maxRadius", c.startRadius);
    r.number("maxRadiusVariance", c.startRadiusVar);
    r.number("minRadius", c.endRadius);
    r.number("minRadiusVariance", c.endRadiusVar);
    r.number("rotatePerSecond", c.rotatePerSecond);
    r.number("rotatePerSecondVariance", c.rotatePerSecondVar);

    r.text("textureFileName", c.textureFileName);
    std::string embedded;
    r.text("textureImageData", embedded);
    if (r.error().empty() && !embedded.empty()) {
        std::vector<uint8_t> bytes;
        // The key is sure to be found, because embedded can only be non-empty when text() has read
        // it.
        const PlistValue& at = *r.find("textureImageData");
        // The first two bytes choose the path. 1F 8B marks gzip. A zlib header has 8 in its low
        // four bits and forms a big-endian number divisible by 31: 78 9C is 30876, or 31 * 996.
        // Other bytes, such as a PNG's leading 89 50, are kept as the encoded picture itself.
        if (!decodeBase64(embedded, bytes)) {
            r.fail(at, "textureImageData", "is not base64");
        } else if (bytes.size() >= 2 && bytes[0] == 0x1F && bytes[1] == 0x8B) {
            if (!inflateData(bytes, c.textureImageData)) r.fail(at, "textureImageData", "damaged gzip data");
        } else if (bytes.size() >= 2 && (bytes[0] & 0x0F) == 8 && ((bytes[0] << 8) | bytes[1]) % 31 == 0) {
            if (!inflateData(bytes, c.textureImageData)) r.fail(at, "textureImageData", "damaged zlib data");
        } else {
            c.textureImageData = std::move(bytes);
        }
    }

    if (r.error().empty()) {
        // Both lookups may be dereferenced because the defaults, 1 and 0, are not negative: a
        // negative value must have come from the key. A negative default would break this.
        if (c.life < 0.0f) r.fail(*r.find("particleLifespan"), "particleLifespan", "must not be negative");
        if (c.emissionRate < 0.0f) r.fail(*r.find("emissionRate"), "emissionRate", "must not be negative");
    }
    if (!r.error().empty()) {
        error = r.error();
        return false;
    }
    out = std::move(c);
    return true;
}

bool ParticleEmitterConfig::loadFile(const std::string& fullPath, ParticleEmitterConfig& out,
                                     std::string& error) {
    PlistValue root;
    if (!PlistParser::parseFile(fullPath, root, error)) return false;
    return fromPlist(root, fullPath, out, error);
}

// An emission rate of 0 or less counts as not given. The fallback spreads maxParticles over one
// lifespan, so 100 particles living 2 seconds give 50 per second. With no lifespan to divide by,
// maxParticles itself is the rate.
float ParticleEmitterConfig::effectiveEmissionRate() const {
    if (emissionRate > 0.0f) return emissionRate;
    if (life > 0.0f) return static_cast<float>(maxParticles) / life;
    return static_cast<float>(maxParticles);
}

}  // namespace engine
