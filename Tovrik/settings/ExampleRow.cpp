/*
 * Lays out one example as two labels with an arrow between them and gives the whole row a single
 * accessible name. The arrow is drawn once in the constructor, and set changes the texts and the
 * spoken name together.
 */
#include "Tovrik/settings/ExampleRow.h"

#include "Tovrik/settings/SettingsSymbols.h"
#include "Tovrik/widgets/AccessibleRole.h"

#include <QHBoxLayout>
#include <QLabel>

ExampleRow::ExampleRow(QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_from = new QLabel(this);
    m_from->setWordWrap(true);
    row->addWidget(m_from, 1);
    auto *arrow = new QLabel(this);
    arrow->setPixmap(SettingsSymbols::pixmap(QStringLiteral("arrow.right"),
                                             palette().color(QPalette::WindowText), 14, devicePixelRatioF()));
    auto *result = new QHBoxLayout;
    result->setSpacing(6);
    result->addWidget(arrow);
    m_to = new QLabel(this);
    result->addWidget(m_to);
    row->addLayout(result);
    AccessibleRole::set(this, QAccessible::StaticText);
}

// Without a spoken text the name is built from both labels. The two-argument arg fills both places
// in one pass, so a "%2" inside from stays plain text.
void ExampleRow::set(const QString &from, const QString &to, const QString &spoken)
{
    m_from->setText(from);
    m_to->setText(to);
    //: Screen reader, a row of what a double tap does: text in one language goes to another
    setAccessibleName(spoken.isEmpty() ? tr("%1 goes to %2").arg(from, to) : spoken);
}

QString ExampleRow::from() const
{
    return m_from->text();
}

QString ExampleRow::to() const
{
    return m_to->text();
}
