#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "cli/modules/modules.h"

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

// In the build tree the modules are beside the program; installed, in its
// private library folder, which a message names when the module is missing.
void* Open(const char* file, std::string& why) {
    const std::string dir = ProgramDir();
    const std::string beside = dir + "/" + file;
    const std::string installed = dir + "/" QODDS_MODULE_DIR_FROM_BIN "/" + file;
    const std::string& path = ::access(beside.c_str(), F_OK) == 0 ? beside : installed;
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
    if (!table) why = std::string(file) + ": a module of another build of this program";
    return table;
}

// Loaded at the first call that needs it; a failure is kept, as trying
// again would fail the same way.
template <typename Table>
const Table* Once(const char* file, const char* entry, std::string& why) {
    static std::string failure;
    static const Table* table = Load<Table>(file, entry, failure);
    if (!table) why = failure;
    return table;
}

}  // namespace

const DrawModule* LoadDrawModule(std::string& why) {
    return Once<DrawModule>("quillora-odds-draw.so", "quillora_odds_draw_module", why);
}

const DbModule* LoadDbModule(std::string& why) {
    return Once<DbModule>("quillora-odds-db.so", "quillora_odds_db_module", why);
}

const ArchiveModule* LoadArchiveModule(std::string& why) {
    return Once<ArchiveModule>("quillora-odds-archive.so", "quillora_odds_archive_module", why);
}

const ServeModule* LoadServeModule(std::string& why) {
    return Once<ServeModule>("quillora-odds-serve.so", "quillora_odds_serve_module", why);
}

}  // namespace qodds
