#pragma once

#include "Tovrik/tour/FinishStatus.h"
#include "TovrikCore/gesture/TriggerSide.h"
#include "TovrikCore/tour/WelcomeDemo.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QGridLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class WelcomeHero;
class WelcomeWindowController;

// One screen of the tour. It keeps no state: `refresh` redraws it from the controller.
class TourScreen : public QWidget
{
public:
    using QWidget::QWidget;
    virtual void refresh() {}
};

// The root view of the tour window: the screen the tour names (with the woven band on the welcome
// and finish screens), and the bottom bar with Show Me, Skip Tour and Continue. Tinted with the
// user's lining. Holds no state of its own.
class WelcomeView final : public QWidget
{
    static constexpr QSize describedSize{600, 564};

    Q_OBJECT
public:
    WelcomeView(WelcomeWindowController &controller, QWidget *parent = nullptr);

    TourScreen *screen() const { return m_screen; }
    QPushButton *showMeButton() const { return m_showMe; }
    QPushButton *skipButton() const { return m_skip; }
    QPushButton *continueButton() const { return m_continue; }
    // The window's title, shown on every screen but the two that open with the same heading.
    static QString windowTitle();

protected:
    void changeEvent(QEvent *event) override;

private:
    void rebuild();
    void refresh();
    void fitWindow();
    void applyTint();
    void showTitle(bool shown);

    WelcomeWindowController &m_controller;
    QWidget *m_content = nullptr;
    QGridLayout *m_contentLayout = nullptr;
    QPointer<QWidget> m_column;
    QPointer<TourScreen> m_screen;
    QPointer<WelcomeHero> m_hero;
    QPushButton *m_showMe = nullptr;
    QPushButton *m_skip = nullptr;
    QPushButton *m_continue = nullptr;
    std::optional<WelcomeDemo::Screen> m_builtFor;
    bool m_restylePending = false;
};

// The screens, made by WelcomeView for `demo.screen`.
namespace WelcomeScreens {

TourScreen *intro(QWidget *parent);
TourScreen *demoStep(WelcomeWindowController &controller, QWidget *parent);
TourScreen *accessibility(WelcomeWindowController &controller, QWidget *parent);
TourScreen *signIn(WelcomeWindowController &controller, QWidget *parent);
TourScreen *finish(WelcomeWindowController &controller, QWidget *parent);

// The finish screen's two lines for an account situation.
QString finishTitle(FinishStatus status);
QString finishDetail(FinishStatus status);

} // namespace WelcomeScreens

// Shared look of the tour's texts.
namespace TourLook {

// A heading in the title-2 size, semibold, marked as a heading for screen readers.
QLabel *title(const QString &text, QWidget *parent);
// A paragraph that wraps onto as many lines as it needs.
QLabel *paragraph(const QString &text, QWidget *parent, bool muted = false);
// Fonts relative to the desktop's default: title 2, callout, body semibold.
QFont titleFont(const QWidget *widget);
QFont calloutFont(const QWidget *widget);
QFont semiboldFont(const QWidget *widget);
// The lining's colour for the window's appearance.
QColor tint(const WelcomeWindowController &controller, const QWidget *widget);
bool isDark(const QWidget *widget);

} // namespace TourLook
