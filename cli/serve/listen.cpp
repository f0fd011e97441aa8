/*
 * Turns the text of --listen into an Address and decides from it which Host headers are answered;
 * apart from that, it picks a language from an Accept-Language header. ParseListen fills the
 * Address, HostsOf lists the exact names for it, and HostAllowed compares a request's Host with
 * that list. The port is part of each name, so HostsOf has to run after a port of 0 has been
 * replaced by the one bound.
 */
#include "cli/serve/listen.h"

#include <arpa/inet.h>

#include <cctype>
#include <cstdlib>

namespace qodds::serve {
namespace {

bool IsV4(const std::string& s) {
    in_addr a;
    return ::inet_pton(AF_INET, s.c_str(), &a) == 1;
}
bool IsV6(const std::string& s) {
    in6_addr a;
    return ::inet_pton(AF_INET6, s.c_str(), &a) == 1;
}

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

std::string Address::UrlHost() const {
    const std::string h = any ? (host == "::" ? "[::1]" : "127.0.0.1") : host;
    return IsV6(h) ? "[" + h + "]" : h;
}

std::string Address::Shown() const {
    return (IsV6(host) ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

bool ParseListen(const std::string& text, Address& out, std::string& why) {
    // Empty text leaves out as it came: a fresh Address keeps loopback and port 0.
    if (text.empty()) return true;
    std::string host, port;
    if (text.front() == '[') {
        const std::size_t close = text.find(']');
        if (close == std::string::npos) {
            why = "'" + text + "': an IPv6 address is written [ADDRESS]:PORT";
            return false;
        }
        host = text.substr(1, close - 1);
        if (close + 1 < text.size()) {
            if (text[close + 1] != ':') {
                why = "'" + text + "': HOST:PORT";
                return false;
            }
            port = text.substr(close + 2);
        }
    } else {
        const std::size_t colon = text.rfind(':');
        host = colon == std::string::npos ? text : text.substr(0, colon);
        if (colon != std::string::npos) port = text.substr(colon + 1);
    }
    if (host.empty()) host = "127.0.0.1";
    if (Lower(host) == "localhost") host = "127.0.0.1";
    if (!IsV4(host) && !IsV6(host)) {
        why = "'" + host + "': an address, such as 127.0.0.1, ::1 or 0.0.0.0";
        return false;
    }
    int p = 0;
    if (!port.empty()) {
        char* end = nullptr;
        const long v = std::strtol(port.c_str(), &end, 10);
        // *end catches what follows the digits, as in "80x". A number too large for a long comes
        // back as the nearest limit, which the range check refuses.
        if (*end || v < 0 || v > 65535) {
            why = "'" + port + "': a port from 0 (a free one) to 65535";
            return false;
        }
        p = int(v);
    }
    // out is written only from here on, so a text that was refused leaves it unchanged.
    out.host = host;
    out.port = p;
    out.any = host == "0.0.0.0" || host == "::";
    in_addr a4;
    in6_addr a6;
    if (::inet_pton(AF_INET, host.c_str(), &a4) == 1)
        out.loopback = (ntohl(a4.s_addr) >> 24) == 127;
    else
        out.loopback = ::inet_pton(AF_INET6, host.c_str(), &a6) == 1 && IN6_IS_ADDR_LOOPBACK(&a6);
    return true;
}

std::vector<std::string> HostsOf(const Address& a) {
    const std::string port = ":" + std::to_string(a.port);
    std::vector<std::string> hosts;
    hosts.push_back(Lower(IsV6(a.host) ? "[" + a.host + "]" : a.host) + port);
    if (a.loopback || a.any) {
        hosts.push_back("localhost" + port);
        hosts.push_back("127.0.0.1" + port);
        hosts.push_back("[::1]" + port);
    }
    return hosts;
}

bool HostAllowed(std::string_view host, const std::vector<std::string>& hosts, const Address& a) {
    const std::string h = Lower(host);
    for (const std::string& ok : hosts)
        if (h == ok) return true;
    if (!a.any) return false;
    // Open to the network: the machine is reached by any of its addresses,
    // each a literal; a name is refused, as rebinding needs one.
    const std::string port = ":" + std::to_string(a.port);
    if (!h.ends_with(port)) return false;
    std::string literal = h.substr(0, h.size() - port.size());
    if (literal.size() > 2 && literal.front() == '[' && literal.back() == ']')
        return IsV6(literal.substr(1, literal.size() - 2));
    return IsV4(literal);
}

Language LanguageOf(std::string_view accept) {
    // The first language of the highest weight.
    double best = -1;
    bool japanese = false;
    while (!accept.empty()) {
        const std::size_t comma = std::min(accept.find(','), accept.size());
        std::string_view item = accept.substr(0, comma);
        accept.remove_prefix(std::min(comma + 1, accept.size()));
        double q = 1.0;
        if (const std::size_t semi = item.find(';'); semi != std::string_view::npos) {
            const std::string params = Lower(item.substr(semi + 1));
            if (const std::size_t at = params.find("q="); at != std::string::npos)
                q = std::atof(params.c_str() + at + 2);
            item = item.substr(0, semi);
        }
        while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
        while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
        if (item.empty() || q <= 0) continue;
        // Strictly greater, so the first of equal weights stays: "en,ja" gives English,
        // "en;q=0.8,ja" Japanese.
        if (q > best) {
            best = q;
            const std::string tag = Lower(item);
            japanese = tag == "ja" || tag.starts_with("ja-");
        }
    }
    return japanese ? Language::Japanese : Language::English;
}

}  // namespace qodds::serve
