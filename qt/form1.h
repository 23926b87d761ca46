#pragma once

#include "installer.h"
#include "line_buffer_view.h"
#include "qt_event_loop.h"
#include "screen_centring.h"
#include "window_widgets.h"

#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;

// The installer's one window in Qt: a header, a body with the progress of
// the run and a footer with the two buttons, plus the developer panel with
// the engine's buffers, which lies beyond the right edge and is never seen.
//
// It lays out the controls, shows what the installer tells it to
// (WindowWidgets) and passes its events on to the installer, which holds
// every rule of the run.
class TForm1 : public QWidget, public fondrest::WindowWidgets {
public:
    // The program's window over the program's database objects; tests may
    // put stand-ins in their place.
    explicit TForm1(fondrest::InstallerConfig config = {}, fondrest::DatabaseParts database = {});
    ~TForm1() override;
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    // The start of the program: asks the backup questions while the window is
    // still hidden; with Yes to both it centres and shows the window and
    // returns true. Any other answer leaves it hidden and returns false, and
    // the program ends.
    bool showAtStart();

    fondrest::Installer& installer() { return *m_installer; }
    fondrest::ScriptEngine& engine() { return m_installer->engine(); }

    // fondrest::WindowWidgets
    void setProgress(int position, int maximum) override;
    void setActionText(const std::u16string& text) override;
    void setLabel6Colour(fondrest::Colour colour) override;
    void setLineLabels(int start, int end) override;
    void showErrorCount(int count) override;
    std::u16string errorCountCaption() const override;
    void setLabel9Text(const std::u16string& text) override;
    void showPasswordField() override;
    std::optional<fondrest::SecretU16> typedPassword() const override;
    void disableRunButtons() override;
    void offerClose() override;
    void closeWindow() override;
    bool askQuestion(const std::u16string& text) override;
    void showNotice(const std::u16string& text) override;
    void showErrorBox(const std::u16string& text) override;

    // Header.
    QFrame* Panel4 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Image1 = nullptr;
    // Body.
    QFrame* Panel3 = nullptr;
    QLabel* Image2 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* Label8 = nullptr;
    QLabel* Label9 = nullptr;
    QLabel* LabelerrorCount = nullptr;
    QLabel* Label13 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    // Footer.
    QFrame* Panel2 = nullptr;
    QLabel* Label11 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button4 = nullptr;
    QLineEdit* Edit4 = nullptr;
    // Developer panel.
    QFrame* Panel1 = nullptr;
    QPlainTextEdit* LMDMemo001 = nullptr;
    QPlainTextEdit* LMDMemo002 = nullptr;
    QPlainTextEdit* LMDMemo003 = nullptr;
    QPlainTextEdit* LMDMemo004 = nullptr;
    QPlainTextEdit* LMDMemo2 = nullptr;
    QPushButton* Button3 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button5 = nullptr;
    QLabel* LN1lb = nullptr;
    QLabel* LN2lb = nullptr;
    // Non-visual.
    QTimer* Timer1 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void createWindow();
    void createHeader();
    void createBody();
    void createFooter();
    void createDeveloperPanel();
    void arrangeTabOrder();
    void connectHandlers();

    fondrest::qt::ScreenCentring m_centring;
    // Declared before the installer, which uses them until it has gone.
    std::unique_ptr<fondrest::qt::QtEventLoop> m_loop;
    std::unique_ptr<fondrest::Installer> m_installer;
    // Declared after the installer: they detach from the engine's buffers
    // before it goes.
    std::vector<std::unique_ptr<fondrest::qt::LineBufferView>> m_bufferViews;
};

// The program's one window, set by main while it exists.
extern TForm1* Form1;
