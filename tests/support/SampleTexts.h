#pragma once
// The texts the tests select, send and find again, written once so that every test and the
// stand-in server's simple engine agree on them.
#include <QString>

namespace SampleTexts {

// A line with two of the simple engine's corrections ("recieve", "teh"), and what a correction
// makes of it.
inline const QString kMisspelt = QStringLiteral("I recieve teh letter");
inline const QString kCorrected = QStringLiteral("I receive the letter");

// What the user had copied before a job: it must be on the clipboard again afterwards.
inline const QString kUserClipboardText = QStringLiteral("the user's own clipboard");

} // namespace SampleTexts
