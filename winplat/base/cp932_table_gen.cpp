// Writes the CP932 decoding table that the codec is built with, as the C
// library's converter decodes each byte and each pair of bytes: the codec
// then decodes as the converter does, without loading the converter's module
// on every run of a program.
//
// cp932-table-gen OUTPUT
#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

// What the converter makes of the bytes: the character, or -1 where they
// are no whole character, or -2 where they begin one.
long Decode(iconv_t cd, const char* bytes, std::size_t n) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char out[8];
    char* in = const_cast<char*>(bytes);
    char* o = out;
    std::size_t inLeft = n, outLeft = sizeof out;
    if (iconv(cd, &in, &inLeft, &o, &outLeft) == std::size_t(-1)) return errno == EINVAL ? -2 : -1;
    if (inLeft != 0 || outLeft != sizeof out - 4) return -1;
    const unsigned char* u = reinterpret_cast<unsigned char*>(out);
    return long(u[0]) << 24 | long(u[1]) << 16 | long(u[2]) << 8 | long(u[3]);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
        return 2;
    }
    const iconv_t cd = iconv_open("UCS-4BE", "CP932");
    if (cd == iconv_t(-1)) {
        std::perror("iconv_open CP932");
        return 1;
    }
    FILE* f = std::fopen(argv[1], "w");
    if (!f) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(f, "// Made by cp932-table-gen from the C library's CP932 converter.\n");
    // A single byte: its character, kLead where a pair begins, kNone.
    std::fprintf(f, "constexpr char16_t kSingle[256] = {");
    int leads[256];
    int nLeads = 0;
    for (int b = 0; b < 256; ++b) {
        const char c = char(b);
        const long u = Decode(cd, &c, 1);
        if (u > 0xFFFD) {
            std::fprintf(stderr, "byte %02X decodes beyond the BMP\n", b);
            return 1;
        }
        leads[b] = u == -2 ? nLeads++ : -1;
        std::fprintf(f, "%s0x%04lX,", b % 8 ? " " : "\n    ",
                     u == -2   ? 0xFFFFL
                     : u == -1 ? 0xFFFEL
                               : u);
    }
    std::fprintf(f, "\n};\n");
    std::fprintf(f, "constexpr unsigned char kLeadIndex[256] = {");
    for (int b = 0; b < 256; ++b)
        std::fprintf(f, "%s%d,", b % 16 ? " " : "\n    ", leads[b] < 0 ? 255 : leads[b]);
    std::fprintf(f, "\n};\n");
    // A pair by its lead's index and its second byte: the character, or
    // kNone where the pair is none.
    std::fprintf(f, "constexpr char16_t kPair[%d][256] = {", nLeads > 0 ? nLeads : 1);
    for (int b = 0; b < 256; ++b) {
        if (leads[b] < 0) continue;
        std::fprintf(f, "\n    {");
        for (int t = 0; t < 256; ++t) {
            const char pair[2] = {char(b), char(t)};
            const long u = Decode(cd, pair, 2);
            if (u > 0xFFFD) {
                std::fprintf(stderr, "pair %02X %02X decodes beyond the BMP\n", b, t);
                return 1;
            }
            std::fprintf(f, "%s0x%04lX,", t % 8 ? " " : "\n        ", u < 0 ? 0xFFFEL : u);
        }
        std::fprintf(f, "\n    },");
    }
    std::fprintf(f, "\n};\n");
    iconv_close(cd);
    return std::fclose(f) == 0 ? 0 : 1;
}
