#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <thread>

#include "engine/core/Layer.h"
#include "engine/core/RefPtr.h"
#include "engine/core/Size.h"
#include "engine/core/Vec2.h"

namespace engine {
class EventListenerTouchOneByOne;
class Layout;
class ProgramState;
class RenderTexture;
class Sprite;
}  // namespace engine

// MsgBox is the base of every dialog: a full-screen layer holding one box node (usually a scene
// file loaded by the derived class) over a background, either a dark veil or a blurred snapshot
// of the screen. open() slides the box in from below, close() slides it out; while open, every
// touch is swallowed and a touch released outside the box may close the dialog. While open the
// dialog offers the platform a place for a native advertisement. MsgBox::openedMsgBox lists every
// dialog that exists, so a scene can close them all at once. Opening an open dialog or closing
// a closed one does nothing, and the derived dialogs' buttons do nothing once the dialog is
// closed (a tap during the closing slide acts at most once).
//
// Lifetime: a dialog is a node owned by the node tree it is added to. Its callbacks are copied
// into the dialog and run on the main thread; a callback may remove or close the dialog (removed
// nodes stay valid until the frame ends). The blurred picture is written to the writable folder
// by one worker thread per final blur, which the dialog joins before reading the file back (and in
// its destructor). Main thread only otherwise.
class MsgBox : public engine::Layer {
public:
    // The kind of a dialog, handed to the advertisement hook.
    enum Type : int32_t {
        TYPE_PLAIN = 0,
        TYPE_SETTINGS = 1,
        TYPE_EXIT_QUIT = 2,
        TYPE_EXIT_RETURN = 3,
        TYPE_EXIT_ESCAPE = 4,
        TYPE_DISCONNECT = 5,
        TYPE_INTRO = 6,
        TYPE_PLAYER_INFO = 7,
        TYPE_TUTORIAL = 9,
        TYPE_OPTION = 10,
        TYPE_RULE_SINGLE = 11,
        TYPE_RULE_ONLINE = 12,
        TYPE_RESULT = 13,
        TYPE_RESULT_ONLINE = 14,
    };
    using Callback = std::function<void()>;
    // The kind as a word ("tutorial", "result", ...), as the events log names it.
    static const char* kindName(Type type);

    // Every MsgBox that exists (open or not), ordered by address; see isClosed().
    static std::set<MsgBox*> openedMsgBox;
    // Closes every open dialog at once, without its closing slide (the end of a match).
    static void closeAllAtOnce();

    // Factory for a plain dialog without a box; autoreleased.
    static MsgBox* create();
    bool init() override;
    void onEnter() override;
    // A dialog that leaves the screen while open (its scene replaced) counts as closed from then
    // on and gives up its advertisement place; onClose is not run (its owner may be going too).
    void onExit() override;

    // --- Owner's settings (set before open) -------------------------------------------------
    Callback onOpen;                  // run by open()
    Callback onClose;                 // run once the dialog has closed (after the blur faded, with a blur)
    bool nativeAdsEnabled = true;     // offer a place for a native advertisement while open
    Type type = TYPE_PLAIN;           // which dialog this is, for the advertisement hook
    bool closeOnOutsideTouch = true;  // a touch released outside the box closes the dialog
    bool useBlur = false;             // blurred snapshot of the blur source instead of the veil
    bool animated = true;             // open and close slide the box; false: at once
    bool ownBack = true;              // false: no veil or blur of its own (a dialog beneath shows
                                      // one), touches are still swallowed
    float darkness = 0.4f;            // darkening handed to the blur shader

    // --- Opening and closing ----------------------------------------------------------------
    // Shows box and background and swallows touches; nothing when already open.
    virtual void open();
    // Hides box and background; nothing when already closed.
    virtual void close();
    virtual void showNativeAds();
    virtual void closeNativeAds();
    bool isClosed() const { return _closed; }

    // --- Box ----------------------------------------------------------------------------------
    // Replaces the box (retained by the dialog as its child); null removes it.
    void setBox(engine::Node* node);
    engine::Node* getBox() const { return _box; }
    // Scales the box down so that it fits the layer's height with 20 points to spare.
    void scaleBox();
    const engine::Vec2& getBoxCenter() const { return _boxCenter; }
    const engine::Size& getBoxSize() const { return _boxSize; }
    void setBoxSize(const engine::Size& size) { _boxSize = size; }

    // --- Background ---------------------------------------------------------------------------
    // The node whose picture is blurred behind the dialog; not retained, it must outlive the
    // dialog's use of it (normally the scene's root, an ancestor's sibling).
    void setBlurSrc(engine::Node* node) { _blurSrc = node; }
    engine::Node* getBlurSrc() const { return _blurSrc; }
    void showBack();
    void hideBack();
    // Draws the blur source small and blurs it across and down with the "blur" program; final
    // also writes the picture to the writable folder and shows it from there 0.1 s later.
    void createBlurBack(float radius, bool recapture, bool final);
    // Swallowing touch listener on node (kept as the dialog's touch listener).
    void backBindEvent(engine::Node* node);
    void fadeInNode(engine::Node* node);
    void fadeOutNode(engine::Node* node, Callback done);
    // The background parts (null until first used) and the running blur radius.
    engine::Node* getDimLayer() const;
    engine::Sprite* getBlurSprite() const { return _blurSprite; }
    float getBlurRadius() const { return _blurRadius; }
    // "mb_blur_<n>.png": the file this dialog's final blur is written to (n unique among the
    // dialogs that exist, so files are reused rather than piling up).
    std::string getBlurFileName() const;

    // --- Native advertisement -----------------------------------------------------------------
    // Moves and scales the box out of the advertisement's way and tells the platform where the
    // advertisement goes (side 1 above, 2 right, 3 below, 4 left; other: centre the box).
    void applyPosAndSizeForNativeAds(int side, const engine::Size& adSize);

    // Scheduler keys.
    static constexpr const char* kBlurFadeKey = "delayCreateBlurBack";
    static constexpr const char* kSavePngKey = "savePng";
    static constexpr const char* kChangeBlurKey = "changeBlurBack";

protected:
    MsgBox();
    ~MsgBox() override;

    // Loads a scene file as the box; an empty node when it cannot be read (logged).
    engine::Node* loadBox(const std::string& file);
    // A node of the box's subtree by name (depth first), cast to T; null (logged once per file
    // and name) when missing or of another kind.
    template <typename T>
    T* findChild(const std::string& name) const {
        T* found = dynamic_cast<T*>(_box ? _box->findDescendantByName(name) : nullptr);
        if (!found) reportMissing(name);
        return found;
    }
    void reportMissing(const std::string& name) const;

private:
    void ensureDimLayer();
    void startBlurFadeIn();
    void startBlurFadeOut();
    void writeBlurFile();
    void readBlurFile();
    void joinBlurWriter();
    void runOnClose();

    engine::Node* _blurSrc = nullptr;
    engine::RefPtr<engine::RenderTexture> _snapshot;
    engine::RefPtr<engine::RenderTexture> _passAcross;  // first pass target
    engine::RefPtr<engine::RenderTexture> _passDown;    // second pass target
    engine::RefPtr<engine::Sprite> _acrossSprite;       // draws the snapshot into pass one
    engine::RefPtr<engine::Sprite> _downSprite;         // draws pass one into pass two
    engine::RefPtr<engine::ProgramState> _acrossState;
    engine::RefPtr<engine::ProgramState> _downState;
    engine::Sprite* _blurSprite = nullptr;  // child of the dialog
    float _blurRadius = 0.0f;
    engine::Layout* _dimLayer = nullptr;  // child of the dialog
    bool _closed = true;
    engine::EventListenerTouchOneByOne* _touchListener = nullptr;  // owned by the dispatcher
    engine::Vec2 _boxCenter;
    engine::Size _boxSize;
    engine::Node* _box = nullptr;  // child of the dialog
    std::string _boxFile;          // scene file of the box, for messages
    std::string _boxPath;          // where that file was found ("" when nowhere)

    int _blurSlot = 0;
    std::thread _blurWriter;
    std::atomic<bool> _blurWritten{false};
};
