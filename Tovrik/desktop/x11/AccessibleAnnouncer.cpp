#include "Tovrik/desktop/x11/AccessibleAnnouncer.h"

#include <QAccessible>
#include <QVariant>

void AccessibleAnnouncer::announce(const QString &text)
{
    if (!m_speaker)
        return;
    // Widgets keep their accessible name in this property and report its change themselves;
    // other objects get the event sent here.
    if (m_speaker->setProperty("accessibleName", text))
        return;
    QAccessibleEvent event(m_speaker.data(), QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}
