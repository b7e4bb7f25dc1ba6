#include "Tovrik/updater/UpdateCheckWindow.h"

#include "Tovrik/widgets/AccessibleRole.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

UpdateCheckWindow::UpdateCheckWindow(QString appName, QWidget *parent)
    : QWidget(parent, Qt::Window), m_appName(std::move(appName))
{
    setWindowTitle(tr("Software Update"));
    // A dialog named by its title, as the desktop's screen readers expect of a window that asks.
    AccessibleRole::set(this, QAccessible::Dialog, false);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setMinimumWidth(420);

    m_heading = new QLabel(this);
    QFont bold = m_heading->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.15);
    m_heading->setFont(bold);
    m_heading->setWordWrap(true);
    m_detail = new QLabel(this);
    m_detail->setWordWrap(true);
    m_detail->setTextFormat(Qt::PlainText);
    m_notes = new QTextBrowser(this);
    m_notes->setOpenExternalLinks(true);
    m_notes->setMinimumHeight(140);
    m_notes->setAccessibleName(tr("Release notes"));
    m_progress = new QProgressBar(this);
    m_progress->setAccessibleName(tr("Download progress"));
    m_secondary = new QPushButton(this);
    m_primary = new QPushButton(this);
    // Tab goes as the eye reads: the notes, then the buttons from left to right.
    setTabOrder(m_notes, m_secondary);
    setTabOrder(m_secondary, m_primary);

    auto buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_secondary);
    buttons->addWidget(m_primary);
    auto layout = new QVBoxLayout(this);
    layout->addWidget(m_heading);
    layout->addWidget(m_detail);
    layout->addWidget(m_notes);
    layout->addWidget(m_progress);
    layout->addLayout(buttons);

    connect(m_primary, &QPushButton::clicked, this, [this] {
        if (m_offersInstall)
            emit installChosen();
        else
            close();
    });
    connect(m_secondary, &QPushButton::clicked, this, &QWidget::close);
}

void UpdateCheckWindow::setButtons(const QString &primary, const QString &secondary)
{
    m_primary->setVisible(!primary.isEmpty());
    m_primary->setText(primary);
    m_primary->setDefault(!primary.isEmpty());
    m_secondary->setVisible(!secondary.isEmpty());
    m_secondary->setText(secondary);
}

void UpdateCheckWindow::showChecking()
{
    m_offersInstall = false;
    m_heading->setText(tr("Checking for updates…"));
    m_detail->setText({});
    m_detail->hide();
    m_notes->hide();
    m_progress->setRange(0, 0); // moving, without a known end
    m_progress->show();
    setButtons({}, tr("Cancel"));
    adjustSize();
}

void UpdateCheckWindow::showUpToDate(const QString &runningVersion)
{
    m_offersInstall = false;
    m_heading->setText(tr("You're up to date"));
    //: The update window's line under "You're up to date"; %1 the program's name, %2 its version
    m_detail->setText(tr("%1 %2 is the newest version available.").arg(m_appName, runningVersion));
    m_detail->show();
    m_notes->hide();
    m_progress->hide();
    setButtons(tr("OK"), {});
    adjustSize();
}

void UpdateCheckWindow::showFound(const UpdateItem &item, const QString &runningVersion)
{
    m_offersInstall = true;
    //: The update window's heading when a newer version exists; %1 the program's name, %2 the new version
    m_heading->setText(tr("A new version of %1 is available").arg(m_appName));
    //: %1 the program's name, %2 the new version, %3 the running version
    m_detail->setText(
        tr("%1 %2 is available; you have %3.").arg(m_appName, item.displayVersionString, runningVersion));
    m_detail->show();
    QString notes = item.notes.toHtmlEscaped().replace(u'\n', QStringLiteral("<br>"));
    if (!item.notesLink.isEmpty())
        notes += QStringLiteral("<p><a href=\"%1\">%2</a></p>")
                     .arg(item.notesLink.toString(QUrl::FullyEncoded).toHtmlEscaped(), tr("Release notes"));
    m_notes->setHtml(notes);
    m_notes->setVisible(!notes.isEmpty());
    m_progress->hide();
    setButtons(tr("Install and Relaunch"), tr("Later"));
    adjustSize();
}

void UpdateCheckWindow::showDownloading(const UpdateItem &item, qint64 received, qint64 total)
{
    m_offersInstall = false;
    //: %1 the program's name, %2 the new version
    const QString heading = tr("Downloading %1 %2…").arg(m_appName, item.displayVersionString);
    const bool entering = m_heading->text() != heading;
    m_heading->setText(heading);
    const QLocale locale;
    m_detail->setText(
        tr("%1 of %2").arg(locale.formattedDataSize(received), locale.formattedDataSize(total)));
    m_detail->show();
    m_notes->hide();
    m_progress->setRange(0, 1000);
    m_progress->setValue(total > 0 ? int(received * 1000 / total) : 0);
    m_progress->show();
    setButtons({}, tr("Cancel"));
    if (entering)
        adjustSize();
}

void UpdateCheckWindow::showInstalling(const UpdateItem &item)
{
    m_offersInstall = false;
    //: %1 the program's name, %2 the new version
    m_heading->setText(tr("Installing %1 %2…").arg(m_appName, item.displayVersionString));
    m_detail->hide();
    m_notes->hide();
    m_progress->setRange(0, 0);
    m_progress->show();
    setButtons({}, {});
    adjustSize();
}

void UpdateCheckWindow::showError(const QString &message)
{
    m_offersInstall = false;
    m_heading->setText(tr("The update failed"));
    // The framework's messages are clauses; shown alone they read as a sentence.
    QString sentence = message;
    if (!sentence.isEmpty())
        sentence[0] = sentence[0].toUpper();
    if (!sentence.isEmpty() && !sentence.endsWith(u'.'))
        sentence += u'.';
    m_detail->setText(sentence);
    m_detail->show();
    m_notes->hide();
    m_progress->hide();
    setButtons(tr("OK"), {});
    adjustSize();
}

QString UpdateCheckWindow::heading() const
{
    return m_heading->text();
}

QString UpdateCheckWindow::detail() const
{
    return m_detail->isVisibleTo(this) ? m_detail->text() : QString();
}

void UpdateCheckWindow::keyPressEvent(QKeyEvent *event)
{
    // Escape leaves the window as its "Later", "Cancel" or "OK" does, and as a dialog's does.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void UpdateCheckWindow::closeEvent(QCloseEvent *event)
{
    event->accept();
    emit dismissed();
}
