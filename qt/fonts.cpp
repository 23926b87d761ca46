#include "fonts.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>

#include <algorithm>

namespace fondrest::qt {

namespace {

// Below this size a stand-in would be unreadable; the search stops there.
constexpr qreal kSmallestPointSize = 6.0;

// The designed face first, then faces about as wide, so that a system
// without it keeps the layout at the designed size where it can.
// Liberation Sans has Arial's metrics; DejaVu Sans Condensed is the narrow
// cut of the face fontconfig substitutes for unknown ones.
const QStringList kWindowFaces = {QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans"),
                                  QStringLiteral("DejaVu Sans Condensed")};
const QStringList kWarningFaces = {QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                                   QStringLiteral("DejaVu Sans Condensed")};

// Windows has Tahoma. Elsewhere it may come with Wine, whose font folder the
// system's font configuration does not index, so the program adds the two
// files itself. Adding them costs well under a millisecond.
void addWineTahoma()
{
#ifndef _WIN32
    static bool tried = false;
    if (tried)
        return;
    tried = true;
    if (QFontDatabase::hasFamily(QStringLiteral("Tahoma")))
        return;
    // Debian's fonts-wine, then WineHQ's own packages.
    for (const QString& folder : {QStringLiteral("/usr/share/wine/fonts"), QStringLiteral("/opt/wine-stable/share/wine/fonts")}) {
        const QString regular = folder + QStringLiteral("/tahoma.ttf");
        if (!QFile::exists(regular))
            continue;
        QFontDatabase::addApplicationFont(regular);
        const QString bold = folder + QStringLiteral("/tahomabd.ttf");
        if (QFile::exists(bold))
            QFontDatabase::addApplicationFont(bold);
        return;
    }
#endif
}

} // namespace

bool textsFit(const QFont& font, const std::vector<TextRoom>& mustFit)
{
    const QFontMetrics metrics(font);
    for (const TextRoom& room : mustFit) {
        const QSize size = metrics.size(0, room.text);
        if (size.width() > room.width || size.height() > room.height)
            return false;
    }
    return true;
}

QFont fittingFont(const QStringList& faces, qreal pointSize, const std::vector<TextRoom>& mustFit)
{
    QStringList installed;
    for (const QString& face : faces) {
        if (QFontDatabase::hasFamily(face))
            installed << face;
    }
    // None of them: the designed face's name, for which the system
    // substitutes what it has; the measuring below sees the substitute.
    if (installed.isEmpty())
        installed << faces.value(0);

    for (qreal size = pointSize; size >= kSmallestPointSize; size -= 0.5) {
        for (const QString& face : installed) {
            QFont font(face);
            font.setPointSizeF(size);
            if (textsFit(font, mustFit))
                return font;
        }
    }
    QFont font(installed.first());
    font.setPointSizeF(std::min(pointSize, kSmallestPointSize));
    return font;
}

QFont windowFont(const std::vector<TextRoom>& mustFit)
{
    addWineTahoma();
    return fittingFont(kWindowFaces, 8, mustFit);
}

QFont warningFont(const std::vector<TextRoom>& mustFit)
{
    return fittingFont(kWarningFaces, 7, mustFit);
}

} // namespace fondrest::qt
