#pragma once

#include <QRegularExpression>
#include <QString>

// The display a session's sockets are named after: a program on another display of the same user
// is another session, while ":0" and ":0.0" name one display (only the screen differs). Made safe
// for a file name.
inline QString displayKey()
{
    QString display = qEnvironmentVariable("DISPLAY");
    if (display.isEmpty())
        return QStringLiteral("no-display");
    static const QRegularExpression screen(QStringLiteral("^(.*:\\d+)\\.\\d+$"));
    display.replace(screen, QStringLiteral("\\1"));
    for (QChar &c : display)
        if (!c.isLetterOrNumber() && c != u'.' && c != u'-')
            c = u'_';
    return display;
}
