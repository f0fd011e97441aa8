// What the PostgreSQL engines share of libpq: the target as messages show
// it, libpq's messages on one line, results freed by their owner, and the
// blocking connection of the watch's and the results' tables, which take
// one statement at a time (the snapshot store's own connection waits on its
// socket instead).
#pragma once

#include <libpq-fe.h>

#include <string>
#include <vector>

namespace qodds::pg {

// Seconds to wait for a server that does not answer, unless the URL or
// PGCONNECT_TIMEOUT says otherwise.
inline constexpr const char* kConnectTimeout = "10";

// The database as messages show it, without a secret.
std::string ShownTarget(const std::string& target);

// libpq's message as one line, no control character left as it is.
std::string Trim(const char* text);

// A connection to `target`, its messages in UTF-8, under the name
// `application` unless the target names one; with TCP keepalives where
// asked, which find a lost server while a run waits for it. Throws DbError
// with `shown` when it cannot connect.
PGconn* Connect(const std::string& target, const std::string& shown, const char* application,
                bool keepalives = false);

class Result {
public:
    explicit Result(PGresult* r = nullptr) : r_(r) {}
    Result(Result&& o) noexcept : r_(o.r_) { o.r_ = nullptr; }
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
    ~Result() { PQclear(r_); }
    PGresult* get() const { return r_; }
    ExecStatusType status() const { return PQresultStatus(r_); }

private:
    PGresult* r_;
};

// How a session found tables of its own.
enum class Tables { Missing, Made, There };

// A blocking connection with one transaction at a time, rolled back when
// it is closed unfinished.
class Session {
public:
    Session(const std::string& target, std::string shown, const char* application);
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session() { Close(); }

protected:
    void Close();
    [[noreturn]] void Fail(const std::string& doing, const char* why) const;
    void Expect(const Result& r, ExecStatusType wanted, const std::string& doing) const;
    void Command(const char* sql);
    // The first column of the first row; empty for none.
    std::string Value(const char* sql);
    // Whether the current schema holds the table.
    bool HasTable(const char* table);
    // The tables whose version table is `meta`: there, or made by
    // `statements` when `make` is set. One session at a time makes them,
    // holding the transaction's advisory lock `lock`.
    Tables MakeUnlessThere(const char* meta, long long lock,
                           const std::vector<std::string>& statements, bool make);
    // schema_version of the version table `meta`; empty for none.
    std::string SchemaVersion(const char* meta);

    std::string shown_;
    PGconn* conn_ = nullptr;
    bool inTransaction_ = false;
};

}  // namespace qodds::pg
