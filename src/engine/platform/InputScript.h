#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// InputScript is a list of keys and single-touch events to inject at given frames, read from a
// text file with one event per line (docs/input-script.md):
//   FRAME key NAME      NAME: escape, backspace, enter or one letter a-z
//   FRAME down X Y      touch begins at design point (X, Y), origin bottom-left
//   FRAME move X Y      the touch moves
//   FRAME up X Y        the touch ends
//   FRAME tap NAME      a touch down and up at the centre of the shown, touchable node NAME
//   FRAME text STRING   STRING (the rest of the line; \xNN for any byte) typed into the text
//                       field that has the keyboard
//   FRAME window minimize|restore   the window is minimised (the app goes to the background)
//                       or restored, as the desktop would do it
//   FRAME network off|on   the machine loses its network, or gets it back
//   FRAME screenshot FILE  the frame as it stands is written to FILE as PNG (window only)
// '#' starts a comment; blank lines are ignored. Frames count from 0 (the first frame after
// launch) and never decrease; a touch moves and ends only after it began.
class InputScript {
public:
    enum class Kind { Key, Down, Move, Up, Tap, Text, Window, Network, Screenshot };

    struct Event {
        uint64_t frame = 0;
        Kind kind = Kind::Key;
        char key = 0;        // Key: 'a'-'z', or '\x1b' escape, '\b' backspace, '\n' enter
        float x = 0, y = 0;  // Down/Move/Up: design units
        int line = 0;        // line number in the file, for messages
        std::string text;    // Tap: the node's name; Text: the bytes to type; Screenshot: the file
        bool on = false;     // Window: restored (false: minimised); Network: on (false: off)
    };

    // Largest script file read (4 MiB): a script is a few lines per second of play.
    static constexpr size_t MAX_FILE_BYTES = 4u << 20;

    // Reading. loadFile reads only a regular file of at most MAX_FILE_BYTES ("NAME: cannot be
    // read: why" otherwise). Both return false and set `error` to "NAME:LINE: what is wrong" (NAME is the
    // file name given) on the first bad line; the script is then left empty.
    bool loadFile(const std::string& path, std::string& error);
    bool parse(const std::string& text, const std::string& name, std::string& error);

    const std::vector<Event>& getEvents() const { return _events; }
    bool empty() const { return _events.empty(); }
    // The name the script was read under (the file name given), for messages.
    const std::string& getName() const { return _name; }

private:
    std::vector<Event> _events;
    std::string _name;
};

}  // namespace engine
