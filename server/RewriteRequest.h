#pragma once

#include <QString>

#include <expected>
#include <string>

// One "POST v1/rewrite" body, checked: what to do with which text.
struct RewriteRequest
{
    enum class Kind { translate, translateInto, restyle, correct };

    Kind kind = Kind::correct;
    QString primary;   // translate
    QString secondary; // translate
    QString target;    // translateInto
    QString style;     // restyle: "professional", "concise", "clearer" or "email"
    QString text;

    friend bool operator==(const RewriteRequest &, const RewriteRequest &) = default;
};

// Why a body was refused: the error code and a short English message for the error body.
struct BadRequest
{
    std::string code; // "invalid_json" or "invalid_request"
    std::string message;
};

// Reads a body: a JSON object with "text" (string) and "rewrite" (object with "kind" and the
// keys that kind uses, each a string). Unknown keys are ignored.
std::expected<RewriteRequest, BadRequest> parseRewriteRequest(const std::string &body);
