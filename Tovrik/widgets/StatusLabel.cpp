/*
 * Lays out an icon beside a column of text and keeps the symbol, tint and accessible name in step
 * with what is shown. The constructor builds the row once; later setters change the labels in
 * place, and the icon is drawn again only through drawSymbol(), from the stored symbol and tint.
 * The subtitle label is made at the first call that needs it.
 */
#include "Tovrik/widgets/StatusLabel.h"

#include "Tovrik/settings/Form.h"
#include "Tovrik/settings/SettingsSymbols.h"
#include "Tovrik/widgets/AccessibleRole.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

constexpr int symbolSize = 16;
constexpr int symbolSpacing = 4;

} // namespace

StatusLabel::StatusLabel(const QString &symbol, const QColor &tint, const QString &title, QWidget *parent)
    : QWidget(parent), m_symbol(symbol), m_tint(tint)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(symbolSpacing);
    m_icon = new QLabel(this);
    m_icon->setFixedSize(symbolSize, symbolSize);
    // Needs m_icon, so it comes after the label is made.
    drawSymbol();
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    m_title = new QLabel(title, this);
    m_title->setWordWrap(true);
    column->addWidget(m_title);
    row->addLayout(column, 1);
    setAccessibleName(title);
    AccessibleRole::set(this, QAccessible::StaticText);
}

void StatusLabel::setSubtitle(const QString &subtitle)
{
    if (!m_subtitle) {
        m_subtitle = mutedLabel(subtitle, this);
        // Item 1 of the row is the text column, because the constructor adds the icon first;
        // changing that order breaks these casts.
        static_cast<QVBoxLayout *>(static_cast<QHBoxLayout *>(layout())->itemAt(1)->layout())
            ->addWidget(m_subtitle);
    }
    m_subtitle->setText(subtitle);
}

void StatusLabel::setTitleBold(bool bold)
{
    QFont font = m_title->font();
    font.setWeight(bold ? QFont::DemiBold : QFont::Normal);
    m_title->setFont(font);
}

void StatusLabel::setTitleFont(const QFont &font)
{
    m_title->setFont(font);
}

void StatusLabel::setSymbolSpacing(int spacing)
{
    // Reaches the outer row only; the gap between title and subtitle stays 2.
    layout()->setSpacing(spacing);
}

void StatusLabel::setTitle(const QString &title)
{
    m_title->setText(title);
    setAccessibleName(title);
}

void StatusLabel::set(const QString &title, const QString &symbol, const QColor &tint)
{
    setTitle(title);
    // The title is already updated; an unchanged symbol and tint need no new pixmap.
    if (symbol == m_symbol && tint == m_tint)
        return;
    m_symbol = symbol;
    m_tint = tint;
    drawSymbol();
}

void StatusLabel::drawSymbol()
{
    m_icon->setPixmap(SettingsSymbols::pixmap(m_symbol, m_tint, symbolSize, devicePixelRatioF()));
}
