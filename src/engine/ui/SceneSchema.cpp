/*
 * Holds the scene format as static tables: the kinds with their default anchors and property
 * lists, and the properties shared by widgets. The tables are built on first use and not changed
 * afterwards, so the pointers returned by the find functions stay valid until the program exits.
 * Lookups are linear scans for the exact, case-sensitive name. Which properties name pictures or
 * files is kept in separate lists at the end, so a new property of that sort must be entered there
 * as well as in its kind.
 */
#include "engine/ui/SceneSchema.h"

namespace engine {

namespace {

using P = SceneSchema::PropertyType;
using Property = SceneSchema::Property;

// Properties shared by the kinds that show one picture from a sprite frame or a file.
std::vector<Property> withPicture(std::vector<Property> own) {
    // Sprite and CheckBox list "source" themselves instead of using this helper, so scale9 and
    // capInsets are unknown properties for them.
    own.push_back({"source", P::Choice, "frame|file"});
    own.push_back({"scale9", P::Bool});
    own.push_back({"capInsets", P::Rect});
    return own;
}

// Properties of panels and of the containers built on them.
std::vector<Property> withBackground(std::vector<Property> own) {
    for (const Property& p : std::vector<Property>{{"backgroundColor", P::Color},
                                                   {"backgroundOpacity", P::Byte},
                                                   {"backgroundImage", P::String},
                                                   {"clipping", P::Bool}})
        own.push_back(p);
    // Here the picture properties describe backgroundImage, so a container accepts its own
    // properties, the four above and these three.
    return withPicture(std::move(own));
}

// A row holds the type name, the widget flag, the default anchor x and y, and the properties. In a
// property the third value is the choice list and the fourth the required flag, so a required
// property without choices needs nullptr in between. Node, Panel, PageView and ListView are
// anchored at 0, 0 and the other kinds at their center. Changing an anchor moves existing scenes
// whose nodes give none.
std::vector<SceneSchema::Kind> makeKinds() {
    return {
        {"Node", false, 0.0f, 0.0f, {}},
        {"Sprite",
         false,
         0.5f,
         0.5f,
         {{"image", P::String}, {"source", P::Choice, "frame|file"}, {"flipX", P::Bool}, {"flipY", P::Bool}}},
        {"Panel", true, 0.0f, 0.0f, withBackground({})},
        {"Button", true, 0.5f, 0.5f,
         withPicture({{"normal", P::String},
                      {"pressed", P::String},
                      {"disabled", P::String},
                      {"title", P::String},
                      {"titleFont", P::String},
                      {"titleFontSize", P::Number},
                      {"titleColor", P::Color},
                      {"zoomOnPress", P::Bool},
                      {"zoomScale", P::Number}})},
        {"Text",
         true,
         0.5f,
         0.5f,
         {{"text", P::String},
          {"font", P::String},
          {"fontSize", P::Number},
          {"hAlign", P::Choice, "left|center|right"}}},
        {"TextBMFont", true, 0.5f, 0.5f, {{"text", P::String}, {"font", P::String, nullptr, true}}},
        {"TextAtlas",
         true,
         0.5f,
         0.5f,
         {{"text", P::String},
          {"atlas", P::String, nullptr, true},
          {"itemWidth", P::Count, nullptr, true},
          {"itemHeight", P::Count, nullptr, true},
          {"startChar", P::String, nullptr, true}}},
        {"ImageView", true, 0.5f, 0.5f, withPicture({{"image", P::String}})},
        {"Slider", true, 0.5f, 0.5f,
         withPicture({{"bar", P::String},
                      {"progressBar", P::String},
                      {"ball", P::String},
                      {"ballPressed", P::String},
                      {"ballDisabled", P::String},
                      {"percent", P::Percent},
                      {"maxPercent", P::Count}})},
        {"CheckBox",
         true,
         0.5f,
         0.5f,
         {{"background", P::String},
          {"backgroundSelected", P::String},
          {"backgroundDisabled", P::String},
          {"cross", P::String},
          {"crossDisabled", P::String},
          {"source", P::Choice, "frame|file"},
          {"selected", P::Bool}}},
        {"PageView", true, 0.0f, 0.0f, withBackground({{"currentPage", P::Count}})},
        {"ListView", true, 0.0f, 0.0f, withBackground({{"itemsMargin", P::Number}})},
        {"LoadingBar", true, 0.5f, 0.5f,
         withPicture(
             {{"image", P::String}, {"percent", P::Percent}, {"direction", P::Choice, "left|right"}})},
        {"TextField",
         true,
         0.5f,
         0.5f,
         {{"text", P::String},
          {"placeholder", P::String},
          {"placeholderColor", P::Color},
          {"font", P::String},
          {"fontSize", P::Number},
          {"hAlign", P::Choice, "left|center|right"},
          {"maxLength", P::Count},
          {"password", P::Bool},
          {"passwordChar", P::String}}},
    };
}

}  // namespace

const std::vector<SceneSchema::Kind>& SceneSchema::getKinds() {
    // A function-local static is built once, on the first call, even when several threads arrive
    // together, and is ready for callers that run during static initialization.
    static const std::vector<Kind> kinds = makeKinds();
    return kinds;
}

const std::vector<SceneSchema::Property>& SceneSchema::getWidgetProperties() {
    static const std::vector<Property> properties = {
        {"touchEnabled", P::Bool}, {"enabled", P::Bool}, {"bright", P::Bool}, {"swallowTouches", P::Bool}};
    return properties;
}

const SceneSchema::Kind* SceneSchema::findKind(std::string_view type) {
    // The view is compared with the characters of the name, not its address, so "button" does not
    // match "Button".
    for (const Kind& kind : getKinds())
        if (type == kind.type) return &kind;
    return nullptr;
}

// The kind's own list comes first, so its entry would win over a shared one of the same name. The
// shared list counts only for widgets: "touchEnabled" is found for a Panel but gives null for a
// Sprite.
const SceneSchema::Property* SceneSchema::findProperty(const Kind& kind, std::string_view name) {
    for (const Property& p : kind.properties)
        if (name == p.name) return &p;
    if (kind.widget)
        for (const Property& p : getWidgetProperties())
            if (name == p.name) return &p;
    return nullptr;
}

const char* SceneSchema::describe(PropertyType type) {
    switch (type) {
        case P::Bool:
            return "true or false";
        case P::Number:
            return "a number";
        case P::Integer:
            return "a whole number";
        case P::Count:
            return "a whole number >= 0";
        case P::Byte:
            return "a whole number 0..255";
        case P::Percent:
            return "a number 0..100";
        case P::String:
            return "a string";
        case P::Point:
            return "[x, y]";
        case P::Color:
            return "[r, g, b] with values 0..255";
        case P::Rect:
            return "[x, y, width, height]";
        case P::Choice:
            // Only the type is known here, so the words themselves have to come from the
            // property's choices.
            return "one of the listed words";
    }
    // Reached only for a value that is none of the enumerators.
    return "a value";
}

// The name alone decides, without the kind, so a name must mean the same sort of resource wherever
// it is used: "font" is a file for Text, TextBMFont and TextField alike. A new property called
// "image" would count as a picture in any kind, while "title" gives None.
SceneSchema::Resource SceneSchema::resourceOf(std::string_view name) {
    static const char* const pictures[] = {"image",
                                           "backgroundImage",
                                           "normal",
                                           "pressed",
                                           "disabled",
                                           "bar",
                                           "progressBar",
                                           "ball",
                                           "ballPressed",
                                           "ballDisabled",
                                           "background",
                                           "backgroundSelected",
                                           "backgroundDisabled",
                                           "cross",
                                           "crossDisabled"};
    static const char* const files[] = {"font", "titleFont", "atlas"};
    for (const char* p : pictures)
        if (name == p) return Resource::Picture;
    for (const char* f : files)
        if (name == f) return Resource::File;
    return Resource::None;
}

}  // namespace engine
