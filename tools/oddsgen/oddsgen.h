// The core of the odds file generator: a meeting day planned from a seed, and
// each race turned into a record of the viewer's odds data files.
#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "odds/record.h"

namespace oddsgen {

// The engine's output is fixed by the language standard, unlike the standard
// distributions, so every draw is made here from its raw 64-bit numbers and
// with nothing but exact or correctly rounded arithmetic: a seed gives the
// same file whatever library the generator is built with.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : engine_(seed) {}

    std::uint64_t Next() { return engine_(); }
    // Uniform on [0, 1) in steps of 2^-53.
    double Uniform();
    // Uniform on 0 .. n - 1, n > 0, without the bias of a plain modulo.
    int Below(int n);
    // Mean 0, standard deviation 1: the sum of twelve uniforms less six,
    // which stays within six deviations, enough for a field of horses.
    double Normal();

private:
    std::mt19937_64 engine_;
};

// e^x from a series, for the same reason as Rng: no library exp whose last
// bit may differ between systems.
double Exp(double x);

struct Date {
    int year = 0;
    int month = 0;
    int day = 0;
};
bool IsValidDate(const Date& d);
Date DayBefore(const Date& d);
long DateNumber(const Date& d);  // YYYYMMDD

inline constexpr char kForecastFlag = '0';
inline constexpr char kAdvanceFlag = '1';

inline constexpr double kWinPayout = 0.80;
inline constexpr double kPairPayout = 0.775;

// The bracket (1 to 8) of a horse in a field of `runners` horses (1 to 18):
// one horse per bracket up to eight, and beyond that the extra horses go to
// the highest brackets first, so 9 runners put two in bracket 8, 16 put two
// everywhere and 18 put three in brackets 7 and 8. 0 for a horse outside the
// field.
int BracketOf(int runners, int horse);

// One race as planned: everything its record holds, the odds still as
// strengths. The field size is strengths.size().
struct Race {
    int course = 0;
    int meeting = 1;
    int day = 1;
    int raceNo = 1;
    Date raceDate;
    char kindFlag = kAdvanceFlag;
    int announced = 0;  // HHMM
    Date created;
    std::vector<double> strengths;  // by horse number - 1, each >= 0
    std::vector<bool> scratched;    // same size as strengths
};

// Win odds are the payout over the win chance, a horse's share of the
// strength of the horses still running. Pair chances follow Harville: the
// chance that i wins and j comes second plus the reverse. All odds are cut
// down to tenths and never shown below 1.0; a value too long for its field
// becomes "*", a scratched horse "-", and a horse or pair that cannot exist
// "/".
odds::RaceRecord BuildRecord(const Race& race);

struct DayOptions {
    int course = 0;
    Date date;
    int meeting = 1;
    int day = 1;
    std::uint64_t seed = 0;
    char kindFlag = kAdvanceFlag;
    int races = 12;
};

std::vector<Race> PlanDay(const DayOptions& options);

// The records of the races back to back. damagedRecord (1-based, 0 for none)
// gets LF CR in place of CR LF, which readers must refuse.
std::string WriteDay(const std::vector<Race>& races, int damagedRecord = 0);

// Snapshots of one day's races through the morning: the same horses and
// markers in every snapshot, announced `every` minutes apart from `from`
// (HHMM). Strengths drift a little from one snapshot to the next; in the
// day's main race (race 11, or the last) one outsider is backed sharply
// halfway through, and another horse is scratched from then on, so that the
// series always holds a sharp fall and a scratching. Odds stay those of the
// strengths at the payout rates in every snapshot.
struct SeriesOptions {
    int snapshots = 0;  // 0: a single day file, no series
    int every = 15;
    int from = 830;
    // A live day (--live) holds more: an outsider backed in races 3 and 7
    // too, a quarter and three quarters of the way through, and a horse of
    // race 7 scratched at its backing.
    bool live = false;
};

// The main race of a day and the snapshot from which its two events hold.
int SeriesMainRace(int races);
int SeriesTurn(int snapshots);

// The day's races as each snapshot holds them, snapshot by snapshot.
std::vector<std::vector<Race>> PlanSeries(const DayOptions& day, const SeriesOptions& series);

// The name of a snapshot's file: the pattern with "{time}" replaced by HHMM.
inline constexpr std::string_view kTimeMark = "{time}";
std::string SnapshotFileName(std::string_view pattern, int hhmm);

struct Options {
    DayOptions day;
    SeriesOptions series;
    int damagedRecord = 0;
    std::string output;
    // --live DIR: the series written into DIR as it would arrive, a
    // snapshot every liveSeconds, each in pieces under a name downloaders
    // use for a file not yet whole and then renamed into place.
    std::string liveDir;
    double liveSeconds = 60;
    std::string results;  // --results: where the day's results go; empty for none
};

// The name of a live snapshot's file: c{course}-{YYYYMMDD}-{HHMM}.odds.
std::string LiveFileName(const DayOptions& day, int hhmm);

struct ParseResult {
    std::optional<Options> options;  // empty when the arguments are refused
    std::string error;               // why, when refused
    bool help = false;               // --help was asked for
    bool version = false;            // --version was asked for
};

// args excludes the program name.
ParseResult ParseArgs(const std::vector<std::string_view>& args);
std::string Usage(std::string_view program);

}  // namespace oddsgen
