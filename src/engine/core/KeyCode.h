#pragma once

namespace engine {

// Keys the engine reports. The platform maps the phone's back key to ESCAPE.
enum class KeyCode {
    NONE,
    ESCAPE,
    BACKSPACE,
    ENTER,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
};

}  // namespace engine
