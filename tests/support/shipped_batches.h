#pragma once

#include "codepage.h"
#include "engine/fake_view.h"
#include "payload.h"
#include "script_engine.h"

#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace fondrest::testing {

// The batch texts of the shipped update in the order the engine sends them,
// as the server decodes them (UTF-8).
inline std::vector<std::string> shippedBatches()
{
    FakeView view;
    FakeQuery query;
    ScriptEngine engine(view, query, Pauses{0, 0, 0, 0}, [](int) {});
    engine.loadScripts(fromUtf8(payload::mainScriptUtf8()), fromUtf8(payload::continuationUtf8()));
    const auto log = std::filesystem::temp_directory_path() / ("fondrest-reference-" + std::to_string(::getpid()));
    engine.LogFile.create(log);
    for (int tick = 0; tick < 60 && view.timerEnabled; ++tick)
        engine.Timer1Timer();
    std::filesystem::remove(log);
    std::vector<std::string> out;
    for (const std::string& ansi : query.executed)
        out.push_back(toUtf8(fromAnsi(ansi)));
    return out;
}

} // namespace fondrest::testing
