/*
 * Trims and checks the application version, reads numbers from the kernel's release text and joins
 * numbers into a dotted version. The last two fit together: the empty list that stands for an
 * unreadable kernel version becomes an empty optional.
 */
#include "TovrikCore/metrics/MetricsVersion.h"

#include <QRegularExpression>
#include <QStringList>

#include <sys/utsname.h>

namespace MetricsVersion {

namespace {

// Spaces, tabs and the other Unicode space separators; line breaks are deliberately kept, so a
// version with a trailing line break is refused rather than silently repaired.
bool isSpaceSeparator(QChar c)
{
    // A tab has the category of a control character, so it needs its own test.
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

} // namespace

std::optional<QString> normalizedAppVersion(const QString &version)
{
    qsizetype begin = 0;
    qsizetype end = version.size();
    while (begin < end && isSpaceSeparator(version.at(begin)))
        ++begin;
    while (end > begin && isSpaceSeparator(version.at(end - 1)))
        --end;
    QString result = version.mid(begin, end - begin);
    // Trimming comes before this cut, so "1.2.3+45" gives "1.2.3" but "1.2.3 +45" keeps its inner
    // space and fails the pattern. The length limit then counts only what is left.
    const qsizetype plus = result.indexOf(u'+');
    if (plus >= 0)
        result.truncate(plus);
    if (result.size() > maxLength)
        return std::nullopt;
    static const QRegularExpression pattern(QStringLiteral("\\A[0-9]+\\.[0-9]+\\.[0-9]+(-[a-z0-9.]+)?\\z"));
    if (!pattern.match(result).hasMatch())
        return std::nullopt;
    return result;
}

std::optional<QString> osVersionString(const QList<qint64> &numbers)
{
    if (numbers.isEmpty() || numbers.size() > 4)
        return std::nullopt;
    QStringList parts;
    for (qint64 n : numbers) {
        if (n < 0)
            return std::nullopt;
        parts.append(QString::number(n));
    }
    return parts.join(u'.');
}

QList<qint64> kernelVersion(const QString &release)
{
    static const QRegularExpression pattern(QStringLiteral("\\A([0-9]+)(?:\\.([0-9]+))?(?:\\.([0-9]+))?"));
    const QRegularExpressionMatch match = pattern.match(release);
    if (!match.hasMatch())
        return {};
    QList<qint64> numbers;
    for (int group = 1; group <= 3; ++group) {
        bool ok = false;
        // A group that took no part is captured as empty text, which fails to convert and becomes
        // 0, as does a number too big for qint64: "6.1-rc3" gives 6, 1, 0.
        const qint64 n = match.captured(group).toLongLong(&ok);
        numbers.append(ok ? n : 0);
    }
    return numbers;
}

QList<qint64> currentKernelVersion()
{
    struct utsname name
    {
    };
    if (uname(&name) != 0)
        return {};
    return kernelVersion(QString::fromUtf8(name.release));
}

} // namespace MetricsVersion
