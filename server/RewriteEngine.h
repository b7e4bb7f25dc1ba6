#pragma once

#include "server/RewriteRequest.h"

#include <QString>
#include <QStringList>

// What stands behind the rewrite endpoint. The reply is handed out in pieces, one "delta" event
// each, the way a model streams its tokens.
class RewriteEngine
{
public:
    virtual ~RewriteEngine() = default;
    virtual QStringList rewrite(const RewriteRequest &request) const = 0;
};

// A plain, deterministic engine, so that what the program receives can be predicted exactly and
// nobody mistakes it for a model: corrections fix a small list of common misspellings; every
// other kind only tags the text ("[fr] text", "[en<>fr] text", "[concise] text").
class SimpleRewriteEngine : public RewriteEngine
{
public:
    QStringList rewrite(const RewriteRequest &request) const override;

    // The text with the known misspellings fixed, keeping a leading capital or all capitals.
    static QString correct(const QString &text);

    // The text cut after each run of white space: "a b  c" gives "a ", "b  ", "c".
    static QStringList pieces(const QString &text);
};
