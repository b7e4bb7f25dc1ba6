/*
 * Lays out a fixed-size symbol beside a column holding a wrapping title and, once asked for, a
 * subtitle. The title also serves as the widget's accessible name, and changing it updates both.
 */
#include "Tovrik/settings/StatusLabel.h"

#include "Tovrik/settings/AccessibleRole.h"
#include "Tovrik/settings/Form.h"
#include "Tovrik/settings/SettingsSymbols.h"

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
    m_icon->setPixmap(SettingsSymbols::pixmap(symbol, tint, symbolSize, devicePixelRatioF()));
    m_icon->setFixedSize(symbolSize, symbolSize);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    m_title = new QLabel(title, this);
    m_title->setWordWrap(true);
    column->addWidget(m_title);
    // The column must stay the row's second item, since `setSubtitle` finds it by index 1.
    row->addLayout(column, 1);
    setAccessibleName(title);
    AccessibleRole::set(this, QAccessible::StaticText);
}

void StatusLabel::setSubtitle(const QString &subtitle)
{
    // The label is made on the first call only; later calls just replace its text.
    if (!m_subtitle) {
        m_subtitle = mutedLabel(subtitle, this);
        // These casts are unchecked and rely on the layout built in the constructor.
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

void StatusLabel::setTitle(const QString &title)
{
    m_title->setText(title);
    // This replaces an accessible name the caller set earlier.
    setAccessibleName(title);
}
