#include "Tovrik/hud/HUDState.h"

#include <QCoreApplication>

std::optional<QString> HUDState::message() const
{
    switch (m_kind) {
    case Kind::failed:
        return m_text;
    case Kind::copied:
        //: The chip, when the result went to the clipboard
        return QCoreApplication::translate("HUDState", "Copied");
    case Kind::nothingSelected:
        //: The chip, when a gesture found no selected text
        return QCoreApplication::translate("HUDState", "Select text first");
    default:
        return std::nullopt;
    }
}

QString HUDState::spokenText() const
{
    switch (m_kind) {
    case Kind::failed:
        return m_text;
    case Kind::ready:
        if (m_side == TriggerSide::right)
            //: Screen reader, the right trigger key held long enough to open its menu
            return QCoreApplication::translate("HUDState", "Release for styles");
        //: Screen reader, the left trigger key held long enough to open its menu
        return QCoreApplication::translate("HUDState", "Release for languages");
    case Kind::correcting:
        //: Screen reader, while the model corrects the text
        return QCoreApplication::translate("HUDState", "Correcting");
    case Kind::translating:
        //: Screen reader, while the model translates the text
        return QCoreApplication::translate("HUDState", "Translating");
    case Kind::done:
        //: Screen reader, once the text is replaced
        return QCoreApplication::translate("HUDState", "Done");
    case Kind::copied:
    case Kind::nothingSelected:
        return *message();
    }
    return {};
}

QString HUDState::symbolName() const
{
    switch (m_kind) {
    case Kind::failed:
        return QStringLiteral("exclamationmark.circle");
    case Kind::ready:
        return m_side == TriggerSide::right ? QStringLiteral("textformat.abc.dottedunderline")
                                            : QStringLiteral("translate");
    case Kind::correcting:
        return QStringLiteral("textformat.abc.dottedunderline");
    case Kind::translating:
        return QStringLiteral("translate");
    case Kind::done:
        return QStringLiteral("checkmark");
    case Kind::copied:
        return QStringLiteral("doc.on.clipboard");
    case Kind::nothingSelected:
        return QStringLiteral("text.cursor");
    }
    return {};
}

std::optional<double> HUDState::hideDelay() const
{
    switch (m_kind) {
    case Kind::failed:
        return 2.6;
    case Kind::copied:
    case Kind::nothingSelected:
        return 1.4;
    case Kind::done:
        return 0.65;
    default:
        return std::nullopt;
    }
}
