#pragma once

#include <QMessageBox>
#include <QObject>
#include <QPointer>

class Accessibility;

// "Turn On Accessibility…" and "Allow Accessibility Access…": switching the desktop's
// accessibility service on changes every application the user runs, so the program asks first;
// where the X server lacks RECORD or XTEST, which no switch can add, it says that instead. The
// question never blocks its caller (no nested event loop): the answer acts when it comes. One
// question at a time; asking again brings it to the front. Main thread only.
class AccessibilityQuestion : public QObject
{
    Q_OBJECT
public:
    explicit AccessibilityQuestion(Accessibility &accessibility, QObject *parent = nullptr);
    ~AccessibilityQuestion() override;

    // Asks, or tells what is missing; nothing when nothing is (the permission poll notices).
    void ask();
    // The open question or notice; null when none is open.
    QMessageBox *box() const { return m_box; }

private:
    QMessageBox *makeQuestion();
    QMessageBox *makeServerNotice(bool record, bool xtest);

    Accessibility &m_accessibility;
    QPointer<QMessageBox> m_box;
};
