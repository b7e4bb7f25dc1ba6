/*
 * Builds the numbered menu and runs it as a coroutine that ends with the picked entry or none.
 * Each entry's action carries its index in the list as the `tovrikTag` property; number keys, the
 * auto-pick timer and the final lookup all rely on it, and the header and separator have no tag,
 * so they are skipped. A pick only records the tag; the menu's hiding is what wakes the coroutine,
 * which then turns the tag back into an entry.
 */
#include "Tovrik/menus/ChoiceMenu.h"

#include "Tovrik/desktop/ScreenLayout.h"
#include "TovrikCore/lang/Language.h"
#include "TovrikCore/menu/MenuPlacement.h"
#include "TovrikCore/runtime/Wakeup.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>

Q_LOGGING_CATEGORY(lcMenu, "app.tovrik.Tovrik.menu")

namespace ChoiceMenu {

namespace {

constexpr int numberKeyCount = 9;

// Digits 1 to 9 pick the entries that carry them while the menu is open.
class NumberedMenu : public QMenu
{
public:
    using QMenu::QMenu;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        const QString typed = event->text();
        // Matching the typed text rather than the key code accepts a digit however the layout
        // produces it. With Ctrl, Alt or Meta held the press is left to QMenu.
        if (typed.size() == 1 && typed[0] >= QLatin1Char('1') && typed[0] <= QLatin1Char('9') &&
            !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
            // Tags count from 0, so typing 3 looks for tag 2. A digit beyond the last entry
            // matches no action and falls through to QMenu.
            const int index = typed[0].digitValue() - 1;
            for (QAction *action : actions()) {
                if (action->property("tovrikTag").isValid() &&
                    action->property("tovrikTag").toInt() == index) {
                    // Triggering first records the pick before closing wakes the coroutine;
                    // `trigger()` alone would leave the menu open.
                    action->trigger();
                    close();
                    return;
                }
            }
        }
        QMenu::keyPressEvent(event);
    }
};

} // namespace

QString title(TriggerSide side)
{
    if (side == TriggerSide::right)
        //: The right trigger key's menu, a list of styles
        return QCoreApplication::translate("ChoiceMenu", "Rewrite As");
    //: The left trigger key's menu, a list of languages
    return QCoreApplication::translate("ChoiceMenu", "Translate Into");
}

QString entryTitle(const Rewrite &entry)
{
    if (const auto *into = entry.as<Rewrite::TranslateInto>())
        return into->language.capitalizedName(Language::interfaceLocale());
    if (const auto *restyle = entry.as<Rewrite::Restyle>())
        return restyle->style.title();
    return entry.label();
}

// The identifier becomes the action's object name, which the auto-pick compares with its id. A
// language gives its code here, not its name in the interface language.
QString entryIdentifier(const Rewrite &entry)
{
    if (const auto *into = entry.as<Rewrite::TranslateInto>())
        return into->language.code();
    if (const auto *restyle = entry.as<Rewrite::Restyle>())
        return restyle->style.rawValue();
    return entry.label();
}

QMenu *build(const QList<Rewrite> &entries, TriggerSide side)
{
    auto menu = new NumberedMenu;
    // The screen reader says the menu's name as it opens; a section header alone is not read.
    menu->setTitle(title(side));
    menu->setAccessibleName(title(side));
    menu->addSection(title(side));
    for (int i = 0; i < entries.size(); ++i) {
        // Index 9 is the tenth entry, the first without a number key. With nine entries or fewer
        // no separator is added.
        if (i == numberKeyCount)
            menu->addSeparator();
        QAction *action = menu->addAction(entryTitle(entries[i]));
        action->setObjectName(entryIdentifier(entries[i]));
        action->setProperty("tovrikTag", i);
        if (i < numberKeyCount)
            action->setShortcut(QKeySequence(QString::number(i + 1)));
    }
    return menu;
}

// The entries are taken by value, so the coroutine keeps its own list while suspended and a tag
// still points at the right entry afterwards. `screens` is a reference, used only before the wait.
QCoro::Task<std::optional<Rewrite>> pick(QList<Rewrite> entries, TriggerSide side, ScreenRect anchor,
                                         std::optional<AutoPick> autoPick, ScreenLayout &screens)
{
    std::unique_ptr<QMenu> menu(build(entries, side));
    std::optional<int> picked;
    for (QAction *action : menu->actions()) {
        if (action->property("tovrikTag").isValid())
            QObject::connect(action, &QAction::triggered, menu.get(),
                             [&picked, tag = action->property("tovrikTag").toInt()] { picked = tag; });
    }

    QTimer autoTimer;
    if (autoPick) {
        std::optional<QString> id = autoPick->id;
        // With an empty list and no id given, `id` stays empty and the timer just closes the menu.
        if (!id && !entries.isEmpty())
            id = entryIdentifier(entries.first());
        autoTimer.setSingleShot(true);
        // An id that matches no entry closes the menu without a pick, so the result is none. If
        // two entries share an identifier, the first one wins.
        QObject::connect(&autoTimer, &QTimer::timeout, menu.get(), [&menu, id] {
            for (QAction *action : menu->actions()) {
                if (action->property("tovrikTag").isValid() && id && action->objectName() == *id) {
                    action->trigger();
                    break;
                }
            }
            menu->close();
        });
        // Seconds to whole milliseconds: 0.25 becomes 250.
        autoTimer.start(int(autoPick->after * 1000));
    }

    // Closing runs before the chosen action's signal; resolving from the event loop lets both land.
    auto closed = std::make_shared<Wakeup>([](std::coroutine_handle<> h) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [h] { h.resume(); }, Qt::QueuedConnection);
    });
    QObject::connect(menu.get(), &QMenu::aboutToHide, menu.get(), [closed] { closed->fire(true); });

    // When no screen frame is found for the anchor, the anchor itself serves as the bounds.
    const ScreenRect visible = screens.visibleFrameFor(anchor).value_or(anchor);
    const ScreenPoint origin = MenuPlacement::origin(menu->sizeHint().height(), anchor, visible);
    // The first entry is where the keys (and a screen reader) start; a menu that opens on nothing
    // leaves the screen reader silent.
    QAction *first = nullptr;
    for (QAction *action : menu->actions()) {
        if (action->property("tovrikTag").isValid()) {
            first = action;
            break;
        }
    }
    menu->popup(screens.toDesktop(origin));
    if (first)
        menu->setActiveAction(first);
    qCInfo(lcMenu) << "hold menu shown with" << entries.size() << "entries";
    co_await closed->wait();
    autoTimer.stop();
    // `picked` is still empty when the menu closed without a triggered entry, as after Escape.
    if (!picked || *picked < 0 || *picked >= entries.size()) {
        qCInfo(lcMenu) << "hold menu dismissed";
        co_return std::nullopt;
    }
    qCInfo(lcMenu) << "hold menu entry" << *picked + 1 << "picked";
    co_return entries[*picked];
}

} // namespace ChoiceMenu
