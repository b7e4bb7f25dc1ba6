/*
 * Shows one Shift key on a keyboard drawing and, below it, the two switches for that key's
 * gestures. The side passed to the constructor decides the marked key, its spoken description and
 * the pair of actions, and stays fixed for the widget's life. The switches write straight to the
 * preferences and follow changes made elsewhere.
 */
#include "Tovrik/settings/GestureExplainer.h"

#include "Tovrik/settings/Bind.h"
#include "Tovrik/settings/Form.h"
#include "Tovrik/settings/KeyboardDrawingView.h"
#include "TovrikCore/gesture/ShiftKeyNames.h"
#include "TovrikCore/prefs/Preferences.h"

#include <QCheckBox>
#include <QHBoxLayout>

namespace {

// The drawing is capped at this width in the settings window.
constexpr int drawingWidth = 300;
constexpr int drawingPadding = 4;

// The preferences keep the actions that are off, so both directions are inverted: the switch is on
// while the action is missing from actionsOff, and switching it off calls setActionOff with true.
// The preferences are captured by reference and must outlive the switch.
QCheckBox *gestureSwitch(const QString &title, Preferences::Action action, Preferences &preferences)
{
    auto *check = new QCheckBox(title);
    check->setAccessibleName(title);
    Bind::toggle(
        check, &preferences, &Preferences::actionsOffChanged,
        [&preferences, action] { return !preferences.actionsOff().contains(action); },
        [&preferences, action](bool on) { preferences.setActionOff(action, !on); });
    return check;
}

} // namespace

GestureExplainer::GestureExplainer(TriggerSide side, Preferences &preferences, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    auto *picture = new FormSection(QString(), this);
    m_drawing = new KeyboardDrawingView;
    m_drawing->setMarked(KeyboardDrawing::keycode(side));
    m_drawing->setMaximumWidth(drawingWidth);
    // Minimum and maximum width are both 300, which fixes the width, and the least height is the
    // one the drawing asks for at that width.
    m_drawing->setMinimumSize(drawingWidth, m_drawing->heightForWidth(drawingWidth));
    m_drawing->setAccessibleName(tr("Keyboard drawing"));
    m_drawing->setAccessibleDescription(tr("%1 is marked").arg(ShiftKey::inlineNameWithSymbol(side)));
    auto *centred = new QHBoxLayout;
    centred->setContentsMargins(0, drawingPadding, 0, drawingPadding);
    centred->addStretch();
    centred->addWidget(m_drawing);
    centred->addStretch();
    picture->addRow(centred);
    column->addWidget(picture);

    auto *gestures = new FormSection(tr("Gestures"), this);
    // The left key stands for translating and every other side for rewriting, so exactly two
    // switches are added.
    if (side == TriggerSide::left) {
        //: A switch in Settings, Translate
        gestures->addRow(gestureSwitch(tr("Double-tap to translate the selection"),
                                       Preferences::Action::translate, preferences));
        //: A switch in Settings, Translate
        gestures->addRow(gestureSwitch(tr("Hold, then release, to pick a language"),
                                       Preferences::Action::translateInto, preferences));
    } else {
        //: A switch in Settings, Rewrite
        gestures->addRow(gestureSwitch(tr("Double-tap to correct the selection"),
                                       Preferences::Action::correct, preferences));
        //: A switch in Settings, Rewrite
        gestures->addRow(gestureSwitch(tr("Hold, then release, to pick a style"),
                                       Preferences::Action::rewriteAs, preferences));
    }
    column->addWidget(gestures);
}
