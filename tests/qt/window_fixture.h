#pragma once

#include "box_answerer.h"
#include "fake_view.h"
#include "form1.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace fondrest::testing {

// The window as the program builds it, but with no pauses, a timer that does
// not tick on its own during a test, a settings path that does not exist, and
// a query that records what it is given.
class WindowTest : public ::testing::Test {
protected:
    static InstallerConfig quickConfig()
    {
        InstallerConfig config;
        config.pauses = Pauses{0, 0, 0, 0};
        config.timerInterval = std::chrono::milliseconds(600000);
        config.settingsPath = std::filesystem::temp_directory_path() / "fondrest-qt-tests-no-settings.txt";
        return config;
    }

    void SetUp() override { makeForm(quickConfig()); }

    void TearDown() override
    {
        Form1 = nullptr;
        form.reset();
        QCoreApplication::processEvents();
    }

    void makeForm(InstallerConfig config)
    {
        Form1 = nullptr;
        form = std::make_unique<TForm1>(std::move(config), DatabaseParts{nullptr, nullptr, &query});
        Form1 = form.get();
    }

    // Yes to both backup questions: the window in its ready state.
    void showReady()
    {
        BoxAnswerer answers({QMessageBox::Yes, QMessageBox::Yes});
        ASSERT_TRUE(form->showAtStart());
        ASSERT_EQ(answers.boxes().size(), 2u);
    }

    FakeQuery query;
    std::unique_ptr<TForm1> form;
};

} // namespace fondrest::testing
