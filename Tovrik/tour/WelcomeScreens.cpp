// The welcome screen and the four practice steps, with the small views they are made of: the key
// caps, the step dots, the practice text drawn as a selection and the coaching hint line.

#include "Tovrik/desktop/Appearance.h"
#include "Tovrik/settings/KeyboardDrawing.h"
#include "Tovrik/tour/TourSymbol.h"
#include "Tovrik/tour/WelcomeView.h"
#include "Tovrik/tour/WelcomeWindowController.h"
#include "Tovrik/widgets/AccessibleRole.h"
#include "Tovrik/widgets/StatusTints.h"
#include "TovrikCore/gesture/ShiftKeyNames.h"
#include "TovrikCore/tour/TourTexts.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {

// A drawn key cap: its label in the callout font, semibold, inside a thin rounded border.
namespace KeyCap {

// Draws the welcome screen and the practice step and keeps the step in line with the controller.
// The two factory functions at the end build the screens; a practice step lays out its views once,
// and its refresh then copies the demo's state into the dots, the explanation, the text, the
// keyboard and the hint line. One thing flows the other way: the practice text reports its frame
// to the controller, which places chips and menus by it. The small views paint themselves from the
// widget's palette and fonts, with sizes worked out from the same numbers as the drawing.
QFont font(const QWidget *widget)
{
    QFont f = TourLook::calloutFont(widget);
    f.setWeight(QFont::DemiBold);
    return f;
}

// The label plus 8 points on the left and right and 3 above and below: a label 40 wide and 17 high
// gives a cap of 56 by 23. The height depends on the font alone, which is why callers may pass any
// text when they need only the height.
QSizeF size(const QWidget *widget, const QString &text)
{
    const QFontMetricsF metrics(font(widget));
    return QSizeF(metrics.horizontalAdvance(text) + 16, metrics.height() + 6);
}

// Saves and restores the painter, so the caller's pen, brush and font survive. The widget supplies
// the palette and the font, and `rect` should come from size() for the label to fit.
void paint(QPainter &painter, const QRectF &rect, const QString &text, const QWidget *widget)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QColor border = widget->palette().color(QPalette::WindowText);
    border.setAlphaF(0.45f);
    painter.setPen(QPen(border, 1));
    painter.setBrush(Qt::NoBrush);
    // Half a point in on each side, the one-point border lies wholly inside `rect` instead of
    // being half cut off at the widget's edge.
    painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    painter.setPen(widget->palette().color(QPalette::WindowText));
    painter.setFont(font(widget));
    painter.drawText(rect, Qt::AlignCenter, text);
    painter.restore();
}

} // namespace KeyCap

// One row of the welcome screen: the side's key cap in a column as wide as the wider of the two
// caps (at least 72 points), then the row's line. One accessible element, read as its spoken text.
class IntroRow final : public QWidget
{
public:
    IntroRow(const TourTexts::Row &row, QWidget *parent) : QWidget(parent), m_row(row)
    {
        setAccessibleName(row.spoken);
        AccessibleRole::set(this, QAccessible::StaticText);
        // The extra 2 points leave one above and one below the cap, which is painted at y = 1.
        setMinimumHeight(int(KeyCap::size(this, row.line).height()) + 2);
    }
    QSize sizeHint() const override { return QSize(500, int(KeyCap::size(this, m_row.line).height()) + 2); }
    // The line is drawn on one line: the row is never narrower than the caps' column and the line.
    QSize minimumSizeHint() const override
    {
        // Caps' column, a gap of 12 and the line, rounded up with one point to spare: a column of
        // 80.3 and a line of 300 make 392.3, so 393 + 1 = 394.
        return QSize(int(std::ceil(capColumn() + 12 + fontMetrics().horizontalAdvance(m_row.line))) + 1,
                     minimumHeight());
    }

protected:
    double capColumn() const
    {
        // Both caps are measured whatever side this row shows, so the lines of all rows start at
        // the same x.
        return std::max({72.0, KeyCap::size(this, ShiftKey::keycapLabel(TriggerSide::left)).width(),
                         KeyCap::size(this, ShiftKey::keycapLabel(TriggerSide::right)).width()});
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QString cap = ShiftKey::keycapLabel(m_row.side);
        const double column = capColumn();
        const QSizeF capSize = KeyCap::size(this, cap);
        KeyCap::paint(painter, QRectF(QPointF(0, 1), capSize), cap, this);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.setFont(font());
        // The line's box is as high as the cap, so centring it vertically puts the text level with
        // the cap's label. The 12 is the same gap that minimumSizeHint counts.
        painter.drawText(QRectF(column + 12, 1, width() - column - 12, capSize.height()),
                         Qt::AlignVCenter | Qt::AlignLeft, m_row.line);
    }

private:
    TourTexts::Row m_row;
};

class Intro final : public TourScreen
{
public:
    explicit Intro(QWidget *parent) : TourScreen(parent)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(16);
        QLabel *heading = TourLook::title(TourTexts::welcomeHeading(), this);
        AccessibleRole::set(heading, QAccessible::Heading);
        layout->addWidget(heading);
        layout->addWidget(TourLook::paragraph(TourTexts::welcomeSubtitle(), this));
        // The rows sit in a layout of their own to be 12 points apart, closer than the 16 between
        // the screen's other parts.
        auto *rows = new QVBoxLayout;
        rows->setSpacing(12);
        rows->setContentsMargins(0, 4, 0, 4);
        for (const TourTexts::Row &row : TourTexts::welcomeRows())
            rows->addWidget(new IntroRow(row, this));
        layout->addLayout(rows);
        layout->addWidget(TourLook::paragraph(TourTexts::welcomeClosing(), this, true));
    }
};

// Four dots for the four steps: done ones filled with the tint, the current one ringed.
class StepDots final : public QWidget
{
public:
    StepDots(const WelcomeWindowController &controller, QWidget *parent)
        : QWidget(parent), m_controller(controller)
    {
        // Four dots of 8, three gaps of 6 and a one-point margin on both sides make 52 by 10. The
        // margins keep the smoothed edges from being clipped.
        setFixedSize(4 * 8 + 3 * 6 + 2, 10);
        // The step's title already says where the tour is.
        AccessibleRole::decorate(this);
    }
    // `current` counts from 1, and `done` speaks of that step alone; the steps before it count as
    // done in any case.
    void set(int current, bool done)
    {
        m_current = current;
        m_done = done;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor tint = TourLook::tint(m_controller, this);
        QColor quaternary = palette().color(QPalette::WindowText);
        quaternary.setAlphaF(0.18f);
        for (int n = 1; n <= 4; ++n) {
            // Dots start 14 points apart, 8 for the dot and 6 for the gap: the third begins at x =
            // 29, and the fourth ends at 51, inside the width of 52.
            const QRectF dot(1 + (n - 1) * 14, 1, 8, 8);
            // On step 3 the first two dots are filled and the third is only ringed; once step 3 is
            // done, it is filled as well.
            const bool filled = n < m_current || (n == m_current && m_done);
            painter.setPen(Qt::NoPen);
            painter.setBrush(filled ? tint : quaternary);
            painter.drawEllipse(dot);
            if (n == m_current) {
                painter.setBrush(Qt::NoBrush);
                painter.setPen(QPen(tint, 1.5));
                // Inset by half the pen's 1.5 points, so the ring stays within the dot's 8 points
                // and the current dot looks no larger than the others.
                painter.drawEllipse(dot.adjusted(0.75, 0.75, -0.75, -0.75));
            }
        }
    }

private:
    const WelcomeWindowController &m_controller;
    int m_current = 1;
    bool m_done = false;
};

// The practice text, drawn like a selection in a rounded box 124 points high, right to left for a
// right-to-left language. It reports where its text lies, so the tour's chips and menus sit there.
class PracticeText final : public QWidget
{
public:
    PracticeText(std::function<void(QRectF)> onFrame, QWidget *parent)
        : QWidget(parent), m_onFrame(std::move(onFrame))
    {
        setFixedHeight(124);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        AccessibleRole::set(this, QAccessible::StaticText);
        setAccessibleName(TourTexts::practiceTextLabel());
        // Painting reads the contrast setting, so a change of appearance has to trigger a repaint.
        // With `this` as the context, the connection ends with the widget.
        connect(&Appearance::current(), &Appearance::changed, this, qOverload<>(&QWidget::update));
    }

    // Unchanged text in the same direction returns early, so frequent refreshes cost no repaint
    // and no new frame report. Otherwise the frame is reported again, since its height depends on
    // the text.
    void set(const QString &text, const Language &language)
    {
        const bool rtl = QLocale(language.code()).textDirection() == Qt::RightToLeft;
        if (text == m_text && rtl == m_rtl)
            return;
        m_text = text;
        m_rtl = rtl;
        AccessibleRole::setText(this, text);
        update();
        report();
    }

    // The text's own frame in the root view's coordinates, without the inset.
    QRectF textFrame() const
    {
        QWidget *root = window();
        // The 10 points match the inset used in painting. A widget 400 wide at (24, 200) in its
        // window reports an origin of (34, 210) and a width of 380.
        const QPoint origin = mapTo(root, QPoint(10, 10));
        return QRectF(origin, QSizeF(width() - 20, textHeight()));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette().color(QPalette::Base));
        painter.drawRoundedRect(box, 8, 8);
        // Under increased contrast the box is outlined at full strength.
        const bool contrast = Appearance::current().increasesContrast();
        QColor separator = palette().color(QPalette::WindowText);
        separator.setAlphaF(contrast ? 1.0f : 0.2f);
        painter.setPen(QPen(separator, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box, 8, 8);

        // Each line's run of text carries the selection's background, as selected text does.
        const QRectF area = QRectF(rect()).adjusted(10, 10, -10, -10);
        // The text is laid out by hand instead of with drawText, because the background has to
        // follow each line's own run and not fill the whole box.
        QTextLayout layout(m_text, font());
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        option.setTextDirection(m_rtl ? Qt::RightToLeft : Qt::LeftToRight);
        option.setAlignment(m_rtl ? Qt::AlignRight : Qt::AlignLeft);
        layout.setTextOption(option);
        QTextLayout::FormatRange all;
        all.start = 0;
        // One range over the whole text, so every wrapped line gets the selection's colours.
        all.length = int(m_text.size());
        // The desktop's own selection colours: the view lends the lining to its controls, and a
        // selection in the lining's colour would not read as selected text.
        const QPalette system = QApplication::palette(this);
        // The group comes from this widget, so the colours still follow its active, inactive or
        // disabled state although the palette is the application's.
        const QPalette::ColorGroup group = palette().currentColorGroup();
        all.format.setBackground(system.color(group, QPalette::Highlight));
        all.format.setForeground(system.color(group, QPalette::HighlightedText));
        layout.setFormats({all});
        layout.beginLayout();
        double y = 0;
        for (;;) {
            // Lines can be created only between beginLayout and endLayout; an invalid line means
            // the text is used up.
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            // The width must be set before the height is read, as that is what fills the line with
            // text. Lines are then stacked with 2 points between them.
            line.setLineWidth(area.width());
            line.setPosition(QPointF(0, y));
            y += line.height() + 2;
        }
        layout.endLayout();
        painter.save();
        // Text longer than the box is cut at the inset, not drawn over the rounded border.
        painter.setClipRect(area);
        layout.draw(&painter, area.topLeft(), {all});
        painter.restore();
    }
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        report();
    }
    void moveEvent(QMoveEvent *event) override
    {
        QWidget::moveEvent(event);
        report();
    }
    // Reports made while the widget is hidden are dropped, so becoming visible has to send a new
    // one.
    void showEvent(QShowEvent *event) override
    {
        QWidget::showEvent(event);
        report();
    }

private:
    // Measures the wrapped text at the width used for painting, with 1000 points of height so that
    // wrapping isn't cut short. The result is capped at 104, the box's 124 less two insets of 10:
    // a text of 60 stays 60, one of 130 becomes 104.
    double textHeight() const
    {
        const QFontMetricsF metrics(font());
        const QRectF bounds =
            metrics.boundingRect(QRectF(0, 0, width() - 20, 1000), Qt::TextWordWrap, m_text);
        return std::min(104.0, bounds.height());
    }
    // After layout has settled, so the frame is where the text really is.
    void report()
    {
        // The timer is tied to `this`, so it doesn't fire after the widget is destroyed.
        // Visibility and the frame are read when it fires, not when report() was called.
        QTimer::singleShot(0, this, [this] {
            if (m_onFrame && isVisible())
                m_onFrame(textFrame());
        });
    }

    std::function<void(QRectF)> m_onFrame;
    QString m_text;
    bool m_rtl = false;
};

// The keyboard drawing with the step's Shift key marked and the keys held down in the window.
class KeyboardView final : public QWidget
{
public:
    explicit KeyboardView(QWidget *parent) : QWidget(parent)
    {
        // The height follows from the width of 340 and the drawing's own proportions, so the keys
        // aren't stretched.
        setFixedSize(340, int(340 * KeyboardDrawing::heightUnits / KeyboardDrawing::widthUnits));
        AccessibleRole::set(this, QAccessible::Graphic);
    }
    // Replaces the whole set of pressed keys, so a key that was let go disappears without a call
    // of its own.
    void set(std::optional<KeyboardDrawing::Keycode> marked, const QSet<std::uint16_t> &pressed)
    {
        m_state.marked = marked;
        m_state.pressed.clear();
        for (std::uint16_t key : pressed)
            m_state.pressed.insert(key);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // Taken from the palette on every paint, so a switch between light and dark shows without
        // another call to set().
        m_state.look = KeyboardDrawing::Look::fromPalette(palette());
        KeyboardDrawing::paint(painter, QRectF(rect()), m_state);
    }

private:
    KeyboardDrawing::State m_state;
};

// The coaching line under the practice text: the first rule that applies picks its text, symbol
// and colour.
class HintLine final : public QWidget
{
public:
    HintLine(const WelcomeWindowController &controller, QWidget *parent)
        : QWidget(parent), m_controller(controller)
    {
        setMinimumHeight(36);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        // Symbol and text start empty; nothing useful shows until refresh() has run.
        m_symbol = new TourSymbolView(QString(), QColor(), 16, this);
        m_text = new QLabel(this);
        m_text->setWordWrap(true);
        m_text->setFont(TourLook::calloutFont(this));
        m_text->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        row->addWidget(m_symbol, 0, Qt::AlignTop);
        row->addWidget(m_text, 1);
        AccessibleRole::set(this, QAccessible::StaticText);
    }

    // The order of the branches matters. Work in progress hides everything else, a finished step
    // comes before any coaching, and the call to click comes last, when the window is missing or
    // isn't the key window. A hint raised while the window is key shows there, but gives way to
    // that call once the window loses the keyboard.
    void refresh()
    {
        const WelcomeDemo &demo = m_controller.demo();
        const WelcomeDemo::Screen screen = demo.screen();
        QString text, symbol;
        QColor colour = StatusTints::secondary(this);
        if (m_controller.isWorking()) {
            text = TourTexts::workingNote();
            // An empty menu also ends the step, so it must be tested before the plain finished
            // case, which would mark it with the green tick.
            symbol = QStringLiteral("lock");
        } else if (demo.isStepDone() && demo.stepHint() == DemoCoach::Hint::menuEmpty()) {
            text = DemoCoach::Hint::menuEmpty().text(screen);
            symbol = QStringLiteral("info.circle");
        } else if (demo.isStepDone()) {
            text = demo.resultText().value_or(QString());
            symbol = QStringLiteral("checkmark.circle.fill");
            // Without a hint the line explains the step's gesture; on a screen that has no gesture
            // the text stays empty beside the symbol.
            colour = StatusTints::green();
        } else if (m_controller.window() && m_controller.isKey() && !m_controller.hint()) {
            if (auto gesture = screen.gesture())
                text = DemoCoach::explanation(gesture->kind);
            symbol = QStringLiteral("lightbulb");
        } else if (m_controller.window() && m_controller.isKey()) {
            // The hint can be dereferenced here because the branch above has already taken the
            // case without one.
            text = m_controller.hint()->text(screen);
            symbol = QStringLiteral("exclamationmark.bubble.fill");
            colour = StatusTints::orange();
        } else {
            text = TourTexts::clickToListen();
            symbol = QStringLiteral("cursorarrow.click");
            colour = StatusTints::orange();
        }
        m_text->setText(text);
        m_symbol->set(symbol, colour);
        // The line is read as one element, so its name has to follow the text each time.
        setAccessibleName(text);
    }

    QString text() const { return m_text->text(); }

private:
    const WelcomeWindowController &m_controller;
    TourSymbolView *m_symbol;
    QLabel *m_text;
};

class DemoStep final : public TourScreen
{
public:
    // The step number, title, marked key and caption are read from the demo's screen here and not
    // again, so one widget serves one step. The explanation, practice text and hint stay empty
    // until the first refresh().
    DemoStep(WelcomeWindowController &controller, QWidget *parent)
        : TourScreen(parent), m_controller(controller)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(10);
        const WelcomeDemo::Screen screen = controller.demo().screen();
        const int number = screen.stepNumber().value_or(1);

        auto *header = new QHBoxLayout;
        auto *step = TourLook::paragraph(TourTexts::stepHeader(number), this, true);
        step->setFont(TourLook::calloutFont(this));
        header->addWidget(step);
        header->addStretch(1);
        m_dots = new StepDots(controller, this);
        header->addWidget(m_dots);
        layout->addLayout(header);

        QLabel *title = TourLook::title(screen.stepTitle(), this);
        AccessibleRole::set(title, QAccessible::Heading);
        layout->addWidget(title);
        m_explanation = TourLook::paragraph(QString(), this, true);
        layout->addWidget(m_explanation);

        // The callback holds the controller by reference, as m_controller does, so the controller
        // must outlive this widget.
        m_text = new PracticeText([&controller](QRectF frame) { controller.setTextFrame(frame); }, this);
        layout->addWidget(m_text);

        // A screen without a gesture falls back to the right side, so the drawing has a key to
        // mark.
        const TriggerSide side = screen.gesture() ? screen.gesture()->side : TriggerSide::right;
        m_marked = KeyboardDrawing::keycode(side);
        auto *drawing = new QVBoxLayout;
        drawing->setSpacing(6);
        m_keyboard = new KeyboardView(this);
        m_keyboard->setAccessibleName(TourTexts::keyboardDrawingLabel());
        m_keyboard->setAccessibleDescription(TourTexts::keyboardDrawingValue(side));
        drawing->addWidget(m_keyboard, 0, Qt::AlignHCenter);
        auto *caption = TourLook::paragraph(TourTexts::keyCaption(screen), this, true);
        caption->setFont(TourLook::calloutFont(this));
        caption->setAlignment(Qt::AlignHCenter);
        AccessibleRole::decorate(caption); // the drawing's own value says which key is marked
        drawing->addWidget(caption);
        layout->addLayout(drawing);

        m_hint = new HintLine(controller, this);
        layout->addWidget(m_hint);
    }

    // Carries over only what can change within a step. It may be called after any change, since
    // the views take the full state each time and nothing is added up between calls.
    void refresh() override
    {
        const WelcomeDemo &demo = m_controller.demo();
        m_dots->set(demo.screen().stepNumber().value_or(1), demo.isStepDone());
        m_explanation->setText(demo.explanation());
        m_text->set(demo.text(), demo.textLanguage());
        m_keyboard->set(m_marked, m_controller.pressed());
        m_hint->refresh();
    }

private:
    WelcomeWindowController &m_controller;
    StepDots *m_dots;
    QLabel *m_explanation;
    PracticeText *m_text;
    KeyboardView *m_keyboard;
    KeyboardDrawing::Keycode m_marked;
    HintLine *m_hint;
};

} // namespace

namespace WelcomeScreens {

// The caller gets a plain pointer; with a parent given, Qt deletes the screen together with that
// parent.
TourScreen *intro(QWidget *parent)
{
    return new Intro(parent);
}

// Builds the step for whatever screen the demo is on at this moment, so the demo must be moved to
// the new step before the call.
TourScreen *demoStep(WelcomeWindowController &controller, QWidget *parent)
{
    return new DemoStep(controller, parent);
}

} // namespace WelcomeScreens
