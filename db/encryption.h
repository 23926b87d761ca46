// How a connection asks for encryption. The first attempt requires the
// whole session to be encrypted, which every server with a certificate
// grants; only when it fails before the server has answered the login (as
// against a server that cannot encrypt, or with a driver that checks a
// certificate it was told to take as it is) does a second attempt leave
// encryption to the server. Each driver's keywords for the two attempts are
// in connection_string.cpp.
#pragma once

#include "odbc_support.h"

#include <vector>

namespace fondrest::db {

enum class Encryption {
    // The login and everything after it encrypted, or no connection.
    Required,
    // The login encrypted when the server can encrypt, the rest when it
    // insists; everything in the clear with a server that cannot encrypt.
    AsServerAllows,
};

// Whether a failed attempt that required encryption may have met a server
// that cannot encrypt: it failed before the server refused the login or the
// database, and not for the login timeout.
bool mayLackEncryption(const std::vector<odbc::DiagRecord>& failure);

} // namespace fondrest::db
