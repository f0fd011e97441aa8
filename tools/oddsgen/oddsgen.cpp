// The generator's core and its writing: the random numbers, the calendar,
// a race's record built from its plan, and a day's records as a file.
#include "tools/oddsgen/oddsgen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace oddsgen {

double Rng::Uniform() { return double(Next() >> 11) * 0x1.0p-53; }

int Rng::Below(int n) {
    const std::uint64_t range = std::uint64_t(n);
    const std::uint64_t limit = UINT64_MAX - UINT64_MAX % range;
    std::uint64_t x;
    do x = Next();
    while (x >= limit);
    return int(x % range);
}

double Rng::Normal() {
    double sum = 0.0;
    for (int i = 0; i < 12; ++i) sum += Uniform();
    return sum - 6.0;
}

double Exp(double x) {
    constexpr double kLn2 = 0.69314718055994530942;
    // e^x = 2^k e^r with |r| <= ln 2 / 2, where the series converges fast.
    const int k = int(std::floor(x / kLn2 + 0.5));
    const double r = x - k * kLn2;
    double term = 1.0;
    double sum = 1.0;
    for (int i = 1; i <= 20; ++i) {
        term *= r / i;
        sum += term;
    }
    return std::ldexp(sum, k);
}

namespace {

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

}  // namespace

bool IsValidDate(const Date& d) {
    return d.year >= 1000 && d.year <= 9999 && d.month >= 1 && d.month <= 12 && d.day >= 1 &&
           d.day <= DaysInMonth(d.year, d.month);
}

Date DayBefore(const Date& d) {
    if (d.day > 1) return {d.year, d.month, d.day - 1};
    if (d.month > 1) return {d.year, d.month - 1, DaysInMonth(d.year, d.month - 1)};
    return {d.year - 1, 12, 31};
}

long DateNumber(const Date& d) { return d.year * 10000L + d.month * 100L + d.day; }

int BracketOf(int runners, int horse) {
    if (horse < 1 || horse > runners) return 0;
    if (runners <= odds::kBrackets) return horse;
    const int base = runners / odds::kBrackets;
    const int extra = runners % odds::kBrackets;
    // Brackets 1 .. 8 - extra hold `base` horses, the rest one more.
    const int small = odds::kBrackets - extra;
    if (horse <= small * base) return (horse - 1) / base + 1;
    return small + (horse - small * base - 1) / (base + 1) + 1;
}

namespace {

void PutNum(odds::RaceRecord& rec, std::size_t offset, int width, long value) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*ld", width, value);
    std::memcpy(rec.at(offset), buf, std::size_t(width));
}

void PutMarker(odds::RaceRecord& rec, std::size_t offset, int width, char marker) {
    std::memset(rec.at(offset), marker, std::size_t(width));
}

// Odds of a chance under a payout rate, in tenths, cut down and at least 1.0;
// written zero-filled, or capped when the digits would not fit.
void PutOdds(odds::RaceRecord& rec, std::size_t offset, int width, double payout, double chance) {
    long limit = 1;
    for (int i = 0; i < width; ++i) limit *= 10;
    // The small allowance keeps an exact quotient such as 0.8 / 0.2 from
    // being cut a tenth short by the rounding of the division.
    const double tenths = chance > 0.0 ? payout * 10.0 / chance + 1e-9 : HUGE_VAL;
    if (!(tenths < double(limit))) {
        PutMarker(rec, offset, width, '*');
        return;
    }
    long n = long(std::floor(tenths));
    if (n < 10) n = 10;
    PutNum(rec, offset, width, n);
}

}  // namespace

odds::RaceRecord BuildRecord(const Race& race) {
    namespace f = odds::field;
    // A record has room for 18 horses; a scratch list shorter than the field
    // leaves the rest running.
    const int runners = std::min(int(race.strengths.size()), odds::kHorses);
    auto scratched = [&](int h) {
        return std::size_t(h - 1) < race.scratched.size() && race.scratched[std::size_t(h - 1)];
    };

    odds::RaceRecord rec;
    std::memset(rec.bytes, '0', sizeof rec.bytes);
    PutNum(rec, f::kCourse, 2, race.course);
    // Never read by the viewer; the year is what such files commonly carry here.
    PutNum(rec, 2, 4, race.raceDate.year);
    PutNum(rec, f::kMeeting, 2, race.meeting);
    PutNum(rec, f::kDay, 2, race.day);
    PutNum(rec, f::kRaceNo, 2, race.raceNo);
    PutNum(rec, f::kYear, 4, race.raceDate.year);
    PutNum(rec, f::kMonth, 2, race.raceDate.month);
    PutNum(rec, f::kDayOfMonth, 2, race.raceDate.day);
    rec.bytes[f::kOddsKind] = static_cast<unsigned char>(race.kindFlag);
    PutNum(rec, f::kAnnounced, 4, race.announced);
    int scratchedCount = 0;
    for (int h = 1; h <= runners; ++h) scratchedCount += scratched(h) ? 1 : 0;
    PutNum(rec, f::kEntries, 2, runners);
    PutNum(rec, f::kScratched, 2, scratchedCount);
    PutNum(rec, f::kCreated, 8, DateNumber(race.created));
    rec.bytes[f::kTerminator] = '\r';
    rec.bytes[f::kTerminator + 1] = '\n';

    // Win chances over the horses still running; 0 for the others.
    double total = 0.0;
    for (int h = 1; h <= runners; ++h)
        if (!scratched(h)) total += race.strengths[std::size_t(h - 1)];
    double p[odds::kHorses + 1] = {};
    for (int h = 1; h <= runners; ++h)
        if (!scratched(h) && total > 0.0) p[h] = race.strengths[std::size_t(h - 1)] / total;
    auto running = [&](int h) { return h <= runners && !scratched(h); };
    auto pairChance = [&](int i, int j) {
        double c = 0.0;
        if (p[i] < 1.0) c += p[i] * p[j] / (1.0 - p[i]);
        if (p[j] < 1.0) c += p[j] * p[i] / (1.0 - p[j]);
        return c;
    };

    for (int h = 1; h <= odds::kHorses; ++h) {
        const std::size_t at = odds::WinFieldOffset(h);
        if (h > runners)
            PutMarker(rec, at, odds::kWinWidth, '/');
        else if (!running(h))
            PutMarker(rec, at, odds::kWinWidth, '-');
        else
            PutOdds(rec, at, odds::kWinWidth, kWinPayout, p[h]);
    }

    for (int i = 1; i < odds::kHorses; ++i) {
        for (int j = i + 1; j <= odds::kHorses; ++j) {
            const std::size_t at = odds::QuinellaFieldOffset(i, j);
            if (j > runners)
                PutMarker(rec, at, odds::kQuinellaWidth, '/');
            else if (!running(i) || !running(j))
                PutMarker(rec, at, odds::kQuinellaWidth, '-');
            else
                PutOdds(rec, at, odds::kQuinellaWidth, kPairPayout, pairChance(i, j));
        }
    }

    for (int a = 1; a <= odds::kBrackets; ++a) {
        for (int b = a; b <= odds::kBrackets; ++b) {
            bool anyPair = false;
            bool anyRunning = false;
            double chance = 0.0;
            for (int i = 1; i <= runners; ++i) {
                for (int j = i + 1; j <= runners; ++j) {
                    const int bi = BracketOf(runners, i);
                    const int bj = BracketOf(runners, j);
                    if (!((bi == a && bj == b) || (bi == b && bj == a))) continue;
                    anyPair = true;
                    if (running(i) && running(j)) {
                        anyRunning = true;
                        chance += pairChance(i, j);
                    }
                }
            }
            const std::size_t at = odds::BracketFieldOffset(a, b);
            if (!anyPair)
                PutMarker(rec, at, odds::kBracketWidth, '/');
            else if (!anyRunning)
                PutMarker(rec, at, odds::kBracketWidth, '-');
            else
                PutOdds(rec, at, odds::kBracketWidth, kPairPayout, chance);
        }
    }
    return rec;
}

std::string SnapshotFileName(std::string_view pattern, int hhmm) {
    char time[8];
    std::snprintf(time, sizeof time, "%04d", hhmm);
    std::string name(pattern);
    const std::size_t at = name.find(kTimeMark);
    if (at != std::string::npos) name.replace(at, kTimeMark.size(), time);
    return name;
}

std::string LiveFileName(const DayOptions& day, int hhmm) {
    char name[40];
    std::snprintf(name, sizeof name, "c%d-%08ld-%04d.odds", day.course, DateNumber(day.date), hhmm);
    return name;
}

std::string WriteDay(const std::vector<Race>& races, int damagedRecord) {
    std::string out;
    out.reserve(races.size() * odds::kRecordSize);
    for (std::size_t k = 0; k < races.size(); ++k) {
        odds::RaceRecord rec = BuildRecord(races[k]);
        if (int(k) + 1 == damagedRecord) {
            rec.bytes[odds::field::kTerminator] = '\n';
            rec.bytes[odds::field::kTerminator + 1] = '\r';
        }
        out.append(reinterpret_cast<const char*>(rec.bytes), sizeof rec.bytes);
    }
    return out;
}

}  // namespace oddsgen
