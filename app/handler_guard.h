#pragma once

#include "message_boxes.h"

#include <QString>

#include <exception>
#include <functional>
#include <utility>

namespace fondrest::app {

// What the error box says for an error that carries no message of its own.
inline const QString kUnknownError = QStringLiteral("Неизвестная ошибка");

// Runs one handler of the window. An error that escapes it ends the handler
// at that point and is reported (by default in the error box); nothing is
// undone, so the window stays as the handler left it and a running timer
// keeps running.
template <class Handler>
void runGuarded(Handler&& handler, const std::function<void(const QString&)>& report = showErrorBox)
{
    QString message;
    try {
        std::forward<Handler>(handler)();
        return;
    } catch (const std::exception& e) {
        message = QString::fromUtf8(e.what());
    } catch (...) {
        message = kUnknownError;
    }
    try {
        report(message);
    } catch (...) {
        // Reporting failed as well (out of memory, say): there is no one left
        // to tell, and the event loop must not see the error.
    }
}

} // namespace fondrest::app
