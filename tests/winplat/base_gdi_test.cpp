// Fonts and drawing contexts of the base library, made without the toolkit.
#include <gtest/gtest.h>

#include "winplat/base/recording_dc.h"

namespace {

// Neither font is ever created, so DeleteObject returns false; selecting still works and hands
// back the font selected before, null at first.
TEST(BaseFont, AHandleIsMadeSelectedAndDestroyedWithoutTheToolkit) {
    CFont first;
    CFont second;
    EXPECT_FALSE(first.IsCreated());
    EXPECT_FALSE(first.DeleteObject());
    CRecordingDC dc;
    EXPECT_EQ(dc.SelectObject(&first), nullptr);
    EXPECT_EQ(dc.SelectObject(&second), &first);
}

TEST(RecordingContext, WritesDownEachCallWithTheStateOfItsTexts) {
    CFont font;
    CRecordingDC dc(RGB(1, 1, 1), RGB(2, 2, 2));
    dc.FillSolidRect(CRect{0, 0, 10, 20}, RGB(255, 255, 255));
    EXPECT_EQ(dc.SetTextColor(RGB(0, 128, 0)), RGB(1, 1, 1));
    dc.SelectObject(&font);
    // The length of 1 cuts the text, so only "a" is recorded.
    dc.TextOut(4, 5, "ab", 1);
    EXPECT_EQ(dc.SetBkColor(RGB(0, 0, 0)), RGB(255, 255, 255)) << "the fill's colour";

    // The calls are indexed below, so a wrong count has to end the test here. Index 3 is the text,
    // which Texts() picks out.
    ASSERT_EQ(dc.calls.size(), 5u);
    EXPECT_EQ(dc.calls[0].kind, CRecordingDC::Call::Fill);
    EXPECT_EQ(dc.calls[0].rect, (CRect{0, 0, 10, 20}));
    EXPECT_EQ(dc.calls[1].kind, CRecordingDC::Call::TextColor);
    EXPECT_EQ(dc.calls[2].font, &font);
    EXPECT_EQ(dc.calls[4].kind, CRecordingDC::Call::BkColor);
    const std::vector<CRecordingDC::Call> texts = dc.Texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "a");
    EXPECT_EQ(texts[0].x, 4);
    EXPECT_EQ(texts[0].y, 5);
    EXPECT_EQ(texts[0].fg, RGB(0, 128, 0));
    // White comes from the fill: it replaced the background given at construction, and the black
    // was set only after the text was drawn.
    EXPECT_EQ(texts[0].bg, RGB(255, 255, 255));
    EXPECT_EQ(texts[0].textFont, &font);
}

}  // namespace
