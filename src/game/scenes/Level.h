#pragma once

#include <atomic>
#include <string>
#include <thread>

#include "engine/core/Layer.h"
#include "engine/core/Vec2.h"

namespace engine {
class Button;
class PageView;
class Ref;
class RenderTexture;
class Scene;
class Sprite;
}  // namespace engine
class ConfigMsgBox;

// Level is the challenge level selection: the levels as numbered buttons, ten to a page in two
// rows of five, in a paged view with previous and next buttons and a page counter. A button shows
// the level's number, up to three stars won and a pulsing mark on a newly unlocked level; levels
// past the highest unlocked one are locked and dimmed. Choosing a level stores it as the current
// one and starts the match scene, whose challenge referee plays it (and returns here).
//
// Behind the pages the background blurs progressively as the scene opens (radius 1 to 12 in
// steps of 0.5 every 0.032 s, at an eighth of its size); the last picture is written to
// "blur_back.png" in the writable folder (under a temporary name, then renamed) and shown from
// there if the writer has finished by then (else the rendered picture stays), so a later visit
// ends on the cached picture without rendering it again.
//
// Ownership: the layer's nodes belong to the node tree; the writer thread is joined before the
// layer goes. Main thread only, except the writer, which only encodes and writes a copied image.
class Level : public engine::Layer {
public:
    static engine::Scene* createScene();
    static Level* create();
    bool init() override;
    void onEnter() override;
    void onExit() override;

    // --- Handlers ---------------------------------------------------------------------------
    // Back to the main menu.
    void btnReturnCallback();
    // Opens the settings dialog (made on first use), or closes it.
    void btnConfigCallback();
    // Stores the level of the button (its tag less kTagBase) and starts the match.
    void btnLevelCallback(engine::Ref* button);
    // Any event of the paged view: the page counter and the page buttons follow.
    void pvLevelCallback();
    // "btn_prev" only past the first page, "btn_next" only before the last.
    void updateBtnState();

    // --- Pages ------------------------------------------------------------------------------
    // Where level index's button sits in its page.
    engine::Vec2 index2pos(int index) const;
    engine::Button* createBtn(int index);
    engine::Node* createPage(int page);
    void initPages();
    int getPageCount() const { return (_levelCount + kPerPage - 1) / kPerPage; }

    // --- Background -------------------------------------------------------------------------
    void initBackground();
    // One blur step at radius; useCache shows the cached file when there is one, else renders
    // and then writes the file.
    void createBlurBack(float radius, bool useCache);
    float getBlurRadius() const { return _blurRadius; }
    engine::Sprite* getBlurBack() const { return _blurBack; }
    // Whether the last write of the cache file finished (and succeeded).
    bool isBlurWritten() const { return _blurWritten; }
    static std::string blurFilePath();

    // Fixed values.
    static constexpr const char* kSceneFile = "16.csb";
    static constexpr int kPerPage = 10;
    static constexpr int kTagBase = 10000;
    static constexpr const char* kBlurKey = "delayCreateBlurBack";
    static constexpr const char* kSavePngKey = "savePng";
    static constexpr const char* kChangeBlurKey = "changeBlurBack";
    static constexpr const char* kBlurFile = "blur_back.png";
    static constexpr float kBlurStart = 1.0f;
    static constexpr float kBlurStep = 0.5f;
    static constexpr float kBlurInterval = 0.032f;
    static constexpr float kBlurEnd = 12.0f;
    static constexpr float kBlurReadDelay = 0.1f;
    static constexpr int kBlurReadAttempts = 10;

protected:
    Level() = default;
    ~Level() override;

private:
    void bindReturnEvent();
    void fitToScreen();
    void writeBlurFile();
    // attemptsLeft: further looks while the writer is still at work.
    void readBlurFile(int attemptsLeft);
    void joinBlurWriter();
    // The cached file as the background's picture; false (picture unchanged) when it cannot be
    // read.
    bool showBlurFile();

    engine::Node* _root = nullptr;
    engine::Button* _btnReturn = nullptr;
    engine::Button* _btnPrev = nullptr;
    engine::Button* _btnNext = nullptr;
    ConfigMsgBox* _configBox = nullptr;
    engine::PageView* _pageView = nullptr;
    engine::Sprite* _background = nullptr;
    engine::Sprite* _blurBack = nullptr;
    float _blurRadius = kBlurStart;
    int _levelCount = 0;

    // The two blur passes (retained while the layer lives).
    engine::RenderTexture* _passAcross = nullptr;
    engine::RenderTexture* _passDown = nullptr;
    std::thread _blurWriter;
    std::atomic<bool> _blurWritten{false};
    std::atomic<bool> _blurWriterDone{true};
};
