#pragma once

#include <string>

#include "game/dialogs/MsgBox.h"

namespace engine {
class Ref;
}

// WinMsgBox is the result dialog of an offline game: won or lost, the stars earned, the score
// counting up, the longest combo, and the return, next and retry buttons. The match scene keeps
// one, fills it with setState at each result and opens it. Shown and hidden at once over a black
// veil; an outside touch does not close it. Its three callbacks are copied into the dialog and run
// on the main thread; next and retry close the dialog after their callback.
class WinMsgBox : public MsgBox {
public:
    static WinMsgBox* create();
    bool init() override;

    // --- Owner's callbacks ----------------------------------------------------------------------
    Callback onReturn;  // return button; the dialog stays open
    Callback onNext;    // next button, then the dialog closes
    Callback onRetry;   // retry button, then the dialog closes

    // --- Filling --------------------------------------------------------------------------------
    // Headline, lights, stars, the score count-up (scheduled under kScoreKey), combo, layout and
    // buttons (next only after a won challenge level).
    void setState(bool win, int maxCombo, int score, int star, bool perfect);
    // Two people at one table: the winner's name ("Player 2 wins") in the line above the
    // headline; call after setState (which clears it).
    void setWinnerName(const std::string& name);
    // Hides the three buttons, or shows again those the button mode offers.
    void setButtonsShown(bool shown);
    // hideNext: return and retry only, larger; otherwise all three.
    void setBtnMode(bool hideNext);
    // Pops in the first starCount stars, 0.4 s apart from 0.2 s after the call.
    void showStar();
    // Sum of the content widths of node's direct children (0 for null).
    static float getChildrenWidth(engine::Node* node);

    void open() override;
    void close() override;

    // --- Buttons --------------------------------------------------------------------------------
    void btnReturnCallback(engine::Ref* button);
    void btnNextCallback(engine::Ref* button);
    void btnRetryCallback(engine::Ref* button);

    int getStarCount() const { return _starCount; }
    const std::string& getResultSound() const { return _resultSound; }

    static constexpr const char* kScoreKey = "show_score";

protected:
    WinMsgBox() = default;

private:
    void scoreTick();

    int _starCount = 0;
    std::string _resultSound;
    int _score = 0;
    float _shownScore = 0.0f;
    bool _hideNext = false;                    // the last button mode
    float _starScale[3] = {1.0f, 1.0f, 1.0f};  // each star's scale in the scene file
};
