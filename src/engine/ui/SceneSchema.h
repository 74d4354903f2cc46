#pragma once

#include <string_view>
#include <vector>

namespace engine {

// SceneSchema lists the node kinds of scene files and the properties each kind accepts, with
// the type every property value must have. The parser validates against it and the loader
// reads only what it lists, so the format is described in one place (docs/scene-format.md).
class SceneSchema {
public:
    // Value type of a property.
    enum class PropertyType {
        Bool,
        Number,
        Integer,  // whole number, any sign
        Count,    // whole number >= 0
        Byte,     // whole number 0..255
        Percent,  // number 0..100
        String,
        Point,   // [x, y]
        Color,   // [r, g, b], each 0..255
        Rect,    // [x, y, width, height]
        Choice,  // one of the words in `choices`, separated by '|'
    };

    struct Property {
        const char* name;
        PropertyType type;
        const char* choices = nullptr;
        bool required = false;
    };

    struct Kind {
        const char* type;        // "Button", "Panel", ...
        bool widget;             // takes the touch, enabled and bright properties
        float anchorX, anchorY;  // anchor when the node gives none
        std::vector<Property> properties;
    };

    // The kind of a type name, or null for an unknown type.
    static const Kind* findKind(std::string_view type);
    // Every kind, in documentation order.
    static const std::vector<Kind>& getKinds();
    // A property of a kind (including the widget properties for widgets), or null.
    static const Property* findProperty(const Kind& kind, std::string_view name);
    // Names of the properties every widget accepts.
    static const std::vector<Property>& getWidgetProperties();
    // A short description of a type for messages ("a number 0..100", ...).
    static const char* describe(PropertyType type);

    // What a string property names: nothing, a picture (a sprite frame or a file, as the node's
    // "source" says) or always a file (fonts, digit atlases).
    enum class Resource { None, Picture, File };
    static Resource resourceOf(std::string_view propertyName);
};

}  // namespace engine
