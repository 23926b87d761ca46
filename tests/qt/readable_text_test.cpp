// Every text the window can show stays readable with the font the program
// really uses: no label's text runs into a control drawn over it, no opaque
// label paints over a control beneath it, and no text is cut by its own
// label or by the panel's bevel. Also the choice of a stand-in font where the
// designed face is missing.
#include "window_fixture.h"

#include "fonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>

#include <fstream>

namespace fondrest::testing {
namespace {

QString nameOf(const QWidget* w)
{
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

// Where a label's text stands in its parent. Every label here is aligned
// left, so the text starts at the label's left edge.
QRect textRect(const QLabel* label)
{
    const int width = label->fontMetrics().size(0, label->text()).width();
    return QRect(label->pos(), QSize(width, label->height()));
}

bool isTransparentLabel(const QWidget* w)
{
    return qobject_cast<const QLabel*>(w) && !w->autoFillBackground();
}

// What a widget paints in its parent: a transparent label only its text,
// anything else its whole rectangle.
QRect paintedRect(const QWidget* w)
{
    return isTransparentLabel(w) ? textRect(static_cast<const QLabel*>(w)) : w->geometry();
}

// Every fault that hides part of a text in the part of the window a person
// sees. Siblings are painted in the order of their parent's children.
QStringList hiddenTexts(const QWidget& window)
{
    QStringList faults;
    QList<const QWidget*> parents = {&window};
    for (const QWidget* w : window.findChildren<QWidget*>()) {
        const QRect onWindow(w->mapTo(&window, QPoint()), w->size());
        if (w->isVisible() && onWindow.intersects(window.rect()))
            parents << w;
    }
    for (const QWidget* parent : parents) {
        QList<const QWidget*> siblings;
        for (const QWidget* w : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (w->isVisible())
                siblings << w;
        }
        for (qsizetype i = 0; i < siblings.size(); ++i) {
            const auto* label = qobject_cast<const QLabel*>(siblings[i]);
            if (!label || label->text().isEmpty())
                continue;
            const QString what = nameOf(label) + QStringLiteral(" \"") + label->text() + QStringLiteral("\"");
            const QRect text = textRect(label);
            if (!(label->alignment() & Qt::AlignLeft))
                faults << what + QStringLiteral(" is not aligned left, as this check assumes");
            if (text.width() > label->width())
                faults << what + QStringLiteral(" is wider than its label");
            if (!parent->contentsRect().contains(text))
                faults << what + QStringLiteral(" reaches beyond the inside of ") + nameOf(parent);
            for (qsizetype j = i + 1; j < siblings.size(); ++j) {
                if (paintedRect(siblings[j]).intersects(text))
                    faults << what + QStringLiteral(" lies under ") + nameOf(siblings[j]);
            }
            if (label->autoFillBackground()) {
                for (qsizetype j = 0; j < i; ++j) {
                    if (paintedRect(siblings[j]).intersects(label->geometry()))
                        faults << what + QStringLiteral(" paints over ") + nameOf(siblings[j]);
                }
            }
        }
    }
    for (const QPushButton* button : window.findChildren<QPushButton*>()) {
        const int margin = button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
        if (parents.contains(button->parentWidget()) && button->isVisible()
            && button->fontMetrics().horizontalAdvance(button->text()) + 2 * margin > button->width())
            faults << nameOf(button) + QStringLiteral(" \"") + button->text() + QStringLiteral("\" is wider than its button");
    }
    return faults;
}

class ReadableTextTest : public WindowTest {
protected:
    void expectReadable(const QString& when)
    {
        const QStringList faults = hiddenTexts(*form);
        EXPECT_TRUE(faults.isEmpty()) << when.toStdString() << ", font " << QFontInfo(form->font()).family().toStdString()
                                      << ":\n  " << faults.join(QStringLiteral("\n  ")).toStdString();
    }

    // "Выполнить" against a settings file that asks for "ON" and names a
    // server where nothing listens: the connect fails at once, and the
    // password caption and field appear.
    void pressWithFailingConnect()
    {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        InstallerConfig config = quickConfig();
        config.settingsPath = std::filesystem::path(dir.filePath(QStringLiteral("zorak.dll")).toStdString());
        std::ofstream(config.settingsPath, std::ios::binary) << "Server Name=127.0.0.1,1\r\nOEMConvert=on\r\n";
        makeForm(config);
        showReady();
        BoxAnswerer answers({QMessageBox::Ok});
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        ASSERT_EQ(answers.boxes().size(), 1u);
        ASSERT_TRUE(form->Label11->isVisible());
        ASSERT_TRUE(form->Edit4->isVisible());
        ASSERT_EQ(form->Label9->text(), QStringLiteral("ON"));
    }
};

TEST_F(ReadableTextTest, EveryTextARunShowsStaysInView)
{
    showReady();
    expectReadable(QStringLiteral("the ready window"));

    pressWithFailingConnect();
    expectReadable(QStringLiteral("after a failed connect, with \"ON\""));

    const QString actions[] = {
        QStringLiteral("Установка соединения..."),        QStringLiteral("Соединение установлено."),
        QStringLiteral("Обновление таблиц..."),           QStringLiteral("Oбновление данных..."),
        QStringLiteral("Oбновление установлено успешно."),
    };
    for (const QString& action : actions) {
        form->installer().view().setActionText(action.toStdU16String());
        expectReadable(action);
    }
    // One failed batch up to every batch of the update.
    for (int count = 1; count <= 37; ++count) {
        form->installer().view().showErrorCount(count);
        ASSERT_EQ(form->LabelerrorCount->text(), QString::number(count));
        expectReadable(QStringLiteral("Ошибки: %1").arg(count));
    }
    form->installer().view().offerClose();
    expectReadable(QStringLiteral("finished"));
}

TEST_F(ReadableTextTest, CheckFindsAnErrorCounterCoveredByItsCaption)
{
    // The check itself: a caption one pixel too wide covers the counter.
    showReady();
    form->installer().view().showErrorCount(7);
    form->Label13->resize(form->LabelerrorCount->x() - form->Label13->x() + 1, form->Label13->height());
    const QStringList faults = hiddenTexts(*form);
    EXPECT_TRUE(faults.contains(QStringLiteral("LabelerrorCount \"7\" lies under Label13"))) << faults.join(u'\n').toStdString();
    EXPECT_TRUE(faults.contains(QStringLiteral("Label13 \"Ошибки:\" paints over LabelerrorCount"))) << faults.join(u'\n').toStdString();
}

// ---- The choice of a font ----

TEST(FontChoice, TakesTheFirstInstalledFaceInWhichTheTextsFitElseASmallerSize)
{
    // Faces that the test machines have (fonts-liberation2, fonts-dejavu-core).
    const QString liberation = QStringLiteral("Liberation Sans");
    const QString dejavu = QStringLiteral("DejaVu Sans");
    ASSERT_TRUE(QFontDatabase::hasFamily(liberation));
    ASSERT_TRUE(QFontDatabase::hasFamily(dejavu));
    // At 8 pt "Ошибки:" takes about 44 px in Liberation Sans, 51 in DejaVu Sans.
    const QString caption = QStringLiteral("Ошибки:");
    struct Row {
        const char* name;
        QStringList faces;
        QSize room;
        QString face;
        bool designedSize;
    };
    const QSize wide(60, 100);
    const Row rows[] = {
        {"the first face fits", {dejavu, liberation}, wide, dejavu, true},
        {"a missing face is passed over", {QStringLiteral("No Such Face 1"), liberation}, wide, liberation, true},
        {"a face that is too wide is passed over", {dejavu, liberation}, {45, 100}, liberation, true},
        {"no face is narrow enough: a smaller size", {dejavu}, {45, 100}, dejavu, false},
        {"no face is low enough: a smaller size", {liberation}, {60, 11}, liberation, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<qt::TextRoom> rooms = {{caption, row.room.width(), row.room.height()}};
        const QFont font = qt::fittingFont(row.faces, 8, rooms);
        EXPECT_TRUE(qt::textsFit(font, rooms));
        const QSize size = QFontMetrics(font).size(0, caption);
        EXPECT_LE(size.width(), row.room.width());
        EXPECT_LE(size.height(), row.room.height());
        EXPECT_EQ(QFontInfo(font).family(), row.face);
        EXPECT_EQ(font.pointSizeF() == 8, row.designedSize) << font.pointSizeF();
        EXPECT_GE(font.pointSizeF(), 6);
    }
}

TEST(FontChoice, WhereNothingFitsTheSmallestLegibleSizeOfTheFirstFace)
{
    const QFont font = qt::fittingFont({QStringLiteral("Liberation Sans")}, 8, {{QStringLiteral("Ошибки:"), 1, 1}});
    EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("Liberation Sans"));
    EXPECT_EQ(font.pointSizeF(), 6);
}

} // namespace
} // namespace fondrest::testing
