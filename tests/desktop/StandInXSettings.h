#pragma once
// An XSETTINGS manager of the test's own on the test's display, as gsd-xsettings, xfsettingsd or
// xsettingsd would be: a window holding the _XSETTINGS_SETTINGS property and owning the
// _XSETTINGS_S<screen> selection, and the property's bytes built as such a daemon writes them.
#include <QByteArray>

typedef struct _XDisplay Display;

// An _XSETTINGS_SETTINGS property, in either byte order.
class XSettingsBlob
{
public:
    explicit XSettingsBlob(bool bigEndian = false) : m_big(bigEndian) {}
    XSettingsBlob &integer(const QByteArray &name, quint32 value);
    XSettingsBlob &string(const QByteArray &name, const QByteArray &value);
    XSettingsBlob &colour(const QByteArray &name);
    QByteArray bytes() const;

private:
    QByteArray encode(quint32 value) const;
    void padded(const QByteArray &text);
    void header(char type, const QByteArray &name);

    bool m_big;
    quint32 m_count = 0;
    QByteArray m_settings;
};

class StandInXSettings
{
public:
    // Takes the selection from whoever holds it, as `xsettingsd --replace` does.
    explicit StandInXSettings(const QByteArray &settings);
    // Its window goes, and the selection with it, as when the daemon ends.
    ~StandInXSettings();
    StandInXSettings(const StandInXSettings &) = delete;
    StandInXSettings &operator=(const StandInXSettings &) = delete;

    bool ok() const { return m_window != 0; }
    // Publishes new settings, with the next serial.
    void publish(const QByteArray &settings);

private:
    Display *m_display = nullptr;
    unsigned long m_window = 0;
};
