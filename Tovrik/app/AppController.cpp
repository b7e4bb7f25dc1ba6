#include "Tovrik/app/AppController.h"

#include "Tovrik/desktop/x11/ServerClock.h"
#include "Tovrik/tour/TourGate.h"
#include "Tovrik/tour/WelcomeWindowController.h"
#include "TovrikCore/net/HttpSession.h"
#include "TovrikCore/tour/FirstRun.h"

#include "Tovrik/account/AccountController.h"
#include "Tovrik/account/CallbackChannel.h"
#include "Tovrik/account/KeychainCredentialStore.h"
#include "Tovrik/account/SignInSession.h"
#include "Tovrik/desktop/x11/AccessibleAnnouncer.h"
#include "Tovrik/desktop/x11/AtspiAccessibility.h"
#include "Tovrik/desktop/x11/DesktopAppearance.h"
#include "Tovrik/desktop/x11/DesktopAwayNotifications.h"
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
#include "Tovrik/settings/SettingsOpener.h"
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

#include <QApplication>
#include <QLoggingCategory>
#include <QWidget>

Q_LOGGING_CATEGORY(lcApp, "app.tovrik.Tovrik.app")

namespace {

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
    // The colours, motion and contrast follow the desktop from the first window on, and every
    // change after.
    m_appearance = std::make_unique<DesktopAppearance>();
    DesktopPalette::follow();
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

    connect(&m_callbacks, &CallbackChannel::handOverReceived, this, &AppController::handOver);
    m_services.reset(new AppServices{*m_preferences, *m_account, *m_loginItem, *m_accessibilityGrant,
                                     *m_updates, [question = m_trustQuestion.get()] { question->ask(); },
                                     [this] { showSettings(); }, [this] { showWelcome(); }});
    m_tour = std::make_unique<TourGate>([this] { return makeWelcome(); });

    // Shift keys reach the rewriter unless the tour's window is active: the tour hears them itself.
    m_monitor->onGesture = [tour = m_tour.get(),
                            rewriter = m_rewriter.get()](const TriggerGestureDetector::Gesture &gesture) {
        if (!tour->holdsTheKeys())
            rewriter->handle(gesture);
    };
    m_monitor->onTriggerDown = [tour = m_tour.get(), rewriter = m_rewriter.get()] {
        if (!tour->holdsTheKeys())
            rewriter->triggerDown();
    };
}

AppController::~AppController()
{
    // Taken apart from the outside in, each part before whatever it borrows, so nothing is ever
    // called on a part that has gone. No event is handled in between: only what a destructor
    // itself calls can reach another part.
    //
    // 1. Later starts of the program stop arriving: one would open the settings window again.
    disconnect(&m_callbacks, nullptr, this, nullptr);
    // 2. The windows and the tray: they borrow the services, the preferences, the account, the
    //    updates, the grant, the screens and the announcer. The services go with the last of them.
    m_tour.reset();
    m_settings.reset();
    m_tray.reset();
    m_services.reset();
    // 3. The ways keys come in: the grant's poll would start the tap, and the monitor stops the
    //    tap, so no key reaches a rewriter being taken apart.
    m_accessibilityGrant.reset();
    m_monitor.reset();
    // 4. The updates owner asks the rewriter whether it is busy and records into the metrics; it
    //    observes the idle time and the away notices until it goes.
    m_updates.reset();
    m_away.reset();
    m_idleTime.reset();
    // 5. The job path. A job still running lets go of its field now, through the text access, the
    //    clipboard, the front application and its chip's windows, which all outlive it here.
    m_rewriter.reset();
    m_access.reset();
    // 6. The server side: the metrics ask the account for tokens, the account controller drives
    //    the sign-in and the account, the model holds the configuration's credentials.
    m_metrics.reset();
    m_account.reset();
    m_model.reset();
    m_signIn.reset();
    m_accountObject.reset();
    m_configuration.reset();
    m_preferences.reset();
    // 7. The desktop layer, users before what they use: the clipboard posts keys and reads the
    //    pasteboard and the front application; the announcer speaks through the speaker; the
    //    question switches the accessibility service on.
    m_clipboard.reset();
    m_chipWindows.reset();
    m_compositing.reset();
    m_announcer.reset();
    m_screens.reset();
    m_pasteboard.reset();
    m_front.reset();
    m_keyPoster.reset();
    m_keyTap.reset();
    m_appearance.reset();
    m_trustQuestion.reset();
    m_accessibility.reset();
    m_loginItem.reset();
    m_speaker.reset();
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
    // On a first run the tour asks for the permission itself, so the desktop's question waits.
    const FirstRun::Plan plan = FirstRun::plan(m_preferences->welcomeSeen(), m_accessibility->isTrusted());
    m_accessibilityGrant->startKeyTap(
        {[accessibility = m_accessibility.get()] { return accessibility->isTrusted(); },
         [monitor = m_monitor.get()] { return monitor->start(); },
         [question = m_trustQuestion.get()] { question->ask(); }},
        Scheduler::system(), plan.startTap, plan.promptAccessibility);

    m_tray = std::make_unique<TrayIcon>(*m_services, [] { QCoreApplication::quit(); });
    m_tray->show();
    // The first chip's window is made now rather than between the user's copy and the request.
    m_chipWindows->prepare();
    // The user's clipboard, once put back, is held by a process that outlives this one.
    m_pasteboard->useKeeper();
    m_tour->openAtLaunch(plan);
}

void AppController::showSettings()
{
    if (!m_settings)
        m_settings = std::make_unique<SettingsOpener>(
            *m_services, [] { return std::make_unique<X11RunningApplications>(); });
    m_settings->present();
    qCInfo(lcApp) << "settings window shown";
}

WelcomeWindowController &AppController::welcome()
{
    return m_tour->welcome();
}

std::unique_ptr<WelcomeWindowController> AppController::makeWelcome()
{
    // The tour's window events carry X server times; they go onto the monotonic clock the same way
    // the key tap's do.
    auto serverClock = std::make_shared<ServerClock>();
    return std::make_unique<WelcomeWindowController>(
        *m_services, Scheduler::system(),
        WelcomeWindowController::Desktop{m_screens.get(), m_announcer.get(), [this] { return makeHUD(); },
                                         [serverClock](std::uint32_t ms, double receivedAt, bool held) {
                                             return serverClock->toUptime(ms, receivedAt, held);
                                         }});
}

void AppController::showWelcome()
{
    m_tour->show();
}

void AppController::handOver()
{
    qCInfo(lcApp) << "another start of Tovrik handed over to this one";
    showSettings();
}

void AppController::prepareToQuit()
{
    if (m_metrics)
        m_metrics->waitForFlushAtQuit(0.5);
}
