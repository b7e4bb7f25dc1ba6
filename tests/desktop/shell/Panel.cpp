/*
 * Runs the watcher as a child process and follows its standard output: a "ready" line, then an
 * "item" line for each registration. Everything else goes over D-Bus to the newest item, as
 * property reads and dbusmenu calls on one named connection. The waits repeat these same reads
 * until a condition holds, so a caller checks ok(), waits for an item and only then looks at its
 * menu or icon. A failed read comes back empty or null.
 */
#include "Panel.h"

#include "tests/desktop/DesktopWait.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QtEndian>

#include <csignal>

namespace {

const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString itemPath = QStringLiteral("/StatusNotifierItem");
const QString itemInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString menuInterface = QStringLiteral("com.canonical.dbusmenu");

// Calls without blocking the event loop: the item may live in this very process.
QDBusMessage callAndWait(QDBusConnection &connection, const QDBusMessage &message)
{
    // The call's own limit of 10 s is shorter than the 15 s wait, so a silent item ends as an
    // error reply. The empty message returned otherwise is not a ReplyMessage either, so callers
    // need just one check for both.
    QDBusPendingCall pending = connection.asyncCall(message, 10000);
    waitUntil([&] { return pending.isFinished(); }, 15000);
    return pending.isFinished() ? pending.reply() : QDBusMessage();
}

struct Node
{
    int id = 0;
    QVariantMap properties;
    QList<Node> children;
};

// Reads one (id, properties, children) structure. Each child arrives wrapped in a variant that
// holds the same structure again, hence the recursion. The reads consume the argument, so they
// have to follow the wire order.
Node readNode(const QDBusArgument &argument)
{
    Node node;
    argument.beginStructure();
    argument >> node.id >> node.properties;
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        node.children << readNode(child.variant().value<QDBusArgument>());
    }
    argument.endArray();
    argument.endStructure();
    return node;
}

// D-Bus sends a list of chords, each a list of keys; they are joined into one flat list, so
// [["Control", ","]] becomes {"Control", ","}. An entry without the property gives an empty list.
QStringList readShortcut(const QVariant &value)
{
    QStringList keys;
    if (!value.canConvert<QDBusArgument>())
        return keys;
    const QDBusArgument argument = value.value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        QStringList chord;
        argument >> chord;
        keys << chord;
    }
    argument.endArray();
    return keys;
}

} // namespace

Panel::Panel()
    : m_reader(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("test-panel")))
{
    m_watcher.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_watcher.start(QStringLiteral(TOVRIK_BINARY_DIR "/tests/sni_watcher"), {});
    // Output is gathered across polls because "ready" may arrive in pieces. The wait also ends
    // when the process exits, so the text is checked once more to tell a start from an early exit.
    m_ok = waitUntil(
               [this] {
                   m_watcher.waitForReadyRead(5);
                   m_watcherOutput += m_watcher.readAllStandardOutput();
                   return m_watcherOutput.contains("ready\n") || m_watcher.state() == QProcess::NotRunning;
               },
               20000) &&
           m_watcherOutput.contains("ready\n");
}

Panel::~Panel()
{
    QDBusConnection::disconnectFromBus(QStringLiteral("test-panel"));
    // The process id is 0 once the watcher has stopped, and kill() with 0 would signal the test's
    // own process group.
    if (m_watcher.state() != QProcess::NotRunning) {
        ::kill(pid_t(m_watcher.processId()), SIGTERM);
        if (!m_watcher.waitForFinished(5000)) {
            ::kill(pid_t(m_watcher.processId()), SIGKILL);
            m_watcher.waitForFinished(3000);
        }
    }
}

// Parses all the output so far on each call: "item :1.42" gives ":1.42". Lines are never dropped,
// so items of programs that have since quit stay in the list, oldest first.
QStringList Panel::items()
{
    m_watcherOutput += m_watcher.readAllStandardOutput();
    QStringList registered;
    for (const QByteArray &line : m_watcherOutput.split('\n'))
        if (line.startsWith("item "))
            registered << QString::fromUtf8(line.mid(5));
    return registered;
}

bool Panel::waitForItem(int timeoutMs)
{
    return waitUntil([this] { return !items().isEmpty(); }, timeoutMs);
}

QString Panel::item()
{
    const QStringList registered = items();
    return registered.isEmpty() ? QString() : registered.last();
}

// Gives an invalid variant when the call fails; the callers' conversions then turn that into an
// empty path, string or image.
QVariant Panel::property(const QString &interface, const QString &name)
{
    QDBusMessage get = QDBusMessage::createMethodCall(
        item(), itemPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << interface << name;
    const QDBusMessage reply = callAndWait(m_reader, get);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().first().value<QDBusVariant>().variant();
}

QString Panel::menuPath()
{
    return property(itemInterface, QStringLiteral("Menu")).value<QDBusObjectPath>().path();
}

QList<Panel::Entry> Panel::menu()
{
    const QString path = menuPath();
    if (path.isEmpty())
        return {};
    QDBusMessage getLayout =
        QDBusMessage::createMethodCall(item(), path, menuInterface, QStringLiteral("GetLayout"));
    // Parent 0 is the root, depth -1 asks for all levels, and the empty name list asks for all
    // properties. The reply holds a revision first and the layout second.
    getLayout << 0 << -1 << QStringList();
    const QDBusMessage reply = callAndWait(m_reader, getLayout);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2)
        return {};
    const Node root = readNode(reply.arguments().at(1).value<QDBusArgument>());
    QList<Entry> entries;
    for (const Node &node : root.children) {
        Entry entry;
        entry.id = node.id;
        entry.label = node.properties.value(QStringLiteral("label")).toString();
        // dbusmenu leaves out properties that have their default value, so a missing "enabled" or
        // "visible" means true.
        entry.enabled = node.properties.value(QStringLiteral("enabled"), true).toBool();
        entry.visible = node.properties.value(QStringLiteral("visible"), true).toBool();
        entry.separator =
            node.properties.value(QStringLiteral("type")).toString() == QLatin1String("separator");
        entry.hasIcon = node.properties.contains(QStringLiteral("icon-data")) ||
                        node.properties.contains(QStringLiteral("icon-name"));
        entry.shortcut = readShortcut(node.properties.value(QStringLiteral("shortcut")));
        if (entry.visible)
            entries << entry;
    }
    return entries;
}

QStringList Panel::outline()
{
    QStringList lines;
    for (const Entry &entry : menu()) {
        if (entry.separator)
            lines << QStringLiteral("---");
        else
            lines << (entry.enabled ? entry.label : QLatin1Char('[') + entry.label + QLatin1Char(']'));
    }
    return lines;
}

// Each poll fetches the whole layout anew, so `holds` sees the menu as it is now and may be called
// many times.
bool Panel::waitForOutline(const std::function<bool(const QStringList &)> &holds, int timeoutMs)
{
    return waitUntil([&] { return holds(outline()); }, timeoutMs);
}

// Takes the first visible entry with exactly this label, without the brackets outline() adds. True
// means the item answered the event, not that its effect is already there, so callers wait for
// that separately.
bool Panel::click(const QString &label)
{
    const QString path = menuPath();
    for (const Entry &entry : menu()) {
        if (entry.label != label)
            continue;
        QDBusMessage event =
            QDBusMessage::createMethodCall(item(), path, menuInterface, QStringLiteral("Event"));
        // The types matter as much as the values: the method takes an int, a string, a variant and
        // an unsigned timestamp, hence 0u.
        event << entry.id << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(0)) << 0u;
        return callAndWait(m_reader, event).type() == QDBusMessage::ReplyMessage;
    }
    return false;
}

QImage Panel::icon()
{
    const QVariant value = property(itemInterface, QStringLiteral("IconPixmap"));
    if (!value.canConvert<QDBusArgument>())
        return {};
    const QDBusArgument argument = value.value<QDBusArgument>();
    QImage largest;
    argument.beginArray();
    while (!argument.atEnd()) {
        int width = 0;
        int height = 0;
        QByteArray data;
        argument.beginStructure();
        argument >> width >> height >> data;
        argument.endStructure();
        // Only a strictly wider pixmap replaces the current one. The size check keeps the
        // conversion below within the data: 22 x 22 needs exactly 1936 bytes.
        if (width <= largest.width() || data.size() != width * height * 4)
            continue;
        // Sent as ARGB32 in network byte order.
        QImage image(width, height, QImage::Format_ARGB32);
        qFromBigEndian<quint32>(data.constData(), width * height, image.bits());
        largest = image;
    }
    argument.endArray();
    return largest;
}

QString Panel::toolTipTitle()
{
    const QVariant value = property(itemInterface, QStringLiteral("ToolTip"));
    if (!value.canConvert<QDBusArgument>())
        return {};
    const QDBusArgument argument = value.value<QDBusArgument>();
    QString iconName;
    QString title;
    QString subtitle;
    argument.beginStructure();
    argument >> iconName;
    // The title comes after the pixmaps on the wire, so these have to be read through even though
    // they are not used.
    argument.beginArray();
    while (!argument.atEnd()) {
        int width = 0;
        int height = 0;
        QByteArray data;
        argument.beginStructure();
        argument >> width >> height >> data;
        argument.endStructure();
    }
    argument.endArray();
    argument >> title >> subtitle;
    argument.endStructure();
    return title;
}
