#pragma once
// Reads another process's windows over AT-SPI as a screen reader does: every element's role,
// name and description, and its default action. For the tour window of the real program.
#include "Tovrik/desktop/x11/GLibHandles.h"

#include <QList>
#include <QString>

#include <memory>

typedef struct _AtspiAccessible AtspiAccessible;

struct AtspiNode
{
    QString role;
    QString name;
    QString description;
    bool enabled = true;
    bool showing = true;
    int children = 0;
};

class AtspiTree
{
public:
    // The application of the process `pid`, when the registry lists it.
    static std::unique_ptr<AtspiTree> forProcess(qint64 pid);

    // Every element below the application, depth first.
    QList<AtspiNode> nodes() const;
    // Whether a showing element with this role and name exists.
    bool has(const QString &role, const QString &name) const;
    // The first showing element with this name whose description is not empty.
    QString descriptionOf(const QString &name) const;
    // What the first showing element with this name says through its text interface, as a screen
    // reader reads a label's text; empty when it has none.
    QString textOf(const QString &name) const;
    // Runs the default action ("press", "click") of the first showing element with this role and
    // name; false when there is none.
    bool press(const QString &role, const QString &name) const;
    // Runs the action called `action` of the first showing element with this role and name; false
    // when there is no such element or it offers no such action.
    bool act(const QString &role, const QString &name, const QString &action) const;

private:
    explicit AtspiTree(GRef<AtspiAccessible> application) : m_application(std::move(application)) {}
    GRef<AtspiAccessible> m_application;
};
