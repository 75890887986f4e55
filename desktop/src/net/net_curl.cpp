// libcurl, loaded with the first web request rather than with the program: it brings two dozen
// further libraries along (TLS, Kerberos, LDAP, SSH, IDN, ...), and loading and relocating them
// before `main` lies on the path to the first frame of every start. The program calls curl by
// its own names and types; each name below hands the call to the library's function.
#include <curl/curl.h>
#include <dlfcn.h>

#include <cstdarg>

namespace {

#define BRIMLET_CURL_FUNCTIONS(F)                                                                    \
    F(curl_global_init) F(curl_easy_init) F(curl_easy_setopt) F(curl_easy_getinfo)                   \
    F(curl_easy_perform) F(curl_easy_cleanup) F(curl_easy_reset) F(curl_easy_strerror)               \
    F(curl_slist_append) F(curl_slist_free_all)

struct CurlLibrary {
#define BRIMLET_CURL_MEMBER(name) decltype(&::name) name = nullptr;
    BRIMLET_CURL_FUNCTIONS(BRIMLET_CURL_MEMBER)
#undef BRIMLET_CURL_MEMBER
};

// The library of the interface the program was built against, or none when it or one of its
// functions is missing (then every request fails as one whose handle could not be made).
// Loaded once, by whichever thread asks first; it stays for the rest of the run.
const CurlLibrary* curl_library() {
    static const CurlLibrary* loaded = []() -> const CurlLibrary* {
        static CurlLibrary lib;
        void* handle = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!handle) return nullptr;
        bool complete = true;
#define BRIMLET_CURL_FIND(name)                                                                      \
    lib.name = reinterpret_cast<decltype(lib.name)>(dlsym(handle, #name));                           \
    complete = complete && lib.name;
        BRIMLET_CURL_FUNCTIONS(BRIMLET_CURL_FIND)
#undef BRIMLET_CURL_FIND
        return complete ? &lib : nullptr;
    }();
    return loaded;
}

} // namespace

extern "C" {

CURLcode curl_global_init(long flags) {
    const CurlLibrary* c = curl_library();
    return c ? c->curl_global_init(flags) : CURLE_FAILED_INIT;
}

CURL* curl_easy_init() {
    const CurlLibrary* c = curl_library();
    return c ? c->curl_easy_init() : nullptr;
}

// Every option takes one value, whose type its number's range tells, as curl itself reads it.
CURLcode curl_easy_setopt(CURL* curl, CURLoption option, ...) {
    const CurlLibrary* c = curl_library();
    if (!c) return CURLE_FAILED_INIT;
    va_list value;
    va_start(value, option);
    CURLcode code;
    if (option < CURLOPTTYPE_OBJECTPOINT)
        code = c->curl_easy_setopt(curl, option, va_arg(value, long));
    else if (option < CURLOPTTYPE_FUNCTIONPOINT)
        code = c->curl_easy_setopt(curl, option, va_arg(value, void*));
    else if (option < CURLOPTTYPE_OFF_T)
        code = c->curl_easy_setopt(curl, option, va_arg(value, void (*)()));
    else if (option < CURLOPTTYPE_BLOB)
        code = c->curl_easy_setopt(curl, option, va_arg(value, curl_off_t));
    else
        code = c->curl_easy_setopt(curl, option, va_arg(value, void*));
    va_end(value);
    return code;
}

// Every item is read into the place one pointer names.
CURLcode curl_easy_getinfo(CURL* curl, CURLINFO info, ...) {
    const CurlLibrary* c = curl_library();
    if (!c) return CURLE_FAILED_INIT;
    va_list place;
    va_start(place, info);
    const CURLcode code = c->curl_easy_getinfo(curl, info, va_arg(place, void*));
    va_end(place);
    return code;
}

CURLcode curl_easy_perform(CURL* curl) {
    const CurlLibrary* c = curl_library();
    return c ? c->curl_easy_perform(curl) : CURLE_FAILED_INIT;
}

void curl_easy_cleanup(CURL* curl) {
    if (const CurlLibrary* c = curl_library()) c->curl_easy_cleanup(curl);
}

void curl_easy_reset(CURL* curl) {
    if (const CurlLibrary* c = curl_library()) c->curl_easy_reset(curl);
}

const char* curl_easy_strerror(CURLcode code) {
    const CurlLibrary* c = curl_library();
    // curl's own text for a library that could not start.
    return c ? c->curl_easy_strerror(code) : "Failed initialization";
}

curl_slist* curl_slist_append(curl_slist* list, const char* text) {
    const CurlLibrary* c = curl_library();
    return c ? c->curl_slist_append(list, text) : nullptr;
}

void curl_slist_free_all(curl_slist* list) {
    if (const CurlLibrary* c = curl_library()) c->curl_slist_free_all(list);
}

} // extern "C"
