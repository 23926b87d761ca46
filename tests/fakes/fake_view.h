#pragma once

#include "codepage.h"
#include "script_engine.h"
#include "workflow_view.h"

#include <deque>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace fondrest::testing {

// A window that records what the engine and the workflow show, and answers
// the questions with the answers it is given (No when they run out).
//
// Besides the state it keeps, every call that changes something on the
// screen, asks or pauses is noted in `events`, in order, for tests that check
// the order of the steps: "action Текст", "messages", "notice Текст",
// "question Текст", "label9 Текст", "password field", "buttons off",
// "close window", "progress max N", "progress pos N", "timer on",
// "timer off", "errors N", "close offered", "wait for the server".
class FakeView : public WorkflowView {
public:
    // RunView
    void setProgressMax(int max) override
    {
        progressMaxValue = max;
        note("progress max " + std::to_string(max));
    }
    void setProgressPos(int pos) override
    {
        progressPos = pos;
        note("progress pos " + std::to_string(pos));
    }
    int progressMax() const override { return progressMaxValue; }
    void setActionText(const std::u16string& text) override
    {
        actionText = text;
        note("action " + toUtf8(text));
    }
    void setLabel6Colour(Colour colour) override { label6Colour = colour; }
    void setLineLabels(int start, int end) override { lineLabels = {start, end}; }
    void showErrorCount(int count) override
    {
        const std::string digits = std::to_string(count);
        errorCaption.assign(digits.begin(), digits.end());
        errorsVisible = true;
        note("errors " + digits);
    }
    std::u16string errorCountCaption() const override { return errorCaption; }
    void setTimerEnabled(bool enabled) override
    {
        timerEnabled = enabled;
        if (!enabled)
            ++timerStops;
        note(enabled ? "timer on" : "timer off");
    }
    void processMessages() override
    {
        note("messages");
        if (onProcessMessages)
            onProcessMessages();
    }
    void showNotice(const std::u16string& text) override
    {
        notices.push_back(text);
        note("notice " + toUtf8(text));
    }
    void offerClose() override
    {
        closeOffered = true;
        note("close offered");
    }
    // Runs the call at once, on this thread; or, told that the window closes
    // while it waits, cancels it and reports that.
    ServerWait waitForServer(std::function<void()> call, std::function<void()> cancel) override
    {
        note("wait for the server");
        if (!windowClosesWhileWaiting) {
            call();
            return ServerWait::Answered;
        }
        cancel();
        try {
            call();
        } catch (...) {
            // what a cancelled call throws reaches nobody
        }
        return ServerWait::WindowClosed;
    }

    // WorkflowView
    bool askQuestion(const std::u16string& text) override
    {
        questions.push_back(text);
        note("question " + toUtf8(text));
        if (answers.empty())
            return false;
        const bool yes = answers.front();
        answers.pop_front();
        return yes;
    }
    void setLabel9Text(const std::u16string& text) override
    {
        label9Text = text;
        note("label9 " + toUtf8(text));
    }
    void showPasswordField() override
    {
        passwordFieldShown = true;
        note("password field");
    }
    std::optional<SecretU16> typedPassword() const override
    {
        if (!typed)
            return std::nullopt;
        return SecretU16(*typed);
    }
    void disableRunButtons() override
    {
        runButtonsDisabled = true;
        note("buttons off");
    }
    void closeWindow() override
    {
        windowClosed = true;
        note("close window");
    }

    // What the run shows.
    int progressMaxValue = 100;
    int progressPos = 0;
    std::u16string actionText;
    Colour label6Colour = kBlack;
    std::pair<int, int> lineLabels{0, 0};
    std::u16string errorCaption = u"0";
    bool errorsVisible = false;
    bool timerEnabled = true;
    int timerStops = 0;
    std::vector<std::u16string> notices;
    bool closeOffered = false;
    // Runs inside every processMessages, as a tick that came due would.
    std::function<void()> onProcessMessages;
    bool windowClosesWhileWaiting = false;

    // What the press of "Выполнить" shows and asks.
    std::vector<std::u16string> questions;
    std::deque<bool> answers;
    std::u16string label9Text;
    bool passwordFieldShown = false;
    std::optional<std::u16string> typed; // the text in the password field
    bool runButtonsDisabled = false;
    bool windowClosed = false;

    std::vector<std::string> events;

private:
    void note(std::string event) { events.push_back(std::move(event)); }
};

// A query that records every text it executes and fails those it is told to.
class FakeQuery : public BatchQuery {
public:
    void close() override { active = false; }
    void setSql(const std::string& ansiText) override { sql = ansiText; }
    void execute() override
    {
        executed.push_back(sql);
        if (failWhen && failWhen(sql))
            throw std::runtime_error("refused by the server");
    }
    void cancel() override { ++cancels; }
    bool isActive() const override { return active; }

    std::string sql;
    int cancels = 0;
    std::vector<std::string> executed;
    std::function<bool(const std::string&)> failWhen;
    bool active = false;
};

} // namespace fondrest::testing
