#pragma once

#include <QColor>

// The secondary text colour of the settings window and the tour: the palette's text colour at
// opacity 0.72, taken once on first use.
const QColor &mutedPrimary();
