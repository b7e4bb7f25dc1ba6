/*
 * Decides which message box the user sees when access is missing, and opens it without blocking.
 * ask() reads the current gaps: a lack in the X server leads to a notice, another gap to a
 * question whose accepting button requests the access. m_box tracks the open box, so a repeated
 * ask() finds it.
 */
#include "Tovrik/shell/AccessibilityQuestion.h"

#include "Tovrik/desktop/Accessibility.h"

#include <QLoggingCategory>
#include <QMessageBox>
#include <QPushButton>

Q_LOGGING_CATEGORY(lcTrust, "app.tovrik.Tovrik.permission")

AccessibilityQuestion::AccessibilityQuestion(Accessibility &accessibility, QObject *parent)
    : QObject(parent), m_accessibility(accessibility)
{
}

AccessibilityQuestion::~AccessibilityQuestion()
{
    // The box has no parent widget to delete it, so this object does. If it was closed earlier the
    // QPointer is null, and deleting null does nothing.
    delete m_box.data();
}

void AccessibilityQuestion::ask()
{
    if (m_box) {
        m_box->raise();
        m_box->activateWindow();
        return;
    }
    const TrustGaps gaps = m_accessibility.trustGaps();
    if (!gaps.any())
        return;
    // The server's lack comes first: switching accessibility on wouldn't cure it, so the question
    // would be pointless.
    QMessageBox *box = gaps.serverLacks() ? makeServerNotice(gaps.record, gaps.xtest) : makeQuestion();
    // Deletion on close resets m_box, which lets the next ask() check the gaps afresh and build a
    // new box.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    m_box = box;
    box->show();
    box->raise();
    box->activateWindow();
}

QMessageBox *AccessibilityQuestion::makeQuestion()
{
    auto *box =
        new QMessageBox(QMessageBox::Question,
                        //: The title of the question before the accessibility service is switched on
                        tr("Turn On Accessibility"), tr("Turn on accessibility for all applications?"));
    box->setInformativeText(
        tr("Tovrik reads and replaces the text you select in other applications through your "
           "desktop's accessibility service. Applications that were already open may need to be "
           "restarted before Tovrik can reach their text."));
    //: The button that switches the desktop's accessibility service on
    QPushButton *turnOn = box->addButton(tr("Turn On"), QMessageBox::AcceptRole);
    box->addButton(QMessageBox::Cancel);
    box->setDefaultButton(turnOn);
    // Nothing is requested until this button is clicked; Cancel or closing the window leaves the
    // desktop as it was.
    connect(turnOn, &QPushButton::clicked, this, [this] {
        qCInfo(lcTrust) << "the user switches accessibility on";
        m_accessibility.requestTrust();
    });
    return box;
}

// The arguments say what is missing, not what is present. With `record` true and `xtest` false the
// text has two paragraphs: the one about RECORD and the closing one.
QMessageBox *AccessibilityQuestion::makeServerNotice(bool record, bool xtest)
{
    auto *box = new QMessageBox(QMessageBox::Warning, tr("Turn On Accessibility"),
                                tr("Tovrik can't work with this display"));
    QStringList lines;
    if (record)
        //: RECORD is the name of an X server extension
        lines << tr("The X server doesn't offer the RECORD extension, so Tovrik can't notice your "
                    "Shift taps.");
    if (xtest)
        //: XTEST is the name of an X server extension
        lines << tr("The X server doesn't offer the XTEST extension, so Tovrik can't copy the "
                    "selected text or paste the result.");
    lines << tr("Turning on accessibility doesn't add what is missing. An X server started with "
                "both extensions does; most desktops start it that way.");
    box->setInformativeText(lines.join(QStringLiteral("\n\n")));
    box->setStandardButtons(QMessageBox::Ok);
    qCWarning(lcTrust) << "the X server lacks" << (record ? "RECORD" : "") << (xtest ? "XTEST" : "");
    return box;
}
