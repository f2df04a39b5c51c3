// The string table: every narrow and wide string of a state, interned once.
// Narrow and wide strings share the table but never match each other.
#include <cstdlib>

#include "nblib/lua/object.h"
#include "nblib/lua/state.h"

namespace nbl {

namespace {

// Rehooks every chained string into a fresh bucket vector without reallocating strings; newsize
// must be a power of two, because a string's bucket is its hash masked with newsize - 1.
void ResizeStrings(lua_State* L, size_t newsize) {
    GlobalState* g = G(L);
    std::vector<String*> nt(newsize, nullptr);
    for (String* s : g->strt) {
        while (s) {
            String* next = s->hnext;
            size_t h = s->hash & (newsize - 1);
            s->hnext = nt[h];
            nt[h] = s;
            s = next;
        }
    }
    // Accounts only the change in bucket pointers: growing from 64 to 128 adds 64 pointers, and
    // shrinking gives a negative amount.
    AccountBytes(L, (ptrdiff_t)(newsize - g->strt.size()) * (ptrdiff_t)sizeof(String*));
    g->strt.swap(nt);
}

// Does no lookup, so callers search the bucket first; the block holds the header plus len + 1 code
// units, leaving room for the terminator.
String* NewStringObject(lua_State* L, const void* data, size_t len, bool wide, uint32_t h) {
    GlobalState* g = G(L);
    size_t unit = wide ? 2 : 1;
    size_t size = sizeof(String) + (len + 1) * unit;
    String* s = static_cast<String*>(Alloc(L, size));
    s->gcnext = nullptr;
    s->tt = wide ? TWSTRING : TSTRING;
    s->marked = 0;
    s->wide = wide ? 1 : 0;
    s->reserved = 0;
    s->hash = h;
    s->len = len;
    std::memcpy(s->data(), data, len * unit);
    if (wide)
        s->wdata()[len] = 0;
    else
        s->data()[len] = 0;
    // Doubles the buckets once the string count reaches the bucket count; the bucket is chosen
    // only after this, since it depends on the new size.
    if (g->strnuse >= g->strt.size() && g->strt.size() <= (1u << 30)) ResizeStrings(L, g->strt.size() * 2);
    size_t idx = h & (g->strt.size() - 1);
    s->hnext = g->strt[idx];
    g->strt[idx] = s;
    g->strnuse++;
    return s;
}

}  // namespace

void InitStrings(lua_State* L) { ResizeStrings(L, 64); }

String* NewString(lua_State* L, const char* str, size_t len) {
    GlobalState* g = G(L);
    uint32_t h = HashBytes(str, len);
    // A match needs equal hash, width, length and bytes; the width check keeps a narrow and a wide
    // string apart even when their bytes agree.
    for (String* s = g->strt[h & (g->strt.size() - 1)]; s; s = s->hnext)
        if (s->hash == h && !s->wide && s->len == len && std::memcmp(s->data(), str, len) == 0) return s;
    return NewStringObject(L, str, len, false, h);
}

String* NewWString(lua_State* L, const uint16_t* str, size_t len) {
    GlobalState* g = G(L);
    uint32_t h = HashUnits(str, len);
    for (String* s = g->strt[h & (g->strt.size() - 1)]; s; s = s->hnext)
        if (s->hash == h && s->wide && s->len == len && std::memcmp(s->wdata(), str, len * 2) == 0) return s;
    return NewStringObject(L, str, len, true, h);
}

// Frees every string not marked (reserved words are kept); clears marks.
void SweepStrings(lua_State* L, bool all) {
    GlobalState* g = G(L);
    for (auto& head : g->strt) {
        String** p = &head;
        while (String* s = *p) {
            // Survivors get their mark cleared for the next cycle; with all set, reserved strings
            // are freed too.
            if ((s->marked & 1) || (s->reserved && !all)) {
                s->marked = 0;
                p = &s->hnext;
            } else {
                *p = s->hnext;
                g->strnuse--;
                Free(L, s, sizeof(String) + (s->len + 1) * (s->wide ? 2 : 1));
            }
        }
    }
    if (all) {
        AccountBytes(L, -(ptrdiff_t)(g->strt.size() * sizeof(String*)));
        std::vector<String*>().swap(g->strt);
    } else {
        // Halves while under a quarter full, never below 64: 1024 buckets holding 100 strings go
        // to 512, then 256, and stop because 100 is not below 64.
        size_t size = g->strt.size();
        while (g->strnuse < size / 4 && size > 64) size /= 2;
        if (size != g->strt.size()) ResizeStrings(L, size);
    }
}

}  // namespace nbl
