/*
 * vmparser_runtime.cpp --
 *
 *	The runtime of the packrat parser: stacks, the token cache, the parse
 *	state, error states and their merging, the symbol cache, node building
 *	and the command result of a parse.  Grammar functions drive it through
 *	the rde_param_i_ instructions.
 */

#include "parser/vmparser.h"
#include "core/ombrixInt.h"

#include <cstring>

namespace {

const char MSG_PT_RDE[] = "pt::rde";

/* Entries of the symbol cache come in chunks of this many. */
constexpr int64_t NC_CHUNK_BITS = 12;
// Must stay a power of two: nc_at splits an entry number into chunk and offset with a shift and
// the mask NC_CHUNK - 1.
constexpr int64_t NC_CHUNK = int64_t(1) << NC_CHUNK_BITS;
// One slot per bit of the 64-bit present mask in nc_location, so it cannot be raised without
// widening that mask.
constexpr int NC_MAX_SLOTS = 64;
// Lies outside the slot range 0 to 63 and fills a whole byte, which lets rde_param_new mark the
// full slotOf table with one memset.
constexpr uint8_t NC_NO_SLOT = 0xff;

static_assert(sizeof(nc_entry) == 32, "a cache entry stays at 32 bytes");
static_assert(sizeof(nc_location) == 16, "a cache location stays at 16 bytes");

// The array may move, so callers must store the result and drop older pointers into it. The added
// tail is not initialized; tables that read null as "not there yet" zero it themselves.
template <class T> T *rde_array_grow(T *a, int64_t n) {
    return static_cast<T *>(naRealloc(a, size_t(n) * sizeof(T)));
}

} // namespace

/* --- Stacks ------------------------------------------------------------ */

rde_stack *rde_stack_new(rde_free_cell_proc freeCellProc) {
    rde_stack *s = static_cast<rde_stack *>(naAlloc(sizeof(rde_stack)));
    s->max = 256;
    s->top = 0;
    s->freeCellProc = freeCellProc;
    s->cell = naAllocArray<rde_cell>(256);
    return s;
}

// Cells still on the stack go through the free procedure first, so a stack that owns references
// drops them here. Cells of a stack without one are plain numbers.
void rde_stack_del(rde_stack *s) {
    if (s->freeCellProc != nullptr) {
	for (int64_t i = 0; i < s->top; i++) {
	    RDE_ASSERT_BOUNDS(i,s->max);
	    s->freeCellProc(s->cell[i]);
	}
    }
    naFree(s->cell);
    naFree(s);
}

void rde_stack_grow(rde_stack *s) {
    int64_t newmax = s->max ? 2 * s->max : 256;
    s->cell = rde_array_grow(s->cell, newmax);
    s->max = newmax;
}

// Needs a free procedure and at least n cells on the stack: neither is checked for before the call
// through the pointer.
void rde_stack_pop_free(rde_stack *s, int64_t n) {
    while (n > 0) {
	s->top--;
	RDE_ASSERT_BOUNDS(s->top,s->max);
	s->freeCellProc(s->cell[s->top]);
	n--;
    }
}

// With a free procedure a limit above the current height changes nothing. Without one the height
// is simply set to n, so n must not exceed it, or stale cells would come back as live ones.
void rde_stack_trim(rde_stack *s, int64_t n) {
    RDE_ASSERT(n >= 0, "Bad trimsize (n >= 0)");
    if (s->freeCellProc != nullptr) {
	while (s->top > n) {
	    s->top--;
	    RDE_ASSERT_BOUNDS(s->top,s->max);
	    s->freeCellProc(s->cell[s->top]);
	}
    } else {
	s->top = n;
    }
}

/* Takes the top cell off without handing it to the free procedure. */
static rde_cell rde_stack_take(rde_stack *s) {
    rde_cell v = rde_stack_top(s);
    s->top--;
    return v;
}

/* --- Token cache ------------------------------------------------------- */

static rde_tc *rde_tc_new() {
    rde_tc *tc = static_cast<rde_tc *>(naAlloc(sizeof(rde_tc)));
    tc->max = 256;
    tc->num = 0;
    tc->str = static_cast<char *>(naAlloc(256));
    tc->offsets = rde_stack_new(nullptr);
    return tc;
}

static void rde_tc_del(rde_tc *tc) {
    rde_stack_del(tc->offsets);
    naFree(tc->str);
    naFree(tc);
}

// A negative len means that bytes ends in a NUL. The text is copied and the start offset of each
// character pushed on offsets, so locations count characters, not bytes. The returned pointer
// points into the cache buffer and holds only until a later append makes that buffer move.
const char *rde_tc_append(rde_tc *tc, const char *bytes, int64_t len) {
    if (len < 0) len = int64_t(strlen(bytes));
    int64_t off = tc->num;
    // Grows already when the text would just fill the buffer, since one byte has to remain for the
    // terminator. With max 256, num 250 and len 10, the new size is 10 + 2 * 256 = 522.
    if (off + len >= tc->max) {
	int64_t newmax = tc->max ? len + 2 * int64_t(tc->max) : len + 256;
	if (newmax > INT32_MAX) newmax = INT32_MAX;
	/*
	 * Sizes are 32-bit: a cache that cannot keep one byte free past the
	 * text (2 GB of input) ends the process.  The allocator itself never
	 * returns null.
	 */
	RDE_ASSERT(off + len < newmax,
	    "Memory allocation failure for token character array (str)");
	tc->str = rde_array_grow(tc->str, newmax);
	tc->max = int32_t(newmax);
    }
    if (len > 0) memcpy(tc->str + off, bytes, size_t(len));
    tc->num = int32_t(tc->num + len);
    RDE_ASSERT_BOUNDS(tc->num,tc->max);
    RDE_ASSERT_BOUNDS(off,tc->max);
    RDE_ASSERT_BOUNDS(off+len-1,tc->max);
    RDE_ASSERT_BOUNDS(off+len-1,tc->num);

    /*
     * The byte past the text is a terminator, so that decoding a truncated
     * sequence at the end stops there instead of reading stale bytes.
     */
    tc->str[tc->num] = '\0';
    const char *start = tc->str + off;
    int64_t end = off + len;
    /* Kept from one character to the next: Tcl decodes a character beyond
     * its UniChar range as two, the second depending on the first. */
    Tcl_UniChar ch = 0;
    while (off < end) {
	RDE_ASSERT_BOUNDS(off,tc->num);
	rde_stack_push(tc->offsets, rde_cell(off));
	int64_t clen = Tcl_UtfToUniChar(tc->str + off, &ch);
	// A decoder step of zero, or one past the end of the text, counts as one byte, so the loop
	// always moves forward and never records an offset at or beyond end.
	if (clen < 1 || off + clen > end) clen = 1;
	off += clen;
    }
    return start;
}

/* Makes the cached character of location at the current one. */
static void rde_tc_get(rde_param *p, int64_t at) {
    rde_tc *tc = p->tc;
    int64_t oc = tc->offsets->top;
    RDE_ASSERT_BOUNDS(at,oc);
    int64_t off = tc->offsets->cell[at];
    // A character ends where the next one starts; the last cached one has no successor and ends
    // with the text.
    int64_t end = (at + 1 < oc) ? int64_t(tc->offsets->cell[at + 1]) : int64_t(tc->num);
    RDE_ASSERT_BOUNDS(off,tc->num);
    RDE_ASSERT_BOUNDS(end-1,tc->num);
    // CC borrows from the cache buffer and has no terminator of its own after the character;
    // CC_len gives its length in bytes.
    p->CC = tc->str + off;
    p->CC_len = end - off;
}

/* --- Error states ------------------------------------------------------ */

namespace {
constexpr int64_t ERROR_SLAB = 1024;	/* records per slab */
}

// Only the table of slab pointers is reallocated. The slabs themselves stay in place, because
// error_state pointers are held by the parse state, the error stack and the symbol cache.
static void error_pool_add_slab(error_pool *pool) {
    if (pool->nslabs >= pool->slabMax) {
	pool->slabMax = pool->slabMax ? 2 * pool->slabMax : 16;
	pool->slabs = rde_array_grow(pool->slabs, pool->slabMax);
    }
    error_state *slab = naAllocArray<error_state>(ERROR_SLAB);
    pool->slabs[pool->nslabs++] = slab;
    // Free records are chained through msgs.cell, which has no other use while a record is free.
    // Running from the end backward makes slab[0] the first one handed out.
    for (int64_t k = ERROR_SLAB - 1; k >= 0; k--) {
	slab[k].msgs.cell = reinterpret_cast<rde_cell *>(pool->freeList);
	pool->freeList = slab + k;
    }
}

/*
 * Gives back all slabs but the first; only when no record is in use, as
 * after a reset.
 */
static void error_pool_shrink(error_pool *pool) {
    if (pool->live != 0 || pool->nslabs <= 1) return;
    for (int64_t k = 1; k < pool->nslabs; k++) naFree(pool->slabs[k]);
    pool->nslabs = 1;
    // The old chain may run through the slabs just freed, so it is dropped and rebuilt from the
    // first slab alone.
    pool->freeList = nullptr;
    error_state *slab = pool->slabs[0];
    for (int64_t k = ERROR_SLAB - 1; k >= 0; k--) {
	slab[k].msgs.cell = reinterpret_cast<rde_cell *>(pool->freeList);
	pool->freeList = slab + k;
    }
}

static void error_pool_free(error_pool *pool) {
    for (int64_t k = 0; k < pool->nslabs; k++) naFree(pool->slabs[k]);
    naFree(pool->slabs);
    pool->slabs = nullptr;
    pool->nslabs = pool->slabMax = 0;
    pool->freeList = nullptr;
}

// The caller owns the one reference the record starts with. loc and msg are stored as given; msg
// is an index into the string table, not text.
static error_state *error_state_new(error_pool *pool, int64_t loc, int64_t msg) {
    if (pool->freeList == nullptr) error_pool_add_slab(pool);
    error_state *es = pool->freeList;
    pool->freeList = reinterpret_cast<error_state *>(es->msgs.cell);
    pool->live++;
    es->refCount = 1;
    es->loc = loc;
    es->msgs.max = 1;
    es->msgs.top = 1;
    es->msgs.freeCellProc = nullptr;
    // The list starts in the record's own cell, so the common single message needs no allocation.
    // As the pointer refers to the record itself, a record must not be copied bytewise, and its
    // list must grow through error_msgs_push, not rde_stack_grow.
    es->msgs.cell = es->firstMsg;
    es->firstMsg[0] = rde_cell(msg);
    es->pool = pool;
    return es;
}

// Drops one reference and accepts null, so callers need not test for a missing error. The last
// reference returns the record to its pool; an outgrown message array is freed before msgs.cell is
// reused as the chain link.
void error_state_free(rde_cell cell) {
    error_state *es = reinterpret_cast<error_state *>(cell);
    if (es == nullptr) return;
    es->refCount--;
    if (es->refCount > 0) return;
    if (es->msgs.cell != es->firstMsg) naFree(es->msgs.cell);
    error_pool *pool = es->pool;
    es->msgs.cell = reinterpret_cast<rde_cell *>(pool->freeList);
    pool->freeList = es;
    pool->live--;
}

/*
 * Pushes a message number.  A list that outgrows the record's own cell
 * moves to an array of 8 at once: lists that grow at all usually gather
 * a few messages.
 */
static void error_msgs_push(error_state *es, rde_cell m) {
    rde_stack *s = &es->msgs;
    if (s->top >= s->max) {
	int64_t newmax = (s->cell == es->firstMsg) ? 8 : 2 * s->max;
	rde_cell *cell;
	// The embedded cell is not a heap block and cannot be reallocated, so the first growth copies
	// it to a new array. Later ones double: 1, 8, 16, 32.
	if (s->cell == es->firstMsg) {
	    cell = naAllocArray<rde_cell>(size_t(newmax));
	    memcpy(cell, s->cell, size_t(s->top) * sizeof(rde_cell));
	} else {
	    cell = rde_array_grow(s->cell, newmax);
	}
	s->cell = cell;
	s->max = newmax;
    }
    RDE_ASSERT_BOUNDS(s->top,s->max);
    s->cell[s->top++] = m;
}

/* Moves every message of from onto to, from the top of from downward. */
static void error_msgs_move(error_state *to, error_state *from) {
    rde_stack *dst = &to->msgs;
    rde_stack *src = &from->msgs;
    RDE_ASSERT(dst->freeCellProc == src->freeCellProc,
	"Ownership mismatch (dst->freeCellProc == src->freeCellProc)");
    while (src->top > 0) {
	src->top--;
	RDE_ASSERT_BOUNDS(src->top,src->max);
	error_msgs_push(to, src->cell[src->top]);
    }
}

static inline void error_ref(error_state *es) {
    if (es != nullptr) es->refCount++;
}

static inline void error_clear(rde_param *p) {
    error_state_free(rde_cell(p->err));
    p->err = nullptr;
}

// Replaces the current error by a new record at the current location, so callers that step back on
// failure must do so afterwards. The old record only loses a reference and is not altered, which
// keeps copies in the cache or on the stack intact.
void error_set(rde_param *p, int64_t s) {
    RDE_ASSERT_BOUNDS(s,p->numstr);
    error_clear(p);
    p->err = error_state_new(&p->errors, p->loc, s);
}

/* --- Nodes and shared objects ------------------------------------------ */

void ast_node_free(rde_cell node) {
    Tcl_DecrRefCount(reinterpret_cast<Tcl_Obj *>(node));
}

// The stack holds a reference of its own, given back by ast_node_free when the cell is popped or
// trimmed.
static inline void ast_push(rde_param *p, Tcl_Obj *node) {
    Tcl_IncrRefCount(node);
    rde_stack_push(p->ast, rde_cell(node));
}

static inline void value_release(rde_param *p) {
    if (p->value != nullptr) {
	Tcl_DecrRefCount(p->value);
	p->value = nullptr;
    }
}

static inline void value_set(rde_param *p, Tcl_Obj *node) {
    // The new reference is taken before the old one is dropped, since node may be the object
    // already held, as when a cache hit returns the current value.
    Tcl_IncrRefCount(node);
    if (p->value != nullptr) Tcl_DecrRefCount(p->value);
    p->value = node;
}

/* The label of string s; one object per state, shared by its nodes. */
static Tcl_Obj *label_obj(rde_param *p, int64_t s) {
    Tcl_Obj *&o = p->labelObj[s];
    if (o == nullptr) {
	o = Tcl_NewStringObj(p->strings[s], -1);
	Tcl_IncrRefCount(o);
    }
    return o;
}

/*
 * The integer of a location (-1 and up); every node of a parse shares
 * them, which keeps a node at one list and its elements.
 */
static Tcl_Obj *loc_obj(rde_param *p, int64_t loc) {
    // Shifted by one so that location -1, the position before the first character, uses index 0.
    int64_t k = loc + 1;
    if (k >= p->locObjMax) {
	// Doubles until index k fits: for location 300, k is 301 and a table of 256 grows to 512. The
	// new part is zeroed because null marks an integer not yet created.
	int64_t n = p->locObjMax ? p->locObjMax : 256;
	while (n <= k) n *= 2;
	p->locObj = rde_array_grow(p->locObj, n);
	memset(p->locObj + p->locObjMax, 0, size_t(n - p->locObjMax) * sizeof(Tcl_Obj *));
	p->locObjMax = n;
    }
    Tcl_Obj *&o = p->locObj[k];
    if (o == nullptr) {
	o = Tcl_NewIntObj(int(loc));
	Tcl_IncrRefCount(o);
    }
    return o;
}

// Nodes that still use these integers hold references of their own, so a result handed to Tcl
// outlives the table.
static void loc_obj_clear(rde_param *p) {
    for (int64_t k = 0; k < p->locObjMax; k++) {
	if (p->locObj[k] != nullptr) Tcl_DecrRefCount(p->locObj[k]);
    }
    naFree(p->locObj);
    p->locObj = nullptr;
    p->locObjMax = 0;
}

// The array is shared by all reductions of the state and not cleared, so its contents count only
// until the next use. It holds borrowed pointers and is kept over resets.
static Tcl_Obj **scratch_reserve(rde_param *p, int64_t n) {
    if (n > p->scratchMax) {
	int64_t m = p->scratchMax ? p->scratchMax : 16;
	while (m < n) m *= 2;
	p->scratch = rde_array_grow(p->scratch, m);
	p->scratchMax = m;
    }
    return p->scratch;
}

/* --- Symbol cache ------------------------------------------------------ */

static inline nc_entry *nc_at(nc_cache *c, uint32_t id) {
    uint32_t k = id - 1;
    return c->chunks[k >> NC_CHUNK_BITS] + (k & (NC_CHUNK - 1));
}

// Slots are handed out at first use, also by a mere lookup, and stay assigned over resets. The
// limit therefore applies to the distinct symbols a state meets in its whole life, not to the size
// of the string table.
static inline int nc_slot(nc_cache *c, int64_t s) {
    uint8_t slot = c->slotOf[s];
    if (slot == NC_NO_SLOT) {
	RDE_ASSERT(c->nslots < NC_MAX_SLOTS, "Too many symbols (nslots < 64)");
	slot = uint8_t(c->nslots++);
	c->slotOf[s] = slot;
    }
    return slot;
}

// With grow unset, a location beyond the table yields null and nothing is allocated. With it set
// the table may move, so pointers from earlier calls are no longer valid.
static nc_location *nc_location_of(nc_cache *c, int64_t loc, bool grow) {
    int64_t k = loc + 1;
    if (k < 0) return nullptr;
    if (k >= c->locMax) {
	if (!grow) return nullptr;
	int64_t n = c->locMax ? c->locMax : 1024;
	while (n <= k) n *= 2;
	c->locs = rde_array_grow(c->locs, n);
	// All zero is an empty location: no bit in present and a chain head of 0.
	memset(c->locs + c->locMax, 0, size_t(n - c->locMax) * sizeof(nc_location));
	c->locMax = n;
    }
    return c->locs + k;
}

static nc_entry *nc_find(nc_cache *c, int64_t loc, int slot) {
    nc_location *l = nc_location_of(c, loc, false);
    // The bit answers a miss at once; the chain is walked only when the symbol is known to be in
    // it.
    if (l == nullptr || !(l->present & (uint64_t(1) << slot))) return nullptr;
    for (uint32_t id = l->head; id != 0;) {
	nc_entry *e = nc_at(c, id);
	if (e->slot == slot) return e;
	id = e->next;
    }
    return nullptr;
}

// Does not look for an existing entry, so the caller must have tried nc_find first. A second entry
// for the same slot would hide the first.
static nc_entry *nc_insert(nc_cache *c, int64_t loc, int slot) {
    nc_location *l = nc_location_of(c, loc, true);
    int64_t k = c->count;
    RDE_ASSERT(k < int64_t(UINT32_MAX), "Symbol cache overflow (count < UINT32_MAX)");
    int64_t chunk = k >> NC_CHUNK_BITS;
    if (chunk >= c->chunkMax) {
	int64_t n = c->chunkMax ? 2 * c->chunkMax : 16;
	c->chunks = rde_array_grow(c->chunks, n);
	memset(c->chunks + c->chunkMax, 0, size_t(n - c->chunkMax) * sizeof(nc_entry *));
	c->chunkMax = n;
    }
    if (c->chunks[chunk] == nullptr) c->chunks[chunk] = naAllocArray<nc_entry>(NC_CHUNK);
    c->count = k + 1;
    uint32_t id = uint32_t(k + 1);
    nc_entry *e = nc_at(c, id);
    // Null value and error let rde_param_i_symbol_save treat a new entry like an old one when it
    // releases the previous contents.
    e->value = nullptr;
    e->err = nullptr;
    e->loc = -1;
    e->slot = uint8_t(slot);
    e->status = 0;
    e->next = l->head;
    l->head = id;
    l->present |= uint64_t(1) << slot;
    return e;
}

void nc_clear(rde_param *p) {
    nc_cache *c = &p->cache;
    // References are dropped while the chunks still exist. Only the first count entries are
    // visited, since the rest of the last chunk was never initialized.
    for (int64_t k = 0; k < c->count; k++) {
	nc_entry *e = nc_at(c, uint32_t(k + 1));
	error_state_free(rde_cell(e->err));
	if (e->value != nullptr) Tcl_DecrRefCount(e->value);
    }
    c->count = 0;
    /* A large parse's cache is given back rather than kept for the next. */
    for (int64_t k = 0; k < c->chunkMax; k++) {
	if (c->chunks[k] != nullptr) naFree(c->chunks[k]);
    }
    naFree(c->chunks);
    c->chunks = nullptr;
    c->chunkMax = 0;
    naFree(c->locs);
    c->locs = nullptr;
    c->locMax = 0;
}

/* --- Parse state ------------------------------------------------------- */

rde_param *rde_param_new(int64_t nstr, const char *const *strings) {
    rde_param *p = static_cast<rde_param *>(naAlloc(sizeof(rde_param)));
    // The zero fill is what sets up the empty cache, error pool, location integers, scratch array
    // and nesting depth; their tables are allocated on first use.
    memset(p, 0, sizeof(*p));
    p->numstr = nstr;
    // The string table is borrowed, not copied, and must outlive the state: labels and error
    // messages are read from it later.
    p->strings = strings;
    p->readobj = Tcl_NewObj();
    Tcl_IncrRefCount(p->readobj);
    p->chan = nullptr;
    // loc names the last character consumed, so -1 means nothing has been read. Reading increments
    // it first.
    p->loc = -1;
    p->maxloc = 0;
    p->status = 0;
    p->err = nullptr;
    p->value = nullptr;
    p->CC = nullptr;
    p->CC_len = 0;
    p->tc = rde_tc_new();
    p->errstack = rde_stack_new(error_state_free);
    p->locstack = rde_stack_new(nullptr);
    p->ast = rde_stack_new(ast_node_free);
    p->marks = rde_stack_new(nullptr);
    p->cache.slotOf = static_cast<uint8_t *>(naAlloc(size_t(nstr)));
    memset(p->cache.slotOf, NC_NO_SLOT, size_t(nstr));
    p->labelObj = naAllocArray<Tcl_Obj *>(size_t(nstr));
    memset(p->labelObj, 0, size_t(nstr) * sizeof(Tcl_Obj *));
    return p;
}

// Prepares the state for another input. Slot numbers, label objects, the scratch array and the
// text buffer are kept. The channel is only stored here; closing it is left to the caller.
void rde_param_reset(rde_param *p, Tcl_Channel chan) {
    p->chan = chan;
    p->loc = -1;
    p->maxloc = 0;
    p->status = 0;
    p->CC = nullptr;
    p->CC_len = 0;
    p->depth = 0;
    error_clear(p);
    value_release(p);
    nc_clear(p);
    p->tc->num = 0;
    rde_stack_trim(p->tc->offsets, 0);
    rde_stack_trim(p->errstack, 0);
    rde_stack_trim(p->locstack, 0);
    rde_stack_trim(p->ast, 0);
    rde_stack_trim(p->marks, 0);
    loc_obj_clear(p);
    // Comes last: the current error, the cache and the error stack must all have let go of their
    // records before the pool can give slabs back.
    error_pool_shrink(&p->errors);
}

void rde_param_del(rde_param *p) {
    error_clear(p);
    value_release(p);
    nc_clear(p);
    naFree(p->cache.slotOf);
    rde_tc_del(p->tc);
    rde_stack_del(p->errstack);
    rde_stack_del(p->locstack);
    rde_stack_del(p->ast);
    rde_stack_del(p->marks);
    Tcl_DecrRefCount(p->readobj);
    for (int64_t s = 0; s < p->numstr; s++) {
	if (p->labelObj[s] != nullptr) Tcl_DecrRefCount(p->labelObj[s]);
    }
    naFree(p->labelObj);
    loc_obj_clear(p);
    naFree(p->scratch);
    // Every holder of an error has to be emptied before this point, as error_state_free writes to
    // the record and its pool.
    error_pool_free(&p->errors);
    naFree(p);
}

/* --- Input ------------------------------------------------------------- */

void rde_param_i_input_next(rde_param *p, int64_t m) {
    RDE_ASSERT_BOUNDS(m,p->numstr);
    p->loc++;
    if (p->loc > p->maxloc) p->maxloc = p->loc;
    if (p->loc < p->tc->offsets->top) {
	rde_tc_get(p, p->loc);
    } else {
	if (p->chan == nullptr || Tcl_Eof(p->chan)
		|| Tcl_ReadChars(p->chan, p->readobj, 1, 0) <= 0) {
	    p->status = 0;
	    error_set(p, m);
	    return;
	}
	int len = 0;
	const char *bytes = Tcl_GetStringFromObj(p->readobj, &len);
	p->CC = rde_tc_append(p->tc, bytes, len);
	p->CC_len = len;
    }
    p->status = 1;
    error_clear(p);
}

/* Compares the current character with the first character of c. */
static inline bool current_is(const rde_param *p, const char *c) {
    unsigned char a = static_cast<unsigned char>(p->CC[0]);
    unsigned char b = static_cast<unsigned char>(c[0]);
    if (a < 0x80 && b < 0x80) return a == b;
    return Tcl_UtfNcmp(p->CC, c, 1) == 0;
}

// The error is recorded before the step back, so it names the offending character. A mismatch at 4
// leaves the error at 4 and loc at 3.
static inline void test_fail(rde_param *p, int64_t m) {
    p->status = 0;
    error_set(p, m);
    p->loc--;
}

void rde_param_i_test_char(rde_param *p, const char *c, int64_t msg) {
    RDE_ASSERT_BOUNDS(msg,p->numstr);
    if (current_is(p, c)) {
	p->status = 1;
	error_clear(p);
    } else {
	test_fail(p, msg);
    }
}

void rde_param_i_next_char(rde_param *p, const char *c, int64_t m) {
    rde_param_i_input_next(p, m);
    if (p->status) rde_param_i_test_char(p, c, m);
}

// Matches all of str or consumes nothing, though the error keeps the place of the mismatch.
// Matching "for" against "fox" from loc 4 fails at 7 and returns loc to 4. An empty str leaves
// location, status and error as they were.
void rde_param_i_next_str(rde_param *p, const char *str, int64_t m) {
    int64_t at = p->loc;
    while (*str != '\0') {
	rde_param_i_input_next(p, m);
	if (!p->status) {
	    p->loc = at;
	    return;
	}
	rde_param_i_test_char(p, str, m);
	if (!p->status) {
	    p->loc = at;
	    return;
	}
	str = Tcl_UtfNext(str);
    }
}

// chars lists the accepted characters one after another; there is no range syntax. An empty list
// fails on every character.
void rde_param_i_next_class(rde_param *p, const char *chars, int64_t m) {
    rde_param_i_input_next(p, m);
    if (!p->status) return;
    for (; *chars != '\0'; chars = Tcl_UtfNext(chars)) {
	if (current_is(p, chars)) {
	    p->status = 1;
	    error_clear(p);
	    return;
	}
    }
    test_fail(p, m);
}

/* '0' to '9' only, unlike Tcl's Unicode digit class. */
static int UniCharIsDecDigit(int ch) {
    return ch >= '0' && ch <= '9';
}

// Tests the character made current by a preceding successful read; it reads nothing itself.
template <class Pred> static void test_class(rde_param *p, Pred predicate, int64_t id) {
    RDE_ASSERT_BOUNDS(id,p->numstr);
    Tcl_UniChar ch = 0;
    Tcl_UtfToUniChar(p->CC, &ch);
    // Predicates may return any nonzero value for true; status has to be exactly 0 or 1, as
    // rde_param_i_status_negate computes 1 - status.
    p->status = predicate(ch) ? 1 : 0;
    if (p->status) {
	error_clear(p);
    } else {
	error_set(p, id);
	p->loc--;
    }
}

void rde_param_i_test_alpha(rde_param *p, int64_t m) {
    test_class(p, [](int ch) { return Tcl_UniCharIsAlpha(ch); }, m);
}

void rde_param_i_test_alnum(rde_param *p, int64_t m) {
    test_class(p, [](int ch) { return Tcl_UniCharIsAlnum(ch); }, m);
}

void rde_param_i_test_space(rde_param *p, int64_t m) {
    test_class(p, [](int ch) { return Tcl_UniCharIsSpace(ch); }, m);
}

void rde_param_i_test_ddigit(rde_param *p, int64_t m) {
    test_class(p, UniCharIsDecDigit, m);
}

/* --- Locations, status and saved states -------------------------------- */

void rde_param_i_loc_push(rde_param *p) {
    rde_stack_push(p->locstack, rde_cell(p->loc));
}

void rde_param_i_loc_pop_discard(rde_param *p) {
    rde_stack_pop(p->locstack, 1);
}

void rde_param_i_loc_pop_rewind(rde_param *p) {
    p->loc = rde_stack_top(p->locstack);
    rde_stack_pop(p->locstack, 1);
}

static inline void loc_rewind(rde_param *p) {
    p->loc = rde_stack_top(p->locstack);
}

void rde_param_i_status_negate(rde_param *p) {
    p->status = 1 - p->status;
}

// The stack gets its own reference and p->err stays set. A null error is pushed as well, so that
// each merge finds a cell to pop.
static inline void error_push(rde_param *p) {
    error_ref(p->err);
    rde_stack_push(p->errstack, rde_cell(p->err));
}

// Records the height of the node stack. ast_cut later drops the nodes above it but leaves the
// mark, so an alternative can be retried with the same mark.
static inline void mark_push(rde_param *p) {
    rde_stack_push(p->marks, rde_cell(p->ast->top));
}

static inline void ast_cut(rde_param *p) {
    rde_stack_trim(p->ast, rde_stack_top(p->marks));
}

static inline void mark_pop(rde_param *p) {
    rde_stack_pop(p->marks, 1);
}

/*
 * The error of the furthest location wins; errors at the same location
 * pool their messages in the current one.
 */
void rde_param_i_error_pop_merge(rde_param *p) {
    error_state *top = reinterpret_cast<error_state *>(rde_stack_top(p->errstack));
    error_state *cur = p->err;
    if (top == cur || top == nullptr) {
	rde_stack_pop(p->errstack, 1);
    } else if (cur == nullptr) {
	// Take moves the stack's reference to p->err; an ordinary pop would release it.
	p->err = reinterpret_cast<error_state *>(rde_stack_take(p->errstack));
    } else if (top->loc < cur->loc) {
	rde_stack_pop(p->errstack, 1);
    } else if (top->loc > cur->loc) {
	// The reference of the stack passes to p->err through top, so only the current error is
	// released.
	rde_stack_take(p->errstack);
	error_state_free(rde_cell(cur));
	p->err = top;
    } else {
	error_msgs_move(cur, top);
	rde_stack_pop(p->errstack, 1);
    }
}

void rde_param_i_state_push_2(rde_param *p) {
    rde_param_i_loc_push(p);
    error_push(p);
}

// Pushes an empty error in place of the current one, so the following merge sees only what the
// enclosed expression reports.
void rde_param_i_state_push_void(rde_param *p) {
    rde_param_i_loc_push(p);
    error_clear(p);
    rde_stack_push(p->errstack, 0);
}

void rde_param_i_state_push_value(rde_param *p) {
    mark_push(p);
    rde_param_i_state_push_void(p);
}

// Ends an optional part: a failure becomes success with nothing consumed. The merged error is
// kept, as it may still be the furthest one if the parse fails later.
void rde_param_i_state_merge_ok(rde_param *p) {
    rde_param_i_error_pop_merge(p);
    if (!p->status) {
	p->status = 1;
	loc_rewind(p);
    }
    rde_param_i_loc_pop_discard(p);
}

void rde_param_i_state_merge_void(rde_param *p) {
    rde_param_i_error_pop_merge(p);
    if (!p->status) loc_rewind(p);
    rde_param_i_loc_pop_discard(p);
}

void rde_param_i_state_merge_value(rde_param *p) {
    rde_param_i_error_pop_merge(p);
    if (!p->status) {
	ast_cut(p);
	loc_rewind(p);
    }
    mark_pop(p);
    rde_param_i_loc_pop_discard(p);
}

// Ends one round of a repetition and returns 1 when the loop has to stop. The failed round is
// undone and the repetition as a whole succeeds, even with no round matched.
int rde_param_i_kleene_close(rde_param *p) {
    int stop = !p->status;
    rde_param_i_error_pop_merge(p);
    if (stop) {
	p->status = 1;
	loc_rewind(p);
    }
    rde_param_i_loc_pop_discard(p);
    return stop;
}

// Runs between two parts of a sequence. Returns 0 to go on, with the error pushed again for the
// next merge and the start location left on the stack; returns 1 after a failure, with the
// location restored and popped.
int rde_param_i_seq_void2void(rde_param *p) {
    rde_param_i_error_pop_merge(p);
    if (p->status) {
	error_push(p);
	return 0;
    }
    rde_param_i_loc_pop_rewind(p);
    return 1;
}

// Used where the next part is the first to produce nodes, so the mark is set only now and a
// failure has no nodes to cut.
int rde_param_i_seq_void2value(rde_param *p) {
    rde_param_i_error_pop_merge(p);
    if (p->status) {
	mark_push(p);
	error_push(p);
	return 0;
    }
    rde_param_i_loc_pop_rewind(p);
    return 1;
}

int rde_param_i_seq_value2value(rde_param *p) {
    rde_param_i_error_pop_merge(p);
    if (p->status) {
	error_push(p);
	return 0;
    }
    ast_cut(p);
    mark_pop(p);
    rde_param_i_loc_pop_rewind(p);
    return 1;
}

// Runs after an alternative of a choice. Returns 1 when it matched and the saved state has been
// dropped; returns 0 with the location rewound and the error pushed again, ready for the next
// alternative.
int rde_param_i_bra_void2void(rde_param *p) {
    rde_param_i_error_pop_merge(p);
    if (p->status) {
	rde_param_i_loc_pop_discard(p);
    } else {
	loc_rewind(p);
	error_push(p);
    }
    return int(p->status);
}

int rde_param_i_bra_value2value(rde_param *p) {
    rde_param_i_error_pop_merge(p);
    if (p->status) {
	mark_pop(p);
	rde_param_i_loc_pop_discard(p);
    } else {
	ast_cut(p);
	loc_rewind(p);
	error_push(p);
    }
    return int(p->status);
}

// The next alternative produces no nodes, so the mark goes on failure too; kept, it would
// unbalance the mark stack.
int rde_param_i_bra_value2void(rde_param *p) {
    rde_param_i_error_pop_merge(p);
    if (p->status) {
	mark_pop(p);
	rde_param_i_loc_pop_discard(p);
    } else {
	ast_cut(p);
	mark_pop(p);
	loc_rewind(p);
	error_push(p);
    }
    return int(p->status);
}

/* --- Symbols ----------------------------------------------------------- */

int rde_param_i_symbol_restore(rde_param *p, int64_t s) {
    nc_entry *e = nc_find(&p->cache, p->loc, nc_slot(&p->cache, s));
    if (e == nullptr) return 0;
    p->loc = e->loc;
    p->status = e->status;
    // Reference first, release second: the cached error may be the very record p->err points to.
    error_ref(e->err);
    error_state_free(rde_cell(p->err));
    p->err = e->err;
    if (e->value != nullptr) {
	value_set(p, e->value);
    } else {
	value_release(p);
    }
    return 1;
}

int rde_param_i_symbol_void_start(rde_param *p, int64_t s) {
    if (rde_param_i_symbol_restore(p, s)) return 1;
    rde_param_i_loc_push(p);
    return 0;
}

// A hit pushes the cached value, which must not be null on success. A symbol finished by
// rde_param_i_symbol_done_void caches no value and has to be started with
// rde_param_i_symbol_void_start. Only a miss pushes a location for the matching done call to pop.
int rde_param_i_symbol_start(rde_param *p, int64_t s) {
    if (rde_param_i_symbol_restore(p, s)) {
	if (p->status) ast_push(p, p->value);
	return 1;
    }
    rde_param_i_loc_push(p);
    return 0;
}

// Also marks the node stack on a miss, so it pairs with the done functions that cut and pop that
// mark.
int rde_param_i_symbol_start_d(rde_param *p, int64_t s) {
    if (rde_param_i_symbol_restore(p, s)) {
	if (p->status) ast_push(p, p->value);
	return 1;
    }
    rde_param_i_loc_push(p);
    mark_push(p);
    return 0;
}

void rde_param_i_symbol_save(rde_param *p, int64_t s) {
    // The key is the location where the symbol started, not the current one, so the save has to
    // come before that location is popped.
    int64_t at = rde_stack_top(p->locstack);
    nc_cache *c = &p->cache;
    int slot = nc_slot(c, s);
    nc_entry *e = nc_find(c, at, slot);
    if (e == nullptr) e = nc_insert(c, at, slot);
    // New references are taken before the old contents are released, as both may be the same
    // objects.
    if (p->value != nullptr) Tcl_IncrRefCount(p->value);
    error_ref(p->err);
    if (e->value != nullptr) Tcl_DecrRefCount(e->value);
    error_state_free(rde_cell(e->err));
    e->loc = int32_t(p->loc);
    e->status = uint8_t(p->status);
    e->value = p->value;
    e->err = p->err;
}

// Replaces an error at the first character of a symbol by the symbol's own message and leaves
// errors further in alone. For a symbol started at loc 9, an error at 10 is replaced and one at 12
// is kept.
void rde_param_i_error_nonterminal(rde_param *p, int64_t m) {
    if (p->err == nullptr) return;
    int64_t pos = rde_stack_top(p->locstack) + 1;
    if (p->err->loc != pos) return;
    error_set(p, m);
    // error_set used the current location, which may have moved on since the symbol started.
    p->err->loc = pos;
}

void rde_param_i_value_leaf(rde_param *p, int64_t s) {
    RDE_ASSERT_BOUNDS(s,p->numstr);
    // The saved location is the last character before the symbol. Started at 4 and ended at 7, the
    // node covers 5 to 7; an empty match gives an end one below its start, here 5 and 4.
    int64_t start = rde_stack_top(p->locstack) + 1;
    Tcl_Obj *elems[3] = {label_obj(p, s), loc_obj(p, start), loc_obj(p, p->loc)};
    value_set(p, Tcl_NewListObj(3, elems));
}

// Builds a node from label, start, end and the nodes above the mark, in the order they were
// pushed. The children stay on the stack; the new list takes references of its own, so the caller
// can cut them afterwards.
void rde_param_i_value_reduce(rde_param *p, int64_t s) {
    RDE_ASSERT_BOUNDS(s,p->numstr);
    int64_t start = rde_stack_top(p->locstack) + 1;
    int64_t mark = rde_stack_top(p->marks);
    int64_t ac = p->ast->top;
    int64_t newc = ac - mark;
    RDE_ASSERT(newc >= 0, "Bad number of elements to reduce (new >= 0)");
    Tcl_Obj **ov = scratch_reserve(p, 3 + newc);
    ov[0] = label_obj(p, s);
    ov[1] = loc_obj(p, start);
    ov[2] = loc_obj(p, p->loc);
    int64_t i = 3;
    for (int64_t j = mark; j < ac; j++, i++) {
	RDE_ASSERT(RANGEOK(i, 3 + newc),
	    "array index out of bounds: i >= 3+new (RANGEOK(i,3+new))");
	RDE_ASSERT_BOUNDS(j,ac);
	ov[i] = reinterpret_cast<Tcl_Obj *>(p->ast->cell[j]);
    }
    RDE_ASSERT(i == 3 + newc, "Reduction result incomplete (i == 3+new)");
    value_set(p, Tcl_NewListObj(int(i), ov));
}

void rde_param_i_symbol_done_void(rde_param *p, int64_t s, int64_t m) {
    value_release(p);
    // Saved before the error is generalized, so the cache entry keeps the detailed error. The
    // location is popped last because both steps read it.
    rde_param_i_symbol_save(p, s);
    rde_param_i_error_nonterminal(p, m);
    rde_param_i_loc_pop_discard(p);
}

void rde_param_i_symbol_done_leaf(rde_param *p, int64_t s, int64_t m) {
    if (p->status) {
	rde_param_i_value_leaf(p, s);
    } else {
	value_release(p);
    }
    rde_param_i_symbol_save(p, s);
    rde_param_i_error_nonterminal(p, m);
    rde_param_i_loc_pop_discard(p);
    if (p->status) ast_push(p, p->value);
}

void rde_param_i_symbol_done_d_leaf(rde_param *p, int64_t s, int64_t m) {
    if (p->status) {
	rde_param_i_value_leaf(p, s);
    } else {
	value_release(p);
    }
    rde_param_i_symbol_save(p, s);
    rde_param_i_error_nonterminal(p, m);
    // The symbol's own node replaces the ones its parts left on the stack. p->value keeps that
    // node alive until it is pushed below.
    ast_cut(p);
    mark_pop(p);
    rde_param_i_loc_pop_discard(p);
    if (p->status) ast_push(p, p->value);
}

void rde_param_i_symbol_done_d_reduce(rde_param *p, int64_t s, int64_t m) {
    if (p->status) {
	rde_param_i_value_reduce(p, s);
    } else {
	value_release(p);
    }
    rde_param_i_symbol_save(p, s);
    rde_param_i_error_nonterminal(p, m);
    ast_cut(p);
    mark_pop(p);
    rde_param_i_loc_pop_discard(p);
    if (p->status) ast_push(p, p->value);
}

// Returns 0 at the limit and reports a failure at the next character. The depth is not raised
// then, so rde_param_i_nesting_leave belongs only after a return of 1.
int rde_param_i_nesting_enter(rde_param *p, int64_t m) {
    if (p->depth >= RDE_NESTING_LIMIT) {
	p->status = 0;
	value_release(p);
	error_set(p, m);
	p->err->loc = p->loc + 1;
	return 0;
    }
    p->depth++;
    return 1;
}

void rde_param_i_nesting_leave(rde_param *p) {
    p->depth--;
}

/* --- Result ------------------------------------------------------------ */

int er_int_compare(const void *a, const void *b) {
    int64_t x = *static_cast<const rde_cell *>(a);
    int64_t y = *static_cast<const rde_cell *>(b);
    return (x < y) ? -1 : (x > y) ? 1 : 0;
}

// On success the top node becomes the result, so the start symbol must have left one on the stack.
int COMPLETE(rde_param *p, Tcl_Interp *interp) {
    if (p->status) {
	Tcl_SetObjResult(interp, reinterpret_cast<Tcl_Obj *>(rde_stack_top(p->ast)));
	return TCL_OK;
    }
    Tcl_Obj *res;
    if (p->err != nullptr) {
	rde_cell *mv = p->err->msgs.cell;
	int64_t mc = p->err->msgs.top;
	// Sorting brings equal message numbers together, so the loop can skip repeats by looking at
	// the previous one. Numbers 7, 3, 7 yield the strings for 3 and 7.
	qsort(mv, size_t(mc), sizeof(rde_cell), er_int_compare);
	Tcl_Obj **ov = naAllocArray<Tcl_Obj *>(size_t(mc ? mc : 1));
	int64_t j = 0;
	for (int64_t i = 0; i < mc; i++) {
	    if (i > 0 && mv[i] == mv[i - 1]) continue;
	    RDE_ASSERT_BOUNDS(mv[i],p->numstr);
	    RDE_ASSERT_BOUNDS(j,mc);
	    ov[j++] = Tcl_NewStringObj(p->strings[mv[i]], -1);
	}
	Tcl_Obj *pair[2] = {Tcl_NewWideIntObj(Tcl_WideInt(p->err->loc)),
			    Tcl_NewListObj(int(j), ov)};
	naFree(ov);
	res = Tcl_NewListObj(2, pair);
    } else {
	res = Tcl_NewObj();
    }
    Tcl_Obj *head = Tcl_NewStringObj(MSG_PT_RDE, -1);
    Tcl_ListObjReplace(nullptr, res, 0, 1, 1, &head);
    Tcl_SetObjResult(interp, res);
    return TCL_ERROR;
}
