#pragma once
// BackdropPainter: the full-screen backgrounds of the menu and the level selection: a close-up
// of a lit table (felt under a lamp, a strip of rail, a few balls out of focus), 1280 x 720.

#include "Canvas.h"

namespace backdrop {

// The main menu: green felt with the rack spread by a break, softly blurred behind the title.
Canvas menu();
// The level selection: the same table in blue cloth, quieter, so the level buttons stand out.
Canvas levels();

}  // namespace backdrop
