/*
 * Turns one binary record into the leading part of its output row, either as comma-ended CSV cells
 * or as the opening keys of a JSON object. The words are converted beforehand, so a record costs
 * only digit, text and date writes. One pointer moves through a local buffer, and small lambdas
 * add the keys, commas and quotes, so both forms share one sequence of fields. The JSON object is
 * left open for the caller to continue.
 */
#include "bench/csv_floor_head.h"

#include <iconv.h>

#include "bench/csv_floor_put.h"
#include "odds/record.h"

namespace csvfloor {

namespace f = odds::field;

namespace {

std::string Utf8(const char* cp932) {
    // Opened at the first call and kept for later ones; a descriptor holds conversion state, so
    // two threads must not share it.
    static iconv_t cd = iconv_open("UTF-8", "CP932");
    // One CP932 byte can become three in UTF-8, as a half-width katakana does.
    std::string in = cp932, u(in.size() * 3 + 4, '\0');
    char* i = in.data();
    std::size_t inLeft = in.size(), outLeft = u.size();
    char* o = u.data();
    iconv(cd, &i, &inLeft, &o, &outLeft);
    // iconv lowers outLeft by what it wrote, so the difference is the text's length.
    u.resize(u.size() - outLeft);
    return u;
}

}  // namespace

Words MakeWords() {
    Words w;
    for (int c = 0; c < odds::kCourseCount; ++c) w.course[c] = Utf8(odds::CourseTable[c]);
    // This file is UTF-8; the course table is CP932.
    w.kai = "回";
    w.nichi = "日 ";
    w.race = "ﾚｰｽ (";
    w.forecast = "予想ｵｯｽﾞ";
    w.advance = "前売りｵｯｽﾞ";
    return w;
}

std::string Head(const unsigned char* r, long long index, const std::string& file, long long at,
                 const Words& w, bool json) {
    char buf[2048];
    char* p = buf;
    const auto key = [&](const char* k) {
        if (json) {
            // Chosen before p moves: only the first key finds p at the start.
            const char lead = p == buf ? '{' : ',';
            *p++ = lead;
            *p++ = '"';
            p = Put(p, k);
            *p++ = '"';
            *p++ = ':';
        }
    };
    const auto end = [&] {
        if (!json) *p++ = ',';
    };
    const auto quote = [&] {
        if (json) *p++ = '"';
    };
    key("index");
    p = Uint(p, unsigned(index));
    end();
    const unsigned course = Num(r, f::kCourse, 2);
    // The conditional makes a temporary string, which the reference keeps alive; an unknown code
    // gives an empty name.
    const std::string& name = course < unsigned(odds::kCourseCount) ? w.course[course] : "";
    if (json) {
        key("course");
        p = Put(p, "{\"code\":");
        p = Uint(p, course);
        p = Put(p, ",\"name\":");
        p = Put(p, name.empty() ? "null" : Quoted(name, true));
        *p++ = '}';
    } else {
        p = Uint(p, course);
        *p++ = ',';
        p = Put(p, name);
        *p++ = ',';
    }
    const unsigned meeting = Num(r, f::kMeeting, 2), day = Num(r, f::kDay, 2),
                   race = Num(r, f::kRaceNo, 2), year = Num(r, f::kYear, 4),
                   month = Num(r, f::kMonth, 2), dom = Num(r, f::kDayOfMonth, 2);
    key("meeting");
    p = Uint(p, meeting);
    end();
    key("day");
    p = Uint(p, day);
    end();
    key("race");
    p = Uint(p, race);
    end();
    key("date");
    p = Date(p, year, month, dom, json);
    end();
    key("date_raw");
    quote();
    p = Raw(p, r, f::kYear, 8);
    quote();
    end();
    // Race, month and day are padded with blanks, not zeros: "3回 2日  5ﾚｰｽ (2024/ 3/ 9)" after the
    // name.
    key("label");
    quote();
    p = Put(p, name);
    *p++ = ' ';
    p = Uint(p, meeting);
    p = Put(p, w.kai);
    p = Uint(p, day);
    p = Put(p, w.nichi);
    p = Padded(p, race, 2);
    p = Put(p, w.race);
    p = Padded(p, year, 4);
    *p++ = '/';
    p = Padded(p, month, 2);
    *p++ = '/';
    p = Padded(p, dom, 2);
    *p++ = ')';
    quote();
    end();
    const bool forecast = r[f::kOddsKind] == '0';
    key("odds_kind");
    p = Put(p, json       ? (forecast ? "\"forecast\"" : "\"advance\"")
               : forecast ? "forecast"
                          : "advance");
    end();
    key("odds_kind_text");
    quote();
    p = Put(p, forecast ? w.forecast : w.advance);
    quote();
    end();
    key("announced");
    const unsigned t = Num(r, f::kAnnounced, 4);
    // 930 gives 09:30. Four blanks wrap to a huge unsigned number, which fails the hour test.
    if (!forecast && t / 100 <= 23 && t % 100 <= 59) {
        quote();
        p = Two(p, t / 100);
        *p++ = ':';
        p = Two(p, t % 100);
        quote();
    } else if (json) {
        p = Put(p, "null");
    }
    end();
    key("announced_raw");
    quote();
    p = Raw(p, r, f::kAnnounced, 4);
    quote();
    end();
    key("entered");
    p = Uint(p, Num(r, f::kEntries, 2));
    end();
    key("scratched");
    p = Uint(p, Num(r, f::kScratched, 2));
    end();
    const unsigned d = Num(r, f::kCreated, 8);
    key("created");
    // 20240315 splits into 2024, 3 and 15.
    p = Date(p, d / 10000, d / 100 % 100, d % 100, json);
    end();
    key("created_raw");
    quote();
    p = Raw(p, r, f::kCreated, 8);
    quote();
    end();
    key("file");
    // Put in as given, so for JSON it must arrive already quoted.
    p = Put(p, file);
    end();
    key("member");
    if (json) p = Put(p, "null");
    end();
    key("record");
    p = Uint(p, unsigned(at));
    end();
    return std::string(buf, p);
}

}  // namespace csvfloor
