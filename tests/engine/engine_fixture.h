/*
 * Builds CRLF-joined script texts and gives each engine test a fresh ScriptEngine that talks to an
 * in-memory window and query. The folder is emptied before and removed after a test; the log file
 * in it is not created until the test calls startLog.
 */
#pragma once

#include "codepage.h"
#include "fake_view.h"
#include "file_bytes.h"
#include "script_engine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>

#include <unistd.h>

namespace fondrest::testing {

// Breaks go between lines, never after the last: {GO, ""} gives "GO\r\n", so a text that must end
// in a break needs a final empty string.
inline std::u16string joinLines(std::initializer_list<std::u16string> lines)
{
    std::u16string out;
    bool first = true;
    for (const auto& l : lines) {
        if (!first)
            out += u"\r\n";
        out += l;
        first = false;
    }
    return out;
}

// An engine over fake window and query, with no pauses, and a log in a fresh
// temporary folder.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = std::filesystem::temp_directory_path()
            / ("fondrest-engine-" + std::to_string(::getpid()) + "-"
               + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        logPath = dir / "upgrade.log";
    }
    void TearDown() override
    {
        // Windows removes no file that is still open.
        if (engine.LogFile.isOpen())
            engine.LogFile.close();
        std::filesystem::remove_all(dir);
    }

    void startLog() { engine.LogFile.create(logPath); }

    std::u16string sent(std::size_t i) const { return fromAnsi(query.executed.at(i)); }

    FakeView view;
    FakeQuery query;
    // Declared after view and query, so it is built after the two objects it is handed and
    // destroyed before them.
    ScriptEngine engine{view, query, Pauses{0, 0, 0, 0}, [](int) {}};
    std::filesystem::path dir;
    std::filesystem::path logPath;
};

} // namespace fondrest::testing
