// Builds race records field by field for tests: every field starts valid and
// blank-free, and a test sets only the bytes that matter to it.
#pragma once

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "odds/record.h"

namespace testsupport {

class RecordBuilder {
public:
    RecordBuilder() {
        std::memset(rec_.bytes, '0', sizeof rec_.bytes);
        course(4).meeting(1).day(1).race(1).date(1998, 5, 31).kind('1').time(930);
        entries(18).scratched(0).created(19980530);
        for (int h = 1; h <= 18; ++h) win(h, "00100");
        for (int a = 1; a <= 8; ++a)
            for (int b = a; b <= 8; ++b) bracket(a, b, "00100");
        for (int i = 1; i <= 17; ++i)
            for (int j = i + 1; j <= 18; ++j) quinella(i, j, "000100");
        rec_.bytes[odds::field::kTerminator] = '\r';
        rec_.bytes[odds::field::kTerminator + 1] = '\n';
    }

    // Raw bytes at an offset; the text must fit the record.
    RecordBuilder& raw(std::size_t offset, std::string_view text) {
        std::memcpy(rec_.bytes + offset, text.data(), text.size());
        return *this;
    }
    RecordBuilder& num(std::size_t offset, int width, long value) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%0*ld", width, value);
        return raw(offset, std::string_view(buf, std::size_t(width)));
    }

    RecordBuilder& course(int c) { return num(odds::field::kCourse, 2, c); }
    RecordBuilder& meeting(int m) { return num(odds::field::kMeeting, 2, m); }
    RecordBuilder& day(int d) { return num(odds::field::kDay, 2, d); }
    RecordBuilder& race(int r) { return num(odds::field::kRaceNo, 2, r); }
    RecordBuilder& date(int y, int m, int d) {
        num(odds::field::kYear, 4, y);
        num(odds::field::kMonth, 2, m);
        return num(odds::field::kDayOfMonth, 2, d);
    }
    RecordBuilder& kind(char flag) {
        return raw(odds::field::kOddsKind, std::string_view(&flag, 1));
    }
    RecordBuilder& time(int hhmm) { return num(odds::field::kAnnounced, 4, hhmm); }
    RecordBuilder& entries(int n) { return num(odds::field::kEntries, 2, n); }
    RecordBuilder& scratched(int n) { return num(odds::field::kScratched, 2, n); }
    RecordBuilder& created(long yyyymmdd) { return num(odds::field::kCreated, 8, yyyymmdd); }
    RecordBuilder& win(int h, std::string_view f5) { return raw(odds::WinFieldOffset(h), f5); }
    RecordBuilder& bracket(int a, int b, std::string_view f5) {
        return raw(odds::BracketFieldOffset(a, b), f5);
    }
    RecordBuilder& quinella(int i, int j, std::string_view f6) {
        return raw(odds::QuinellaFieldOffset(i, j), f6);
    }
    RecordBuilder& terminator(char a, char b) {
        rec_.bytes[odds::field::kTerminator] = static_cast<unsigned char>(a);
        rec_.bytes[odds::field::kTerminator + 1] = static_cast<unsigned char>(b);
        return *this;
    }

    const odds::RaceRecord& record() const { return rec_; }
    std::string bytes() const {
        return std::string(reinterpret_cast<const char*>(rec_.bytes), sizeof rec_.bytes);
    }

private:
    odds::RaceRecord rec_{};
};

// Writes the concatenated bytes to a file; returns false on failure.
inline bool WriteFile(const std::string& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// A record told apart from others by its id, kept in the bytes no reader
// interprets, and by one odds field so that the whole record differs.
inline RecordBuilder IdRecord(int id) {
    RecordBuilder b;
    b.num(2, 4, id).num(odds::WinFieldOffset(1), 5, id);
    return b;
}

// The bytes of the id records one after another, as a file holds them.
inline std::string IdRecords(std::initializer_list<int> ids) {
    std::string out;
    for (int id : ids) out += IdRecord(id).bytes();
    return out;
}

}  // namespace testsupport
