/*
 * Shows an arrangement of menu entries as two lists, shown and hidden, and lets the user tick,
 * move and drag them. Each edit goes through `apply`, which reads the arrangement from the source,
 * changes that copy and writes it back. `rebuild` goes the other way: it reads the source and
 * makes the rows anew. Since that replaces the control the user was on, `apply` notes its object
 * name and `rebuild` ends by focusing the control that now bears it.
 */
#include "Tovrik/settings/MenuArrangementSections.h"

#include "Tovrik/settings/SettingsSymbols.h"
#include "Tovrik/widgets/AccessibleRole.h"
#include "Tovrik/widgets/MutedPrimary.h"
#include "Tovrik/widgets/StatusLabel.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QVBoxLayout>

namespace {

// Marks a drag as one of these rows; its data is the row's position as decimal text.
constexpr const char *rowMimeType = "application/x-tovrik-menu-row";
// The number column is at least this wide, so names line up with and without a number.
constexpr int numberWidth = 12;

QString tr(const char *text)
{
    return QCoreApplication::translate("MenuArrangementSections", text);
}

// A shown row, which the user can drag to a new place by any part that is not a control.
class DraggableRow : public QWidget
{
public:
    // The position is the row's index in the shown list when it was made, so it holds only until
    // the order changes and the rows are rebuilt.
    DraggableRow(int position, QWidget *parent) : QWidget(parent), m_position(position) {}

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        // Kept in the row's own coordinates, where it serves both as the start for the drag
        // threshold and as the picture's hot spot.
        if (event->button() == Qt::LeftButton)
            m_pressAt = event->position().toPoint();
        QWidget::mousePressEvent(event);
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        // Small movements of a held button do not start a drag. With a start distance of 10,
        // moving 6 across and 4 down is just enough.
        if (!(event->buttons() & Qt::LeftButton) ||
            (event->position().toPoint() - m_pressAt).manhattanLength() < QApplication::startDragDistance())
            return;
        auto *mime = new QMimeData;
        mime->setData(rowMimeType, QByteArray::number(m_position));
        auto *drag = new QDrag(this);
        // The drag takes ownership of the MIME data.
        drag->setMimeData(mime);
        drag->setPixmap(grab());
        drag->setHotSpot(m_pressAt);
        // Returns only when the drag has ended, by which time a drop may have changed the
        // arrangement; nothing of the row is used afterwards.
        drag->exec(Qt::MoveAction);
    }

private:
    int m_position;
    QPoint m_pressAt;
};

// Takes drops of shown rows and turns the drop point into a destination.
class DropTarget : public QObject
{
public:
    // The area owns this object. The rows are asked for at each drop instead of being kept,
    // because a rebuild replaces them.
    DropTarget(QWidget *area, std::function<QList<QWidget *>()> rows, std::function<void(int, int)> drop)
        : QObject(area), m_rows(std::move(rows)), m_drop(std::move(drop))
    {
        area->setAcceptDrops(true);
        // Only the area is watched, which is what makes the cast in `eventFilter` valid. Qt passes
        // a drag over a child that takes no drops to the nearest ancestor that does.
        area->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *area = static_cast<QWidget *>(watched);
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // The enter and move events both derive from `QDropEvent`, so one cast serves both.
            auto *drag = static_cast<QDropEvent *>(event);
            // Returning false leaves drags of other data to the area's own handling.
            if (!drag->mimeData()->hasFormat(rowMimeType))
                return false;
            drag->acceptProposedAction();
            return true;
        }
        case QEvent::Drop: {
            auto *drop = static_cast<QDropEvent *>(event);
            if (!drop->mimeData()->hasFormat(rowMimeType))
                return false;
            const int from = drop->mimeData()->data(rowMimeType).toInt();
            const QList<QWidget *> rows = m_rows();
            // The destination is the first row whose middle lies below the pointer, or the end
            // when there is none. With middles at 10, 30 and 50, a drop at 35 gives 2 and one at
            // 60 gives 3. The dragged row is counted as well, so the value runs from 0 to the
            // number of rows.
            int to = int(rows.size());
            for (int i = 0; i < rows.size(); ++i) {
                // A row's own geometry is relative to its parent, so it is mapped into the area,
                // where the drop position is measured.
                const QRect geometry(rows[i]->mapTo(area, QPoint(0, 0)), rows[i]->size());
                if (drop->position().y() < geometry.center().y()) {
                    to = i;
                    break;
                }
            }
            drop->acceptProposedAction();
            m_drop(from, to);
            return true;
        }
        default:
            return false;
        }
    }

private:
    std::function<QList<QWidget *>()> m_rows;
    std::function<void(int, int)> m_drop;
};

} // namespace

MenuArrangementSections::MenuArrangementSections(Texts texts, Source source, bool showsHidden,
                                                 QWidget *parent)
    : QWidget(parent), m_texts(std::move(texts)), m_source(std::move(source)), m_showsHidden(showsHidden)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    m_shown = new FormSection(m_texts.header, this);
    column->addWidget(m_shown);
    m_hidden = new FormSection(QString(), this);
    // The hidden section's header folds it open and closed.
    m_hiddenToggle = new QToolButton(m_hidden);
    m_hiddenToggle->setCheckable(true);
    // Set before `toggled` is connected, so it causes no rebuild while the sections are still
    // being put together.
    m_hiddenToggle->setChecked(m_showsHidden);
    m_hiddenToggle->setAutoRaise(true);
    m_hiddenToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QFont bold = m_hiddenToggle->font();
    bold.setWeight(QFont::DemiBold);
    m_hiddenToggle->setFont(bold);
    // The cast is unchecked: it relies on the section's layout being a `QVBoxLayout`. Index 0 puts
    // the toggle above everything else in the section.
    static_cast<QVBoxLayout *>(m_hidden->layout())->insertWidget(0, m_hiddenToggle, 0, Qt::AlignLeft);
    connect(m_hiddenToggle, &QToolButton::toggled, this, [this](bool open) {
        m_showsHidden = open;
        rebuild();
    });
    column->addWidget(m_hidden);
    new DropTarget(
        m_shown,
        [this] {
            QList<QWidget *> rows;
            // `findChildren` follows the order of the object tree, not of the screen. Sorting by
            // global height makes a row's index agree with what the user sees, as the drop
            // calculation requires.
            for (QWidget *row : m_shown->findChildren<DraggableRow *>())
                if (row->isVisible())
                    rows << row;
            std::sort(rows.begin(), rows.end(), [](QWidget *a, QWidget *b) {
                return a->mapToGlobal(QPoint()).y() < b->mapToGlobal(QPoint()).y();
            });
            return rows;
        },
        [this](int from, int to) { dropRow(from, to); });
    // Comes last because it uses both sections and the toggle.
    rebuild();
}

void MenuArrangementSections::setEmptyText(const QString &empty)
{
    // An unchanged text skips the rebuild, which would replace the controls for nothing.
    if (empty == m_texts.empty)
        return;
    m_texts.empty = empty;
    rebuild();
}

void MenuArrangementSections::apply(const std::function<void(Positions &)> &operation)
{
    // Only a control inside this widget is remembered, so a later rebuild does not draw the focus
    // away from elsewhere. The name must be taken before the write, in case the write leads to a
    // rebuild.
    if (QWidget *focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        m_focusName = focused->objectName();
    // Starts from the source's current arrangement and not from what the rows display. The rows
    // themselves change only at the next `rebuild`, which is not called here.
    Positions arrangement = m_source.read();
    operation(arrangement);
    m_source.write(arrangement);
}

void MenuArrangementSections::dropRow(int from, int to)
{
    apply([from, to](Positions &arrangement) { arrangement.move({from}, to); });
}

void MenuArrangementSections::rebuild()
{
    // One reading serves the whole rebuild, so both lists, the numbers and the button states agree
    // with each other.
    const Positions arrangement = m_source.read();
    m_shown->clearRows();
    for (const int entry : arrangement.shown())
        m_shown->addRow(makeRow(entry, arrangement, true));
    if (arrangement.shown().empty()) {
        auto *warning =
            new StatusLabel(QStringLiteral("exclamationmark.triangle.fill"), mutedPrimary(), m_texts.empty);
        m_shown->setFooterWidget(warning);
    } else {
        m_shown->setFooterText(m_texts.footer);
    }
    // Nothing shown leaves an empty box; the section then is its header and the warning.
    m_shown->box()->setVisible(!arrangement.shown().empty());

    const std::vector<int> hidden = arrangement.hidden();
    m_hidden->setVisible(!hidden.empty());
    // The count stays visible while the section is folded: a text of "Hidden" with three entries
    // reads "Hidden (3)".
    m_hiddenToggle->setText(m_texts.hidden + QStringLiteral(" (") + QString::number(hidden.size()) +
                            QStringLiteral(")"));
    m_hidden->box()->setAccessibleName(m_texts.hidden);
    m_hiddenToggle->setArrowType(m_showsHidden ? Qt::DownArrow : Qt::RightArrow);
    m_hidden->clearRows();
    // While folded, the hidden rows are not made at all. An entry unticked then gets no new
    // control, and the focus has nothing to return to.
    if (m_showsHidden) {
        for (const int entry : hidden)
            m_hidden->addRow(makeRow(entry, arrangement, false));
    }
    m_hidden->box()->setVisible(m_showsHidden && !hidden.empty());
    // Must follow the making of all rows, since the remembered control may be in either section.
    restoreFocus();
}

QWidget *MenuArrangementSections::makeRow(int entry, const Positions &arrangement, bool shown)
{
    const QString name = m_source.name(entry);
    // The entry comes from the shown list itself, so the search finds it; its distance from the
    // start is the position that a drag carries.
    QWidget *row =
        shown
            ? new DraggableRow(int(std::find(arrangement.shown().begin(), arrangement.shown().end(), entry) -
                                   arrangement.shown().begin()),
                               nullptr)
            : new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);

    auto *show = new QCheckBox(row);
    // The same name is used in both sections, so the focus follows an entry when its tick moves it
    // from one to the other.
    show->setObjectName(QStringLiteral("show:%1").arg(entry));
    // Set before the connection below; otherwise building a row would write the arrangement back.
    show->setChecked(shown);
    show->setAccessibleName(tr("Show %1 in the menu").arg(name));
    // Captures the entry and not its position, so it still means the same entry after a reorder.
    connect(show, &QCheckBox::toggled, this, [this, entry](bool on) {
        apply([entry, on](Positions &arrangement) { arrangement.setShown(entry, on); });
    });
    line->addWidget(show);

    const std::optional<int> number = arrangement.numberKey(entry);
    QWidget *numberItem;
    if (number) {
        auto *label = new QLabel(QString::number(*number), row);
        label->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        setMutedText(label);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setAccessibleName(tr("Number key %1").arg(*number));
        numberItem = label;
    } else {
        // No number: an empty place the screen reader passes over.
        numberItem = new QWidget(row);
    }
    numberItem->setMinimumWidth(numberWidth);
    line->addWidget(numberItem);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new QLabel(name, row));
    // The summary function may be empty; the row then shows just the name.
    if (m_source.summary)
        texts->addWidget(mutedLabel(m_source.summary(entry), row));
    line->addLayout(texts, 1);

    if (shown) {
        const auto &order = arrangement.shown();
        // A shown row implies a list that is not empty, so front and back are valid. A lone entry
        // is both first and last, which disables both buttons.
        const bool first = order.front() == entry;
        const bool last = order.back() == entry;
        // Capturing by reference is fine for this helper, which runs only within this call. The
        // click handler inside outlives it and therefore copies the entry and the offset.
        const auto mover = [&](const QString &symbol, const QString &title, int offset, bool enabled) {
            auto *button = new QToolButton(row);
            button->setObjectName(QStringLiteral("%1:%2").arg(offset < 0 ? "up" : "down").arg(entry));
            button->setAutoRaise(true);
            button->setIcon(SettingsSymbols::icon(symbol, palette().color(QPalette::WindowText)));
            AccessibleRole::setPointerToolTip(button, title);
            button->setAccessibleName(title);
            button->setEnabled(enabled);
            connect(button, &QToolButton::clicked, this, [this, entry, offset] {
                apply([entry, offset](Positions &arrangement) { arrangement.move(entry, offset); });
            });
            line->addWidget(button);
        };
        mover(QStringLiteral("chevron.up"), tr("Move %1 up").arg(name), -1, !first);
        mover(QStringLiteral("chevron.down"), tr("Move %1 down").arg(name), +1, !last);
    }
    return row;
}

void MenuArrangementSections::restoreFocus()
{
    // Empty when no edit came from a focused control here, as when the section is folded or the
    // empty text changes; the focus then stays as it is.
    if (m_focusName.isEmpty())
        return;
    // A move can disable the very button that caused it: once entry 5 reaches the top, "up:5" is
    // disabled and is not given the focus.
    if (auto *control = findChild<QWidget *>(m_focusName); control && control->isEnabled())
        control->setFocus(Qt::OtherFocusReason);
    // Cleared even when no control was found, so an old name cannot pull the focus back at a later
    // rebuild.
    m_focusName.clear();
}
