/*
 * Declares the command-line options that choose and configure the rewrite engine, and builds the
 * engine from them. The options must be added to the parser before it parses, since creation looks
 * them up there, with environment variables as the fallback. Creation settles the engine's name
 * first and then follows that engine's branch, so settings meant for another engine are not
 * checked. The offline and upstream branches report what was set up through the note callback, and
 * settings that cannot work come back as an error text.
 */
#include "server/engines/EngineOptions.h"

#include "server/engines/OfflineEngine.h"
#include "server/engines/UpstreamEngine.h"

#include <QFile>

EngineOptions::EngineOptions()
    : engine("engine",
             "What answers rewrites: simple (a predictable stand-in, the default), offline (Hunspell and "
             "Apertium), upstream (an OpenAI-compatible model server) or auto (upstream when "
             "--upstream-url is set, else offline). Env: TOVRIK_SERVER_ENGINE.",
             "name"),
      upstreamUrl("upstream-url",
                  "API root of an OpenAI-compatible server, e.g. http://127.0.0.1:11434/v1 (Ollama) or "
                  "http://127.0.0.1:8080/v1 (llama.cpp). Env: TOVRIK_UPSTREAM_URL.",
                  "url"),
      upstreamModel("upstream-model", "Model name sent upstream. Env: TOVRIK_UPSTREAM_MODEL.", "name"),
      upstreamKeyEnv(
          "upstream-key-env",
          "Name of the environment variable holding the upstream API key. Env: TOVRIK_UPSTREAM_KEY_ENV.",
          "name"),
      upstreamKeyFile("upstream-key-file",
                      "File holding the upstream API key. Env: TOVRIK_UPSTREAM_KEY_FILE.", "path"),
      upstreamTimeout("upstream-timeout",
                      "Seconds to wait for the upstream to connect or send more (default 30). Env: "
                      "TOVRIK_UPSTREAM_TIMEOUT.",
                      "seconds"),
      hunspellDir("hunspell-dir",
                  "Folder of Hunspell dictionaries; may be repeated (default /usr/share/hunspell). Env: "
                  "TOVRIK_HUNSPELL_DIRS (colon-separated).",
                  "dir"),
      apertium("apertium", "The apertium program (default: apertium in PATH). Env: TOVRIK_APERTIUM.",
               "program"),
      apertiumModes("apertium-modes",
                    "Folder of installed Apertium modes (default /usr/share/apertium/modes). Env: "
                    "TOVRIK_APERTIUM_MODES.",
                    "dir")
{
}

void EngineOptions::addTo(QCommandLineParser &parser) const
{
    parser.addOptions({engine, upstreamUrl, upstreamModel, upstreamKeyEnv, upstreamKeyFile, upstreamTimeout,
                       hunspellDir, apertium, apertiumModes});
}

std::expected<std::shared_ptr<const RewriteEngine>, QString>
EngineOptions::create(const QCommandLineParser &parser,
                      const std::function<QString(const char *)> &environment,
                      const std::function<void(const QString &)> &note) const
{
    // Whether the option was given decides, not whether it has a value: an empty --upstream-url
    // hides TOVRIK_UPSTREAM_URL, so "auto" then picks the offline engine.
    const auto setting = [&](const QCommandLineOption &option, const char *variable) {
        return parser.isSet(option) ? parser.value(option) : environment(variable);
    };
    QString name = setting(engine, "TOVRIK_SERVER_ENGINE");
    const QString url = setting(upstreamUrl, "TOVRIK_UPSTREAM_URL");
    if (name.isEmpty())
        name = "simple";
    // "auto" is replaced by a concrete name here, so the branches below need not know it.
    if (name == "auto")
        name = url.isEmpty() ? "offline" : "upstream";

    if (name == "simple")
        return std::make_shared<SimpleRewriteEngine>();

    if (name == "offline") {
        OfflineSettings settings;
        // values() gathers every repeat of the option. The variable is read only when the option
        // yields no folder, so the two lists are never merged.
        QStringList folders = parser.values(hunspellDir);
        if (folders.isEmpty() && !environment("TOVRIK_HUNSPELL_DIRS").isEmpty())
            folders = environment("TOVRIK_HUNSPELL_DIRS").split(':', Qt::SkipEmptyParts);
        // Asked again because a variable of ":" alone splits into nothing; the default folders in
        // the settings then stay.
        if (!folders.isEmpty())
            settings.hunspellFolders = folders;
        if (const QString program = setting(apertium, "TOVRIK_APERTIUM"); !program.isEmpty())
            settings.apertiumProgram = program;
        if (const QString modes = setting(apertiumModes, "TOVRIK_APERTIUM_MODES"); !modes.isEmpty())
            settings.apertiumModes = modes;
        // The settings must be complete by now, as the engine is built from them.
        auto offline = std::make_shared<OfflineEngine>(settings);
        // Loading the dictionaries takes a moment: done now, so the first correction is not slow.
        offline->spelling().guess(QStringLiteral("warm"), offline->spelling().languages());
        QStringList languages;
        for (const QLocale::Language language : offline->spelling().languages())
            languages.append(QLocale::languageToCode(language));
        QStringList pairs;
        for (const ApertiumMode &mode : offline->modes())
            pairs.append(mode.name);
        // Whether translation is reported follows canTranslate(), not whether the list of modes
        // has entries.
        note(QStringLiteral("offline engine: spelling in %1; translation %2; no restyling")
                 .arg(languages.isEmpty() ? "no language" : languages.join(", "),
                      offline->canTranslate() ? pairs.join(", ") : "not installed"));
        return offline;
    }

    if (name == "upstream") {
        // Reached only when "upstream" was asked for by name, because "auto" chooses it only with
        // a URL present.
        if (url.isEmpty())
            return std::unexpected(QStringLiteral("the upstream engine needs --upstream-url"));
        UpstreamSettings settings;
        settings.baseUrl = url.toStdString();
        settings.model = setting(upstreamModel, "TOVRIK_UPSTREAM_MODEL").toStdString();
        // These two say where the key is found, a variable's name or a file's path, so the key
        // itself need not stand on the command line.
        const QString keyVariable = setting(upstreamKeyEnv, "TOVRIK_UPSTREAM_KEY_ENV");
        const QString keyFile = setting(upstreamKeyFile, "TOVRIK_UPSTREAM_KEY_FILE");
        // Refused rather than ranked, so that nobody has to guess which key is in use. With
        // neither given, the engine is set up without a key.
        if (!keyVariable.isEmpty() && !keyFile.isEmpty())
            return std::unexpected(QStringLiteral("give the upstream key by a variable or a file, not both"));
        if (!keyVariable.isEmpty()) {
            // Trimming drops a stray newline and makes a value of blanks count as empty. A
            // variable that was named but holds nothing is an error, not a run without a key.
            settings.apiKey = environment(keyVariable.toLocal8Bit().constData()).trimmed().toStdString();
            if (settings.apiKey.empty())
                return std::unexpected(
                    QStringLiteral("the variable %1 holds no upstream key").arg(keyVariable));
        } else if (!keyFile.isEmpty()) {
            QFile file(keyFile);
            if (!file.open(QIODevice::ReadOnly))
                return std::unexpected(QStringLiteral("cannot read the upstream key file %1").arg(keyFile));
            // Reading stops at 64 KiB, so a path to a huge or endless file cannot fill the memory;
            // the newline that usually ends such a file is trimmed away.
            settings.apiKey = file.read(64 * 1024).trimmed().toStdString();
            if (settings.apiKey.empty())
                return std::unexpected(QStringLiteral("the upstream key file %1 is empty").arg(keyFile));
        }
        // An empty setting leaves the default of the settings in place. "2.5" is accepted; "0",
        // "-5" and "30s" are refused.
        if (const QString timeout = setting(upstreamTimeout, "TOVRIK_UPSTREAM_TIMEOUT"); !timeout.isEmpty()) {
            bool ok = false;
            settings.timeoutSeconds = timeout.toDouble(&ok);
            if (!ok || settings.timeoutSeconds <= 0)
                return std::unexpected(
                    QStringLiteral("--upstream-timeout wants a positive number of seconds"));
        }
        auto upstream = UpstreamEngine::create(settings);
        if (!upstream)
            return std::unexpected(QString::fromStdString(upstream.error()));
        // Of the key, the note tells only whether there is one, so its text does not reach the
        // message.
        note(QStringLiteral("upstream engine: %1, model %2, %3")
                 .arg(url,
                      settings.model.empty() ? QStringLiteral("(server's default)")
                                             : QString::fromStdString(settings.model),
                      settings.apiKey.empty() ? "no API key" : "with an API key"));
        // Creation hands the engine back by value inside the result, so it is moved into shared
        // ownership.
        return std::make_shared<UpstreamEngine>(std::move(*upstream));
    }
    // Names are compared exactly, so "Offline" with a capital letter ends here too.
    return std::unexpected(
        QStringLiteral("unknown engine \"%1\" (simple, offline, upstream or auto)").arg(name));
}
