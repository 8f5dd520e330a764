/*
 * Loads an effect module as a shared library with dlopen and looks up its exported entry point,
 * keeping the library open until the next Load or destruction. Load first closes any module it
 * already holds. It then checks the path with stat, so a missing file gets its own message. After
 * each failure error_ holds the reason and handle_ is null.
 */
#include <dlfcn.h>
#include <sys/stat.h>

#include "host/HostStandIn.h"

namespace standin {

EffectModule::~EffectModule() {
    if (handle_ != nullptr) {
        dlclose(handle_);
    }
}

bool EffectModule::Load(const std::string& path) {
    if (handle_ != nullptr) {
        dlclose(handle_);
        handle_ = nullptr;
        entry_ = nullptr;
    }
    error_.clear();
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        error_ = "no such effect module: " + path;
        return false;
    }
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        const char* reason = dlerror();
        error_ = "cannot load effect module " + path + ": " + (reason ? reason : "unknown error");
        return false;
    }
    void* symbol = dlsym(handle_, PF_ENTRY_POINT_NAME);
    if (symbol == nullptr) {
        error_ = "effect module " + path + " does not export " PF_ENTRY_POINT_NAME;
        dlclose(handle_);
        handle_ = nullptr;
        return false;
    }
    entry_ = reinterpret_cast<PF_EntryPointFunc>(symbol);
    return true;
}

}  // namespace standin
