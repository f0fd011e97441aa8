// The PostgreSQL engine of the snapshot database, private to its module,
// in two files: postgres.cpp has the connection and its bounded round
// trips, the tables' check and the reading; postgres_batch.cpp the store's
// batches, one question for which of a batch's keys are stored and COPY of
// the new rows.
#pragma once

#include <arpa/inet.h>
#include <libpq-fe.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "cli/store/database.h"
#include "cli/store/pg_util.h"
#include "cli/store/schema.h"

namespace qodds::pg {

// Records asked about and added together.
constexpr std::size_t kBatch = 1000;

// Integers of a binary result, in network order.
inline std::uint32_t Be32(const char* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return ntohl(v);
}

inline std::int64_t Be64(const char* p) {
    std::uint64_t v = 0;
    for (int k = 0; k < 8; ++k) v = v << 8 | static_cast<unsigned char>(p[k]);
    return std::int64_t(v);
}

// An array literal of texts that hold no quote or backslash (dates, times,
// keys), or of numbers.
template <class T>
std::string ArrayOf(const std::vector<T>& values) {
    std::string s = "{";
    for (const T& v : values) {
        if (s.size() > 1) s += ',';
        if constexpr (std::is_same_v<T, std::string>)
            s += '"' + v + '"';
        else
            s += std::to_string(v);
    }
    return s + "}";
}

// A record waiting in the batch, with what its rows are made of.
struct Pending {
    odds::RaceRecord record;
    Source source;
    db::RaceRow race;
    db::SnapshotRow snapshot;
    long long raceId = 0;
    std::string key;  // the snapshot's key, its race's id first
    Added added = Added::New;
};

class PostgresDb final : public SnapshotDb {
public:
    PostgresDb(const std::string& target, DbMode mode, const DbSettings& settings);
    ~PostgresDb() override { Close(); }
    const std::string& Shown() const override { return shown_; }
    void Add(const odds::RaceRecord& record, const Source& source) override;
    void Commit() override;
    void ForEach(const RaceSelection& selection, const SnapshotVisitor& visit,
                 const DbReport& report) override;

private:
    void Connect(const std::string& target);
    void Close();
    [[noreturn]] void Fail(const std::string& doing, const char* why);
    void Expect(const Result& r, ExecStatusType wanted, const std::string& doing);

    // Waits for the socket, up to the time a server has to answer.
    void Wait(short events);
    void Flush();

    // The next result of what was sent, null after the last.
    PGresult* Next();

    // The first result of what was sent; the rest are read and let go.
    Result Answer(int sent, const std::string& doing);
    Result Query(const std::string& sql, const std::string& doing, int n = 0,
                 const char* const* values = nullptr, int format = 0);
    // A query's rows; anything but rows fails the run with doing.
    Result Rows(const std::string& sql, const std::string& doing, int n = 0,
                const char* const* values = nullptr, int format = 0);
    void Command(const std::string& sql, const std::string& doing = {});
    std::string Value(const std::string& sql, const std::string& doing = "reading the tables");
    void Copy(const std::string& table, const std::string& columns, const std::string& data,
              const std::string& doing);

    // The write lock, waited for while another run holds it.
    void Lock();

    // How many of our tables the database has, and whether the version
    // table is among them. Read from the catalogue itself, as this
    // transaction's statement sees it now.
    int OurTables(bool& meta);

    // Ours, of this version; or none of our tables, which a write run makes.
    // A database may hold other programs' tables beside ours.
    void CheckOrCreate(DbMode mode);

    // n identity values of a table, drawn for rows about to be stored.
    std::vector<long long> Ids(const char* table, const char* column, std::size_t n);

    // The batch's races: ids of those stored, new ones added.
    void Races();
    void FlushBatch();
    void AddSnapshots(const std::vector<std::size_t>& fresh);

    std::string shown_;
    DbSettings settings_;
    PGconn* conn_ = nullptr;
    bool inTransaction_ = false;
    bool lost_ = false;
    int answerSeconds_ = 30;
    std::vector<Pending> batch_;
    db::RaceCache<long long> races_;
};

}  // namespace qodds::pg
