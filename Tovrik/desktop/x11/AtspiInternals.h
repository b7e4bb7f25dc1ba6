#pragma once

#include <QByteArray>

typedef struct _AtspiAccessible AtspiAccessible;
typedef struct _AtspiStateSet AtspiStateSet;

// What the accessibility layer reads and sets inside libatspi's own structures, for which the
// library offers no call. Only AtspiInternals.cpp touches them, and it is built against the
// libatspi version whose layout it was written for, or not at all.
namespace AtspiInternals {

// The unique bus name of the application an accessible belongs to; empty when it is not known.
QByteArray busName(AtspiAccessible *accessible);

// Whether two accessibles name the same object: the same application connection and object path.
bool sameObject(AtspiAccessible *a, AtspiAccessible *b);

// Marks `states`, when it is the set libatspi keeps on the accessible, as read: libatspi then
// answers tests of it from this set instead of asking the application again for each.
void markStatesRead(AtspiAccessible *accessible, AtspiStateSet *states);

} // namespace AtspiInternals
