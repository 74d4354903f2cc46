#pragma once

class Player;

// OnlineReferee is what the match scene asks of the game manager of an online match (the
// online managers implement it next to their rules): the network check switched off while the
// app is in the background, the connection states of the two sides, and the simulated
// opponent's decisions at the end of a match. The scene finds it on its manager with a
// dynamic_cast; offline managers do not have it. Main thread only.
class OnlineReferee {
public:
    virtual ~OnlineReferee() = default;

    // The once-a-second network check acts on its answers only while enabled.
    virtual void enableNetworkCheck(bool enabled) = 0;
    // p (the local player or the opponent) has lost its connection, or is back.
    virtual void connectFail(Player* p) = 0;
    virtual void connectSuccess(Player* p) = 0;
    // The local player (the left-hand side).
    virtual Player* localPlayer() const = 0;
    // The opponent has fled or been given up; its decisions no longer count.
    virtual bool opponentLeft() const = 0;
    // Whether the opponent accepts another game (drawn once per call).
    virtual bool opponentContinues() = 0;
    // The opponent's countdown ran out: it is gone, the local player wins the game. Nothing once
    // the game has ended.
    virtual void opponentTimedOut() = 0;
};
