// Where the server listens and whom it answers: the address of --listen,
// the Host headers that name it (any other is a page of another site whose
// name was made to resolve here), and the language a browser asks for.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qodds::serve {

struct Address {
    std::string host = "127.0.0.1";  // as bound: an IPv4 or IPv6 literal, or localhost
    int port = 0;                    // 0: a free one
    bool loopback = true;
    bool any = false;             // 0.0.0.0 or ::, every address of the machine
    std::string Shown() const;    // host:port, [v6]:port
    std::string UrlHost() const;  // the host as a URL writes it
};

// HOST:PORT, [V6]:PORT, HOST or :PORT; false with why for another.
bool ParseListen(const std::string& text, Address& out, std::string& why);

// The Host headers that name the server at its port: its own address, and
// for loopback localhost too; for every address of the machine, any
// address literal (a name could be anybody's).
std::vector<std::string> HostsOf(const Address& address);
bool HostAllowed(std::string_view host, const std::vector<std::string>& hosts,
                 const Address& address);

enum class Language { English, Japanese };
// Japanese when the browser's Accept-Language puts ja first (of the
// highest weight); English otherwise.
Language LanguageOf(std::string_view acceptLanguage);

}  // namespace qodds::serve
