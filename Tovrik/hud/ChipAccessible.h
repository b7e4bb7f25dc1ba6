#pragma once

#include <QAccessibleWidget>

class HUDView;

// The chip as a screen reader meets it: one notification, named by what the chip is doing (the
// last thing it announced), busy while a hold or a job runs, with a "Stop" action while its job
// can be stopped. Its drawing has no parts of its own to visit.
class ChipAccessible final : public QAccessibleWidget
{
public:
    explicit ChipAccessible(HUDView *view);

    // Makes every chip's view answer with this interface (once per process).
    static void install();
    // The action's name, as screen readers list and speak it.
    static QString stopName();

    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }

    QStringList actionNames() const override;
    QString localizedActionName(const QString &name) const override;
    QString localizedActionDescription(const QString &name) const override;
    void doAction(const QString &name) override;
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    HUDView *view() const;
};
