/*
 * vmparser_grammar.cpp --
 *
 *	The grammar of the vector-math language: the string table that names
 *	its symbols and expected items, and one parsing function per rule.
 *	Each function drives the runtime in the fixed instruction patterns of
 *	its construct: a sequence opens with a push and closes with a merge,
 *	each step between its elements may end it; a choice steps from one
 *	alternative to the next until one matches.
 */

#include "parser/vmparser.h"

/*
 * The grammar's strings, in table order: the string table, the symbol
 * numbers and the terminal numbers are all made from this one list.  The
 * symbols stand in alphabetical order (ignoring case); before each symbol
 * come the messages of the terminals that its rule is the first to use.
 * SYMBOL(name) makes two entries, the symbol message "n name" and then the
 * label "name", whose number is the symbol's S_name; TERMINAL(id, text)
 * makes one entry, the message text, numbered T_id.  Terminals of later
 * rules share an earlier entry of the same text.
 */
#define GRAMMAR_STRINGS(SYMBOL, TERMINAL) \
    SYMBOL(AddExpr) \
    TERMINAL(PLUSMINUS, "cl '+-'") \
    TERMINAL(DOTPLUS, "str '.+'") \
    TERMINAL(DOTMINUS, "str '.-'") \
    SYMBOL(AddOp) \
    TERMINAL(AND, "str '&&'") \
    SYMBOL(AndOp) \
    TERMINAL(COMMA, "t ,") \
    TERMINAL(EQUAL, "t =") \
    SYMBOL(Assignment) \
    TERMINAL(PLUSEQ, "str '+='") \
    TERMINAL(MINUSEQ, "str '-='") \
    TERMINAL(DOTPLUSEQ, "str '.+='") \
    TERMINAL(DOTMINUSEQ, "str '.-='") \
    TERMINAL(DOTTIMESEQ, "str '.*='") \
    TERMINAL(DOTDIVEQ, "str './='") \
    TERMINAL(DOTPOWEQ, "str '.^='") \
    TERMINAL(DOTSTARSTAREQ, "str '.**='") \
    SYMBOL(AssignOp) \
    SYMBOL(BoolAndExpr) \
    SYMBOL(BoolOrExpr) \
    TERMINAL(HASH, "t #") \
    TERMINAL(DOT, "dot") \
    SYMBOL(Comment) \
    SYMBOL(ComplexNumber) \
    SYMBOL(Empty) \
    TERMINAL(NEWLINE, "t \n") \
    SYMBOL(EOL) \
    SYMBOL(Expression) \
    SYMBOL(Factor) \
    TERMINAL(FOR, "str 'for'") \
    TERMINAL(LBRACE, "t {") \
    TERMINAL(RBRACE, "t }") \
    SYMBOL(ForEachLoop) \
    SYMBOL(ForLoop) \
    TERMINAL(LPAREN, "t (") \
    TERMINAL(RPAREN, "t )") \
    SYMBOL(Fragment) \
    SYMBOL(Function) \
    SYMBOL(FunctionName) \
    TERMINAL(UNDERSCORE, "t _") \
    TERMINAL(COLONCOLON, "str '::'") \
    TERMINAL(ALPHA, "alpha") \
    TERMINAL(ALNUM, "alnum") \
    SYMBOL(Identifier) \
    TERMINAL(IF, "str 'if'") \
    TERMINAL(ELSE, "str 'else'") \
    SYMBOL(IfClause) \
    TERMINAL(DDIGIT, "ddigit") \
    TERMINAL(POINT, "t .") \
    TERMINAL(EXPONENT, "cl 'eE'") \
    TERMINAL(IMAGINARY, "cl 'iI'") \
    SYMBOL(ImaginaryNumber) \
    SYMBOL(Literal) \
    TERMINAL(MULCLASS, "cl '*%/'") \
    TERMINAL(DOTTIMES, "str '.*'") \
    TERMINAL(DOTDIV, "str './'") \
    TERMINAL(BACKSLASH, "t \\") \
    SYMBOL(MulOp) \
    SYMBOL(Number) \
    SYMBOL(OpAssignment) \
    TERMINAL(OR, "str '||'") \
    SYMBOL(OrOp) \
    TERMINAL(HAT, "t ^") \
    TERMINAL(STARSTAR, "str '**'") \
    TERMINAL(DOTHAT, "str '.^'") \
    TERMINAL(DOTSTARSTAR, "str '.**'") \
    SYMBOL(PowOp) \
    SYMBOL(Program) \
    TERMINAL(COLON, "t :") \
    SYMBOL(RangeExpr) \
    SYMBOL(RealNumber) \
    SYMBOL(RelExpr) \
    TERMINAL(EQEQ, "str '=='") \
    TERMINAL(LESSEQ, "str '<='") \
    TERMINAL(GREATEREQ, "str '>='") \
    TERMINAL(LESSGREATER, "cl '<>'") \
    TERMINAL(NOTEQ, "str '!='") \
    SYMBOL(RelOp) \
    TERMINAL(SEMICOLON, "t ;") \
    SYMBOL(Separator) \
    SYMBOL(Sequence) \
    TERMINAL(SIGN, "cl '+-!'") \
    SYMBOL(Sign) \
    SYMBOL(SliceExpr) \
    SYMBOL(Statement) \
    SYMBOL(Term) \
    SYMBOL(Transpose) \
    TERMINAL(APOSTROPHE, "t '") \
    SYMBOL(TransposeOp) \
    SYMBOL(Var) \
    TERMINAL(LBRACKET, "t [") \
    TERMINAL(RBRACKET, "t ]") \
    SYMBOL(VarSlice) \
    TERMINAL(WHILE, "str 'while'") \
    SYMBOL(WhileLoop) \
    TERMINAL(SPACE, "space") \
    SYMBOL(WS) \
    SYMBOL(WSob)

// A symbol fills two neighbouring slots, message first and label second, and msg() below depends
// on that order. SYMBOL(AddExpr), the first entry, puts "n AddExpr" in slot 0 and "AddExpr" in
// slot 1.
#define STRING_OF_SYMBOL(name) "n " #name, #name,
#define STRING_OF_TERMINAL(id, text) text,
// A list longer than P_NUMSTR would not compile, but a shorter one would quietly leave null
// pointers at the end of the array. The static_assert further down rules out that second case.
const char *const p_string[P_NUMSTR] = {
    GRAMMAR_STRINGS(STRING_OF_SYMBOL, STRING_OF_TERMINAL)
};
#undef STRING_OF_SYMBOL
#undef STRING_OF_TERMINAL

namespace {

/* The number of every entry, counted along the list as p_string is. */
#define INDEX_OF_SYMBOL(name) I_MSG_##name, I_##name,
// This has to yield as many enumerators as STRING_OF_TERMINAL yields strings, or every later
// number drifts from its text. After the two entries of AddExpr, PLUSMINUS is 2, DOTPLUS 3 and
// DOTMINUS 4, so AddOp gets 5 for its message and 6 for its label.
#define INDEX_OF_TERMINAL(id, text) I_T_##id,
// No enumerator has a value of its own, so they count up from 0 and I_COUNT, standing last, equals
// the number of strings made by the list.
enum StringIndex : int64_t {
    GRAMMAR_STRINGS(INDEX_OF_SYMBOL, INDEX_OF_TERMINAL)
    I_COUNT
};
#undef INDEX_OF_SYMBOL
#undef INDEX_OF_TERMINAL
// P_NUMSTR is not computed from the list here, so a change to the list needs a matching change
// there: two more for a new symbol, one more for a new terminal.
static_assert(int64_t(I_COUNT) == int64_t(P_NUMSTR), "the list makes exactly P_NUMSTR strings");

// Empty filters: an expansion that wants only one kind of entry passes the empty macro for the
// other kind, which then leaves no text behind, not even a comma.
#define NO_SYMBOL(name)
#define NO_TERMINAL(id, text)

/* Labels (symbol numbers); a symbol's message is the entry before it. */
#define SYMBOL_NUMBER(name) S_##name = I_##name,
// The values have gaps because only the label positions are taken: S_AddExpr is 1, S_AddOp 6,
// S_AndOp 9. Inserting an entry in the list shifts every number after it, so these numbers should
// not be written out by hand anywhere.
enum Symbol : int64_t {
    GRAMMAR_STRINGS(SYMBOL_NUMBER, NO_TERMINAL)
};
#undef SYMBOL_NUMBER

// Works only while INDEX_OF_SYMBOL numbers the message directly before the label. For S_AddOp,
// which is 6, it gives 5, the slot of "n AddOp".
constexpr int64_t msg(Symbol s) { return s - 1; }

/* Messages of terminals. */
#define TERMINAL_NUMBER(id, text) T_##id = I_T_##id,
// Two names here are easy to mix up: T_POINT is the literal character '.', used in fractions,
// while T_DOT stands for any character at all and is used inside comments.
enum Terminal : int64_t {
    GRAMMAR_STRINGS(NO_SYMBOL, TERMINAL_NUMBER)
};
#undef TERMINAL_NUMBER

/* Abbreviations of the instructions used on every line below. */
inline void push_void(rde_param *p) { rde_param_i_state_push_void(p); }
// The void and value forms differ in whether tree nodes are being gathered. A construct opens with
// push_value when its first element can leave a node, as sym_Var does, and with push_void when it
// cannot, as with next_char or sym_WS. The closing merge must fit the mode reached by then, or the
// saved state goes out of balance.
inline void push_value(rde_param *p) { rde_param_i_state_push_value(p); }
// Opens an optional or repeated part inside a construct. Its partner is merge_ok for an optional
// part and kleene_close for one round of a loop, and both leave a successful status even when the
// part did not match.
inline void push_2(rde_param *p) { rde_param_i_state_push_2(p); }
inline void merge_ok(rde_param *p) { rde_param_i_state_merge_ok(p); }
inline void merge_void(rde_param *p) { rde_param_i_state_merge_void(p); }
inline void merge_value(rde_param *p) { rde_param_i_state_merge_value(p); }
// True when the round just tried did not match, which ends the loop as a success with the input
// back where that round began. A loop body must therefore read at least one character whenever it
// matches, since otherwise the loop would never end.
inline bool kleene_close(rde_param *p) { return rde_param_i_kleene_close(p) != 0; }
// True means the sequence has failed and its state is already closed, so the caller just returns.
// Calling a merge after that would close the state twice.
inline bool seq_void2void(rde_param *p) { return rde_param_i_seq_void2void(p) != 0; }
// Used at the one point in a sequence where it passes from elements without nodes to the first
// element that leaves one. From there on the steps are value2value and the close is merge_value.
inline bool seq_void2value(rde_param *p) { return rde_param_i_seq_void2value(p) != 0; }
inline bool seq_value2value(rde_param *p) { return rde_param_i_seq_value2value(p) != 0; }
// The sense is the reverse of the seq functions: true means the alternative matched and the choice
// is finished and closed. False means the input is back at the start of the choice, ready for the
// next alternative.
inline bool bra_void2void(rde_param *p) { return rde_param_i_bra_void2void(p) != 0; }
inline bool bra_value2value(rde_param *p) { return rde_param_i_bra_value2value(p) != 0; }
// For a choice whose earlier alternative leaves nodes while the following one leaves none;
// slice_choice is the place that needs it.
inline bool bra_value2void(rde_param *p) { return rde_param_i_bra_value2void(p) != 0; }
// In these three, the text to match and the message number m are given separately, and nothing
// ties one to the other. Changing "+=" without changing T_PLUSEQ would still parse, but it would
// report the wrong expected item.
inline void next_char(rde_param *p, const char *c, int64_t m) { rde_param_i_next_char(p, c, m); }
inline void next_str(rde_param *p, const char *s, int64_t m) { rde_param_i_next_str(p, s, m); }
inline void next_class(rde_param *p, const char *s, int64_t m) { rde_param_i_next_class(p, s, m); }

/* One parsing function per symbol of the list. */
#define DECLARE_SYMBOL(name) void sym_##name(rde_param *p);
// The rules are mutually recursive, for instance Sequence to Statement to ForLoop and back to
// Sequence, so no order of definitions would do without these declarations. A symbol added to the
// list needs a function sym_ with its name below.
GRAMMAR_STRINGS(DECLARE_SYMBOL, NO_TERMINAL)
#undef DECLARE_SYMBOL
#undef NO_SYMBOL
#undef NO_TERMINAL

/* --- Shared sub-expressions -------------------------------------------- */

/* !EOL */
void not_EOL(rde_param *p) {
    // A lookahead that never moves the input: the position is restored whether or not a newline
    // was found, and only then is the status turned round. The caller still has to read the
    // character itself.
    rde_param_i_loc_push(p);
    sym_EOL(p);
    rde_param_i_loc_pop_rewind(p);
    rde_param_i_status_negate(p);
}

/* <ddigit> */
void ddigit(rde_param *p) {
    rde_param_i_input_next(p, T_DDIGIT);
    // The class test looks at the character just read, so it runs only if there was one; at the
    // end of the input the failed status from the read stands.
    if (p->status) rde_param_i_test_ddigit(p, T_DDIGIT);
}

/* <ddigit>+ */
void digits(rde_param *p) {
    // The first digit is mandatory and gets its own saved position, because a failure here must
    // fail the whole rule. The remaining digits are a loop that cannot fail. On "12x" the 1 is
    // taken here, the 2 in the first round, and the x ends the loop with success.
    rde_param_i_loc_push(p);
    ddigit(p);
    if (!p->status) {
	rde_param_i_loc_pop_rewind(p);
	return;
    }
    rde_param_i_loc_pop_discard(p);
    do {
	push_2(p);
	ddigit(p);
    } while (!kleene_close(p));
}

/* '.' <ddigit>+ */
void fraction_seq(rde_param *p) {
    // The point and the digits stand or fall together. In "3.*2" the point matches but no digit
    // follows, so the input goes back to before the point and MulOp can later read ".*".
    push_void(p);
    next_char(p, ".", T_POINT);
    if (seq_void2void(p)) return;
    digits(p);
    merge_void(p);
}

/* ('.' <ddigit>+)? */
void fraction(rde_param *p) {
    push_2(p);
    fraction_seq(p);
    merge_ok(p);
}

/* [eE] [+-]? <ddigit>+ */
void exponent_seq(rde_param *p) {
    // A lone "e" or an "e+" without digits fails as a whole and is given back, so "2e" reads as
    // the number 2 with the "e" unread, while "2e-3" is taken in full.
    push_void(p);
    next_class(p, "eE", T_EXPONENT);
    if (seq_void2void(p)) return;
    // Only the sign is optional here, so merge_ok restores success before the next step tests the
    // status. Without it an exponent such as "e3" would be refused.
    push_2(p);
    next_class(p, "+-", T_PLUSMINUS);
    merge_ok(p);
    if (seq_void2void(p)) return;
    digits(p);
    merge_void(p);
}

/* ([eE] [+-]? <ddigit>+)? */
void exponent(rde_param *p) {
    push_2(p);
    exponent_seq(p);
    merge_ok(p);
}

/* BACKSLASH EOL */
void ws_continuation(rde_param *p) {
    push_void(p);
    next_char(p, "\\", T_BACKSLASH);
    if (seq_void2void(p)) return;
    sym_EOL(p);
    merge_void(p);
}

/* !EOL <space> */
void ws_space(rde_param *p) {
    // A newline is itself a space character, so it has to be excluded first. Without this check
    // white space would run over line ends and Separator would find no newline to split statements
    // on.
    push_void(p);
    not_EOL(p);
    if (seq_void2void(p)) return;
    rde_param_i_input_next(p, T_SPACE);
    if (p->status) rde_param_i_test_space(p, T_SPACE);
    merge_void(p);
}

/* BACKSLASH EOL / !EOL <space> */
void ws_unit(rde_param *p) {
    push_void(p);
    ws_continuation(p);
    if (bra_void2void(p)) return;
    ws_space(p);
    merge_void(p);
}

/* ComplexNumber / Literal */
void literal_element(rde_param *p) {
    // The two alternatives cannot be confused: a Literal starts with '{', a ComplexNumber with a
    // sign or a digit.
    push_value(p);
    sym_ComplexNumber(p);
    if (bra_value2value(p)) return;
    sym_Literal(p);
    merge_value(p);
}

/* WS MulOp WS Factor */
void mul_step(rde_param *p) {
    // Same steps as binary_step with Factor and MulOp. The right operand is a Factor, which has no
    // place for a sign, so "2 * -3" stops after the 2 and this step gives back the blank and the
    // '*'.
    push_void(p);
    sym_WS(p);
    if (seq_void2value(p)) return;
    sym_MulOp(p);
    if (seq_value2value(p)) return;
    sym_WS(p);
    if (seq_value2value(p)) return;
    sym_Factor(p);
    merge_value(p);
}

/* (WS MulOp WS Factor)* */
void mul_tail(rde_param *p) {
    // Leaves a successful status even after no rounds at all. It opens no value state of its own,
    // so it must be called inside a value sequence that the caller closes, as term_plain and
    // term_signed do.
    do {
	push_2(p);
	mul_step(p);
    } while (!kleene_close(p));
}

/* --- Program structure ------------------------------------------------- */

/* Program <- Sequence */
void sym_Program(rde_param *p) {
    // No rule here asks for the end of the input, so a successful Program does not mean that all
    // of the text was read. On "a )" it matches "a" and leaves ")" behind.
    if (rde_param_i_symbol_start_d(p, S_Program)) return;
    sym_Sequence(p);
    rde_param_i_symbol_done_d_reduce(p, S_Program, msg(S_Program));
}

/* WS Separator WS Statement */
void sequence_step(rde_param *p) {
    // Statement can match nothing, but Separator always reads at least a ';' or a newline, and
    // that is what keeps the loop around this step from running forever.
    push_void(p);
    sym_WS(p);
    if (seq_void2void(p)) return;
    sym_Separator(p);
    if (seq_void2void(p)) return;
    sym_WS(p);
    if (seq_void2value(p)) return;
    sym_Statement(p);
    merge_value(p);
}

/* WS Statement (WS Separator WS Statement)* WS */
void sequence_body(rde_param *p) {
    // Separators leave no nodes, so the Sequence gathers only its statements, empty ones included:
    // "a;;b" gives three, the middle one an Empty, and "a;" gives two.
    push_void(p);
    sym_WS(p);
    if (seq_void2value(p)) return;
    sym_Statement(p);
    if (seq_value2value(p)) return;
    do {
	push_2(p);
	sequence_step(p);
    } while (!kleene_close(p));
    if (seq_value2value(p)) return;
    sym_WS(p);
    merge_value(p);
}

/* Sequence <- WS Statement (WS Separator WS Statement)* WS */
void sym_Sequence(rde_param *p) {
    if (rde_param_i_symbol_start_d(p, S_Sequence)) return;
    // The guards in Sequence, Expression, Factor and Literal between them cut every recursive path
    // of the grammar; a new recursive rule must pass through one of them or add its own. When
    // entry is refused the body and the leave call are skipped, but the done call still runs to
    // close what the start call opened.
    if (rde_param_i_nesting_enter(p, msg(S_Sequence))) {
	sequence_body(p);
	rde_param_i_nesting_leave(p);
    }
    rde_param_i_symbol_done_d_reduce(p, S_Sequence, msg(S_Sequence));
}

/* Comment? EOL */
void separator_line(rde_param *p) {
    // The optional Comment sits inside the outer sequence with a state of its own. EOL is not
    // optional, so a comment is accepted only together with the newline that ends it.
    push_void(p);
    push_2(p);
    sym_Comment(p);
    merge_ok(p);
    if (seq_void2void(p)) return;
    sym_EOL(p);
    merge_void(p);
}

/* Separator <- Comment? EOL / ';' */
void sym_Separator(rde_param *p) {
    if (rde_param_i_symbol_void_start(p, S_Separator)) return;
    push_void(p);
    separator_line(p);
    if (!bra_void2void(p)) {
	next_char(p, ";", T_SEMICOLON);
	merge_void(p);
    }
    rde_param_i_symbol_done_void(p, S_Separator, msg(S_Separator));
}

/* !EOL . */
void comment_char(rde_param *p) {
    // Stops short of the newline instead of reading it, since separator_line still needs to match
    // EOL after the comment.
    push_void(p);
    not_EOL(p);
    if (seq_void2void(p)) return;
    rde_param_i_input_next(p, T_DOT);
    merge_void(p);
}

/* '#' (!EOL .)* */
void comment_body(rde_param *p) {
    push_void(p);
    next_char(p, "#", T_HASH);
    if (seq_void2void(p)) return;
    do {
	push_2(p);
	comment_char(p);
    } while (!kleene_close(p));
    merge_void(p);
}

/* Comment <- '#' (!EOL .)* */
void sym_Comment(rde_param *p) {
    if (rde_param_i_symbol_void_start(p, S_Comment)) return;
    comment_body(p);
    rde_param_i_symbol_done_void(p, S_Comment, msg(S_Comment));
}

/* EOL <- NEWLINE */
void sym_EOL(rde_param *p) {
    if (rde_param_i_symbol_void_start(p, S_EOL)) return;
    next_char(p, "\n", T_NEWLINE);
    rde_param_i_symbol_done_void(p, S_EOL, msg(S_EOL));
}

/* WS <- (BACKSLASH EOL / !EOL <space>)* */
void sym_WS(rde_param *p) {
    if (rde_param_i_symbol_void_start(p, S_WS)) return;
    do {
	push_2(p);
	ws_unit(p);
    } while (!kleene_close(p));
    rde_param_i_symbol_done_void(p, S_WS, msg(S_WS));
}

/* WSob <- (BACKSLASH EOL / !EOL <space>)+ */
void sym_WSob(rde_param *p) {
    if (rde_param_i_symbol_void_start(p, S_WSob)) return;
    rde_param_i_loc_push(p);
    ws_unit(p);
    // The first unit is tried outside the loop because at least one is required; only after it
    // matches may the loop, which always succeeds, take over. This is the whole difference from
    // WS.
    if (p->status) {
	rde_param_i_loc_pop_discard(p);
	do {
	    push_2(p);
	    ws_unit(p);
	} while (!kleene_close(p));
    } else {
	rde_param_i_loc_pop_rewind(p);
    }
    rde_param_i_symbol_done_void(p, S_WSob, msg(S_WSob));
}

/* --- Statements -------------------------------------------------------- */

void statement_choice(rde_param *p) {
    // The order carries meaning. Keyword rules come before Expression, which would otherwise take
    // "if" as a variable. Assignments come before it too, as Expression would read just the "x" of
    // "x = 1". Keywords are not reserved: "format = 3" fails in ForLoop, where a blank must follow
    // "for", and ends up as an Assignment.
    push_value(p);
    sym_ForLoop(p);
    if (bra_value2value(p)) return;
    sym_ForEachLoop(p);
    if (bra_value2value(p)) return;
    sym_WhileLoop(p);
    if (bra_value2value(p)) return;
    sym_IfClause(p);
    if (bra_value2value(p)) return;
    // For "x == 1" this reads "x" and the first '=', finds no Expression at the second '=', and
    // goes back to the start. The Expression alternative then matches the comparison.
    sym_Assignment(p);
    if (bra_value2value(p)) return;
    sym_OpAssignment(p);
    if (bra_value2value(p)) return;
    sym_Expression(p);
    if (bra_value2value(p)) return;
    // Empty matches even where there is nothing to read, so it has to be the last alternative;
    // placed earlier it would hide those after it. It also means this choice itself cannot fail.
    sym_Empty(p);
    merge_value(p);
}

/* Statement <- ForLoop / ForEachLoop / WhileLoop / IfClause / Assignment
 *	/ OpAssignment / Expression / Empty */
void sym_Statement(rde_param *p) {
    if (rde_param_i_symbol_start_d(p, S_Statement)) return;
    statement_choice(p);
    rde_param_i_symbol_done_d_reduce(p, S_Statement, msg(S_Statement));
}

/* '{' Sequence '}', the tail of every block statement (after a value) */
bool block_tail(rde_param *p) {
    // Expects the caller to have an open value sequence whose latest step has just succeeded. On
    // false that sequence is already closed and the caller must simply return.
    next_char(p, "{", T_LBRACE);
    if (seq_value2value(p)) return false;
    sym_Sequence(p);
    if (seq_value2value(p)) return false;
    // The outcome of this last match is not tested here, so true does not mean that '}' was found.
    // The caller has to settle it, with merge_value if the block ends the construct or with
    // seq_value2value if more follows, as in if_body.
    next_char(p, "}", T_RBRACE);
    return true;
}

/* "for" WSob Var WS '=' WS */
bool for_head(rde_param *p) {
    // The caller opens the sequence with push_void. On true the whole head has matched and the
    // sequence is still open in value mode, with the Var node in it; on false it is closed. This
    // differs from block_tail, where true leaves the last match untested.
    next_str(p, "for", T_FOR);
    if (seq_void2void(p)) return false;
    sym_WSob(p);
    if (seq_void2value(p)) return false;
    sym_Var(p);
    if (seq_value2value(p)) return false;
    sym_WS(p);
    if (seq_value2value(p)) return false;
    next_char(p, "=", T_EQUAL);
    if (seq_value2value(p)) return false;
    sym_WS(p);
    return !seq_value2value(p);
}

/* "for" WSob Var WS '=' WS RangeExpr WSob '{' Sequence '}' */
void forloop_body(rde_param *p) {
    push_void(p);
    if (!for_head(p)) return;
    // Up to this point a ForEachLoop reads the same text. The two part after the first Expression,
    // where a range needs ':' and the other loop needs '{', so at most one of them can match.
    sym_RangeExpr(p);
    if (seq_value2value(p)) return;
    sym_WSob(p);
    if (seq_value2value(p)) return;
    if (!block_tail(p)) return;
    merge_value(p);
}

void sym_ForLoop(rde_param *p) {
    if (rde_param_i_symbol_start_d(p, S_ForLoop)) return;
    forloop_body(p);
    rde_param_i_symbol_done_d_reduce(p, S_ForLoop, msg(S_ForLoop));
}

/* WS ':' WS Expression */
void range_step(rde_param *p) {
    // The blanks belong to the optional part. If no second ':' follows, they are given back, and
    // the WSob that forloop_body requires before '{' can still match.
    push_void(p);
    sym_WS(p);
    if (seq_void2void(p)) return;
    next_char(p, ":", T_COLON);
    if (seq_void2void(p)) return;
    sym_WS(p);
    if (seq_void2value(p)) return;
    sym_Expression(p);
    merge_value(p);
}

/* Expression WS ':' WS Expression (WS ':' WS Expression)? */
void range_body(rde_param *p) {
    // The node gathers two Expressions for "1:10" and three for "1:10:2", in source order; whoever
    // reads the tree tells the forms apart by that number.
    push_value(p);
    sym_Expression(p);
    if (seq_value2value(p)) return;
    sym_WS(p);
    if (seq_value2value(p)) return;
    next_char(p, ":", T_COLON);
    if (seq_value2value(p)) return;
    sym_WS(p);
    if (seq_value2value(p)) return;
    sym_Expression(p);
    if (seq_value2value(p)) return;
    push_2(p);
    range_step(p);
    merge_ok(p);
    merge_value(p);
}

void sym_RangeExpr(rde_param *p) {
    if (rde_param_i_symbol_start_d(p, S_RangeExpr)) return;
    range_body(p);
    rde_param_i_symbol_done_d_reduce(p, S_RangeExpr, msg(S_RangeExpr));
}

/* "for" WSob Var WS '=' WS Expression WSob '{' Sequence '}' */
void foreach_body(rde_param *p) {
    push_void(p);
    if (!for_head(p)) return;
    sym_Expression(p);
    if (seq_value2value(p)) return;
    sym_WSob(p);
    if (seq_value2value(p)) return;
    if (!block_tail(p)) return;
    merge_value(p);
}

void sym_ForEachLoop(rde_param *p) {
    if (rde_param_i_symbol_start_d(p, S_ForEachLoop)) return;
    foreach_body(p);
    rde_param_i_symbol_done_d_reduce(p, S_ForEachLoop, msg(S_ForEachLoop));
}

/* "while" WSob Expression WSob '{' Sequence '}' */
void while_body(rde_param *p) {
    push_void(p);
    next_str(p, "while", T_WHILE);
    if (seq_void2void(p)) return;
    // At least one blank is required, so "while (x) {" is a loop and "while(x) {" is not. The
    // blank also keeps a name such as "whilex" from being read as the keyword.
    sym_WSob(p);
    if (seq_void2value(p)) return;
    sym_Expression(p);
    if (seq_value2value(p)) return;
    sym_WSob(p);
    if (seq_value2value(p)) return;
    if (!block_tail(p)) return;
    merge_value(p);
}

void sym_WhileLoop(rde_param *p) {
    if (rde_param_i_symbol_start_d(p, S_WhileLoop)) return;
    while_body(p);
    rde_param_i_symbol_done_d_reduce(p, S_WhileLoop, msg(S_WhileLoop));
}

/* WSob "else" WSob '{' Sequence '}' */
void else_part(rde_param *p) {
    // WSob does not cross a newline, so "else" must follow the closing brace on the same line, or
    // after a backslash continuation. On a new line it is no longer part of this IfClause.
    push_void(p);
    sym_WSob(p);
    if (seq_void2void(p)) return;
    next_str(p, "else", T_ELSE);
    if (seq_void2void(p)) return;
    sym_WSob(p);
    if (seq_void2void(p)) return;
    // The brace steps are written out because block_tail works in value mode, and here no node has
    // been left yet; the change to value mode comes just before the Sequence.
    next_char(p, "{", T_LBRACE);
    if (seq_void2value(p)) return;
    sym_Sequence(p);
    if (seq_value2value(p)) return;
    next_char(p, "}", T_RBRACE);
    merge_value(p);
}

/* "if" WSob Expression WSob '{' Sequence '}' (WSob "else" WSob '{' Sequence '}')? */
void if_body(rde_param *p) {
    push_void(p);
    next_str(p, "if", T_IF);
    if (seq_void2void(p)) return;
    sym_WSob(p);
    if (seq_void2value(p)) return;
    sym_Expression(p);
    if (seq_value2value(p)) return;
    sym_WSob(p);
    if (seq_value2value(p)) return;
    if (!block_tail(p)) return;
    // block_tail left the match of '}' unsettled, and this step settles it. Without it a missing
    // brace would go unnoticed, because merge_ok after the optional else part sets the status to
    // success.
    if (seq_value2value(p)) return;
    push_2(p);
    else_part(p);
    merge_ok(p);
    merge_value(p);
}

void sym_IfClause(rde_param *p) {
    if (rde_param_i_symbol_start_d(p, S_IfClause)) return;
    if_body(p);
    rde_param_i_symbol_done_d_reduce(p, S_IfClause, msg(S_IfClause));
}

/* WS ',' WS VarSlice */
void assignment_target(rde_param *p) {
    // On "a = 1" this reads the blank, finds no ',' and goes back to just after "a". That is why
    // assignment_body reads WS again after its loop.
    push_void(p);
    sym_WS(p);
    if (seq_void2void(p)) return;
    next_char(p, ",", T_COMMA);
    if (seq_void2void(p)) return;
    sym_WS(p);
    if (seq_void2value(p)) return;
    sym_VarSlice(p);
    merge_value(p);
}

/* VarSlice (WS ',' WS VarSlice)* WS '=' WS Expression */
void assignment_body(rde_param *p) {
    // The children are one or more VarSlice nodes followed by a single Expression, so in "a, b =
    // f(x)" the last child is the value and those before it are the targets.
    push_value(p);
    sym_VarSlice(p);
    if (seq_value2value(p)) return;
    do {
	push_2(p);
	assignment_target(p);
    } while (!kleene_close(p));
    if (seq_value2value(p)) return;
    sym_WS(p);
    if (seq_value2value(p)) return;
    next_char(p, "=", T_EQUAL);
    if (seq_value2value(p)) return;
    sym_WS(p);
    if (seq_value2value(p)) return;
    sym_Expression(p);
    merge_value(p);
}

void sym_Assignment(rde_param *p) {
    if (rde_param_i_symbol_start_d(p, S_Assignment)) return;
    assignment_body(p);
    rde_param_i_symbol_done_d_reduce(p, S_Assignment, msg(S_Assignment));
}

/* VarSlice WS AssignOp WS Expression */
void opassignment_body(rde_param *p) {
    push_value(p);
    sym_VarSlice(p);
    if (seq_value2value(p)) return;
    sym_WS(p);
    if (seq_value2value(p)) return;
    sym_AssignOp(p);
    if (seq_value2value(p)) return;
    sym_WS(p);
    if (seq_value2value(p)) return;
    sym_Expression(p);
    merge_value(p);
}

void sym_OpAssignment(rde_param *p) {
    if (rde_param_i_symbol_start_d(p, S_OpAssignment)) return;
    opassignment_body(p);
    rde_param_i_symbol_done_d_reduce(p, S_OpAssignment, msg(S_OpAssignment));
}

/* '=' / "+=" / "-=" / ".+=" / ".-=" / ".*=" / "./=" / ".^=" / ".**=" */
void assignop_choice(rde_param *p) {
    // No operator here is the beginning of another one, so the order has no effect on what
    // matches. That would change if, say, "==" were added after "=".
    push_void(p);
    next_char(p, "=", T_EQUAL);
    if (bra_void2void(p)) return;
    next_str(p, "+=", T_PLUSEQ);
    if (bra_void2void(p)) return;
    next_str(p, "-=", T_MINUSEQ);
    if (bra_void2void(p)) return;
    next_str(p, ".+=", T_DOTPLUSEQ);
    if (bra_void2void(p)) return;
    next_str(p, ".-=", T_DOTMINUSEQ);
    if (bra_void2void(p)) return;
    next_str(p, ".*=", T_DOTTIMESEQ);
    if (bra_void2void(p)) return;
    next_str(p, "./=", T_DOTDIVEQ);
    if (bra_void2void(p)) return;
    next_str(p, ".^=", T_DOTPOWEQ);
    if (bra_void2void(p)) return;
    next_str(p, ".**=", T_DOTSTARSTAREQ);
    merge_void(p);
}

void sym_AssignOp(rde_param *p) {
    if (rde_param_i_symbol_start(p, S_AssignOp)) return;
    assignop_choice(p);
    rde_param_i_symbol_done_leaf(p, S_AssignOp, msg(S_AssignOp));
}

/* Empty <- WS */
void sym_Empty(rde_param *p) {
    // White space leaves no node of its own, so the leaf made here is what marks an empty
    // statement in the tree, possibly with no text in it at all.
    if (rde_param_i_symbol_start(p, S_Empty)) return;
    sym_WS(p);
    rde_param_i_symbol_done_leaf(p, S_Empty, msg(S_Empty));
}

/* --- Expressions ------------------------------------------------------- */

/* Expression <- BoolOrExpr */
void sym_Expression(rde_param *p) {
    if (rde_param_i_symbol_start_d(p, S_Expression)) return;
    // Entered again for each parenthesis, function argument, index and block condition inside an
    // expression, so the depth of nested text is counted here as well as in Factor.
    if (rde_param_i_nesting_enter(p, msg(S_Expression))) {
	sym_BoolOrExpr(p);
	rde_param_i_nesting_leave(p);
    }
    rde_param_i_symbol_done_d_reduce(p, S_Expression, msg(S_Expression));
}

/*
 * The body of a left-associative level: Operand (WS Op WS Operand)*.  The
 * operand and the operator are symbols with nodes.
 */
template <void (*Operand)(rde_param *), void (*Op)(rde_param *)>
void binary_step(rde_param *p) {
    // The blanks before the operator are read on trial. In "a ;" the operator is missing, so they
    // are given back, which is why enclosing rules ask for WS after an operand themselves.
    push_void(p);
    sym_WS(p);
    if (seq_void2value(p)) return;
    Op(p);
    if (seq_value2value(p)) return;
    sym_WS(p);
    if (seq_value2value(p)) return;
    Operand(p);
    merge_value(p);
}

// All operands and operators of one level land side by side in a single node rather than in nested
// pairs. "a - b + c" gives five children, Term, AddOp, Term, AddOp, Term, and the reader of the
// tree has to combine them from left to right.
template <void (*Operand)(rde_param *), void (*Op)(rde_param *)>
void binary_level(rde_param *p) {
    push_value(p);
    Operand(p);
    if (seq_value2value(p)) return;
    do {
	push_2(p);
	binary_step<Operand, Op>(p);
    } while (!kleene_close(p));
    merge_value(p);
}

/* BoolOrExpr <- BoolAndExpr (WS AndOp WS BoolAndExpr)* */
void sym_BoolOrExpr(rde_param *p) {
    if (rde_param_i_symbol_start_d(p, S_BoolOrExpr)) return;
    // "&&" joins the outer level and each operand is itself a chain of "||", so this grammar
    // groups "a || b && c" as (a || b) && c.
    binary_level<sym_BoolAndExpr, sym_AndOp>(p);
    rde_param_i_symbol_done_d_reduce(p, S_BoolOrExpr, msg(S_BoolOrExpr));
}

/* AndOp <- "&&" */
void sym_AndOp(rde_param *p) {
    if (rde_param_i_symbol_start(p, S_AndOp)) return;
    next_str(p, "&&", T_AND);
    rde_param_i_symbol_done_leaf(p, S_AndOp, msg(S_AndOp));
}

/* BoolAndExpr <- RelExpr (WS OrOp WS RelExpr)* */
void sym_BoolAndExpr(rde_param *p) {
    if (rde_param_i_symbol_start_d(p, S_BoolAndExpr)) return;
    binary_level<sym_RelExpr, sym_OrOp>(p);
    rde_param_i_symbol_done_d_reduce(p, S_BoolAndExpr, msg(S_BoolAndExpr));
}

/* OrOp <- "||" */
void sym_OrOp(rde_param *p) {
    if (rde_param_i_symbol_start(p, S_OrOp)) return;
    next_str(p, "||", T_OR);
    rde_param_i_symbol_done_leaf(p, S_OrOp, msg(S_OrOp));
}

/* AddExpr (WS RelOp WS AddExpr)? */
void relexpr_body(rde_param *p) {
    // The step is optional instead of repeated, so a comparison takes at most one operator: "a < b
    // < c" matches "a < b" and leaves "< c" unread.
    push_value(p);
    sym_AddExpr(p);
    if (seq_value2value(p)) return;
    push_2(p);
    binary_step<sym_AddExpr, sym_RelOp>(p);
    merge_ok(p);
    merge_value(p);
}

/* RelExpr <- AddExpr (WS RelOp WS AddExpr)? */
void sym_RelExpr(rde_param *p) {
    if (rde_param_i_symbol_start_d(p, S_RelExpr)) return;
    relexpr_body(p);
    rde_param_i_symbol_done_d_reduce(p, S_RelExpr, msg(S_RelExpr));
}

// "<=" and ">=" have to come before the single characters. If the class were first, "a <= b" would
// take '<', find no operand at '=', and lose the comparison.
void relop_choice(rde_param *p) {
    push_void(p);
    next_str(p, "==", T_EQEQ);
    if (bra_void2void(p)) return;
    next_str(p, "<=", T_LESSEQ);
    if (bra_void2void(p)) return;
    next_str(p, ">=", T_GREATEREQ);
    if (bra_void2void(p)) return;
    next_class(p, "<>", T_LESSGREATER);
    if (bra_void2void(p)) return;
    next_str(p, "!=", T_NOTEQ);
    merge_void(p);
}

/* RelOp <- "==" / "<=" / ">=" / [<>] / "!=" */
void sym_RelOp(rde_param *p) {
    if (rde_param_i_symbol_start(p, S_RelOp)) return;
    relop_choice(p);
    rde_param_i_symbol_done_leaf(p, S_RelOp, msg(S_RelOp));
}

/* AddExpr <- Term (WS AddOp WS Term)* */
void sym_AddExpr(rde_param *p) {
    if (rde_param_i_symbol_start_d(p, S_AddExpr)) return;
    binary_level<sym_Term, sym_AddOp>(p);
    rde_param_i_symbol_done_d_reduce(p, S_AddExpr, msg(S_AddExpr));
}

void addop_choice(rde_param *p) {
    push_void(p);
    next_class(p, "+-", T_PLUSMINUS);
    if (bra_void2void(p)) return;
    next_str(p, ".+", T_DOTPLUS);
    if (bra_void2void(p)) return;
    next_str(p, ".-", T_DOTMINUS);
    merge_void(p);
}

/* AddOp <- [+-] / ".+" / ".-" */
void sym_AddOp(rde_param *p) {
    if (rde_param_i_symbol_start(p, S_AddOp)) return;
    addop_choice(p);
    rde_param_i_symbol_done_leaf(p, S_AddOp, msg(S_AddOp));
}

/* Factor (WS MulOp WS Factor)* */
void term_plain(rde_param *p) {
    push_value(p);
    sym_Factor(p);
    if (seq_value2value(p)) return;
    mul_tail(p);
    merge_value(p);
}

/* Sign Factor (WS MulOp WS Factor)* */
void term_signed(rde_param *p) {
    // The sign stands before the whole chain of factors and outside the power, so "-2^2" is a Sign
    // followed by the Factor "2^2". After an additive operator a new Term begins, so "1 - -2" is
    // accepted.
    push_value(p);
    sym_Sign(p);
    if (seq_value2value(p)) return;
    sym_Factor(p);
    if (seq_value2value(p)) return;
    mul_tail(p);
    merge_value(p);
}

// A Factor cannot begin with a sign character, so the two alternatives never compete. The node
// starts with a Sign child only in the second form.
void term_choice(rde_param *p) {
    push_value(p);
    term_plain(p);
    if (bra_value2value(p)) return;
    term_signed(p);
    merge_value(p);
}

/* Term <- Factor (WS MulOp WS Factor)* / Sign Factor (WS MulOp WS Factor)* */
void sym_Term(rde_param *p) {
    if (rde_param_i_symbol_start_d(p, S_Term)) return;
    term_choice(p);
    rde_param_i_symbol_done_d_reduce(p, S_Term, msg(S_Term));
}

void mulop_choice(rde_param *p) {
    push_void(p);
    // The single '*' can stand first although "**" is the power operator: Factor has already tried
    // PowOp at this place, so "a ** b" is used up before MulOp sees it. The same holds for ".*"
    // and ".**".
    next_class(p, "*%/", T_MULCLASS);
    if (bra_void2void(p)) return;
    next_str(p, ".*", T_DOTTIMES);
    if (bra_void2void(p)) return;
    next_str(p, "./", T_DOTDIV);
    if (bra_void2void(p)) return;
    next_char(p, "\\", T_BACKSLASH);
    merge_void(p);
}

/* MulOp <- [*%/] / ".*" / "./" / BACKSLASH */
void sym_MulOp(rde_param *p) {
    if (rde_param_i_symbol_start(p, S_MulOp)) return;
    mulop_choice(p);
    rde_param_i_symbol_done_leaf(p, S_MulOp, msg(S_MulOp));
}

/* Sign <- [+-!] */
void sym_Sign(rde_param *p) {
    if (rde_param_i_symbol_start(p, S_Sign)) return;
    next_class(p, "+-!", T_SIGN);
    rde_param_i_symbol_done_leaf(p, S_Sign, msg(S_Sign));
}

/* Transpose WS PowOp WS Factor */
void factor_power(rde_param *p) {
    // The right side is a Factor again, which makes powers group to the right: "2^3^2" becomes 2 ^
    // (3^2). For the same reason a sign directly after the operator, as in "2^-1", is not accepted
    // without parentheses.
    push_value(p);
    sym_Transpose(p);
    if (seq_value2value(p)) return;
    sym_WS(p);
    if (seq_value2value(p)) return;
    sym_PowOp(p);
    if (seq_value2value(p)) return;
    sym_WS(p);
    if (seq_value2value(p)) return;
    sym_Factor(p);
    merge_value(p);
}

// The longer form has to be tried first. Transpose alone also matches the start of every power, so
// in the other order "a^2" would stop after "a".
void factor_choice(rde_param *p) {
    push_value(p);
    factor_power(p);
    if (bra_value2value(p)) return;
    sym_Transpose(p);
    merge_value(p);
}

/* Factor <- Transpose WS PowOp WS Factor / Transpose */
void sym_Factor(rde_param *p) {
    if (rde_param_i_symbol_start_d(p, S_Factor)) return;
    // Each further power in a chain is one level deeper, since the right operand calls Factor
    // again, so a long chain without any parentheses also counts as nesting.
    if (rde_param_i_nesting_enter(p, msg(S_Factor))) {
	factor_choice(p);
	rde_param_i_nesting_leave(p);
    }
    rde_param_i_symbol_done_d_reduce(p, S_Factor, msg(S_Factor));
}

void powop_choice(rde_param *p) {
    push_void(p);
    next_char(p, "^", T_HAT);
    if (bra_void2void(p)) return;
    next_str(p, "**", T_STARSTAR);
    if (bra_void2void(p)) return;
    next_str(p, ".^", T_DOTHAT);
    if (bra_void2void(p)) return;
    next_str(p, ".**", T_DOTSTARSTAR);
    merge_void(p);
}

/* PowOp <- '^' / "**" / ".^" / ".**" */
void sym_PowOp(rde_param *p) {
    if (rde_param_i_symbol_start(p, S_PowOp)) return;
    powop_choice(p);
    rde_param_i_symbol_done_leaf(p, S_PowOp, msg(S_PowOp));
}

/* Fragment TransposeOp */
void transpose_op(rde_param *p) {
    // No white space is allowed before the apostrophe, and only one is taken: "a'" is a transpose,
    // while in "a''" the second apostrophe stays unread.
    push_value(p);
    sym_Fragment(p);
    if (seq_value2value(p)) return;
    sym_TransposeOp(p);
    merge_value(p);
}

void transpose_choice(rde_param *p) {
    push_value(p);
    transpose_op(p);
    if (bra_value2value(p)) return;
    sym_Fragment(p);
    merge_value(p);
}

/* Transpose <- Fragment TransposeOp / Fragment */
void sym_Transpose(rde_param *p) {
    if (rde_param_i_symbol_start_d(p, S_Transpose)) return;
    transpose_choice(p);
    rde_param_i_symbol_done_d_reduce(p, S_Transpose, msg(S_Transpose));
}

/* TransposeOp <- APOSTROPHE */
void sym_TransposeOp(rde_param *p) {
    if (rde_param_i_symbol_start(p, S_TransposeOp)) return;
    next_char(p, "'", T_APOSTROPHE);
    rde_param_i_symbol_done_leaf(p, S_TransposeOp, msg(S_TransposeOp));
}

/* '(' WS Expression WS ')' */
void fragment_paren(rde_param *p) {
    // Only the inner Expression leaves a node; the parentheses do not. Since WS stops at newlines,
    // a parenthesized expression runs over several lines only with a backslash at each line end.
    push_void(p);
    next_char(p, "(", T_LPAREN);
    if (seq_void2void(p)) return;
    sym_WS(p);
    if (seq_void2value(p)) return;
    sym_Expression(p);
    if (seq_value2value(p)) return;
    sym_WS(p);
    if (seq_value2value(p)) return;
    next_char(p, ")", T_RPAREN);
    merge_value(p);
}

void fragment_choice(rde_param *p) {
    push_value(p);
    sym_Number(p);
    if (bra_value2value(p)) return;
    fragment_paren(p);
    if (bra_value2value(p)) return;
    // Function goes before VarSlice because both start with an Identifier. VarSlice would match
    // the "sin" of "sin(x)" and leave the parenthesis unread.
    sym_Function(p);
    if (bra_value2value(p)) return;
    sym_VarSlice(p);
    if (bra_value2value(p)) return;
    sym_Literal(p);
    merge_value(p);
}

/* Fragment <- Number / '(' WS Expression WS ')' / Function / VarSlice / Literal */
void sym_Fragment(rde_param *p) {
    if (rde_param_i_symbol_start_d(p, S_Fragment)) return;
    fragment_choice(p);
    rde_param_i_symbol_done_d_reduce(p, S_Fragment, msg(S_Fragment));
}

// ImaginaryNumber has to be first: RealNumber would accept the "5" of "5i" and leave the "i"
// behind.
void number_choice(rde_param *p) {
    push_value(p);
    sym_ImaginaryNumber(p);
    if (bra_value2value(p)) return;
    sym_RealNumber(p);
    merge_value(p);
}

/* Number <- ImaginaryNumber / RealNumber */
void sym_Number(rde_param *p) {
    if (rde_param_i_symbol_start_d(p, S_Number)) return;
    number_choice(p);
    // The node is finished as a leaf, not built from the child, so the tree does not show which of
    // the two kinds matched; only the number's text does.
    rde_param_i_symbol_done_d_leaf(p, S_Number, msg(S_Number));
}

/* ',' WS Expression WS */
void function_more_args(rde_param *p) {
    push_void(p);
    next_char(p, ",", T_COMMA);
    if (seq_void2void(p)) return;
    sym_WS(p);
    if (seq_void2value(p)) return;
    sym_Expression(p);
    if (seq_value2value(p)) return;
    sym_WS(p);
    merge_value(p);
}

/* WS Expression WS (',' WS Expression WS)* */
void function_args(rde_param *p) {
    push_void(p);
    sym_WS(p);
    if (seq_void2value(p)) return;
    sym_Expression(p);
    if (seq_value2value(p)) return;
    sym_WS(p);
    if (seq_value2value(p)) return;
    do {
	push_2(p);
	function_more_args(p);
    } while (!kleene_close(p));
    merge_value(p);
}

/* FunctionName '(' (WS Expression WS (',' WS Expression WS)*)? ')' */
void function_body(rde_param *p) {
    // The parenthesis must follow the name directly. "f (x)" is therefore not a Function, and
    // Fragment goes on to read "f" as a VarSlice.
    push_value(p);
    sym_FunctionName(p);
    if (seq_value2value(p)) return;
    next_char(p, "(", T_LPAREN);
    if (seq_value2value(p)) return;
    push_2(p);
    function_args(p);
    merge_ok(p);
    if (seq_value2value(p)) return;
    next_char(p, ")", T_RPAREN);
    merge_value(p);
}

void sym_Function(rde_param *p) {
    if (rde_param_i_symbol_start_d(p, S_Function)) return;
    function_body(p);
    rde_param_i_symbol_done_d_reduce(p, S_Function, msg(S_Function));
}

/* FunctionName <- Identifier */
void sym_FunctionName(rde_param *p) {
    if (rde_param_i_symbol_start_d(p, S_FunctionName)) return;
    sym_Identifier(p);
    rde_param_i_symbol_done_d_leaf(p, S_FunctionName, msg(S_FunctionName));
}

/* ',' WS SliceExpr */
void varslice_more(rde_param *p) {
    push_void(p);
    next_char(p, ",", T_COMMA);
    if (seq_void2void(p)) return;
    sym_WS(p);
    if (seq_void2value(p)) return;
    sym_SliceExpr(p);
    merge_value(p);
}

/* WS '[' WS SliceExpr (',' WS SliceExpr)* WS ']' */
void varslice_index(rde_param *p) {
    // Blanks are allowed before '[', unlike before the '(' of a function. If any part of the index
    // fails to match, all of it is given back and the plain Var remains.
    push_void(p);
    sym_WS(p);
    if (seq_void2void(p)) return;
    next_char(p, "[", T_LBRACKET);
    if (seq_void2void(p)) return;
    sym_WS(p);
    if (seq_void2value(p)) return;
    sym_SliceExpr(p);
    if (seq_value2value(p)) return;
    do {
	push_2(p);
	varslice_more(p);
    } while (!kleene_close(p));
    if (seq_value2value(p)) return;
    sym_WS(p);
    if (seq_value2value(p)) return;
    next_char(p, "]", T_RBRACKET);
    merge_value(p);
}

/* Var (WS '[' WS SliceExpr (',' WS SliceExpr)* WS ']')? */
void varslice_body(rde_param *p) {
    push_value(p);
    sym_Var(p);
    if (seq_value2value(p)) return;
    push_2(p);
    varslice_index(p);
    merge_ok(p);
    merge_value(p);
}

void sym_VarSlice(rde_param *p) {
    if (rde_param_i_symbol_start_d(p, S_VarSlice)) return;
    varslice_body(p);
    rde_param_i_symbol_done_d_reduce(p, S_VarSlice, msg(S_VarSlice));
}

/* Var <- Identifier */
void sym_Var(rde_param *p) {
    if (rde_param_i_symbol_start_d(p, S_Var)) return;
    sym_Identifier(p);
    rde_param_i_symbol_done_d_leaf(p, S_Var, msg(S_Var));
}

/* ':' WS Expression */
void slice_step(rde_param *p) {
    push_void(p);
    next_char(p, ":", T_COLON);
    if (seq_void2void(p)) return;
    sym_WS(p);
    if (seq_void2value(p)) return;
    sym_Expression(p);
    merge_value(p);
}

/* ':' WS Expression WS (':' WS Expression)? */
void slice_range(rde_param *p) {
    push_void(p);
    next_char(p, ":", T_COLON);
    if (seq_void2void(p)) return;
    sym_WS(p);
    if (seq_void2value(p)) return;
    sym_Expression(p);
    if (seq_value2value(p)) return;
    sym_WS(p);
    if (seq_value2value(p)) return;
    push_2(p);
    slice_step(p);
    merge_ok(p);
    merge_value(p);
}

/* Expression WS (':' WS Expression WS (':' WS Expression)?)? */
void slice_expr(rde_param *p) {
    // The blanks after the Expression are read before the optional range is tried, so they stay
    // read when no ':' follows, as in "a[1 , 2]", where varslice_more expects the ',' at once.
    push_value(p);
    sym_Expression(p);
    if (seq_value2value(p)) return;
    sym_WS(p);
    if (seq_value2value(p)) return;
    push_2(p);
    slice_range(p);
    merge_ok(p);
    merge_value(p);
}

// The number of children tells the forms apart: none for ":", one for "3", two for "1:5" and three
// for "1:5:2". The lone colon leaves no node, so the choice passes to void mode before it and
// closes with merge_void.
void slice_choice(rde_param *p) {
    push_value(p);
    slice_expr(p);
    if (bra_value2void(p)) return;
    next_char(p, ":", T_COLON);
    merge_void(p);
}

/* SliceExpr <- Expression WS (':' WS Expression WS (':' WS Expression)?)? / ':' */
void sym_SliceExpr(rde_param *p) {
    if (rde_param_i_symbol_start_d(p, S_SliceExpr)) return;
    slice_choice(p);
    rde_param_i_symbol_done_d_reduce(p, S_SliceExpr, msg(S_SliceExpr));
}

/* --- Literals and numbers ---------------------------------------------- */

/* WSob (ComplexNumber / Literal) */
void literal_more(rde_param *p) {
    // Elements are separated by at least one blank and nothing else, so "{1 2 3}" has three and
    // "{{1 2} {3 4}}" has two. Before a closing brace the blank is given back and literal_elements
    // reads it with its final WS.
    push_void(p);
    sym_WSob(p);
    if (seq_void2value(p)) return;
    literal_element(p);
    merge_value(p);
}

/* (ComplexNumber / Literal) (WSob (ComplexNumber / Literal))* WS */
void literal_elements(rde_param *p) {
    push_value(p);
    literal_element(p);
    if (seq_value2value(p)) return;
    do {
	push_2(p);
	literal_more(p);
    } while (!kleene_close(p));
    if (seq_value2value(p)) return;
    sym_WS(p);
    merge_value(p);
}

/* '{' WS (elements)? '}' */
void literal_body(rde_param *p) {
    push_void(p);
    next_char(p, "{", T_LBRACE);
    if (seq_void2void(p)) return;
    // WS stands outside the optional elements, so "{ }" matches as an empty literal just as "{}"
    // does.
    sym_WS(p);
    if (seq_void2value(p)) return;
    push_2(p);
    literal_elements(p);
    merge_ok(p);
    if (seq_value2value(p)) return;
    next_char(p, "}", T_RBRACE);
    merge_value(p);
}

/* Literal <- '{' WS ((ComplexNumber / Literal) (WSob (ComplexNumber / Literal))* WS)? '}' */
void sym_Literal(rde_param *p) {
    if (rde_param_i_symbol_start_d(p, S_Literal)) return;
    if (rde_param_i_nesting_enter(p, msg(S_Literal))) {
	literal_body(p);
	rde_param_i_nesting_leave(p);
    }
    rde_param_i_symbol_done_d_reduce(p, S_Literal, msg(S_Literal));
}

/* Sign ImaginaryNumber */
void complex_imaginary(rde_param *p) {
    push_value(p);
    sym_Sign(p);
    if (seq_value2value(p)) return;
    sym_ImaginaryNumber(p);
    merge_value(p);
}

/* Sign? RealNumber (Sign ImaginaryNumber)? */
void complex_body(rde_param *p) {
    // Parts are joined without blanks, and blanks separate elements: "{1-2i}" holds one number
    // with four parts at most in such a node, here three, whereas "{1 -2}" holds two numbers. A
    // RealNumber is mandatory, so a bare "4i" is not accepted as an element.
    push_value(p);
    push_2(p);
    sym_Sign(p);
    merge_ok(p);
    if (seq_value2value(p)) return;
    sym_RealNumber(p);
    if (seq_value2value(p)) return;
    push_2(p);
    complex_imaginary(p);
    merge_ok(p);
    merge_value(p);
}

void sym_ComplexNumber(rde_param *p) {
    if (rde_param_i_symbol_start_d(p, S_ComplexNumber)) return;
    complex_body(p);
    rde_param_i_symbol_done_d_reduce(p, S_ComplexNumber, msg(S_ComplexNumber));
}

/* <ddigit>+ ('.' <ddigit>+)? ([eE] [+-]? <ddigit>+)? */
void real_body(rde_param *p) {
    // The digits before the point are mandatory, so ".5" is no number. The fraction and the
    // exponent always report success, even when absent, and the steps after them serve only to
    // carry the sequence on.
    push_void(p);
    digits(p);
    if (seq_void2void(p)) return;
    fraction(p);
    if (seq_void2void(p)) return;
    exponent(p);
    merge_void(p);
}

void sym_RealNumber(rde_param *p) {
    if (rde_param_i_symbol_start(p, S_RealNumber)) return;
    real_body(p);
    rde_param_i_symbol_done_leaf(p, S_RealNumber, msg(S_RealNumber));
}

/* <ddigit>+ ('.' <ddigit>+)? ([eE] [+-]? <ddigit>+)? [iI] */
void imaginary_body(rde_param *p) {
    // Reads everything a RealNumber would before it looks for the 'i'. For "12.5" that last step
    // fails, the input returns to the '1', and Number tries RealNumber from there.
    push_void(p);
    digits(p);
    if (seq_void2void(p)) return;
    fraction(p);
    if (seq_void2void(p)) return;
    exponent(p);
    if (seq_void2void(p)) return;
    next_class(p, "iI", T_IMAGINARY);
    merge_void(p);
}

void sym_ImaginaryNumber(rde_param *p) {
    if (rde_param_i_symbol_start(p, S_ImaginaryNumber)) return;
    imaginary_body(p);
    rde_param_i_symbol_done_leaf(p, S_ImaginaryNumber, msg(S_ImaginaryNumber));
}

/* '_' / "::" / <alpha> */
void identifier_first(rde_param *p) {
    // Digits are left out here and allowed only from identifier_next on, which keeps names apart
    // from numbers: "x2" is a name, "2x" is not.
    push_void(p);
    next_char(p, "_", T_UNDERSCORE);
    if (bra_void2void(p)) return;
    next_str(p, "::", T_COLONCOLON);
    if (bra_void2void(p)) return;
    rde_param_i_input_next(p, T_ALPHA);
    if (p->status) rde_param_i_test_alpha(p, T_ALPHA);
    merge_void(p);
}

/* '_' / "::" / <alnum> */
void identifier_next(rde_param *p) {
    // A double colon is part of a name but a single one is not, so "b::c" is one Identifier, while
    // in "b:c" the name ends after "b" and the colon is free to form a range.
    push_void(p);
    next_char(p, "_", T_UNDERSCORE);
    if (bra_void2void(p)) return;
    next_str(p, "::", T_COLONCOLON);
    if (bra_void2void(p)) return;
    rde_param_i_input_next(p, T_ALNUM);
    if (p->status) rde_param_i_test_alnum(p, T_ALNUM);
    merge_void(p);
}

/* ('_' / "::" / <alpha>) ('_' / "::" / <alnum>)* */
void identifier_body(rde_param *p) {
    push_void(p);
    identifier_first(p);
    if (seq_void2void(p)) return;
    do {
	push_2(p);
	identifier_next(p);
    } while (!kleene_close(p));
    merge_void(p);
}

// The whole name becomes one leaf, qualifiers included, so "::ns::v" is not split up in the tree.
// Var and FunctionName wrap this rule and finish as leaves themselves.
void sym_Identifier(rde_param *p) {
    if (rde_param_i_symbol_start(p, S_Identifier)) return;
    identifier_body(p);
    rde_param_i_symbol_done_leaf(p, S_Identifier, msg(S_Identifier));
}

} // namespace

// Stands outside the unnamed namespace so that other source files can start a parse. It returns
// nothing; the outcome is left in the state behind p, which must be set up with its input
// beforehand.
void StartSymbol(rde_param *p) {
    sym_Program(p);
}
