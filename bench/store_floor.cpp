// The floor of the store row: the same rows that `quillora-odds store` makes
// of the FILEs, inserted into a new SQLite file of the same tables as a
// plain program would: read() of each file, prepared statements, one
// transaction, no look-up of what is stored already.
//
// quillora-store-floor [--append] DB FILE...
//
// With --append the rows go into a database of those tables that exists
// already (the floor of storing one new file into a season's database).
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <string>

#include "bench/floor_args.h"
#include "bench/sqlite_floor.h"
#include "cli/store/schema.h"

using namespace floor_db;

int main(int argc, char** argv) {
    floor_db::program = "quillora-store-floor";
    const bool append = floorbench::TakeAppend(argc, argv);
    if (argc < 3) return 2;
    if (!append) ::unlink(argv[1]);
    if (sqlite3_open(argv[1], &db) != SQLITE_OK) Die("open");
    if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) Die("begin");
    if (!append) {
        for (const std::string& sql : qodds::db::SchemaStatements(qodds::db::Dialect::Sqlite))
            if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
                Die("schema");
        const std::string pragmas =
            "PRAGMA application_id = " + std::to_string(qodds::db::kSqliteApplicationId) +
            "; PRAGMA user_version = " + std::to_string(qodds::db::kSchemaVersion);
        if (sqlite3_exec(db, pragmas.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
            Die("pragma");
    }
    {
        Inserts in;
        unsigned char r[odds::kRecordSize];
        for (int a = 2; a < argc; ++a) {
            const int fd = ::open(argv[a], O_RDONLY);
            if (fd < 0) return 1;
            for (int n = 1; ::read(fd, r, sizeof r) == ssize_t(sizeof r); ++n)
                in.Record(r, argv[a], n);
            ::close(fd);
        }
        if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) Die("commit");
    }
    sqlite3_close(db);
    return 0;
}
