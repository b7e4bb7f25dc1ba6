#pragma once

#include <QAbstractButton>
#include <QComboBox>
#include <QSignalBlocker>

#include <functional>

// Ties a control to the value it edits, in both directions, once: the control shows `read()`, a
// change by the user goes to `write` at once, and when the source announces a change the control
// shows `read()` again without writing anything back. A write the source refuses therefore
// springs the control back to what the source holds.
namespace Bind {

template<typename Source, typename Signal>
void toggle(QAbstractButton *button, Source *source, Signal changed, std::function<bool()> read,
            std::function<void(bool)> write)
{
    button->setCheckable(true);
    button->setChecked(read());
    QObject::connect(button, &QAbstractButton::toggled, button, [button, read, write](bool on) {
        write(on);
        // The source may keep its value (a failed change) and so announce nothing.
        if (read() != button->isChecked()) {
            const QSignalBlocker quiet(button);
            button->setChecked(read());
        }
    });
    QObject::connect(source, changed, button, [button, read] {
        const QSignalBlocker quiet(button);
        button->setChecked(read());
    });
}

// A picker whose entries stand for values by position: `read` gives the position shown, `write`
// receives the position the user chose.
template<typename Source, typename Signal>
void choice(QComboBox *box, Source *source, Signal changed, std::function<int()> read,
            std::function<void(int)> write)
{
    box->setCurrentIndex(read());
    // Every change not made here is the user's: the popup, the keys, or a screen reader.
    QObject::connect(box, &QComboBox::currentIndexChanged, box, [box, read, write](int index) {
        if (index < 0)
            return;
        write(index);
        if (read() != box->currentIndex()) {
            const QSignalBlocker quiet(box);
            box->setCurrentIndex(read());
        }
    });
    QObject::connect(source, changed, box, [box, read] {
        const QSignalBlocker quiet(box);
        box->setCurrentIndex(read());
    });
}

} // namespace Bind
