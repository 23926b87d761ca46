/*
 * In-memory replacements for the engine's window and its database query. The view's setters
 * overwrite, so a test sees the last value shown, while notices and executed texts pile up in call
 * order. Both fakes have a hook, onProcessMessages and failWhen, through which a test can step
 * into the middle of a run or make chosen batches fail.
 */
#pragma once

#include "script_engine.h"

#include <functional>
#include <string>
#include <vector>

namespace fondrest::testing {

// A window that records what the engine shows.
class FakeView : public RunView {
public:
    void setProgressMax(int max) override { progressMaxValue = max; }
    void setProgressPos(int pos) override { progressPos = pos; }
    int progressMax() const override { return progressMaxValue; }
    void setActionText(const std::u16string& text) override { actionText = text; }
    void setLabel6Colour(Colour colour) override { label6Colour = colour; }
    void setLineLabels(int start, int end) override { lineLabels = {start, end}; }
    void showErrorCount(int count) override
    {
        // Digits are ASCII, so copying each char into a char16_t keeps the value: 12 becomes
        // u"12".
        const std::string digits = std::to_string(count);
        errorCaption.assign(digits.begin(), digits.end());
        errorsVisible = true;
    }
    std::u16string errorCountCaption() const override { return errorCaption; }
    void setTimerEnabled(bool enabled) override { timerEnabled = enabled; }
    void processMessages() override
    {
        ++messagePumps;
        // Calling an empty std::function throws, so the hook is tested first.
        if (onProcessMessages)
            onProcessMessages();
    }
    void showNotice(const std::u16string& text) override { notices.push_back(text); }
    void offerClose() override { closeOffered = true; }

    int progressMaxValue = 100;
    int progressPos = 0;
    std::u16string actionText;
    Colour label6Colour = kBlack;
    std::pair<int, int> lineLabels{0, 0};
    std::u16string errorCaption = u"0";
    bool errorsVisible = false;
    // Starts as true so that a test can see the engine switch it off.
    bool timerEnabled = true;
    int messagePumps = 0;
    std::vector<std::u16string> notices;
    bool closeOffered = false;
    std::function<void()> onProcessMessages;
};

// A query that records every text it executes and fails those it is told to.
class FakeQuery : public BatchQuery {
public:
    void close() override { active = false; }
    void setSql(const std::string& ansiText) override { sql = ansiText; }
    void execute() override
    {
        // Recorded before the failure check, so a refused batch is in the list too. A throw also
        // skips the change to active below.
        executed.push_back(sql);
        if (failWhen && failWhen(sql))
            throw std::runtime_error("refused by the server");
        if (leaveActive)
            active = true;
    }
    bool isActive() const override { return active; }

    std::string sql;
    std::vector<std::string> executed;
    std::function<bool(const std::string&)> failWhen;
    bool active = false;
    bool leaveActive = false;
};

} // namespace fondrest::testing
