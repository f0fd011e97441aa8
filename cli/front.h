// What the commands' functions share: the intake's options of a request,
// the output's encoding and ending, the races as they stood, and the
// messages for a race the request named but the FILEs do not hold. The
// front's own; the libraries below never include it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/intake/input.h"
#include "cli/model/history.h"
#include "cli/model/request.h"
#include "cli/print/stream_out.h"

namespace qodds {

// The commands the front's other files hold.
int History(const Request& r);
int Movers(const Request& r);
int Worth(const Request& r);

namespace front {

LoadOptions Options(const Request& r, bool keepDrop = false);
std::unique_ptr<Loaded> Load(const Request& r, const std::vector<std::string>& files,
                             bool keepDrop);
Out::Encoding EncodingOf(const Request& r);
// Writes out what is left; 1 when writing failed (having said why) or
// failed is set, else 0.
int Finish(bool failed, Out& out);
// The snapshots of the database (when one is given) and of the FILEs that
// had been announced by the time of --at (or --until), grouped into races.
bool GatherStood(const Request& r, HistoryBuilder& builder);

// For a --race that named none of the races read.
int NoSuchRace(const Request& r, long long count, bool failed);
// The request chooses one race: by its index or by its key.
bool Chooses(const Request& r);

// The races a key matched, as "[index] label", so that the user can take
// one by its index or say more of its key.
struct Matches {
    long long count = 0;
    std::vector<std::string> shown;  // the first few
    void Add(const std::string& text) {
        if (++count <= 5) shown.push_back(text);
    }
};

int KeyMatchedNone(const Request& r, long long read, bool failed);
int KeyMatchedSeveral(const Request& r, const Matches& m, bool failed);
// "[index] label".
std::string Shown(long long index, const std::string& label);

}  // namespace front
}  // namespace qodds
