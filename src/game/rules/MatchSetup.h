#pragma once

#include <functional>
#include <memory>

class Player;
class RulesTable;

// MatchSetup is how a match is set up, handed by whoever starts it (the launcher, a bot run, a
// test) to the match scene, which keeps it for the match and gives the players' part to its
// referee. A plain value: copying it copies the actions.
struct MatchSetup {
    // Makes the player of a side (1 left, 2 right) of a match on table. Null leaves side 2 empty;
    // side 1 falls back to the default human. Set for scripted or computer-only matches.
    using PlayerMaker = std::function<std::unique_ptr<Player>(int side, RulesTable* table)>;

    // How the players are made; empty: the default (a human on the left, a computer player of
    // the saved strength on the right, or a second human with twoHumans).
    PlayerMaker playerMaker;
    // Default players: two people at one table instead of a person against the computer.
    bool twoHumans = false;
    // The scene does not reseed the random generator with the clock, so a run seeded on the
    // command line repeats exactly.
    bool fixedSeed = false;
    // Leaving the match (back to the menu or the level selection). Empty: leaving the match ends
    // the application (the match is then the only scene there is).
    std::function<void()> exitAction;
    // Online: "new opponent" of the result dialog. Empty: back to the menu, which searches at once.
    std::function<void()> newOpponentAction;
};
