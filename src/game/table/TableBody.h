#pragma once

// What a physics body stands for. Every body of the table world carries, as its user data, a
// pointer to a TableBody (the ball node derives from it), so a contact can tell balls, pockets
// and cushions apart without knowing the concrete class.

enum BodyType {
    BODY_BALL = 0,
    BODY_POCKET = 1,
    BODY_TABLE = 2,
};

class TableBody {
public:
    TableBody() = default;
    explicit TableBody(BodyType type) : _bodyType(type) {}
    virtual BodyType getBodyType() const { return _bodyType; }
    virtual void setBodyType(BodyType type) { _bodyType = type; }
    virtual ~TableBody() = default;

protected:
    BodyType _bodyType = BODY_BALL;
};
