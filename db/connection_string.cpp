// Connection strings for the three drivers.
//
// The driver manager (unixODBC) and the Microsoft drivers read a braced value
// up to the first "}" that is not doubled, and read "}}" as one "}". The
// FreeTDS driver of this platform (1.3) reads a braced value up to the first
// "};" and keeps every "}" as it stands, so for it a doubled "}" would reach
// the server doubled, and a value holding "};" would end early and let the
// rest be read as further attributes. For FreeTDS a value is therefore
// braced only when it holds no "}" at all (both readers then agree); a value
// with a "}" is written unbraced, which both read up to the next ";", and
// only when it holds no ";", does not start with "{" and is plain ASCII (the
// driver manager narrows wide text by dropping the high byte, so "л",
// U+043B, would turn into ";" for it). Any other value is refused.
#include "connection_string.h"

#include "error.h"

namespace fondrest::db {

namespace {

struct DriverEntry {
    DriverKind kind;
    const char16_t* name;
};

constexpr DriverEntry kDrivers[] = {
    {DriverKind::MsOdbc18, u"ODBC Driver 18 for SQL Server"},
    {DriverKind::MsOdbc17, u"ODBC Driver 17 for SQL Server"},
    {DriverKind::FreeTds, u"FreeTDS"},
};

std::optional<std::u16string> freeTdsValue(std::u16string_view value)
{
    if (value.find(u'}') == std::u16string_view::npos)
        return bracedValue(value);
    if (value.front() == u'{')
        return std::nullopt;
    for (char16_t c : value) {
        if (c < 0x20 || c > 0x7E || c == u';')
            return std::nullopt;
    }
    return std::u16string(value);
}

void append(std::u16string& out, DriverKind driver, std::u16string_view keyword, std::u16string_view value,
            const char* what)
{
    const auto placed = driver == DriverKind::FreeTds ? freeTdsValue(value) : bracedValue(value);
    if (!placed)
        throw Error(std::string("cannot connect: the ") + what
                    + " holds a character that cannot be passed to the SQL Server driver");
    out.append(keyword);
    out += u'=';
    out += *placed;
    out += u';';
}

std::u16string toU16(int number)
{
    const std::string digits = std::to_string(number);
    return std::u16string(digits.begin(), digits.end());
}

} // namespace

std::u16string driverName(DriverKind kind)
{
    for (const auto& entry : kDrivers) {
        if (entry.kind == kind)
            return entry.name;
    }
    return {};
}

std::optional<DriverKind> chooseDriver(const std::vector<std::u16string>& installedDrivers)
{
    for (const auto& entry : kDrivers) {
        for (const auto& installed : installedDrivers) {
            if (installed == entry.name)
                return entry.kind;
        }
    }
    return std::nullopt;
}

std::optional<std::u16string> bracedValue(std::u16string_view value)
{
    std::u16string out;
    out.reserve(value.size() + 2);
    out += u'{';
    for (char16_t c : value) {
        if (c == u'\0')
            return std::nullopt;
        out += c;
        if (c == u'}')
            out += u'}';
    }
    out += u'}';
    return out;
}

std::u16string buildConnectionString(DriverKind driver, const ServerAddress& server, const LoginValues& login)
{
    std::u16string out = u"DRIVER={" + driverName(driver) + u"};";

    if (driver == DriverKind::FreeTds) {
        if (server.port != 0) {
            append(out, driver, u"SERVER", server.host, "server name");
            out += u"PORT=" + toU16(server.port) + u";";
        } else {
            append(out, driver, u"SERVER", server.host + u"\\" + server.instance, "server name");
        }
    } else {
        std::u16string target = server.host;
        if (server.port != 0)
            target = u"tcp:" + server.host + u"," + toU16(server.port);
        else
            target += u"\\" + server.instance;
        append(out, driver, u"SERVER", target, "server name");
    }

    if (!login.database.empty())
        append(out, driver, u"DATABASE", login.database, "database name");

    const bool defaultLogin = login.userName.empty() && login.password.empty();
    append(out, driver, u"UID", defaultLogin ? std::u16string(u"sa") : login.userName, "user name");
    append(out, driver, u"PWD", login.password, "password");

    switch (driver) {
    case DriverKind::FreeTds:
        // An explicit protocol version: with "auto" a failed connect is
        // retried with an old login that can hang far past the login
        // timeout. An explicit client character set: otherwise the driver
        // follows the process locale, which the window's toolkit changes.
        out += u"TDS_Version=7.4;ClientCharset=CP1251;";
        break;
    case DriverKind::MsOdbc18:
        // Version 18 demands encryption with a trusted certificate by
        // default, which an office server rarely has; encrypt when the
        // server asks for it, as version 17 and FreeTDS do.
        out += u"Encrypt=Optional;";
        break;
    case DriverKind::MsOdbc17:
        break;
    }
    return out;
}

} // namespace fondrest::db
