#pragma once

#include <QColor>
#include <QLabel>
#include <QWidget>

// A label with a tinted symbol: the status rows (launch-at-login approval, Accessibility, access
// level), footers with a warning triangle, the paused notice, and the tour's state lines. The
// symbol is tinted, the title in the ordinary text colour, 4 points apart (the tour sets its own
// spacing), centred vertically. It is one element for a screen reader (its children are not
// visited), named by default by its title; a row that speaks otherwise sets the accessible name and
// description itself.
class StatusLabel : public QWidget
{
    Q_OBJECT
public:
    StatusLabel(const QString &symbol, const QColor &tint, const QString &title, QWidget *parent = nullptr);

    // A second line under the title (the paused notice): callout font, muted colour.
    void setSubtitle(const QString &subtitle);
    void setTitleBold(bool bold);
    void setTitleFont(const QFont &font);
    void setSymbolSpacing(int spacing);
    // A new title, also the new accessible name.
    void setTitle(const QString &title);
    // A line whose state changes: its title, symbol and tint together.
    void set(const QString &title, const QString &symbol, const QColor &tint);

    QString title() const { return m_title->text(); }
    QString symbol() const { return m_symbol; }
    QColor tint() const { return m_tint; }

private:
    void drawSymbol();

    QString m_symbol;
    QColor m_tint;
    QLabel *m_icon;
    QLabel *m_title;
    QLabel *m_subtitle = nullptr;
};
