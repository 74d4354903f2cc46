/*
 * Keeps one pointer to the client that has the keyboard and forwards typed text to it. Attaching
 * and detaching move that pointer before any callback runs, so callbacks already see the new
 * state.
 */
#include "engine/ui/TextInput.h"

#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"

namespace engine {

TextInput& TextInput::getInstance() {
    static TextInput instance;
    return instance;
}

void TextInput::setKeyboardHandler(std::function<void(bool show)> handler) {
    _keyboard = std::move(handler);
}

void TextInput::attach(Client* client) {
    if (!client || client == _client) return;
    Client* previous = _client;
    _client = client;
    // The platform's typed text reaches the fields through the dispatcher (set again on every
    // attach: a reset director brings a new one).
    Director::getInstance()->getEventDispatcher()->setTextHandler(
        [](std::string_view utf8) { return TextInput::getInstance().insertText(utf8); });
    // Passing from one field to another leaves the platform's keyboard up; it is switched on only
    // when no field had it.
    if (previous)
        previous->didDetach();
    else if (_keyboard)
        _keyboard(true);
}

void TextInput::detach(Client* client) {
    // A client that is not the attached one is ignored, so a late detach cannot take the keyboard
    // from its new holder.
    if (!client || client != _client) return;
    _client = nullptr;
    if (_keyboard) _keyboard(false);
}

void TextInput::detachAll() {
    if (Client* client = _client) {
        _client = nullptr;
        client->didDetach();
        if (_keyboard) _keyboard(false);
    }
}

bool TextInput::insertText(std::string_view utf8) {
    if (!_client) return false;
    _client->insertText(utf8);
    return true;
}

bool TextInput::deleteBackward() {
    if (!_client) return false;
    _client->deleteBackward();
    return true;
}

}  // namespace engine
