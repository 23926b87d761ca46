#pragma once

#include "connection.h"
#include "form_config.h"
#include "line_buffer_view.h"
#include "query.h"
#include "screen_centring.h"
#include "script_engine.h"
#include "server_call.h"
#include "workflow.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QEventLoop;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;

// The installer's one window: a header, a body with the progress of the run
// and a footer with the two buttons, plus the developer panel with the
// engine's buffers, which lies beyond the right edge and is never seen.
//
// The window owns the script engine and the workflow of "Выполнить", and is
// the view of both: it wires the buttons, the boxes and the timer to them.
// Every handler runs inside a guard that shows an escaping error in the error
// box and leaves the window as the handler left it.
class TForm1 : public QWidget, public fondrest::WorkflowView {
public:
    // The program's window: batches run through TableQ on UniConnection1.
    explicit TForm1(FormConfig config = {});
    // Batches run through the given query instead (tests of the run alone).
    TForm1(fondrest::BatchQuery& tableQ, FormConfig config);
    ~TForm1() override;
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    // The start of the program: asks the backup questions while the window is
    // still hidden; with Yes to both it centres and shows the window and
    // returns true. Any other answer leaves it hidden and returns false, and
    // the program ends.
    bool showAtStart();

    // Handlers. Each is connected through the guard.
    bool FormShow(); // the backup questions; true when both were answered Yes
    void Button1Click(); // "Выполнить"
    void Button4Click(); // "Отменить" / "Закрыть"
    void Timer1Timer();
    void Button3Click(); // developer "1"
    void Button2Click(); // developer "2"
    void Button5Click(); // developer "Стоп"

    // What each event of Timer1 runs: Timer1Timer inside the guard. A tick
    // that took a whole interval or more (the tick that moves a continuation
    // text in pauses that long) is followed at once by the one that came due
    // meanwhile, which the timer itself would skip, so the run keeps its
    // pace of one tick per interval.
    void runTick();

    fondrest::ScriptEngine& engine() { return *m_engine; }
    const FormConfig& config() const { return m_config; }
    // True once the window has been closed: the program is ending, the run
    // timer is off for good and no further box is shown.
    bool isClosing() const { return m_closing; }
    // True while a batch executes and the window waits for the server.
    bool waitingForServer() const { return m_serverWait != nullptr; }
    // True when the window closed while the server was executing a batch
    // and the server has not answered the cancel yet: the connection cannot
    // be closed under the call that still waits for it.
    bool awaitingServer() const { return m_serverCall && !m_serverCall->finished(); }

    // fondrest::RunView
    void setProgressMax(int max) override;
    void setProgressPos(int pos) override;
    int progressMax() const override;
    void setActionText(const std::u16string& text) override;
    void setLabel6Colour(fondrest::Colour colour) override;
    void setLineLabels(int start, int end) override;
    void showErrorCount(int count) override;
    std::u16string errorCountCaption() const override;
    void setTimerEnabled(bool enabled) override;
    void processMessages() override;
    void showNotice(const std::u16string& text) override;
    void offerClose() override;
    fondrest::ServerWait waitForServer(std::function<void()> call, std::function<void()> cancel) override;

    // fondrest::WorkflowView
    bool askQuestion(const std::u16string& text) override;
    void setLabel9Text(const std::u16string& text) override;
    void showPasswordField() override;
    std::optional<fondrest::SecretU16> typedPassword() const override;
    void disableRunButtons() override;
    void closeWindow() override;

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
    // The program's one database connection and its two queries: the version
    // record and the batches. Declared before TableQ, which may refer to
    // m_batchQuery.
    fondrest::db::Connection UniConnection1;
    fondrest::db::Query sprRashWinVerQ;
    fondrest::db::Query m_batchQuery;
    fondrest::BatchQuery& TableQ;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void createWindow();
    void createHeader();
    void createBody();
    void createFooter();
    void createDeveloperPanel();
    void createTimer();
    void arrangeTabOrder();
    void connectHandlers();
    void loadPayload();

    // Runs a handler; an error that escapes it goes to the error box.
    void guarded(const std::function<void()>& handler);
    void showHandlerError(const QString& message);

    FormConfig m_config;
    bool m_errorBoxOpen = false;
    int m_progressMax = 100;
    bool m_closing = false;
    fondrest::app::ScreenCentring m_centring;
    std::unique_ptr<fondrest::ScriptEngine> m_engine;
    std::unique_ptr<fondrest::Workflow> m_workflow;
    // The call to the server the window waits for, and the loop it waits in.
    std::unique_ptr<fondrest::app::ServerCall> m_serverCall;
    QEventLoop* m_serverWait = nullptr;
    // Declared after the engine: they detach from its buffers before it goes.
    std::vector<std::unique_ptr<fondrest::app::LineBufferView>> m_bufferViews;
};

// The program's one window, set by main while it exists.
extern TForm1* Form1;
