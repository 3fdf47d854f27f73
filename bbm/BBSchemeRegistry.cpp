// The scheme registry: every scheme file registers its query function at
// start-up, in link order; a job's scheme is built by the numeric ID in
// "Bad block handling type" and placed in the aligned buffer pool.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "bbm/BadBlockMgr.h"
#include "frame/LM_Phapi.h"
#include "platform/ose.h"

// Zero-initialised before any static initialiser runs, so that registration
// from other files' initialisers is safe in any order.
BadBlockMgr::BBSchemeQuery BadBlockMgr::BBQ_Ptrs[MAX_BB_SCHEMES];
// Also the index of the next free slot: entries 0 to iNumBBQEntries - 1 hold the schemes in the
// order they registered.
int BadBlockMgr::iNumBBQEntries;

namespace {

constexpr size_t SETTING_NAME_LEN = 100;
constexpr size_t LISTING_LEN = 2048;
// The pending text plus the next line stays below this length, so a printed piece has at most 1023
// characters.
constexpr size_t LISTING_FLUSH = 1024;

// The number travels in the pointer value itself, so the result is converted back to an integer
// and never dereferenced. On false, *id is not written.
bool QueryId(BadBlockMgr::BBSchemeQuery query, uint32_t* id) {
    void* out = nullptr;
    if (!query(BadBlockMgr::BB_QUERY_UNIQUE_ID, &out)) return false;
    *id = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(out));
    return true;
}

// The answer is a function address carried in a void*, turned back by the reverse of the cast in
// AnswerSchemeQuery. This relies on the platform allowing such conversions.
bool QueryConstruct(BadBlockMgr::BBSchemeQuery query, BadBlockMgr::BBSchemeCtr* construct) {
    void* out = nullptr;
    if (!query(BadBlockMgr::BB_QUERY_CONSTRUCT, &out)) return false;
    *construct = reinterpret_cast<BadBlockMgr::BBSchemeCtr>(out);
    return true;
}

// Hands on the query function's own pointer without a copy, so the text must stay valid as long as
// the caller uses it.
bool QueryText(BadBlockMgr::BBSchemeQuery query, BadBlockMgr::BB_SUPPORT_QUERY_E what, const char** text) {
    void* out = nullptr;
    if (!query(what, &out)) return false;
    *text = static_cast<const char*>(out);
    return true;
}

}  // namespace

// Packs every kind of answer into one void*: texts as pointers, the ID as the pointer value, the
// construct function as its address. The helpers above unpack them with the matching casts, so
// both sides must change together. A query of another kind returns false and leaves *out alone.
bool BadBlockMgr::AnswerSchemeQuery(BB_SUPPORT_QUERY_E query, void** out, const char* name, uint32_t id,
                                    const char* file_name, BBSchemeCtr construct) {
    switch (query) {
        case BB_QUERY_NAME: *out = const_cast<char*>(name); return true;
        case BB_QUERY_UNIQUE_ID: *out = reinterpret_cast<void*>(static_cast<uintptr_t>(id)); return true;
        case BB_QUERY_FILE_NAME: *out = const_cast<char*>(file_name); return true;
        case BB_QUERY_CONSTRUCT: *out = reinterpret_cast<void*>(construct); return true;
    }
    return false;
}

// Returns the count after adding, so the first scheme gets 1. A full table gives -1 and a debug
// line, and the scheme stays unregistered while start-up goes on.
int BadBlockMgr::AddBBScheme(BBSchemeQuery query) {
    if (iNumBBQEntries >= MAX_BB_SCHEMES) {
        dbgprintf("BadBlockMgr::AddBBScheme Over range while iNumBBQEntries = #%d\n", iNumBBQEntries);
        return -1;
    }
    BBQ_Ptrs[iNumBBQEntries++] = query;
    return iNumBBQEntries;
}

bool BadBlockMgr::GetBBSchemeCallBack(int id, BBSchemeQuery* out) {
    *out = nullptr;
    // The search follows registration order, so of two schemes with the same ID the one registered
    // first is found. An entry that does not answer the ID query is passed over.
    for (int k = 0; k < iNumBBQEntries; ++k) {
        uint32_t entry_id;
        // Construct casts the unsigned setting to int and this cast reverses it, so IDs from
        // 0x80000000 up still match.
        if (BBQ_Ptrs[k] != nullptr && QueryId(BBQ_Ptrs[k], &entry_id) && entry_id == static_cast<uint32_t>(id)) {
            *out = BBQ_Ptrs[k];
            return true;
        }
    }
    return false;
}

BadBlockMgr::BBSchemeQuery BadBlockMgr::BBSchemeAt(int index) {
    return index >= 0 && index < iNumBBQEntries ? BBQ_Ptrs[index] : nullptr;
}

bool BadBlockMgr::BBSchemeGetName(BBSchemeQuery query, const char** name) {
    *name = nullptr;
    return query != nullptr && QueryText(query, BB_QUERY_NAME, name) && *name != nullptr;
}

// False means that no construct function could be obtained; *out is then left as it was.
bool BadBlockMgr::BBSchemeContruct(BBSchemeQuery query, BB_SCHEME_PARAMS* params, BadBlockMgr** out) {
    BBSchemeCtr construct = nullptr;
    if (query == nullptr || !QueryConstruct(query, &construct) || construct == nullptr) return false;
    *out = construct(params);
    return true;
}

// Goes from setting to ID, from ID to query function, and from there to the object. The scheme's
// name is logged before the object is built, so when its construction fails the log already shows
// which scheme was chosen.
BadBlockMgr* BadBlockMgr::Construct(BB_SCHEME_PARAMS* params, const char* setting_name) {
    char name[SETTING_NAME_LEN];
    // A NULL setting_name selects the usual setting; a name longer than 99 characters is cut.
    std::snprintf(name, sizeof name, "%s", setting_name != nullptr ? setting_name : m_spec_func_BB_type);

    LM_ASSERT(params != nullptr && params->flash_api != nullptr);
    FlashProgAPI* host = params->flash_api;
    uint32_t id = 0;
    ReadRequiredSetting(host, name, &id, MISSING_PARAMETER, __LINE__, __FILE_NAME__);

    BBSchemeQuery query = nullptr;
    if (!GetBBSchemeCallBack(static_cast<int>(id), &query))
        Failf(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Unsupported %s ID=0x%2X", name, id);

    const char* scheme_name = nullptr;
    if (!BBSchemeGetName(query, &scheme_name))
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Error querying BadBlocking Scheme");
    std::string line = std::string("Bad blocking scheme = ") + scheme_name;
    host->EvtLogPost(line.c_str());

    BadBlockMgr* scheme = nullptr;
    if (!BBSchemeContruct(query, params, &scheme))
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Error constructing BadBlocking Scheme");
    return scheme;
}

int BadBlockMgr::GetAllBBSchemes() {
    std::string listing = "Registered Bad Blocking schemes are:\n";
    listing.reserve(LISTING_LEN);
    for (int k = 0; k < iNumBBQEntries; ++k) {
        BBSchemeQuery query = BBQ_Ptrs[k];
        if (query == nullptr) ExcErrorMsg(ERR_INTERNAL, __LINE__, __FILE_NAME__, "assert failed: fpQuery!=NULL");
        const char* name = nullptr;
        const char* file_name = nullptr;
        uint32_t id = 0;
        BBSchemeCtr construct = nullptr;
        char line[256];
        // The && chain stops at the first query that fails, so a scheme must answer all four to
        // get a normal line. One that does not is listed with an error text and still counts in
        // the return value.
        if (QueryText(query, BB_QUERY_NAME, &name) && QueryId(query, &id) &&
            QueryText(query, BB_QUERY_FILE_NAME, &file_name) && QueryConstruct(query, &construct))
            std::snprintf(line, sizeof line, "    %-30s\tID=0x%2X  FileName=%-20s\n", name ? name : "", id,
                          file_name ? file_name : "");
        else
            std::snprintf(line, sizeof line, "Error querying BadBlocking Scheme\n");
        // The debug output takes at most 1023 characters per print.
        if (listing.size() + std::strlen(line) >= LISTING_FLUSH) {
            dbgprintf("%s", listing.c_str());
            listing.clear();
        }
        // Appended only after the flush check, so a line is never split between two prints.
        listing += line;
    }
    if (!listing.empty()) dbgprintf("%s", listing.c_str());
    return iNumBBQEntries;
}

// ---------------------------------------------------------------- placement in the aligned buffer pool

void* BadBlockMgr::operator new(size_t size, ALIGNED_BUF_E) {
    // The ALIGNED_BUF_E argument only selects this overload; the block comes from the same pool
    // that both operator delete forms and DeleteObj return it to.
    void* block = LM_Phapi::AlignedBufGet(static_cast<uint32_t>(size));
    // Only without a host does a refused block come back here; never build at NULL.
    LM_ASSERT(block != nullptr);
    return block;
}

// The language calls this form when a constructor throws inside the matching placement new, so the
// block is not lost.
void BadBlockMgr::operator delete(void* p, ALIGNED_BUF_E) { LM_Phapi::AlignedBufFree(p); }

void BadBlockMgr::operator delete(void* p) { LM_Phapi::AlignedBufFree(p); }

// Runs the destructor first and frees the block second, because the destructor still reads members
// stored in that block. The object must start at the beginning of a pool block, and no pointer to
// it may be used afterwards.
void BadBlockMgr::DeleteObj() {
    void* block = this;
    this->~BadBlockMgr();
    LM_Phapi::AlignedBufFree(block);
}
