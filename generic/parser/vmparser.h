/*
 * vmparser.h --
 *
 *	Private interface of the vector-math parser: the runtime of the packrat
 *	parser (stacks, token cache, parse state, error states, symbol cache and
 *	the rde_param_i_ instructions that grammar functions drive), the string
 *	table and the start symbol of the grammar.  Nothing here is exported.
 *
 *	Names are lower case with underscores and start with what they work
 *	on: rde_stack_, rde_tc_, rde_param_, error_, nc_, ast_, parser_; the
 *	instructions are rde_param_i_, the grammar's rule functions sym_ and
 *	the rule's name.  A few long-standing names keep their spelling:
 *	COMPLETE, UniCharIsDecDigit and the Tcl-facing PARSERdeleteCmd,
 *	PARSERgRelease and VMathParserCmd.
 */

#ifndef VMPARSER_H
#define VMPARSER_H

#include <tcl.h>

#include <cstdint>

/*
 * Internal invariant checks end the process.  Every check goes through
 * RDE_PANIC, whose message names the check, then the source file and line
 * where the check stands (for the inline stack operations below, this
 * header).
 */
#define RDE_PANIC(text) \
    Tcl_Panic("%s, in file %s @line %d", (text), __FILE__, __LINE__)
#define RDE_ASSERT(cond, text) \
    do { if (!(cond)) RDE_PANIC(text); } while (0)
#define RANGEOK(i,n) ((0 <= (i)) && ((i) < (n)))
/* The arguments are spelled without blanks: their text is the message. */
#define RDE_ASSERT_BOUNDS(i,n) \
    RDE_ASSERT(RANGEOK(i,n), "array index out of bounds: " #i " >= " #n \
	" (RANGEOK(" #i "," #n "))")

/* A cell holds a pointer or a signed 64-bit integer. */
typedef intptr_t rde_cell;
typedef void (*rde_free_cell_proc)(rde_cell cell);

/*
 * A growable stack of cells.  With a free procedure the stack owns what its
 * cells refer to and hands every discarded cell to it.
 */
struct rde_stack {
    int64_t max;		/* cells allocated */
    int64_t top;		/* cells in use */
    rde_free_cell_proc freeCellProc;	/* or null: the stack owns its array only */
    rde_cell *cell;
};

rde_stack *rde_stack_new(rde_free_cell_proc freeCellProc);
void rde_stack_del(rde_stack *s);
void rde_stack_trim(rde_stack *s, int64_t n);
void rde_stack_grow(rde_stack *s);
void rde_stack_pop_free(rde_stack *s, int64_t n);

/* The stack operations of every instruction, inline. */
inline void rde_stack_push(rde_stack *s, rde_cell value) {
    if (s->top >= s->max) rde_stack_grow(s);
    RDE_ASSERT_BOUNDS(s->top,s->max);
    s->cell[s->top] = value;
    s->top++;
}

inline rde_cell rde_stack_top(const rde_stack *s) {
    RDE_ASSERT_BOUNDS(s->top-1,s->max);
    return s->cell[s->top - 1];
}

/* Removes the n topmost cells, handing each to the free procedure. */
inline void rde_stack_pop(rde_stack *s, int64_t n) {
    if (s->freeCellProc != nullptr) {
	rde_stack_pop_free(s, n);
    } else {
	s->top -= n;
    }
}

/*
 * The token cache: every character read during a parse, as UTF-8 bytes back
 * to back, with the byte offset of each character.  num < max always holds.
 */
struct rde_tc {
    int32_t max;
    int32_t num;
    char *str;
    rde_stack *offsets;		/* cell k: offset of the character of location k */
};

const char *rde_tc_append(rde_tc *tc, const char *bytes, int64_t len);

struct error_pool;

/*
 * One recorded parse error, shared through counted references.  Most errors
 * name one message: the message stack starts on the cell inside the record.
 * Records come from the pool of their parse state and go back to it.
 */
struct error_state {
    int32_t refCount;
    int64_t loc;		/* where the messages were expected */
    rde_stack msgs;		/* message numbers, no free procedure */
    rde_cell firstMsg[1];
    error_pool *pool;
};

/* Error records in slabs, with a list of the free ones. */
struct error_pool {
    error_state *freeList;	/* linked through msgs.cell */
    error_state **slabs;
    int64_t nslabs;
    int64_t slabMax;
    int64_t live;
};

/*
 * The symbol cache.  The first level is indexed by the location before the
 * symbol (plus one), the second by the symbol: a presence mask over the
 * grammar's symbols and a chain of entries through a pool.  An entry costs 32
 * bytes, a location 16.
 */
struct nc_entry {
    Tcl_Obj *value;		/* the symbol's node, one reference, or null */
    error_state *err;		/* the error after the symbol, one reference */
    int32_t loc;		/* location when the symbol's function ended */
    uint32_t next;		/* next entry of the same location, 0 ends */
    uint8_t slot;		/* the symbol, as its slot in the mask */
    uint8_t status;		/* 1 matched, 0 failed */
};

struct nc_location {
    uint64_t present;		/* bit per symbol slot with an entry here */
    uint32_t head;		/* first entry of the chain, 0 for none */
};

struct nc_cache {
    nc_location *locs;		/* index: location before the symbol + 1 */
    int64_t locMax;		/* locations allocated */
    nc_entry **chunks;		/* the entry pool, in chunks */
    int64_t chunkMax;		/* chunk pointers allocated */
    int64_t count;		/* entries in use; entry k is numbered k+1 */
    uint8_t *slotOf;		/* symbol number -> slot, 0xff unassigned */
    int nslots;
};

/* The complete state of one parser object. */
struct rde_param {
    Tcl_Channel chan;		/* input channel, or null for a text */
    Tcl_Obj *readobj;		/* receives each character read from chan */
    const char *CC;		/* the current character, inside tc->str */
    int64_t CC_len;
    rde_tc *tc;
    int64_t loc;		/* current location, -1 before the first */
    int64_t maxloc;		/* furthest location asked for */
    rde_stack *locstack;
    error_state *err;
    rde_stack *errstack;	/* counted error states (or null cells) */
    int64_t status;		/* outcome of the last match */
    Tcl_Obj *value;		/* the semantic value of the last symbol */
    nc_cache cache;
    rde_stack *ast;		/* finished nodes, one reference each */
    rde_stack *marks;		/* saved heights of ast */
    int64_t numstr;
    const char *const *strings;
    Tcl_Command cmd;		/* the parser object's own command */

    int busy;			/* a parse of this state is running */
    int64_t depth;		/* nesting of the recursive constructs */
    error_pool errors;
    Tcl_Obj **labelObj;		/* one shared label object per string */
    Tcl_Obj **locObj;		/* one shared integer per location + 1 */
    int64_t locObjMax;
    Tcl_Obj **scratch;		/* elements of the node being built */
    int64_t scratchMax;
};

/*
 * How deep the recursive constructs (expressions, powers, brace literals
 * and statement blocks) may nest; deeper nesting fails the construct like
 * any mismatch.  A pair of parentheses costs two levels (expression and
 * power), so about 500 pairs pass.  Unbounded, the recursion overran an
 * 8 MB stack at some 44000 pairs, and Tcl's own printing of a tree already
 * at some 4000, as each pair nests nine nodes.
 */
enum { RDE_NESTING_LIMIT = 1000 };

rde_param *rde_param_new(int64_t nstr, const char *const *strings);
void rde_param_reset(rde_param *p, Tcl_Channel chan);
void rde_param_del(rde_param *p);	/* releases all, frees the record */
int COMPLETE(rde_param *p, Tcl_Interp *interp);

void error_set(rde_param *p, int64_t s);
void error_state_free(rde_cell es);
void ast_node_free(rde_cell node);
void nc_clear(rde_param *p);
int er_int_compare(const void *a, const void *b);

/* Input. */
void rde_param_i_input_next(rde_param *p, int64_t m);
void rde_param_i_test_char(rde_param *p, const char *c, int64_t msg);
void rde_param_i_next_char(rde_param *p, const char *c, int64_t m);
void rde_param_i_next_str(rde_param *p, const char *str, int64_t m);
void rde_param_i_next_class(rde_param *p, const char *chars, int64_t m);
void rde_param_i_test_alpha(rde_param *p, int64_t m);
void rde_param_i_test_alnum(rde_param *p, int64_t m);
void rde_param_i_test_space(rde_param *p, int64_t m);
void rde_param_i_test_ddigit(rde_param *p, int64_t m);

/* Locations and status. */
void rde_param_i_loc_push(rde_param *p);
void rde_param_i_loc_pop_discard(rde_param *p);
void rde_param_i_loc_pop_rewind(rde_param *p);
void rde_param_i_status_negate(rde_param *p);

/* Control: sequences, choices, options and repetitions. */
void rde_param_i_error_pop_merge(rde_param *p);
void rde_param_i_state_push_2(rde_param *p);
void rde_param_i_state_push_void(rde_param *p);
void rde_param_i_state_push_value(rde_param *p);
void rde_param_i_state_merge_ok(rde_param *p);
void rde_param_i_state_merge_void(rde_param *p);
void rde_param_i_state_merge_value(rde_param *p);
int rde_param_i_kleene_close(rde_param *p);
int rde_param_i_seq_void2void(rde_param *p);
int rde_param_i_seq_void2value(rde_param *p);
int rde_param_i_seq_value2value(rde_param *p);
int rde_param_i_bra_void2void(rde_param *p);
int rde_param_i_bra_value2value(rde_param *p);
int rde_param_i_bra_value2void(rde_param *p);

/* Symbols. */
int rde_param_i_symbol_restore(rde_param *p, int64_t s);
int rde_param_i_symbol_void_start(rde_param *p, int64_t s);
int rde_param_i_symbol_start(rde_param *p, int64_t s);
int rde_param_i_symbol_start_d(rde_param *p, int64_t s);
void rde_param_i_symbol_save(rde_param *p, int64_t s);
void rde_param_i_error_nonterminal(rde_param *p, int64_t m);
void rde_param_i_value_leaf(rde_param *p, int64_t s);
void rde_param_i_value_reduce(rde_param *p, int64_t s);
void rde_param_i_symbol_done_void(rde_param *p, int64_t s, int64_t m);
void rde_param_i_symbol_done_leaf(rde_param *p, int64_t s, int64_t m);
void rde_param_i_symbol_done_d_leaf(rde_param *p, int64_t s, int64_t m);
void rde_param_i_symbol_done_d_reduce(rde_param *p, int64_t s, int64_t m);

/*
 * Nesting guard of a recursive symbol, used between its start and its done
 * instruction: enter returns 1 and counts the level, or, at the limit, fails
 * the symbol (error m at its first location) and returns 0.
 */
int rde_param_i_nesting_enter(rde_param *p, int64_t m);
void rde_param_i_nesting_leave(rde_param *p);

/* The grammar (vmparser_grammar.cpp). */
enum { P_NUMSTR = 144 };
extern const char *const p_string[P_NUMSTR];
void StartSymbol(rde_param *p);

#endif /* VMPARSER_H */
