#pragma once

#include <QObject>

// Whether a compositing manager blends windows with what lies under them. Without one the X
// server shows a window's clear pixels as black, so see-through windows (the chip) are drawn
// opaque and cut to their shape instead. Compositing managers start and stop while we run.
class Compositing : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    virtual bool isRunning() const = 0;

signals:
    void runningChanged(bool running);
};
