/*
 * Plans a day's races from a seed and turns them into fixed-size odds records. PlanDay draws
 * fields, strengths and scratchings; PlanSeries takes that day and lets the strengths drift from
 * snapshot to snapshot; WriteDay passes each race to BuildRecord, which makes win chances of the
 * strengths and odds of the chances. The random numbers come from seeded streams read in a fixed
 * order, so an added, dropped or moved draw changes the bytes that follow from a seed. ParseArgs
 * and Usage handle the command line that supplies the options.
 */
#include "tools/oddsgen/oddsgen.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "odds/course_table.h"
#include "winplat/base/codec.h"

namespace oddsgen {

// The top 53 bits, as many as a double holds exactly, scaled into 0 up to but not including 1.
double Rng::Uniform() { return double(Next() >> 11) * 0x1.0p-53; }

// Draws from 0 to n - 1 with equal chances; n must be positive. A bare remainder would favour
// small values, so draws at or above the largest multiple of n are thrown away. For n = 10 that
// drops the top six of the 64-bit values. One call may therefore use more than one draw.
int Rng::Below(int n) {
    const std::uint64_t range = std::uint64_t(n);
    const std::uint64_t limit = UINT64_MAX - UINT64_MAX % range;
    std::uint64_t x;
    do x = Next();
    while (x >= limit);
    return int(x % range);
}

// The sum of twelve uniform draws has mean 6 and variance 12 / 12 = 1, so taking off 6 gives
// nearly a standard normal value, held between -6 and 6. It takes exactly twelve draws and no
// library function.
double Rng::Normal() {
    double sum = 0.0;
    for (int i = 0; i < 12; ++i) sum += Uniform();
    return sum - 6.0;
}

// Used in place of std::exp, whose last digits may differ between math libraries and could change
// the odds a seed gives. For x = 1, k is 1 and r is 0.307; the series gives 1.359, and doubling it
// gives 2.718.
double Exp(double x) {
    constexpr double kLn2 = 0.69314718055994530942;
    // e^x = 2^k e^r with |r| <= ln 2 / 2, where the series converges fast.
    const int k = int(std::floor(x / kLn2 + 0.5));
    const double r = x - k * kLn2;
    double term = 1.0;
    double sum = 1.0;
    // term holds r^i / i!. With |r| below 0.35, the twentieth term is far under the precision of a
    // double.
    for (int i = 1; i <= 20; ++i) {
        term *= r / i;
        sum += term;
    }
    return std::ldexp(sum, k);
}

namespace {

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// m indexes the table, so it must be 1 to 12 here.
int DaysInMonth(int y, int m) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

}  // namespace

// The month is tested before DaysInMonth uses it as an index. Four-digit years keep DateNumber at
// the eight digits its field holds.
bool IsValidDate(const Date& d) {
    return d.year >= 1000 && d.year <= 9999 && d.month >= 1 && d.month <= 12 && d.day >= 1 &&
           d.day <= DaysInMonth(d.year, d.month);
}

// 1 March 2024 gives 29 February, and 1 January gives 31 December of the year before.
Date DayBefore(const Date& d) {
    if (d.day > 1) return {d.year, d.month, d.day - 1};
    if (d.month > 1) return {d.year, d.month - 1, DaysInMonth(d.year, d.month - 1)};
    return {d.year - 1, 12, 31};
}

// 9 March 2024 becomes 20240309, so the numbers sort as the dates do.
long DateNumber(const Date& d) { return d.year * 10000L + d.month * 100L + d.day; }

// Spreads the field over the brackets in horse order, with the larger brackets at the end; 0 for a
// horse outside the field. Up to eight runners have a bracket each.
int BracketOf(int runners, int horse) {
    if (horse < 1 || horse > runners) return 0;
    if (runners <= odds::kBrackets) return horse;
    const int base = runners / odds::kBrackets;
    const int extra = runners % odds::kBrackets;
    // Brackets 1 .. 8 - extra hold `base` horses, the rest one more.
    const int small = odds::kBrackets - extra;
    // With 18 runners base is 2, extra 2 and small 6: horses 1 to 12 fill brackets 1 to 6 in
    // pairs. Horse 16 goes on to 6 + (16 - 12 - 1) / 3 + 1 = 8.
    if (horse <= small * base) return (horse - 1) / base + 1;
    return small + (horse - small * base - 1) / (base + 1) + 1;
}

namespace {

// Goes through a buffer because snprintf ends its text with a null, which would spoil the byte
// after the field. The value must fit: just the first width characters are copied.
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
    // One more than the largest number of this width: for four digits, 10000.
    long limit = 1;
    for (int i = 0; i < width; ++i) limit *= 10;
    // The small allowance keeps an exact quotient such as 0.8 / 0.2 from
    // being cut a tenth short by the rounding of the division.
    const double tenths = chance > 0.0 ? payout * 10.0 / chance + 1e-9 : HUGE_VAL;
    // Written as "not less than" so that the infinity of a zero chance is capped too.
    if (!(tenths < double(limit))) {
        PutMarker(rec, offset, width, '*');
        return;
    }
    long n = long(std::floor(tenths));
    // A chance of 0.9 at a payout of 0.8 gives 8.9 tenths, cut to 8 and raised to 10, which is
    // odds of 1.0.
    if (n < 10) n = 10;
    PutNum(rec, offset, width, n);
}

}  // namespace

// Fills the fixed fields first, then the win, quinella and bracket tables from one set of win
// chances. In the tables '/' marks a place the field doesn't reach, '-' one lost to a scratching,
// and '*' odds too long for their width.
odds::RaceRecord BuildRecord(const Race& race) {
    namespace f = odds::field;
    // A record has room for 18 horses; a scratch list shorter than the field
    // leaves the rest running.
    const int runners = std::min(int(race.strengths.size()), odds::kHorses);
    // h counts from 1, the list from 0.
    auto scratched = [&](int h) {
        return std::size_t(h - 1) < race.scratched.size() && race.scratched[std::size_t(h - 1)];
    };

    odds::RaceRecord rec;
    // Bytes that no field below covers stay the digit 0.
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
    // Scratched horses still count as entries; their number goes into a field of its own.
    PutNum(rec, f::kEntries, 2, runners);
    PutNum(rec, f::kScratched, 2, scratchedCount);
    PutNum(rec, f::kCreated, 8, DateNumber(race.created));
    rec.bytes[f::kTerminator] = '\r';
    rec.bytes[f::kTerminator + 1] = '\n';

    // Win chances over the horses still running; 0 for the others.
    double total = 0.0;
    // Shares are taken over the running horses, so a scratching raises the others: strengths 2, 1
    // and 1 give 0.5, 0.25 and 0.25, and without the third horse 0.67 and 0.33.
    for (int h = 1; h <= runners; ++h)
        if (!scratched(h)) total += race.strengths[std::size_t(h - 1)];
    // Indexed by horse number; place 0 is unused.
    double p[odds::kHorses + 1] = {};
    // With no strength left in the race the chances stay 0 instead of dividing by zero.
    for (int h = 1; h <= runners; ++h)
        if (!scratched(h) && total > 0.0) p[h] = race.strengths[std::size_t(h - 1)] / total;
    auto running = [&](int h) { return h <= runners && !scratched(h); };
    // The chance that i and j fill the first two places in either order: one wins, then the other
    // is best of the rest. For 0.5 and 0.25 it is 0.25 + 0.167 = 0.417. A horse with chance 1
    // leaves no rest, so its term is skipped rather than divided by zero.
    auto pairChance = [&](int i, int j) {
        double c = 0.0;
        if (p[i] < 1.0) c += p[i] * p[j] / (1.0 - p[i]);
        if (p[j] < 1.0) c += p[j] * p[i] / (1.0 - p[j]);
        return c;
    };

    // Runs over all 18 places rather than the runners, so that unused ones get their marker.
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
            // i is smaller than j, so testing j covers both.
            if (j > runners)
                PutMarker(rec, at, odds::kQuinellaWidth, '/');
            else if (!running(i) || !running(j))
                PutMarker(rec, at, odds::kQuinellaWidth, '-');
            else
                PutOdds(rec, at, odds::kQuinellaWidth, kPairPayout, pairChance(i, j));
        }
    }

    // A bracket pair wins with any of its horse pairs, so their chances are added up. a may equal
    // b: with nine runners, 8-8 is the pair of horses 8 and 9, while 1-1 has one horse and no
    // pair.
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
                    // One running pair is enough for odds; the '-' is left for bracket pairs whose
                    // horse pairs have all lost a horse.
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

namespace {

// The SplitMix64 step: it scatters nearby inputs, so seeds 1 and 2 start unrelated streams.
// Unsigned overflow wraps by definition and is part of the method.
std::uint64_t SplitMix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// Larger fields are the common case; eight-horse races are rare.
int DrawFieldSize(Rng& rng) {
    static constexpr int kWeights[] = {1, 2, 3, 4, 5, 6, 7, 8, 10, 12, 14};  // 8 .. 18
    int total = 0;
    for (int w : kWeights) total += w;
    int x = rng.Below(total);
    int size = 8;
    // The weights add up to 72. x = 0 gives 8 horses, 1 and 2 give 9, and 58 to 71 give 18. As x
    // is below the total, the loop breaks before the weights run out.
    for (int w : kWeights) {
        if (x < w) break;
        x -= w;
        ++size;
    }
    return size;
}

// Post time in minutes after midnight: half-hourly in the morning, a lunch
// break after race 4, then every 35 minutes. Courses start a few minutes
// apart so that races of a day never share a time.
int PostTime(int course, int raceNo) {
    // For course 0 the first race is at 9:50 and the fourth at 11:20; the fifth follows 55 minutes
    // later at 12:15, and the twelfth is at 16:20.
    const int first = 9 * 60 + 50 + (course % 3) * 5;
    if (raceNo <= 4) return first + 30 * (raceNo - 1);
    return first + 90 + 55 + 35 * (raceNo - 5);
}

// 590 minutes give 950, which a field of four digits shows as 0950.
int Hhmm(int minutes) { return minutes / 60 * 100 + minutes % 60; }

}  // namespace

namespace {

// The day's races as the advance odds of the day show them: the field of
// each (its horses, their strengths, the scratchings) and the time each
// snapshot was announced.
std::vector<Race> PlanRaceDay(const DayOptions& options) {
    // The course and date go into the seed so that one seed gives every
    // course and day its own odds; the kind flag of the day's odds is mixed
    // in as it always was, so that a seed keeps the bytes it gave.
    std::uint64_t mixed = SplitMix(options.seed);
    // Mixed again after each part, so that course and date don't simply combine into one value
    // that another course and date could also give.
    mixed = SplitMix(mixed ^ std::uint64_t(options.course));
    mixed = SplitMix(mixed ^ std::uint64_t(DateNumber(options.date)));
    mixed = SplitMix(mixed ^ std::uint64_t(kAdvanceFlag));
    Rng rng(mixed);
    // Drawn and left unused: the day's later draws stay where they were.
    (void)rng.Below(120);

    std::vector<Race> races;
    for (int r = 1; r <= options.races; ++r) {
        Race race;
        race.course = options.course;
        race.meeting = options.meeting;
        race.day = options.day;
        race.raceNo = r;
        race.raceDate = options.date;
        race.kindFlag = kAdvanceFlag;
        race.created = options.date;
        // Two to 29 minutes before post time: a race at 9:50 is announced between 9:21 and 9:48.
        race.announced = Hhmm(PostTime(options.course, r) - 2 - rng.Below(28));

        const int runners = DrawFieldSize(rng);
        // How far apart the horses are differs from race to race.
        const double spread = 0.9 + 0.5 * rng.Uniform();
        // Exp makes the strengths positive, whatever is drawn. Just their ratios matter, as
        // BuildRecord divides by the sum.
        for (int h = 0; h < runners; ++h) race.strengths.push_back(Exp(spread * rng.Normal()));
        race.scratched.assign(std::size_t(runners), false);
        const double u = rng.Uniform();
        // No scratching in 70 races of 100, one in 22 and two in 8.
        const int scratches = u < 0.70 ? 0 : u < 0.92 ? 1 : 2;
        // s moves on only when a new horse is struck; drawing the same one again costs another
        // draw. With at least eight runners there are enough to find.
        for (int s = 0; s < scratches;) {
            const int h = rng.Below(runners);
            if (race.scratched[std::size_t(h)]) continue;
            race.scratched[std::size_t(h)] = true;
            ++s;
        }
        races.push_back(std::move(race));
    }
    return races;
}

}  // namespace

// An advance day is returned as planned. A forecast starts from that same plan, so fields and
// scratchings agree between the two kinds for one seed.
std::vector<Race> PlanDay(const DayOptions& options) {
    std::vector<Race> races = PlanRaceDay(options);
    if (options.kindFlag != kForecastFlag) return races;
    // Forecasts are made in one sitting the afternoon before, of the same
    // fields: only how the horses are rated differs a little from the day.
    std::uint64_t mixed = SplitMix(options.seed);
    mixed = SplitMix(mixed ^ std::uint64_t(options.course));
    mixed = SplitMix(mixed ^ std::uint64_t(DateNumber(options.date)));
    mixed = SplitMix(mixed ^ std::uint64_t(kForecastFlag));
    // A second stream, so that the forecast's draws leave those of the day as they are.
    Rng rng(mixed);
    // From 16:00 to 17:59, with the races announced a minute apart; race 12 comes at 18:10 at the
    // latest.
    const int start = 16 * 60 + rng.Below(120);
    for (Race& race : races) {
        race.kindFlag = kForecastFlag;
        race.created = DayBefore(options.date);
        race.announced = Hhmm(start + (race.raceNo - 1));
        // A factor near 1, typically within 15 percent either way.
        for (double& s : race.strengths) s *= Exp(0.15 * rng.Normal());
    }
    return races;
}

// A race number counted from 1: race 11, or the last race of a shorter day.
int SeriesMainRace(int races) { return std::min(races, 11); }

// The index, from 0, of the snapshot at which the main race changes: 12 of 24.
int SeriesTurn(int snapshots) { return snapshots / 2; }

// Every snapshot starts as a copy of the same base day and is then changed by the drift and events
// up to its time. The first one differs from the base only in its announced times.
std::vector<std::vector<Race>> PlanSeries(const DayOptions& day, const SeriesOptions& series) {
    const std::vector<Race> base = PlanDay(day);
    // Its own stream, so that the day's first snapshot keeps the strengths
    // of the plain day file.
    std::uint64_t mixed = SplitMix(SplitMix(day.seed) ^ 0x5E51E5ull);
    mixed = SplitMix(mixed ^ std::uint64_t(day.course));
    Rng rng(SplitMix(mixed ^ std::uint64_t(DateNumber(day.date))));

    // The main race's two events: its outsider (the weakest runner) is
    // backed, the next weakest scratched; a live day has the same in races
    // 3 and 7 at other times, race 3 without the scratching.
    struct Event {
        // Indexes from 0; -1 stands for no horse.
        int race = -1, backed = -1, dropped = -1, turn = 0;
    };
    std::vector<Event> events;
    const auto event = [&](int race, int turn, bool scratching) {
        // A short day may lack the race, in which case there is no event.
        if (race < 0 || race >= int(base.size())) return;
        const Race& r = base[std::size_t(race)];
        std::vector<int> order;
        for (int h = 0; h < int(r.strengths.size()); ++h)
            if (!r.scratched[std::size_t(h)]) order.push_back(h);
        // Weakest first. The stable sort keeps equal strengths in horse order, so the choice
        // doesn't depend on the library's sort.
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return r.strengths[std::size_t(a)] < r.strengths[std::size_t(b)];
        });
        Event e{race, -1, -1, turn};
        if (!order.empty()) e.backed = order[0];
        // More than two must be running, so that at least two remain after the scratching.
        if (order.size() > 2 && scratching) e.dropped = order[1];
        events.push_back(e);
    };
    event(SeriesMainRace(int(base.size())) - 1, SeriesTurn(series.snapshots), true);
    if (series.live) {
        // Races 3 and 7. With 24 snapshots they change at indexes 6 and 18, either side of the
        // main race at 12. With fewer than four, the first of these turns is 0 and that event
        // stays off.
        event(2, series.snapshots / 4, false);
        event(6, series.snapshots * 3 / 4, true);
    }

    // Each horse drifts its own way through the morning, with a little
    // noise on top.
    std::vector<std::vector<double>> walk, trend;
    for (const Race& r : base) {
        // walk adds up a horse's changes so far, starting from none; trend is the steady part of
        // each step.
        walk.emplace_back(r.strengths.size(), 0.0);
        trend.emplace_back();
        for (std::size_t h = 0; h < r.strengths.size(); ++h)
            trend.back().push_back(0.02 * rng.Normal());
    }
    std::vector<std::vector<Race>> out;
    const int start = series.from / 100 * 60 + series.from % 100;
    for (int k = 0; k < series.snapshots; ++k) {
        // A fresh copy each time: walk already holds the whole change since the start, so applying
        // it to the previous snapshot would count it twice.
        std::vector<Race> snapshot = base;
        for (std::size_t r = 0; r < snapshot.size(); ++r) {
            Race& race = snapshot[r];
            race.announced = Hhmm(start + k * series.every);
            for (std::size_t h = 0; h < race.strengths.size(); ++h) {
                // Nothing is added at k = 0, and Exp(0) is exactly 1, so the first strengths stay
                // as they were. Scratched horses draw as well, which keeps the stream in step
                // whatever the events do.
                if (k > 0) walk[r][h] += trend[r][h] + 0.02 * rng.Normal();
                // A copy, so that the backing is added once per snapshot and doesn't pile up in
                // walk.
                double w = walk[r][h];
                // Money for the outsider: its strength grows two and a
                // half times.
                for (const Event& e : events)
                    if (int(r) == e.race && int(h) == e.backed && k >= e.turn && e.turn > 0)
                        w += 0.9;
                race.strengths[h] *= Exp(w);
            }
            // The test holds from the turn onwards, so the horse stays out in all later snapshots.
            // Its strength remains, but BuildRecord leaves it out of the total.
            for (const Event& e : events)
                if (int(r) == e.race && e.dropped >= 0 && k >= e.turn && e.turn > 0)
                    race.scratched[std::size_t(e.dropped)] = true;
        }
        out.push_back(std::move(snapshot));
    }
    return out;
}

// Replaces the first mark: day-{time}.odds at 830 becomes day-0830.odds. A pattern without the
// mark comes back unchanged.
std::string SnapshotFileName(std::string_view pattern, int hhmm) {
    char time[8];
    std::snprintf(time, sizeof time, "%04d", hhmm);
    std::string name(pattern);
    const std::size_t at = name.find(kTimeMark);
    if (at != std::string::npos) name.replace(at, kTimeMark.size(), time);
    return name;
}

// Course 5 on 9 March 2024 at 905 gives c5-20240309-0905.odds. With zero-filled dates and times,
// the names of one course sort by time.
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
        // damagedRecord counts from 1, so 0 matches none. The two terminator bytes are swapped
        // rather than removed, which keeps the length and leaves the later records in their
        // places.
        if (int(k) + 1 == damagedRecord) {
            rec.bytes[odds::field::kTerminator] = '\n';
            rec.bytes[odds::field::kTerminator + 1] = '\r';
        }
        out.append(reinterpret_cast<const char*>(rec.bytes), sizeof rec.bytes);
    }
    return out;
}

namespace {

// from_chars reports where it stopped, and anything left over is a failure, as is a number outside
// T's range.
template <typename T>
bool ParseNumber(std::string_view text, T& value) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end && !text.empty();
}

}  // namespace

// Works in two stages: the loop checks each value by itself, and the tests after it check what was
// left out and which options go together. Help and version end it early; an error is returned
// through fail, which empties the options.
ParseResult ParseArgs(const std::vector<std::string_view>& args) {
    ParseResult result;
    Options o;
    bool haveCourse = false, haveDate = false, haveMeeting = false, haveDay = false,
         haveSeed = false, haveKind = false;
    auto fail = [&](std::string why) {
        result.options.reset();
        result.error = std::move(why);
        return result;
    };
    static constexpr std::string_view kValued[] = {
        "--course", "--date",  "--meeting", "--day",       "--seed", "--damage", "--output",
        "-o",       "--every", "--from",    "--snapshots", "--live", "--results"};
    // Read after the loop, as seconds with --live and as minutes otherwise.
    std::optional<std::string_view> every;

    for (std::size_t k = 0; k < args.size(); ++k) {
        std::string_view opt = args[k];
        std::optional<std::string_view> inlineValue;
        if (const std::size_t eq = opt.find('='); opt.substr(0, 2) == "--" && eq != opt.npos) {
            inlineValue = opt.substr(eq + 1);
            opt = opt.substr(0, eq);
        }
        if (opt == "--help" || opt == "-h") {
            result.help = true;
            return result;
        }
        if (opt == "--version") {
            result.version = true;
            return result;
        }
        if (opt == "--forecast" || opt == "--advance") {
            if (inlineValue) return fail(std::string(opt) + ": takes no value");
            // Giving the same kind twice is refused as well.
            if (haveKind) return fail("give only one of --forecast and --advance");
            o.day.kindFlag = opt == "--forecast" ? kForecastFlag : kAdvanceFlag;
            haveKind = true;
            continue;
        }
        if (std::find(std::begin(kValued), std::end(kValued), opt) == std::end(kValued))
            return fail(std::string(opt) + ": unknown option");
        // An option that ends the line has no next argument to take.
        if (!inlineValue && k + 1 >= args.size()) return fail(std::string(opt) + ": needs a value");
        const std::string_view val = inlineValue ? *inlineValue : args[++k];
        if (opt == "--course") {
            if (!ParseNumber(val, o.day.course) || o.day.course < 0 || o.day.course > 9)
                return fail("--course: must be a code from 0 to 9");
            haveCourse = true;
        } else if (opt == "--date") {
            int n = 0;
            if (val.size() != 8 || !ParseNumber(val, n)) return fail("--date: must be YYYYMMDD");
            o.day.date = {n / 10000, n / 100 % 100, n % 100};
            // The digits alone don't make a date: 20230229 has the right form and is refused here.
            if (!IsValidDate(o.day.date)) return fail("--date: not a day of the calendar");
            haveDate = true;
        } else if (opt == "--meeting") {
            if (!ParseNumber(val, o.day.meeting) || o.day.meeting < 1 || o.day.meeting > 99)
                return fail("--meeting: must be 1 to 99");
            haveMeeting = true;
        } else if (opt == "--day") {
            if (!ParseNumber(val, o.day.day) || o.day.day < 1 || o.day.day > 99)
                return fail("--day: must be 1 to 99");
            haveDay = true;
        } else if (opt == "--seed") {
            if (!ParseNumber(val, o.day.seed)) return fail("--seed: must be a whole number");
            haveSeed = true;
        } else if (opt == "--damage") {
            if (!ParseNumber(val, o.damagedRecord) || o.damagedRecord < 1 ||
                o.damagedRecord > o.day.races)
                return fail("--damage: must name a record from 1 to 12");
        } else if (opt == "--snapshots") {
            if (!ParseNumber(val, o.series.snapshots) || o.series.snapshots < 2 ||
                o.series.snapshots > 96)
                return fail("--snapshots: must be 2 to 96");
        } else if (opt == "--every") {
            every = val;  // minutes, or with --live seconds
        } else if (opt == "--live") {
            if (val.empty()) return fail("--live: the folder's name is empty");
            o.liveDir = std::string(val);
        } else if (opt == "--from") {
            if (val.size() != 4 || !ParseNumber(val, o.series.from) || o.series.from / 100 > 23 ||
                o.series.from % 100 > 59)
                return fail("--from: must be a time HHMM");
        } else if (opt == "--results") {
            if (val.empty()) return fail("--results: the file name is empty");
            o.results = std::string(val);
        } else {
            // Reached by --output and -o, the names in kValued without a branch above.
            if (val.empty()) return fail(std::string(opt) + ": the file name is empty");
            o.output = std::string(val);
        }
    }
    if (!haveCourse) return fail("--course is required");
    if (!haveDate) return fail("--date is required");
    if (!haveMeeting) return fail("--meeting is required");
    if (!haveDay) return fail("--day is required");
    if (!haveSeed) return fail("--seed is required");
    if (!o.liveDir.empty()) {
        if (!o.output.empty()) return fail("--live: writes into its folder; give no --output");
        if (o.day.kindFlag == kForecastFlag)
            return fail("--live: snapshots are of advance odds; forecasts are made once");
        if (o.damagedRecord != 0) return fail("--damage: only for a single day file");
        if (every) {
            const std::string text(*every);
            char* end = nullptr;
            o.liveSeconds = std::strtod(text.c_str(), &end);
            // NaN fails the first comparison and infinity the last, so neither reaches the pace of
            // the live series.
            if (text.empty() || *end != '\0' || !(o.liveSeconds >= 0.01) || o.liveSeconds > 3600)
                return fail("--every: must be 0.01 to 3600 seconds with --live");
        }
        o.series.live = true;
        // Five minutes of the clock between two snapshots.
        o.series.every = 5;
        // 0 means that --snapshots wasn't given; the default has to be set before the last time is
        // worked out from it.
        if (o.series.snapshots == 0) o.series.snapshots = 24;
        const int last = o.series.from / 100 * 60 + o.series.from % 100 +
                         (o.series.snapshots - 1) * o.series.every;
        if (last >= 24 * 60) return fail("--snapshots: the snapshots run past midnight");
        result.options = std::move(o);
        return result;
    }
    // Checked even when no series was asked for, so a bad --every doesn't pass unnoticed.
    if (every &&
        (!ParseNumber(*every, o.series.every) || o.series.every < 1 || o.series.every > 60))
        return fail("--every: must be 1 to 60 minutes");
    if (o.output.empty()) return fail("--output is required");
    if (o.series.snapshots > 0) {
        if (o.day.kindFlag == kForecastFlag)
            return fail("--snapshots: snapshots are of advance odds; forecasts are made once");
        if (o.damagedRecord != 0) return fail("--damage: only for a single day file");
        if (o.output.find(kTimeMark) == std::string::npos)
            return fail("--snapshots: the output needs {time} in its name");
        const int last = o.series.from / 100 * 60 + o.series.from % 100 +
                         (o.series.snapshots - 1) * o.series.every;
        // Times are written as HHMM of one day, so the last snapshot must come before 24:00.
        if (last >= 24 * 60) return fail("--snapshots: the snapshots run past midnight");
    }
    result.options = std::move(o);
    return result;
}

std::string Usage(std::string_view program) {
    std::string u = "usage: ";
    u += program;
    u += " --course C --date YYYYMMDD --meeting M --day D --seed S\n"
         "       [--forecast | --advance] [--damage K] --output FILE\n"
         "       [--snapshots N [--every MIN] [--from HHMM]] --output 'NAME-{time}.odds'\n"
         "       [--snapshots N] [--from HHMM] --live DIR [--every SECONDS]\n"
         "\n"
         "Writes the 12 races of a meeting day at a course as odds data records.\n"
         "  --course C         course code, 0 to 9:";
    // The courses by the viewer's own table, five to a line.
    for (int c = 0; c < odds::kCourseCount; ++c) {
        // The break comes before the first course of a line, so the list starts below its option,
        // indented like the text around it.
        u += c % 5 == 0 ? "\n                     " : "  ";
        u += std::to_string(c) + " " + winplat::Cp932ToUtf8(odds::CourseTable[c]);
    }
    u += "\n"
         "  --date YYYYMMDD    race date\n"
         "  --meeting M        meeting number, 1 to 99\n"
         "  --day D            day of the meeting, 1 to 99\n"
         "  --seed S           seed; the same arguments always give the same bytes\n"
         "  --forecast         forecast odds of the day's fields, made the day before\n"
         "  --advance          advance odds on the day (the default)\n"
         "  --damage K         give record K (1 to 12) a bad terminator\n"
         "  --output FILE, -o  where to write\n"
         "  --snapshots N      N snapshots (2 to 96) of the day's advance odds, one file\n"
         "                     each, {time} in the name standing for the HHMM of each\n"
         "  --every MIN        minutes between two snapshots (default 15)\n"
         "  --from HHMM        the time of the first snapshot (default 0830)\n"
         "  --live DIR         the series as a race day brings it: into DIR, a snapshot\n"
         "                     every --every SECONDS (default 60), five minutes of the\n"
         "                     clock apart, 24 unless --snapshots; each written in\n"
         "                     pieces as .NAME.part and renamed into place; backings in\n"
         "                     races 3, 7 and 11, scratchings in races 7 and 11\n"
         "  --results FILE     also the day's results, drawn from the final odds, as the\n"
         "                     CSV that quillora-odds results imports\n"
         "  --help, -h         this help\n"
         "  --version          the version\n";
    return u;
}

}  // namespace oddsgen
