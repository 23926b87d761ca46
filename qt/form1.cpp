#include "form1.h"

#include "fonts.h"
#include "message_boxes.h"
#include "window_layout.h"

#include <QCloseEvent>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

TForm1* Form1 = nullptr;

namespace {

namespace layout = fondrest::layout;
using fondrest::qt::toQColor;

QString qs(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

QRect geometryOf(const layout::Control& control)
{
    return {control.box.x, control.box.y, control.box.width, control.box.height};
}

std::vector<fondrest::qt::TextRoom> rooms(const auto& texts)
{
    std::vector<fondrest::qt::TextRoom> out;
    for (const layout::TextRoom& room : texts)
        out.push_back({qs(room.text), room.width, room.height});
    return out;
}

void setBackground(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

void setTextColour(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

template <class Widget>
Widget* named(Widget* widget, const layout::Control& control)
{
    widget->setObjectName(QString::fromLatin1(control.name.data(), static_cast<qsizetype>(control.name.size())));
    return widget;
}

QFrame* makePanel(QWidget* parent, const layout::Control& control, const QColor& colour, QFrame::Shape shape)
{
    auto* panel = named(new QFrame(parent), control);
    panel->setGeometry(geometryOf(control));
    // A lowered outer bevel; as a box, a lowered outer and a raised inner one.
    panel->setFrameShape(shape);
    panel->setFrameShadow(QFrame::Sunken);
    panel->setLineWidth(layout::kPanelBevel);
    setBackground(panel, colour);
    return panel;
}

// A label that sizes itself to its text and paints its parent's colour behind
// it, unless it is transparent.
QLabel* makeLabel(QWidget* parent, const layout::Control& control, bool transparent = false)
{
    auto* label = named(new QLabel(qs(control.text), parent), control);
    label->setTextFormat(Qt::PlainText);
    label->setAutoFillBackground(!transparent);
    label->move(control.box.x, control.box.y);
    label->adjustSize();
    return label;
}

void setLabelText(QLabel* label, const QString& text)
{
    label->setText(text);
    label->adjustSize();
}

QLabel* makePicture(QWidget* parent, const layout::Control& control)
{
    auto* picture = named(new QLabel(parent), control);
    picture->setGeometry(geometryOf(control));
    return picture;
}

QPushButton* makeButton(QWidget* parent, const layout::Control& control)
{
    auto* button = named(new QPushButton(qs(control.text), parent), control);
    button->setGeometry(geometryOf(control));
    // Enter presses the button that has the focus, and only that one: the
    // window has no default button.
    button->setAutoDefault(true);
    button->setDefault(false);
    return button;
}

QPlainTextEdit* makeMemo(QWidget* parent, const layout::Control& control)
{
    auto* memo = named(new QPlainTextEdit(parent), control);
    memo->setGeometry(geometryOf(control));
    memo->setReadOnly(true);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    return memo;
}

} // namespace

TForm1::TForm1(fondrest::InstallerConfig config, fondrest::DatabaseParts database)
    : QWidget(nullptr)
{
    Q_INIT_RESOURCE(app);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    m_loop = std::make_unique<fondrest::qt::QtEventLoop>(*Timer1);
    m_installer = std::make_unique<fondrest::Installer>(*this, *m_loop, std::move(config), database);
    Timer1->setInterval(m_installer->timerInterval());

    createWindow();
    createHeader();
    createBody();
    createFooter();
    createDeveloperPanel();
    arrangeTabOrder();
    connectHandlers();
}

TForm1::~TForm1()
{
    // A call still in the driver's hands uses the connection and the queries,
    // which go with the installer: it returns first.
    m_bufferViews.clear();
    m_installer.reset();
    if (Form1 == this)
        Form1 = nullptr;
}

void TForm1::createWindow()
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(qs(layout::kCaption));
    // A fixed dialog frame whose title bar has the system menu and the close
    // box only. A plain top-level widget, not a dialog: Escape does nothing.
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint
                   | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(layout::kClientWidth, layout::kClientHeight);
    setFont(fondrest::qt::windowFont(rooms(layout::kTightTexts)));
    setBackground(this, palette().color(QPalette::Button));
}

void TForm1::createHeader()
{
    Panel4 = makePanel(this, layout::Panel4, Qt::white, QFrame::Panel);
    Label4 = makeLabel(Panel4, layout::Label4);
    QFont bold = Label4->font();
    bold.setBold(true);
    Label4->setFont(bold);
    Label4->adjustSize();
    Label5 = makeLabel(Panel4, layout::Label5);
    Image1 = makePicture(Panel4, layout::Image1);
}

void TForm1::createBody()
{
    Panel3 = makePanel(this, layout::Panel3, Qt::white, QFrame::Panel);

    // First created, so it lies beneath every other component of the body.
    Image2 = makePicture(Panel3, layout::Image2);
    Image2->setScaledContents(true);

    Label6 = makeLabel(Panel3, layout::Label6);
    Label2 = makeLabel(Panel3, layout::Label2);
    Label3 = makeLabel(Panel3, layout::Label3);
    Label7 = makeLabel(Panel3, layout::Label7, true);
    Label8 = makeLabel(Panel3, layout::Label8, true);
    Label9 = makeLabel(Panel3, layout::Label9, true);
    const QFont warning = fondrest::qt::warningFont(rooms(layout::kWarningTexts));
    for (QLabel* line : {Label7, Label8, Label9}) {
        line->setFont(warning);
        setTextColour(line, Qt::red);
        line->adjustSize();
    }

    LabelerrorCount = makeLabel(Panel3, layout::LabelerrorCount);
    LabelerrorCount->hide();
    Label13 = makeLabel(Panel3, layout::Label13);
    Label13->hide();

    ProgressBar1 = named(new QProgressBar(Panel3), layout::ProgressBar1);
    ProgressBar1->setGeometry(geometryOf(layout::ProgressBar1));
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
}

void TForm1::createFooter()
{
    Panel2 = makePanel(this, layout::Panel2, palette().color(QPalette::Button), QFrame::Box);

    Label11 = makeLabel(Panel2, layout::Label11);
    Label11->hide();
    Button1 = makeButton(Panel2, layout::Button1);
    Button4 = makeButton(Panel2, layout::Button4);

    Edit4 = named(new QLineEdit(Panel2), layout::Edit4);
    Edit4->setGeometry(geometryOf(layout::Edit4));
    Edit4->setEchoMode(QLineEdit::Password);
    Edit4->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }")); // '*'
    Edit4->setText(qs(layout::Edit4.text));
    Edit4->hide();
}

void TForm1::createDeveloperPanel()
{
    // Beyond the right edge of the client area, and the window does not
    // scroll: nobody sees it, but it stays enabled.
    Panel1 = makePanel(this, layout::Panel1, palette().color(QPalette::Button), QFrame::Panel);
    auto* caption = new QLabel(qs(layout::Panel1.text), Panel1);
    caption->setAlignment(Qt::AlignCenter);
    caption->setGeometry(0, 4, layout::Panel1.box.width, 16);

    LMDMemo001 = makeMemo(Panel1, layout::LMDMemo001);
    LMDMemo002 = makeMemo(Panel1, layout::LMDMemo002);
    LMDMemo003 = makeMemo(Panel1, layout::LMDMemo003);
    LMDMemo004 = makeMemo(Panel1, layout::LMDMemo004);
    LMDMemo2 = makeMemo(Panel1, layout::LMDMemo2);

    Button3 = makeButton(Panel1, layout::Button3);
    Button2 = makeButton(Panel1, layout::Button2);
    Button5 = makeButton(Panel1, layout::Button5);
    LN1lb = makeLabel(Panel1, layout::LN1lb);
    LN2lb = makeLabel(Panel1, layout::LN2lb);

    fondrest::ScriptEngine& engine = m_installer->engine();
    const std::pair<fondrest::LineBuffer*, QPlainTextEdit*> views[] = {
        {&engine.LMDMemo001, LMDMemo001}, {&engine.LMDMemo002, LMDMemo002}, {&engine.LMDMemo003, LMDMemo003},
        {&engine.LMDMemo004, LMDMemo004}, {&engine.LMDMemo2, LMDMemo2},
    };
    for (const auto& [buffer, view] : views)
        m_bufferViews.push_back(std::make_unique<fondrest::qt::LineBufferView>(*buffer, view));
}

void TForm1::arrangeTabOrder()
{
    // The footer first, then the body, the header and the developer panel.
    QWidget* order[] = {Button1, Button4, Edit4, LMDMemo001, LMDMemo002, LMDMemo003,
                        LMDMemo004, LMDMemo2, Button3, Button2, Button5};
    for (std::size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
    Button1->setFocus();
}

void TForm1::connectHandlers()
{
    fondrest::Installer& installer = *m_installer;
    connect(Button1, &QPushButton::clicked, this, [&installer] { installer.Button1Click(); });
    connect(Button4, &QPushButton::clicked, this, [&installer] { installer.Button4Click(); });
    connect(Button3, &QPushButton::clicked, this, [&installer] { installer.Button3Click(); });
    connect(Button2, &QPushButton::clicked, this, [&installer] { installer.Button2Click(); });
    connect(Button5, &QPushButton::clicked, this, [&installer] { installer.Button5Click(); });
    connect(Timer1, &QTimer::timeout, this, [&installer] { installer.timerEvent(); });
}

bool TForm1::showAtStart()
{
    if (!m_installer->FormShow())
        return false;
    show();
    activateWindow();
    Button1->setFocus();
    return true;
}

void TForm1::showEvent(QShowEvent* event)
{
    // The pictures and the icon are decoded when the window first appears,
    // not before the start-up questions, which do not need them.
    if (Image1->pixmap().isNull()) {
        setWindowIcon(QIcon(QStringLiteral(":/icon.png")));
        Image1->setPixmap(QPixmap(QStringLiteral(":/header.bmp")));
        Image2->setPixmap(QPixmap(QStringLiteral(":/side.jpg")));
    }
    QWidget::showEvent(event);
    // Centred before it reaches the screen.
    m_centring.shown(*this);
}

void TForm1::closeEvent(QCloseEvent* event)
{
    m_installer->windowClosed();
    event->accept();
}

// WindowWidgets -------------------------------------------------------------

void TForm1::setProgress(int position, int maximum)
{
    ProgressBar1->setRange(0, maximum);
    ProgressBar1->setValue(position);
}

void TForm1::setActionText(const std::u16string& text)
{
    setLabelText(Label3, QString::fromStdU16String(text));
}

void TForm1::setLabel6Colour(fondrest::Colour colour)
{
    setTextColour(Label6, toQColor(colour));
}

void TForm1::setLineLabels(int start, int end)
{
    setLabelText(LN1lb, QString::number(start));
    setLabelText(LN2lb, QString::number(end));
}

void TForm1::showErrorCount(int count)
{
    setLabelText(LabelerrorCount, QString::number(count));
    Label13->show();
    LabelerrorCount->show();
}

std::u16string TForm1::errorCountCaption() const
{
    return LabelerrorCount->text().toStdU16String();
}

void TForm1::setLabel9Text(const std::u16string& text)
{
    setLabelText(Label9, QString::fromStdU16String(text));
}

void TForm1::showPasswordField()
{
    Label11->show();
    Edit4->show();
}

std::optional<fondrest::SecretU16> TForm1::typedPassword() const
{
    if (!Edit4->isVisible() || !Edit4->isModified())
        return std::nullopt;
    return fondrest::SecretU16(Edit4->text().toStdU16String());
}

void TForm1::disableRunButtons()
{
    Button1->setEnabled(false);
    Button4->setEnabled(false);
}

void TForm1::offerClose()
{
    Button4->setText(qs(layout::kCloseText));
    Button4->setEnabled(true);
}

void TForm1::closeWindow()
{
    close();
}

bool TForm1::askQuestion(const std::u16string& text)
{
    return fondrest::qt::askQuestion(QString::fromStdU16String(text));
}

void TForm1::showNotice(const std::u16string& text)
{
    fondrest::qt::showNotice(QString::fromStdU16String(text));
}

void TForm1::showErrorBox(const std::u16string& text)
{
    fondrest::qt::showErrorBox(QString::fromStdU16String(text));
}
