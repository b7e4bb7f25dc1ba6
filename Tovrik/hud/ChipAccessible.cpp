#include "Tovrik/hud/ChipAccessible.h"

#include "Tovrik/hud/HUDView.h"

#include <QCoreApplication>

namespace {

QAccessibleInterface *chipFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("HUDView") && object && object->isWidgetType())
        return new ChipAccessible(static_cast<HUDView *>(object));
    return nullptr;
}

} // namespace

ChipAccessible::ChipAccessible(HUDView *view) : QAccessibleWidget(view, QAccessible::Notification) {}

void ChipAccessible::install()
{
    static const bool installed = [] {
        QAccessible::installFactory(chipFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

QString ChipAccessible::stopName()
{
    //: Screen reader, the cross that stops a running correction or translation
    return QCoreApplication::translate("StopHitArea", "Stop");
}

HUDView *ChipAccessible::view() const
{
    return static_cast<HUDView *>(widget());
}

QAccessible::Role ChipAccessible::role() const
{
    // Screen readers speak an object of this role when it comes into view, as they would a
    // desktop notification, without moving the user's focus to it.
    return QAccessible::Notification;
}

QAccessible::State ChipAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    const HUDModel *model = view()->model();
    if (!model)
        return state;
    state.busy = model->state().isRunning();
    state.invisible = !model->isVisible();
    state.focusable = false;
    return state;
}

QStringList ChipAccessible::actionNames() const
{
    const HUDModel *model = view()->model();
    if (model && model->stop() && model->state().isJobState())
        return {stopName()};
    return {};
}

QString ChipAccessible::localizedActionName(const QString &name) const
{
    return name;
}

QString ChipAccessible::localizedActionDescription(const QString &) const
{
    return {};
}

void ChipAccessible::doAction(const QString &name)
{
    HUDModel *model = view()->model();
    if (name != stopName() || !model || !model->state().isJobState())
        return;
    // Read at the moment of use: a stop that was cleared meanwhile never runs. A copy, as
    // stopping clears the model's own.
    if (const HUDModel::StopAction stop = model->stop())
        stop();
}
