// The window as it is built: geometry, texts, fonts, pictures and the
// developer panel.
#include "window_fixture.h"

#include <QApplication>
#include <QFile>
#include <QFontInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>

namespace fondrest::testing {
namespace {

using LayoutTest = WindowTest;

QWidget* child(QWidget* root, const char* name)
{
    return root->findChild<QWidget*>(QString::fromLatin1(name));
}

TEST_F(LayoutTest, WindowIsAFixedDialogFrameOfTheGivenClientSize)
{
    EXPECT_EQ(form->size(), QSize(482, 373));
    EXPECT_EQ(form->minimumSize(), QSize(482, 373));
    EXPECT_EQ(form->maximumSize(), QSize(482, 373));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Установка обновления ПК \"Фондрест\""));
    EXPECT_TRUE(form->isWindow());

    const Qt::WindowFlags flags = form->windowFlags();
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Window); // not a dialog: Escape is not "cancel"
    EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowContextHelpButtonHint);

    // The face the layout is drawn for, not a substitute under its name.
    EXPECT_EQ(QFontInfo(form->font()).family(), QStringLiteral("Tahoma"));
    EXPECT_EQ(form->font().pointSize(), 8);
}

TEST_F(LayoutTest, ComponentsStandWhereTheLayoutPutsThem)
{
    struct Row {
        const char* name;
        const char* parent;
        QRect geometry; // width and height 0: the label sizes itself
    };
    const Row rows[] = {
        {"Panel4", "Form1", {0, 0, 482, 64}},
        {"Panel3", "Form1", {0, 64, 482, 261}},
        {"Panel2", "Form1", {0, 325, 482, 48}},
        {"Panel1", "Form1", {498, 21, 785, 740}},
        {"Label4", "Panel4", {24, 14, 0, 0}},
        {"Label5", "Panel4", {24, 44, 0, 0}},
        {"Image1", "Panel4", {426, 10, 45, 45}},
        {"Image2", "Panel3", {234, 2, 248, 260}},
        {"Label6", "Panel3", {32, 32, 0, 0}},
        {"Label2", "Panel3", {32, 88, 0, 0}},
        {"Label3", "Panel3", {52, 115, 0, 0}},
        {"Label7", "Panel3", {52, 214, 0, 0}},
        {"Label8", "Panel3", {59, 226, 0, 0}},
        {"Label9", "Panel3", {60, 239, 0, 0}},
        {"LabelerrorCount", "Panel3", {97, 133, 0, 0}},
        {"Label13", "Panel3", {52, 133, 0, 0}},
        {"ProgressBar1", "Panel3", {30, 59, 423, 17}},
        {"Label11", "Panel2", {13, 15, 0, 0}},
        {"Button1", "Panel2", {286, 12, 90, 25}},
        {"Button4", "Panel2", {380, 12, 90, 25}},
        {"Edit4", "Panel2", {144, 12, 101, 21}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QWidget* w = child(form.get(), row.name);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->parentWidget()->objectName(), QString::fromLatin1(row.parent));
        if (row.geometry.width() == 0) {
            EXPECT_EQ(w->pos(), row.geometry.topLeft());
            auto* label = qobject_cast<QLabel*>(w);
            ASSERT_NE(label, nullptr);
            EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()));
            if (!label->text().isEmpty()) { // an empty label draws no line of text
                EXPECT_GE(label->height(), label->fontMetrics().height());
            }
        } else {
            EXPECT_EQ(w->geometry(), row.geometry);
        }
    }
    // The side picture lies beneath every other component of the body.
    const auto bodyChildren = form->Panel3->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    ASSERT_FALSE(bodyChildren.isEmpty());
    EXPECT_EQ(bodyChildren.first(), form->Image2);
}

TEST_F(LayoutTest, TextsAreExactlyTheSystemsOwn)
{
    struct Row {
        const char* name;
        QString text;
    };
    const Row rows[] = {
        {"Label4", QStringLiteral("Программный комплекс \"Фондрест\"")},
        {"Label5", QStringLiteral("Установка обновления. Дополнение.")},
        {"Label6", QStringLiteral("Ход выполнения установки:")},
        {"Label2", QStringLiteral("Текущее действие:")},
        {"Label7", QStringLiteral("* Данная программа обновления выполняется однократно на главном компьютере ")},
        {"Label8", QStringLiteral("(сервере). Программный комплекс \"Фондрест\" на всех рабочих станциях ")},
        {"Label9", QStringLiteral("и сервере должен быть закрыт.")},
        {"LabelerrorCount", QStringLiteral("0")},
        {"Label13", QStringLiteral("Ошибки:")},
        {"Label11", QStringLiteral("Пароль администратора")},
        {"Button1", QStringLiteral("Выполнить")},
        {"Button4", QStringLiteral("Отменить")},
        {"Button3", QStringLiteral("1")},
        {"Button2", QStringLiteral("2")},
        {"Button5", QStringLiteral("Стоп")},
        {"LN1lb", QStringLiteral("0")},
        {"LN2lb", QStringLiteral("0")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QWidget* w = child(form.get(), row.name);
        ASSERT_NE(w, nullptr);
        if (auto* label = qobject_cast<QLabel*>(w))
            EXPECT_EQ(label->text(), row.text);
        else if (auto* button = qobject_cast<QPushButton*>(w))
            EXPECT_EQ(button->text(), row.text);
        else
            ADD_FAILURE() << "neither a label nor a button";
    }
}

TEST_F(LayoutTest, FontsColoursAndHiddenFields)
{
    EXPECT_TRUE(form->Label4->font().bold());
    EXPECT_FALSE(form->Label5->font().bold());
    for (QLabel* line : {form->Label7, form->Label8, form->Label9}) {
        SCOPED_TRACE(line->objectName().toStdString());
        // Arial or the face that has its metrics.
        const QString face = QFontInfo(line->font()).family();
        EXPECT_TRUE(face == QStringLiteral("Arial") || face == QStringLiteral("Liberation Sans")) << face.toStdString();
        EXPECT_EQ(line->font().pointSize(), 7);
        EXPECT_EQ(line->palette().color(QPalette::WindowText), QColor(Qt::red));
        EXPECT_FALSE(line->autoFillBackground()); // transparent over the picture
    }
    EXPECT_EQ(form->Label6->palette().color(QPalette::WindowText), form->Label2->palette().color(QPalette::WindowText));

    EXPECT_EQ(form->Panel4->palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_EQ(form->Panel3->palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_EQ(form->Panel2->palette().color(QPalette::Window), form->palette().color(QPalette::Button));
    EXPECT_EQ(form->palette().color(QPalette::Window), form->palette().color(QPalette::Button));
    EXPECT_EQ(form->Panel4->frameShadow(), QFrame::Sunken);
    EXPECT_EQ(form->Panel3->frameShadow(), QFrame::Sunken);
    // A box drawn sunken is a lowered outer bevel around a raised inner one.
    EXPECT_EQ(form->Panel2->frameShape(), QFrame::Box);
    EXPECT_EQ(form->Panel2->frameShadow(), QFrame::Sunken);

    EXPECT_EQ(form->Edit4->echoMode(), QLineEdit::Password);
    EXPECT_EQ(form->Edit4->text().size(), 3);
    EXPECT_EQ(form->ProgressBar1->minimum(), 0);
    EXPECT_EQ(form->ProgressBar1->maximum(), 100);
    EXPECT_EQ(form->ProgressBar1->value(), 0);
    EXPECT_FALSE(form->Timer1->isActive());
    EXPECT_EQ(form->Timer1->interval(), quickConfig().timerInterval.count());
    // The program's own settings.
    TForm1 program;
    EXPECT_EQ(program.Timer1->interval(), 2000);
    EXPECT_EQ(program.installer().config().settingsPath, defaultSettingsPath());
    const Pauses& pauses = program.engine().pauses();
    EXPECT_EQ(pauses.beforeConnect, 1000);
    EXPECT_EQ(pauses.afterScan, 500);
    EXPECT_EQ(pauses.afterFailedBatch, 1000);
    EXPECT_EQ(pauses.afterChain, 1500);
}

TEST_F(LayoutTest, PicturesAreTheShippedArtwork)
{
    showReady();
    // The header picture is a 45 x 45 bitmap with 24 bits per pixel, shown
    // at its own size.
    QFile bmp(QStringLiteral(":/header.bmp"));
    ASSERT_TRUE(bmp.open(QIODevice::ReadOnly));
    const QByteArray header = bmp.read(30);
    ASSERT_EQ(header.size(), 30);
    EXPECT_EQ(header.left(2), QByteArray("BM"));
    auto le = [&](int at, int bytes) {
        int v = 0;
        for (int i = bytes - 1; i >= 0; --i)
            v = v * 256 + static_cast<unsigned char>(header[at + i]);
        return v;
    };
    EXPECT_EQ(le(18, 4), 45);
    EXPECT_EQ(le(22, 4), 45);
    EXPECT_EQ(le(28, 2), 24);
    EXPECT_EQ(form->Image1->pixmap().size(), QSize(45, 45));

    // The side picture is a 467 x 472 JPEG stretched to its component.
    QFile jpeg(QStringLiteral(":/side.jpg"));
    ASSERT_TRUE(jpeg.open(QIODevice::ReadOnly));
    EXPECT_TRUE(jpeg.read(3) == QByteArray("\xFF\xD8\xFF"));
    EXPECT_EQ(form->Image2->pixmap().size(), QSize(467, 472));
    EXPECT_TRUE(form->Image2->hasScaledContents());

    EXPECT_FALSE(form->windowIcon().isNull());
}

TEST_F(LayoutTest, DeveloperPanelIsNeverSeen)
{
    showReady();
    EXPECT_GE(form->Panel1->x(), form->width());
    EXPECT_TRUE(form->Panel1->isEnabled());
    EXPECT_TRUE(form->Panel1->isVisible());
    EXPECT_TRUE(form->Panel1->visibleRegion().isEmpty());
    for (QWidget* w : form->Panel1->findChildren<QWidget*>())
        EXPECT_TRUE(w->visibleRegion().isEmpty()) << w->objectName().toStdString();

    // The window shows no scroll bars, so nothing can bring it into view.
    EXPECT_TRUE(form->findChildren<QAbstractScrollArea*>().size() == 5); // the five buffer views only
    for (auto* area : form->findChildren<QAbstractScrollArea*>())
        EXPECT_EQ(area->parentWidget(), form->Panel1);
}

TEST_F(LayoutTest, BufferViewsHoldThePayloadAtStart)
{
    // The payload is in the buffers before the window is first shown; the
    // views catch up once control returns to the event loop.
    QCoreApplication::processEvents();
    EXPECT_EQ(form->engine().LMDMemo001.count(), 4027);
    EXPECT_EQ(form->engine().LMDMemo002.count(), 14);
    EXPECT_EQ(form->engine().LMDMemo003.count(), 0);
    EXPECT_EQ(form->engine().LMDMemo2.count(), 0);
    EXPECT_EQ(form->LMDMemo001->document()->blockCount(), 4027);
    EXPECT_EQ(form->LMDMemo002->toPlainText(),
              QString::fromStdU16String(form->engine().LMDMemo002.text()).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    EXPECT_TRUE(form->LMDMemo2->toPlainText().isEmpty());
}

TEST_F(LayoutTest, BufferViewsWaitForTheWindowWhileTheQuestionsAreUp)
{
    // Behind the start-up questions the hidden window's views are not filled
    // (the first question comes sooner); showing the window fills them.
    int mostBlocksWhileAsked = 0;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, &probe, [&] {
        if (QApplication::activeModalWidget())
            mostBlocksWhileAsked = std::max(mostBlocksWhileAsked, form->LMDMemo001->document()->blockCount());
    });
    probe.start(1);
    showReady();
    probe.stop();
    EXPECT_EQ(mostBlocksWhileAsked, 1); // an empty document has one block
    EXPECT_EQ(form->LMDMemo001->document()->blockCount(), 4027);
    EXPECT_EQ(form->LMDMemo002->document()->blockCount(), 14);
}

TEST_F(LayoutTest, TabOrderRunsFooterBodyHeaderDeveloperPanel)
{
    // Every control that can take the focus by Tab, in the window's order.
    QStringList order;
    QWidget* w = form->Button1;
    do {
        if (w->focusPolicy() & Qt::TabFocus)
            order << w->objectName();
        w = w->nextInFocusChain();
    } while (w != form->Button1);
    const QStringList expected = {
        QStringLiteral("Button1"),    QStringLiteral("Button4"),    QStringLiteral("Edit4"),
        QStringLiteral("LMDMemo001"), QStringLiteral("LMDMemo002"), QStringLiteral("LMDMemo003"),
        QStringLiteral("LMDMemo004"), QStringLiteral("LMDMemo2"),   QStringLiteral("Button3"),
        QStringLiteral("Button2"),    QStringLiteral("Button5"),
    };
    EXPECT_EQ(order, expected);
}

} // namespace
} // namespace fondrest::testing
