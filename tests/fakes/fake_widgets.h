#pragma once

#include "codepage.h"
#include "window_widgets.h"

#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace fondrest::testing {

// The installer window's controls and boxes without a toolkit: it keeps what
// it is shown and answers the questions with the answers it is given (No
// when they run out). closeWindow runs onClose, which a test points at the
// installer's windowClosed, as a toolkit's close event would.
class FakeWidgets : public WindowWidgets {
public:
    void setProgress(int position, int maximum) override { progress = {position, maximum}; }
    void setActionText(const std::u16string& text) override { actionText = text; }
    void setLabel6Colour(Colour colour) override { label6Colour = colour; }
    void setLineLabels(int start, int end) override { lineLabels = {start, end}; }
    void showErrorCount(int count) override
    {
        const std::string digits = std::to_string(count);
        errorCaption.assign(digits.begin(), digits.end());
        errorsVisible = true;
    }
    std::u16string errorCountCaption() const override { return errorCaption; }
    void setLabel9Text(const std::u16string& text) override { label9Text = text; }
    void showPasswordField() override { passwordFieldShown = true; }
    std::optional<SecretU16> typedPassword() const override { return std::nullopt; }
    void disableRunButtons() override { runButtonsDisabled = true; }
    void offerClose() override { closeOffered = true; }
    void closeWindow() override
    {
        ++closeRequests;
        if (onClose)
            onClose();
    }
    bool askQuestion(const std::u16string& text) override
    {
        questions.push_back(text);
        if (answers.empty())
            return false;
        const bool yes = answers.front();
        answers.pop_front();
        return yes;
    }
    void showNotice(const std::u16string& text) override { notices.push_back(text); }
    void showErrorBox(const std::u16string& text) override
    {
        errorBoxes.push_back(text);
        if (duringErrorBox)
            duringErrorBox();
    }

    std::pair<int, int> progress{0, 100};
    std::u16string actionText;
    Colour label6Colour = kBlack;
    std::pair<int, int> lineLabels{0, 0};
    std::u16string errorCaption = u"0";
    bool errorsVisible = false;
    std::u16string label9Text;
    bool passwordFieldShown = false;
    bool runButtonsDisabled = false;
    bool closeOffered = false;
    int closeRequests = 0;
    std::function<void()> onClose;
    std::deque<bool> answers;
    std::vector<std::u16string> questions;
    std::vector<std::u16string> notices;
    std::vector<std::u16string> errorBoxes;
    // Runs while the error box is open, as events dispatched under it would.
    std::function<void()> duringErrorBox;
};

} // namespace fondrest::testing
