/*
 * Turns validated scene descriptions into live node trees. Text goes through SceneDocument, whose
 * errors are copied out before the description tree is walked; buildNode then picks a maker by
 * type name, applies the fields common to nodes, then the widget switches, and recurses into the
 * children. The makers read properties by name with a fallback, so the default of a property left
 * out of the file is set here and not in the schema. Property names must match those in
 * SceneSchema, since a lookup under another name just yields the fallback.
 */
#include "engine/ui/SceneReader.h"

#include <cstdio>

#include "engine/core/FileUtils.h"
#include "engine/core/Node.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/CheckBox.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ListView.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/PageView.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextAtlas.h"
#include "engine/ui/TextBMFont.h"
#include "engine/ui/TextField.h"

namespace engine {

namespace {

using Desc = SceneNodeDesc;

// Any word but "file", and a missing property too, selects the sprite frame source.
TextureResType sourceOf(const Desc& d) {
    return d.getString("source", "frame") == "file" ? TextureResType::LOCAL : TextureResType::PLIST;
}

// Absent insets arrive as an empty vector, because getNumbers falls back to {}, and become
// Rect::ZERO.
Rect rectOf(const std::vector<float>& v) {
    return v.size() == 4 ? Rect(v[0], v[1], v[2], v[3]) : Rect::ZERO;
}

// The size test doubles as a presence test: an absent color is an empty vector and yields the
// fallback. The casts drop fractions, so 127.9 becomes 127, and rely on components within the
// schema's 0..255.
Color3B colorOf(const std::vector<float>& v, const Color3B& fallback) {
    if (v.size() != 3) return fallback;
    return Color3B(static_cast<uint8_t>(v[0]), static_cast<uint8_t>(v[1]), static_cast<uint8_t>(v[2]));
}

TextAlign alignOf(const Desc& d) {
    const std::string a = d.getString("hAlign", "center");
    return a == "left" ? TextAlign::Left : a == "right" ? TextAlign::Right : TextAlign::Center;
}

void applyBackground(Layout* layout, const Desc& d) {
    // The color type is switched to solid only when a color is given, so a layout without one
    // keeps the type it was created with. The opacity below is set either way.
    if (d.has("backgroundColor")) {
        layout->setBackGroundColorType(Layout::BackGroundColorType::SOLID);
        layout->setBackGroundColor(colorOf(d.getNumbers("backgroundColor"), Color3B::WHITE));
    }
    layout->setBackGroundColorOpacity(static_cast<uint8_t>(d.getNumber("backgroundOpacity", 255)));
    // Without a background image, scale9, capInsets and source have no effect on a container.
    if (d.has("backgroundImage")) {
        layout->setBackGroundImageScale9Enabled(d.getBool("scale9", false));
        layout->setBackGroundImageCapInsets(rectOf(d.getNumbers("capInsets")));
        layout->setBackGroundImage(d.getString("backgroundImage"), sourceOf(d));
    }
    // The layout's present state is the fallback, so clipping that a container turned on in its
    // own init, as ScrollContainer does, survives unless the file says otherwise.
    layout->setClippingEnabled(d.getBool("clipping", layout->isClippingEnabled()));
}

Node* makeSprite(const Desc& d) {
    Sprite* sprite = Sprite::create();
    const std::string image = d.getString("image");
    // An empty name is never looked up; the sprite then stays as create() made it.
    if (!image.empty()) {
        if (sourceOf(d) == TextureResType::LOCAL)
            sprite->setTexture(image);
        else
            sprite->setSpriteFrame(image);
    }
    sprite->setFlippedX(d.getBool("flipX", false));
    sprite->setFlippedY(d.getBool("flipY", false));
    return sprite;
}

Node* makePanel(const Desc& d) {
    Layout* layout = Layout::create();
    applyBackground(layout, d);
    return layout;
}

Node* makeButton(const Desc& d) {
    Button* button = Button::create();
    button->setScale9Enabled(d.getBool("scale9", false));
    button->setCapInsets(rectOf(d.getNumbers("capInsets")));
    button->loadTextures(d.getString("normal"), d.getString("pressed"), d.getString("disabled"), sourceOf(d));
    // Font and size are touched only when given, leaving the button's own defaults in place. Title
    // color and text are set regardless, to white and empty when absent.
    if (d.has("titleFont")) button->setTitleFontName(d.getString("titleFont"));
    if (d.has("titleFontSize"))
        button->setTitleFontSize(static_cast<float>(d.getNumber("titleFontSize", 24)));
    button->setTitleColor(colorOf(d.getNumbers("titleColor"), Color3B::WHITE));
    button->setTitleText(d.getString("title"));
    button->setPressedActionEnabled(d.getBool("zoomOnPress", true));
    button->setZoomScale(static_cast<float>(d.getNumber("zoomScale", 0.1)));
    return button;
}

Node* makeText(const Desc& d) {
    Text* text = Text::create(d.getString("text"), d.getString("font", "ui/Arial.ttf"),
                              static_cast<float>(d.getNumber("fontSize", 24)));
    text->setTextHorizontalAlignment(alignOf(d));
    return text;
}

Node* makeBMFont(const Desc& d) {
    // No fallback font is needed, because the schema marks "font" as required for this kind.
    return TextBMFont::create(d.getString("text"), d.getString("font"));
}

Node* makeAtlas(const Desc& d) {
    // The schema requires the atlas, both item sizes and the start character, so in a validated
    // description the zeros are never used.
    return TextAtlas::create(d.getString("text"), d.getString("atlas"),
                             static_cast<int>(d.getNumber("itemWidth", 0)),
                             static_cast<int>(d.getNumber("itemHeight", 0)), d.getString("startChar"));
}

Node* makeImageView(const Desc& d) {
    ImageView* view = ImageView::create();
    view->setScale9Enabled(d.getBool("scale9", false));
    view->setCapInsets(rectOf(d.getNumbers("capInsets")));
    view->loadTexture(d.getString("image"), sourceOf(d));
    return view;
}

Node* makeSlider(const Desc& d) {
    Slider* slider = Slider::create();
    slider->setScale9Enabled(d.getBool("scale9", false));
    slider->setCapInsets(rectOf(d.getNumbers("capInsets")));
    const TextureResType type = sourceOf(d);
    slider->loadBarTexture(d.getString("bar"), type);
    slider->loadProgressBarTexture(d.getString("progressBar"), type);
    slider->loadSlidBallTextures(d.getString("ball"), d.getString("ballPressed"), d.getString("ballDisabled"),
                                 type);
    // The maximum goes first, so setPercent runs with the file's range already in place. The
    // slider takes whole numbers: a percent of 33.7 becomes 33, whereas makeLoadingBar keeps the
    // fraction.
    slider->setMaxPercent(static_cast<int>(d.getNumber("maxPercent", 100)));
    slider->setPercent(static_cast<int>(d.getNumber("percent", 0)));
    return slider;
}

Node* makeCheckBox(const Desc& d) {
    CheckBox* box = CheckBox::create();
    box->loadTextures(d.getString("background"), d.getString("backgroundSelected"), d.getString("cross"),
                      d.getString("backgroundDisabled"), d.getString("crossDisabled"), sourceOf(d));
    box->setSelected(d.getBool("selected", false));
    return box;
}

Node* makePageView(const Desc& d) {
    PageView* view = PageView::create();
    applyBackground(view, d);
    return view;
}

Node* makeListView(const Desc& d) {
    ListView* view = ListView::create();
    applyBackground(view, d);
    view->setItemsMargin(static_cast<float>(d.getNumber("itemsMargin", 0)));
    return view;
}

Node* makeLoadingBar(const Desc& d) {
    LoadingBar* bar = LoadingBar::create();
    bar->setScale9Enabled(d.getBool("scale9", false));
    bar->setCapInsets(rectOf(d.getNumbers("capInsets")));
    bar->loadTexture(d.getString("image"), sourceOf(d));
    bar->setDirection(d.getString("direction", "left") == "right" ? LoadingBar::Direction::RIGHT
                                                                  : LoadingBar::Direction::LEFT);
    bar->setPercent(static_cast<float>(d.getNumber("percent", 0)));
    return bar;
}

Node* makeTextField(const Desc& d) {
    TextField* field = TextField::create(d.getString("placeholder"), d.getString("font", "ui/Arial.ttf"),
                                         static_cast<float>(d.getNumber("fontSize", 24)));
    field->setPlaceHolderColor(colorOf(d.getNumbers("placeholderColor"), Color3B::GRAY));
    field->setTextHorizontalAlignment(alignOf(d));
    // Presence, not value, turns the limit on: a maxLength of 0 in the file still enables it,
    // while leaving the property out leaves the limit untouched.
    if (d.has("maxLength")) {
        field->setMaxLengthEnabled(true);
        field->setMaxLength(static_cast<int>(d.getNumber("maxLength", 0)));
    }
    field->setPasswordEnabled(d.getBool("password", false));
    if (d.has("passwordChar")) field->setPasswordStyleText(d.getString("passwordChar"));
    // The text goes in last, so the length limit and password mode are already set when setString
    // runs.
    field->setString(d.getString("text"));
    return field;
}

Node* makeKind(const Desc& d) {
    struct Maker {
        const char* type;
        Node* (*make)(const Desc&);
    };
    // A kind added to makeKinds in SceneSchema.cpp needs a row here as well. Without it the
    // description validates but makeKind gives null, and buildNode drops the node with its
    // subtree. The lambda captures nothing, so it converts to the same function pointer type as
    // the makers.
    static const Maker makers[] = {
        {"Node", [](const Desc&) { return Node::create(); }},
        {"Sprite", makeSprite},
        {"Panel", makePanel},
        {"Button", makeButton},
        {"Text", makeText},
        {"TextBMFont", makeBMFont},
        {"TextAtlas", makeAtlas},
        {"ImageView", makeImageView},
        {"Slider", makeSlider},
        {"CheckBox", makeCheckBox},
        {"PageView", makePageView},
        {"ListView", makeListView},
        {"LoadingBar", makeLoadingBar},
        {"TextField", makeTextField},
    };
    for (const Maker& m : makers)
        if (d.type == m.type) return m.make(d);
    return nullptr;
}

// Each switch is set only when the file names it, so a widget keeps the state its own init chose,
// such as touch being enabled. The fallbacks here are never reached, as has() is tested first.
void applyWidget(Widget* widget, const Desc& d) {
    if (d.has("touchEnabled")) widget->setTouchEnabled(d.getBool("touchEnabled", false));
    if (d.has("enabled")) widget->setEnabled(d.getBool("enabled", true));
    if (d.has("bright")) widget->setBright(d.getBool("bright", true));
    if (d.has("swallowTouches")) widget->setSwallowTouches(d.getBool("swallowTouches", true));
}

}  // namespace

Node* SceneReader::buildNode(const SceneNodeDesc& d) {
    Node* node = makeKind(d);
    if (!node) return nullptr;
    // Runs after the maker, so a size in the file is applied over any size the widget took while
    // its pictures or text were loaded. Without one the node keeps what it has.
    if (d.hasSize) node->setContentSize(Size(d.width, d.height));
    node->setName(d.name);
    node->setTag(d.tag);
    node->setAnchorPoint(Vec2(d.anchorX, d.anchorY));
    node->setPosition(Vec2(d.x, d.y));
    node->setScale(d.scaleX, d.scaleY);
    node->setRotation(d.rotation);
    node->setVisible(d.visible);
    node->setOpacity(d.opacity);
    node->setColor(Color3B(d.color[0], d.color[1], d.color[2]));
    if (auto* widget = dynamic_cast<Widget*>(node)) applyWidget(widget, d);
    auto* list = dynamic_cast<ListView*>(node);
    auto* pages = dynamic_cast<PageView*>(node);
    // Each child is built with its whole subtree before it is attached. A child that cannot be
    // built is skipped and its siblings still load.
    for (const SceneNodeDesc& childDesc : d.children) {
        Node* child = buildNode(childDesc);
        if (!child) continue;
        auto* item = dynamic_cast<Widget*>(child);
        // Only widgets can become list items or pages, and their z from the file is not used. A
        // plain node or sprite below a list or page view is attached as an ordinary child with its
        // z.
        if (list && item)
            list->pushBackCustomItem(item);
        else if (pages && item)
            pages->addPage(item);
        else
            node->addChild(child, childDesc.z);
    }
    // The page can be chosen only after the loop, once the pages have been added.
    if (pages) pages->setCurrentPageIndex(static_cast<ssize_t>(d.getNumber("currentPage", 0)));
    return node;
}

Node* SceneReader::loadFromText(std::string_view text, const std::string& fileName) {
    SceneDocument document;
    document.parse(text, fileName);
    // Copied whether or not there is a root, because nodes left out are reported even when the
    // rest of the tree loads. The assignment also discards the problems of the previous load.
    _errors = document.getErrors();
    const SceneNodeDesc* root = document.getRoot();
    return root ? buildNode(*root) : nullptr;
}

Node* SceneReader::load(const std::string& file) {
    FileUtils& files = FileUtils::getInstance();
    const std::string path = files.fullPathForFilename(file);
    if (path.empty()) {
        _errors = {SceneError{file, 0, "", "scene file not found"}};
        return nullptr;
    }
    return loadFromText(files.getStringFromFile(path), file);
}

Node* SceneReader::createNodeWithFile(const std::string& file) {
    SceneReader reader;
    Node* root = reader.load(file);
    for (const SceneError& e : reader.getErrors()) std::fprintf(stderr, "%s\n", e.toString().c_str());
    return root;
}

// Each pass looks up the name before the next slash among the direct children and cuts it off:
// "pnl_table/forceBar" finds pnl_table, then forceBar inside it. Root's own name is not part of
// the path. An empty path returns root itself, and a missing name ends the loop with null.
Node* SceneReader::findNodeByPath(Node* root, std::string_view path) {
    Node* node = root;
    while (node && !path.empty()) {
        const size_t slash = path.find('/');
        node = node->getChildByName(std::string(path.substr(0, slash)));
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    return node;
}

}  // namespace engine
