/*
 * Turns a symbol name into a tinted pixmap, or into an icon made of two such pixmaps. The name is
 * mapped to a theme icon name; if the theme has that icon, its shape is painted and recoloured,
 * otherwise a simple shape is drawn in the tint. The fallback theme is settled once, before the
 * first lookup.
 */
#include "Tovrik/settings/SettingsSymbols.h"

#include <QDir>
#include <QHash>
#include <QPainter>
#include <QPainterPath>

namespace SettingsSymbols {

namespace {

// Qt picks no theme on a desktop that announces none; Adwaita ships with every GTK desktop.
void ensureTheme()
{
    // A static local is initialised once, so later calls do not touch the fallback theme again.
    static const bool done = [] {
        // A fallback theme already set to something other than hicolor is left as it is.
        if (QIcon::fallbackThemeName().isEmpty() || QIcon::fallbackThemeName() == QLatin1String("hicolor"))
            QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
        return true;
    }();
    Q_UNUSED(done);
}

// A stand-in drawn when the theme has no icon: a circle for status symbols, a chevron or bar for
// the buttons, so the meaning survives.
void drawStandIn(QPainter &painter, const QString &symbol, const QRectF &box, const QColor &tint)
{
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset leaves room for the stroke, half of which falls outside the path: a box of 16
    // gives a margin of 2.4 and a pen 1.6 wide.
    const QRectF inner =
        box.adjusted(box.width() * 0.15, box.height() * 0.15, -box.width() * 0.15, -box.height() * 0.15);
    QPen pen(tint, std::max(1.0, box.width() / 10));
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    if (symbol.startsWith(QLatin1String("chevron.")) || symbol == QLatin1String("arrow.right")) {
        QPainterPath path;
        const bool up = symbol.endsWith(QLatin1String("up"));
        const bool down = symbol.endsWith(QLatin1String("down"));
        if (up || down) {
            // Y grows downwards, so an upward chevron has its ends at the larger y. In a box of
            // 16, `up` gives y1 = 10.8 and y2 = 5.2; `down` swaps them.
            const double y1 = up ? inner.bottom() - inner.height() / 4 : inner.top() + inner.height() / 4;
            const double y2 = up ? inner.top() + inner.height() / 4 : inner.bottom() - inner.height() / 4;
            path.moveTo(inner.left(), y1);
            path.lineTo(inner.center().x(), y2);
            path.lineTo(inner.right(), y1);
        } else {
            // Whatever else passed the test above, arrow.right included, becomes a right-pointing
            // arrow: a shaft, then the head as a second subpath.
            path.moveTo(inner.left(), inner.center().y());
            path.lineTo(inner.right(), inner.center().y());
            path.moveTo(inner.center().x(), inner.top());
            path.lineTo(inner.right(), inner.center().y());
            path.lineTo(inner.center().x(), inner.bottom());
        }
        painter.strokePath(path, pen);
        return;
    }
    // The suffix chooses between a disc and a ring: "person.fill" is filled, "questionmark.circle"
    // is outlined.
    if (symbol.endsWith(QLatin1String(".fill"))) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(tint);
    } else {
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
    }
    painter.drawEllipse(inner);
}

} // namespace

QString themeName(const QString &symbol)
{
    static const QHash<QString, QString> names{
        {"pause.circle.fill", "media-playback-pause-symbolic"},
        {"exclamationmark.triangle.fill", "dialog-warning-symbolic"},
        {"checkmark.circle.fill", "emblem-ok-symbolic"},
        {"hourglass", "alarm-symbolic"},
        {"person.fill", "avatar-default-symbolic"},
        {"questionmark.circle", "dialog-question-symbolic"},
        {"minus.circle", "list-remove-symbolic"},
        {"app.dashed", "application-x-executable-symbolic"},
        {"arrow.right", "go-next-symbolic"},
        {"chevron.up", "go-up-symbolic"},
        {"chevron.down", "go-down-symbolic"},
        {"gearshape", "emblem-system-symbolic"},
        {"globe", "preferences-desktop-locale-symbolic"},
        {"pencil.line", "document-edit-symbolic"},
        {"person.crop.circle", "avatar-default-symbolic"},
        {"clock", "document-open-recent-symbolic"},
    };
    return names.value(symbol);
}

QPixmap pixmap(const QString &symbol, const QColor &tint, int size, qreal devicePixelRatio)
{
    ensureTheme();
    // Size 16 at ratio 2 allocates 32 by 32 device pixels; with the ratio set before the painter
    // opens, drawing still uses coordinates 0 to 16.
    QPixmap result(QSize(size, size) * devicePixelRatio);
    result.setDevicePixelRatio(devicePixelRatio);
    // A new pixmap's contents are undefined, and the tinting below depends on the alpha around the
    // shape being zero.
    result.fill(Qt::transparent);
    const QIcon themed = QIcon::fromTheme(themeName(symbol));
    QPainter painter(&result);
    if (!themed.isNull()) {
        // Symbolic icons are one colour: keep their shape, take the tint.
        themed.paint(&painter, QRect(0, 0, size, size));
        // SourceIn keeps the tint only where the icon has already left alpha, so the icon must be
        // painted first; on an opaque background this would fill the whole square.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(QRect(0, 0, size, size), tint);
    } else {
        drawStandIn(painter, symbol, QRectF(0, 0, size, size), tint);
    }
    return result;
}

QIcon icon(const QString &symbol, const QColor &tint, int size)
{
    QIcon result;
    // One pixmap for ordinary screens and one for double density, so Qt need not enlarge the small
    // one.
    result.addPixmap(pixmap(symbol, tint, size, 1.0));
    result.addPixmap(pixmap(symbol, tint, size, 2.0));
    return result;
}

} // namespace SettingsSymbols
