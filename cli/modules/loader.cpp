#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include "cli/modules/host.h"

namespace qodds {
namespace {

// The folder of the running program, from the kernel: a module is looked
// for where the program was installed beside it, never by a search path
// that the environment could point elsewhere.
std::string ProgramDir() {
    char buf[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    const std::string path(buf, std::size_t(n));
    return path.substr(0, path.rfind('/'));
}

// The class of this program's own objects.
constexpr unsigned char kElfClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;

bool ReadAt(int fd, void* buf, std::size_t size, std::uint64_t offset) {
    auto* p = static_cast<char*>(buf);
    while (size > 0) {
        const ssize_t n = ::pread(fd, p, size, off_t(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= std::size_t(n);
        offset += std::uint64_t(n);
    }
    return true;
}

// Whether [offset, offset + count * size) lies within a file of fileSize.
bool Within(std::uint64_t offset, std::uint64_t count, std::uint64_t size, std::uint64_t fileSize) {
    if (count == 0) return true;
    if (size != 0 && count > (fileSize / size) + 1) return false;
    const std::uint64_t end = offset + count * size;
    return end >= offset && end <= fileSize;
}

// The module's file checked before the dynamic loader maps it: a file cut
// short maps pages past its end, and touching them ends the program with
// SIGBUS. A shared object of this machine's class whose headers, segments
// and sections all lie within the file is given to dlopen, as is a file that
// cannot be opened, which dlopen then names; anything else is refused with
// why.
bool Damaged(const std::string& path, std::string& why) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = path + ": not a regular file";
        return true;
    }
    const std::uint64_t size = std::uint64_t(st.st_size);
    const auto cut = [&] {
        why = path + ": the file is cut short (" + std::to_string(size) +
              " bytes); install the program again";
        return true;
    };
    ElfW(Ehdr) eh{};
    if (size < sizeof eh || !ReadAt(fd, &eh, sizeof eh, 0)) return cut();
    if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != kElfClass ||
        eh.e_type != ET_DYN || eh.e_phentsize != sizeof(ElfW(Phdr)) ||
        (eh.e_shnum != 0 && eh.e_shentsize != sizeof(ElfW(Shdr)))) {
        why = path + ": not a module of this program";
        return true;
    }
    if (!Within(eh.e_phoff, eh.e_phnum, sizeof(ElfW(Phdr)), size) ||
        !Within(eh.e_shoff, eh.e_shnum, sizeof(ElfW(Shdr)), size))
        return cut();
    std::vector<ElfW(Phdr)> ph(eh.e_phnum);
    if (!ph.empty() && !ReadAt(fd, ph.data(), ph.size() * sizeof ph[0], eh.e_phoff)) return cut();
    for (const ElfW(Phdr) & p : ph)
        if (p.p_type == PT_LOAD && !Within(p.p_offset, 1, p.p_filesz, size)) return cut();
    std::vector<ElfW(Shdr)> sh(eh.e_shnum);
    if (!sh.empty() && !ReadAt(fd, sh.data(), sh.size() * sizeof sh[0], eh.e_shoff)) return cut();
    for (const ElfW(Shdr) & s : sh)
        if (s.sh_type != SHT_NOBITS && !Within(s.sh_offset, 1, s.sh_size, size)) return cut();
    return false;
}

// In the build tree the modules are beside the program; installed, in its
// private library folder, which a message names when the module is missing.
void* Open(const char* file, std::string& why) {
    const std::string dir = ProgramDir();
    const std::string beside = dir + "/" + file;
    const std::string installed = dir + "/" QODDS_MODULE_DIR_FROM_BIN "/" + file;
    const std::string& path = ::access(beside.c_str(), F_OK) == 0 ? beside : installed;
    if (Damaged(path, why)) return nullptr;
    // Never closed: its code runs until the program ends.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* e = ::dlerror();
        why = e ? e : path + ": " + std::strerror(ENOENT);
    }
    return handle;
}

template <typename Table>
const Table* Load(const char* file, const char* entry, std::string& why) {
    void* handle = Open(file, why);
    if (!handle) return nullptr;
    using Entry = const Table* (*)(const ModuleHost*);
    const auto start = reinterpret_cast<Entry>(::dlsym(handle, entry));
    if (!start) {
        why = std::string(file) + ": not a module of this program";
        return nullptr;
    }
    ModuleHost host;
    host.translation = CurrentTranslation();
    const Table* table = start(&host);
    if (!table)
        why = std::string(file) + ": a module of another build of this program; install the " +
              "program and its modules again";
    return table;
}

// Loaded at the first call that needs it; a failure is kept, as trying
// again would fail the same way. A module left out of the build (its
// library was not found when the program was configured) is not looked for.
template <typename Table>
const Table* Once(bool built, const char* file, const char* entry, const char* library,
                  std::string& why) {
    static std::string failure;
    static const Table* table = [&]() -> const Table* {
        if (built) return Load<Table>(file, entry, failure);
        failure = std::string(file) + ": not built, as " + library +
                  " was not found when this program was configured";
        return nullptr;
    }();
    if (!table) why = failure;
    return table;
}

}  // namespace

const DrawModule* LoadDrawModule(std::string& why) {
    return Once<DrawModule>(QODDS_BUILT_DRAW, "quillora-odds-draw.so", "quillora_odds_draw_module",
                            "Qt Widgets", why);
}

const DbModule* LoadDbModule(std::string& why) {
    return Once<DbModule>(QODDS_BUILT_DB, "quillora-odds-db.so", "quillora_odds_db_module",
                          "SQLite", why);
}

const PgModule* LoadPgModule(std::string& why) {
    return Once<PgModule>(QODDS_BUILT_PG, "quillora-odds-pg.so", "quillora_odds_pg_module", "libpq",
                          why);
}

const ArchiveModule* LoadArchiveModule(std::string& why) {
    return Once<ArchiveModule>(QODDS_BUILT_ARCHIVE, "quillora-odds-archive.so",
                               "quillora_odds_archive_module", "libarchive", why);
}

const WatchModule* LoadWatchModule(std::string& why) {
    return Once<WatchModule>(QODDS_BUILT_WATCH, "quillora-odds-watch.so",
                             "quillora_odds_watch_module", "SQLite and libpq", why);
}

const ServeModule* LoadServeModule(std::string& why) {
    return Once<ServeModule>(QODDS_BUILT_SERVE, "quillora-odds-serve.so",
                             "quillora_odds_serve_module", "cpp-httplib, SQLite and libpq", why);
}

const NotifyModule* LoadNotifyModule(std::string& why) {
    return Once<NotifyModule>(QODDS_BUILT_NOTIFY, "quillora-odds-notify.so",
                              "quillora_odds_notify_module", "libdbus", why);
}

}  // namespace qodds
