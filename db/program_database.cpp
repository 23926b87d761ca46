#include "program_database.h"

namespace fondrest::db {

ProgramDatabase::ProgramDatabase()
    : sprRashWinVerQ("sprRashWinVerQ", UniConnection1)
    , TableQ("TableQ", UniConnection1)
{
    UniConnection1.setServer(kServerPreset);
    UniConnection1.setDatabase(kDatabasePreset);
    UniConnection1.setUserName(kUserNamePreset);
    sprRashWinVerQ.setSql(kVersionQuery);
    TableQ.setSql(kVersionQuery);
}

} // namespace fondrest::db
