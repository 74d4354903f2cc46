/*
 * Builds and runs a billiard table that plays by itself, with a HUD and a control panel beside it.
 * init loads the atlases, builds the nodes and calls kick, which gives the balls random
 * velocities. After that update drives the scene frame by frame: moveBalls applies friction,
 * cushions and pair collisions to the Ball array, updateCue animates the stick and aiming line,
 * and kick runs again once the balls have rested long enough. Positions and velocities stay in
 * table units inside _playArea; the on-screen scale comes from its parent _tableRoot, which
 * refreshBlur borrows briefly to render a small blurred copy.
 */
#include "game/scenes/ShowcaseScene.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/audio/AudioEngine.h"
#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/render/DrawNode.h"
#include "engine/render/EffectShaders.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/ProgramCache.h"
#include "engine/render/ProgramState.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Renderer.h"
#include "engine/render/Scale9Sprite.h"
#include "engine/render/ShaderProgram.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/StandardShaders.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/Button.h"
#include "engine/ui/CheckBox.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextBMFont.h"
#include "game/table/BallSprite2D.h"
#include "game/ui/EventLog.h"

using engine::Vec2;

namespace {

// Table picture and where the playing area sits inside it (pixels of the picture).
constexpr float kTableScale = 0.8f;
// Added on both sides of the playing area, so the root node measures 1068 + 156 = 1224 by 528 +
// 156 = 684 before scaling.
constexpr float kCushionInset = 78.0f;
// In scene coordinates, unlike the inset. The scaled box is 979.2 by 547.2, so it spans x from
// 15.4 to 994.6 and ends before the side panel, which starts at 1030.
const Vec2 kTableCentre(505.0f, 318.0f);
// Ball geometry in table units, and the look of the ball pictures.
constexpr float kBallRadius = 20.076218f;
constexpr float kFriction = 70.0f;       // table units per second², rolling resistance
constexpr float kCushionBounce = 0.78f;  // speed kept off a cushion
constexpr float kRestSpeed = 4.0f;       // slower than this is at rest
constexpr float kRestBeforeKick = 1.2f;  // seconds of rest before the next round
// Blur panel size in pixels.
constexpr int kBlurWidth = 220;
constexpr int kBlurHeight = 124;
constexpr float kBlurRefresh = 10;  // frames between blur refreshes

// A round that looks like play after the break: balls spread over the table.
const Vec2 kStart[ShowcaseScene::kBallCount] = {
    {250, 250}, {700, 300}, {742, 262}, {610, 420}, {880, 200}, {520, 120}, {930, 380}, {790, 120},
    {820, 330}, {150, 440}, {400, 360}, {980, 470}, {330, 90},  {660, 180}, {470, 460}, {960, 90},
};

// The cached program under name, compiled from the standard vertex shader and fragment when
// missing (the game's start-up normally compiles them).
engine::ShaderProgram* programNamed(const char* name, const char* fragment) {
    engine::ProgramCache& cache = engine::ProgramCache::getInstance();
    // A cached program is shared, so a setting made on the result, such as setStatesMergeable in
    // buildBalls, also reaches other users of that name.
    if (engine::ShaderProgram* program = cache.getProgram(name)) return program;
    engine::ShaderProgram* program =
        engine::ShaderProgram::createWithSources(engine::StandardShaders::positionTextureColorVert, fragment);
    cache.addProgram(program, name);
    return program;
}

// Adds node to parent when it exists (a missing picture gives a null node).
template <typename T>
T* addTo(engine::Node* parent, T* node, int z = 0) {
    if (node) parent->addChild(node, z);
    // Null is passed through, so callers can test the result in an if and skip the set-up of a
    // node that was not made.
    return node;
}

float length(const Vec2& v) {
    return std::sqrt(v.x * v.x + v.y * v.y);
}

}  // namespace

ShowcaseScene* ShowcaseScene::create() {
    auto* scene = new ShowcaseScene();
    return keepIfInitialised(scene, scene->init());
}

void ShowcaseScene::show() {
    engine::Director* director = engine::Director::getInstance();
    ShowcaseScene* scene = create();
    // With no running scene there is nothing to replace, so the first scene has to start through
    // runWithScene.
    if (!director->getRunningScene())
        director->runWithScene(scene);
    else
        director->replaceScene(scene);
}

// Defined here rather than in the header because the RefPtr members hold types that the header
// only forward declares; destroying them needs the full definitions included above.
ShowcaseScene::~ShowcaseScene() = default;

// The order matters: the atlases must be loaded before any sprite is made by frame name,
// buildTable creates the _playArea that buildBalls and kick add nodes to, and kick reads the cue
// ball position that buildBalls sets.
bool ShowcaseScene::init() {
    if (!engine::Scene::init()) return false;
    setName("Showcase");
    engine::SpriteFrameCache& frames = engine::SpriteFrameCache::getInstance();
    for (const char* atlas : {"pic/a.plist", "ui/a.plist"})
        if (!frames.isSpriteFramesWithFileLoaded(atlas)) frames.addSpriteFramesWithFile(atlas);

    addTo(this, engine::Sprite::create("pic/game/game_back.png"), -10);
    // Finds the background as the first child, so it has to run before buildTable adds the table
    // root. Otherwise, with the background picture missing, the table root could be taken for it
    // and moved.
    if (Node* back = getChildren().empty() ? nullptr : getChildren().front())
        back->setPosition(640.0f, 360.0f);
    buildTable();
    buildBalls();
    buildHud();
    buildSidePanel();
    scheduleUpdate();
    // Counts as the first round: getKickCount is already 1 when init returns.
    kick();
    return true;
}

void ShowcaseScene::onEnter() {
    engine::Scene::onEnter();
    EventLog::emit("scene", {{"name", "showcase"}});
    engine::AudioEngine::getInstance().playBackgroundMusic("sound/bgm.mp3", true);
}

void ShowcaseScene::onExit() {
    engine::AudioEngine::getInstance().stopBackgroundMusic();
    engine::Scene::onExit();
}

// Nests three levels: the root carries position and scale, the table picture lies in it at z 0,
// and the playing area at z 1 holds whatever moves.
void ShowcaseScene::buildTable() {
    _tableRoot = engine::Node::create();
    _tableRoot->setContentSize(
        engine::Size(kTableWidth + 2 * kCushionInset, kTableHeight + 2 * kCushionInset));
    // The centre anchor lets refreshBlur centre the table in its small target by setting position
    // and scale alone.
    _tableRoot->setAnchorPoint(Vec2(0.5f, 0.5f));
    _tableRoot->setPosition(kTableCentre);
    _tableRoot->setScale(kTableScale);
    addChild(_tableRoot, 0);

    if (engine::Sprite* table = addTo(_tableRoot, engine::Sprite::create("pic/game/game_table1.png"))) {
        table->setAnchorPoint(Vec2(0.0f, 0.0f));
        // The picture may not be exactly the playing area plus cushions: centre it.
        const engine::Size& box = _tableRoot->getContentSize();
        table->setPosition((box.width - table->getContentSize().width) / 2,
                           (box.height - table->getContentSize().height) / 2);
    }

    _playArea = engine::Node::create();
    _playArea->setName("pnl_table");
    _playArea->setContentSize(engine::Size(kTableWidth, kTableHeight));
    // Shifts the origin so that table unit (0, 0) is the inner corner of the cushions; balls, cue
    // and burst can then use table units directly.
    _playArea->setPosition(kCushionInset, kCushionInset);
    _tableRoot->addChild(_playArea, 1);

    _sightLine = addTo(_playArea, engine::DrawNode::create(), 1);
    _cueShadow = addTo(_playArea, engine::Sprite::createWithSpriteFrameName("cue_shadow.png"), 19);
    _cue = addTo(_playArea, engine::Sprite::createWithSpriteFrameName("cue.png"), 20);
    // Anchored at the middle of the left end, so that updateCue can place the tip and the stick
    // turns about it.
    for (engine::Sprite* part : {_cueShadow, _cue})
        if (part) part->setAnchorPoint(Vec2(0.0f, 0.5f));
}

void ShowcaseScene::buildBalls() {
    engine::ShaderProgram* roll =
        programNamed(engine::EffectShaders::kBallRoll, engine::EffectShaders::roll_ball_fsh);
    // The balls' own uniforms may travel with their vertices: sixteen balls in two draw calls.
    roll->setStatesMergeable(true);
    BallSprite2D::Table table;
    table.panel = _playArea;
    for (int number = 0; number < kBallCount; ++number) {
        Ball& ball = _balls[number];
        // Set before the sprite is checked: a ball without a picture still moves and collides,
        // while roll and placeBall skip it.
        ball.position = kStart[number];
        ball.sprite = BallSprite2D::create(number, kBallRadius, ball.position, nullptr, table);
        if (!ball.sprite) continue;
        // Keeps the z order that the sprite already has instead of choosing one here.
        _playArea->addChild(ball.sprite, ball.sprite->getLocalZOrder());
        // Each ball starts turned its own way, so numbers and stripes show at different angles.
        ball.sprite->setRoll(static_cast<float>(_random.randReal(-1.2, 1.2)),
                             static_cast<float>(_random.randReal(-1.2, 1.2)), 0.0f);
        placeBall(ball);
    }
}

engine::Sprite* ShowcaseScene::getBallSprite(int number) const {
    // Indexes the array directly, so number must be from 0 to kBallCount - 1. The result is null
    // for a ball without a picture.
    return _balls[number].sprite;
}

void ShowcaseScene::buildHud() {
    const float top = 672.0f;
    if (engine::Text* title =
            addTo(this, engine::Text::create("Player 1  vs  Robot - Hard", "ui/Arial.ttf", 28), 5)) {
        title->setAnchorPoint(Vec2(0.0f, 0.5f));
        title->setPosition(28.0f, top);
    }
    if (engine::TextBMFont* score = addTo(this, engine::TextBMFont::create("3 : 2", "pic/fnt/score.fnt"), 5))
        score->setPosition(kTableCentre.x, top);
    if (engine::TextBMFont* turn =
            addTo(this, engine::TextBMFont::create("YOUR TURN - EIGHT-BALL", "pic/fnt/arial.fnt"), 5)) {
        turn->setAnchorPoint(Vec2(1.0f, 0.5f));
        // Anchored at its right end, x = 505 + 490 = 995, which lines up with the right edge of
        // the scaled table (505 + 489.6).
        turn->setPosition(kTableCentre.x + 490.0f, top);
    }
}

// Children are placed relative to the panel's lower left corner, so moving the panel moves the
// controls together. The captions are centred on its width.
void ShowcaseScene::buildSidePanel() {
    const float left = 1030.0f, width = 230.0f;
    engine::Node* panel = engine::Node::create();
    panel->setPosition(left, 44.0f);
    panel->setContentSize(engine::Size(width, 548.0f));
    addChild(panel, 4);
    if (engine::Scale9Sprite* frame = addTo(panel, engine::Scale9Sprite::createWithSpriteFrameName(
                                                       "ui_dialog.png", engine::Rect(30, 30, 60, 60)))) {
        frame->setContentSize(engine::Size(width + 20.0f, 560.0f));
        frame->setPosition(width / 2, 274.0f);
    }

    auto caption = [&](const std::string& text, float y) {
        if (engine::Text* label = addTo(panel, engine::Text::create(text, "ui/Arial.ttf", 22), 2))
            label->setPosition(width / 2, y);
    };

    caption("Shot", 520.0f);
    _kickButton =
        addTo(panel,
              engine::Button::create("ui_btn.png", "ui_btn_press.png", "", engine::TextureResType::PLIST), 2);
    if (_kickButton) {
        _kickButton->setPosition(width / 2, 468.0f);
        _kickButton->setTitleText("Break");
        _kickButton->setTitleFontSize(26);
        _kickButton->setPressedActionEnabled(true);
        // The button only starts a round through the same kick that update uses, so a click while
        // balls are still rolling gives them new velocities from where they are.
        _kickButton->addClickEventListener([this](engine::Ref*) {
            engine::AudioEngine::getInstance().playEffect("sound/btn.mp3", false, 1.0f, 0.0f, 1.0f);
            kick();
        });
    }

    caption("Music volume", 400.0f);
    _volume = addTo(panel, engine::Slider::create(), 2);
    if (_volume) {
        _volume->loadBarTexture("ui_slider_bar.png", engine::TextureResType::PLIST);
        _volume->loadProgressBarTexture("ui_slider_progress.png", engine::TextureResType::PLIST);
        _volume->loadSlidBallTextures("ui_slider_ball.png", "ui_slider_ball_press.png", "",
                                      engine::TextureResType::PLIST);
        _volume->setScale9Enabled(true);
        _volume->setCapInsets(engine::Rect(12, 10, 8, 4));
        _volume->setContentSize(engine::Size(190.0f, 24.0f));
        _volume->setPosition(width / 2, 364.0f);
        _volume->setPercent(70);
        _volume->addEventListener([this](engine::Ref*, engine::Slider::EventType type) {
            // Turns the slider's percentage into a fraction, for example 35 into 0.35.
            if (type == engine::Slider::EventType::ON_PERCENTAGE_CHANGED)
                engine::AudioEngine::getInstance().setBackgroundMusicVolume(_volume->getPercent() / 100.0f);
        });
        // The listener was attached after setPercent(70) and so cannot have seen that value. The
        // volume is set here instead, and 0.7 has to stay in step with the 70 above.
        engine::AudioEngine::getInstance().setBackgroundMusicVolume(0.7f);
    }

    _musicBox = addTo(
        panel,
        engine::CheckBox::create("ui_check_back.png", "ui_check_cross.png", engine::TextureResType::PLIST),
        2);
    if (_musicBox) {
        // Matches onEnter, which starts the music; a clear box at the start would contradict what
        // is heard.
        _musicBox->setSelected(true);
        _musicBox->setPosition(52.0f, 300.0f);
        _musicBox->addEventListener([](engine::Ref*, engine::CheckBox::EventType type) {
            engine::AudioEngine& audio = engine::AudioEngine::getInstance();
            if (type == engine::CheckBox::EventType::SELECTED)
                audio.resumeBackgroundMusic();
            else
                audio.pauseBackgroundMusic();
        });
    }
    if (engine::Text* label = addTo(panel, engine::Text::create("Music on", "ui/Arial.ttf", 22), 2)) {
        label->setAnchorPoint(Vec2(0.0f, 0.5f));
        label->setPosition(90.0f, 300.0f);
    }

    caption("Paused table", 236.0f);
    // Centres the picture in the panel: (230 - 220) / 2 = 5 units from the left.
    buildBlurPanel(panel, Vec2((width - kBlurWidth) / 2, 90.0f));
}

// Sets up a chain of three targets: the table goes into _blurSource, _passAcross draws that into
// _blurAcross, and _passDown draws that into _blurDown. Only _blurDown joins the node tree; the
// other targets and both pass sprites have no parent, so RefPtr members keep them alive.
void ShowcaseScene::buildBlurPanel(engine::Node* parent, const Vec2& origin) {
    _blurPanel = engine::Node::create();
    _blurPanel->setPosition(origin);
    _blurPanel->setContentSize(engine::Size(kBlurWidth, kBlurHeight));
    parent->addChild(_blurPanel, 2);

    _blurSource = engine::RenderTexture::create(kBlurWidth, kBlurHeight);
    _blurAcross = engine::RenderTexture::create(kBlurWidth, kBlurHeight);
    _blurDown = engine::RenderTexture::create(kBlurWidth, kBlurHeight);
    // Leaves both passes null when a target could not be made, which is what refreshBlur tests
    // before it draws.
    if (!_blurSource || !_blurAcross || !_blurDown) return;
    _blurPanel->addChild(_blurDown);

    engine::ShaderProgram* blur = programNamed(engine::EffectShaders::kBlur, engine::EffectShaders::blur_fsh);
    auto pass = [&](engine::RenderTexture* from, float dx, float dy) {
        engine::Sprite* sprite = engine::Sprite::createWithTexture(from->getTexture());
        sprite->setAnchorPoint(Vec2(0.0f, 0.0f));
        // The rows of a render target's texture run opposite to those of a loaded picture, so the
        // pass flips it to keep the image upright.
        sprite->setFlippedY(true);
        sprite->setBlendFunc(engine::BlendFunc::ALPHA_PREMULTIPLIED);
        // Each pass needs a state of its own, because both use the same program but differ in the
        // direction uniform: (1, 0) across and (0, 1) down.
        engine::ProgramState* state = engine::ProgramState::create(blur);
        state->setUniformVec2("resolution", static_cast<float>(kBlurWidth), static_cast<float>(kBlurHeight));
        state->setUniformVec2("direction", dx, dy);
        state->setUniformFloat("radius", 6.0f);
        state->setUniformFloat("darkness", 0.6f);
        sprite->setProgramState(state);
        return sprite;
    };
    _passAcross = pass(_blurSource.get(), 1.0f, 0.0f);
    _passDown = pass(_blurAcross.get(), 0.0f, 1.0f);

    if (engine::Text* label = addTo(_blurPanel, engine::Text::create("PAUSED", "ui/Arial.ttf", 34), 3))
        label->setPosition(kBlurWidth / 2.0f, kBlurHeight / 2.0f);
}

// Does not put the balls back: they leave from wherever they are, and only velocities, timers, cue
// and burst start afresh. Both init and the button use it, as does update after a rest.
void ShowcaseScene::kick() {
    ++_kicks;
    _restTime = 0.0f;
    _cueTime = 0.0f;
    for (int number = 0; number < kBallCount; ++number) {
        Ball& ball = _balls[number];
        const float angle = static_cast<float>(_random.randReal(0.0, 6.2831853));
        // The cue ball gets a fixed speed and takes no random number for it, so a kick draws 16
        // angles and 15 speeds. Changing the number or order of draws changes the later rounds
        // too.
        const float speed = number == 0 ? 520.0f : static_cast<float>(_random.randReal(120.0, 380.0));
        ball.velocity = Vec2(std::cos(angle) * speed, std::sin(angle) * speed);
    }
    // Copied now because the ball moves on the next update, while the stick and aiming line must
    // stay where the shot was played.
    _cueStart = _balls[0].position;
    // Dividing by the cue ball's fixed speed yields a vector of length 1; this 520 must match the
    // one in the loop, or the cue offsets and line length would scale wrongly.
    _cueAim = Vec2(_balls[0].velocity.x / 520.0f, _balls[0].velocity.y / 520.0f);

    // A quick second kick can come while the last burst is still on the table. It is detached
    // first, since the assignment below drops the only pointer to it kept here.
    if (_burst) _burst->removeFromParent();
    _burst = engine::ParticleSystem::create("particle/a.plist");
    if (_burst) {
        // Held until it has taken itself off the table (see update).
        _burst->setDuration(0.35f);
        _burst->setPosition(_cueStart);
        _playArea->addChild(_burst.get(), 18);
    }
    // A zero step shows the stick at its starting place right away, without advancing _cueTime.
    updateCue(0.0f);
}

void ShowcaseScene::update(float dt) {
    // Written as a negated test so that NaN is refused along with zero and negative times. Such a
    // call changes nothing, not even the frame count.
    if (!(dt > 0.0f)) return;
    // One fixed step per frame, like the match scene: the frames are capped at 60 per second, and
    // a slow or busy machine then shows the same balls and cue frame by frame (their generator
    // has a fixed seed). A windowed run still does not repeat exactly: the particle bursts are
    // stepped by the scheduler with the real frame time, so their sparks fall differently from
    // run to run whatever the seed (a headless run steps them by its fixed clock instead).
    dt = 1.0f / 60.0f;
    ++_frame;
    _soundCooldown -= dt;
    moveBalls(dt);
    updateCue(dt);
    // A burst without a parent has finished and left the table, so the reference is dropped and
    // getBurst returns null from then on.
    if (_burst && !_burst->getParent()) _burst.reset();

    bool resting = true;
    // The exact comparison with zero works because moveBalls sets slow balls to exactly (0, 0)
    // instead of letting them creep towards it.
    for (const Ball& ball : _balls) resting = resting && length(ball.velocity) == 0.0f;
    // One moving ball is enough to start the count again. With steps of 1/60 second, a rest of 1.2
    // seconds takes about 72 frames.
    _restTime = resting ? _restTime + dt : 0.0f;
    if (_restTime >= kRestBeforeKick) kick();
    // True on frames 1, 11, 21 and so on, so the panel gets a picture on the very first frame and
    // the extra drawing is spread out.
    if (_frame % static_cast<int>(kBlurRefresh) == 1) refreshBlur();
}

// Works in three stages: move the balls and bounce them off the cushions, then resolve the pairs,
// then update the sprites. Pairs are thus tested on positions from the same frame, and the sprites
// include the pushes made by collide.
void ShowcaseScene::moveBalls(float dt) {
    for (Ball& ball : _balls) {
        float speed = length(ball.velocity);
        if (speed == 0.0f) continue;
        // Friction takes 70 / 60 = 1.17 off the speed per frame. A kick at 520 becomes 518.83 and
        // moves the ball 8.65 units, well under its radius.
        const float slowed = speed - kFriction * dt;
        // Stopping here also keeps slowed from going below zero, which would send the ball
        // backwards. A speed of 5 drops to 3.83 and so becomes rest.
        if (slowed <= kRestSpeed) {
            ball.velocity = Vec2(0.0f, 0.0f);
            continue;
        }
        // Scaling both components by the same factor keeps the direction; speed cannot be zero
        // here because of the check above.
        ball.velocity = Vec2(ball.velocity.x * slowed / speed, ball.velocity.y * slowed / speed);
        const Vec2 step(ball.velocity.x * dt, ball.velocity.y * dt);
        ball.position = Vec2(ball.position.x + step.x, ball.position.y + step.y);
        roll(ball, step);

        // Cushions: reflect and lose some speed.
        const float lo = kBallRadius, hiX = kTableWidth - kBallRadius, hiY = kTableHeight - kBallRadius;
        // The limits apply to the centre of the ball, so x runs from 20.08 to 1047.92 and y from
        // 20.08 to 507.92.
        if (ball.position.x < lo || ball.position.x > hiX) {
            // Putting the ball back on the limit prevents a second reflection. The sign is flipped
            // without looking at the direction, and a ball returning at reduced speed could
            // otherwise still be outside on the next frame.
            ball.position.x = std::clamp(ball.position.x, lo, hiX);
            // Both components lose speed: (300, 100) becomes (-234, 78). A ball that reaches two
            // cushions in one frame loses it twice.
            ball.velocity = Vec2(-ball.velocity.x * kCushionBounce, ball.velocity.y * kCushionBounce);
        }
        if (ball.position.y < lo || ball.position.y > hiY) {
            ball.position.y = std::clamp(ball.position.y, lo, hiY);
            ball.velocity = Vec2(ball.velocity.x * kCushionBounce, -ball.velocity.y * kCushionBounce);
        }
    }
    // Starting j at i + 1 visits each of the 120 pairs once; a second visit could push or count a
    // contact again.
    for (int i = 0; i < kBallCount; ++i)
        for (int j = i + 1; j < kBallCount; ++j) collide(_balls[i], _balls[j]);
    for (Ball& ball : _balls) placeBall(ball);
}

// Handles one pair of equal balls without loss of speed. It may change both positions and both
// velocities, so the caller places the sprites afterwards.
void ShowcaseScene::collide(Ball& a, Ball& b) {
    const Vec2 d(b.position.x - a.position.x, b.position.y - a.position.y);
    const float distance = length(d);
    // Coinciding centres give no direction to separate along and would divide by zero below.
    if (distance >= 2.0f * kBallRadius || distance == 0.0f) return;
    const Vec2 n(d.x / distance, d.y / distance);
    // Separate the pair, then exchange the normal parts of their velocities (equal masses).
    const float push = (2.0f * kBallRadius - distance) / 2.0f;
    // Each ball takes half of the overlap: at a distance of 36 the overlap is 4.15, so both move
    // 2.08 and end up just touching.
    a.position = Vec2(a.position.x - n.x * push, a.position.y - n.y * push);
    b.position = Vec2(b.position.x + n.x * push, b.position.y + n.y * push);
    // The closing speed along n, which points from a to b. It is positive while the balls approach
    // each other.
    const float approach = (a.velocity.x - b.velocity.x) * n.x + (a.velocity.y - b.velocity.y) * n.y;
    // Balls already parting keep their velocities; exchanging them again would pull the pair back
    // together.
    if (approach <= 0.0f) return;
    // Only the part along n changes hands. If a moves at (100, 0) towards b at rest with n = (1,
    // 0), a stops and b leaves at (100, 0).
    a.velocity = Vec2(a.velocity.x - approach * n.x, a.velocity.y - approach * n.y);
    b.velocity = Vec2(b.velocity.x + approach * n.x, b.velocity.y + approach * n.y);
    // The cooldown is shared by all pairs, so many contacts in one frame make one sound and the
    // next must wait about five frames. Soft touches stay silent, and loudness grows with impact:
    // a closing speed of 250 gives 0.5.
    if (_soundCooldown <= 0.0f && approach > 40.0f) {
        engine::AudioEngine::getInstance().playEffect("sound/Collide.mp3", false, 1.0f, 0.0f,
                                                      std::min(1.0f, approach / 500.0f));
        _soundCooldown = 0.08f;
    }
}

// Rolling without slipping turns the ball by distance / radius radians, so a step of 8.65 gives
// about 0.43. Only the turn of this step is passed on, not a running total.
void ShowcaseScene::roll(Ball& ball, const Vec2& step) {
    if (!ball.sprite || (step.x == 0.0f && step.y == 0.0f)) return;
    // As a ball on the table turns: about y by the distance along x, about x by that along y.
    ball.sprite->setRoll(BallSprite2D::Quaternion::axisAngle(0, 1, 0, step.x / kBallRadius) *
                         BallSprite2D::Quaternion::axisAngle(1, 0, 0, step.y / kBallRadius));
}

void ShowcaseScene::placeBall(Ball& ball) {
    if (!ball.sprite) return;
    ball.sprite->setBallPosition(ball.position);
    // Shadow and highlight follow, the light comes from above the table.
    ball.sprite->updateLight();
}

// Derives the whole cue picture from _cueTime and the start and aim stored by kick, not from the
// moving cue ball.
void ShowcaseScene::updateCue(float dt) {
    _cueTime += dt;
    // The cue follows through behind the cue ball, then draws back and fades.
    const float follow = std::min(_cueTime, 0.35f) * 180.0f - std::max(0.0f, _cueTime - 0.35f) * 90.0f;
    const float gap = kBallRadius + 6.0f;
    // The tip starts 26.08 units behind the ball's starting point and reaches 63 - 26.08 = 36.92
    // beyond it at the end of the follow-through.
    const Vec2 tip(_cueStart.x - _cueAim.x * (gap - follow), _cueStart.y - _cueAim.y * (gap - follow));
    // The inner minus signs point the stick from its tip back away from the shot; the outer one
    // turns the counter-clockwise angle into a clockwise one, and the factor converts radians to
    // degrees. An aim straight up gives 90, so the stick hangs below its tip.
    const float degrees = -std::atan2(-_cueAim.y, -_cueAim.x) * 57.29578f;
    // Belongs to the aiming line: full for one second, then down to nothing at two seconds, for
    // example 0.5 at 1.5.
    const float fade = std::clamp(1.0f - (_cueTime - 1.0f) / 1.0f, 0.0f, 1.0f);
    // The stick is gone soon after its follow-through: the cue ball has left, and a stick left
    // behind would point at empty cloth.
    const float stickFade = std::clamp(1.0f - (_cueTime - 0.35f) / 0.25f, 0.0f, 1.0f);
    if (_cue) {
        _cue->setPosition(tip);
        _cue->setRotation(degrees);
        // stickFade is clamped to 0 to 1, so the product fits the byte. Halfway through the fade,
        // at 0.475 seconds, it gives 127.
        _cue->setOpacity(static_cast<uint8_t>(255 * stickFade));
        _cue->setVisible(stickFade > 0.0f);
    }
    if (_cueShadow) {
        _cueShadow->setPosition(tip.x + 8.0f, tip.y - 10.0f);
        _cueShadow->setRotation(degrees);
        _cueShadow->setOpacity(static_cast<uint8_t>(140 * stickFade));
        _cueShadow->setVisible(stickFade > 0.0f);
    }
    if (_sightLine) {
        // The aiming line of the shot just played: from the cue ball's start along the kick.
        _sightLine->clear();
        if (fade > 0.0f) {
            const Vec2 end(_cueStart.x + _cueAim.x * 360.0f, _cueStart.y + _cueAim.y * 360.0f);
            _sightLine->setLineWidth(2.0f);
            _sightLine->drawLine(_cueStart, end, engine::Color4F(1.0f, 1.0f, 1.0f, 0.45f * fade));
            // A ring of the ball's own size marks the far end of the line, 360 units from the
            // start.
            _sightLine->drawCircle(end, kBallRadius, 0.0f, 32, false,
                                   engine::Color4F(1.0f, 1.0f, 1.0f, 0.6f * fade));
        }
    }
}

// Only _tableRoot is drawn, so the HUD and side panel stay out of the picture, and the blur panel
// does not draw itself.
void ShowcaseScene::refreshBlur() {
    engine::Renderer* renderer = engine::Renderer::getCurrent();
    if (!renderer || renderer->isHeadless() || !_passAcross || !_passDown) return;
    // Draw the table small into the first target, then blur across and down.
    const Vec2 position = _tableRoot->getPosition();
    const float scale = _tableRoot->getScale();
    _tableRoot->setPosition(kBlurWidth / 2.0f, kBlurHeight / 2.0f);
    // 220 / 1224 is about 0.18, which makes the table 122.9 high and lets it fit the target's 124.
    _tableRoot->setScale(kBlurWidth / _tableRoot->getContentSize().width);
    _blurSource->beginWithClear(0.0f, 0.0f, 0.0f, 1.0f);
    _blurSource->renderNode(_tableRoot);
    _blurSource->end();
    // The same node is shown on screen, so its place and scale must be restored, or the main table
    // would appear at thumbnail size.
    _tableRoot->setPosition(position);
    _tableRoot->setScale(scale);

    // The order of the passes is fixed: _passDown reads the texture of _blurAcross, which has to
    // be filled before it is drawn.
    _blurAcross->beginWithClear(0.0f, 0.0f, 0.0f, 1.0f);
    _blurAcross->renderNode(_passAcross.get());
    _blurAcross->end();
    _blurDown->beginWithClear(0.0f, 0.0f, 0.0f, 1.0f);
    _blurDown->renderNode(_passDown.get());
    _blurDown->end();
}
