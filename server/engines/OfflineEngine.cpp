/*
 * Answers rewrite requests with programs and dictionaries on this machine. The constructor
 * resolves the Apertium program and lists the installed modes once; rewrite() then passes each
 * request to correct() or translate(). Both ask the speller which language the text is in.
 * correct() sends the Hunspell result in pieces, while translate() picks a mode through modeFor()
 * and runApertium() streams the child's output. Failures come back as "upstream" errors with
 * status 502, or 504 for a timeout.
 */
#include "server/engines/OfflineEngine.h"

#include "server/engines/ChildProcess.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringDecoder>

#include <algorithm>
#include <chrono>

namespace {

EngineError cannot(std::string message)
{
    return EngineError{"upstream", 502, std::move(message)};
}

std::string code(QLocale::Language language)
{
    return QLocale::languageToCode(language).toStdString();
}

} // namespace

std::optional<ApertiumMode> ApertiumMode::parse(const QString &name)
{
    // "spa-eng_US" splits into "spa" and "eng_US", which gives the target "eng" and the variant
    // "US". A name with a third part, such as "eng-spa-tagger", is refused.
    const QStringList sides = name.split('-');
    if (sides.size() != 2)
        return std::nullopt;
    ApertiumMode mode;
    mode.name = name;
    mode.source = Spelling::languageOf(sides[0]);
    const QString target = sides[1].section('_', 0, 0);
    mode.variant = sides[1].section('_', 1);
    mode.target = Spelling::languageOf(target);
    // languageOf() drops what follows an underscore, so a source such as "eng_US" would pass as
    // plain English without the last check; a mode records a variant for its target only.
    if (mode.source == QLocale::AnyLanguage || mode.target == QLocale::AnyLanguage || sides[0].contains('_'))
        return std::nullopt;
    return mode;
}

// The speller is built from settings because options has been moved from by then. This relies on
// settings being declared before speller in the class.
OfflineEngine::OfflineEngine(OfflineSettings options)
    : settings(std::move(options)), speller(std::make_unique<Spelling>(settings.hunspellFolders))
{
    // A value with a slash is taken as a path, and a bare name is searched for in PATH. When
    // neither gives an executable file, apertium stays empty and translate() refuses the request.
    const QString program = settings.apertiumProgram.contains('/')
                                ? settings.apertiumProgram
                                : QStandardPaths::findExecutable(settings.apertiumProgram);
    if (!program.isEmpty() && QFileInfo(program).isExecutable())
        apertium = QFileInfo(program).absoluteFilePath().toStdString();
    // Sorting by name fixes the order of installed, which decides between modes that match equally
    // well.
    for (const QFileInfo &file :
         QDir(settings.apertiumModes).entryInfoList({"*.mode"}, QDir::Files, QDir::Name)) {
        if (const auto mode = ApertiumMode::parse(file.completeBaseName()))
            installed.push_back(*mode);
    }
}

// A variant equal to the region wins at once, then the first mode without a variant, then the
// first with another one. With spa-eng and spa-eng_US installed, "en-US" gets spa-eng_US and
// "en-GB" gets spa-eng. The pointer leads into installed, which is not changed after construction.
const ApertiumMode *OfflineEngine::modeFor(QLocale::Language source, const QString &target) const
{
    const QLocale::Language language = Spelling::languageOf(target);
    const QString region = target.section(QRegularExpression("[-_]"), 1, 1);
    const ApertiumMode *plain = nullptr;
    const ApertiumMode *other = nullptr;
    for (const ApertiumMode &mode : installed) {
        if (mode.source != source || mode.target != language)
            continue;
        if (!region.isEmpty() && mode.variant.compare(region, Qt::CaseInsensitive) == 0)
            return &mode;
        if (mode.variant.isEmpty() && !plain)
            plain = &mode;
        else if (!mode.variant.isEmpty() && !other)
            other = &mode;
    }
    return plain ? plain : other;
}

std::expected<EngineDone, EngineError> OfflineEngine::rewrite(const RewriteRequest &request,
                                                              RewriteOutput &output) const
{
    switch (request.kind) {
    case RewriteRequest::Kind::correct:
        return correct(request, output);
    case RewriteRequest::Kind::translate:
    case RewriteRequest::Kind::translateInto:
        return translate(request, output);
    case RewriteRequest::Kind::restyle:
        break;
    }
    return std::unexpected(cannot("the offline engine cannot restyle; set an upstream model for that"));
}

std::expected<EngineDone, EngineError> OfflineEngine::correct(const RewriteRequest &request,
                                                              RewriteOutput &output) const
{
    const QList<QLocale::Language> languages = speller->languages();
    if (languages.isEmpty())
        return std::unexpected(cannot("no Hunspell dictionary is installed"));
    // The request names no language: the dictionary that knows most of the words decides.
    const QLocale::Language language = speller->guess(request.text, languages);
    const std::optional<QString> corrected = speller->correct(request.text, language);
    if (!corrected)
        return std::unexpected(cannot("the Hunspell dictionary for " + code(language) + " cannot be used"));
    for (const QString &piece : SimpleRewriteEngine::pieces(*corrected)) {
        if (!output.delta(piece))
            break;
    }
    return EngineDone{};
}

std::expected<EngineDone, EngineError> OfflineEngine::translate(const RewriteRequest &request,
                                                                RewriteOutput &output) const
{
    if (apertium.empty())
        return std::unexpected(cannot("Apertium is not installed"));
    // Each candidate: the text's language and where it goes.
    struct Direction
    {
        QLocale::Language source;
        QString target;
    };
    QList<Direction> directions;
    QString wanted;
    if (request.kind == RewriteRequest::Kind::translate) {
        // Both ways round are candidates: for the pair es and en, Spanish text takes the first and
        // English text the second.
        directions = {{Spelling::languageOf(request.primary), request.secondary},
                      {Spelling::languageOf(request.secondary), request.primary}};
        wanted = request.primary + " <> " + request.secondary;
    } else {
        for (const ApertiumMode &mode : installed) {
            // One direction per source language is enough, since modeFor() weighs that source's
            // variants again.
            if (mode.target == Spelling::languageOf(request.target) &&
                std::none_of(directions.begin(), directions.end(),
                             [&](const Direction &d) { return d.source == mode.source; }))
                directions.append({mode.source, request.target});
        }
        wanted = "into " + request.target;
    }
    QList<QLocale::Language> sources;
    for (const Direction &direction : directions)
        sources.append(direction.source);
    // Which language the text is in, as far as the dictionaries can tell; with no dictionary for
    // any of them, the first direction that is installed.
    const QLocale::Language source = speller->guess(request.text, sources);
    for (const Direction &direction : directions) {
        if (source != QLocale::AnyLanguage && direction.source != source)
            continue;
        if (const ApertiumMode *mode = modeFor(direction.source, direction.target))
            return runApertium(*mode, request.text, output);
        // The language is known and its direction has no mode, so going on would translate from
        // the wrong language.
        if (source != QLocale::AnyLanguage)
            break;
    }
    return std::unexpected(
        cannot("no Apertium pair is installed to translate " + wanted.toStdString() +
               (source != QLocale::AnyLanguage ? " from " + code(source) : std::string())));
}

std::expected<EngineDone, EngineError>
OfflineEngine::runApertium(const ApertiumMode &mode, const QString &text, RewriteOutput &output) const
{
    // A fixed argument list, the text on standard input: nothing of the text reaches a command
    // line. "-u" leaves unknown words as they are instead of marking them.
    const std::vector<std::string> arguments{"-u", "-f", "txt", mode.name.toStdString()};
    // PATH lets the apertium script find the programs of its pipeline, and the UTF-8 locale
    // matches the encoding of the input and of the decoder below.
    const std::vector<std::string> environment{
        "PATH=" + qEnvironmentVariable("PATH", "/usr/bin:/bin").toStdString(), "LC_ALL=C.UTF-8",
        "LANG=C.UTF-8"};
    const std::string input = text.toStdString();
    ChildProcess::Limits limits;
    limits.time = settings.translationTime;
    // The cap grows with the text: 1000 bytes of input allow 65536 + 8000 = 73536 bytes of output.
    limits.outputBytes = 64 * 1024 + 8 * input.size();
    QStringDecoder decoder(QStringDecoder::Utf8);
    const auto result =
        ChildProcess::run(apertium, arguments, environment, input, limits, [&](std::string_view chunk) {
            // The decoder holds back the first bytes of a character split between two chunks until
            // the rest arrives. A chunk may therefore give no text yet, which is reported as
            // success so that the run goes on.
            const QString piece = decoder.decode(QByteArrayView(chunk));
            return piece.isEmpty() || output.delta(piece);
        });
    if (!result)
        return std::unexpected(EngineError{
            "upstream", result.error() == ChildProcess::Failure::timedOut ? 504 : 502,
            "apertium " + mode.name.toStdString() + " " + ChildProcess::describe(result.error())});
    // Pieces already passed to the output stay there; the error comes after them.
    if (result->exitCode != 0)
        return std::unexpected(cannot("apertium " + mode.name.toStdString() + " exited with " +
                                      std::to_string(result->exitCode)));
    return EngineDone{};
}
