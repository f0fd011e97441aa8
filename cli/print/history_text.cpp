#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "cli/l10n/l10n.h"
#include "cli/model/history.h"
#include "cli/model/races.h"
#include "cli/print/history.h"
#include "cli/print/history_writers.h"
#include "cli/print/stream_out.h"
#include "odds/colours.h"
#include "winplat/base/codec.h"

namespace qodds {
namespace {

// The heading of a snapshot's column: its time, or what stands for none.
std::string SnapshotHeading(const Snapshot& s) {
    if (s.fields.oddsKind == OddsKind::Forecast) return "予想";
    if (s.fields.announced) return ClockText(*s.fields.announced);
    return s.fields.announcedRaw;
}

bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

constexpr std::size_t kColumn = 8;  // a snapshot: 7 for the text, 1 for the mark
// Snapshots side by side: as many as the width takes beside the horse or
// pair (6) and the change from the first (11), ten in 100 columns.
constexpr std::size_t kMostPerBlock = 32;  // the bits of a mask
std::size_t PerBlock(int width) {
    const int fit = (width - 6 - 11) / int(kColumn);
    return std::size_t(std::clamp(fit, 1, int(kMostPerBlock)));
}

// Lines are laid out in CP932, a column a byte, in place at the end of the
// output. The few that hold more than ASCII (titles, the times of forecasts,
// scratchings) are made UTF-8 when done.
class Lines {
public:
    explicit Lines(Out& out) : out_(out), w_(out.buf()) {}

    // Room for a line of at most bound bytes, its line feed included; Done
    // takes its end.
    char* Begin(std::size_t bound) {
        begin_ = w_.Room(bound);
        return begin_;
    }
    // Ends the line at end, its blanks at the end cut off, with a line feed;
    // an empty line is dropped when dropEmpty is set.
    void Done(char* end, bool cp932, bool dropEmpty = false) {
        // Most lines end in many blanks: eight at a time.
        while (end - begin_ >= 8 && std::memcmp(end - 8, "        ", 8) == 0) end -= 8;
        while (end > begin_ && end[-1] == ' ') --end;
        if (end == begin_ && dropEmpty) return;
        *end++ = '\n';
        if (!cp932) {
            w_.Advance(end);
            return;
        }
        const std::string line(begin_, end);
        Put(line);
    }
    // A text of CP932 as it stands.
    void Put(std::string_view cp932) {
        w_.Close();
        out_.buf() += winplat::Cp932ToUtf8(cp932);
    }
    // Writes out what is done once it makes a piece.
    void Boundary() {
        if (w_.size() < Out::kPiece) return;
        w_.Close();
        out_.Boundary();
    }

private:
    Out& out_;
    InPlace w_;
    char* begin_ = nullptr;
};

// The text right-aligned in width.
char* PutRight(char* p, std::string_view text, std::size_t width) {
    if (text.size() < width) {
        std::memset(p, ' ', width - text.size());
        p += width - text.size();
    }
    std::memcpy(p, text.data(), text.size());
    return p + text.size();
}

// The most a percent takes: a sign, the digits, ".d%".
constexpr std::size_t kPercentRoom = 32;

// A change of tenths of a percent as "+1.5%", "-20.0%", "0.0%",
// right-aligned in width (at most 16). Up to 16 bytes past the end may be
// written over.
char* PutPercent(char* p, long long tenths, std::size_t width) {
    // Written from the end straight into the line: built apart and copied,
    // the copy's wide loads would wait for the digits' stores.
    const unsigned long long m =
        tenths < 0 ? 0ull - (unsigned long long)tenths : (unsigned long long)tenths;
    const std::size_t length = std::size_t(DigitCount(m / 10)) + 3 + (tenths != 0);
    const std::size_t size = std::max(length, width);
    std::memset(p, ' ', 16);
    char* const end = p + size;
    end[-1] = '%';
    end[-2] = char('0' + m % 10);
    end[-3] = '.';
    char* b = DigitsBefore(end - 3, m / 10);
    if (tenths != 0) b[-1] = tenths < 0 ? '-' : '+';
    return end;
}

// The terminal's escapes of the colour classes of the odds, asked once.
class Colours {
public:
    explicit Colours(std::string (*colourOn)(COLORREF)) : colourOn_(colourOn) {
        for (std::size_t k = 0; k < std::size(kClasses); ++k) {
            on_[k] = colourOn(kClasses[k]);
            longest_ = std::max(longest_, on_[k].size());
            ascii_ = ascii_ && IsAscii(on_[k]);
        }
    }
    // The escape of a colour; empty for none.
    const std::string& On(COLORREF colour) {
        for (std::size_t k = 0; k < std::size(kClasses); ++k)
            if (kClasses[k] == colour) return on_[k];
        other_ = colourOn_(colour);
        ascii_ = ascii_ && IsAscii(other_);
        longest_ = std::max(longest_, other_.size());
        return other_;
    }
    // The most an escape takes, and whether those given are all ASCII (as a
    // terminal's are), which leaves a line of them ASCII.
    std::size_t longest() const { return longest_; }
    bool ascii() const { return ascii_; }

private:
    static constexpr COLORREF kClasses[] = {odds::kBlack, odds::kBlue, odds::kGreen, odds::kMaroon,
                                            odds::kRed};
    std::string (*colourOn_)(COLORREF);
    std::string on_[std::size(kClasses)];
    std::string other_;
    std::size_t longest_ = 0;
    bool ascii_ = true;
};

constexpr char kReset[] = "\x1b[0m";

// Appends the table; a history of a thousand snapshots makes a few
// megabytes of it.
void TableText(Lines& lines, const RaceHistory& race, const std::vector<std::string>& headings,
               std::size_t headingRoom, bool headingsAscii, odds::OddsTable table, double threshold,
               Colours* colours, const HistoryWords& words, std::size_t perBlock, bool allRows,
               const AlertMarks* marks) {
    const SharpFall fall(threshold);
    const std::size_t n = race.snapshots.size();
    // Every snapshot's points, read once: each block of them is written
    // with the one before it, and the first for the change from it.
    const TableHistory t(race, table);
    // Each line's horse or pair, right-aligned in 5, and a blank.
    std::vector<std::string> who(t.lines());
    for (std::size_t c = 0; c < t.lines(); ++c) {
        const odds::TablePlace& place = t.place(c);
        std::string w = std::to_string(n > 0 ? place.first : 0);
        if (n > 0 && place.second) w += "-" + std::to_string(place.second);
        if (w.size() < 5) who[c].assign(5 - w.size(), ' ');
        who[c] += w;
        who[c] += ' ';
    }
    // A horse or pair that no snapshot has (void in all) is a row of stars:
    // left out unless asked for.
    std::vector<char> shown(t.lines(), 1);
    if (!allRows && n > 0) {
        for (std::size_t c = 0; c < t.lines(); ++c)
            shown[c] = std::any_of(t.line(c), t.line(c) + n,
                                   [](OddsPoint p) { return p.marker != odds::OddsMarker::Void; });
    }
    const std::string& whoHeading = table == odds::OddsTable::Win ? words.horse : words.pair;
    lines.Put(words.title[std::size_t(table)]);
    lines.Put("\n");
    for (std::size_t from = 0; from < n; from += perBlock) {
        const std::size_t to = std::min(n, from + perBlock);
        const bool last = to == n;
        if (from > 0) lines.Put("\n");

        bool cp932 = false;
        char* p = lines.Begin(whoHeading.size() + 6 + perBlock * (headingRoom + 1) +
                              words.fromFirst.size() + 12);
        p = PutRight(p, whoHeading, 5);
        *p++ = ' ';
        cp932 = !IsAscii(whoHeading);
        for (std::size_t k = from; k < to; ++k) {
            p = PutRight(p, headings[k], kColumn - 1);
            *p++ = ' ';
        }
        if (!headingsAscii)
            for (std::size_t k = from; k < to; ++k) cp932 = cp932 || !IsAscii(headings[k]);
        if (last && n > 1) {
            p = PutRight(p, words.fromFirst, 11);
            cp932 = cp932 || !IsAscii(words.fromFirst);
        }
        lines.Done(p, cp932);

        for (std::size_t c = 0; c < t.lines(); ++c) {
            if (!shown[c]) continue;
            // line[k - from] is snapshot k's point, line[-1] the one before
            // the block.
            const OddsPoint* line = t.line(c) + from;
            // The changes of the block and its scratchings, for the line below
            // the odds: bit k - from of each mask.
            long long change[kMostPerBlock];
            unsigned changed = 0, scratched = 0;

            cp932 = false;
            std::size_t escapes = 0;
            if (colours) {
                // Each colour's escape known before the room is made.
                for (std::size_t k = from; k < to; ++k)
                    colours->On(ColourOf(line[k - from], table));
                escapes = colours->longest() + sizeof kReset - 1;
            }
            p = lines.Begin(who[c].size() + (to - from) * (kColumn + escapes) + kPercentRoom);
            std::memcpy(p, who[c].data(), who[c].size());
            p += who[c].size();
            // The text of the point before, for the next that holds the same.
            OddsPoint shown = line[0];
            PointText text = QuickText(shown, table);
            for (std::size_t k = from; k < to; ++k) {
                const OddsPoint point = line[k - from];
                if (point.tenths != shown.tenths || point.marker != shown.marker) {
                    shown = point;
                    text = QuickText(point, table);
                }
                const std::string* on = colours ? &colours->On(ColourOf(point, table)) : nullptr;
                if (on && !on->empty()) {
                    std::memset(p, ' ', kColumn - 1 - std::size_t(text.length));
                    p += kColumn - 1 - std::size_t(text.length);
                    std::memcpy(p, on->data(), on->size());
                    p += on->size();
                    std::memcpy(p, text.text().data(), std::size_t(text.length));
                    p += text.length;
                    std::memcpy(p, kReset, sizeof kReset - 1);
                    p += sizeof kReset - 1;
                    cp932 = cp932 || !colours->ascii();
                } else if constexpr (std::endian::native == std::endian::little) {
                    // The text's last 7 bytes as one store; the eighth is
                    // the mark's room.
                    std::uint64_t w;
                    std::memcpy(&w, text.right, 8);
                    w >>= 8;
                    std::memcpy(p, &w, 8);
                    p += kColumn - 1;
                } else {
                    std::memcpy(p, text.right + 1, kColumn - 1);
                    p += kColumn - 1;
                }
                bool fell = false;
                if (k > 0) {
                    const OddsPoint prior = line[std::ptrdiff_t(k - from) - 1];
                    const unsigned bit = 1u << (k - from);
                    if (history_print::ChangeShown(prior, point)) {
                        change[k - from] = history_print::ChangeTenths(prior, point);
                        changed |= bit;
                        fell = marks ? marks->Find(table, c, k) != nullptr
                                     : fall.FellByTenths(prior, point, change[k - from]);
                    } else if (IsScratching(prior, point)) {
                        scratched |= bit;
                    }
                }
                *p++ = fell ? 'v' : ' ';
            }
            if (last && history_print::ChangeShown(t.line(c)[0], line[to - from - 1]))
                p = PutPercent(p, history_print::ChangeTenths(t.line(c)[0], line[to - from - 1]),
                               11);
            lines.Done(p, cp932);

            // Blank unless something changed; after the last change, blanks
            // only.
            cp932 = false;
            p = lines.Begin(6 + (to - from) * kPercentRoom);
            char* ink = p;
            if (changed | scratched) {
                std::memcpy(p, "      ", 6);
                p += 6;
                for (std::size_t k = from; k < to; ++k) {
                    const unsigned bit = 1u << (k - from);
                    if (scratched & bit) {
                        p = PutRight(p, "取消", kColumn - 1);
                        cp932 = true;
                        ink = p;
                    } else if (changed & bit) {
                        p = PutPercent(p, change[k - from], kColumn - 1);
                        ink = p;
                    } else {
                        std::memset(p, ' ', kColumn - 1);
                        p += kColumn - 1;
                    }
                    *p++ = ' ';
                }
            }
            lines.Done(ink, cp932, true);
            lines.Boundary();
        }
    }
}

}  // namespace

void HistoryText(Out& out, const RaceHistory& race, std::optional<long long> index,
                 const std::vector<odds::OddsTable>& tables, double threshold,
                 std::string (*colourOn)(COLORREF), const HistoryWords& words, int width,
                 bool allRows, const AlertMarks* marks) {
    const RaceFields& f = race.fields();
    const std::size_t n = race.snapshots.size();
    std::vector<std::string> headings;
    headings.reserve(n);
    bool ascii = true;
    std::size_t headingRoom = kColumn;
    for (const Snapshot& s : race.snapshots) {
        headings.push_back(SnapshotHeading(s));
        ascii = ascii && IsAscii(headings.back());
        headingRoom = std::max(headingRoom, headings.back().size());
    }
    Lines lines(out);
    lines.Put((index ? "[" + std::to_string(*index) + "] " : std::string()) + f.label + "   " +
              Arg(n == 1 ? words.snapshot : words.snapshots,
                  {std::to_string(n), headings.front(), headings.back()}) +
              "\n");
    std::optional<Colours> colours;
    if (colourOn) colours.emplace(colourOn);
    for (odds::OddsTable t : tables)
        TableText(lines, race, headings, headingRoom, ascii, t, threshold,
                  colours ? &*colours : nullptr, words, PerBlock(width), allRows, marks);
}

}  // namespace qodds
