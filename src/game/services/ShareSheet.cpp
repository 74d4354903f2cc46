/*
 * Builds the share box as a full-screen dimmed layer and keeps track of the one that is open.
 * show() closes any earlier sheet, lets initWith() build the new one, attaches it to the lobby's
 * cover or the scene, and only then records it in openSheet(). That pointer is shared by show(),
 * close() and onExit(); whichever of the last two finds it still naming this sheet clears it and
 * logs "dialog_close", so an opening is logged as closed once.
 */
#include "game/services/ShareSheet.h"

#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListenerTouchOneByOne.h"
#include "engine/core/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/LabelFont.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextLabel.h"
#include "game/config/Config.h"
#include "game/services/LobbyCover.h"
#include "game/ui/EventLog.h"

namespace {

constexpr const char* kFont = "ui/Arial.ttf";
constexpr float kBoxWidth = 760.0f;
constexpr float kBoxHeight = 420.0f;
constexpr float kInnerWidth = 660.0f;  // text column, 50 in from each side
const engine::Color3B kLinkColour(255, 221, 120);
const engine::Color3B kNoteColour(200, 214, 236);

// Holds no reference to the sheet, so it has to be cleared before the sheet can be destroyed;
// close() and onExit() both do this.
ShareSheet*& openSheet() {
    static ShareSheet* sheet = nullptr;
    return sheet;
}

// A wrapped label; its top-left corner at `topLeft`. Returns the label's height (0 without font).
float addParagraph(engine::Node* box, const char* name, const std::string& text, float size,
                   const engine::Color3B& colour, const engine::Vec2& topLeft) {
    // Without the font the paragraph is left out, and the height of 0 lets the next one move up
    // into its place.
    engine::LabelFont* font = engine::LabelFont::getTrueTypeFont(kFont, size);
    if (!font) return 0.0f;
    engine::TextLabel* label = engine::TextLabel::create(font);
    label->setName(name);
    label->setMaxLineWidth(kInnerWidth);
    label->setString(text);
    label->setColor(colour);
    // Anchored at its top-left corner, so extra wrapped lines grow downwards from topLeft.
    label->setAnchorPoint(engine::Vec2(0.0f, 1.0f));
    label->setPosition(topLeft);
    box->addChild(label);
    // Read after the width and the text are set, so that it covers all the wrapped lines.
    return label->getContentSize().height;
}

}  // namespace

// With no text the link stands alone, without a leading blank; "Play" and "abc" give "Play abc".
std::string ShareSheet::message(const std::string& text, const std::string& link) {
    return text.empty() ? link : text + " " + link;
}

ShareSheet* ShareSheet::current() {
    return openSheet();
}

ShareSheet* ShareSheet::show(const std::string& title, const std::string& text, const std::string& link,
                             bool copied) {
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    if (!scene) return nullptr;
    // Done before the new sheet is recorded, so that the old one still matches openSheet() and
    // logs its own "dialog_close" ahead of the new "dialog_open".
    if (ShareSheet* old = openSheet()) old->close();
    auto* sheet = new ShareSheet();
    if (!sheet->initWith(title, text, link, copied)) {
        // The sheet has no parent yet, so the reference from new is given up here by hand; on
        // success autorelease() takes care of it and addChild() keeps the sheet alive.
        sheet->release();
        return nullptr;
    }
    sheet->autorelease();
    engine::Node* parent = LobbyCover::current() ? static_cast<engine::Node*>(LobbyCover::current()) : scene;
    // On the cover, whose origin is the visible origin; on the scene, the visible origin itself.
    if (parent != scene) sheet->setPosition(engine::Vec2::ZERO);
    parent->addChild(sheet, kZOrder);
    openSheet() = sheet;
    EventLog::emit("dialog_open", {{"kind", "share"}});
    return sheet;
}

bool ShareSheet::initWith(const std::string& title, const std::string& text, const std::string& link,
                          bool copied) {
    if (!Layout::init()) return false;
    setName(kName);
    engine::Director* director = engine::Director::getInstance();
    const engine::Size visible = director->getVisibleSize();
    setContentSize(visible);
    setAnchorPoint(engine::Vec2::ZERO);
    setPosition(director->getVisibleOrigin());
    setBackGroundColorType(BackGroundColorType::SOLID);
    setBackGroundColor(engine::Color3B(0, 0, 0));
    setBackGroundColorOpacity(kDimOpacity);
    auto* touches = engine::EventListenerTouchOneByOne::create();
    touches->setSwallowTouches(true);
    // Returning true claims the touch, and a claimed touch is swallowed by this listener.
    touches->onTouchBegan = [](engine::Touch*, engine::Event*) { return true; };
    director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(touches, this);

    engine::ImageView* box = engine::ImageView::create("ui_dialog.png", engine::TextureResType::PLIST);
    // Without its box the sheet cannot be shown, so show() drops it and returns null. The heading
    // and the buttons below are optional and are skipped when they cannot be made.
    if (!box) return false;
    box->setScale9Enabled(true);
    box->setContentSize(engine::Size(kBoxWidth, kBoxHeight));
    box->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    box->setPosition(engine::Vec2(visible.width / 2.0f, visible.height / 2.0f));
    addChild(box);

    const float left = (kBoxWidth - kInnerWidth) / 2.0f;
    if (engine::Text* heading = engine::Text::create(title, kFont, 32.0f)) {
        heading->setName(kTitleName);
        heading->setPosition(engine::Vec2(kBoxWidth / 2.0f, kBoxHeight - 48.0f));
        box->addChild(heading);
    }
    // y is the top of the next paragraph, starting at 420 - 92 = 328. A text 56 high puts the link
    // at 328 - 56 - 18 = 254.
    float y = kBoxHeight - 92.0f;
    y -= addParagraph(box, kTextName, text, 24.0f, engine::Color3B(255, 255, 255), engine::Vec2(left, y)) +
         18.0f;
    y -= addParagraph(box, kLinkName, link, 24.0f, kLinkColour, engine::Vec2(left, y)) + 18.0f;
    addParagraph(box, kNoteName, copied ? kCopiedNote : kNoClipboardNote, 20.0f, kNoteColour,
                 engine::Vec2(left, y));

    if (engine::Button* ok =
            engine::Button::create("ui_btn.png", "ui_btn_press.png", "", engine::TextureResType::PLIST)) {
        ok->setName("sheet_ok");
        ok->setTitleFontName(kFont);
        ok->setTitleFontSize(30.0f);
        ok->setTitleText("OK");
        ok->setPosition(engine::Vec2(kBoxWidth / 2.0f, 58.0f));
        // Capturing this without a reference works because the button sits inside the sheet's own
        // box.
        ok->addClickEventListener([this](engine::Ref*) { close(); });
        box->addChild(ok);
    }
    if (engine::Button* shut = engine::Button::create("ui_btn_close.png", "ui_btn_close_press.png", "",
                                                      engine::TextureResType::PLIST)) {
        shut->setName("sheet_close");
        shut->setPosition(engine::Vec2(kBoxWidth - 30.0f, kBoxHeight - 30.0f));
        shut->addClickEventListener([this](engine::Ref*) { close(); });
        box->addChild(shut);
    }
    Config::addTouchEvent(box);
    return true;
}

// The pointer is cleared before the removal, so the onExit() that the removal sets off finds no
// match and logs nothing more. The removal comes last because it may destroy the sheet.
void ShareSheet::close() {
    if (openSheet() == this) {
        openSheet() = nullptr;
        EventLog::emit("dialog_close", {{"kind", "share"}});
    }
    removeFromParentAndCleanup(true);
}

void ShareSheet::onExit() {
    // Gone with its parent (the cover closed, the scene left).
    if (openSheet() == this) {
        openSheet() = nullptr;
        EventLog::emit("dialog_close", {{"kind", "share"}});
    }
    Layout::onExit();
}
