#include "Tovrik/app/AppController.h"

#include "Tovrik/desktop/x11/ServerClock.h"
#include "Tovrik/tour/WelcomeWindowController.h"
#include "TovrikCore/net/HttpSession.h"
#include "TovrikCore/tour/FirstRun.h"

#include "Tovrik/account/AccountController.h"
#include "Tovrik/account/CallbackChannel.h"
#include "Tovrik/account/KeychainCredentialStore.h"
#include "Tovrik/account/SignInSession.h"
#include "Tovrik/desktop/x11/AccessibleAnnouncer.h"
#include "Tovrik/desktop/x11/AtspiAccessibility.h"
#include "Tovrik/desktop/x11/DesktopAwayNotifications.h"
#include "Tovrik/desktop/x11/DesktopColorScheme.h"
#include "Tovrik/desktop/x11/ProcessState.h"
#include "Tovrik/desktop/x11/QtPasteboard.h"
#include "Tovrik/desktop/x11/QtScreenLayout.h"
#include "Tovrik/desktop/x11/X11Compositing.h"
#include "Tovrik/desktop/x11/X11FrontApplication.h"
#include "Tovrik/desktop/x11/X11IdleTime.h"
#include "Tovrik/desktop/x11/X11KeyPoster.h"
#include "Tovrik/desktop/x11/X11KeyTap.h"
#include "Tovrik/desktop/x11/X11RunningApplications.h"
#include "Tovrik/menus/ChoiceMenu.h"
#include "Tovrik/pipeline/KeyboardMonitor.h"
#include "Tovrik/settings/SettingsWindow.h"
#include "Tovrik/shell/AccessibilityQuestion.h"
#include "Tovrik/shell/DesktopPalette.h"
#include "Tovrik/shell/LoginItem.h"
#include "Tovrik/shell/TrayIcon.h"
#include "Tovrik/shell/Updates.h"
#include "Tovrik/updater/StandardUpdater.h"
#include "TovrikCore/account/Account.h"
#include "TovrikCore/metrics/ClientMetrics.h"
#include "TovrikCore/metrics/MetricsVersion.h"
#include "TovrikCore/prefs/Preferences.h"
#include "TovrikCore/runtime/StageTrace.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QThread>
#include <QWidget>

Q_LOGGING_CATEGORY(lcApp, "app.tovrik.Tovrik.app")

namespace {

// Waiting for the desktop to allow the key tap: checked once a second until it does.
constexpr int permissionPollMs = 1000;

// The metrics ask the account for a token per batch; none while signed out.
class AccountTokens final : public ClientMetrics::TokenSource
{
public:
    explicit AccountTokens(std::shared_ptr<Account> account) : m_account(std::move(account)) {}
    bool isSignedOut() const override { return !m_account->state().isSignedIn(); }
    QCoro::Task<std::optional<QString>> accessToken(double minimumValidity) override
    {
        auto token = co_await m_account->accessTokenOrFailure(minimumValidity);
        if (!token)
            co_return std::nullopt;
        co_return QString(*token);
    }

private:
    std::shared_ptr<Account> m_account;
};

} // namespace

AppController::AppController(InfoDictionary info, CallbackChannel &channel, QObject *parent)
    : QObject(parent), m_info(std::move(info)), m_speaker(std::make_unique<QObject>()), m_callbacks(channel)
{
    Scheduler &scheduler = Scheduler::system();

    m_loginItem = std::make_unique<LoginItem>();
    // The updater runs only where this build can update itself (a key, the version folders).
    m_idleTime = std::make_unique<X11IdleTime>();
    m_away = std::make_unique<DesktopAwayNotifications>();
    m_updates = std::make_unique<Updates>(
        m_info, Updates::Environment{StandardUpdater::factory(m_info), m_idleTime.get(), m_away.get(), {}});

    // The desktop layer: accessibility, keys, the front application, the clipboard, screens.
    m_accessibility = std::make_unique<AtspiAccessibility>();
    m_accessibilityGrant = std::make_unique<AccessibilityGrant>(m_accessibility->isTrusted());
    m_trustQuestion = std::make_unique<AccessibilityQuestion>(*m_accessibility);
    // The colours follow the desktop's scheme from the first window on, and every change after.
    m_colorScheme = std::make_unique<DesktopColorScheme>();
    if (m_colorScheme->isDark())
        DesktopPalette::apply(true);
    connect(m_colorScheme.get(), &DesktopColorScheme::isDarkChanged, this,
            [](bool dark) { DesktopPalette::apply(dark); });
    m_keyTap = std::make_unique<X11KeyTap>(Clock::system());
    m_keyPoster = std::make_unique<X11KeyPoster>(scheduler);
    m_front = std::make_unique<X11FrontApplication>();
    m_pasteboard = std::make_unique<QtPasteboard>();
    m_screens = std::make_unique<QtScreenLayout>();
    m_announcer = std::make_unique<AccessibleAnnouncer>(m_speaker.get());
    m_compositing = std::make_unique<X11Compositing>();
    m_chipWindows = std::make_shared<ChipWindows>();
    m_clipboard = std::make_unique<Clipboard>(*m_pasteboard, *m_keyPoster, *m_front, scheduler);

    m_monitor = std::make_unique<KeyboardMonitor>(*m_keyTap, scheduler);
    m_preferences =
        std::make_unique<Preferences>(std::make_shared<UserDefaults>(UserDefaults::standardFilePath()));

    // The server: a developer token, or an account whose session lives in the secret store.
    m_configuration = TovrikServerModel::Configuration::fromInfo(m_info, [this](const QUrl &serverURL) {
        auto store = std::make_shared<KeychainCredentialStore>(
            QStringLiteral(TOVRIK_APP_ID), KeychainCredentialStore::accountFor(serverURL));
        m_accountObject = std::make_shared<Account>(serverURL, store);
        return m_accountObject;
    });
    if (m_configuration)
        m_model = std::make_unique<TovrikServerModel>(*m_configuration);

    AccountController::Mode mode = AccountController::Mode::unconfigured;
    std::optional<QUrl> serverURL;
    if (m_configuration) {
        serverURL = m_configuration->baseURL;
        mode = m_accountObject ? AccountController::Mode::account : AccountController::Mode::developerToken;
    }
    if (m_accountObject)
        m_signIn =
            std::make_unique<SignInSession>(m_callbacks, AccountController::openInDefaultBrowser, scheduler);
    m_account = std::make_unique<AccountController>(mode, m_accountObject.get(), m_signIn.get(), serverURL,
                                                    AccountController::openInDefaultBrowser);

    if (m_configuration) {
        const QString version =
            Info::text(m_info, QStringLiteral("CFBundleShortVersionString")).value_or(QString());
        ClientMetrics::Bearer bearer =
            m_accountObject ? ClientMetrics::bearer(std::make_shared<AccountTokens>(m_accountObject))
                            : ClientMetrics::bearer(*m_configuration->credentials.token());
        m_metrics = ClientMetrics::create(m_configuration->baseURL, version,
                                          MetricsVersion::currentKernelVersion(), std::move(bearer));
    }

    m_access =
        std::make_unique<AccessibilityText>(*m_accessibility, *m_clipboard, *m_front, ProcessState::hasEnded);

    Rewriter<AccessibilityText>::Parts parts;
    parts.model = m_model.get();
    parts.preferences = m_preferences.get();
    parts.access = m_access.get();
    parts.clipboard = m_clipboard.get();
    parts.pasteboard = m_pasteboard.get();
    parts.front = m_front.get();
    parts.screens = m_screens.get();
    parts.scheduler = &scheduler;
    parts.lastKeyDown = [monitor = m_monitor.get()] { return monitor->lastKeyDown(); };
    if (m_metrics)
        parts.metrics = [metrics = m_metrics.get()](const ClientMetricEvent &event) {
            metrics->record(event);
        };
    parts.makeHUD = [this] { return makeHUD(); };
    parts.pickFromMenu = [screens = m_screens.get()](QList<Rewrite> entries, TriggerSide side,
                                                     ScreenRect anchor) {
        return ChoiceMenu::pick(std::move(entries), side, anchor, std::nullopt, *screens);
    };
    parts.requestSent = [](double atMost) { return HttpSession::shared().untilSent(atMost); };
    m_rewriter = std::make_unique<Rewriter<AccessibilityText>>(std::move(parts));

    m_updates->metrics = m_metrics.get();
    m_updates->isBusy = [rewriter = m_rewriter.get()] { return rewriter->isBusy(); };
    m_monitor->onGesture = [this](const TriggerGestureDetector::Gesture &gesture) { handleGesture(gesture); };
    m_monitor->onTriggerDown = [this] { handleTriggerDown(); };

    connect(&m_callbacks, &CallbackChannel::handOverReceived, this, &AppController::handOver);
    m_services.reset(new AppServices{*m_preferences, *m_account, *m_loginItem, *m_accessibilityGrant,
                                     *m_updates, [question = m_trustQuestion.get()] { question->ask(); },
                                     [this] { showSettings(); }, [this] { showWelcome(); }});
}

AppController::~AppController()
{
    // The tour goes first: it borrows the services, the screens and the announcer.
    m_welcome.reset();
    // The tap goes first, so no key event reaches a rewriter that is being taken apart.
    m_monitor.reset();
}

std::shared_ptr<HUDController> AppController::makeHUD()
{
    return HUDController::make({m_screens.get(), m_announcer.get(), &Scheduler::system(),
                                ChipLook::fromDesktop(), [] { return currentLining; }, m_chipWindows,
                                m_compositing.get()});
}

void AppController::start()
{
    if (m_account->mode() == AccountController::Mode::account)
        m_account->start();
    // On first run the tour asks for the permission itself.
    const FirstRun::Plan plan = FirstRun::plan(m_preferences->welcomeSeen(), m_accessibility->isTrusted());
    const bool promptWanted = plan.promptAccessibility;
    if (plan.startTap && m_monitor->start()) {
        qCInfo(lcApp) << "key tap started";
        StageTrace::mark("key tap running");
    }
    m_accessibilityGrant->setHasAccessibility(m_accessibility->isTrusted());
    if (!m_monitor->isStarted()) {
        if (promptWanted)
            m_trustQuestion->ask();
        m_permissionPoll = std::make_unique<QTimer>();
        m_permissionPoll->setInterval(permissionPollMs);
        connect(m_permissionPoll.get(), &QTimer::timeout, this, &AppController::pollPermission);
        m_permissionPoll->start();
        qCInfo(lcApp) << "waiting for the desktop to allow the key tap";
    }

    m_tray = std::make_unique<TrayIcon>(*m_services, [] { QCoreApplication::quit(); });
    m_tray->show();
    // The first chip's window is made now rather than between the user's copy and the request.
    m_chipWindows->prepare();
    // The user's clipboard, once put back, is held by a process that outlives this one.
    m_pasteboard->useKeeper();
    if (plan.showWelcome)
        showWelcome();
}

void AppController::pollPermission()
{
    Q_ASSERT(QThread::currentThread() == qApp->thread());
    if (!m_accessibility->isTrusted() || !m_monitor->start())
        return;
    m_accessibilityGrant->setHasAccessibility(true);
    m_permissionPoll.reset();
    qCInfo(lcApp) << "key tap started";
    StageTrace::mark("key tap running");
}

void AppController::showSettings()
{
    if (!m_settings)
        m_settings = makeSettings();
    m_settings->show();
    m_settings->raise();
    m_settings->activateWindow();
    qCInfo(lcApp) << "settings window shown";
}

std::unique_ptr<QWidget> AppController::makeSettings()
{
    return std::make_unique<SettingsWindow>(*m_services, std::make_unique<X11RunningApplications>());
}

WelcomeWindowController &AppController::welcome()
{
    if (!m_welcome) {
        // The tour's window events carry X server times; they go onto the monotonic clock the
        // same way the key tap's do.
        auto serverClock = std::make_shared<ServerClock>();
        m_welcome = std::make_unique<WelcomeWindowController>(
            *m_services,
            WelcomeWindowController::Desktop{m_screens.get(), m_announcer.get(), [this] { return makeHUD(); },
                                             [serverClock](std::uint32_t ms, double receivedAt, bool held) {
                                                 return serverClock->toUptime(ms, receivedAt, held);
                                             }});
    }
    return *m_welcome;
}

void AppController::showWelcome()
{
    welcome().show();
}

bool AppController::isTourActive() const
{
    return m_welcome && m_welcome->window() && m_welcome->isKey();
}

void AppController::handOver()
{
    qCInfo(lcApp) << "another start of Tovrik handed over to this one";
    showSettings();
}

void AppController::handleGesture(const TriggerGestureDetector::Gesture &gesture)
{
    if (isTourActive())
        return;
    m_rewriter->handle(gesture);
}

void AppController::handleTriggerDown()
{
    if (isTourActive())
        return;
    TextModel *model = m_rewriter->model();
    if (!model || m_rewriter->isTurnedOff())
        return;
    m_rewriter->warmUp(model);
}

void AppController::prepareToQuit()
{
    if (m_metrics)
        m_metrics->waitForFlushAtQuit(0.5);
}
