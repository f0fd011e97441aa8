// The whole grid drawn into a checking drawing context. Byte 0 picks the bet
// kind as the window's buttons give it (0 and 1 the triangles, others none),
// byte 1 the number of races loaded, byte 2 the race shown; the rest is that
// race's record. Every other slot of the store holds bytes that would show if
// the wrong record were drawn.
#include "odds/grid.h"

#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "fuzz/oracle.h"
#include "winplat/base/recording_dc.h"

namespace {

// The window's two fonts as handles that are never created: the drawing
// selects them and reads nothing of them.
CFont gTitleFont;
CFont gCellFont;
CFont* const kTitle = &gTitleFont;
CFont* const kCell = &gCellFont;

constexpr COLORREF kBlack = RGB(0, 0, 0), kWhite = RGB(255, 255, 255), kGreen = RGB(0, 128, 0);

struct Text {
    int x, y;
    std::string text;
    COLORREF fg, bg;
    CFont* font;
    bool operator==(const Text&) const = default;
};

// Checks each call as it comes and keeps them for the comparison with the
// layout: no text outside the grid, no count beyond the text given, a fill of
// the whole grid in white before anything else.
class CheckingDC : public CRecordingDC {
public:
    explicit CheckingDC(const CRect& client)
        : CRecordingDC(RGB(9, 9, 9), RGB(8, 8, 8)), client_(client) {}

    void FillSolidRect(const CRect& r, COLORREF c) override {
        FUZZ_CHECK(calls.empty(), "a fill after drawing began");
        FUZZ_CHECK(r.left == client_.left && r.top == client_.top && r.right == client_.right &&
                       r.bottom == client_.bottom && c == kWhite,
                   "the fill is not the whole grid in white");
        CRecordingDC::FillSolidRect(r, c);
    }
    CFont* SelectObject(CFont* f) override {
        FUZZ_CHECK(f == kTitle || f == kCell, "a font that is not the window's");
        return CRecordingDC::SelectObject(f);
    }
    BOOL TextOut(int x, int y, LPCTSTR s, int n) override {
        // The fill can only have come first: any later one failed above.
        FUZZ_CHECK(!calls.empty() && calls.front().kind == Call::Fill,
                   "text drawn before the grid was cleared");
        FUZZ_CHECK(s != nullptr && n > 0 && std::size_t(n) <= std::strlen(s),
                   "count %d beyond its text", n);
        FUZZ_CHECK(x >= client_.left && x < client_.right && y >= client_.top && y < client_.bottom,
                   "text at (%d, %d) outside the grid", x, y);
        FUZZ_CHECK(m_pFont != nullptr, "text without a font");
        return CRecordingDC::TextOut(x, y, s, n);
    }

    int Fills() const {
        int n = 0;
        for (const Call& c : calls) n += c.kind == Call::Fill;
        return n;
    }
    std::vector<Text> DrawnTexts() const {
        std::vector<Text> out;
        for (const Call& c : Texts()) out.push_back({c.x, c.y, c.text, c.fg, c.bg, c.textFont});
        return out;
    }

private:
    CRect client_;
};

int RowY(int r) { return 32 + 14 * (r - 1); }

void Cell(std::vector<Text>& out, int x, int row, const unsigned char* field, odds::OddsTable t) {
    const oracle::Cell c = oracle::OddsCell(field, t);
    out.push_back({x, RowY(row), c.text, oracle::Colour(c.value), oracle::Shade(row), kCell});
}

void Label(std::vector<Text>& out, int x, int y, const char* format, int n) {
    out.push_back({x, y, oracle::Printf(format, n), kWhite, kBlack, kCell});
}

// The grid's texts in drawing order, from the layout in pixels.
std::vector<Text> Layout(const unsigned char* rec, int kind) {
    std::vector<Text> out;
    out.push_back({4, 4, oracle::Sjis("単勝ｵｯｽﾞ"), kGreen, kWhite, kTitle});
    for (int h = 1; h <= 18; ++h) {
        Label(out, 4, RowY(h), "%2d", h);
        Cell(out, 18, h, rec + 29 + 5 * (h - 1), odds::OddsTable::Win);
    }
    if (kind == 0) {
        out.push_back({67, 4, oracle::Sjis("枠連ｵｯｽﾞ"), kGreen, kWhite, kTitle});
        const unsigned char* f = rec + 119;
        for (int a = 1; a <= 8; ++a) {
            const int x = 81 + 35 * (a - 1);
            Label(out, x, 18, "  %-2d ", a);
            Label(out, 67, RowY(a), "%2d", a);
            for (int b = a; b <= 8; ++b, f += 5)
                Cell(out, x, b, f, odds::OddsTable::BracketQuinella);
        }
    } else if (kind == 1) {
        out.push_back({67, 4, oracle::Sjis("馬連ｵｯｽﾞ"), kGreen, kWhite, kTitle});
        const unsigned char* f = rec + 299;
        for (int i = 1; i <= 18; ++i) {
            const int x = 81 + 7 * (5 * (i - 1) + (i >= 9 ? 2 : 0));
            if (i <= 17) Label(out, x, 18, "  %-2d ", i);
            Label(out, 67, RowY(i), "%2d", i);
            Label(out, 361, RowY(i), "%2d", i);
            for (int j = i + 1; j <= 18 && i <= 17; ++j, f += 6)
                Cell(out, x, j, f, odds::OddsTable::Quinella);
        }
    }
    return out;
}

}  // namespace

void FuzzOne(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return;
    const int kind = data[0] % 4;
    const int count = data[1] % (int(odds::kStoreSlots) + 1);
    const int cur = count > 0 ? data[2] % count : 0;
    static odds::RaceRecord store[odds::kStoreSlots];
    std::memset(store, '*', sizeof store);
    odds::RaceRecord& rec = store[cur];
    std::memset(rec.bytes, '0', sizeof rec.bytes);
    std::memcpy(rec.bytes, data + 3, std::min(size - 3, sizeof rec.bytes));

    odds::GridView view;
    view.records = store;
    view.raceCount = count;
    view.curRace = cur;
    view.shownTable = odds::TableOfBetKind(kind);
    view.titleFont = kTitle;
    view.cellFont = kCell;
    view.client = CRect{0, 0, 690, 290};

    CheckingDC dc(view.client);
    odds::DrawGrid(&dc, view);
    FUZZ_CHECK(dc.Fills() == 1, "%d fills", dc.Fills());
    const std::vector<Text> texts = dc.DrawnTexts();
    const std::vector<Text> want = count == 0 ? std::vector<Text>{} : Layout(rec.bytes, kind);
    FUZZ_CHECK(texts.size() == want.size(), "%zu texts, want %zu", texts.size(), want.size());
    for (std::size_t k = 0; k < want.size(); ++k) {
        const Text& g = texts[k];
        const Text& w = want[k];
        FUZZ_CHECK(
            g == w,
            "text %zu: (%d, %d) \"%s\" fg %06x bg %06x; want (%d, %d) \"%s\" fg %06x bg %06x", k,
            g.x, g.y, g.text.c_str(), unsigned(g.fg), unsigned(g.bg), w.x, w.y, w.text.c_str(),
            unsigned(w.fg), unsigned(w.bg));
    }
}
