/*
 * Builds the grouped look of the settings tabs: a form stacks sections, and a section stacks a
 * header, a painted box of rows and a footer slot. Rows become children of the box and items of
 * its layout, and the box finds those children again when it paints the lines between them. Rows
 * and footers that are taken out are detached at once but deleted later, so a section can be
 * rebuilt from inside a signal of one of its own controls.
 */
#include "Tovrik/settings/Form.h"

#include "Tovrik/widgets/AccessibleRole.h"
#include "Tovrik/widgets/MutedPrimary.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace {

// The look of the grouped form.
constexpr int boxRadius = 8;
constexpr int rowPadding = 8;
constexpr int sectionSpacing = 14;

// The box the rows sit in: a rounded panel a step off the window's background.
class SectionBox : public QFrame
{
public:
    using QFrame::QFrame;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The window colour itself tells dark from light, and each case has its own step, as a
        // light colour has little room left to get brighter.
        const bool dark = palette().color(QPalette::Window).lightnessF() < 0.5;
        QColor fill = palette().color(QPalette::Window);
        fill = dark ? fill.lighter(125) : fill.lighter(106);
        QColor edge = palette().color(QPalette::WindowText);
        edge.setAlphaF(0.12f);
        QPainterPath path;
        // A one-pixel pen is centred on its path, so the half-pixel inset keeps the whole edge
        // inside the widget.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), boxRadius, boxRadius);
        painter.fillPath(path, fill);
        painter.strokePath(path, QPen(edge, 1));
        // Hairlines between rows.
        const QList<QWidget *> rows = findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
        // Children come in the order they were added as children, not by position, so the bottoms
        // are sorted before the lowest is dropped; nothing follows that row. Hidden rows get no
        // line.
        QList<int> bottoms;
        for (QWidget *row : rows) {
            if (row->isVisible())
                bottoms << row->geometry().bottom();
        }
        std::sort(bottoms.begin(), bottoms.end());
        if (!bottoms.isEmpty())
            bottoms.removeLast();
        painter.setPen(QPen(edge, 1));
        // The line runs in the middle of the 8-pixel gap between rows: a row whose last pixel is
        // 39 has the next one start at 48, and 39 + 0.5 + 4 puts the line at 43.5, the centre of
        // pixel 43.
        for (const int y : bottoms)
            painter.drawLine(QPointF(rowPadding * 1.5, y + 0.5 + rowPadding / 2.0),
                             QPointF(width() - rowPadding * 1.5, y + 0.5 + rowPadding / 2.0));
    }
};

} // namespace

FormSection::FormSection(const QString &header, QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    m_header = new QLabel(header, this);
    QFont font = m_header->font();
    font.setWeight(QFont::DemiBold);
    m_header->setFont(font);
    m_header->setContentsMargins(rowPadding, 0, 0, 0);
    m_header->setVisible(!header.isEmpty());
    column->addWidget(m_header);
    m_box = new SectionBox(this);
    // A group named by its header: a plain frame reads to a screen reader as a window of its own.
    AccessibleRole::set(m_box, QAccessible::Grouping, false);
    m_box->setAccessibleName(header);
    m_rows = new QVBoxLayout(m_box);
    m_rows->setContentsMargins(rowPadding * 1.5, rowPadding, rowPadding * 1.5, rowPadding);
    m_rows->setSpacing(rowPadding);
    column->addWidget(m_box);
    m_footerSlot = new QVBoxLayout;
    m_footerSlot->setContentsMargins(rowPadding, 0, rowPadding, 0);
    column->addLayout(m_footerSlot);
}

void FormSection::addRow(QWidget *row)
{
    row->setParent(m_box);
    m_rows->addWidget(row);
}

void FormSection::addRow(QLayout *row)
{
    // A layout has to sit in a widget of its own, because the box paints its lines by child
    // widgets and clearRows deletes rows as widgets.
    auto *holder = new QWidget(m_box);
    row->setContentsMargins(0, 0, 0, 0);
    holder->setLayout(row);
    m_rows->addWidget(holder);
}

QWidget *FormSection::addLabelledRow(const QString &label, QWidget *content)
{
    auto *title = new QLabel(label);
    title->setBuddy(content);
    return addLabelledRow(title, content);
}

// Returns the whole row, so that a caller can show or hide label and content together.
QWidget *FormSection::addLabelledRow(QWidget *label, QWidget *content)
{
    auto *row = new QWidget(m_box);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    label->setParent(row);
    line->addWidget(label, 1);
    content->setParent(row);
    line->addWidget(content, 0, Qt::AlignRight | Qt::AlignVCenter);
    m_rows->addWidget(row);
    return row;
}

void FormSection::setFooterText(const QString &text)
{
    if (text.isEmpty()) {
        setFooterWidget(nullptr);
        return;
    }
    setFooterWidget(mutedLabel(text));
}

void FormSection::setFooterWidget(QWidget *footer)
{
    // The old footer leaves the section now and is deleted once control is back in the event loop.
    // The new footer must therefore be a different widget from the one in place.
    if (m_footer) {
        m_footer->hide();
        m_footer->setParent(nullptr);
        m_footer->deleteLater();
    }
    m_footer = footer;
    if (footer)
        m_footerSlot->addWidget(footer);
}

void FormSection::clearRows()
{
    // Later, not now: the control whose signal led here may still be on the stack.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        if (QWidget *row = item->widget()) {
            row->hide();
            row->setParent(nullptr);
            row->deleteLater();
        }
        // The item taken from the layout belongs to the caller, and deleting it does not delete
        // its widget.
        delete item;
    }
}

int FormSection::rowCount() const
{
    return m_rows->count();
}

Form::Form(QWidget *parent) : QWidget(parent)
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(16, 12, 16, 16);
    m_column->setSpacing(sectionSpacing);
}

void Form::addSection(QWidget *section)
{
    section->setParent(this);
    m_column->addWidget(section);
}

void Form::addStretch()
{
    m_column->addStretch(1);
}

QLabel *mutedLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setFont(calloutFont(label->font()));
    setMutedText(label);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    return label;
}

QFont calloutFont(const QFont &base)
{
    QFont font = base;
    // A font sized in pixels reports a point size of -1 and is left as it is; a 10-point font
    // becomes 9.2.
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * 0.92);
    return font;
}
