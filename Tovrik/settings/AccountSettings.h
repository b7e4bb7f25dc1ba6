#pragma once

#include "Tovrik/settings/Form.h"
#include "TovrikCore/account/Access.h"

#include <optional>

class AccountController;
class Preferences;
class StatusLabel;

// The access level of a signed-in account: its title and symbol, tinted by level. The label
// "Access" is drawn but not spoken; the status is one element named "Access" whose value is the
// title.
class AccessRow : public QWidget
{
    Q_OBJECT
public:
    explicit AccessRow(std::optional<Access> access, QWidget *parent = nullptr);

    static QString title(std::optional<Access> access);
    static QString symbol(std::optional<Access> access);
    static QColor tint(std::optional<Access> access, const QPalette &palette);
};

// The Account tab: what the build can do about accounts and, in a build that signs users in, the
// account's state with its buttons. The layout is made again from the account controller's state
// whenever any of it changes.
class AccountSettings : public Form
{
    Q_OBJECT
public:
    AccountSettings(AccountController &account, Preferences &preferences, QWidget *parent = nullptr);

private:
    void rebuild();
    void unconfigured();
    void developerToken();
    void signedOut();
    void signedIn();
    void signOut();

    AccountController &m_account;
    QWidget *m_layout = nullptr;
};
