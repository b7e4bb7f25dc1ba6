#pragma once
// The window manager's view of the managed windows, on an X connection of the test's own.
#include <QList>
#include <QString>

typedef struct _XDisplay Display;

class ManagedWindows
{
public:
    ManagedWindows();
    ~ManagedWindows();
    ManagedWindows(const ManagedWindows &) = delete;
    ManagedWindows &operator=(const ManagedWindows &) = delete;

    bool ok() const { return m_display; }

    // The managed window of process `pid` whose title or icon name is `title`; 0 while there is none.
    unsigned long find(qint64 pid, const QString &title);

    struct Picture
    {
        unsigned long width = 0, height = 0;
        int opaque = 0; // pixels not fully transparent
    };

    // The pictures of a window's _NET_WM_ICON, each as its size and how much of it is drawn.
    QList<Picture> icons(unsigned long window);

private:
    Display *m_display;
};
