#pragma once

#include <QColor>
#include <QKeySequence>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QMenu;
struct AppServices;

// The tray icon's menu: the version, what the Shift keys do, the account, the accessibility
// request, pause and resume, updates, settings and quit. Built from one table of items and built
// again whenever a value it shows changes. Ctrl+, and Ctrl+Q work while the menu is open where
// the program draws it; where the panel draws it from its D-Bus copy, the keys go to the panel and
// never reach the program, so there the menu shows no shortcut. Main thread only.
class TrayMenu : public QObject
{
    Q_OBJECT

public:
    struct Item
    {
        enum class Kind { text, button, separator };
        Kind kind = Kind::text;
        QString title;
        // The picture beside the title, by its system-image name; none when empty.
        QString systemImage;
        bool enabled = true;
        std::function<void()> action;
        QKeySequence shortcut;
    };

    // `quit` ends the program.
    TrayMenu(AppServices &services, std::function<void()> quit, QObject *parent = nullptr);
    ~TrayMenu() override;

    QMenu *menu() const { return m_menu.get(); }

    // The items shown for the values as they are now, top to bottom.
    QList<Item> items() const;

    // The colour the pictures beside the items are drawn in where the icon theme has none.
    void setImageColor(const QColor &color);

    // Whether the panel draws the menu from its D-Bus copy (a StatusNotifierItem host) rather
    // than the program (an XEmbed tray).
    void setDrawnByPanel(bool drawnByPanel);

    // Builds the menu anew from the table.
    void rebuild();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    // After every rebuild.
    void rebuilt();

private:
    QList<Item> accountLines() const;

    AppServices &m_services;
    std::function<void()> m_quit;
    std::unique_ptr<QMenu> m_menu;
    QColor m_imageColor;
    bool m_drawnByPanel = false;
};
