#pragma once

#include "script_engine.h"
#include "settings_file.h"

#include <filesystem>

// What the window takes from outside. The program always uses the defaults;
// tests shorten the pauses and the timer interval and name their own
// settings file.
struct FormConfig {
    fondrest::Pauses pauses;
    int timerIntervalMs = 2000;
    std::filesystem::path settingsPath = fondrest::defaultSettingsPath();
};
