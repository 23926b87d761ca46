// Runs queries against a server through the test ODBC client and prints the
// rows, one line each. The demo uses it to show the database before and after
// a run.
//
//   fondrest-query --port N [--user U] [--password P] [--database D] --file F
//
// Every non-empty line of F that does not start with "--" is one query.
#include "odbc_client.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    fondrest::testing::OdbcConnectOptions options;
    std::string file;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        const std::string value = argv[i + 1];
        if (key == "--port")
            options.port = std::atoi(value.c_str());
        else if (key == "--user")
            options.user = value;
        else if (key == "--password")
            options.password = value;
        else if (key == "--database")
            options.database = value;
        else if (key == "--file")
            file = value;
    }
    std::ifstream in(file);
    if (!in) {
        std::cerr << "cannot read " << file << "\n";
        return 2;
    }
    fondrest::testing::OdbcClient client;
    if (!client.connect(options)) {
        std::cerr << "cannot connect\n";
        return 1;
    }
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line.rfind("--", 0) == 0)
            continue;
        const auto result = client.execute(line);
        std::cout << "> " << line << "\n";
        for (const auto& error : result.errors)
            std::cout << "  error " << error.native << ": " << error.text << "\n";
        for (const auto& set : result.resultSets) {
            for (const auto& row : set.rows) {
                std::cout << " ";
                for (std::size_t c = 0; c < row.size(); ++c)
                    std::cout << " " << set.columns[c] << "=" << (row[c] ? "'" + *row[c] + "'" : std::string("NULL"));
                std::cout << "\n";
            }
            if (set.rows.empty())
                std::cout << "  (no rows)\n";
        }
    }
    return 0;
}
