#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/SceneSchema.h"

namespace engine {

class JsonValue;

// One problem found in a scene file: where it is and what is wrong.
struct SceneError {
    std::string file;
    int line = 0;
    std::string path;  // node path from the root ("root/pnl_table/forceBar"); empty for the file
    std::string message;

    // "file:line: path: message" (or "file:line: message" without a path).
    std::string toString() const;
};

// A validated property value; which member is meaningful follows the property's schema type.
struct ScenePropertyValue {
    bool flag = false;
    double number = 0.0;
    std::string text;
    std::vector<float> numbers;  // Point, Color, Rect
};

// One node of a scene file after validation: the common fields with their defaults applied, the
// kind's properties and the children that passed validation.
struct SceneNodeDesc {
    std::string type;
    std::string name;
    std::string path;
    int line = 0;
    float x = 0, y = 0;
    float anchorX = 0, anchorY = 0;
    bool hasSize = false;
    float width = 0, height = 0;
    int z = 0;
    int tag = -1;
    float scaleX = 1, scaleY = 1;
    float rotation = 0;  // degrees, clockwise
    bool visible = true;
    uint8_t opacity = 255;
    uint8_t color[3] = {255, 255, 255};
    std::map<std::string, ScenePropertyValue, std::less<>> properties;
    std::vector<SceneNodeDesc> children;

    // Property access with a default for properties the file leaves out.
    bool has(std::string_view key) const { return properties.find(key) != properties.end(); }
    bool getBool(std::string_view key, bool fallback) const;
    double getNumber(std::string_view key, double fallback) const;
    std::string getString(std::string_view key, const std::string& fallback = std::string()) const;
    // Point, Color or Rect components; fallback when absent.
    std::vector<float> getNumbers(std::string_view key, std::vector<float> fallback = {}) const;
    // The first direct child of that name, or null.
    const SceneNodeDesc* findChild(std::string_view childName) const;
};

// SceneDocument reads the text of a scene file and validates it against SceneSchema.
//
// A file that is not JSON, or whose top level or root node is unusable, yields no root. Inside
// the tree, a node with a bad field is left out together with its children and reported; its
// siblings and the rest of the tree are kept. Every problem is reported, so a build-time check
// lists all of them at once.
class SceneDocument {
public:
    // The format version this code reads.
    static constexpr int kVersion = 1;

    // Parses text; fileName is used in the messages. True when a root node was read (errors may
    // still have been reported for nodes left out).
    bool parse(std::string_view text, const std::string& fileName);

    const SceneNodeDesc* getRoot() const { return _hasRoot ? &_root : nullptr; }
    const std::vector<SceneError>& getErrors() const { return _errors; }

private:
    bool readNode(const JsonValue& value, const std::string& path, SceneNodeDesc& out);
    bool readCommon(const std::string& key, const JsonValue& value, const std::string& path,
                    SceneNodeDesc& out);
    bool readProperties(const JsonValue& value, const SceneSchema::Kind& kind, const std::string& path,
                        SceneNodeDesc& out);
    bool readProperty(const SceneSchema::Property& spec, const JsonValue& value, const std::string& path,
                      ScenePropertyValue& out);
    void readChildren(const JsonValue& value, const std::string& path, SceneNodeDesc& out);
    bool readNumbers(const JsonValue& value, size_t count, std::vector<float>& out) const;
    void error(const JsonValue& at, const std::string& path, const std::string& message);

    std::string _file;
    std::string_view _text;
    std::vector<SceneError> _errors;
    SceneNodeDesc _root;
    bool _hasRoot = false;
};

}  // namespace engine
