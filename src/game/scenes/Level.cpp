/*
 * Shows the level selection: pages of level buttons over a background that blurs step by step.
 * init loads the scene file, starts the blur timer, builds the pages and fits everything to the
 * screen height, in that order. A click on a level stores its index in Config and replaces the
 * scene with the match. The last blur step shows a saved picture if there is one; otherwise it
 * renders the blur and a worker thread saves it as a file, which the main thread then polls for
 * and shows.
 */
#include "game/scenes/Level.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListenerKeyboard.h"
#include "engine/core/FileUtils.h"
#include "engine/core/Scene.h"
#include "engine/core/Scheduler.h"
#include "engine/render/EffectShaders.h"
#include "engine/render/Image.h"
#include "engine/render/ProgramCache.h"
#include "engine/render/ProgramState.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/ShaderProgram.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/StandardShaders.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/ui/Button.h"
#include "engine/ui/Layout.h"
#include "engine/ui/PageView.h"
#include "engine/ui/SceneReader.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextBMFont.h"
#include "game/config/Config.h"
#include "game/dialogs/ConfigMsgBox.h"
#include "game/match/Game.h"
#include "game/scenes/Main.h"
#include "game/ui/EventLog.h"

namespace {

using engine::Vec2;

// Screen height for which the scene file's y positions hold; fitToScreen scales them from it.
constexpr float kDesignHeight = 720.0f;
constexpr float kPageViewY = 337.392f;
// Share of the visible height taken by the page view. index2pos falls back on it while there is no
// page view.
constexpr float kPageHeightShare = 0.5555556f;
constexpr int kNewMarkTag = 77;

// Puts a counted reference into slot. The new value is retained before the old one is released, so
// passing the object already held does not destroy it. A null value just releases and empties the
// slot.
template <typename T>
void retainInto(T*& slot, T* value) {
    if (value) value->retain();
    if (slot) slot->release();
    slot = value;
}

}  // namespace

// If the layer cannot be made, the scene is still returned, but empty.
engine::Scene* Level::createScene() {
    engine::Scene* scene = engine::Scene::create();
    if (Level* layer = Level::create()) scene->addChild(layer);
    return scene;
}

Level* Level::create() {
    Level* layer = new Level();
    if (!layer->init()) {
        // Dropping the only reference runs the destructor, so a failed init also joins the writer
        // and saves the configuration.
        layer->release();
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

Level::~Level() {
    // Must come first: the worker writes its result into members of this object, and destroying a
    // std::thread that is still joinable ends the program.
    joinBlurWriter();
    retainInto(_passAcross, static_cast<engine::RenderTexture*>(nullptr));
    retainInto(_passDown, static_cast<engine::RenderTexture*>(nullptr));
    Config::saveData();
}

bool Level::init() {
    if (!Layer::init()) return false;
    // Opened straight from the command line, the selection comes before the background loading
    // of the shared atlases: take their frames now, so the scene file finds its pictures.
    for (const LoadTextureInfo& info : Config::textureList) {
        engine::SpriteFrameCache& frames = engine::SpriteFrameCache::getInstance();
        const std::string plist = info.name + ".plist";
        if (!info.plain && !frames.isSpriteFramesWithFileLoaded(plist)) frames.addSpriteFramesWithFile(plist);
    }
    _root = engine::SceneReader::createNodeWithFile(kSceneFile);
    if (!_root) return false;
    addChild(_root);

    _btnReturn = _root->getChildByName<engine::Button*>("btn_return");
    if (_btnReturn) _btnReturn->addClickEventListener([this](engine::Ref*) { btnReturnCallback(); });
    if (auto* config = _root->getChildByName<engine::Button*>("btn_config"))
        config->addClickEventListener([this](engine::Ref*) { btnConfigCallback(); });
    // The page counter in the game's sans-serif face.
    if (auto* page = _root->getChildByName<engine::Text*>("page")) page->setFontName("ui/Arial.ttf");
    bindReturnEvent();

    _background = _root->getChildByName<engine::Sprite*>("background");
    if (_background) _background->setLocalZOrder(-2);
    // Needed before initPages, which uses the count to fill the last page and to limit the page it
    // opens.
    _levelCount = static_cast<int>(Config::levels.size());
    initBackground();
    initPages();

    _btnPrev = _root->getChildByName<engine::Button*>("btn_prev");
    _btnNext = _root->getChildByName<engine::Button*>("btn_next");
    for (engine::Button* b : {_btnPrev, _btnNext})
        if (b) b->setLocalZOrder(10);
    // initPages has already refreshed the buttons once, but before these two were looked up, so
    // their state is set again here.
    updateBtnState();
    if (_btnPrev)
        _btnPrev->addClickEventListener([this](engine::Ref*) {
            // No range check is needed here, since updateBtnState disables this button on the
            // first page and the other one on the last.
            if (_pageView) _pageView->scrollToPage(_pageView->getCurrentPageIndex() - 1);
            updateBtnState();
        });
    if (_btnNext)
        _btnNext->addClickEventListener([this](engine::Ref*) {
            if (_pageView) _pageView->scrollToPage(_pageView->getCurrentPageIndex() + 1);
            updateBtnState();
        });
    Config::addTouchEvent(_root);
    // Comes after the page view has been added, because it moves the children the root has at this
    // moment.
    fitToScreen();
    return true;
}

// Centres the root horizontally and stretches the layout to the visible height. Positions are
// multiplied in place, so a second call would scale them again.
void Level::fitToScreen() {
    engine::Director* director = engine::Director::getInstance();
    const engine::Size visible = director->getVisibleSize();
    const Vec2 origin = director->getVisibleOrigin();
    const float k = visible.height / kDesignHeight;
    _root->setAnchorPoint(Vec2(0.5f, 0.0f));
    _root->setPositionX(visible.width / 2.0f);
    // Only enlarged, so on a screen lower than the design height the background keeps its size.
    if (_background && k > 1.0f) _background->setScale(_background->getScale() * k);
    // The root's own box is the design size; children keep their x and follow the height.
    const engine::Size box = _root->getContentSize();
    for (engine::Node* child : _root->getChildren()) {
        if (child == _background) {
            child->setPosition(Vec2(box.width / 2.0f, origin.y + visible.height / 2.0f));
            if (_blurBack) _blurBack->setPosition(child->getPosition());
        } else if (child != _blurBack) {
            // At a visible height of 900, k is 1.25 and a child at y 400 moves to 500.
            child->setPositionY(child->getPositionY() * k);
        }
    }
}

void Level::onEnter() {
    Layer::onEnter();
    EventLog::emit("scene", {{"name", "levels"}});
    Config::delayEnableBtn(_root);
}

void Level::onExit() {
    Config::enableAllBtns();
    Layer::onExit();
}

// --- Handlers -------------------------------------------------------------------------------

void Level::btnReturnCallback() {
    engine::Director::getInstance()->replaceScene(Main::createScene());
}

void Level::btnConfigCallback() {
    // The dialog is made on the first click and kept as a child; later clicks only open or close
    // it.
    if (!_configBox) {
        _configBox = ConfigMsgBox::create();
        if (!_configBox) return;
        _configBox->setBlurSrc(_root);
        addChild(_configBox, 100);
    }
    if (_configBox->isClosed())
        _configBox->open();
    else
        _configBox->close();
}

void Level::btnLevelCallback(engine::Ref* sender) {
    auto* button = dynamic_cast<engine::Node*>(sender);
    if (!button) return;
    // Undoes the tag set in createBtn: a tag of kTagBase + 2 gives index 2, the level shown as 3.
    // Tags outside the list are ignored.
    const int index = button->getTag() - kTagBase;
    if (index < 0 || index >= _levelCount) return;
    // Also decides which page initPages opens when the player comes back.
    Config::levelSaveData.currentLevel = index;
    Config::gMode = 0;
    Config::gRule = 4;
    // A level played from here comes back here.
    MatchSetup setup;
    // Captures nothing, because this layer is replaced by the match and may be gone when the
    // action runs.
    setup.exitAction = [] { engine::Director::getInstance()->replaceScene(Level::createScene()); };
    engine::Director::getInstance()->replaceScene(Game::createScene(setup));
}

void Level::pvLevelCallback() {
    if (!_pageView) return;
    if (engine::Node* parent = _pageView->getParent())
        if (auto* page = parent->getChildByName<engine::Text*>("page")) {
            char text[32];
            // Page indices start at 0 and the counter at 1, so the first of three pages reads
            // "1/3".
            std::snprintf(text, sizeof text, "%d/%d", static_cast<int>(_pageView->getCurrentPageIndex()) + 1,
                          getPageCount());
            page->setString(text);
        }
    updateBtnState();
}

void Level::updateBtnState() {
    const int current = _pageView ? static_cast<int>(_pageView->getCurrentPageIndex()) : 0;
    const bool prev = current > 0;
    // With three pages, index 0 allows only next and index 2 only previous. With no pages, 0 < -1
    // is false and both buttons are off.
    const bool next = current < getPageCount() - 1;
    if (_btnPrev) {
        _btnPrev->setEnabled(prev);
        _btnPrev->setBright(prev);
    }
    if (_btnNext) {
        _btnNext->setEnabled(next);
        _btnNext->setBright(next);
    }
}

void Level::bindReturnEvent() {
    engine::EventListenerKeyboard* keys = engine::EventListenerKeyboard::create();
    keys->onKeyReleased = [this](engine::KeyCode key, engine::Event*) {
        if (key != engine::KeyCode::ESCAPE && key != engine::KeyCode::BACKSPACE &&
            key != engine::KeyCode::ENTER)
            return;
        // An open dialog takes the key for itself; the next release then leaves for the menu.
        if (_configBox && !_configBox->isClosed()) {
            _configBox->close();
            return;
        }
        btnReturnCallback();
    };
    engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, this);
}

// --- Pages ----------------------------------------------------------------------------------

Vec2 Level::index2pos(int index) const {
    const float w = engine::Director::getInstance()->getVisibleSize().width;
    const float h = _pageView ? _pageView->getContentSize().height
                              : engine::Director::getInstance()->getVisibleSize().height * kPageHeightShare;
    // Place within the page, five to a row. For w 1280, h 400 and a = 7, c is 2 and r is 1, which
    // gives x = 1100 * 0.5 + 90 = 640 and y = 400 * 0.25 = 100. Row 0 lies at 0.75 h; a third row
    // would fall at -0.25 h, outside the page, so kPerPage must not exceed ten.
    const int a = index % kPerPage;
    const int c = a % 5;
    const int r = a / 5;
    return {(w - 180.0f) * (static_cast<float>(c) / 5.0f + 0.1f) + 90.0f,
            h * ((1.0f - static_cast<float>(r)) * 0.5f + 0.25f)};
}

// Builds the button of level i, counted from 0. Levels up to unlockedLevel can be clicked and show
// their number, and the one equal to it gets a picture of its own; those above it are disabled.
// Returns null when the button cannot be made, and createPage then leaves a gap.
engine::Button* Level::createBtn(int i) {
    const LevelSaveData& progress = Config::levelSaveData;
    const int unlocked = progress.unlockedLevel;
    engine::Button* button =
        engine::Button::create(i == unlocked ? "level_btn_back_current.png" : "level_btn_back.png", "",
                               "level_btn_back_lock.png", engine::TextureResType::PLIST);
    if (!button) return nullptr;
    // The level list can be longer than the saved arrays, so the index is checked before reading.
    // A stored value outside 0 to 3 is clamped.
    const int stars = i < LevelSaveData::MAX_LEVELS ? std::clamp(progress.stars[i], 0, 3) : 0;
    if (i <= unlocked) {
        button->setTitleText("");
        if (auto* number = engine::TextBMFont::create(std::to_string(i + 1), "pic/fnt/arial.fnt")) {
            number->setAnchorPoint(Vec2(0.5f, 0.5f));
            number->setPosition(Vec2(76.0f, 100.0f));
            button->addChild(number);
        }
        if (i < LevelSaveData::MAX_LEVELS && progress.newMark[i]) {
            if (engine::Sprite* mark = engine::Sprite::createWithSpriteFrameName("new.png")) {
                mark->setAnchorPoint(Vec2(0.5f, 0.5f));
                mark->setPosition(Vec2(44.0f, 148.0f));
                mark->setTag(kNewMarkTag);
                // Pulses for as long as the mark exists: one second up to 1.3, one second back to
                // 1.
                mark->runAction(engine::RepeatForever::create(engine::Sequence::create(
                    engine::ScaleTo::create(1.0f, 1.3f), engine::ScaleTo::create(1.0f, 1.0f))));
                button->addChild(mark);
            }
        }
    } else {
        button->setEnabled(false);
        button->setBright(false);
    }
    for (int k = 0; k < 3; ++k) {
        // Two stars earned give two normal pictures and a gray one. They stand at x 44, 76 and
        // 108, centred under the number at 76.
        engine::Sprite* star = engine::Sprite::createWithSpriteFrameName(k < stars ? "little_star_normal.png"
                                                                                   : "little_star_gray.png");
        if (!star) continue;
        star->setAnchorPoint(Vec2(0.5f, 0.5f));
        star->setPosition(Vec2(44.0f + 32.0f * static_cast<float>(k), 49.0f));
        button->addChild(star);
    }
    button->setTag(i + kTagBase);
    char name[16];
    // The name counts from 0 while the label counts from 1: level "1" is btn_00.
    std::snprintf(name, sizeof name, "btn_%02d", i);
    button->setName(name);
    button->setPosition(index2pos(i));
    button->addClickEventListener([this](engine::Ref* sender) { btnLevelCallback(sender); });
    return button;
}

engine::Node* Level::createPage(int p) {
    engine::Layout* page = engine::Layout::create();
    char name[16];
    std::snprintf(name, sizeof name, "page_%02d", p);
    page->setName(name);
    // The last page may be short: with ten to a page and 23 levels, page 2 would hold indices 20
    // to 22.
    for (int i = p * kPerPage; i < std::min(p * kPerPage + kPerPage, _levelCount); ++i)
        if (engine::Button* button = createBtn(i)) page->addChild(button);
    return page;
}

void Level::initPages() {
    const engine::Size visible = engine::Director::getInstance()->getVisibleSize();
    _pageView = engine::PageView::create();
    _pageView->setName("page_view");
    _pageView->setAnchorPoint(Vec2(0.5f, 0.5f));
    _pageView->setPosition(Vec2(visible.width / 2.0f, kPageViewY));
    // Set before the pages are made, because index2pos reads this height to place the buttons.
    _pageView->setContentSize(engine::Size(visible.width, visible.height * kPageHeightShare));
    _pageView->addEventListener([this](engine::Ref*, engine::PageView::EventType) { pvLevelCallback(); });
    _root->addChild(_pageView);
    for (int p = 0; p < getPageCount(); ++p)
        if (auto* page = dynamic_cast<engine::Widget*>(createPage(p))) _pageView->addPage(page);
    const int current =
        _levelCount > 0 ? std::clamp(Config::levelSaveData.currentLevel, 0, _levelCount - 1) : 0;
    _pageView->setCurrentPageIndex(current / kPerPage);
    // Fills the counter and sets the arrow buttons for the opening page.
    pvLevelCallback();
}

// --- Background -----------------------------------------------------------------------------

std::string Level::blurFilePath() {
    return engine::FileUtils::getInstance().getWritablePath() + kBlurFile;
}

// Starts the timer that deepens the blur. Each tick adds kBlurStep and renders the background
// again; the tick that reaches kBlurEnd stops the timer and passes useCache, so only that one
// reads or writes the file.
void Level::initBackground() {
    _blurRadius = kBlurStart;
    schedule(
        [this](float) {
            _blurRadius += kBlurStep;
            if (_blurRadius < kBlurEnd) {
                createBlurBack(_blurRadius, false);
            } else {
                unschedule(kBlurKey);
                createBlurBack(_blurRadius, true);
            }
        },
        kBlurInterval, engine::Scheduler::kRepeatForever, kBlurInterval, kBlurKey);
}

// Puts the saved picture on the blur sprite. It returns false, leaving the sprite as it was, when
// there is no sprite, no file or no readable picture.
bool Level::showBlurFile() {
    if (!_blurBack) return false;
    const std::string path = blurFilePath();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    engine::TextureCache& cache = engine::TextureCache::getInstance();
    // The cache would hand back an older picture under the same name.
    cache.removeTextureForKey(path);
    engine::Texture2D* texture = cache.addImage(path);
    if (!texture) return false;  // keep the picture shown now
    texture->setAntiAliasTexParameters();
    _blurBack->setTexture(texture);
    // The file's picture is upright and its colour is not premultiplied, so the flip and blend set
    // for the render texture have to change with it.
    _blurBack->setFlippedY(false);
    _blurBack->setBlendFunc(engine::BlendFunc::ALPHA_NON_PREMULTIPLIED);
    return true;
}

// Blurs the background in two passes, across and then down, at an eighth of its size: 1280 x 720
// is worked on at 160 x 90. The passes run one after the other because the second samples the
// first one's finished texture.
void Level::createBlurBack(float radius, bool useCache) {
    if (!_background || !_background->getTexture()) return;
    // A file from an earlier visit spares both the rendering and the writing, so an existing
    // readable file is not replaced.
    if (useCache && _blurBack && showBlurFile()) return;

    const engine::Size size = _background->getContentSize();
    const int sw = std::max(1, static_cast<int>(size.width / 8.0f));
    const int sh = std::max(1, static_cast<int>(size.height / 8.0f));
    engine::ShaderProgram* program =
        Config::cachedProgram(engine::EffectShaders::kBlurPlus, Config::blur_plus_fsh);
    // Made on the first step and reused by the later ones; retained here so they last from one
    // tick to the next.
    if (!_passAcross) retainInto(_passAcross, engine::RenderTexture::create(sw, sh));
    if (!_passDown) retainInto(_passDown, engine::RenderTexture::create(sw, sh));
    if (!program || !_passAcross || !_passDown) return;

    engine::Sprite* source = engine::Sprite::createWithTexture(_background->getTexture());
    source->setAnchorPoint(Vec2(0, 0));
    source->setPosition(Vec2(0, 0));
    // Has to match the division by 8 above, or the picture would not fill the render texture.
    source->setScale(0.125f);
    engine::ProgramState* across = engine::ProgramState::create(program);
    across->setUniformVec2("resolution", static_cast<float>(sw), static_cast<float>(sh));
    across->setUniformVec2("direction", 1.0f, 0.0f);
    across->setUniformFloat("radius", radius);
    across->setUniformFloat("isDark", 0.0f);
    source->setProgramState(across);
    _passAcross->beginWithClear(0, 0, 0, 0);
    _passAcross->renderNode(source);
    _passAcross->end();

    engine::Sprite* second = engine::Sprite::createWithTexture(_passAcross->getTexture());
    second->setAnchorPoint(Vec2(0, 0));
    second->setPosition(Vec2(0, 0));
    // The first pass left its picture bottom-up, so it is flipped before being blurred again.
    second->setFlippedY(true);
    second->setBlendFunc(engine::BlendFunc::ALPHA_PREMULTIPLIED);
    engine::ProgramState* down = engine::ProgramState::create(program);
    down->setUniformVec2("resolution", static_cast<float>(sw), static_cast<float>(sh));
    down->setUniformVec2("direction", 0.0f, 1.0f);
    down->setUniformFloat("radius", radius);
    down->setUniformFloat("isDark", 0.0f);
    second->setProgramState(down);
    _passDown->beginWithClear(0, 0, 0, 0);
    _passDown->renderNode(second);
    _passDown->end();

    if (_blurBack) {
        _blurBack->setTexture(_passDown->getTexture());
        _blurBack->setFlippedY(true);
        _blurBack->setBlendFunc(engine::BlendFunc::ALPHA_PREMULTIPLIED);
    } else {
        _blurBack = engine::Sprite::createWithTexture(_passDown->getTexture());
        _blurBack->setAnchorPoint(Vec2(0.5f, 0.5f));
        _blurBack->setPosition(_background->getPosition());
        // A factor of 8 would undo the reduction; 8.1 makes the picture slightly larger than the
        // background, 1296 against 1280 wide, so no edge shows.
        _blurBack->setScale(_background->getScale() * 8.1f);
        // The render texture is stored bottom-up and holds premultiplied colour.
        _blurBack->setFlippedY(true);
        _blurBack->setBlendFunc(engine::BlendFunc::ALPHA_PREMULTIPLIED);
        // Above the background at -2 and below the children at the default order of 0.
        _root->addChild(_blurBack, -1);
    }
    if (engine::Texture2D* texture = _blurBack->getTexture()) texture->setAntiAliasTexParameters();
    if (useCache) scheduleOnce([this](float) { writeBlurFile(); }, 0.0f, kSavePngKey);
}

void Level::writeBlurFile() {
    if (!_passDown) return;
    // Assigning to a std::thread that is still joinable ends the program, so an earlier writer is
    // waited for first.
    joinBlurWriter();
    // The pixels are read here, on the thread of the graphics context; the worker only encodes
    // and writes. Headless there are no pixels: a blank picture of the same size keeps the flow.
    engine::Image image;
    if (!_passDown->newImage(image)) {
        engine::Texture2D* texture = _passDown->getTexture();
        image.initBlank(texture ? texture->getPixelsWide() : 1, texture ? texture->getPixelsHigh() : 1);
    }
    const std::string path = blurFilePath();
    // Both flags are reset before the thread starts; done later, this could wipe out the worker's
    // result.
    _blurWritten = false;
    _blurWriterDone = false;
    // The path and the pixels are moved or copied into the worker. What it shares with this object
    // is the two flags, which the destructor keeps alive by joining.
    _blurWriter = std::thread([this, path, picture = std::move(image)]() {
        // Written whole under another name first: a reader never sees half a picture.
        const std::string temporary = path + ".tmp";
        std::string error;
        bool ok = picture.saveToPng(temporary, &error);
        std::error_code ec;
        // The error_code form reports a failure instead of throwing; an exception leaving the
        // thread would end the program.
        if (ok) std::filesystem::rename(temporary, path, ec);
        if (ok && ec) {
            ok = false;
            error = ec.message();
        }
        if (!ok) {
            std::filesystem::remove(temporary, ec);
            std::fprintf(stderr, "level selection: cannot write %s: %s\n", path.c_str(), error.c_str());
        }
        _blurWritten = ok;
        // Set last, so whoever sees it finds the result already stored.
        _blurWriterDone = true;
    });
    // Looks again after a delay instead of joining at once, which would hold up the main thread
    // during the encoding.
    scheduleOnce([this](float) { readBlurFile(kBlurReadAttempts); }, kBlurReadDelay, kChangeBlurKey);
}

void Level::readBlurFile(int attemptsLeft) {
    // Only a finished, successful write is read. A writer still at work leaves the render
    // texture's picture (the same picture) and is looked at again a little later.
    if (!_blurWriterDone) {
        // With 3 attempts left the flag is looked at up to four times, counting this one. After
        // that the rendered picture stays, and the thread is joined by the destructor or the next
        // write.
        if (attemptsLeft > 0)
            scheduleOnce([this, attemptsLeft](float) { readBlurFile(attemptsLeft - 1); }, kBlurReadDelay,
                         kChangeBlurKey);
        return;
    }
    joinBlurWriter();
    if (_blurWritten) showBlurFile();
}

void Level::joinBlurWriter() {
    // A thread never started or already joined is not joinable, so this may be called any number
    // of times.
    if (_blurWriter.joinable()) _blurWriter.join();
}
