#pragma once

#include <box2d/box2d.h>

#include <array>
#include <memory>

#include "engine/core/Size.h"
#include "engine/core/Vec2.h"
#include "game/core/TableConstants.h"
#include "game/table/TableBody.h"

// The physics of one pool table: a zero-gravity Box2D world with sleeping, one static body
// carrying the closed cushion outline as a chain loop, and six static sensor circles for the
// pockets. Balls are added as bullet bodies by their sprites. Positions given in table units are
// converted to metres (divided by PHYSICS_SCALE) here; everything read back from a body is in
// metres.
//
// Every body's user data is a pointer to a TableBody (use tableBodyOf to read it). The table's
// own tags live as long as this object; all bodies die with the world in the destructor, so
// nothing may use a body pointer after the TableWorld is gone.
class TableWorld {
public:
    // Collision filter states of a ball over its life.
    enum class BallFilter {
        OnTable,  // meets balls, cushions and pocket sensors
        Sinking,  // meets only the cushion outline
        Hidden,   // meets nothing
    };

    // Sub-steps and solver iterations of one frame.
    static constexpr int STEPS_PER_FRAME = 2;
    static constexpr int VELOCITY_ITERATIONS = 10;
    static constexpr int POSITION_ITERATIONS = 10;

    // Builds the world and the table for a panel of the given size (table units); a size that is
    // not positive and finite gives the default 1068 x 528 table.
    explicit TableWorld(const engine::Size& tableSize);
    ~TableWorld();
    TableWorld(const TableWorld&) = delete;
    TableWorld& operator=(const TableWorld&) = delete;

    // --- The world ---
    b2World* getWorld() { return _world.get(); }
    const b2World* getWorld() const { return _world.get(); }
    // Installs the contact listener; it is owned by the caller and must outlive every later step
    // (or be replaced by null first). Allowed at any time outside a step.
    void setContactListener(b2ContactListener* listener);
    // Advances one frame of frameTime seconds in STEPS_PER_FRAME equal steps.
    void stepFrame(float frameTime);
    // True while at least one dynamic body is awake.
    bool hasAwakeBall() const;

    // --- The table ---
    const engine::Size& getTableSize() const { return _tableSize; }
    b2Body* getTableBody() { return _tableBody; }
    b2Body* getPocketBody(int index) { return _pocketBodies.at(static_cast<size_t>(index)); }
    // The cushion outline (counter-clockwise) and the pocket centres, in table units.
    const std::array<engine::Vec2, TABLE_OUTLINE_COUNT>& getOutline() const { return _outline; }
    const std::array<engine::Vec2, POCKET_COUNT>& getPocketCentres() const { return _pocketCentres; }

    // --- Balls ---
    // Creates a ball body: a dynamic bullet circle of the given radius (table units) at position
    // (table units), mass 1 kg, on-table filter. owner becomes the body's user data; it is not
    // owned by the world and must outlive the body (or clear the user data first).
    b2Body* createBallBody(const engine::Vec2& position, float radius, TableBody* owner);
    // Sets the collision filter of every fixture of a ball body.
    static void setBallFilter(b2Body* body, BallFilter filter);

    // The tag a body carries, or null for a body without one.
    static TableBody* tableBodyOf(const b2Body* body);

private:
    void createCushions();
    void createPockets();

    engine::Size _tableSize;
    std::unique_ptr<b2World> _world;
    b2Body* _tableBody = nullptr;
    std::array<b2Body*, POCKET_COUNT> _pocketBodies{};
    std::array<engine::Vec2, TABLE_OUTLINE_COUNT> _outline{};
    std::array<engine::Vec2, POCKET_COUNT> _pocketCentres{};
    TableBody _tableTag{BODY_TABLE};
    std::array<TableBody, POCKET_COUNT> _pocketTags{};
};
