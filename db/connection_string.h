#pragma once

#include "encryption.h"
#include "secret.h"
#include "server_name.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fondrest::db {

// The SQL Server ODBC drivers the layer can use.
enum class DriverKind {
    MsOdbc18,       // "ODBC Driver 18 for SQL Server"
    MsOdbc17,       // "ODBC Driver 17 for SQL Server"
    NativeClient11, // "SQL Server Native Client 11.0"
    SqlServer,      // "SQL Server", the driver every Windows has
    FreeTds,        // "FreeTDS"
};

// The systems whose choice of drivers differs.
enum class Platform { Windows, Posix };

// The system this program is built for.
Platform thisPlatform();

// The drivers looked for on the platform, in order of preference.
std::vector<DriverKind> driverPreference(Platform platform);

// The registered driver name of each kind ("ODBC Driver 18 for SQL Server"...).
std::u16string driverName(DriverKind kind);

// The platform's preferred kind among the installed driver names (as
// SQLDrivers lists them), or nothing when none of its drivers is installed.
std::optional<DriverKind> chooseDriver(const std::vector<std::u16string>& installedDrivers,
                                       Platform platform = thisPlatform());

// What the connection string carries besides the driver and the server. The
// values come from the settings file, which is outside input.
struct LoginValues {
    std::u16string database; // empty: the login's default database
    std::u16string userName;
    SecretU16 password;
};

// The standard braced form of an attribute value: "{" + value with every "}"
// doubled + "}". Nothing when the value holds a NUL, which no connection
// string can carry.
std::optional<std::u16string> bracedValue(std::u16string_view value);

// The DSN-less connection string for the driver. Every value that comes from
// outside is placed so that the driver reads back exactly that value and can
// find no further attribute in it, and the driver manager finds nothing of
// its own in it; the finished string is read back with models of both to
// make sure (connection_string_readers.h). A value that cannot be placed so
// makes this throw db::Error, naming the attribute but never quoting the
// value. An empty login name together with an empty password logs in as
// "sa". The encryption keys come before every value from outside.
std::u16string buildConnectionString(DriverKind driver, const ServerAddress& server, const LoginValues& login,
                                     Encryption encryption);

} // namespace fondrest::db
