/*
 * Turns a rewrite failure into text by visiting the variant, with one overload for each
 * alternative.
 */
#include "TovrikCore/model/ModelFailure.h"

QString describe(const ModelFailure &failure)
{
    struct Describe
    {
        QString operator()(const ModelError &error) const { return error.errorDescription(); }
        QString operator()(const NetworkError &error) const { return error.description(); }
        QString operator()(const DecodingError &error) const
        {
            return QStringLiteral("The server's reply could not be read: ") + error.message;
        }
        QString operator()(const AccessTokenError &error) const
        {
            // networkFailure() fills only the nested network error and leaves the description
            // empty, so for that kind the text has to come from there.
            return error.kind == AccessTokenError::Kind::network ? error.network.description() : error.description;
        }
    };
    return std::visit(Describe{}, failure);
}
