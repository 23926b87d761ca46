#pragma once

#include "connection.h"
#include "query.h"

namespace fondrest::db {

// The program's database objects as the installer starts with them: the one
// connection, preset to the complex's database on the default instance of
// this computer with the administrator login "sa" and an empty password, and
// its two queries, both laid out with the version query's text.
class ProgramDatabase {
public:
    ProgramDatabase();
    ProgramDatabase(const ProgramDatabase&) = delete;
    ProgramDatabase& operator=(const ProgramDatabase&) = delete;

    // The connection's presets, which the settings file may override.
    static constexpr const char* kServerPreset = ".";
    static constexpr const char* kDatabasePreset = "velmora";
    static constexpr const char* kUserNamePreset = "sa";
    // The version record; each batch replaces TableQ's text.
    static constexpr const char* kVersionQuery = "select * from sprRashWin where metka='ver'";

    // Declared first: the queries refer to it.
    Connection UniConnection1;
    Query sprRashWinVerQ;
    Query TableQ;
};

} // namespace fondrest::db
