/*
 * Turns the JSON text of a scene into a tree of node descriptions, checking it against SceneSchema
 * on the way. parse checks the top level and hands the root to readNode, which reads the common
 * keys, the properties of the node's type and then the children, through readChildren and back
 * into readNode. Problems are collected with line and node path, and reading goes on where it can,
 * so one run can report many. A faulty child is left out of the tree without failing its parent,
 * so a successful parse may still have recorded errors.
 */
#include "engine/ui/SceneDocument.h"

#include <cmath>
#include <set>

#include "engine/ui/JsonTree.h"

namespace engine {

std::string SceneError::toString() const {
    std::string s = file + ":" + std::to_string(line) + ": ";
    // Errors about the file as a whole have no node path, so that part is left out. With one, the
    // result reads like "menu.json:12: Main/Title: message".
    if (!path.empty()) s += path + ": ";
    return s + message;
}

bool SceneNodeDesc::getBool(std::string_view key, bool fallback) const {
    auto it = properties.find(key);
    // The stored type is not checked here: readProperty fills flag for Bool properties only, so
    // the caller has to ask with the getter that fits the property.
    return it == properties.end() ? fallback : it->second.flag;
}

double SceneNodeDesc::getNumber(std::string_view key, double fallback) const {
    auto it = properties.find(key);
    return it == properties.end() ? fallback : it->second.number;
}

std::string SceneNodeDesc::getString(std::string_view key, const std::string& fallback) const {
    auto it = properties.find(key);
    return it == properties.end() ? fallback : it->second.text;
}

std::vector<float> SceneNodeDesc::getNumbers(std::string_view key, std::vector<float> fallback) const {
    auto it = properties.find(key);
    // Holds values for Point, Rect and Color properties; a single number is read with getNumber.
    return it == properties.end() ? fallback : it->second.numbers;
}

const SceneNodeDesc* SceneNodeDesc::findChild(std::string_view childName) const {
    // Looks at direct children only. Nonempty names are unique among siblings, because
    // readChildren drops later duplicates.
    for (const SceneNodeDesc& child : children)
        if (child.name == childName) return &child;
    return nullptr;
}

bool SceneDocument::parse(std::string_view text, const std::string& fileName) {
    // Results of an earlier parse are cleared first, so a document can be reused. The file name
    // and text must be set before anything can fail, as error() uses both.
    _file = fileName;
    _text = text;
    _errors.clear();
    _root = SceneNodeDesc{};
    _hasRoot = false;

    JsonValue top;
    std::string message;
    size_t offset = 0;
    if (!JsonTree::parse(text, top, message, offset)) {
        // Without a tree there is no value to take a position from, so the line comes from the
        // offset at which the JSON parser stopped.
        _errors.push_back({_file, JsonTree::lineOf(text, offset), "", "JSON syntax: " + message});
        return false;
    }
    if (!top.isObject()) {
        error(top, "", "the top level must be an object with \"version\" and \"root\"");
        return false;
    }
    const JsonValue* root = nullptr;
    bool versionOk = false;
    for (const auto& [key, value] : top.getMembers()) {
        if (key == "version") {
            if (!value.isInt() || value.getNumber() != kVersion)
                error(value, "", "\"version\" must be " + std::to_string(kVersion));
            else
                versionOk = true;
        } else if (key == "root") {
            // Points into top, which lives until parse returns. Reading the root waits until the
            // loop is over, so the two keys may come in either order.
            root = &value;
        } else {
            error(value, "", "unknown top-level key \"" + key + "\"");
        }
    }
    // A version that is present but wrong was already reported in the loop, so only an absent one
    // is reported here.
    if (!versionOk && !top.find("version")) error(top, "", "missing \"version\"");
    if (!root) {
        error(top, "", "missing \"root\"");
        return false;
    }
    // Nodes are not read under a missing or wrong version, though a missing root has been reported
    // by then as well.
    if (!versionOk) return false;
    // The root's name starts the path of every node below it, so it is looked up before the root
    // is read.
    const JsonValue* rootName = root->isObject() ? root->find("name") : nullptr;
    const std::string path = rootName && rootName->isString() ? rootName->getString() : "<root>";
    _hasRoot = readNode(*root, path, _root);
    return _hasRoot;
}

void SceneDocument::error(const JsonValue& at, const std::string& path, const std::string& message) {
    // The line is found by the value's offset in _text, so the value must come from the text being
    // parsed.
    _errors.push_back({_file, JsonTree::lineOf(_text, at.getOffset()), path, message});
}

// Fills out from one node and returns whether the node itself is sound. Faults in its children are
// recorded but do not change the result.
bool SceneDocument::readNode(const JsonValue& value, const std::string& path, SceneNodeDesc& out) {
    if (!value.isObject()) {
        error(value, path,
              std::string("a node must be an object, not ") + JsonValue::describe(value.getType()));
        return false;
    }
    out.path = path;
    out.line = JsonTree::lineOf(_text, value.getOffset());
    bool ok = true;
    const SceneSchema::Kind* kind = nullptr;
    const JsonValue* type = value.find("type");
    if (!type) {
        error(value, path, "missing \"type\"");
        // The assignment inside the condition leaves kind null for an unknown type, and the code
        // below tests for that.
        ok = false;
    } else if (!type->isString() || !(kind = SceneSchema::findKind(type->getString()))) {
        error(*type, path,
              "unknown node type" + (type->isString() ? " \"" + type->getString() + "\"" : std::string()));
        ok = false;
    } else {
        out.type = kind->type;
        // The type's default anchor is set before the other keys are read, so an "anchor" key
        // replaces it wherever it stands in the object.
        out.anchorX = kind->anchorX;
        out.anchorY = kind->anchorY;
    }

    std::set<std::string, std::less<>> seen;
    const JsonValue* children = nullptr;
    for (const auto& [key, member] : value.getMembers()) {
        // The first occurrence of a key is used, and a repeated one is reported and not read.
        if (!seen.insert(key).second) {
            error(member, path, "\"" + key + "\" is given twice");
            ok = false;
        } else if (key == "type") {
            continue;
        } else if (key == "properties") {
            // Properties can be judged only against a known type. The type was looked up before
            // this loop, so it may stand after "properties" in the file.
            if (kind && !readProperties(member, *kind, path, out)) ok = false;
        } else if (key == "children") {
            children = &member;
        } else if (!readCommon(key, member, path, out)) {
            ok = false;
        }
    }
    if (kind)
        for (const SceneSchema::Property& p : kind->properties)
            if (p.required && !out.has(p.name)) {
                error(value, path,
                      std::string("missing property \"") + p.name + "\" (" + SceneSchema::describe(p.type) +
                          ")");
                ok = false;
            }
    // Children are checked even under a bad node, so that one run reports every problem.
    if (children) readChildren(*children, path, out);
    return ok;
}

// Reads one key that nodes of any type may have. A value that does not fit is reported and leaves
// out unchanged, so the default stays in place.
bool SceneDocument::readCommon(const std::string& key, const JsonValue& v, const std::string& path,
                               SceneNodeDesc& out) {
    std::vector<float> n;
    // Returns false so that a caller can report and leave in one statement.
    auto bad = [&](const char* expected) {
        error(v, path, "\"" + key + "\" must be " + expected);
        return false;
    };
    if (key == "name") {
        // The slash separates the names in a node path, so a name containing one would make paths
        // ambiguous.
        if (!v.isString() || v.getString().find('/') != std::string::npos) return bad("a string without '/'");
        out.name = v.getString();
    } else if (key == "position") {
        if (!readNumbers(v, 2, n)) return bad("[x, y]");
        out.x = n[0];
        out.y = n[1];
    } else if (key == "anchor") {
        if (!readNumbers(v, 2, n)) return bad("[x, y]");
        out.anchorX = n[0];
        out.anchorY = n[1];
    } else if (key == "size") {
        if (!readNumbers(v, 2, n) || n[0] < 0 || n[1] < 0) return bad("[width, height] with values >= 0");
        // Lets a size given as [0, 0] be told apart from no size at all.
        out.hasSize = true;
        out.width = n[0];
        out.height = n[1];
    } else if (key == "z" || key == "tag") {
        if (!v.isInt()) return bad("a whole number");
        (key == "z" ? out.z : out.tag) = static_cast<int>(v.getNumber());
    } else if (key == "scale") {
        // One number scales both axes: 0.5 sets x and y to 0.5, while [2, 1] stretches x alone.
        if (v.isNumber()) {
            out.scaleX = out.scaleY = static_cast<float>(v.getNumber());
        } else if (readNumbers(v, 2, n)) {
            out.scaleX = n[0];
            out.scaleY = n[1];
        } else {
            return bad("a number or [x, y]");
        }
    } else if (key == "rotation") {
        if (!v.isNumber()) return bad("a number (degrees, clockwise)");
        out.rotation = static_cast<float>(v.getNumber());
    } else if (key == "visible") {
        if (!v.isBool()) return bad("true or false");
        out.visible = v.getBool();
    } else if (key == "opacity") {
        if (!v.isInt() || v.getNumber() < 0 || v.getNumber() > 255) return bad("a whole number 0..255");
        out.opacity = static_cast<uint8_t>(v.getNumber());
    } else if (key == "color") {
        // readNumbers comes first because it proves there are three items, which the indexing
        // after it relies on. Whole numbers are checked on the JSON items, so [1.5, 0, 0] is
        // refused instead of being cut to 1.
        if (!readNumbers(v, 3, n) || !v.getItems()[0].isInt() || !v.getItems()[1].isInt() ||
            !v.getItems()[2].isInt() || n[0] < 0 || n[1] < 0 || n[2] < 0 || n[0] > 255 || n[1] > 255 ||
            n[2] > 255)
            return bad("[r, g, b] with values 0..255");
        for (int i = 0; i < 3; ++i) out.color[i] = static_cast<uint8_t>(n[i]);
    } else {
        error(v, path, "unknown key \"" + key + "\"");
        return false;
    }
    return true;
}

bool SceneDocument::readProperties(const JsonValue& value, const SceneSchema::Kind& kind,
                                   const std::string& path, SceneNodeDesc& out) {
    if (!value.isObject()) {
        error(value, path, "\"properties\" must be an object");
        return false;
    }
    bool ok = true;
    for (const auto& [key, member] : value.getMembers()) {
        const SceneSchema::Property* spec = SceneSchema::findProperty(kind, key);
        // A bad property does not end the loop, so the remaining ones are checked as well.
        if (!spec) {
            error(member, path, "unknown property \"" + key + "\" for " + kind.type);
            ok = false;
        } else if (out.has(key)) {
            error(member, path, "property \"" + key + "\" is given twice");
            ok = false;
        } else {
            ScenePropertyValue parsed;
            // Only accepted values are stored; for a rejected one the getters return the caller's
            // fallback.
            if (readProperty(*spec, member, path, parsed))
                out.properties.emplace(key, std::move(parsed));
            else
                ok = false;
        }
    }
    return ok;
}

// Checks one value against its schema type and fills out. When it returns false, out may be partly
// filled and must be dropped, as readProperties does.
bool SceneDocument::readProperty(const SceneSchema::Property& spec, const JsonValue& v,
                                 const std::string& path, ScenePropertyValue& out) {
    using P = SceneSchema::PropertyType;
    bool ok = false;
    // Read before the type is known; the cases below use it only after checking that the value is
    // a number.
    const double d = v.getNumber();
    switch (spec.type) {
        case P::Bool:
            ok = v.isBool();
            out.flag = v.getBool();
            break;
        case P::Number:
            ok = v.isNumber() && std::isfinite(d);
            break;
        case P::Integer:
            ok = v.isInt();
            break;
        case P::Count:
            ok = v.isInt() && d >= 0;
            break;
        case P::Byte:
            ok = v.isInt() && d >= 0 && d <= 255;
            break;
        case P::Percent:
            ok = v.isNumber() && d >= 0 && d <= 100;
            break;
        case P::String:
            ok = v.isString();
            break;
        case P::Point:
            ok = readNumbers(v, 2, out.numbers);
            break;
        case P::Rect:
            // The first two numbers may be negative, but the last two may not.
            ok = readNumbers(v, 4, out.numbers) && out.numbers[2] >= 0 && out.numbers[3] >= 0;
            break;
        case P::Color:
            ok = readNumbers(v, 3, out.numbers);
            // Starting from ok keeps the loop from indexing items when readNumbers has refused the
            // value.
            for (size_t i = 0; ok && i < 3; ++i)
                ok = v.getItems()[i].isInt() && out.numbers[i] >= 0 && out.numbers[i] <= 255;
            break;
        case P::Choice: {
            ok = false;
            if (v.isString() && !v.getString().empty()) {
                // The allowed words form one string separated by bars. Adding bars to both sides
                // stops part of a word from matching: with "LEFT|RIGHT", the value "LEFT" is found
                // as "|LEFT|", but "IGHT" is not, as "|IGHT|" does not occur.
                const std::string choices = std::string("|") + spec.choices + "|";
                ok = choices.find("|" + v.getString() + "|") != std::string::npos;
            }
            if (!ok) {
                std::string listed = spec.choices;
                for (char& c : listed)
                    if (c == '|') c = ',';
                error(v, path, std::string("property \"") + spec.name + "\" must be one of " + listed);
                // Returns here because the message listing the choices replaces the general one
                // below.
                return false;
            }
            break;
        }
    }
    if (!ok) {
        error(v, path,
              std::string("property \"") + spec.name + "\" must be " + SceneSchema::describe(spec.type));
        return false;
    }
    // Number and text are filled the same way for every accepted type, while flag and numbers were
    // set in the cases above.
    out.number = d;
    out.text = v.getString();
    return true;
}

// Reads the child nodes in file order, which the resulting list keeps. It returns nothing, because
// a child's faults do not fail the parent.
void SceneDocument::readChildren(const JsonValue& value, const std::string& path, SceneNodeDesc& out) {
    if (!value.isArray()) {
        error(value, path, "\"children\" must be an array of nodes");
        return;
    }
    std::set<std::string, std::less<>> names;
    const auto& items = value.getItems();
    for (size_t i = 0; i < items.size(); ++i) {
        const JsonValue* name = items[i].isObject() ? items[i].find("name") : nullptr;
        const bool named = name && name->isString() && !name->getString().empty();
        // An unnamed child is called by its place in the array, such as "Main/#2". The index
        // counts all items, including rejected ones, so it matches the file.
        const std::string childPath = path + "/" + (named ? name->getString() : "#" + std::to_string(i));
        SceneNodeDesc child;
        // A rejected child is dropped with its whole subtree. Its name is not recorded, so a later
        // sibling may still use it.
        if (!readNode(items[i], childPath, child)) continue;
        // The first sibling with a name stays and later ones are dropped; unnamed children are not
        // compared.
        if (named && !names.insert(child.name).second) {
            error(items[i], childPath, "a sibling already has the name \"" + child.name + "\"");
            continue;
        }
        out.children.push_back(std::move(child));
    }
}

// Accepts an array of exactly count finite numbers: with count 2, [10, 20] passes and [10, 20, 30]
// does not. After a failure out may hold the numbers before the bad one, so callers must use it
// only on success.
bool SceneDocument::readNumbers(const JsonValue& value, size_t count, std::vector<float>& out) const {
    if (!value.isArray() || value.getItems().size() != count) return false;
    out.clear();
    for (const JsonValue& item : value.getItems()) {
        if (!item.isNumber() || !std::isfinite(item.getNumber())) return false;
        out.push_back(static_cast<float>(item.getNumber()));
    }
    return true;
}

}  // namespace engine
