// TrueType label fonts of every file and size draw from one set of shared page textures, so
// labels of different sizes batch into one draw call.
#include <gtest/gtest.h>

#include "engine/core/Node.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/LabelFont.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextLabel.h"

namespace {

const char* kSans = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
const char* kSerif = "/usr/share/fonts/truetype/liberation2/LiberationSerif-Bold.ttf";

}  // namespace

TEST(LabelFontPages, FontsOfEveryFileAndSizeShareOnePageTexture) {
    engine::LabelFont* small = engine::LabelFont::getTrueTypeFont(kSans, 19);
    engine::LabelFont* large = engine::LabelFont::getTrueTypeFont(kSans, 41);
    engine::LabelFont* serif = engine::LabelFont::getTrueTypeFont(kSerif, 27);
    ASSERT_TRUE(small && large && serif);
    EXPECT_NE(small, large) << "a font per size";

    engine::Node* scene = engine::Node::create();
    scene->retain();
    int x = 0;
    for (engine::LabelFont* font : {small, large, serif}) {
        engine::TextLabel* label = engine::TextLabel::create(font);
        label->setString("Hello 42");
        label->setPosition(engine::Vec2(static_cast<float>(x += 200), 100));
        scene->addChild(label);
    }
    engine::TextLabel* outlined = engine::TextLabel::create(large);
    outlined->setString("Wq");
    outlined->enableOutline(engine::Color4B(0, 0, 0, 255), 3);
    scene->addChild(outlined);

    engine::Texture2D* page = small->getPageTexture(0);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(large->getPageTexture(0), page);
    EXPECT_EQ(serif->getPageTexture(0), page);

    // Headless the renderer still forms the batches: every label, band and character in one call.
    engine::Renderer renderer(engine::Renderer::Mode::Headless);
    renderer.drawFrame(scene);
    ASSERT_EQ(renderer.getDrawCallCount(), 1);
    EXPECT_EQ(renderer.getDrawCalls()[0].vertexCount, (3 * 7 + 2 + 2) * 4);
    scene->release();
}
