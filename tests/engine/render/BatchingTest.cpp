// Headless rendering: the batches a frame forms and the geometry nodes hand over, without GL.
#include <gtest/gtest.h>

#include <vector>

#include "HeadlessSceneTest.h"
#include "RenderTestSupport.h"
#include "engine/core/Node.h"
#include "engine/render/DrawNode.h"
#include "engine/render/EffectShaders.h"
#include "engine/render/GraphicsResource.h"
#include "engine/render/Image.h"
#include "engine/render/MergedProgram.h"
#include "engine/render/ProgramState.h"
#include "engine/render/ProgressTimer.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Renderer.h"
#include "engine/render/Scale9Sprite.h"
#include "engine/render/ShaderProgram.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/StandardShaders.h"
#include "engine/render/Texture2D.h"

using namespace engine;

namespace {

// Every call makes a new texture object, so two textures of equal size still count as different
// and break a run.
Texture2D* texture(int w, int h) {
    Image image;
    image.initBlank(w, h);
    return Texture2D::createWithImage(image, false);
}

// Fixture for tests that build up a scene and look at the draw calls the renderer forms from it.
class Batching : public enginetest::HeadlessSceneTest {
protected:
    // Draws a whole new frame, so the count covers everything in the scene at that moment.
    // getDrawCalls() describes the last frame drawn, so call this first after a change.
    int drawCalls() {
        renderer.drawFrame(scene);
        return renderer.getDrawCallCount();
    }
};

// The scene only grows, so each expected count is the one before plus what the new sprites add. No
// sprite is given a position, so they lie over one another and a later one cannot move forward
// into an earlier run.
TEST_F(Batching, RunsOfTheSameTextureProgramStateAndBlendShareADrawCall) {
    Texture2D* atlas = texture(64, 64);
    Texture2D* other = texture(8, 8);
    for (int i = 0; i < 5; ++i) scene->addChild(Sprite::createWithTexture(atlas, Rect(i * 8.0f, 0, 8, 8)));
    EXPECT_EQ(drawCalls(), 1) << "five regions of one atlas";

    scene->addChild(Sprite::createWithTexture(other));
    scene->addChild(Sprite::createWithTexture(atlas));
    // The runs are five atlas sprites, the other texture, then atlas again.
    EXPECT_EQ(drawCalls(), 3) << "another texture breaks the run and order is kept";

    Sprite* additive = Sprite::createWithTexture(atlas);
    additive->setBlendFunc(BlendFunc::ADDITIVE);
    scene->addChild(additive);
    EXPECT_EQ(drawCalls(), 4) << "blend function";

    // The shared state is one object used by two sprites, which adds a single call: 4 + 1 = 5.
    ShaderProgram* program = ShaderProgram::createWithSources(StandardShaders::positionTextureColorVert,
                                                              StandardShaders::positionTextureColorFrag);
    ProgramState* shared = ProgramState::create(program);
    for (int i = 0; i < 2; ++i) {
        Sprite* s = Sprite::createWithTexture(atlas);
        s->setProgramState(shared);
        scene->addChild(s);
    }
    EXPECT_EQ(drawCalls(), 5) << "one shared state is one run";
    for (int i = 0; i < 2; ++i) {
        Sprite* s = Sprite::createWithTexture(atlas);
        // These two states have the same program and no uniforms set, yet they are separate
        // objects and the program is not marked mergeable, so they add two calls: 5 + 2 = 7.
        s->setProgramState(ProgramState::create(program));
        scene->addChild(s);
    }
    EXPECT_EQ(drawCalls(), 7) << "each own state is its own call";

    Sprite* custom = Sprite::createWithTexture(atlas);
    // Here only the program is set, with no state from the test. That still does not match the run
    // before it, which makes 7 + 1 = 8.
    custom->setProgram(program);
    scene->addChild(custom);
    EXPECT_EQ(drawCalls(), 8) << "program";
}

TEST_F(Batching, InvisibleEmptyAndZOrderedNodes) {
    Texture2D* a = texture(4, 4);
    Texture2D* b = texture(4, 4);
    Sprite* hidden = Sprite::createWithTexture(b);
    hidden->setVisible(false);
    scene->addChild(Sprite::createWithTexture(a));
    scene->addChild(hidden);
    scene->addChild(Sprite::createWithTexture(a));
    scene->addChild(Sprite::create());  // no texture: draws nothing
    EXPECT_EQ(drawCalls(), 1);
    // Two visible sprites with 4 vertices each. The hidden one between them uses another texture
    // but does not split the run.
    EXPECT_EQ(renderer.getDrawCalls()[0].vertexCount, 8);

    // z-order decides the sequence: b drawn between the two a's splits the run.
    scene->addChild(Sprite::createWithTexture(b), -1);
    Sprite* last = Sprite::createWithTexture(a);
    scene->addChild(last, 5);
    Sprite* middle = Sprite::createWithTexture(b);
    scene->addChild(middle, 2);
    // In z-order the textures are b (-1), a and a (0), b (2), a (5), which makes four runs. The
    // sprite at 5 was added before the one at 2, so insertion order alone would give another
    // sequence.
    EXPECT_EQ(drawCalls(), 4);
    EXPECT_EQ(renderer.getDrawCalls()[0].state.texture, b);
    EXPECT_EQ(renderer.getDrawCalls()[3].state.texture, a);
}

TEST_F(Batching, ALaterSpriteJoinsAnEarlierRunOnlyWhenNothingBetweenCoversIt) {
    Texture2D* atlas = texture(16, 16);
    Texture2D* label = texture(16, 16);
    // Sprites are 16 × 16 and centred on their position, so one at (100, 20) covers x 92..108 and
    // y 12..28.
    auto add = [&](Texture2D* t, float x, float y) {
        Sprite* s = Sprite::createWithTexture(t);
        s->setPosition(Vec2(x, y));
        scene->addChild(s);
        return s;
    };
    // atlas, label apart from the next atlas sprite: that one is drawn with the first run.
    add(atlas, 20, 20);
    add(label, 100, 20);
    Sprite* apart = add(atlas, 20, 100);
    ASSERT_EQ(drawCalls(), 2);
    EXPECT_EQ(renderer.getDrawCalls()[0].state.texture, atlas);
    EXPECT_EQ(renderer.getDrawCalls()[0].vertexCount, 8);
    EXPECT_EQ(renderer.getDrawCalls()[1].state.texture, label);

    // Over the label (or touching its edge) it must stay after it.
    for (const Vec2 at : {Vec2(104, 24), Vec2(116.5f, 20)}) {
        apart->setPosition(at);
        ASSERT_EQ(drawCalls(), 3) << at.x;
        EXPECT_EQ(renderer.getDrawCalls()[2].state.texture, atlas);
    }

    // It may pass runs that lie apart on the way back; one over the label run ends it.
    apart->setPosition(Vec2(20, 100));
    add(label, 300, 300);
    add(atlas, 300, 300);  // over the second label: a third run
    add(label, 200, 200);  // apart from everything: joins the first label run
    // The label run now holds three sprites, 3 × 4 = 12 vertices. The atlas sprite at (300, 300)
    // cannot go back past the label beneath it and stays alone in the third call with 4.
    ASSERT_EQ(drawCalls(), 3);
    EXPECT_EQ(renderer.getDrawCalls()[1].vertexCount, 12);
    EXPECT_EQ(renderer.getDrawCalls()[2].vertexCount, 4);
}

TEST_F(Batching, NullRendererDrawsNothingButLayoutHolds) {
    Sprite* sprite = Sprite::createWithTexture(texture(40, 20));
    sprite->setPosition(Vec2(100, 50));
    scene->addChild(sprite);
    // Visiting without a renderer must be possible: positions and sizes are still worked out, and
    // nothing is queued.
    scene->visit(nullptr, AffineTransform::IDENTITY, 0);
    EXPECT_FLOAT_EQ(sprite->getContentSize().width, 40);
    Rect box = sprite->getBoundingBox();
    // The sprite is centred on its position: 100 - 40 / 2 = 80 and 50 - 20 / 2 = 40.
    EXPECT_FLOAT_EQ(box.origin.x, 80);
    EXPECT_FLOAT_EQ(box.origin.y, 40);
    EXPECT_EQ(renderer.getDrawCallCount(), 0);
}

TEST_F(Batching, SpriteQuadPlacesTrimmedRotatedAndFlippedPictures) {
    Texture2D* sheet = texture(64, 32);
    // 8 × 20 picture stored turned on the sheet at (16,0) (20 wide, 8 high there), trimmed from
    // 10 × 22 and moved by (1,-1).
    SpriteFrame* frame = SpriteFrame::create(sheet, Rect(16, 0, 8, 20), true, Vec2(1, -1), Size(10, 22));
    Sprite* sprite = Sprite::createWithSpriteFrame(frame);
    ASSERT_NE(sprite, nullptr);
    EXPECT_FLOAT_EQ(sprite->getContentSize().width, 10);
    EXPECT_FLOAT_EQ(sprite->getContentSize().height, 22);
    Vertex q[4];
    // The corners come in the order bottom-left, bottom-right, top-left, top-right. The checks
    // below rely on these indexes.
    sprite->computeQuad(AffineTransform::IDENTITY, q);
    // Centred in 10 × 22 at (1,1), then moved by (1,-1): x 2..10, y 0..20.
    EXPECT_FLOAT_EQ(q[0].x, 2);
    EXPECT_FLOAT_EQ(q[0].y, 0);
    EXPECT_FLOAT_EQ(q[3].x, 10);
    EXPECT_FLOAT_EQ(q[3].y, 20);
    // Top-left of the picture is the region's top-right on the sheet, bottom-left its top-left.
    EXPECT_FLOAT_EQ(q[2].u, 36.0f / 64);
    EXPECT_FLOAT_EQ(q[2].v, 0);
    EXPECT_FLOAT_EQ(q[0].u, 16.0f / 64);
    EXPECT_FLOAT_EQ(q[0].v, 0);
    EXPECT_FLOAT_EQ(q[3].u, 36.0f / 64);
    EXPECT_FLOAT_EQ(q[3].v, 8.0f / 32);

    sprite->setFlippedX(true);
    sprite->computeQuad(AffineTransform::IDENTITY, q);
    // The mirrored offset is -1 instead of 1, so the centred left edge moves from 1 to 0.
    EXPECT_FLOAT_EQ(q[0].x, 0) << "mirrored offset";
    EXPECT_FLOAT_EQ(q[0].u, 16.0f / 64);
    // The picture is stored turned, so a horizontal flip swaps v and leaves u as it was.
    EXPECT_FLOAT_EQ(q[0].v, 8.0f / 32) << "bottom-left now shows the picture's bottom-right";

    Sprite* plain = Sprite::createWithTexture(sheet, Rect(0, 0, 16, 8));
    plain->setColor(Color3B(10, 20, 30));
    plain->setOpacity(40);
    // The transform doubles and then moves by (100, 50), so the top-right corner (16, 8) lands at
    // 16 × 2 + 100 = 132 and 8 × 2 + 50 = 66.
    plain->computeQuad(AffineTransform(2, 0, 0, 2, 100, 50), q);
    EXPECT_FLOAT_EQ(q[3].x, 132);
    EXPECT_FLOAT_EQ(q[3].y, 66);
    EXPECT_FLOAT_EQ(q[2].v, 0) << "top edge shows the top row";
    EXPECT_FLOAT_EQ(q[0].v, 8.0f / 32);
    // With the sprite's default blending the colour is passed on as set, and the opacity goes only
    // into alpha.
    EXPECT_EQ(q[1].r, 10);
    EXPECT_EQ(q[1].a, 40);
    plain->setBlendFunc(BlendFunc::ALPHA_PREMULTIPLIED);
    plain->computeQuad(AffineTransform::IDENTITY, q);
    // 30 × 40 / 255 is about 4.7, which rounds to 5; cutting the fraction off would give 4.
    EXPECT_EQ(q[1].b, 5) << "premultiplied by opacity";
}

// Outline points are fractions of the picture, from (0, 0) at the bottom left to (1, 1) at the top
// right. Radial is the type in force until the test sets another.
TEST_F(Batching, ProgressTimerRadialAndBarOutlines) {
    ProgressTimer* timer = ProgressTimer::create(Sprite::createWithTexture(texture(10, 10)));
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->computeOutline().empty()) << "0 % shows nothing";
    timer->setPercentage(25);
    auto quarter = timer->computeOutline();
    ASSERT_EQ(quarter.size(), 4u);  // centre, twelve o'clock, top-right corner, three o'clock
    EXPECT_EQ(quarter[1], Vec2(0.5f, 1));
    EXPECT_EQ(quarter[2], Vec2(1, 1));
    EXPECT_NEAR(quarter[3].x, 1, 1e-5);
    EXPECT_NEAR(quarter[3].y, 0.5, 1e-5);
    timer->setReverseDirection(true);
    auto back = timer->computeOutline();
    EXPECT_EQ(back[2], Vec2(0, 1)) << "counter-clockwise meets the top-left corner";
    // Values above 100 are clamped, so the outline cannot go round more than once.
    timer->setPercentage(250);
    EXPECT_FLOAT_EQ(timer->getPercentage(), 100);
    // The seven points are the centre, the start at twelve o'clock, four corners and the end point
    // back at the top.
    EXPECT_EQ(timer->computeOutline().size(), 7u) << "full circle: all four corners";

    timer->setType(ProgressTimer::Type::BAR);
    // The midpoint at x = 0 pins the bar to the left edge, and the change rate (1, 0) lets only
    // its width follow the percentage. At 30 % the top-right corner is at (0.3, 1).
    timer->setMidpoint(Vec2(0, 0.5f));
    timer->setBarChangeRate(Vec2(1, 0));
    timer->setPercentage(30);
    auto bar = timer->computeOutline();
    EXPECT_NEAR(bar[2].x, 0.3, 1e-6);
    EXPECT_FLOAT_EQ(bar[2].y, 1);
    scene->addChild(timer);
    EXPECT_EQ(drawCalls(), 1);
}

TEST_F(Batching, Scale9KeepsCornersAndShrinksThemWhenTooSmall) {
    // The inner rectangle starts at 10 and is 10 wide in a 30 × 30 picture, which leaves a border
    // of 10 on every side.
    Scale9Sprite* panel = Scale9Sprite::createWithSpriteFrame(
        SpriteFrame::createWithTexture(texture(30, 30), Rect(0, 0, 30, 30)), Rect(10, 10, 10, 10));
    ASSERT_NE(panel, nullptr);
    panel->setContentSize(Size(100, 60));
    float xs[4], ys[4];
    // The grid lines mark the column and row edges. Borders keep their size and the middle takes
    // the rest: 100 - 10 = 90 across and 60 - 10 = 50 up.
    panel->computeGrid(xs, ys);
    EXPECT_FLOAT_EQ(xs[1], 10);
    EXPECT_FLOAT_EQ(xs[2], 90);
    EXPECT_FLOAT_EQ(ys[2], 50);
    // The two borders need 20 but the width is 10, so both shrink to 5. The inner lines meet and
    // the middle column has no width; without the shrinking they would cross.
    panel->setContentSize(Size(10, 60));
    panel->computeGrid(xs, ys);
    EXPECT_FLOAT_EQ(xs[1], 5);
    EXPECT_FLOAT_EQ(xs[2], 5);
    scene->addChild(panel);
    EXPECT_EQ(drawCalls(), 1);
    // Nine cells of two triangles make 9 × 6 = 54 indices. The cells of the collapsed column are
    // still sent.
    EXPECT_EQ(renderer.getDrawCalls()[0].indexCount, 54);
}

TEST_F(Batching, DrawNodeShapesAreOneUntexturedRun) {
    DrawNode* shapes = DrawNode::create();
    shapes->drawLine(Vec2(0, 0), Vec2(10, 0), Color4F(1, 0, 0, 1));
    shapes->drawSolidCircle(Vec2(5, 5), 3, 0, 12, Color4F(0, 1, 0, 1));
    shapes->drawRect(Vec2(0, 0), Vec2(4, 4), Color4F(0, 0, 1, 1));
    Vec2 triangle[3] = {Vec2(0, 0), Vec2(1, 0), Vec2(0, 1)};
    shapes->drawPolygon(triangle, 3, Color4F(1, 1, 1, 1), 1, Color4F(0, 0, 0, 1));
    shapes->drawLine(Vec2(1, 1), Vec2(1, 1), Color4F(1, 1, 1, 1));  // zero length: nothing
    // The line has 4 vertices, the circle 12 triangles × 3 = 36, the rectangle 4 edges × 4 = 16,
    // the triangle 3 for its fill and 3 edges × 4 = 12 for its border. The line of zero length
    // adds none.
    EXPECT_EQ(shapes->getVertexCount(), 4 + 36 + 16 + 3 + 12);
    scene->addChild(shapes);
    EXPECT_EQ(drawCalls(), 1);
    EXPECT_EQ(renderer.getDrawCalls()[0].state.texture, nullptr);
    shapes->clear();
    // The node is still in the scene, but without vertices it forms no call.
    EXPECT_EQ(drawCalls(), 0);
}

TEST_F(Batching, HeadlessRenderTextureSavesABlankPictureOfItsSize) {
    enginetest::TempDir dir;
    RenderTexture* target = RenderTexture::create(24, 12);
    ASSERT_NE(target, nullptr);
    EXPECT_FLOAT_EQ(target->getContentSize().width, 24);
    // Drawing into the target goes between beginWithClear and end, and the picture is saved after
    // that.
    target->beginWithClear(1, 0, 0, 1);
    target->renderNode(Sprite::createWithTexture(texture(4, 4)));
    target->end();
    std::string path = dir.file("blank.png");
    ASSERT_TRUE(target->saveToFile(path));
    Image saved;
    ASSERT_TRUE(saved.initWithFile(path));
    EXPECT_EQ(saved.getWidth(), 24);
    EXPECT_EQ(saved.getHeight(), 12);
    // The target was cleared to opaque red, yet the pixel is 0: without a device nothing is drawn,
    // and only the size of the saved picture is meaningful.
    EXPECT_EQ(saved.getPixel(3, 3), 0u);
    EXPECT_EQ(RenderTexture::create(0, 10), nullptr);
    // Missing folders are not created on the way; saving reports failure instead.
    EXPECT_FALSE(target->saveToFile(dir.file("no/such/folder/x.png")));
}

}  // namespace

// States of a mergeable program share calls up to the limits of one merged run.
TEST_F(Batching, MergeableProgramStatesShareCallsWithinTheRunLimits) {
    ShaderProgram* roll = ShaderProgram::createWithSources(StandardShaders::positionTextureColorVert,
                                                           EffectShaders::roll_ball_fsh);
    // Merging is opt-in per program. Without this mark, each state below would cost a call of its
    // own.
    roll->setStatesMergeable(true);
    std::vector<Texture2D*> pictures;
    constexpr int kUnits = MergedProgram::kMaxTextures;
    // The loop makes one picture more than a merged run can bind, so the last case can go over
    // that limit.
    for (int i = 0; i <= kUnits; ++i) pictures.push_back(texture(8, 8));
    // Every ball gets a state of its own, so sharing a call can come only from merging and not
    // from a shared state.
    auto ball = [&](Texture2D* picture) {
        Sprite* s = Sprite::createWithTexture(picture);
        ProgramState* state = ProgramState::create(roll);
        state->setUniformFloat("radius", 4);
        s->setProgramState(state);
        return s;
    };
    struct Case {
        const char* what;
        int balls;     // sprites, each with its own state
        int pictures;  // distinct textures, used in turn
        int calls;
        int firstStates;  // states merged into the first call
    };
    // Two limits end a merged run: 16 states, and kMaxTextures different pictures. Seventeen
    // states split into 16 + 1. With one picture too many, the last ball opens the second call and
    // the first holds kUnits states.
    const Case cases[] = {
        {"sixteen states, one picture", 16, 1, 1, 16},
        {"sixteen states, eight pictures", 16, 8, 1, 16},
        {"seventeen states", 17, 1, 2, 16},
        {"one picture more than the units", kUnits + 1, kUnits + 1, 2, kUnits},
    };
    for (const Case& c : cases) {
        scene->removeAllChildren();
        for (int i = 0; i < c.balls; ++i) scene->addChild(ball(pictures[i % c.pictures]));
        EXPECT_EQ(drawCalls(), c.calls) << c.what;
        EXPECT_EQ(renderer.getDrawCalls()[0].stateCount, c.firstStates) << c.what;
    }

    // A merged run keeps order: another kind of sprite between balls ends it, and so do another
    // blend function and a state that carries a texture.
    scene->removeAllChildren();
    scene->addChild(ball(pictures[0]));
    scene->addChild(ball(pictures[1]));
    scene->addChild(Sprite::createWithTexture(pictures[0]));
    scene->addChild(ball(pictures[0]));
    Sprite* additive = ball(pictures[0]);
    additive->setBlendFunc(BlendFunc::ADDITIVE);
    scene->addChild(additive);
    Sprite* textured = ball(pictures[0]);
    textured->getProgramState()->setUniformTexture("u_texture1", pictures[2]);
    scene->addChild(textured);
    // The calls are the first two balls merged, the plain sprite, the third ball, the additive one
    // and the one with a texture in its state. Nothing has a position, so no ball can pass the
    // plain sprite.
    EXPECT_EQ(drawCalls(), 5);
    EXPECT_EQ(renderer.getDrawCalls()[0].stateCount, 2);

    // A ball after other sprites joins an earlier merged run when nothing drawn between covers
    // it (the cue ball after the other balls' highlights), and stays after them when it does.
    scene->removeAllChildren();
    for (int i = 0; i < 3; ++i) {
        Sprite* b = ball(pictures[i]);
        b->setPosition(Vec2(20.0f * i, 0));
        scene->addChild(b);
    }
    Sprite* shine = Sprite::createWithTexture(pictures[kUnits]);
    shine->setPosition(Vec2(0, 0));
    scene->addChild(shine);
    Sprite* late = ball(pictures[3]);
    late->setPosition(Vec2(200, 200));
    scene->addChild(late);
    // The late ball lies apart from the plain sprite at (0, 0) and joins the three balls before
    // it: 4 states and 4 × 4 = 16 vertices.
    ASSERT_EQ(drawCalls(), 2);
    EXPECT_EQ(renderer.getDrawCalls()[0].stateCount, 4);
    EXPECT_EQ(renderer.getDrawCalls()[0].vertexCount, 16);
    EXPECT_EQ(renderer.getDrawCalls()[1].state.texture, pictures[kUnits]);
    // The sprites are 8 × 8, so at (2, 2) the ball covers -2..6 and overlaps the plain sprite's
    // -4..4. It must be drawn after it, in a third call with its own state.
    late->setPosition(Vec2(2, 2));
    ASSERT_EQ(drawCalls(), 3) << "over the plain sprite";
    EXPECT_EQ(renderer.getDrawCalls()[0].stateCount, 3);
    EXPECT_EQ(renderer.getDrawCalls()[2].state.state, late->getProgramState());

    // The u coordinate tells the sprites of a run apart: twice their place, added on.
    scene->removeAllChildren();
    for (int i = 0; i < 3; ++i) scene->addChild(ball(pictures[0]));
    EXPECT_EQ(drawCalls(), 1);
    // Merging adds no geometry: three sprites still hand over 4 vertices each.
    EXPECT_EQ(renderer.getDrawCalls()[0].vertexCount, 12);

    // Programs that are not marked keep one call per state.
    roll->setStatesMergeable(false);
    // The mark is read again for each frame, so clearing it splits balls that are already in the
    // scene.
    EXPECT_EQ(drawCalls(), 3);
}

// makeSources rewrites a shader pair so that one call can serve many states. It returns false when
// the pair does not have the shape it can handle.
TEST(MergedProgramSources, OnlyProgramsOfTheSupportedShapeQualify) {
    std::string vertex, fragment;
    std::vector<MergedProgram::Uniform> uniforms;
    ASSERT_TRUE(MergedProgram::makeSources(StandardShaders::positionTextureColorVert,
                                           EffectShaders::roll_ball_fsh, vertex, fragment, uniforms));
    std::vector<std::string> names;
    for (const auto& u : uniforms) names.push_back(u.name + ":" + std::to_string(u.floats));
    // Each uniform is listed with its number of floats, 16 for a mat4 down to 1 for a float. The
    // texture sampler is not in the list.
    EXPECT_EQ(names,
              (std::vector<std::string>{"rotate:16", "bgcolor:4", "light:3", "brightness:1", "radius:1"}));
    // The fragment shader no longer reads the uniform directly but gets it as a varying. The
    // vertex shader holds an array of 16 values, one for each state a merged run can have.
    EXPECT_NE(fragment.find("varying mat4 rotate;"), std::string::npos);
    EXPECT_EQ(fragment.find("uniform mat4"), std::string::npos);
    EXPECT_NE(vertex.find("uniform mat4 rotate_m[16];"), std::string::npos);

    struct Case {
        const char* what;
        std::string vertex, fragment;
    };
    const std::string plain = StandardShaders::positionTextureColorVert;
    // The vertex shader has to match the standard one as text: a single added newline is enough to
    // be refused. The fragment shader needs exactly one sampler, and its other uniforms may be
    // neither int nor arrays.
    const Case refused[] = {
        {"a second sampler", plain, EffectShaders::ball_thumb_fsh},
        {"another vertex shader", plain + "\n", EffectShaders::roll_ball_fsh},
        {"an int uniform", plain, "uniform sampler2D u_texture;\nuniform int n;\nvoid main() {}"},
        {"a uniform array", plain, "uniform sampler2D u_texture;\nuniform float w[4];\nvoid main() {}"},
        {"no texture", plain, StandardShaders::positionColorFrag},
    };
    // The output variables still hold the results of the successful call above, so only the return
    // value says anything here.
    for (const Case& c : refused)
        EXPECT_FALSE(MergedProgram::makeSources(c.vertex, c.fragment, vertex, fragment, uniforms)) << c.what;
}
