// The red warning lines run from the white body onto the side picture. Under
// them the picture must stay light enough for red text: every pixel of it
// that a line's box covers must give the line's colour a contrast of at
// least 3 : 1 (pure red on white gives 4 : 1).
#include "window_fixture.h"

#include <QImage>
#include <QLabel>

#include <algorithm>
#include <cmath>

namespace fondrest::testing {
namespace {

// Relative luminance of an sRGB colour.
double luminance(const QColor& c)
{
    auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

double contrast(double a, double b)
{
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

TEST_F(WindowTest, WarningLinesStayReadableOverTheSidePicture)
{
    showReady();
    const QImage picture = form->Image2->grab().toImage();
    ASSERT_FALSE(picture.isNull());
    int covered = 0;
    double worst = 21.0;
    for (QLabel* line : {form->Label7, form->Label8, form->Label9}) {
        const double text = luminance(line->palette().color(line->foregroundRole()));
        const QRect under = line->geometry().intersected(form->Image2->geometry()).translated(-form->Image2->pos());
        for (int y = under.top(); y <= under.bottom(); ++y) {
            for (int x = under.left(); x <= under.right(); ++x) {
                worst = std::min(worst, contrast(text, luminance(picture.pixelColor(x, y))));
                ++covered;
            }
        }
    }
    ASSERT_GT(covered, 1000) << "the warning lines run onto the picture";
    EXPECT_GE(worst, 3.0);
}

} // namespace
} // namespace fondrest::testing
