#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

#include <vector>

namespace fondrest::qt {

// A text that a label must show whole, and the room in pixels that the
// layout leaves it before the next control to its right and below it.
struct TextRoom {
    QString text;
    int width = 0;
    int height = 0;
};

// The window's font: Tahoma 8 pt, the face the layout is drawn for. Where the
// system has no Tahoma, the program loads the one that Wine's fonts ship
// (Debian's fonts-wine keeps it outside the folders fontconfig indexes);
// where there is none at all, a stand-in in which every given text fits.
QFont windowFont(const std::vector<TextRoom>& mustFit);

// The warning lines' font: Arial 7 pt, or a stand-in as for windowFont.
QFont warningFont(const std::vector<TextRoom>& mustFit);

// The first face of `faces` that is installed and in which every text fits
// its room at `pointSize`. Failing that, the same search half a point smaller
// and so on, down to a size below which text is no longer legible; there, the
// first face that is installed. Where none is, the first face's name, which
// the system resolves to a face of its own, measured as such.
QFont fittingFont(const QStringList& faces, qreal pointSize, const std::vector<TextRoom>& mustFit);

// Whether every text fits its room in `font`, measured as a label that sizes
// itself to its text measures it.
bool textsFit(const QFont& font, const std::vector<TextRoom>& mustFit);

} // namespace fondrest::qt
