#include "Tovrik/desktop/x11/AtspiAccessibility.h"

#include "Tovrik/desktop/x11/AtspiElement.h"
#include "Tovrik/desktop/x11/AtspiInternals.h"
#include "Tovrik/desktop/x11/GLibHandles.h"
#include "Tovrik/desktop/x11/X11Connection.h"

#include <QDBusConnection>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QScreen>

#include <X11/Xlib.h>
#include <atspi/atspi.h>

#include <functional>
#include <utility>

Q_LOGGING_CATEGORY(lcAtspi, "app.tovrik.Tovrik.accessibility")

namespace {

constexpr const char *busService = "org.a11y.Bus";
constexpr const char *busPath = "/org/a11y/bus";
constexpr const char *statusInterface = "org.a11y.Status";

bool hasState(AtspiAccessible *accessible, AtspiStateType state)
{
    const GRef<AtspiStateSet> states = atspiStatesNow(accessible);
    return states && atspi_state_set_contains(states.get(), state);
}

GRef<AtspiAccessible> childAt(AtspiAccessible *parent, int index)
{
    GErrorSlot error;
    GRef<AtspiAccessible> child(atspi_accessible_get_child_at_index(parent, index, error.out()));
    if (error.failed())
        return {};
    return child;
}

int childCount(AtspiAccessible *parent)
{
    GErrorSlot error;
    const int count = atspi_accessible_get_child_count(parent, error.out());
    return error.failed() ? 0 : count;
}

bool offersText(AtspiAccessible *accessible)
{
    return bool(GRef<AtspiText>(atspi_accessible_get_text_iface(accessible)));
}

// Depth-first search for the focused descendant (with `textOnly`, for a focused one that offers
// text). Containers that manage their descendants (tables, long lists) are not walked: they can hold
// thousands of children and report the focus on themselves.
GRef<AtspiAccessible> findFocused(AtspiAccessible *node, int depth, int &visited,
                                  const QDeadlineTimer &budget, bool textOnly = false)
{
    constexpr int maxDepth = 40;
    constexpr int maxVisited = 5000;
    constexpr int maxChildren = 500;
    if (depth > maxDepth || ++visited > maxVisited || budget.hasExpired())
        return {};
    const GRef<AtspiStateSet> states = atspiStatesNow(node);
    const bool focused = states && atspi_state_set_contains(states.get(), ATSPI_STATE_FOCUSED);
    const bool manages = states && atspi_state_set_contains(states.get(), ATSPI_STATE_MANAGES_DESCENDANTS);
    if (focused && offersText(node))
        return GRef<AtspiAccessible>::share(node);
    // Qt 5 says focused on the containers of the focused field too (KWrite's text view sits in a
    // focused filler, beside a focused tab): a focused text element below is the field. A focused
    // control with none below it is what has the focus.
    if (manages)
        return focused && !textOnly ? GRef<AtspiAccessible>::share(node) : GRef<AtspiAccessible>();
    const int count = qMin(childCount(node), maxChildren);
    for (int i = 0; i < count; ++i) {
        const GRef<AtspiAccessible> child = childAt(node, i);
        if (!child)
            continue;
        if (GRef<AtspiAccessible> found =
                findFocused(child.get(), depth + 1, visited, budget, textOnly || focused))
            return found;
    }
    return focused && !textOnly ? GRef<AtspiAccessible>::share(node) : GRef<AtspiAccessible>();
}

// The focused element of a window asked of the application itself, in one call, where it offers
// the collection interface (LibreOffice, and every toolkit bridged from ATK): its document trees
// are too large to walk within the search budget, and a document's paragraphs sit below a
// container that manages its descendants.
GRef<AtspiAccessible> focusedByCollection(AtspiAccessible *window)
{
    const GRef<AtspiCollection> collection(atspi_accessible_get_collection_iface(window));
    if (!collection)
        return {};
    AtspiStateType focused[] = {ATSPI_STATE_FOCUSED};
    const GArrayPtr stateArray(g_array_new(FALSE, FALSE, sizeof(AtspiStateType)));
    g_array_append_vals(stateArray.get(), focused, 1);
    const GRef<AtspiStateSet> states(atspi_state_set_new(stateArray.get()));
    const GRef<AtspiMatchRule> rule(atspi_match_rule_new(
        states.get(), ATSPI_Collection_MATCH_ALL, nullptr, ATSPI_Collection_MATCH_NONE, nullptr,
        ATSPI_Collection_MATCH_NONE, nullptr, ATSPI_Collection_MATCH_NONE, FALSE));
    GErrorSlot error;
    const GRefArray<AtspiAccessible> matches(atspi_collection_get_matches(
        collection.get(), rule.get(), ATSPI_Collection_SORT_ORDER_CANONICAL, 4, TRUE, error.out()));
    if (error.failed())
        return {};
    AtspiAccessible *found = nullptr;
    AtspiAccessible *editable = nullptr;
    for (guint i = 0; i < matches.size(); ++i) {
        AtspiAccessible *match = matches.at(i);
        // The deepest focused element is the field; its containers may say focused too.
        if (match && match != window) {
            found = match;
            if (hasState(match, ATSPI_STATE_EDITABLE))
                editable = match;
        }
    }
    // Chromium leaves a focused state on page documents that lost the focus long ago, after its
    // address bar in the canonical order: an editable element that says focused is the field
    // rather than a later one that does not take typing.
    return GRef<AtspiAccessible>::share(editable ? editable : found);
}

bool countsUtf16(AtspiAccessible *application)
{
    GErrorSlot error;
    const GText toolkit(atspi_accessible_get_toolkit_name(application, error.out()));
    return toolkit && QByteArray(toolkit.get()).compare("Qt", Qt::CaseInsensitive) == 0;
}

// The X extensions the key tap and the key poster need, each marked when the server lacks it
// (both, when there is no X server to ask).
TrustGaps missingXExtensions()
{
    const auto x = X11Connection::open();
    if (!x)
        return {.record = true, .xtest = true};
    int opcode = 0, event = 0, error = 0;
    TrustGaps gaps;
    gaps.record = !XQueryExtension(x->display(), "RECORD", &opcode, &event, &error);
    gaps.xtest = !XQueryExtension(x->display(), "XTEST", &opcode, &event, &error);
    return gaps;
}

} // namespace

AtspiAccessibility::AtspiAccessibility()
{
    const int status = atspi_init();
    m_ready = status == 0 || status == 1; // 1: already set up in this process
    if (!m_ready) {
        qCWarning(lcAtspi) << "the accessibility bus could not be reached";
        return;
    }
    atspi_set_timeout(callTimeoutMs, callTimeoutMs);
}

ElementRef AtspiAccessibility::focusedElement(qint32 pid)
{
    if (!m_ready || pid <= 0)
        return nullptr;
    // Asked again in the same turn (the gesture's snapshot, then the check that the focus has not
    // moved before the copy), the answer is the one just found.
    const quint64 turn = AtspiReadTurn::now();
    if (m_lastFound && m_lastFound->turn == turn && m_lastFound->pid == pid)
        return m_lastFound->element;
    m_lastFound.reset();
    // The field found last by walking a Qt window is looked at first, and taken when it still has
    // the focus in a window that is still active (both read afresh): neither the registry of
    // applications nor the window's tree is asked then. Its application, when gone, answers
    // nothing and the search below runs.
    if (m_remembered.pid == pid) {
        const GRef<AtspiStateSet> states = atspiStatesNow(m_remembered.element.get());
        if (states && atspi_state_set_contains(states.get(), ATSPI_STATE_FOCUSED) &&
            hasState(m_remembered.window.get(), ATSPI_STATE_ACTIVE)) {
            auto element = std::make_shared<AtspiElement>(m_remembered.element.get(), pid, true);
            element->takeStates(states.get());
            m_lastFound = Found{turn, pid, element};
            return element;
        }
    }
    ElementRef result;
    // Each call is bounded on its own; the search as a whole is bounded too, so an application
    // that answers every call just before its time-out cannot hold the main thread for long.
    const QDeadlineTimer budget(searchBudgetMs);
    // The application the last element of this process was found in is asked first; one that has
    // gone answers nothing, and every application of the process is looked at then.
    AtspiAccessible *asked = m_applicationPid == pid ? m_application.get() : nullptr;
    if (asked)
        result = focusedIn(asked, pid, budget);
    int applications = 0;
    if (!result) {
        const GRef<AtspiAccessible> desktop(atspi_get_desktop(0));
        if (!desktop)
            return nullptr;
        applications = childCount(desktop.get());
        for (int i = 0; i < applications && !result && !budget.hasExpired(); ++i) {
            const GRef<AtspiAccessible> application = childAt(desktop.get(), i);
            if (!application || application.get() == asked || processOf(application.get()) != pid)
                continue;
            result = focusedIn(application.get(), pid, budget);
            if (result)
                rememberApplication(pid, application.get());
        }
    }
    m_lastFound = Found{turn, pid, result};
    if (!result)
        qCDebug(lcAtspi) << "no focused element in process" << pid << "among" << applications
                         << "applications; search time left" << budget.remainingTime() << "ms";
    return result;
}

ElementRef AtspiAccessibility::focusedIn(AtspiAccessible *application, qint32 pid,
                                         const QDeadlineTimer &budget)
{
    // A Qt application's states and children are read from it every time: Qt Quick does not
    // announce every focus change nor the items it adds after its window shows, so a cached
    // state set or child list goes stale and its focused field is never found. Other toolkits
    // keep the cache: without it libatspi fetches states inside its own D-Bus dispatch while it
    // handles a GTK application's events, and deadlocks there.
    const bool qt = countsUtf16(application);
    if (qt)
        atspi_accessible_set_cache_mask(
            application, AtspiCache(ATSPI_CACHE_DEFAULT & ~(ATSPI_CACHE_STATES | ATSPI_CACHE_CHILDREN)));
    // Walking a Qt window's tree asks the application for every element's states and children:
    // the field found is remembered for the next search (above).
    ElementRef result;
    const int windows = childCount(application);
    for (int j = 0; j < windows && !result; ++j) {
        const GRef<AtspiAccessible> window = childAt(application, j);
        if (!window || !hasState(window.get(), ATSPI_STATE_ACTIVE))
            continue;
        int visited = 0;
        GRef<AtspiAccessible> focused = focusedByCollection(window.get());
        if (!focused)
            focused = findFocused(window.get(), 0, visited, budget);
        if (focused) {
            result = std::make_shared<AtspiElement>(focused.get(), pid, qt);
            if (qt)
                remember(pid, window.get(), focused.get());
        }
    }
    return result;
}

void AtspiAccessibility::rememberApplication(qint32 pid, AtspiAccessible *application)
{
    if (application == m_application.get())
        return;
    m_applicationPid = pid;
    m_application = GRef<AtspiAccessible>::share(application);
}

AtspiAccessibility::~AtspiAccessibility() = default;

void AtspiAccessibility::remember(qint32 pid, AtspiAccessible *window, AtspiAccessible *element)
{
    m_remembered =
        Remembered{pid, GRef<AtspiAccessible>::share(window), GRef<AtspiAccessible>::share(element)};
}

qint32 AtspiAccessibility::processOf(AtspiAccessible *application)
{
    // A connection's unique bus name is never given to another one while the bus lives: the
    // process behind it is asked once, not on every look for a focused field.
    const QByteArray busName = AtspiInternals::busName(application);
    if (!busName.isEmpty()) {
        if (const auto known = m_processes.find(busName); known != m_processes.end())
            return known->second;
    }
    GErrorSlot error;
    const guint pid = atspi_accessible_get_process_id(application, error.out());
    if (error.failed())
        return 0;
    if (!busName.isEmpty())
        m_processes.emplace(busName, qint32(pid));
    return qint32(pid);
}

QRect AtspiAccessibility::firstScreen() const
{
    const auto screens = QGuiApplication::screens();
    return screens.isEmpty() ? QRect() : screens.first()->geometry();
}

namespace {

// A plain message rather than a QDBusInterface: the interface introspects the bus first (one more
// blocking round trip on every permission poll) and keeps what it learnt until the connection
// ends, which the program's exit never reaches.
QDBusMessage accessibilityBusProperty(const QString &method, const QVariantList &arguments)
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromLatin1(busService), QString::fromLatin1(busPath),
                                       QStringLiteral("org.freedesktop.DBus.Properties"), method);
    call.setArguments(arguments);
    return QDBusConnection::sessionBus().call(call, QDBus::Block, AtspiAccessibility::callTimeoutMs);
}

} // namespace

bool AtspiAccessibility::isTrusted()
{
    return !trustGaps().any();
}

TrustGaps AtspiAccessibility::trustGaps()
{
    TrustGaps gaps = missingXExtensions();
    if (gaps.serverLacks())
        return gaps; // the bus is not asked: switching it on would not be enough
    const QDBusReply<QDBusVariant> reply = accessibilityBusProperty(
        QStringLiteral("Get"), {QString::fromLatin1(statusInterface), QStringLiteral("IsEnabled")});
    gaps.bus = !(reply.isValid() && reply.value().variant().toBool());
    return gaps;
}

void AtspiAccessibility::requestTrust()
{
    const QDBusMessage reply = accessibilityBusProperty(
        QStringLiteral("Set"), {QString::fromLatin1(statusInterface), QStringLiteral("IsEnabled"),
                                QVariant::fromValue(QDBusVariant(true))});
    if (reply.type() == QDBusMessage::ErrorMessage)
        qCWarning(lcAtspi) << "could not switch accessibility on:" << reply.errorName();
}
