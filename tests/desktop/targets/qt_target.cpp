// A real Qt window for desktop tests: a one-line field ("line"), a multi-line field ("notes"),
// both holding emoji and characters outside the Basic Multilingual Plane, and a button ("button")
// that takes the focus but holds no text. Built against Qt 6 (the notes a QPlainTextEdit) and
// against Qt 5 (a QTextEdit, as KDE's Qt 5 editors use).
//
// Tests drive it over stdin/stdout, one JSON object per line, so that they can set and check the
// fields without going through the accessibility code under test. Offsets are UTF-16 code units.
//   {"cmd":"set","field":"line","text":"..."}             -> {"ok":true}
//   {"cmd":"select","field":"line","start":3,"length":2}  -> {"ok":true}
//   {"cmd":"get","field":"line"}   -> {"ok":true,"text":"...","start":3,"length":2,"cursor":5,
//                                      "changedAt":<seconds of CLOCK_MONOTONIC of the last change>}
//   {"cmd":"focus","field":"notes"}                       -> {"ok":true}
//   {"cmd":"get","field":"button"}                        -> {"ok":true,"focused":true}
//   {"cmd":"keys"}   -> {"ok":true,"keys":[...]} the key presses the window received, oldest first
//   {"cmd":"delayCopy","ms":800} -> {"ok":true} the next copy key in a field copies only after
//                                   that long, as a slow application does
//   {"cmd":"lateCopies"} -> {"ok":true,"count":N} how many such late copies were made
//   {"cmd":"quit"}
// When the window is shown it prints {"ready":true,"window":<X window id>,"pid":<pid>}.
#include "TargetChannel.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>
#include <ctime>
#include <unistd.h>
#include <utility>

namespace {

#if QT_VERSION_MAJOR >= 6
using Notes = QPlainTextEdit;
const char *const kAppName = "tovrik-qt-target";
#else
using Notes = QTextEdit;
const char *const kAppName = "tovrik-qt5-target";
#endif

// Seconds of CLOCK_MONOTONIC, the clock the tests and the program stamp their events with.
double monotonicNow()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

const char *const kLineText = "Hi \U0001F600 there selected-word end";
const char *const kNotesText = "first line\nsecond \U0001D11E line with target text";

// Holds back the next copy key for a while, then copies: an application that answers the copy
// key late.
class LateCopy : public QObject
{
public:
    int delayMs = -1; // none armed
    int done = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && delayMs >= 0 &&
            static_cast<QKeyEvent *>(event)->matches(QKeySequence::Copy)) {
            QTimer::singleShot(std::exchange(delayMs, -1), this, [this, watched] {
                if (auto *line = qobject_cast<QLineEdit *>(watched))
                    line->copy();
                else if (auto *notes = qobject_cast<Notes *>(watched))
                    notes->copy();
                ++done;
            });
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

class Target : public QWidget
{
public:
    Target()
    {
        setWindowTitle("Qt Target");
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel("Line:"));
        line_ = new QLineEdit(QString::fromUtf8(kLineText));
        line_->setObjectName("line");
        line_->setAccessibleName("LineField");
        layout->addWidget(line_);
        notes_ = new Notes;
        notes_->setPlainText(QString::fromUtf8(kNotesText));
        notes_->setObjectName("notes");
        notes_->setAccessibleName("NotesField");
        layout->addWidget(notes_);
        button_ = new QPushButton("Button");
        button_->setObjectName("button");
        button_->setFocusPolicy(Qt::StrongFocus);
        layout->addWidget(button_);
        resize(480, 260);
        move(40, 40);
        line_->installEventFilter(&keyLog_);
        notes_->installEventFilter(&keyLog_);
        line_->installEventFilter(&lateCopy_);
        notes_->installEventFilter(&lateCopy_);
        // When each field's text last changed, so that a reader learns when a text landed without
        // looking at the field over and over.
        connect(line_, &QLineEdit::textChanged, this, [this] { lineChangedAt_ = monotonicNow(); });
        connect(notes_, &Notes::textChanged, this, [this] { notesChangedAt_ = monotonicNow(); });
    }

    QJsonObject run(const QJsonObject &command)
    {
        const QString cmd = command["cmd"].toString();
        if (cmd == "keys")
            return {{"ok", true}, {"keys", keyLog_.keys}};
        if (cmd == "delayCopy") {
            lateCopy_.delayMs = command["ms"].toInt();
            return {{"ok", true}};
        }
        if (cmd == "lateCopies")
            return {{"ok", true}, {"count", lateCopy_.done}};
        const QString field = command["field"].toString();
        if (field == "button") {
            if (cmd == "focus") {
                activateWindow();
                button_->setFocus(Qt::OtherFocusReason);
                return {{"ok", true}};
            }
            if (cmd == "get")
                return {{"ok", true}, {"text", ""}, {"focused", button_->hasFocus()}};
            return failure("the button holds no text");
        }
        if (field != "line" && field != "notes")
            return failure("unknown field");
        const bool isLine = field == "line";
        if (cmd == "set") {
            if (isLine)
                line_->setText(command["text"].toString());
            else
                notes_->setPlainText(command["text"].toString());
            return {{"ok", true}};
        }
        if (cmd == "select") {
            const int start = command["start"].toInt(), length = command["length"].toInt();
            if (isLine) {
                line_->setSelection(start, length);
            } else {
                QTextCursor cursor = notes_->textCursor();
                cursor.setPosition(start);
                cursor.setPosition(start + length, QTextCursor::KeepAnchor);
                notes_->setTextCursor(cursor);
            }
            return {{"ok", true}};
        }
        if (cmd == "focus") {
            activateWindow();
            (isLine ? static_cast<QWidget *>(line_) : notes_)->setFocus(Qt::OtherFocusReason);
            return {{"ok", true}};
        }
        if (cmd == "get") {
            if (isLine) {
                const int start =
                    line_->hasSelectedText() ? line_->selectionStart() : line_->cursorPosition();
                return {{"ok", true},
                        {"text", line_->text()},
                        {"start", start},
                        {"length", int(line_->selectedText().size())},
                        {"cursor", line_->cursorPosition()},
                        {"focused", line_->hasFocus()},
                        {"changedAt", lineChangedAt_}};
            }
            const QTextCursor cursor = notes_->textCursor();
            return {{"ok", true},
                    {"text", notes_->toPlainText()},
                    {"start", cursor.selectionStart()},
                    {"length", cursor.selectionEnd() - cursor.selectionStart()},
                    {"cursor", cursor.position()},
                    {"focused", notes_->hasFocus()},
                    {"changedAt", notesChangedAt_}};
        }
        return failure("unknown command");
    }

    QLineEdit *line_ = nullptr;
    Notes *notes_ = nullptr;
    QPushButton *button_ = nullptr;
    KeyLog keyLog_;
    LateCopy lateCopy_;
    double lineChangedAt_ = 0;
    double notesChangedAt_ = 0;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    app.setApplicationName(kAppName);
    app.setDesktopFileName(kAppName);
    Target target;
    target.show();
    target.line_->setFocus();
    target.activateWindow();

    const auto channel = serveCommands([&](const QJsonObject &command) { return target.run(command); });
    // Ready once the window is mapped and the event loop runs.
    QTimer::singleShot(0, &app, [&] {
        reply({{"ready", true},
               {"window", qint64(target.winId())},
               {"pid", qint64(QCoreApplication::applicationPid())}});
    });
    return app.exec();
}
