#pragma once

#include "Tovrik/updater/UpdaterFramework.h"

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;
class QTextBrowser;

// The small window of a check the person asked for: "Checking for updates…", "You're up to
// date", the found version with its notes and "Install and Relaunch" / "Later", a progress bar
// while downloading, or the error in words. It only shows; the updater drives it.
class UpdateCheckWindow : public QWidget
{
    Q_OBJECT
public:
    explicit UpdateCheckWindow(QString appName, QWidget *parent = nullptr);

    void showChecking();
    void showUpToDate(const QString &runningVersion);
    void showFound(const UpdateItem &item, const QString &runningVersion);
    void showDownloading(const UpdateItem &item, qint64 received, qint64 total);
    void showInstalling(const UpdateItem &item);
    void showError(const QString &message);

    // For tests and screenshots: the texts as shown.
    QString heading() const;
    QString detail() const;

signals:
    void installChosen();
    // "Later", "Cancel", "OK", or the window closed.
    void dismissed();

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void setButtons(const QString &primary, const QString &secondary);

    QString m_appName;
    QLabel *m_heading;
    QLabel *m_detail;
    QTextBrowser *m_notes;
    QProgressBar *m_progress;
    QPushButton *m_primary;
    QPushButton *m_secondary;
    bool m_offersInstall = false;
};
