#pragma once

#include "engine/core/RefPtr.h"
#include "engine/core/Vec2.h"

namespace engine {
class EventListenerTouchOneByOne;
class Node;
}  // namespace engine
class AimingScene;
class ShotControls;

// ShotPointPanel is the spin control: the small ball beside the table with its marker, shown
// enlarged while the finger moves the marker. The marker stays within the small ball's rim less
// 2.8 units; its offset from the centre, scaled to the ball's radius, is the shot point (metres)
// kept by the scene.
//
// Owned by the ShotControls (controls); scene is the match scene, not retained. The listener is
// registered on the small ball and removed with this object.
class ShotPointPanel {
public:
    // The marker keeps this far inside the small ball's rim.
    static constexpr float RIM_INSET = 2.8f;

    ShotPointPanel(AimingScene* scene, ShotControls* controls);
    ~ShotPointPanel();
    ShotPointPanel(const ShotPointPanel&) = delete;
    ShotPointPanel& operator=(const ShotPointPanel&) = delete;

    // Registers the touch listener (once; nothing without the small ball).
    void bind();
    void setEnabled(bool on);
    void hideLargeBall();
    // Radius the marker moves within, in the small ball's units.
    float markerRange() const;

private:
    void moveMarkers(const engine::Vec2& delta);

    AimingScene* _game;
    ShotControls* _controls;
    engine::Node* _small = nullptr;
    engine::Node* _smallMarker = nullptr;
    engine::Node* _large = nullptr;
    engine::Node* _largeMarker = nullptr;
    engine::RefPtr<engine::EventListenerTouchOneByOne> _listener;
};
