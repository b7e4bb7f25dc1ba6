#include "Tovrik/desktop/x11/AccessibleAnnouncer.h"

#include <QAccessible>
#include <QVariant>

void AccessibleAnnouncer::announce(const QString &text)
{
    if (!m_speaker)
        return;
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    // Where the accessibility bridge sends announcements, screen readers speak the text as it is,
    // whatever the user's focus.
    QAccessibleAnnouncementEvent announcement(m_speaker.data(), text);
    QAccessible::updateAccessibility(&announcement);
#endif
    // Widgets keep their accessible name in this property and report its change themselves;
    // other objects get the event sent here.
    if (m_speaker->setProperty("accessibleName", text))
        return;
    QAccessibleEvent event(m_speaker.data(), QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}
