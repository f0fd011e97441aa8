// The bounds of a drop whose list is on its way, with bounds small enough
// to run out within a test: a source that keeps sending is refused at the
// deadline, a list past its size is refused at once, and a whole list is
// handed to the window before the source is told.
#include "pending_drop.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <string>
#include <vector>

#include "qt_private.h"

namespace {

using namespace std::chrono_literals;

class Target : public QWidget, public winplat::FileDropTarget {
public:
    bool dropWanted() const override { return true; }
    bool filesWanted() const override { return true; }
    bool takeDroppedList(const QByteArray& list) override {
        lists.push_back(list);
        return true;
    }
    std::vector<QByteArray> lists;
};

// What the reader's wire saw, in order.
struct Heard {
    std::string events;
    winplat::DropWire wire() {
        return {[this] { events += "let go;"; },
                [this](bool taken) { events += taken ? "taken" : "refused"; }};
    }
};

bool RunUntil(const std::function<bool()>& cond, int ms) {
    QElapsedTimer t;
    t.start();
    while (!cond() && t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 10);
    return cond();
}

TEST(PendingDrop, ASourceThatKeepsSendingIsRefusedAtTheDeadline) {
    // Pieces far more often than the silence allows, the deadline far
    // shorter than the silence: only the deadline can end it.
    winplat::PendingDrop drop({3s, 300ms, 1 << 20});
    Target target;
    Heard heard;
    drop.begin(&target, heard.wire());
    QTimer feed;
    QObject::connect(&feed, &QTimer::timeout, [&] { drop.add("x", 1); });
    feed.start(10);
    EXPECT_TRUE(RunUntil([&] { return !drop.pending(); }, 20000)) << "still pending";
    EXPECT_EQ(heard.events, "let go;refused");
    EXPECT_TRUE(target.lists.empty());
}

TEST(PendingDrop, AListPastItsSizeIsRefusedAtOnce) {
    winplat::PendingDrop drop({3s, 30s, 8});
    Target target;
    Heard heard;
    drop.begin(&target, heard.wire());
    EXPECT_TRUE(drop.add("12345678", 8));
    EXPECT_FALSE(drop.add("9", 1));
    EXPECT_FALSE(drop.pending());
    EXPECT_EQ(heard.events, "let go;refused");
    EXPECT_TRUE(target.lists.empty());
}

TEST(PendingDrop, AWholeListGoesToTheWindowAndANewDropGivesUpThePendingOne) {
    winplat::PendingDrop drop({3s, 30s, 1 << 20});
    Target target;
    Heard first, second;
    const unsigned one = drop.begin(&target, first.wire());
    drop.add("file:///a\r\n", 11);
    const unsigned two = drop.begin(&target, second.wire());
    EXPECT_EQ(first.events, "let go;refused");
    EXPECT_FALSE(drop.pending(one));
    EXPECT_TRUE(drop.pending(two));
    drop.add("file:///b\r\n", 11);
    drop.end(true);
    EXPECT_EQ(second.events, "let go;taken");
    ASSERT_EQ(target.lists.size(), 1u);
    EXPECT_EQ(target.lists[0], QByteArray("file:///b\r\n"));
}

}  // namespace
