// Builds the data template: runs the schema and seed scripts into a fresh database file.
// Usage: jvr_make_template <output file> <script.sql>...
// The query indexes (dao/QueryIndexes.h) follow the scripts.
#include "dao/QueryIndexes.h"

#include <sqlite3.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <output> <script.sql>...\n", argv[0]);
        return 2;
    }
    // Write beside the target and move into place, so a failed build leaves no half template.
    const std::string output = argv[1];
    const std::string partial = output + ".partial";
    std::remove(partial.c_str());
    sqlite3 *db = nullptr;
    if (sqlite3_open(partial.c_str(), &db) != SQLITE_OK) {
        std::fprintf(stderr, "cannot create %s\n", partial.c_str());
        return 1;
    }
    int status = 0;
    for (int i = 2; i < argc && status == 0; ++i) {
        std::ifstream in(argv[i]);
        if (!in) {
            std::fprintf(stderr, "cannot read %s\n", argv[i]);
            status = 1;
            break;
        }
        std::stringstream text;
        text << in.rdbuf();
        char *message = nullptr;
        if (sqlite3_exec(db, text.str().c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
            std::fprintf(stderr, "%s: %s\n", argv[i], message ? message : "error");
            sqlite3_free(message);
            status = 1;
        }
    }
    for (const dao::QueryIndex &index : dao::kQueryIndexes) {
        if (status == 0 && sqlite3_exec(db, index.sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "%s: %s\n", index.sql, sqlite3_errmsg(db));
            status = 1;
        }
    }
    if (status == 0 && sqlite3_exec(db, "VACUUM", nullptr, nullptr, nullptr) != SQLITE_OK)
        status = 1;
    sqlite3_close(db);
    if (status == 0 && std::rename(partial.c_str(), output.c_str()) != 0)
        status = 1;
    if (status != 0)
        std::remove(partial.c_str());
    return status;
}
