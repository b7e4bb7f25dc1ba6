/*
 * Computes one shared colour in a static initialiser, so later palette changes do not reach
 * callers.
 */
#include "Tovrik/account/MutedPrimary.h"

#include <QGuiApplication>
#include <QPalette>

const QColor &mutedPrimary()
{
    static const QColor colour = [] {
        QColor text = QGuiApplication::palette().color(QPalette::Active, QPalette::WindowText);
        text.setAlphaF(0.72f);
        return text;
    }();
    return colour;
}
