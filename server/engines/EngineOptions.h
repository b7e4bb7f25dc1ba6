#pragma once

#include "server/RewriteEngine.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

#include <expected>
#include <functional>
#include <memory>

// The server's choice of engine, from its flags with environment variables as fallbacks:
//   --engine simple|offline|upstream|auto   (TOVRIK_SERVER_ENGINE; default simple)
//       auto: upstream when an upstream URL is set, else offline.
//   --upstream-url URL                      (TOVRIK_UPSTREAM_URL) the API root, e.g.
//   http://127.0.0.1:11434/v1
//   --upstream-model NAME                   (TOVRIK_UPSTREAM_MODEL)
//   --upstream-key-env NAME                 (TOVRIK_UPSTREAM_KEY_ENV) the variable that holds the API key
//   --upstream-key-file PATH                (TOVRIK_UPSTREAM_KEY_FILE) the file that holds the API key
//   --upstream-timeout SECONDS              (TOVRIK_UPSTREAM_TIMEOUT; default 30)
//   --hunspell-dir DIR                      (TOVRIK_HUNSPELL_DIRS, colon-separated; default
//   /usr/share/hunspell)
//   --apertium PROGRAM                      (TOVRIK_APERTIUM; default apertium, looked up in PATH)
//   --apertium-modes DIR                    (TOVRIK_APERTIUM_MODES; default /usr/share/apertium/modes)
// The API key itself is never taken from the command line, where every user of the machine can
// read it, and never printed.
class EngineOptions
{
public:
    EngineOptions();

    void addTo(QCommandLineParser &parser) const;

    // The engine the parsed flags and `environment` ask for, or why there is none. Notes about
    // the choice (which engine, what it can do) go to `note`, never the key.
    std::expected<std::shared_ptr<const RewriteEngine>, QString>
    create(const QCommandLineParser &parser, const std::function<QString(const char *)> &environment,
           const std::function<void(const QString &)> &note) const;

private:
    QCommandLineOption engine, upstreamUrl, upstreamModel, upstreamKeyEnv, upstreamKeyFile, upstreamTimeout,
        hunspellDir, apertium, apertiumModes;
};
