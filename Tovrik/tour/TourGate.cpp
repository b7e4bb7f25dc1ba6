/*
 * Builds the controller through the stored factory on first request, and passes launch and show
 * requests on to it.
 */
#include "Tovrik/tour/TourGate.h"

#include "Tovrik/tour/WelcomeWindowController.h"

TourGate::TourGate(Factory make) : m_make(std::move(make)) {}

TourGate::~TourGate() = default;

WelcomeWindowController &TourGate::welcome()
{
    if (!m_welcome)
        m_welcome = m_make();
    return *m_welcome;
}

void TourGate::show()
{
    welcome().show();
}

void TourGate::openAtLaunch(const FirstRun::Plan &plan)
{
    if (plan.showWelcome)
        show();
}

// Reads the pointer directly, so asking never creates the controller.
bool TourGate::holdsTheKeys() const
{
    return m_welcome && m_welcome->window() && m_welcome->isKey();
}
