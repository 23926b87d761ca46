#pragma once

#include "database.h"

#include <deque>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace fondrest::testing {

// A connection that keeps the values it is given and connects with the
// outcomes it is told (Connected when they run out). Like the real one, it
// does nothing when asked to connect while connected, and a changed server,
// user name or password closes it. A test breaks it as a server that goes
// away would.
class FakeConnection : public ServerConnection {
public:
    void setServer(const std::string& value) override { change(server, value); }
    void setUserName(const std::string& value) override { change(userName, value); }
    void setPassword(const SecretString& value) override { change(password, value.str()); }
    void setDatabase(const std::string& value) override
    {
        if (refuseDatabase && refuseDatabase(value))
            throw std::runtime_error("the database cannot be opened");
        database = value;
    }
    bool connected() const override { return isConnected; }
    bool broken() const override { return isConnected && isBroken; }
    void close() override
    {
        isConnected = false;
        isBroken = false;
    }
    ConnectOutcome tryConnect() override
    {
        if (isConnected)
            return ConnectOutcome::Connected;
        ++attempts;
        passwordAtConnect = password;
        passwordsTried.push_back(password);
        ConnectOutcome outcome = ConnectOutcome::Connected;
        if (!outcomes.empty()) {
            outcome = outcomes.front();
            outcomes.pop_front();
        }
        isConnected = outcome == ConnectOutcome::Connected;
        return outcome;
    }
    void cancel() override { ++cancels; }

    std::string server = ".";
    std::string database = "velmora";
    std::string userName = "sa";
    std::string password;
    std::optional<std::string> passwordAtConnect;
    std::vector<std::string> passwordsTried; // the password of every connect attempt
    std::function<bool(const std::string&)> refuseDatabase;
    std::deque<ConnectOutcome> outcomes;
    bool isConnected = false;
    bool isBroken = false;
    int attempts = 0;
    int cancels = 0;

private:
    void change(std::string& field, const std::string& value)
    {
        if (field != value)
            close();
        field = value;
    }
};

// The version query: one row whose EditName1 is `version`, or the failures
// it is told.
class FakeVersionQuery : public VersionQuery {
public:
    void open() override
    {
        if (active)
            return;
        ++opens;
        if (openError)
            throw std::runtime_error(*openError);
        active = true;
    }
    std::u16string fieldAsText(std::u16string_view fieldName) const override
    {
        if (!active || fieldName != u"EditName1")
            throw std::runtime_error("sprRashWinVerQ: Field not found");
        return version;
    }
    void cancel() override {}
    void close() override { active = false; }

    std::u16string version = u"Версия 8.234.400";
    std::optional<std::string> openError;
    bool active = false;
    int opens = 0;
};

} // namespace fondrest::testing
