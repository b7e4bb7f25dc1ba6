#pragma once

#include "Tovrik/desktop/Accessibility.h"
#include "Tovrik/desktop/x11/GLibHandles.h"

#include <QByteArray>
#include <QDeadlineTimer>

#include <map>
#include <optional>

typedef struct _AtspiAccessible AtspiAccessible;

// Accessibility over AT-SPI 2: the focused field of the active window of an application, found
// through the accessibility bus; reads and writes bounded by a 0.25 s call time-out.
class AtspiAccessibility : public Accessibility
{
public:
    AtspiAccessibility();
    ~AtspiAccessibility() override;
    AtspiAccessibility(const AtspiAccessibility &) = delete;
    AtspiAccessibility &operator=(const AtspiAccessibility &) = delete;

    ElementRef focusedElement(qint32 pid) override;
    QRect firstScreen() const override;
    bool isTrusted() override;
    TrustGaps trustGaps() override;
    void requestTrust() override;

    // How long one call to another application may take before it counts as failed.
    static constexpr int callTimeoutMs = 250;
    // How long finding the focused element may take in all.
    static constexpr int searchBudgetMs = 500;

private:
    // The process of an application on the bus; 0 when it cannot be told.
    qint32 processOf(AtspiAccessible *application);
    // Holds a reference of its own on the window and the element (none: forgets them).
    void remember(qint32 pid, AtspiAccessible *window, AtspiAccessible *element);
    // The focused element in the active window of one application of process `pid`, or none.
    ElementRef focusedIn(AtspiAccessible *application, qint32 pid, const QDeadlineTimer &budget);
    // Holds a reference of its own on the application (none: forgets it).
    void rememberApplication(qint32 pid, AtspiAccessible *application);

    bool m_ready = false;
    // Process ids by the applications' unique bus names.
    std::map<QByteArray, qint32> m_processes;
    // The last focused element found (or none), and in which turn of the main thread.
    struct Found
    {
        quint64 turn = 0;
        qint32 pid = 0;
        ElementRef element;
    };
    std::optional<Found> m_lastFound;
    // The focused field found last by walking a Qt application's window, and that window.
    struct Remembered
    {
        qint32 pid = 0;
        GRef<AtspiAccessible> window;
        GRef<AtspiAccessible> element;
    };
    Remembered m_remembered;
    // The application the focused element was last found in, and its process: looked in first
    // the next time, without asking the registry for every application on the bus (a round trip
    // to the registry each).
    qint32 m_applicationPid = 0;
    GRef<AtspiAccessible> m_application;
};
