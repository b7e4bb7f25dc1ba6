/*
 * Gives each failure a model call can end with its log text; std::visit demands an overload for
 * every alternative, so one added to TextModelFailure needs its own here.
 */
#include "TovrikCore/model/TextModel.h"

QString describe(const TextModelFailure &failure)
{
    struct Describe
    {
        QString operator()(const ModelError &error) const { return error.errorDescription(); }
        QString operator()(const NetworkFailure &failure) const { return failure.description; }
        QString operator()(const DecodingFailure &failure) const { return failure.description; }
        QString operator()(const ServiceFailure &failure) const { return failure.description; }
    };
    return std::visit(Describe{}, failure);
}
