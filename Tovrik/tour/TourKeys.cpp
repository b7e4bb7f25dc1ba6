/*
 * Translates Qt key and pointer events into tour inputs while tracking the held modifiers in one
 * bit set. A modifier event updates that set first and then reports the flags derived from it, and
 * later keys and pointer events carry the same flags. Event order therefore matters, and the set
 * must be reset when releases can no longer arrive.
 */
#include "Tovrik/tour/TourKeys.h"

#include "Tovrik/desktop/KeyTap.h"
#include "TovrikCore/gesture/ShiftKey.h"

#include <QKeyEvent>

std::uint64_t TourKeys::flags() const
{
    std::uint64_t flags = ShiftKey::nonCoalesced;
    // Both Shift keys share the mask but have their own device bit. With both held, releasing the
    // left takes the set from 3 to 2, so the mask stays and only the left bit goes.
    if (m_held & shiftLeft)
        flags |= ShiftKey::shiftMask | ShiftKey::deviceBit(TriggerSide::left);
    if (m_held & shiftRight)
        flags |= ShiftKey::shiftMask | ShiftKey::deviceBit(TriggerSide::right);
    if (m_held & control)
        flags |= TapEvent::controlFlag;
    if (m_held & option)
        flags |= TapEvent::optionFlag;
    if (m_held & command)
        flags |= TapEvent::commandFlag;
    return flags;
}

double TourKeys::time(const QEvent *event, double receivedAt) const
{
    const auto *input = static_cast<const QInputEvent *>(event);
    // A zero timestamp means the event carries no server time, so the arrival time is used, as it
    // is without a converter.
    if (!toUptime || input->timestamp() == 0)
        return receivedAt;
    // X server time is a 32-bit millisecond count that wraps, so only the low 32 bits are passed
    // on.
    return toUptime(std::uint32_t(input->timestamp() & 0xFFFFFFFF), receivedAt,
                    (m_held & (shiftLeft | shiftRight)) != 0);
}

std::optional<TourInput> TourKeys::translate(const QEvent *event, double receivedAt)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        const auto *key = static_cast<const QKeyEvent *>(event);
        const bool down = event->type() == QEvent::KeyPress;
        const unsigned xKeycode = key->nativeScanCode();
        TourInput input;
        // Read before the held set changes: a lone Shift's press is converted with no Shift held,
        // and its release with Shift held.
        input.at = time(event, receivedAt);
        input.isRepeat = key->isAutoRepeat();
        // A modifier by its X keycode for the Shift keys (the two sides must be told apart), by
        // its Qt key for the others (only whether one is held matters).
        std::optional<std::pair<Held, std::int64_t>> modifier;
        if (xKeycode == xLeftShift)
            modifier = {shiftLeft, ShiftKey::leftKeyCode};
        else if (xKeycode == xRightShift)
            modifier = {shiftRight, ShiftKey::rightKeyCode};
        else if (key->key() == Qt::Key_Control)
            modifier = {control, TapEvent::controlKeyCode};
        else if (key->key() == Qt::Key_Alt || key->key() == Qt::Key_AltGr || key->key() == Qt::Key_Meta)
            modifier = {option, TapEvent::optionKeyCode};
        else if (key->key() == Qt::Key_Super_L || key->key() == Qt::Key_Super_R ||
                 key->key() == Qt::Key_Hyper_L || key->key() == Qt::Key_Hyper_R)
            modifier = {command, TapEvent::commandKeyCode};
        if (modifier) {
            // A repeat of a held modifier changes nothing; it is reported as such and dropped by
            // the caller.
            if (down)
                m_held |= modifier->first;
            else
                m_held &= ~std::uint32_t(modifier->first);
            input.kind = TourInput::Kind::flagsChanged;
            input.keyCode = modifier->second;
            // Taken after the update, so a press includes its own bit and a release no longer
            // does.
            input.flags = flags();
            return input;
        }
        input.kind = down ? TourInput::Kind::keyDown : TourInput::Kind::keyUp;
        // The offset keeps ordinary keys apart from the program's modifier codes: X keycode 56
        // must not read as the left Shift's 56.
        input.keyCode = TapEvent::otherKeyBase + xKeycode;
        input.flags = flags();
        switch (key->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
            // Set on the release as well as the press, so neither half of a focus move counts as
            // typing.
            input.movesFocus = true;
            break;
        default:
            break;
        }
        return input;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        // Pointer events take their flags from the tracked set, not from the event's own
        // modifiers, so they agree with the key inputs.
        return TourInput{TourInput::Kind::pointer, 0, flags(), time(event, receivedAt), false};
    case QEvent::MouseMove: {
        // Only a drag counts; a pointer that merely moves is no input.
        const auto *mouse = static_cast<const QMouseEvent *>(event);
        if (mouse->buttons() == Qt::NoButton)
            return std::nullopt;
        return TourInput{TourInput::Kind::pointer, 0, flags(), time(event, receivedAt), false};
    }
    default:
        return std::nullopt;
    }
}
