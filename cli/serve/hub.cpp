/*
 * Hands each published event to a queue per client, which a connection's thread empties by calling
 * Next between Join and Leave. The hub's mutex guards the list and the closed flag, a client's own
 * mutex its queue. Publish and Close take them in that order and Next takes only the client's, so
 * a waiting reader does not hold up a publisher.
 */
#include "cli/serve/hub.h"

#include <algorithm>

namespace qodds::serve {

std::shared_ptr<Hub::Client> Hub::Join() {
    std::lock_guard lock(mutex_);
    if (closed_ || clients_.size() >= maxClients_) return nullptr;
    clients_.push_back(std::make_shared<Client>());
    return clients_.back();
}

void Hub::Leave(const std::shared_ptr<Client>& client) {
    std::lock_guard lock(mutex_);
    std::erase(clients_, client);
}

void Hub::Publish(const std::string& event) {
    std::lock_guard lock(mutex_);
    for (const auto& c : clients_) {
        {
            std::lock_guard own(c->mutex);
            if (c->dropped) continue;
            // With a bound of 100 and 90 bytes queued, an event of 10 fits and one of 11 drops the
            // client, whose queue is freed at once.
            if (c->bytes + event.size() > maxQueued_) {
                c->dropped = true;
                c->queue.clear();
                c->bytes = 0;
            } else {
                c->queue.push_back(event);
                c->bytes += event.size();
            }
        }
        c->wake.notify_one();
    }
}

void Hub::Close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    for (const auto& c : clients_) {
        {
            std::lock_guard own(c->mutex);
            c->dropped = true;
        }
        c->wake.notify_one();
    }
}

bool Hub::Next(Client& c, std::chrono::milliseconds wait, std::string& out) {
    std::unique_lock lock(c.mutex);
    c.wake.wait_for(lock, wait, [&] { return c.dropped || !c.queue.empty(); });
    // Tested before the queue is read, so what was still queued when Close ran is not handed out.
    if (c.dropped) return false;
    out.clear();
    while (!c.queue.empty()) {
        out += c.queue.front();
        c.queue.pop_front();
    }
    c.bytes = 0;
    return true;
}

std::size_t Hub::clients() const {
    std::lock_guard lock(mutex_);
    return clients_.size();
}

std::string EventText(const std::string& type, const std::string& json, long long id) {
    // The JSON is of one line: a data line cannot hold a line feed.
    return "id: " + std::to_string(id) + "\nevent: " + type + "\ndata: " + json + "\n\n";
}

}  // namespace qodds::serve
