#pragma once

#include "script_engine.h"

#include <filesystem>

// TODO(settings): replace with defaultSettingsPath() from settings_file.h once
// that header is in place.
inline std::filesystem::path defaultSettingsPath()
{
    return "/c/zorak/zorak.dll";
}

// What the window takes from outside. The program always uses the defaults;
// tests shorten the pauses and the timer interval.
struct FormConfig {
    fondrest::Pauses pauses;
    int timerIntervalMs = 2000;
    std::filesystem::path settingsPath = defaultSettingsPath();
};
