#pragma once

#include <QString>
#include <QStringList>

// The core library's own string table (model error messages, style titles and summaries),
// shipped apart from the application's and keyed by the English text.
namespace CoreStrings {

// Loads the core's table for the first of `uiLanguages` that it ships, and installs it in the
// running application. Returns whether a table was installed; English needs none.
bool install(const QStringList &uiLanguages);

// The translation context every core text is registered under.
inline constexpr const char *context = "TovrikCore";

// Looks up one core text, keyed by its English text.
QString tr(const char *sourceText, const char *disambiguation = nullptr);

} // namespace CoreStrings
