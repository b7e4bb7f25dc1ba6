#include "Tovrik/desktop/x11/AtspiInternals.h"

#include <atspi/atspi.h>

#include <cstring>

// The fields used here (AtspiAccessible's states and cached_properties, AtspiObject's app and
// path, AtspiApplication's bus_name) are libatspi's own, not its interface, and the library has
// no version macro: the build hands in the version pkg-config reports. Their layout was read from
// libatspi 2.46's atspi-accessible.h, atspi-object.h and atspi-application.h; another version may
// move or drop them, so read its headers before allowing it here.
#if !defined(TOVRIK_ATSPI_MAJOR) || !defined(TOVRIK_ATSPI_MINOR)
#error "the build names no libatspi version (Tovrik/CMakeLists.txt sets it from pkg-config)"
#endif
static_assert(TOVRIK_ATSPI_MAJOR == 2 && TOVRIK_ATSPI_MINOR == 46,
              "libatspi's structures were read for version 2.46: check the fields used in this file "
              "against this version's headers, then allow it here");

QByteArray AtspiInternals::busName(AtspiAccessible *accessible)
{
    const AtspiObject *object = ATSPI_OBJECT(accessible);
    return object->app && object->app->bus_name ? QByteArray(object->app->bus_name) : QByteArray();
}

bool AtspiInternals::sameObject(AtspiAccessible *a, AtspiAccessible *b)
{
    if (a == b)
        return true;
    const AtspiObject *first = ATSPI_OBJECT(a);
    const AtspiObject *second = ATSPI_OBJECT(b);
    if (!first->app || !second->app || !first->app->bus_name || !second->app->bus_name || !first->path ||
        !second->path)
        return false;
    return std::strcmp(first->app->bus_name, second->app->bus_name) == 0 &&
           std::strcmp(first->path, second->path) == 0;
}

void AtspiInternals::markStatesRead(AtspiAccessible *accessible, AtspiStateSet *states)
{
    // A defunct element's set is a set of its own, not the one kept on the element.
    if (states && states == accessible->states)
        accessible->cached_properties |= ATSPI_CACHE_STATES;
}
