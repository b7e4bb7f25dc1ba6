#include "Tovrik/pipeline/Rewriter.h"

#include <QCoreApplication>


namespace RewriterRules {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("Rewriter", text);
}

QString networkChipText(const NetworkFailure &failure)
{
    switch (failure.code) {
    // Not connected (no network, no name lookup), or the connection was lost on the way.
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::RemoteHostClosedError:
        //: The chip, when the computer has no connection
        return tr("You're offline");
    case QNetworkReply::TimeoutError:
        //: The chip, when the request timed out
        return tr("The model took too long");
    default:
        //: The chip, for any other failure
        return tr("Something went wrong");
    }
}

QString modelChipText(const ModelError &error)
{
    switch (error.kind()) {
    case ModelError::Kind::emptyReply:
        return emptyReplyText();
    case ModelError::Kind::truncated:
        //: The chip, when the model hit its output limit
        return tr("The reply was cut short");
    case ModelError::Kind::refused:
        //: The chip, when the server refused a developer build's token
        return tr("Server refused the token");
    case ModelError::Kind::tooLong:
        //: The chip, when the selection is over the server's limit
        return tr("Too long");
    case ModelError::Kind::rateLimited:
        //: The chip, when the server rate limits the account
        return tr("Too many requests, try again");
    case ModelError::Kind::upstream:
        //: The chip, when the model failed behind the server
        return tr("The model failed, try again");
    case ModelError::Kind::waitlisted:
        //: The chip, when the account cannot use Tovrik yet
        return tr("You're on the waitlist");
    case ModelError::Kind::signedOut:
        //: The chip, when no account is signed in
        return tr("Sign in to use Tovrik");
    case ModelError::Kind::http:
        break;
    }
    //: The chip, for any other failure
    return tr("Something went wrong");
}

} // namespace

QString chipText(const TextModelFailure &failure)
{
    if (const auto *network = std::get_if<NetworkFailure>(&failure))
        return networkChipText(*network);
    if (const auto *model = std::get_if<ModelError>(&failure))
        return modelChipText(*model);
    //: The chip, for any other failure
    return tr("Something went wrong");
}

QString noModelText()
{
    //: The chip, in a build with no server set
    return tr("No model configured");
}

QString emptyReplyText()
{
    //: The chip, when the model's reply was empty
    return tr("The model sent back nothing");
}

QString selectionChangedText()
{
    //: The chip, when the selection moved before Tovrik read it
    return tr("Selection changed, try again");
}

QString notPastedText()
{
    //: The chip, when the app in front never took the result and another copy replaced it on the clipboard
    return tr("Not pasted");
}

ClientMetricEvent::RewriteKind metricsKind(const Rewrite &rewrite)
{
    using Kind = ClientMetricEvent::RewriteKind;
    switch (rewrite.kind()) {
    case Rewrite::Kind::translate:
        return Kind::translate;
    case Rewrite::Kind::translateInto:
        return Kind::translateInto;
    case Rewrite::Kind::restyle:
        return Kind::restyle;
    case Rewrite::Kind::correct:
        break;
    }
    return Kind::correct;
}

Preferences::Action doubleTapAction(TriggerSide side)
{
    return side == TriggerSide::right ? Preferences::Action::correct : Preferences::Action::translate;
}

Preferences::Action holdAction(TriggerSide side)
{
    return side == TriggerSide::right ? Preferences::Action::rewriteAs : Preferences::Action::translateInto;
}

} // namespace RewriterRules
