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
// again whenever a value it shows changes. Main thread only.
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

    // Builds the menu anew from the table.
    void rebuild();

signals:
    // After every rebuild.
    void rebuilt();

private:
    QList<Item> accountLines() const;

    AppServices &m_services;
    std::function<void()> m_quit;
    std::unique_ptr<QMenu> m_menu;
    QColor m_imageColor;
};
