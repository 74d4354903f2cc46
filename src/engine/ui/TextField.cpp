/*
 * Edits one line of text, with typing and deleting only at its end. A click attaches the field to
 * the shared TextInput, which then passes typed text to insertText, while a key listener
 * registered for that time handles Backspace and Enter. Changes to the text or its look end in
 * refresh, which rebuilds the shown string, the label and the layout. The keyboard is lost in two
 * ways: detachWithIME gives it up, and didDetach hears that it was taken; both drop the listener
 * and send the same event.
 */
#include "engine/ui/TextField.h"

#include "engine/core/Director.h"
#include "engine/core/Event.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListenerKeyboard.h"
#include "engine/ui/LabelFont.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/Utf8.h"

namespace engine {

namespace {
// Ahead of every other key listener, so Backspace and Enter edit the text instead of going back.
constexpr int kKeyPriority = -100000;
}  // namespace

TextField* TextField::create() {
    return finishCreate(new TextField());
}

TextField* TextField::create(const std::string& placeholder, const std::string& fontFile, float fontSize) {
    TextField* field = finishCreate(new TextField());
    if (field) {
        // Written directly because setFontSize then fetches the font with this file, which saves a
        // fetch.
        field->_fontFile = fontFile;
        field->setFontSize(fontSize);
        field->setPlaceHolder(placeholder);
    }
    return field;
}

bool TextField::init() {
    if (!Widget::init()) return false;
    _label = TextLabel::create(LabelFont::getTrueTypeFont(_fontFile, _fontSize));
    addChild(_label);
    setTouchEnabled(true);
    refresh();
    return true;
}

// TextInput holds a plain pointer to the field, so it has to be cleared here. detachWithIME would
// not do, as its send retains and releases an object already being destroyed.
TextField::~TextField() {
    TextInput::getInstance().detach(this);
    setKeyListener(false);
}

void TextField::setString(const std::string& text) {
    std::string clean = Utf8::sanitize(text, false);
    if (_maxLengthEnabled && _maxLength > 0)
        clean = std::string(Utf8::prefix(clean, static_cast<size_t>(_maxLength)));
    _text = std::move(clean);
    refresh();
}

size_t TextField::getStringLength() const {
    return Utf8::length(_text);
}

void TextField::setPlaceHolder(const std::string& text) {
    _placeholder = Utf8::sanitize(text, false);
    refresh();
}

void TextField::setPlaceHolderColor(const Color3B& color) {
    _placeholderColor = color;
    refresh();
}

void TextField::setTextColor(const Color3B& color) {
    _textColor = color;
    refresh();
}

void TextField::setFontName(const std::string& ttfFile) {
    _fontFile = ttfFile;
    _label->setFont(LabelFont::getTrueTypeFont(_fontFile, _fontSize));
    refresh();
}

void TextField::setFontSize(float size) {
    if (size > 0) _fontSize = size;
    _label->setFont(LabelFont::getTrueTypeFont(_fontFile, _fontSize));
    refresh();
}

void TextField::setTextHorizontalAlignment(TextAlign align) {
    _label->setAlignment(align);
    refresh();
}

const std::string& TextField::getDisplayedText() const {
    return _shown;
}

void TextField::setMaxLengthEnabled(bool enabled) {
    _maxLengthEnabled = enabled;
    // Passing the current text through setString applies the limit at once; characters cut here
    // are gone even if the limit is lifted later.
    setString(_text);
}

void TextField::setMaxLength(int characters) {
    _maxLength = characters < 0 ? 0 : characters;
    setString(_text);
}

void TextField::setPasswordEnabled(bool enabled) {
    _password = enabled;
    refresh();
}

// Only the first character of the mask is used, so "ab" masks with "a". A mask with nothing left
// after sanitizing becomes an asterisk.
void TextField::setPasswordStyleText(const std::string& mask) {
    const std::string clean = Utf8::sanitize(mask, true);
    _mask = clean.empty() ? "*" : std::string(Utf8::prefix(clean, 1));
    refresh();
}

// If another field had the keyboard, TextInput::attach calls its didDetach, so that field's
// DETACH_WITH_IME comes before this field's ATTACH_WITH_IME.
void TextField::attachWithIME() {
    if (isAttached()) return;
    TextInput::getInstance().attach(this);
    setKeyListener(true);
    send(EventType::ATTACH_WITH_IME);
}

// TextInput::detach does not call didDetach, so the listener and the event are dealt with here and
// the event goes out once.
void TextField::detachWithIME() {
    if (!isAttached()) return;
    TextInput::getInstance().detach(this);
    setKeyListener(false);
    send(EventType::DETACH_WITH_IME);
}

bool TextField::isAttached() const {
    return TextInput::getInstance().getAttached() == this;
}

void TextField::insertText(std::string_view utf8) {
    // Enter typed as text ends the entry, as the Enter key does.
    const size_t newline = utf8.find_first_of("\r\n");
    // Without a line break, newline is npos and substr takes the whole text. With one, what
    // follows it is dropped.
    std::string clean = Utf8::sanitize(utf8.substr(0, newline), true);
    if (_maxLengthEnabled && _maxLength > 0) {
        // With a limit of 5 and 3 characters present, room is 2, so "xyz" adds "xy". The
        // comparison keeps the unsigned subtraction from wrapping when the text is already at the
        // limit.
        const size_t used = Utf8::length(_text);
        const size_t room =
            used >= static_cast<size_t>(_maxLength) ? 0 : static_cast<size_t>(_maxLength) - used;
        clean = std::string(Utf8::prefix(clean, room));
    }
    if (!clean.empty()) {
        _text += clean;
        refresh();
        send(EventType::INSERT_TEXT);
    }
    // Comes last, so that the inserted text is reported before the detach.
    if (newline != std::string_view::npos) detachWithIME();
}

void TextField::deleteBackward() {
    if (!Utf8::popBack(_text)) return;
    refresh();
    send(EventType::DELETE_BACKWARD);
}

// TextInput has already moved on to another client or to none, so there is nothing left to detach
// there.
void TextField::didDetach() {
    setKeyListener(false);
    send(EventType::DETACH_WITH_IME);
}

// _keys doubles as the on/off state: it is non-null just while a listener is registered, so
// repeating a call changes nothing. The field holds its own reference, given back on removal.
void TextField::setKeyListener(bool on) {
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    if (!on) {
        if (_keys) {
            dispatcher->removeEventListener(_keys);
            _keys->release();
            _keys = nullptr;
        }
        return;
    }
    if (_keys) return;
    _keys = EventListenerKeyboard::create();
    _keys->retain();
    _keys->onKeyPressed = [this](KeyCode key, Event* event) {
        if (key == KeyCode::BACKSPACE) {
            event->stopPropagation();
            deleteBackward();
        } else if (key == KeyCode::ENTER) {
            event->stopPropagation();
            detachWithIME();
        }
    };
    // The release is stopped too, so later listeners do not see the end of a key press they never
    // saw begin.
    _keys->onKeyReleased = [](KeyCode key, Event* event) {
        if (key == KeyCode::BACKSPACE || key == KeyCode::ENTER) event->stopPropagation();
    };
    dispatcher->addEventListenerWithFixedPriority(_keys, kKeyPriority);
}

void TextField::onTouchEnded(const Vec2& worldPoint) {
    // Worked out before the base call, so the click is judged by the field's state at the moment
    // of release.
    const bool inside = isEnabled() && hitTest(worldPoint) && isClippingParentContainsPoint(worldPoint);
    Widget::onTouchEnded(worldPoint);
    if (inside) attachWithIME();
}

void TextField::setContentSize(const Size& size) {
    // From here on the box no longer follows the label. refresh calls the Widget version directly,
    // so fitting the label never sets this flag.
    _fixedSize = true;
    Widget::setContentSize(size);
    refresh();
}

void TextField::onExit() {
    detachWithIME();
    Widget::onExit();
}

void TextField::refresh() {
    if (!_label) return;
    if (_text.empty()) {
        _shown = _placeholder;
        _label->setColor(_placeholderColor);
    } else {
        _shown.clear();
        // One mask per character, not per byte: two characters stored in five bytes show two
        // masks.
        if (_password)
            for (size_t i = Utf8::length(_text); i > 0; --i) _shown += _mask;
        else
            _shown = _text;
        _label->setColor(_textColor);
    }
    _label->setString(_shown);
    const Size labelSize = _label->getContentSize();
    if (!_fixedSize) Widget::setContentSize(labelSize);
    const Size box = getContentSize();
    // The label is placed by its centre. For a box 200 wide and a label 60 wide, x is 30 for left,
    // 100 for centre and 170 for right.
    float x = box.width / 2;
    if (_label->getAlignment() == TextAlign::Left)
        x = labelSize.width / 2;
    else if (_label->getAlignment() == TextAlign::Right)
        x = box.width - labelSize.width / 2;
    _label->setPosition(Vec2(x, box.height / 2));
}

void TextField::send(EventType type) {
    // Holds the field until the handler returns, even if the handler lets go of it.
    retain();
    if (_fieldCallback) _fieldCallback(this, type);
    release();
}

}  // namespace engine
