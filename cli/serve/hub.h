// The clients of the event stream, each with a queue of its own that the
// publisher fills without waiting: a client that reads too slowly, or has
// gone, finds its queue full and is dropped, and holds nobody else up.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace qodds::serve {

class Hub {
public:
    struct Client {
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<std::string> queue;  // whole events, ready to write
        std::size_t bytes = 0;          // in the queue
        bool dropped = false;
    };

    // maxQueued: the bytes a client's queue holds at most; a commit of a
    // day's snapshots at once fits.
    Hub(std::size_t maxClients, std::size_t maxQueued)
        : maxClients_(maxClients), maxQueued_(maxQueued) {}

    // None when there are as many clients as the hub takes.
    std::shared_ptr<Client> Join();
    void Leave(const std::shared_ptr<Client>& client);
    // Queues the event for every client; one whose queue is full is dropped.
    void Publish(const std::string& event);
    // Drops every client, as the server stops.
    void Close();
    // The next events for the client, waiting up to wait; empty on a
    // timeout. False when the client was dropped.
    bool Next(Client& client, std::chrono::milliseconds wait, std::string& out);

    std::size_t clients() const;

private:
    std::size_t maxClients_, maxQueued_;
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<Client>> clients_;
    bool closed_ = false;
};

// An event of the stream: "event: TYPE", the one-line JSON, a blank line.
std::string EventText(const std::string& type, const std::string& json, long long id);

}  // namespace qodds::serve
