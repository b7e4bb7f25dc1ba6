#pragma once

#include "TovrikCore/gesture/TriggerSide.h"
#include "TovrikCore/tour/WelcomeScreen.h"

#include <QList>
#include <QString>

// The welcome tour's texts that are not a function of the state machine itself: the rows of the
// welcome screen, the captions under the keyboard drawing and the fixed texts of the tour's views.
// The texts of a state (titles, announcements, explanations, hints, results) are members of
// WelcomeScreen, WelcomeDemo and DemoCoach. All localized from the core's table at each call, so
// a change of the user's languages or styles shows in the next drawing.
class TourTexts
{
public:
    // One row of the welcome screen: the key whose cap it shows, the visible line, and what a
    // screen reader reads for the whole row.
    struct Row
    {
        TriggerSide side;
        QString line;
        QString spoken;
        friend bool operator==(const Row &, const Row &) = default;
    };

    // The welcome screen's four rows, in order.
    static QList<Row> welcomeRows();
    // The caption under the keyboard drawing; empty off the practice steps.
    static QString keyCaption(WelcomeScreen screen);

    // Fixed texts of the tour's views.
    static QString welcomeHeading();           // the welcome screen's heading
    static QString welcomeSubtitle();          // under that heading
    static QString welcomeClosing();           // the welcome screen's closing note
    static QString stepHeader(int stepNumber); // a practice step's header line
    static QString keyboardDrawingLabel();
    static QString keyboardDrawingValue(TriggerSide marked);
    static QString practiceTextLabel();
    static QString workingNote();   // the hint line while a simulated run works
    static QString clickToListen(); // the hint line while the tour window is not active
    static QString showMe();
    static QString skipTour();
    static QString continueTitle();
    static QString finishTitle();
    static QString showMeHint(); // accessibility hint of Show Me

    TourTexts() = delete;
};
