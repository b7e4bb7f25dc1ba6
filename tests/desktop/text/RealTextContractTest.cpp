// The text contract against the real X11 layer: AT-SPI, the Qt clipboard and XTest keys, with a
// Qt 6, a Qt 5 and a GTK target window in the headless session.
#include "RowName.h"
#include "tests/contract/TextContract.h"
#include "tests/desktop/DesktopWait.h"
#include "tests/desktop/TargetWindow.h"

#include "Tovrik/desktop/fake/FakeFrontApplication.h"
#include "Tovrik/desktop/x11/AtspiAccessibility.h"
#include "Tovrik/desktop/x11/QtPasteboard.h"
#include "Tovrik/desktop/x11/X11KeyPoster.h"

#include <QClipboard>
#include <QGuiApplication>

namespace {

// Lets a test hold the paste key back, so that nobody reads the paste.
class GatedKeys : public KeyPoster
{
public:
    explicit GatedKeys(KeyPoster &keys) : m_keys(keys) {}
    QCoro::Task<bool> post(EditKey key, QString appIdentifier) override
    {
        // Answers true without sending anything, so the caller goes on as if the paste key had
        // gone out. The lambda captures nothing, so the task needs nothing from the temporary
        // closure.
        if (key == EditKey::paste && !pasteDelivered)
            return [] -> QCoro::Task<bool> { co_return true; }();
        return m_keys.post(key, appIdentifier);
    }
    bool pasteDelivered = true;

private:
    KeyPoster &m_keys;
};

// Reaches the target two ways: m_target sets and reads its field directly, while the objects under
// test work through m_accessibility, the Qt clipboard and real keys. A key from m_clipboard passes
// m_gate before m_keys posts it, which is where a test can stop a paste.
class RealDesktop : public TextRig
{
public:
    explicit RealDesktop(std::unique_ptr<TargetWindow> target)
        : m_target(std::move(target)), m_keys(Scheduler::system()), m_gate(m_keys),
          m_clipboard(m_pasteboard, m_gate, m_front, Scheduler::system()),
          m_access(m_accessibility, m_clipboard, m_front)
    {
        // The front-application lookup is tested on its own; here the target is the front.
        m_front.app = FrontApp{m_target->pid(), m_target->expectedIdentifier()};
    }

    static std::unique_ptr<TextRig> launch(TargetWindow::Toolkit toolkit)
    {
        // An unset or empty variable gives null with no failure recorded, whereas a target that
        // cannot be launched, activated or focused also fails the test.
        if (qEnvironmentVariableIsEmpty("TOVRIK_DESKTOP_SESSION"))
            return nullptr;
        QString error;
        auto target = TargetWindow::launch(toolkit, &error);
        if (!target || !target->activate() || !target->focus("line")) {
            ADD_FAILURE() << "target window: " << error.toStdString();
            return nullptr;
        }
        return std::make_unique<RealDesktop>(std::move(target));
    }

    QString name() const override
    {
        switch (m_target->toolkit()) {
        case TargetWindow::Toolkit::Qt:
            return QStringLiteral("Qt");
        case TargetWindow::Toolkit::Qt5:
            return QStringLiteral("Qt5");
        default:
            return QStringLiteral("GTK");
        }
    }
    Accessibility &accessibility() override { return m_accessibility; }
    Clipboard &clipboard() override { return m_clipboard; }
    AccessibilityText &access() override { return m_access; }

    bool setField(const QString &text, TextSpan selection) override
    {
        // The span counts offsets in the new text, so the text goes in first; selecting after the
        // focus keeps a focus change from undoing the selection. A step that fails skips the rest
        // and gives false.
        return m_target->activate() && m_target->setText("line", text) && m_target->focus("line") &&
               m_target->select("line", int(selection.location), int(selection.length)) &&
               waitUntil([&] { return m_target->field("line").focused; });
    }
    QString fieldText() override { return m_target->field("line").text; }
    qint32 targetPid() override { return qint32(m_target->pid()); }

    void setUserClipboard(const QString &text, const QString &format, const QByteArray &data) override
    {
        // Text and data share one object because each setMimeData replaces the whole content. The
        // clipboard takes ownership of it.
        auto *mime = new QMimeData;
        mime->setText(text);
        mime->setData(format, data);
        QGuiApplication::clipboard()->setMimeData(mime);
    }
    QString clipboardText() override
    {
        const QMimeData *data = QGuiApplication::clipboard()->mimeData();
        return data ? data->text() : QString();
    }
    QByteArray clipboardData(const QString &format) override
    {
        const QMimeData *data = QGuiApplication::clipboard()->mimeData();
        return data ? data->data(format) : QByteArray();
    }
    bool ownsClipboard() override { return m_pasteboard.ownsContents(); }
    void setPasteKeyDelivered(bool delivered) override { m_gate.pasteDelivered = delivered; }
    double now() override { return Clock::system().continuous(); }
    // Gives up after 8000 ms and drops the result, so a caller must check its condition again.
    void runUntil(const std::function<bool()> &done) override { waitUntil(done, 8000); }

private:
    // Members are built in this order, whatever the initialiser list says. m_gate refers to
    // m_keys, and m_clipboard and m_access are given objects declared above them, so moving one up
    // would hand over an object not yet built.
    std::unique_ptr<TargetWindow> m_target;
    AtspiAccessibility m_accessibility;
    QtPasteboard m_pasteboard;
    FakeFrontApplication m_front;
    X11KeyPoster m_keys;
    GatedKeys m_gate;
    Clipboard m_clipboard;
    AccessibilityText m_access;
};

} // namespace

// Each row holds a function, not a rig, so no window is launched while the tests are being
// registered.
INSTANTIATE_TEST_SUITE_P(
    Real, TextContract,
    ::testing::Values(RigRow{"Qt", [] { return RealDesktop::launch(TargetWindow::Toolkit::Qt); }},
                      // Qt 5 counts its offsets in UTF-16 units too, as KDE's Qt 5 editors show.
                      RigRow{"Qt5", [] { return RealDesktop::launch(TargetWindow::Toolkit::Qt5); }},
                      RigRow{"GTK", [] { return RealDesktop::launch(TargetWindow::Toolkit::Gtk); }}),
    RowName());
