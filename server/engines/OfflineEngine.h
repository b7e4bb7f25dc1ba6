#pragma once

#include "server/RewriteEngine.h"
#include "server/engines/Spelling.h"

#include <QLocale>

#include <chrono>
#include <memory>
#include <vector>

// Where the offline engine finds its tools.
struct OfflineSettings
{
    QStringList hunspellFolders{QStringLiteral("/usr/share/hunspell")};
    QString apertiumProgram = QStringLiteral("apertium"); // a name looked up in PATH, or a path
    QString apertiumModes = QStringLiteral("/usr/share/apertium/modes");
    std::chrono::milliseconds translationTime{20'000};
};

// One installed Apertium translation direction, e.g. "spa-eng_US".
struct ApertiumMode
{
    QString name;
    QLocale::Language source = QLocale::AnyLanguage;
    QLocale::Language target = QLocale::AnyLanguage;
    QString variant; // "US" in "spa-eng_US"; empty for most

    // "eng-spa", "en-es", "spa-eng_US"; none for names of another shape (debugging modes).
    static std::optional<ApertiumMode> parse(const QString &name);
};

// An engine that needs no network: corrections with Hunspell (spelling only) and translations
// with Apertium, for the languages and pairs installed on this machine. Restyling, and any
// translation without an installed pair, fail with the code "upstream"; it never pretends.
class OfflineEngine : public RewriteEngine
{
public:
    explicit OfflineEngine(OfflineSettings settings);

    std::string name() const override { return "offline"; }
    std::expected<EngineDone, EngineError> rewrite(const RewriteRequest &request,
                                                   RewriteOutput &output) const override;

    const std::vector<ApertiumMode> &modes() const { return installed; }
    bool canTranslate() const { return !apertium.empty() && !installed.empty(); }
    const Spelling &spelling() const { return *speller; }

    // The installed mode from `source` to the language of `target` (its region picks a variant
    // when there is one), if any.
    const ApertiumMode *modeFor(QLocale::Language source, const QString &target) const;

private:
    std::expected<EngineDone, EngineError> correct(const RewriteRequest &request,
                                                   RewriteOutput &output) const;
    std::expected<EngineDone, EngineError> translate(const RewriteRequest &request,
                                                     RewriteOutput &output) const;
    std::expected<EngineDone, EngineError> runApertium(const ApertiumMode &mode, const QString &text,
                                                       RewriteOutput &output) const;

    OfflineSettings settings;
    std::unique_ptr<Spelling> speller;
    std::vector<ApertiumMode> installed;
    std::string apertium; // absolute path; empty when not installed
};
