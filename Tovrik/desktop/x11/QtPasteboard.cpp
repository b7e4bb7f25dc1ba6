#include "Tovrik/desktop/x11/QtPasteboard.h"

#include <QClipboard>
#include <QGuiApplication>

QtPasteboard::QtPasteboard(QObject *parent) : QObject(parent), m_clipboard(QGuiApplication::clipboard())
{
    connect(m_clipboard, &QClipboard::changed, this, [this](QClipboard::Mode mode) {
        if (mode == QClipboard::Clipboard)
            ++m_changes;
    });
}

const QMimeData *QtPasteboard::contents() const
{
    return m_clipboard->mimeData(QClipboard::Clipboard);
}

void QtPasteboard::setContents(QMimeData *data)
{
    m_clipboard->setMimeData(data, QClipboard::Clipboard);
    ++m_changes; // our own write counts even before Qt's notice arrives
}

bool QtPasteboard::ownsContents() const
{
    return m_clipboard->ownsClipboard();
}
