#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

namespace fondrest::qt {

// The caption of every notice and of the error box, made from the running
// program's file name (fondrest::applicationTitle).
QString applicationTitle();

// A question box: caption "Внимание!", question icon, the buttons "Да" and
// "Нет" with "Нет" the default; the keys Д and Н press them. True only for
// "Да"; anything else (Escape, the close box, a box that cannot be shown) is
// a "no". Modal to the whole application.
bool askQuestion(const QString& text);

// A notice: the text, no icon, one OK button, centred on the screen, captioned
// with the application title. Waits until the user presses OK.
void showNotice(const QString& text);

// The error box: stop icon, one OK button, the text as it stands (shaped by
// fondrest::errorBoxText), captioned with the application title.
void showErrorBox(const QString& text);

// Object names of the three boxes, by which tests find and answer them.
inline constexpr const char* kQuestionBoxName = "questionBox";
inline constexpr const char* kNoticeBoxName = "noticeBox";
inline constexpr const char* kErrorBoxName = "errorBox";

} // namespace fondrest::qt
