// The settings window on its own, for the desktop tests and the screenshots: made from real small
// objects (preferences in $XDG_CONFIG_HOME, the autostart entry there, an account against the
// given server) and opened as the program opens it, anew after each close. Prints "ready <window
// id>" once the window is on screen, and takes a few commands on stdin ("tab N", "pause", "resume",
// "grant", "screenshot PATH", "popup", "highlighted", "clipped", "size", "resize W H", "focus",
// "close", "open", "quit"...). "update" opens the update window beside it, offering a newer version,
// and says "dismissed" when it is left.
#include "ClippedText.h"
#include "Tovrik/account/AccountController.h"
#include "Tovrik/desktop/Appearance.h"
#include "Tovrik/desktop/fake/FakeAccessibility.h"
#include "Tovrik/desktop/x11/X11RunningApplications.h"
#include "Tovrik/settings/SettingsOpener.h"
#include "Tovrik/settings/SettingsWindow.h"
#include "Tovrik/shell/AccessibilityGrant.h"
#include "Tovrik/shell/AccessibilityQuestion.h"
#include "Tovrik/shell/AppServices.h"
#include "Tovrik/shell/DesktopPalette.h"
#include "Tovrik/shell/LoginItem.h"
#include "Tovrik/shell/Updates.h"
#include "Tovrik/updater/UpdateCheckWindow.h"
#include "Tovrik/widgets/AccessibleRole.h"
#include "TovrikCore/account/Account.h"
#include "TovrikCore/account/MemoryCredentialStore.h"
#include "TovrikCore/prefs/Preferences.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPalette>
#include <QScreen>
#include <QSocketNotifier>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace {

void reply(const QByteArray &line)
{
    std::fputs(line.constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// The desktop's accessibility service as the host pretends it; switching it on is said on stdout.
class HostAccessibility : public FakeAccessibility
{
public:
    void requestTrust() override
    {
        FakeAccessibility::requestTrust();
        reply("requestTrust " + QByteArray::number(++m_requests));
    }
    int requests() const { return m_requests; }

private:
    int m_requests = 0;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    AccessibleRole::install();
    // As in the program: a closed settings window goes, and the program keeps running.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QCommandLineParser parser;
    const QCommandLineOption server("server", "Account mode against this server.", "url");
    const QCommandLineOption token("token", "Developer-token mode.");
    const QCommandLineOption session("session-file", "A session token to start signed in with.", "file");
    const QCommandLineOption dark("dark", "The dark palette.");
    const QCommandLineOption contrast("contrast", "Increased contrast.");
    const QCommandLineOption granted("granted", "Accessibility allowed.");
    const QCommandLineOption executable("executable", "What the autostart entry starts.", "path");
    const QCommandLineOption lacks("lacks", "X extensions the pretend X server lacks (RECORD, XTEST).",
                                   "names");
    const QCommandLineOption fontSize("font-size", "The application font's size in points.", "points");
    parser.addOptions({server, token, session, dark, contrast, granted, executable, lacks, fontSize});
    parser.process(app);
    if (parser.isSet(fontSize)) {
        QFont font = QApplication::font();
        font.setPointSizeF(parser.value(fontSize).toDouble());
        QApplication::setFont(font);
    }
    // As the desktop would say it: the palette and the drawings follow.
    Appearance::current().setDesktop({parser.isSet(dark), false, parser.isSet(contrast)});
    DesktopPalette::follow();

    Preferences preferences(std::make_shared<UserDefaults>(UserDefaults::standardFilePath()));
    LoginItem loginItem(LoginItem::Location{
        parser.isSet(executable) ? parser.value(executable) : QCoreApplication::applicationFilePath(),
        qEnvironmentVariable("XDG_CONFIG_HOME")});
    AccessibilityGrant grant(parser.isSet(granted));
    HostAccessibility accessibility;
    accessibility.m_trusted = parser.isSet(granted);
    accessibility.m_serverLacks.record = parser.value(lacks).contains(QStringLiteral("RECORD"));
    accessibility.m_serverLacks.xtest = parser.value(lacks).contains(QStringLiteral("XTEST"));
    AccessibilityQuestion question(accessibility);
    Updates updates{InfoDictionary()};

    std::shared_ptr<Account> account;
    std::optional<QUrl> serverURL;
    AccountController::Mode mode = AccountController::Mode::unconfigured;
    if (parser.isSet(server)) {
        serverURL = QUrl(parser.value(server));
        auto store = std::make_shared<MemoryCredentialStore>();
        if (parser.isSet(session)) {
            QFile file(parser.value(session));
            if (file.open(QIODevice::ReadOnly))
                store->save(QString::fromUtf8(file.readAll().trimmed()));
        }
        account = std::make_shared<Account>(*serverURL, store);
        mode = AccountController::Mode::account;
    } else if (parser.isSet(token)) {
        mode = AccountController::Mode::developerToken;
    }
    AccountController controller(mode, account.get(), nullptr, serverURL, [](const QUrl &) { return true; });
    controller.start();

    int welcomeShown = 0;
    AppServices services{
        preferences, controller,
        loginItem,   grant,
        updates,     [&question] { question.ask(); },
        [] {},       [&welcomeShown] { reply("showWelcome " + QByteArray::number(++welcomeShown)); }};
    SettingsOpener opener(services, [] { return std::make_unique<X11RunningApplications>(); });
    opener.present();
    int windowsMade = 1;
    QObject::connect(opener.window(), &QObject::destroyed, [] { reply("deleted"); });

    QTimer::singleShot(0, opener.window(), [&opener] {
        if (opener.window()->isVisible())
            reply("ready " + QByteArray::number(quint64(opener.window()->winId())));
    });

    std::unique_ptr<UpdateCheckWindow> updateWindow;

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[1024];
        if (!std::fgets(buffer, sizeof buffer, stdin)) {
            input.setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        const QString line = QString::fromUtf8(buffer).trimmed();
        const QString command = line.section(' ', 0, 0);
        const QString argument = line.section(' ', 1);
        if (command == "update") {
            if (!updateWindow) {
                updateWindow = std::make_unique<UpdateCheckWindow>(QStringLiteral("Tovrik"));
                QObject::connect(updateWindow.get(), &UpdateCheckWindow::dismissed,
                                 [] { reply("dismissed"); });
            }
            UpdateItem item;
            item.displayVersionString = QStringLiteral("1.1");
            item.notes = QStringLiteral("Faster corrections.");
            updateWindow->showFound(item, QStringLiteral("1.0"));
            updateWindow->show();
            updateWindow->raise();
            updateWindow->activateWindow();
            reply("opened 1 " + QByteArray::number(quint64(updateWindow->winId())));
            return;
        }
        if (command == "open") {
            // The panel's "Settings…": a new window unless one is open.
            SettingsWindow *before = opener.window();
            SettingsWindow *now = opener.present();
            if (now != before) {
                ++windowsMade;
                QObject::connect(now, &QObject::destroyed, [] { reply("deleted"); });
            }
            reply("opened " + QByteArray::number(windowsMade) + " " +
                  QByteArray::number(quint64(now->winId())));
            return;
        }
        if (!opener.window()) {
            reply(command == "quit" ? QByteArray() : QByteArray("failed"));
            if (command == "quit")
                QCoreApplication::quit();
            return;
        }
        SettingsWindow &window = *opener.window();
        if (command == "tab") {
            window.tabs()->setCurrentIndex(argument.toInt());
            reply("ok");
        } else if (command == "pause" || command == "resume") {
            preferences.setIsPaused(command == "pause");
            reply("ok");
        } else if (command == "trustRequests") {
            // How often the accessibility service was switched on so far.
            reply("switchedOn " + QByteArray::number(accessibility.requests()));
        } else if (command == "grant") {
            grant.setHasAccessibility(true);
            reply("ok");
        } else if (command == "screenshot") {
            QApplication::processEvents();
            const bool saved = window.grab().save(argument);
            reply(saved ? "ok" : "failed");
        } else if (command == "clipped") {
            // What the tab shown cuts off, by the widgets' own font metrics.
            QApplication::processEvents();
            const QStringList faults = ClippedText::in(&window);
            reply("clipped " + QByteArray::number(faults.size()) + " " + faults.join(" | ").toUtf8());
        } else if (command == "size") {
            reply(QStringLiteral("size %1 %2 min %3 %4 max %5 %6")
                      .arg(window.QWidget::width())
                      .arg(window.height())
                      .arg(window.minimumWidth())
                      .arg(window.minimumHeight())
                      .arg(window.maximumWidth())
                      .arg(window.maximumHeight())
                      .toUtf8());
        } else if (command == "form") {
            // The tab's content under the tab bar: its form and the room it scrolls in.
            QApplication::processEvents();
            const QWidget *page = window.tabs()->currentWidget();
            reply(QStringLiteral("size %1 %2").arg(page->width()).arg(page->height()).toUtf8());
        } else if (command == "resize") {
            // As the user drags the window's corner.
            window.resize(argument.section(' ', 0, 0).toInt(), argument.section(' ', 1, 1).toInt());
            QApplication::processEvents();
            reply("ok");
        } else if (command == "activate") {
            // The user comes back to the program.
            window.present();
            reply("ok");
        } else if (command == "state") {
            // Whether the program counts as the active one, as the window's refresh sees it.
            reply(QGuiApplication::applicationState() == Qt::ApplicationActive ? "active" : "inactive");
        } else if (command == "focus") {
            // Whether the window is the active one, and which of its widgets has the focus.
            const QWidget *focused = QApplication::focusWidget();
            reply(QByteArray(window.isActiveWindow() ? "focus active " : "focus inactive ") +
                  (focused ? focused->metaObject()->className() : "none"));
        } else if (command == "popup") {
            reply(QApplication::activePopupWidget() ? "ok" : "failed");
        } else if (command == "highlighted") {
            // The item the keys are on in the open menu.
            const auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            reply("item " +
                  (menu && menu->activeAction() ? menu->activeAction()->text().toUtf8() : QByteArray()));
        } else if (command == "escape") {
            if (QWidget *popup = QApplication::activePopupWidget())
                popup->close();
            reply("ok");
        } else if (command == "close") {
            // The window's close button, or the window manager's close key.
            window.close();
            reply("ok");
        } else if (command == "quit") {
            QCoreApplication::quit();
        } else {
            reply("unknown");
        }
    });
    return app.exec();
}
