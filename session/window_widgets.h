#pragma once

#include "line_buffer.h"
#include "secret.h"

#include <optional>
#include <string>

namespace fondrest {

// The installer window's controls and boxes as a toolkit shows them. Each
// call only shows what it is told: every rule about when to call it lives in
// the installer (installer.h). Labels size themselves to their new text.
class WindowWidgets {
public:
    virtual ~WindowWidgets() = default;

    // ProgressBar1 at `position` of `maximum`; the position is within 0 to
    // the maximum, the maximum at least 1.
    virtual void setProgress(int position, int maximum) = 0;
    virtual void setActionText(const std::u16string& text) = 0; // Label3
    virtual void setLabel6Colour(Colour colour) = 0;
    virtual void setLineLabels(int start, int end) = 0; // LN1lb, LN2lb
    // LabelerrorCount shows the count; it and Label13 become visible.
    virtual void showErrorCount(int count) = 0;
    // LabelerrorCount's caption as the window shows it.
    virtual std::u16string errorCountCaption() const = 0;
    virtual void setLabel9Text(const std::u16string& text) = 0;
    // Label11 and the password field Edit4 become visible for good.
    virtual void showPasswordField() = 0;
    // What the user has typed into Edit4 while it was shown; nothing when the
    // field is hidden or untouched.
    virtual std::optional<SecretU16> typedPassword() const = 0;
    // Button1 and Button4 are disabled.
    virtual void disableRunButtons() = 0;
    // Button4 reads "Закрыть" and is enabled.
    virtual void offerClose() = 0;
    // Asks the toolkit to close the window. The toolkit then tells the
    // installer (Installer::windowClosed), at once or once control is back
    // in its event loop.
    virtual void closeWindow() = 0;

    // Modal boxes; each returns once it is answered.
    // A question box: caption "Внимание!", question icon, Yes and No with No
    // the default. True only for Yes; a box that cannot be shown is a No.
    virtual bool askQuestion(const std::u16string& text) = 0;
    // A notice: the text, no icon, one OK, the application title as caption.
    virtual void showNotice(const std::u16string& text) = 0;
    // The error box: stop icon, one OK, the application title as caption;
    // the text is already shaped to fit the screen (errorBoxText).
    virtual void showErrorBox(const std::u16string& text) = 0;
};

} // namespace fondrest
