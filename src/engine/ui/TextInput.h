#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace engine {

// TextInput routes typed text from the platform to the one text field that has the keyboard
// (the "input method"). The platform feeds it the text of its text-input events and shows or
// hides its keyboard (SDL text input) when told; Backspace and Enter arrive as ordinary key
// events, which the attached field takes before anyone else. Main thread only.
class TextInput {
public:
    // What a text field does with input.
    class Client {
    public:
        virtual ~Client() = default;
        virtual void insertText(std::string_view utf8) = 0;
        virtual void deleteBackward() = 0;
        // The keyboard was taken away (another field attached, or detachAll).
        virtual void didDetach() = 0;
    };

    static TextInput& getInstance();

    // The platform's keyboard switch: called with true when a field attaches, false when the last
    // one detaches. The function is kept until replaced; an empty one removes it.
    void setKeyboardHandler(std::function<void(bool show)> handler);

    // Attaching. The client stays owned by its field and must detach before it dies.
    void attach(Client* client);
    void detach(Client* client);
    void detachAll();
    Client* getAttached() const { return _client; }
    bool isAttached() const { return _client != nullptr; }

    // From the platform: typed text (UTF-8) and Backspace. False when no field has the keyboard.
    bool insertText(std::string_view utf8);
    bool deleteBackward();

private:
    TextInput() = default;

    Client* _client = nullptr;
    std::function<void(bool)> _keyboard;
};

}  // namespace engine
