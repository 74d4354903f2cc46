/*
 * Runs a dialog layer: a box that slides in and out over a dimmed or blurred background, with room
 * kept for a native advertisement. A dialog is built closed, gets its content through loadBox()
 * and setBox(), and then moves between open() and close(), with _closed guarding against repeated
 * calls. The blur is redrawn step by step by a timer under kBlurFadeKey, which fade-in and
 * fade-out share. After the last fade-in step the picture goes to a file on a worker thread and is
 * read back on the main thread, and joinBlurWriter() separates the two.
 */
#include "game/dialogs/MsgBox.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListenerTouchOneByOne.h"
#include "engine/core/FileUtils.h"
#include "engine/core/Scheduler.h"
#include "engine/core/Touch.h"
#include "engine/render/EffectShaders.h"
#include "engine/render/Image.h"
#include "engine/render/ProgramCache.h"
#include "engine/render/ProgramState.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/ShaderProgram.h"
#include "engine/render/Sprite.h"
#include "engine/render/StandardShaders.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/ui/Layout.h"
#include "engine/ui/SceneReader.h"
#include "game/config/Config.h"
#include "game/services/Callbacks.h"
#include "game/services/Tool.h"
#include "game/ui/EventLog.h"

using engine::Size;
using engine::Vec2;

// Holds every living dialog, open or closed: the constructor adds it and the destructor takes it
// out.
std::set<MsgBox*> MsgBox::openedMsgBox;

namespace {

constexpr int kLayerZ = 8888;
constexpr int kBoxZ = 100;
constexpr float kSlideTime = 0.2f;
constexpr float kSettleTime = 0.05f;
// The opening slide runs this far past the centre and then settles back, so it lasts 0.2 + 0.05 =
// 0.25 seconds.
constexpr float kOvershoot = 40.0f;
constexpr float kBlurStep = 0.032f;
constexpr float kBlurRead = 0.1f;

}  // namespace

// --- Registry ------------------------------------------------------------------------------

void MsgBox::closeAllAtOnce() {
    // close() runs callbacks that may destroy dialogs: work on a copy and check each is alive.
    const std::vector<MsgBox*> all(openedMsgBox.begin(), openedMsgBox.end());
    for (MsgBox* box : all) {
        if (!openedMsgBox.count(box) || box->isClosed()) continue;
        // Keeps the dialog alive through its own close(), since `animated` still has to be put
        // back afterwards. With `animated` off the box is hidden at once instead of sliding out.
        box->retain();
        const bool wasAnimated = box->animated;
        box->animated = false;
        box->close();
        box->animated = wasAnimated;
        box->release();
    }
}

MsgBox::MsgBox() {
    // The smallest slot no living dialog uses.
    std::set<int> used;
    // The slot becomes part of the blur picture's file name, so two living dialogs do not write to
    // the same file. With slots 0 and 1 taken, the next dialog gets 2.
    for (MsgBox* box : openedMsgBox) used.insert(box->_blurSlot);
    while (used.count(_blurSlot)) ++_blurSlot;
    openedMsgBox.insert(this);
}

MsgBox::~MsgBox() {
    // Must come first: the worker writes to _blurWritten in this object, and destroying a
    // std::thread that is still joinable ends the program.
    joinBlurWriter();
    openedMsgBox.erase(this);
    _snapshot.reset();
    _passAcross.reset();
    _passDown.reset();
    _acrossSprite.reset();
    _downSprite.reset();
    _acrossState.reset();
    _downState.reset();
}

MsgBox* MsgBox::create() {
    MsgBox* box = new MsgBox();
    return keepIfInitialised(box, box->init());
}

// Sets the defaults, so a derived dialog has to make its own choices, such as `type`, after
// calling this. The content size set here is what setBox() later centres and scales the box
// against.
bool MsgBox::init() {
    if (!Layer::init()) return false;
    _blurSrc = nullptr;
    _box = nullptr;
    _boxCenter = Vec2(0, 0);
    _closed = true;
    onOpen = nullptr;
    onClose = nullptr;
    closeOnOutsideTouch = true;
    animated = true;
    useBlur = false;
    darkness = 0.4f;
    type = TYPE_PLAIN;
    nativeAdsEnabled = true;
    setContentSize(engine::Director::getInstance()->getVisibleSize());
    setAnchorPoint(Vec2(0, 0));
    setPosition(Vec2(0, 0));
    setLocalZOrder(kLayerZ);
    return true;
}

void MsgBox::onEnter() {
    Layer::onEnter();
    if (_box) {
        Config::addTouchEvent(_box);
        Config::delayEnableBtn(_box);
    }
}

void MsgBox::onExit() {
    // Reached when the dialog leaves the scene while still open. The closing is logged and the
    // advertisement withdrawn, but onClose does not run. After a normal close() the flag is
    // already set, so nothing is logged twice.
    if (!_closed) {
        _closed = true;
        EventLog::emit("dialog_close", {{"kind", kindName(type)}});
        closeNativeAds();
    }
    Layer::onExit();
}

// --- Box -----------------------------------------------------------------------------------

engine::Node* MsgBox::loadBox(const std::string& file) {
    _boxFile = file;
    _boxPath = engine::FileUtils::getInstance().fullPathForFilename(file);
    engine::Node* node = engine::SceneReader::createNodeWithFile(file);
    if (!node) {
        std::fprintf(stderr, "dialog: cannot load %s; the dialog shows an empty box\n", file.c_str());
        // An empty node stands in for the missing layout, so the dialog can still be opened and
        // closed.
        node = engine::Node::create();
    }
    return node;
}

void MsgBox::reportMissing(const std::string& name) const {
    // Once per actual file: another file found under the same name (other resources) is new.
    static std::set<std::string> reported;
    // The set is shared by all dialogs of the process, so a second dialog made from the same file
    // does not repeat the message for the same child.
    const std::string key = (_boxPath.empty() ? _boxFile : _boxPath) + ":" + name;
    if (reported.insert(key).second)
        std::fprintf(stderr, "dialog: %s has no usable child \"%s\"; going on without it\n",
                     _boxFile.empty() ? "(box)" : _boxFile.c_str(), name.c_str());
}

// Replaces the box, or just removes it when node is null. The new one stays hidden until open().
// _boxSize keeps the unscaled size, from which applyPosAndSizeForNativeAds() works out its scale.
void MsgBox::setBox(engine::Node* node) {
    if (_box) {
        _box->stopAllActions();
        removeChild(_box, true);
        _box = nullptr;
    }
    if (!node) return;
    const Size size = getContentSize();
    _boxCenter = Vec2(size.width / 2, size.height / 2);
    node->setAnchorPoint(Vec2(0.5f, 0.5f));
    node->setLocalZOrder(kBoxZ);
    node->setPosition(_boxCenter);
    node->setVisible(false);
    _boxSize = node->getContentSize();
    _box = node;
    addChild(node, kBoxZ);
    scaleBox();
}

void MsgBox::scaleBox() {
    if (!_box) return;
    // Shrinks a box that would not fit with 20 units to spare and leaves others alone. On a layer
    // 720 high, a box of 780 gets 720 / 800 = 0.9, while one of 600 gives about 1.16 and is not
    // enlarged.
    const float s = getContentSize().height / (_box->getContentSize().height + 20.0f);
    if (s < 1.0f) _box->setScale(s);
}

// --- Opening and closing ---------------------------------------------------------------------

const char* MsgBox::kindName(Type type) {
    switch (type) {
        case TYPE_PLAIN:
            return "plain";
        case TYPE_SETTINGS:
            return "settings";
        case TYPE_EXIT_QUIT:
            return "exit_quit";
        case TYPE_EXIT_RETURN:
            return "exit_return";
        case TYPE_EXIT_ESCAPE:
            return "exit_escape";
        case TYPE_DISCONNECT:
            return "disconnect";
        case TYPE_INTRO:
            return "intro";
        case TYPE_PLAYER_INFO:
            return "player_info";
        case TYPE_TUTORIAL:
            return "tutorial";
        case TYPE_OPTION:
            return "option";
        case TYPE_RULE_SINGLE:
            return "rule_single";
        case TYPE_RULE_ONLINE:
            return "rule_online";
        case TYPE_RESULT:
            return "result";
        case TYPE_RESULT_ONLINE:
            return "result_online";
    }
    // Reached for a value without a case above; a new type needs its own case to be told apart in
    // the event log.
    return "unknown";
}

void MsgBox::open() {
    if (!_closed) return;
    // Set before any callback runs, so an open() called from onOpen returns at once.
    _closed = false;
    EventLog::emit("dialog_open", {{"kind", kindName(type)}});
    // Has to come before the slide, because it may move _boxCenter and change the box's scale, and
    // both are used below.
    showNativeAds();
    if (onOpen) {
        Callback callback = onOpen;  // a copy: the callback may replace onOpen
        callback();
    }
    if (_box) {
        _box->setVisible(true);
        _box->stopAllActions();
        if (animated) {
            const float h = _box->getContentSize().height * _box->getScaleY();
            // Puts the box just below the screen: 600 high at scale 0.9 is 540, so the centre
            // starts at -270 and the top edge at 0.
            _box->setPosition(Vec2(_boxCenter.x, -h / 2));
            _box->runAction(
                engine::Sequence::create(engine::MoveTo::create(kSlideTime, _boxCenter + Vec2(0, kOvershoot)),
                                         engine::MoveTo::create(kSettleTime, _boxCenter)));
        } else {
            _box->setPosition(_boxCenter);
        }
    }
    showBack();
    // On a second opening the background and its listener already exist, and close() left the
    // listener disabled.
    if (_touchListener) _touchListener->setEnabled(true);
}

void MsgBox::close() {
    if (_closed) return;
    _closed = true;
    EventLog::emit("dialog_close", {{"kind", kindName(type)}});
    closeNativeAds();
    hideBack();
    // Must match the test in hideBack() that starts the fade-out. When it holds, the last fade
    // step runs onClose; otherwise it runs here. If the two tests differed, onClose could run
    // twice or not at all.
    const bool blurred = useBlur && _blurSprite && ownBack;
    if (!blurred) {
        if (_blurSprite) _blurSprite->setVisible(false);
        runOnClose();
    }
    if (_touchListener) _touchListener->setEnabled(false);
    if (_box) {
        _box->stopAllActions();
        if (animated) {
            const float h = _box->getContentSize().height * _box->getScaleY();
            // Slides back below the bottom edge and hides the box only once it has arrived there.
            _box->runAction(engine::Sequence::create(
                engine::MoveTo::create(kSlideTime, Vec2(_boxCenter.x, -h / 2)), engine::Hide::create()));
        } else {
            _box->setVisible(false);
        }
    }
}

void MsgBox::runOnClose() {
    if (!onClose) return;
    // A copy, so the callback may replace onClose while it runs.
    Callback callback = onClose;
    retain();  // the callback may remove the dialog from its parent
    callback();
    release();
}

// --- Background ------------------------------------------------------------------------------

engine::Node* MsgBox::getDimLayer() const {
    return _dimLayer;
}

void MsgBox::ensureDimLayer() {
    // Built on first need and then kept; later openings only change its opacity and visibility.
    if (_dimLayer) return;
    _dimLayer = engine::Layout::create();
    _dimLayer->setContentSize(getContentSize());
    _dimLayer->setAnchorPoint(Vec2(0, 0));
    _dimLayer->setPosition(Vec2(0, 0));
    _dimLayer->setBackGroundColorType(engine::Layout::BackGroundColorType::SOLID);
    _dimLayer->setBackGroundColor(engine::Color3B(0, 0, 0));
    _dimLayer->setBackGroundColorOpacity(192);
    backBindEvent(_dimLayer);
    _dimLayer->setVisible(false);
    // Order -2 puts it beneath the blurred picture at -1 and the box at 100.
    addChild(_dimLayer, -2);
}

void MsgBox::showBack() {
    if (!ownBack || !useBlur || !_blurSrc) {
        ensureDimLayer();
        // With opacity 0 the layer draws nothing but is still shown, because it carries the
        // listener that swallows touches.
        _dimLayer->setBackGroundColorOpacity(ownBack ? 192 : 0);
        _dimLayer->setVisible(true);
        return;
    }
    if (isScheduled(kBlurFadeKey)) {
        // Reopened while fading: go on from the current radius with the same snapshot.
        unschedule(kBlurFadeKey);
    } else {
        // A fresh opening starts from a slight blur and takes a new snapshot of _blurSrc, since
        // the scene may have changed since the last one.
        _blurRadius = 1.0f;
        createBlurBack(_blurRadius, true, false);
    }
    startBlurFadeIn();
}

void MsgBox::startBlurFadeIn() {
    // Starting from 1.0 the radius goes 1.8, 2.6, 3.4, 4.2, 5.0, 5.8, 6.6. The seventh step passes
    // 6.0, stops the timer and asks for the picture to be saved, after about 0.22 seconds.
    schedule(
        [this](float) {
            _blurRadius += 0.8f;
            if (_blurRadius >= 6.0f) {
                unschedule(kBlurFadeKey);
                createBlurBack(_blurRadius, false, true);
            } else {
                createBlurBack(_blurRadius, false, false);
            }
        },
        kBlurStep, engine::Scheduler::kRepeatForever, kBlurStep, kBlurFadeKey);
}

void MsgBox::hideBack() {
    if (_dimLayer) _dimLayer->setVisible(false);
    if (!useBlur || !_blurSprite || !ownBack) return;
    // A fade-in still under way is stopped and the fade-out goes on from the radius it had
    // reached, so the blur does not jump.
    if (isScheduled(kBlurFadeKey))
        unschedule(kBlurFadeKey);
    else
        _blurRadius = 7.0f;
    startBlurFadeOut();
}

void MsgBox::startBlurFadeOut() {
    // From 7.0 the radius falls to 6.2, 5.4, 4.6, 3.8, 3.0, 2.2 and 1.4, where the timer stops.
    // The background is hidden before onClose runs, so the callback finds the closing finished.
    schedule(
        [this](float) {
            _blurRadius -= 0.8f;
            createBlurBack(_blurRadius, false, false);
            if (_blurRadius <= 2.0f) {
                unschedule(kBlurFadeKey);
                if (_blurSprite) _blurSprite->setVisible(false);
                runOnClose();
            }
        },
        kBlurStep, engine::Scheduler::kRepeatForever, kBlurStep, kBlurFadeKey);
}

// Draws the blurred background for one radius in two passes, across and then down. `recapture`
// takes a new picture of _blurSrc instead of reusing the last one, and `final` also starts the
// file step. The render targets, states and sprites are kept between calls, so a fade step mostly
// just draws.
void MsgBox::createBlurBack(float radius, bool recapture, bool final) {
    if (!_blurSrc) return;
    const Size size = getContentSize();
    const int w = std::max(1, static_cast<int>(size.width));
    const int h = std::max(1, static_cast<int>(size.height));
    // The blur works on an eighth of the size: 1280 by 720 becomes 160 by 90. The lower limit of 1
    // keeps a tiny layer from asking for an empty texture.
    const int sw = std::max(1, w / 8);
    const int sh = std::max(1, h / 8);

    if (recapture || !_snapshot) {
        _snapshot = engine::RenderTexture::create(w, h);
        if (!_snapshot) return;
        _snapshot->beginWithClear(0, 0, 0, 1);
        _snapshot->renderNode(_blurSrc);
        _snapshot->end();
        // The old sprite still shows the previous snapshot's texture, so it is dropped here and
        // built again below.
        _acrossSprite.reset();
    }
    engine::ShaderProgram* program = Config::cachedProgram(engine::EffectShaders::kBlur, Config::blur_fsh);
    if (!_passAcross) _passAcross = engine::RenderTexture::create(sw, sh);
    if (!_passDown) _passDown = engine::RenderTexture::create(sw, sh);
    if (!_passAcross || !_passDown) return;
    // Each pass has a state of its own because the two differ in their `direction` value.
    if (!_acrossState) _acrossState = engine::ProgramState::create(program);
    if (!_downState) _downState = engine::ProgramState::create(program);

    // First pass: the snapshot an eighth of its size, blurred across.
    if (!_acrossSprite) {
        _acrossSprite = engine::Sprite::createWithTexture(_snapshot->getTexture());
        _acrossSprite->setFlippedY(true);
        _acrossSprite->setAnchorPoint(Vec2(0, 0));
        _acrossSprite->setPosition(Vec2(0, 0));
        // Has to agree with the division by 8 that gives sw and sh, or the snapshot would not fill
        // the small target.
        _acrossSprite->setScale(0.125f);
        _acrossSprite->setBlendFunc(engine::BlendFunc::ALPHA_PREMULTIPLIED);
        _acrossSprite->setProgramState(_acrossState.get());
    }
    for (engine::ProgramState* state : {_acrossState.get(), _downState.get()}) {
        state->setUniformVec2("resolution", static_cast<float>(sw), static_cast<float>(sh));
        state->setUniformFloat("radius", radius);
        state->setUniformFloat("darkness", darkness);
    }
    _acrossState->setUniformVec2("direction", 1.0f, 0.0f);
    _downState->setUniformVec2("direction", 0.0f, 1.0f);
    // This pass must be complete before the next begins, because its texture is the input of the
    // second one.
    _passAcross->beginWithClear(0, 0, 0, 1);
    _passAcross->renderNode(_acrossSprite.get());
    _passAcross->end();

    // Second pass: blurred down.
    if (!_downSprite) {
        _downSprite = engine::Sprite::createWithTexture(_passAcross->getTexture());
        _downSprite->setFlippedY(true);
        _downSprite->setAnchorPoint(Vec2(0, 0));
        _downSprite->setPosition(Vec2(0, 0));
        _downSprite->setBlendFunc(engine::BlendFunc::ALPHA_PREMULTIPLIED);
        _downSprite->setProgramState(_downState.get());
    }
    _passDown->beginWithClear(0, 0, 0, 1);
    _passDown->renderNode(_downSprite.get());
    _passDown->end();

    if (_blurSprite) {
        // readBlurFile() may have given the sprite the picture from the file, which is upright and
        // blended differently, so the flip and the blend mode are set again along with the
        // texture.
        _blurSprite->setTexture(_passDown->getTexture());
        _blurSprite->setFlippedY(true);
        _blurSprite->setBlendFunc(engine::BlendFunc::ALPHA_PREMULTIPLIED);
        _blurSprite->setVisible(true);
    } else {
        _blurSprite = engine::Sprite::createWithTexture(_passDown->getTexture());
        _blurSprite->setAnchorPoint(Vec2(0.5f, 0.5f));
        _blurSprite->setPosition(Vec2(size.width / 2, size.height / 2));
        _blurSprite->setFlippedY(true);
        const float spriteHeight = _blurSprite->getContentSize().height;
        // Stretches the small picture back over the layer: 720 / 90 gives a scale of 8.
        if (spriteHeight > 0) _blurSprite->setScale(size.height / spriteHeight);
        // The render texture holds premultiplied colour; the file read back later is straight.
        _blurSprite->setBlendFunc(engine::BlendFunc::ALPHA_PREMULTIPLIED);
        backBindEvent(_blurSprite);
        addChild(_blurSprite, -1);
    }
    // Left to the scheduler rather than done within this fade step.
    if (final) scheduleOnce([this](float) { writeBlurFile(); }, 0.0f, kSavePngKey);
}

std::string MsgBox::getBlurFileName() const {
    char name[32];
    // Slot 2 gives "mb_blur_2.png". The fixed parts take 12 characters, so 32 bytes hold any
    // 32-bit slot number.
    std::snprintf(name, sizeof name, "mb_blur_%d.png", _blurSlot);
    return name;
}

void MsgBox::writeBlurFile() {
    if (!_passDown) return;
    // An earlier worker may still be writing the same file, and assigning to a std::thread that is
    // still joinable ends the program.
    joinBlurWriter();
    // The pixels are read here, on the main thread that owns the GL context; the worker only
    // encodes and writes them. Headless there are no pixels: a blank picture of the same size
    // keeps the file flow the same.
    engine::Image image;
    if (!_passDown->newImage(image)) {
        engine::Texture2D* texture = _passDown->getTexture();
        image.initBlank(texture ? texture->getPixelsWide() : 1, texture ? texture->getPixelsHigh() : 1);
    }
    const std::string path = engine::RenderTexture::pathForFile(getBlurFileName());
    // Cleared before the worker starts, so a result from an earlier run cannot be taken for this
    // one.
    _blurWritten = false;
    // The worker owns the pixels and the path, because the locals here are gone when the function
    // returns. It does use `this`, which is why the destructor waits for it.
    _blurWriter = std::thread([this, path, picture = std::move(image)]() {
        std::string error;
        const bool ok = picture.saveToPng(path, &error);
        if (!ok) std::fprintf(stderr, "dialog: cannot write %s: %s\n", path.c_str(), error.c_str());
        _blurWritten = ok;
    });
    // The delay gives the worker time to finish; if it has not, readBlurFile() waits for it.
    scheduleOnce([this](float) { readBlurFile(); }, kBlurRead, kChangeBlurKey);
}

void MsgBox::readBlurFile() {
    // The result flag and the file may be used only after the worker has ended.
    joinBlurWriter();
    if (!_blurWritten || !_blurSprite) return;  // keep showing the render texture's picture
    const std::string path = engine::RenderTexture::pathForFile(getBlurFileName());
    engine::TextureCache& cache = engine::TextureCache::getInstance();
    // The cache would hand back the previous picture under the same name.
    cache.removeTextureForKey(path);
    engine::Texture2D* texture = cache.addImage(path);
    if (!texture) return;
    _blurSprite->setTexture(texture);
    // A picture read from a file is the right way up and not premultiplied.
    _blurSprite->setFlippedY(false);
    _blurSprite->setBlendFunc(engine::BlendFunc::ALPHA_NON_PREMULTIPLIED);
}

void MsgBox::joinBlurWriter() {
    // Does nothing when no worker was started or it was already joined; otherwise the calling
    // thread blocks until the file is done.
    if (_blurWriter.joinable()) _blurWriter.join();
}

// Makes a background node catch the touches that reach it and close the dialog on a tap beside the
// box. The new listener becomes _touchListener, the one that open() and close() switch on and off.
void MsgBox::backBindEvent(engine::Node* node) {
    if (!node) return;
    engine::EventListenerTouchOneByOne* listener = engine::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    // Claiming each touch, together with swallowing, keeps it from what lies beneath; without the
    // claim onTouchEnded would not be called.
    listener->onTouchBegan = [](engine::Touch*, engine::Event*) { return true; };
    listener->onTouchEnded = [this](engine::Touch* touch, engine::Event*) {
        if (!closeOnOutsideTouch || _closed) return;
        // With no visible box, a touch anywhere counts as outside.
        bool outside = !_box || !_box->isVisible();
        if (!outside) {
            // In the box's own space its scale and position are already allowed for, so the touch
            // is compared with the unscaled size. A touch exactly on the edge counts as inside.
            const Vec2 p = _box->convertToNodeSpace(touch->getLocation());
            const Size s = _box->getContentSize();
            outside = p.x < 0 || p.y < 0 || p.x > s.width || p.y > s.height;
        }
        if (outside) close();
    };
    engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener,
                                                                                                  node);
    _touchListener = listener;
    // The background may be built in the middle of open(), so the listener takes over the current
    // state.
    _touchListener->setEnabled(!_closed);
}

void MsgBox::fadeInNode(engine::Node* node) {
    if (!node) return;
    node->setVisible(true);
    // The time follows the opacity still missing, which keeps the speed even: from 0 it takes 1
    // second, from 51 it takes 0.8 and from 255 none.
    const float time = (255 - node->getOpacity()) / 255.0f;
    node->runAction(engine::EaseIn::create(engine::FadeIn::create(time), 0.9f));
}

void MsgBox::fadeOutNode(engine::Node* node, Callback done) {
    // With no node nothing is run, and `done` is not called either.
    if (!node) return;
    const float time = node->getOpacity() / 255.0f;
    // The node is hidden before `done` runs. From opacity 102 the fade takes 0.4 seconds.
    node->runAction(engine::Sequence::create(engine::EaseOut::create(engine::FadeOut::create(time), 0.9f),
                                             engine::Hide::create(), engine::CallFunc::create([done]() {
                                                 if (done) done();
                                             })));
}

// --- Native advertisement --------------------------------------------------------------------

void MsgBox::showNativeAds() {
    if (!nativeAdsEnabled) return;
    int side = 0;
    Vec2 fraction(0, 0);
    // The callback receives pointers to the side and to the advertisement's share of the visible
    // size: 0.25 of a width of 1280 becomes 320. If it leaves the side at 0, the box is simply
    // centred.
    Callbacks::onMsgBoxShowNativeAds(type, &side, &fraction);
    const Size visible = engine::Director::getInstance()->getVisibleSize();
    applyPosAndSizeForNativeAds(side, Size(fraction.x * visible.width, fraction.y * visible.height));
}

void MsgBox::closeNativeAds() {
    if (!nativeAdsEnabled) return;
    Callbacks::onCloseNativeAds();
}

void MsgBox::applyPosAndSizeForNativeAds(int side, const Size& ad) {
    if (!_box) return;
    const Size layer = getContentSize();
    const float W = layer.width, H = layer.height;
    // At least 100 units are kept for the box however large the advertisement is, so the scale
    // worked out below cannot reach zero or turn negative.
    const float fw = std::max(W - ad.width, 100.0f);
    const float fh = std::max(H - ad.height, 100.0f);
    const Size content = _box->getContentSize();
    float e = 1.0f;
    // Sides 1 and 3 leave the free area below or above the advertisement, sides 2 and 4 to the
    // left or right of it. For side 1 on a 1280 by 720 layer with an advertisement 220 high, fh is
    // 500, the box centre is (640, 250), and a box 625 high gets e = 0.8.
    switch (side) {
        case 1:
            _boxCenter = Vec2(W / 2, fh / 2);
            e = fh / _boxSize.height;
            break;
        case 3:
            _boxCenter = Vec2(W / 2, fh / 2 + ad.height);
            e = fh / _boxSize.height;
            break;
        case 2:
            _boxCenter = Vec2(fw / 2, H / 2);
            e = fw / _boxSize.width;
            Tool::showNativeAd(side, static_cast<int>(ad.width), static_cast<int>(content.height),
                               static_cast<int>((fw - _boxSize.width) / 2));
            break;
        case 4:
            _boxCenter = Vec2(ad.width + fw / 2, H / 2);
            e = fw / _boxSize.width;
            break;
        default:
            // Any other side means no space is taken, so the box goes back to the middle and the
            // function ends without asking for an advertisement.
            _boxCenter = Vec2(W / 2, H / 2);
            scaleBox();
            return;
    }
    // The current scale takes part in the minimum, so this step can shrink the box but not enlarge
    // it.
    _box->setScale(std::min({e, 1.0f, _box->getScale()}));
    // Half of what the box leaves of the free area, measured along the side the advertisement
    // takes up: 500 free and a box 400 high give 50.
    const float margin = (side == 1 || side == 3) ? (fh - content.height) / 2 : (fw - content.width) / 2;
    Tool::showNativeAd(side, static_cast<int>(ad.width), static_cast<int>(content.height),
                       static_cast<int>(margin));
}
