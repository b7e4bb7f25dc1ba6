#include "Tovrik/tour/WelcomeView.h"

#include "Tovrik/hud/HUDView.h"
#include "Tovrik/shell/AppServices.h"
#include "Tovrik/tour/TourSymbol.h"
#include "Tovrik/tour/WelcomeHero.h"
#include "Tovrik/tour/WelcomeWindowController.h"
#include "Tovrik/widgets/AccessibleRole.h"
#include "Tovrik/widgets/MutedPrimary.h"
#include "TovrikCore/prefs/Preferences.h"
#include "TovrikCore/tour/TourTexts.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMoveEvent>
#include <QPainter>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QShortcut>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>

namespace TourLook {

QFont titleFont(const QWidget *widget)
{
    QFont font = widget->font();
    font.setPointSizeF(font.pointSizeF() * 1.35);
    font.setWeight(QFont::DemiBold);
    return font;
}

QFont calloutFont(const QWidget *widget)
{
    QFont font = widget->font();
    font.setPointSizeF(font.pointSizeF() * 0.92);
    return font;
}

QFont semiboldFont(const QWidget *widget)
{
    QFont font = widget->font();
    font.setWeight(QFont::DemiBold);
    return font;
}

QLabel *title(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(titleFont(parent));
    label->setWordWrap(true);
    label->setAccessibleName(text);
    return label;
}

QLabel *paragraph(const QString &text, QWidget *parent, bool muted)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    if (muted) {
        setMutedText(label);
    }
    return label;
}

bool isDark(const QWidget *widget)
{
    return widget->palette().color(QPalette::Window).lightnessF() < 0.5;
}

QColor tint(const WelcomeWindowController &controller, const QWidget *widget)
{
    const RGB rgb =
        controller.app().preferences.lining().color(isDark(widget) ? ColorScheme::dark : ColorScheme::light);
    return QColor::fromRgbF(float(rgb.red()), float(rgb.green()), float(rgb.blue()));
}

} // namespace TourLook

namespace {

// Seconds of a screen change: a cross-fade with reduce motion, else a short slide with a fade.
constexpr int transitionMs = 200;
constexpr int reducedTransitionMs = 150;
constexpr int slideDistance = 16;

// The bottom bar's divider along its top edge.
class BottomBar final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QColor line = palette().color(QPalette::WindowText);
        line.setAlphaF(0.15f);
        painter.fillRect(QRect(0, 0, width(), 1), line);
    }
};

// The desktop's reduce-motion setting, as the chip and the keyboard drawing read it.
bool reduceMotion()
{
    return ChipLook::fromDesktop().reduceMotion;
}

// The screen that leaves, as it last looked, fading out over the incoming one's entrance. A picture
// rather than the screen itself, so its buttons can no longer be pressed or focused and a screen
// reader never meets two screens at once.
class Outgoing final : public QWidget
{
public:
    Outgoing(QWidget *screen, QWidget *parent) : QWidget(parent), m_picture(screen->grab())
    {
        setGeometry(screen->geometry());
        setAttribute(Qt::WA_TransparentForMouseEvents);
        AccessibleRole::decorate(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.drawPixmap(0, 0, m_picture);
    }

private:
    QPixmap m_picture;
};

} // namespace

WelcomeView::WelcomeView(WelcomeWindowController &controller, QWidget *parent)
    : QWidget(parent), m_controller(controller)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_content = new QWidget(this);
    m_content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_contentLayout = new QGridLayout(m_content);
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_content, 1);

    auto *bar = new BottomBar(this);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(20, 16, 20, 16);
    row->setSpacing(12);
    m_showMe = new QPushButton(TourTexts::showMe(), bar);
    m_showMe->setAccessibleDescription(TourTexts::showMeHint());
    {
        QPixmap icon(32, 32);
        icon.fill(Qt::transparent);
        QPainter painter(&icon);
        TourSymbol::paint(painter, QStringLiteral("play.fill"), QRectF(4, 4, 24, 24),
                          palette().color(QPalette::ButtonText));
        painter.end();
        m_showMe->setIcon(QIcon(icon));
    }
    m_skip = new QPushButton(TourTexts::skipTour(), bar);
    m_continue = new QPushButton(TourTexts::continueTitle(), bar);
    m_continue->setDefault(true);
    m_continue->setAutoDefault(true);
    for (QPushButton *button : {m_showMe, m_skip, m_continue})
        button->setFocusPolicy(Qt::TabFocus);
    row->addWidget(m_showMe);
    row->addStretch(1);
    row->addWidget(m_skip);
    row->addWidget(m_continue);
    layout->addWidget(bar);

    connect(m_showMe, &QPushButton::clicked, this, [this] { m_controller.showMe(); });
    connect(m_skip, &QPushButton::clicked, this, [this] { m_controller.skipTour(); });
    connect(m_continue, &QPushButton::clicked, this, [this] { m_controller.continueTour(); });
    // A default button answers Return only inside a dialog; the tour is a window of its own.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto *shortcut = new QShortcut(QKeySequence(key), this, nullptr, nullptr, Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] {
            // Return presses the focused button, as Space does; with none focused, the default.
            auto *focused = qobject_cast<QPushButton *>(QApplication::focusWidget());
            QPushButton *button = focused && focused->window() == window() ? focused : m_continue;
            if (button->isEnabled())
                button->click();
        });
    }
    connect(&controller, &WelcomeWindowController::changed, this, &WelcomeView::refresh);
    connect(&controller, &WelcomeWindowController::screenChanged, this, &WelcomeView::rebuild);
    connect(&controller.app().preferences, &Preferences::liningChanged, this, &WelcomeView::applyTint);
    rebuild();
}

void WelcomeView::applyTint()
{
    const QColor tint = TourLook::tint(m_controller, this);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Highlight, tint);
    palette.setColor(QPalette::Link, tint);
    setPalette(palette);
    // Filled with the lining, the button would hide the style's own focus frame: while it has the
    // keyboard focus a ring in the text colour takes the place of its edge, drawn in the window's
    // colour otherwise, so the ring stands against the window as text does, in light and in dark.
    const QPalette &around = window()->palette();
    m_continue->setStyleSheet(
        m_continue->isEnabled()
            ? QStringLiteral("QPushButton { background-color: %1; color: %2; border: 2px solid %3;"
                             " border-radius: 7px; padding: 3px 13px; outline: none; }"
                             " QPushButton:focus { border-color: %4; }")
                  .arg(tint.name(), tint.lightnessF() > 0.6 ? "#000000" : "#ffffff",
                       around.color(QPalette::Window).name(), around.color(QPalette::WindowText).name())
            : QString());
    if (m_hero)
        m_hero->setLining(m_controller.app().preferences.lining());
    update();
}

void WelcomeView::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange && m_continue && !m_restylePending) {
        // Switching between light and dark takes the lining's colour for the new appearance, and
        // the focus ring and the status lines take their colours afresh, once every widget of the
        // window has the new palette (the window may hear of it after this view).
        m_restylePending = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_restylePending = false;
                applyTint();
                refresh();
            },
            Qt::QueuedConnection);
    }
    QWidget::changeEvent(event);
}

void WelcomeView::rebuild()
{
    const WelcomeDemo::Screen screen = m_controller.demo().screen();
    if (m_builtFor == screen && m_column)
        return;
    const bool animate = m_builtFor.has_value();
    m_builtFor = screen;

    QWidget *old = m_column;
    auto *column = new QWidget(m_content);
    m_contentLayout->addWidget(column, 0, 0);
    auto *outer = new QVBoxLayout(column);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    const bool withArt = screen == WelcomeDemo::Screen::welcome || screen == WelcomeDemo::Screen::finish;
    showTitle(!withArt);
    m_hero = nullptr;
    if (withArt) {
        // The band runs the full width; the emblem hangs into the space above the screen's text,
        // drawn in front of it.
        m_hero = new WelcomeHero(m_controller.app().preferences.lining(),
                                 screen == WelcomeDemo::Screen::finish, reduceMotion(), column);
        m_hero->setFixedHeight(int(WelcomeArt::bandHeight + WelcomeArt::emblemOverhang + 12));
        outer->addWidget(m_hero);
    }
    auto *inner = new QWidget(column);
    auto *layout = new QVBoxLayout(inner);
    layout->setSpacing(0);
    const double top = withArt ? 60 - (WelcomeArt::emblemOverhang + 12) : m_controller.titleBarHeight() + 24;
    layout->setContentsMargins(32, int(top), 32, 0);
    outer->addWidget(inner, 1);

    TourScreen *view = nullptr;
    switch (screen.value()) {
    case WelcomeDemo::Screen::welcome:
        view = WelcomeScreens::intro(inner);
        break;
    case WelcomeDemo::Screen::correct:
    case WelcomeDemo::Screen::restyle:
    case WelcomeDemo::Screen::translate:
    case WelcomeDemo::Screen::translateInto:
        view = WelcomeScreens::demoStep(m_controller, inner);
        break;
    case WelcomeDemo::Screen::accessibility:
        view = WelcomeScreens::accessibility(m_controller, inner);
        break;
    case WelcomeDemo::Screen::signIn:
        view = WelcomeScreens::signIn(m_controller, inner);
        break;
    case WelcomeDemo::Screen::finish:
        view = WelcomeScreens::finish(m_controller, inner);
        break;
    }
    layout->addWidget(view);
    layout->addStretch(1);
    m_screen = view;
    if (m_hero)
        m_hero->raise();
    m_column = column;
    column->show();
    const bool reduced = reduceMotion();
    if (old) {
        // The leaving screen only fades out, in the same time as the new one comes in.
        if (animate && old->isVisible()) {
            auto *leaving = new Outgoing(old, m_content);
            leaving->show();
            column->raise();
            auto *effect = new QGraphicsOpacityEffect(leaving);
            leaving->setGraphicsEffect(effect);
            auto *fade = new QPropertyAnimation(effect, "opacity", leaving);
            fade->setDuration(reduced ? reducedTransitionMs : transitionMs);
            fade->setStartValue(1.0);
            fade->setEndValue(0.0);
            fade->setEasingCurve(QEasingCurve::InOutQuad);
            connect(fade, &QAbstractAnimation::finished, leaving, &QObject::deleteLater);
            fade->start(QAbstractAnimation::DeleteWhenStopped);
        }
        old->hide();
        old->deleteLater();
    }

    if (animate) {
        auto *effect = new QGraphicsOpacityEffect(column);
        effect->setOpacity(0);
        column->setGraphicsEffect(effect);
        auto *group = new QParallelAnimationGroup(column);
        auto *fade = new QPropertyAnimation(effect, "opacity", group);
        fade->setDuration(reduced ? reducedTransitionMs : transitionMs);
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        fade->setEasingCurve(QEasingCurve::InOutQuad);
        group->addAnimation(fade);
        if (!reduced) {
            auto *slide = new QPropertyAnimation(column, "pos", group);
            slide->setDuration(transitionMs);
            slide->setStartValue(QPoint(slideDistance, 0));
            slide->setEndValue(QPoint(0, 0));
            slide->setEasingCurve(QEasingCurve::InOutQuad);
            group->addAnimation(slide);
        }
        // The effect goes once the screen is in place, so its text renders directly again.
        connect(group, &QAbstractAnimation::finished, column, [column] {
            column->setGraphicsEffect(nullptr);
            column->move(0, 0);
            // Qt tells a widget only of moves within its parent. The practice text reports its
            // place in the window (the anchor of the tour's chips and menus), so every widget of
            // the screen hears that the column has arrived.
            const QList<QWidget *> widgets = column->findChildren<QWidget *>();
            for (QWidget *widget : widgets) {
                QMoveEvent arrived(widget->pos(), widget->pos());
                QCoreApplication::sendEvent(widget, &arrived);
            }
        });
        group->start(QAbstractAnimation::DeleteWhenStopped);
    }
    applyTint();
    refresh();
}

QString WelcomeView::windowTitle()
{
    //: The welcome window's title
    return tr("Welcome to Tovrik");
}

void WelcomeView::showTitle(bool shown)
{
    // The welcome and finish screens carry the same words as their heading, so the title bar does
    // not repeat them. Qt leaves no title bar blank: it shows the program's name there instead.
    // Screen readers, pagers and task bars keep the whole title throughout.
    QWidget *window = this->window();
    if (window == this)
        return;
    window->setWindowTitle(shown ? windowTitle() : QString());
    window->setWindowIconText(windowTitle());
    window->setAccessibleName(windowTitle());
}

void WelcomeView::refresh()
{
    if (QThread::currentThread() != qApp->thread())
        qFatal("WelcomeView: drawn off the main thread");
    const WelcomeDemo &demo = m_controller.demo();
    const WelcomeDemo::Screen screen = demo.screen();
    if (m_builtFor != screen) {
        rebuild();
        return;
    }
    const bool practice = screen.isPracticeStep();
    m_showMe->setVisible(practice);
    m_showMe->setEnabled(practice && !demo.isStepDone() && !demo.busy() && !m_controller.isPlaying());
    m_skip->setVisible(practice || screen == WelcomeDemo::Screen::welcome);

    bool enabled = true;
    if (practice)
        enabled = demo.isStepDone();
    else if (screen == WelcomeDemo::Screen::accessibility || screen == WelcomeDemo::Screen::signIn)
        enabled = m_controller.canContinue();
    m_continue->setText(screen == WelcomeDemo::Screen::finish ? TourTexts::finishTitle()
                                                              : TourTexts::continueTitle());
    const bool wasEnabled = m_continue->isEnabled();
    m_continue->setEnabled(enabled);
    m_continue->setAccessibleDescription(enabled ? QString() : screen.continueHint());
    if (wasEnabled != enabled)
        applyTint();
    if (m_screen)
        m_screen->refresh();
    fitWindow();
}

void WelcomeView::fitWindow()
{
    // 600 by 564 at the usual font; a larger font, or a longer text in another language, makes
    // the window grow to hold the screen whole rather than cut it. The user may make it larger.
    QWidget *window = this->window();
    layout()->activate();
    const QSize least = layout()->totalMinimumSize();
    const int across = std::max({describedSize.width(), least.width(), window == this ? 0 : window->width()});
    const int down =
        std::max(describedSize.height(),
                 layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(across) : least.height());
    window->setMinimumSize(std::max(describedSize.width(), least.width()), down);
    if (window->width() < across || window->height() < down)
        window->resize(std::max(window->width(), across), std::max(window->height(), down));
}
