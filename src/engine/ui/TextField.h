#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/render/TextLayout.h"
#include "engine/ui/TextInput.h"
#include "engine/ui/Widget.h"

namespace engine {

class EventListenerKeyboard;
class TextLabel;

// TextField: an editable one-line text. A click attaches it to the keyboard (TextInput); typed
// text is inserted at the end, Backspace deletes the last character, Enter detaches. Text is
// UTF-8: invalid bytes and control characters in typed text are dropped, and the maximum length
// counts characters, so a multibyte character is never cut. The placeholder shows while the
// text is empty; password mode shows one mask character per character. While attached, the
// field takes the Backspace and Enter keys before every other key listener, so they do not act
// as the back key. Leaving the scene detaches it. Main thread only.
class TextField : public Widget, private TextInput::Client {
public:
    enum class EventType { ATTACH_WITH_IME, DETACH_WITH_IME, INSERT_TEXT, DELETE_BACKWARD };
    // The sender is the field; the handler is kept by it.
    using TextFieldCallback = std::function<void(Ref* sender, EventType type)>;

    static TextField* create();
    static TextField* create(const std::string& placeholder, const std::string& fontFile, float fontSize);
    bool init() override;

    // Text. setString keeps only valid UTF-8 and cuts at the maximum length.
    void setString(const std::string& text);
    const std::string& getString() const { return _text; }
    // Number of characters (not bytes).
    size_t getStringLength() const;
    void setPlaceHolder(const std::string& text);
    const std::string& getPlaceHolder() const { return _placeholder; }
    void setPlaceHolderColor(const Color3B& color);
    void setTextColor(const Color3B& color);
    void setFontName(const std::string& ttfFile);
    void setFontSize(float size);
    void setTextHorizontalAlignment(TextAlign align);
    // What the field shows now (the text, the mask, or the placeholder).
    const std::string& getDisplayedText() const;

    // Limits. A length of 0 means no limit.
    void setMaxLengthEnabled(bool enabled);
    bool isMaxLengthEnabled() const { return _maxLengthEnabled; }
    void setMaxLength(int characters);
    int getMaxLength() const { return _maxLength; }
    void setPasswordEnabled(bool enabled);
    bool isPasswordEnabled() const { return _password; }
    void setPasswordStyleText(const std::string& mask);

    // Keyboard.
    void attachWithIME();
    void detachWithIME();
    bool isAttached() const;
    void addEventListener(TextFieldCallback callback) { _fieldCallback = std::move(callback); }

    void onTouchEnded(const Vec2& worldPoint) override;
    void setContentSize(const Size& size) override;
    void onExit() override;

protected:
    TextField() = default;
    ~TextField() override;

private:
    // TextInput::Client.
    void insertText(std::string_view utf8) override;
    void deleteBackward() override;
    void didDetach() override;

    void refresh();
    void send(EventType type);
    void setKeyListener(bool on);

    TextLabel* _label = nullptr;
    EventListenerKeyboard* _keys = nullptr;
    TextFieldCallback _fieldCallback;
    std::string _text;
    std::string _placeholder;
    std::string _mask = "*";
    std::string _shown;
    std::string _fontFile = "ui/Arial.ttf";
    float _fontSize = 24.0f;
    Color3B _textColor = Color3B::WHITE;
    Color3B _placeholderColor = Color3B::GRAY;
    int _maxLength = 0;
    bool _maxLengthEnabled = false;
    bool _password = false;
    bool _fixedSize = false;
};

}  // namespace engine
