#pragma once

#include <QPointer>
#include <QTabWidget>
#include <QWidget>

#include <memory>

struct AppServices;
class AccountSettings;
class GeneralSettings;
class RewriteSettings;
class RunningApplications;
class TranslateSettings;

// The settings window: made anew at each opening (SettingsOpener) and deleted when closed. Four tabs
// (General, Translate, Rewrite, Account), 460 wide (wider when the font needs it), its height following the
// tab shown; the user may make it larger. Each time it comes on screen it asks the server for the account's
// state and reads the launch-at-login status again; the status is read again whenever the program becomes
// active, so a change made in the desktop's startup settings shows on return.
class SettingsWindow : public QWidget
{
    Q_OBJECT
public:
    // `running` lists the running applications for "Turn off in"; null offers none. The window
    // owns it, so a source the caller keeps (on its stack, or under a parent of its own) cannot be
    // handed over by mistake and deleted twice.
    explicit SettingsWindow(AppServices &services, std::unique_ptr<RunningApplications> running = {},
                            QWidget *parent = nullptr);

    QTabWidget *tabs() const { return m_tabs; }
    // Shows the window, or brings it to the front when it is shown.
    void present();

    static constexpr int width = 460;
    // The Translate form's height, under the tab bar.
    static constexpr int translateHeight = 620;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void closePopups();
    void fitToTab();
    int neededWidth() const;
    void releaseTabFocus();
    void refreshLoginItem();

    AppServices &m_services;
    QTabWidget *m_tabs;
    bool m_keyboardSwitch = false;
    bool m_releaseOnActivation = false;
    bool m_sized = false;
};
