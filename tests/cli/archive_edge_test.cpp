// The archive reader where a member is passed over and where a file is only
// compressed: cut inside what it skips, an archive is still damaged; a
// compressed file reaches the viewer as its bytes, never by its name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/intake/input.h"
#include "tests/cli/archive_maker.h"
#include "tests/support/record_builder.h"
#include "tests/support/scratch_dir.h"

namespace {

std::string Records(int first, int count) {
    std::string out;
    for (int id = first; id < first + count; ++id) out += testsupport::IdRecord(id).bytes();
    return out;
}

struct Loaded {
    qodds::Loaded store;
    std::vector<std::string> messages;
    std::string Messages() const {
        std::string all;
        for (const std::string& m : messages) all += m + "\n";
        return all;
    }
};

void Load(const std::string& file, Loaded& out, bool keepDrop = false) {
    qodds::LoadOptions options;
    options.keepDrop = keepDrop;
    options.report = [&](const std::string& m) { out.messages.push_back(m); };
    qodds::LoadFiles({file}, out.store, options);
}

class ArchiveEdge : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.Make("quillora-archive-edge")); }
    testsupport::ScratchDir dir_;
};

// A member the reader gives up on early (its first record has no CR LF) is
// passed over by seeking, in formats that keep its size; an archive cut
// inside it cannot have its end found past the end of the file.
TEST_F(ArchiveEdge, AnArchiveCutInsideAMemberItPassesOverIsDamaged) {
    const std::string big(1 << 20, 'x');
    const std::vector<testsupport::Member> members = {
        {"a.odds", Records(1, 2)}, {"x.bin", big}, {"b.odds", Records(10, 2)}};
    for (const char* format : {"ustar", "gnutar", "newc", "odc", "arbsd"}) {
        SCOPED_TRACE(format);
        const std::string whole = testsupport::MakeArchive(format, "none", members);
        ASSERT_FALSE(whole.empty());
        Loaded full;
        Load(dir_.Write("whole", whole), full);
        EXPECT_EQ(full.store.count, 4) << full.Messages();
        EXPECT_FALSE(full.store.anyFailed) << full.Messages();
        for (std::size_t cut :
             {std::size_t(200) << 10, std::size_t(600) << 10, whole.size() - big.size() / 2}) {
            SCOPED_TRACE("cut at " + std::to_string(cut));
            const std::string path = dir_.Write("cut", whole.substr(0, cut));
            Loaded r;
            Load(path, r);
            EXPECT_TRUE(r.store.anyFailed) << r.Messages();
            EXPECT_EQ(r.store.count, 0) << r.Messages();
            ASSERT_FALSE(r.messages.empty());
            EXPECT_NE(r.messages.back().find("damaged"), std::string::npos) << r.Messages();
        }
    }
}

// A file that is only compressed is read from its decoded bytes, which the
// viewer is handed; a plain file of records, which the viewer reads itself,
// by its name.
TEST_F(ArchiveEdge, ACompressedFileReachesTheViewerAsItsBytes) {
    const std::string records = Records(1, 3);
    const struct {
        const char* filter;
        bool byName;
    } cases[] = {{"none", true}, {"gzip", false}, {"xz", false}, {"zstd", false}, {"bzip2", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        const std::string bytes =
            c.byName ? records : testsupport::MakeArchive("raw", c.filter, {{"r", records}});
        ASSERT_FALSE(bytes.empty());
        const std::string path = dir_.Write(std::string("r.") + c.filter, bytes);
        Loaded r;
        Load(path, r, true);
        EXPECT_EQ(r.store.count, 3) << r.Messages();
        ASSERT_EQ(r.store.drop.size(), 1u);
        if (c.byName) {
            EXPECT_EQ(r.store.drop[0].path, path);
        } else {
            EXPECT_EQ(r.store.drop[0].path, "");
            EXPECT_EQ(r.store.drop[0].bytes, records);
        }
    }
}

}  // namespace
