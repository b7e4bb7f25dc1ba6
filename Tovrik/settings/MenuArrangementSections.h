#pragma once

#include "Tovrik/settings/Form.h"
#include "TovrikCore/menu/MenuArrangement.h"

#include <QToolButton>
#include <QWidget>

#include <functional>

// The editor of one hold menu: the shown entries in menu order with their number keys, a checkbox
// to show or hide each, buttons and dragging to reorder, and the hidden entries in a collapsible
// list of their own. Every change reads the whole arrangement, applies one operation and writes it
// back at once. Entries are held by their position in the arrangement's `all`, so one editor
// serves languages and styles alike (see `MenuArrangementSections::make`).
class MenuArrangementSections : public QWidget
{
    Q_OBJECT
public:
    using Positions = MenuArrangement<int>;

    struct Texts
    {
        QString header; // over the shown entries
        QString hidden; // over the hidden ones, before the count
        QString footer; // under the shown entries
        QString empty;  // in place of the footer when nothing is shown
    };
    struct Source
    {
        std::function<Positions()> read;
        std::function<void(const Positions &)> write;
        std::function<QString(int)> name;
        std::function<QString(int)> summary; // none: no second line
    };

    MenuArrangementSections(Texts texts, Source source, bool showsHidden, QWidget *parent = nullptr);

    // The arrangement of `Entry` values as positions in its `all`, and back.
    template<typename Entry> static Positions positions(const MenuArrangement<Entry> &arrangement);
    template<typename Entry>
    static MenuArrangement<Entry> entries(const Positions &positions, const std::vector<Entry> &all);

    // Shows the arrangement as it is now; the tab calls it when the preference changes.
    void rebuild();
    // The warning changes with the double tap's switch.
    void setEmptyText(const QString &empty);

    bool showsHidden() const { return m_showsHidden; }
    FormSection *shownSection() const { return m_shown; }
    FormSection *hiddenSection() const { return m_hidden; }

    // A drop of the shown row at `from` before the row at `to` (the count: the end).
    void dropRow(int from, int to);

private:
    void apply(const std::function<void(Positions &)> &operation);
    QWidget *makeRow(int entry, const Positions &arrangement, bool shown);
    void restoreFocus();

    Texts m_texts;
    Source m_source;
    bool m_showsHidden;
    FormSection *m_shown;
    FormSection *m_hidden;
    QToolButton *m_hiddenToggle;
    QString m_focusName;
};

template<typename Entry>
MenuArrangementSections::Positions
MenuArrangementSections::positions(const MenuArrangement<Entry> &arrangement)
{
    std::vector<int> all;
    std::vector<int> shown;
    for (size_t i = 0; i < arrangement.all().size(); ++i)
        all.push_back(int(i));
    for (const Entry &entry : arrangement.shown()) {
        const auto it = std::find(arrangement.all().begin(), arrangement.all().end(), entry);
        shown.push_back(int(it - arrangement.all().begin()));
    }
    return Positions(all, shown);
}

template<typename Entry>
MenuArrangement<Entry> MenuArrangementSections::entries(const Positions &positions,
                                                        const std::vector<Entry> &all)
{
    std::vector<Entry> shown;
    for (const int position : positions.shown())
        shown.push_back(all.at(size_t(position)));
    return MenuArrangement<Entry>(all, shown);
}
