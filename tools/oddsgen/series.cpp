// The days' and the series' plans: each race's field, strengths and
// scratchings, and the times its snapshots were announced.
#include <algorithm>
#include <cmath>

#include "tools/oddsgen/oddsgen.h"

namespace oddsgen {
namespace {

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
    const int first = 9 * 60 + 50 + (course % 3) * 5;
    if (raceNo <= 4) return first + 30 * (raceNo - 1);
    return first + 90 + 55 + 35 * (raceNo - 5);
}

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
        race.announced = Hhmm(PostTime(options.course, r) - 2 - rng.Below(28));

        const int runners = DrawFieldSize(rng);
        // How far apart the horses are differs from race to race.
        const double spread = 0.9 + 0.5 * rng.Uniform();
        for (int h = 0; h < runners; ++h) race.strengths.push_back(Exp(spread * rng.Normal()));
        race.scratched.assign(std::size_t(runners), false);
        const double u = rng.Uniform();
        const int scratches = u < 0.70 ? 0 : u < 0.92 ? 1 : 2;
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

std::vector<Race> PlanDay(const DayOptions& options) {
    std::vector<Race> races = PlanRaceDay(options);
    if (options.kindFlag != kForecastFlag) return races;
    // Forecasts are made in one sitting the afternoon before, of the same
    // fields: only how the horses are rated differs a little from the day.
    std::uint64_t mixed = SplitMix(options.seed);
    mixed = SplitMix(mixed ^ std::uint64_t(options.course));
    mixed = SplitMix(mixed ^ std::uint64_t(DateNumber(options.date)));
    mixed = SplitMix(mixed ^ std::uint64_t(kForecastFlag));
    Rng rng(mixed);
    const int start = 16 * 60 + rng.Below(120);
    for (Race& race : races) {
        race.kindFlag = kForecastFlag;
        race.created = DayBefore(options.date);
        race.announced = Hhmm(start + (race.raceNo - 1));
        for (double& s : race.strengths) s *= Exp(0.15 * rng.Normal());
    }
    return races;
}

int SeriesMainRace(int races) { return std::min(races, 11); }

int SeriesTurn(int snapshots) { return snapshots / 2; }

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
        int race = -1, backed = -1, dropped = -1, turn = 0;
    };
    std::vector<Event> events;
    const auto event = [&](int race, int turn, bool scratching) {
        if (race < 0 || race >= int(base.size())) return;
        const Race& r = base[std::size_t(race)];
        std::vector<int> order;
        for (int h = 0; h < int(r.strengths.size()); ++h)
            if (!r.scratched[std::size_t(h)]) order.push_back(h);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return r.strengths[std::size_t(a)] < r.strengths[std::size_t(b)];
        });
        Event e{race, -1, -1, turn};
        if (!order.empty()) e.backed = order[0];
        if (order.size() > 2 && scratching) e.dropped = order[1];
        events.push_back(e);
    };
    event(SeriesMainRace(int(base.size())) - 1, SeriesTurn(series.snapshots), true);
    if (series.live) {
        event(2, series.snapshots / 4, false);
        event(6, series.snapshots * 3 / 4, true);
    }

    // Each horse drifts its own way through the morning, with a little
    // noise on top.
    std::vector<std::vector<double>> walk, trend;
    for (const Race& r : base) {
        walk.emplace_back(r.strengths.size(), 0.0);
        trend.emplace_back();
        for (std::size_t h = 0; h < r.strengths.size(); ++h)
            trend.back().push_back(0.02 * rng.Normal());
    }
    std::vector<std::vector<Race>> out;
    const int start = series.from / 100 * 60 + series.from % 100;
    for (int k = 0; k < series.snapshots; ++k) {
        std::vector<Race> snapshot = base;
        for (std::size_t r = 0; r < snapshot.size(); ++r) {
            Race& race = snapshot[r];
            race.announced = Hhmm(start + k * series.every);
            for (std::size_t h = 0; h < race.strengths.size(); ++h) {
                if (k > 0) walk[r][h] += trend[r][h] + 0.02 * rng.Normal();
                double w = walk[r][h];
                // Money for the outsider: its strength grows two and a
                // half times.
                for (const Event& e : events)
                    if (int(r) == e.race && int(h) == e.backed && k >= e.turn && e.turn > 0)
                        w += 0.9;
                race.strengths[h] *= Exp(w);
            }
            for (const Event& e : events)
                if (int(r) == e.race && e.dropped >= 0 && k >= e.turn && e.turn > 0)
                    race.scratched[std::size_t(e.dropped)] = true;
        }
        out.push_back(std::move(snapshot));
    }
    return out;
}

}  // namespace oddsgen
