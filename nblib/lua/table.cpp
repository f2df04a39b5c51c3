// Tables: an array part for the keys 1..sizearray and a hash part of
// 2^lsizenode nodes with chained scatter (a colliding key that is not in its
// main position is moved away). When the hash part is full the table is
// rebuilt with the array part sized so that more than half of it is in use.
#include <algorithm>
#include <cmath>
#include <vector>

#include "nblib/lua/object.h"
#include "nblib/lua/state.h"

namespace nbl {

// TableNext still finds a node holding this key by its gc pointer, and NewKey treats such a node
// as being in its own main position.
constexpr int TDEADKEY = 12;  // key of a cleared weak entry: kept for `next'
constexpr int kMaxBits = 26;  // largest array part is 2^kMaxBits

// Shared empty hash part: its nil key and null next make every lookup end at kNilValue, and a
// table using it has lastfree equal to node, so NewKey finds no free node and rehashes instead of
// writing here.
Node gDummyNode = {{{nullptr}, TNIL}, {{nullptr}, TNIL}, nullptr};

namespace {

inline bool IsDummy(const Table* t) { return t->node == &gDummyNode; }

// HashMod divides by an odd number, (sizenode - 1) | 1, so for 8 nodes it takes h % 7 and for 1
// node it always gives slot 0; numbers and pointers use it, while strings and booleans mask with
// HashPow2.
inline Node* HashMod(const Table* t, size_t h) { return &t->node[h % (size_t)((t->sizenode() - 1) | 1)]; }
inline Node* HashPow2(const Table* t, size_t h) { return &t->node[h & (size_t)(t->sizenode() - 1)]; }

inline Node* HashNum(const Table* t, double n) {
    // +0 and -0 have different bit patterns, so zero is sent to slot 0 before the bit hash could
    // split them.
    if (n == 0) return &t->node[0];  // +0 and -0
    int i;
    // Integer-valued doubles hash by their int value; other doubles fold the high 32 bits of their
    // bit pattern into the low ones.
    if (DoubleToInt(n, &i)) return HashMod(t, static_cast<unsigned>(i));
    uint64_t bits;
    std::memcpy(&bits, &n, sizeof bits);
    return HashMod(t, static_cast<size_t>(bits ^ (bits >> 32)));
}

Node* MainPosition(const Table* t, const Value* key) {
    switch (key->tt) {
        case TNUMBER: return HashNum(t, key->n);
        case TSTRING:
        case TWSTRING: return HashPow2(t, StrValue(key)->hash);
        case TBOOLEAN: return HashPow2(t, static_cast<size_t>(key->b));
        // Pointers are shifted right by 3 before hashing.
        default: return HashMod(t, reinterpret_cast<uintptr_t>(key->p) >> 3);
    }
}

// Array index of a number key, or 0.
inline int ArrayIndex(const Value* key) {
    if (key->tt != TNUMBER) return 0;
    double n = key->n;
    int k;
    return (DoubleToInt(n, &k) && k > 0) ? k : 0;
}

// Walks the chain from the number's main position comparing with ==, so a stored 0 is found for
// either zero.
const Value* GetNumKey(const Table* t, double n) {
    Node* nd = HashNum(t, n);
    do {
        if (nd->key.tt == TNUMBER && nd->key.n == n) return &nd->val;
        nd = nd->next;
    } while (nd);
    return &kNilValue;
}

const Value* GetGeneric(const Table* t, const Value* key) {
    Node* n = MainPosition(t, key);
    do {
        if (RawEqual(&n->key, key)) return &n->val;
        n = n->next;
    } while (n);
    return &kNilValue;
}

// A negative lsize selects the shared dummy; otherwise every node starts with nil key and value,
// and lastfree starts one past the end because NewKey scans it downward.
void SetNodeVector(lua_State* L, Table* t, int lsize) {
    if (lsize < 0) {
        t->node = &gDummyNode;
        t->lsizenode = 0;
        t->lastfree = t->node;  // no free position: first insertion rehashes
        return;
    }
    // Stops at 2^26 nodes, raising "table overflow".
    if (lsize > kMaxBits) RunError(L, "table overflow");
    int size = 1 << lsize;
    t->node = static_cast<Node*>(Alloc(L, sizeof(Node) * size));
    for (int i = 0; i < size; i++) {
        t->node[i].next = nullptr;
        SetNil(&t->node[i].key);
        SetNil(&t->node[i].val);
    }
    t->lsizenode = static_cast<uint8_t>(lsize);
    t->lastfree = t->node + size;
}

// New slots are set to nil; shrinking drops the tail, so TableResize copies out its values first.
void SetArrayVector(lua_State* L, Table* t, int size) {
    Value* na = static_cast<Value*>(Realloc(L, t->array, sizeof(Value) * t->sizearray, sizeof(Value) * size));
    for (int i = t->sizearray; i < size; i++) SetNil(&na[i]);
    t->array = na;
    t->sizearray = size;
}

inline void FreeNodes(lua_State* L, Node* node, int lsize) {
    if (node != &gDummyNode) Free(L, node, sizeof(Node) * (1u << lsize));
}

// Counts integer keys per power-of-two slice: nums[i] = keys in (2^(i-1), 2^i].
int CountIntKey(const Value* key, int* nums) {
    int k = ArrayIndex(key);
    // Keys above 2^26 are not counted, so they always stay in the hash part.
    if (k == 0 || k > (1 << kMaxBits)) return 0;
    nums[CeilLog2(static_cast<unsigned>(k))]++;
    return 1;
}

// Largest n (power of two) with more than n/2 of the keys 1..n present.
int ComputeSizes(int* nums, int* narray) {
    int a = 0, na = 0, n = 0;
    // Example: keys 1, 2, 3 and 5 give nums[0..3] = 1, 1, 1, 1 and narray = 4; sizes 1, 2 and 4
    // each have more than half their slots used, then the loop stops at 8 because 4 is not below
    // 4, giving an array of 4 holding 3 keys while key 5 goes to the hash part.
    for (int i = 0, twotoi = 1; twotoi / 2 < *narray; i++, twotoi *= 2) {
        if (nums[i] > 0) {
            a += nums[i];
            if (a > twotoi / 2) {
                n = twotoi;
                na = a;
            }
        }
    }
    *narray = n;
    return na;
}

// Counts every non-nil entry in both parts plus the key being inserted, then resizes so that the
// hash part holds what the chosen array part does not.
void Rehash(lua_State* L, Table* t, const Value* extra) {
    int nums[kMaxBits + 1] = {};
    int totaluse = 0, nasize = 0;
    int i = 1;
    // Slice lg covers indices up to 2^lg; i carries over between slices, and the loop ends once
    // the array part is exhausted.
    for (int lg = 0, ttlg = 1; lg <= kMaxBits; lg++, ttlg *= 2) {
        int lim = ttlg;
        if (lim > t->sizearray) {
            lim = t->sizearray;
            if (i > lim) break;
        }
        int c = 0;
        for (; i <= lim; i++)
            if (t->array[i - 1].tt != TNIL) c++;
        nums[lg] += c;
        nasize += c;
    }
    totaluse = nasize;
    // hash part
    for (int i = t->sizenode() - 1; i >= 0; i--) {
        Node* n = &t->node[i];
        if (n->val.tt != TNIL) {
            nasize += CountIntKey(&n->key, nums);
            totaluse++;
        }
    }
    // Counting the pending key leaves room for it after the resize.
    nasize += CountIntKey(extra, nums);
    totaluse++;
    int narray = nasize;
    int inarray = ComputeSizes(nums, &narray);
    TableResize(L, t, narray, totaluse - inarray);
}

// If the main position is taken, the key gets a free node; when the occupant is not in its own
// main position it is moved to that node and the new key takes its place, otherwise the new key is
// chained right after it.
Value* NewKey(lua_State* L, Table* t, const Value* key) {
    Node* mp = MainPosition(t, key);
    if (mp->val.tt != TNIL || IsDummy(t)) {
        Node* n = nullptr;
        while (t->lastfree > t->node) {
            t->lastfree--;
            // Only nodes with a nil key count as free; a node whose value was set to nil keeps its
            // key and is not reused here.
            if (t->lastfree->key.tt == TNIL) {
                n = t->lastfree;
                break;
            }
        }
        if (!n) {
            // After the rehash the key is inserted again through TableSet, which may now place it
            // in the array part.
            Rehash(L, t, key);
            return TableSet(L, t, key);
        }
        Node* othern = mp->key.tt == TDEADKEY ? mp : MainPosition(t, &mp->key);
        if (othern != mp) {
            while (othern->next != mp) othern = othern->next;
            othern->next = n;
            *n = *mp;
            mp->next = nullptr;
            SetNil(&mp->val);
        } else {
            n->next = mp->next;
            mp->next = n;
            mp = n;
        }
    }
    // Only the key is written; the caller stores the value through the returned slot.
    mp->key = *key;
    return &mp->val;
}

}  // namespace


const Value* TableGetNum(Table* t, double key) { return GetNumKey(t, key); }

const Value* TableGet(Table* t, const Value* key) {
    switch (key->tt) {
        case TNIL: return &kNilValue;
        case TSTRING:
        case TWSTRING: return TableGetStr(t, StrValue(key));
        case TNUMBER: {
            int k;
            if (DoubleToInt(key->n, &k)) return TableGetInt(t, k);
            return GetNumKey(t, key->n);
        }
        default: return GetGeneric(t, key);
    }
}

Value* TableSet(lua_State* L, Table* t, const Value* key) {
    t->flags = 0;
    const Value* p = TableGet(t, key);
    // A key that is present with a nil value gets its own slot back, so it is never inserted
    // twice.
    if (p != &kNilValue) return const_cast<Value*>(p);
    if (key->tt == TNIL) RunError(L, "table index is nil");
    if (key->tt == TNUMBER && std::isnan(key->n)) RunError(L, "table index is NaN");
    // A -0 key is stored as +0, so TableNext reports it as 0.
    if (key->tt == TNUMBER && key->n == 0 && std::signbit(key->n)) {
        Value z;
        SetNumber(&z, 0.0);
        return NewKey(L, t, &z);
    }
    return NewKey(L, t, key);
}

Value* TableSetInt(lua_State* L, Table* t, int key) {
    const Value* p = TableGetInt(t, key);
    if (p != &kNilValue) return const_cast<Value*>(p);
    Value k;
    SetNumber(&k, key);
    t->flags = 0;
    return NewKey(L, t, &k);
}

Value* TableSetStr(lua_State* L, Table* t, String* key) {
    t->flags = 0;
    const Value* p = TableGetStr(t, key);
    if (p != &kNilValue) return const_cast<Value*>(p);
    Value k;
    SetString(&k, key);
    return NewKey(L, t, &k);
}

// Array values past the new size are saved as key and value pairs before the array shrinks, and
// both they and the old nodes are written back through TableSet into the new parts; the old node
// vector is freed last.
void TableResize(lua_State* L, Table* t, int nasize, int nhsize) {
    int oldasize = t->sizearray;
    int oldlsize = t->lsizenode;
    Node* oldnode = t->node;
    bool olddummy = IsDummy(t);
    int oldnsize = t->sizenode();
    std::vector<Value> vanishing;  // array slots that move to the hash part
    if (nasize < oldasize) {
        for (int i = nasize; i < oldasize; i++)
            if (t->array[i].tt != TNIL) {
                Value k;
                SetNumber(&k, i + 1);
                vanishing.push_back(k);
                vanishing.push_back(t->array[i]);
            }
    }
    if (nasize != oldasize) SetArrayVector(L, t, nasize);
    // The hash size is rounded up to a power of two; zero selects the dummy.
    SetNodeVector(L, t, nhsize > 0 ? CeilLog2(static_cast<unsigned>(nhsize)) : -1);
    for (size_t i = 0; i < vanishing.size(); i += 2) *TableSet(L, t, &vanishing[i]) = vanishing[i + 1];
    if (!olddummy) {
        for (int i = oldnsize - 1; i >= 0; i--) {
            Node* old = oldnode + i;
            if (old->val.tt != TNIL) *TableSet(L, t, &old->key) = old->val;
        }
        FreeNodes(L, oldnode, oldlsize);
    }
}

// Grows the array part to at least n slots, keeping the hash part's size.
void TableEnsureArray(lua_State* L, Table* t, int n) {
    if (n <= t->sizearray) return;
    // A dummy hash part passes 0, so it stays the dummy instead of gaining a single real node.
    TableResize(L, t, n, IsDummy(t) ? 0 : t->sizenode());
}

// Positions run over the array slots first and then the nodes; for example, with 4 array slots a
// key found in node 2 is position 6, so the scan skips the array and resumes at node 3.
bool TableNext(lua_State* L, Table* t, Value* key, Value* val) {
    int i;  // index of the key's slot: array 0..sizearray-1, then nodes
    if (key->tt == TNIL) {
        i = -1;
    } else {
        int k = ArrayIndex(key);
        if (k > 0 && k <= t->sizearray) {
            i = k - 1;
        } else {
            Node* n = MainPosition(t, key);
            for (;;) {
                if (RawEqual(&n->key, key) ||
                    (n->key.tt == TDEADKEY && IsCollectable(key) && n->key.gc == key->gc)) {
                    i = static_cast<int>(n - t->node) + t->sizearray;
                    break;
                }
                n = n->next;
                // A key not found in its chain raises "invalid key to `next'".
                if (!n) RunError(L, "invalid key to `next'");
            }
        }
    }
    for (i++; i < t->sizearray; i++) {
        if (t->array[i].tt != TNIL) {
            SetNumber(key, i + 1);
            *val = t->array[i];
            return true;
        }
    }
    for (i -= t->sizearray; i < t->sizenode(); i++) {
        if (t->node[i].val.tt != TNIL) {
            *key = t->node[i].key;
            *val = t->node[i].val;
            return true;
        }
    }
    return false;
}

int TableGetN(lua_State* L, Table* t) {
    // A numeric field named by G(L)->nstring is used first; otherwise the result is the last
    // non-nil array index, or a larger numeric key with a non-nil value in the hash part.
    const Value* nv = TableGetStr(t, G(L)->nstring);
    if (nv->tt == TNUMBER) return TruncToInt(nv->n);
    int last = 0;
    for (int i = t->sizearray; i > 0; i--)
        if (t->array[i - 1].tt != TNIL) {
            last = i;
            break;
        }
    double best = last;
    for (int i = 0; i < t->sizenode(); i++) {
        const Node* n = &t->node[i];
        if (n->key.tt == TNUMBER && n->val.tt != TNIL && n->key.n > best) best = n->key.n;
    }
    return TruncToInt(best);
}

void FreeTable(lua_State* L, Table* t) {
    FreeNodes(L, t->node, t->lsizenode);
    if (t->array) Free(L, t->array, sizeof(Value) * t->sizearray);
    Free(L, t, sizeof(Table));
}

Table* NewTable(lua_State* L, int narray, int nhash) {
    Table* t = static_cast<Table*>(Alloc(L, sizeof(Table)));
    t->flags = 0;
    // The default table metatable is used when set, otherwise G(L)->root.
    t->metatable = G(L)->defmeta[TTABLE] ? G(L)->defmeta[TTABLE] : G(L)->root;
    t->array = nullptr;
    t->sizearray = 0;
    t->gclist = nullptr;
    t->node = &gDummyNode;
    t->lsizenode = 0;
    t->lastfree = t->node;
    // The table is linked while its parts are still empty, and only then are the requested sizes
    // allocated.
    LinkObject(L, t, TTABLE);
    if (narray > 0) SetArrayVector(L, t, narray);
    if (nhash > 0) SetNodeVector(L, t, CeilLog2(static_cast<unsigned>(nhash)));
    return t;
}

}  // namespace nbl
