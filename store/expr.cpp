/*
 * Compiles xBase-style expression text into a tree of typed nodes and evaluates that tree against
 * records. The Parser splits the whole text into tokens, then builds the tree by recursive
 * descent, checking operand types as it goes and turning operations on constants into Literals.
 * Field nodes read through the RecordView they are bound to, so one compiled Expr is evaluated
 * again for each record that view points at. Results come out as Values (eval), as a bool with no
 * Value built (test), or appended straight to an index key (appendKey). Limits on text length,
 * nesting and tree depth are enforced while parsing and evaluating.
 */
#include "store/expr.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>
#include <functional>
#include <vector>

#include "store/error.h"

namespace store {
namespace {

// Bounds of the expression language, so that no expression, however damaged the
// header it came from, can exhaust memory or the stack or run for ever:
// - a text (the expression's own source, any literal, any result) holds at most
//   kMaxText characters, as xBase texts do;
// - parentheses, function calls and prefix operators nest at most kMaxNesting deep
//   (the parser's recursion);
// - chains of binary operators build trees at most kMaxTreeDepth deep (the
//   evaluation's recursion);
// - widths and counts (STR, PADL, PADR, SPACE, REPLICATE) stay within kMaxText, and
//   day counts within the calendar.
constexpr std::size_t kMaxText = 65535;
constexpr int kMaxNesting = 200;
constexpr int kMaxTreeDepth = 500;

// n is the size reached or asked for; the error is an Overflow, not an Expression error.
[[noreturn]] void textTooLong(std::size_t n) {
    throw StoreError(ErrorKind::Overflow,
                     "Un texto de " + std::to_string(n) + " caracteres supera el máximo de " + std::to_string(kMaxText));
}

void checkText(std::size_t n) {
    if (n > kMaxText) textTooLong(n);
}

}  // namespace

// Uses the local calendar date; the empty Date is the fallback when the date cannot be built.
Date systemToday() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return Date::fromYmd(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday).value_or(Date());
}

// ---------------------------------------------------------------- helpers

bool textEquals(std::string_view a, std::string_view b, bool exact) { return textCompare(a, b, exact) == 0; }

// Without exact, a equals b when b is a prefix of a: ("ABC", "AB") gives 0, while ("AB", "ABC")
// gives -1 and an empty b matches anything. With exact, trailing blanks on both sides are ignored
// and the longer text sorts after, so ("ABC", "AB") gives 1.
int textCompare(std::string_view a, std::string_view b, bool exact) {
    if (exact) {
        while (!a.empty() && a.back() == ' ') a.remove_suffix(1);
        while (!b.empty() && b.back() == ' ') b.remove_suffix(1);
    }
    std::size_t n = a.size() < b.size() ? a.size() : b.size();
    int c = n ? std::memcmp(a.data(), b.data(), n) : 0;
    if (c != 0) return c < 0 ? -1 : 1;
    if (b.size() <= a.size()) return exact && b.size() < a.size() ? 1 : 0;
    return -1;
}

// Right-justified to width, with asterisks when the number does not fit: 12.345 with width 6 and 2
// decimals gives " 12.35", and 1234.5 with width 5 and 1 decimal gives "*****".
std::string strOf(const Decimal& n, int width, int decimals) {
    if (width < 1) width = 1;
    if (decimals < 0) decimals = 0;
    std::string s = n.toFixed(decimals);
    if (static_cast<int>(s.size()) > width) return std::string(static_cast<std::size_t>(width), '*');
    return std::string(static_cast<std::size_t>(width) - s.size(), ' ') + s;
}

// Builds a key of width characters whose byte order is numeric order: a sign byte, then width-1
// zero-padded digits, keeping only the rightmost ones when there are too many. Negative digits are
// complemented, so at width 5, 42 gives "00042", -42 gives "-9957" and -43 gives "-9956", which
// sorts before -42.
std::string numericKey(const Decimal& n, int width, int decimals) {
    if (width < 1) width = 10;
    std::string digits = n.abs().toFixed(decimals);
    std::size_t w = static_cast<std::size_t>(width) - 1;
    if (digits.size() < w) digits.insert(0, w - digits.size(), '0');
    if (digits.size() > w) digits = digits.substr(digits.size() - w);
    if (n.isNegative()) {
        for (char& c : digits)
            if (c >= '0' && c <= '9') c = static_cast<char>('9' - (c - '0'));
        return "-" + digits;  // '-' sorts before '0', larger magnitudes first
    }
    return "0" + digits;
}

// The key form for each type: text as it stands, a date as its dtos text, a number as numericKey,
// a logical as T or F.
std::string keyBytes(const Value& v, int numericWidth, int numericDecimals) {
    switch (v.type()) {
        case Type::Char: return v.text();
        case Type::Date: return v.date().dtos();
        case Type::Num: return numericKey(v.num(), numericWidth, numericDecimals);
        case Type::Logic: return v.logic() ? "T" : "F";
    }
    return {};
}

// ---------------------------------------------------------------- tree

class Expr::Node {
public:
    explicit Node(Type t) : type(t) {}
    virtual ~Node() = default;
    virtual Value eval() const = 0;
    // By default the node is evaluated and its result converted with the node's own key width and
    // decimals.
    virtual void appendKey(std::string& out) const { out += keyBytes(eval(), keyWidth, keyDecimals); }
    // A logical result without building a Value.
    virtual bool test() const { return eval().logic(); }
    // A text result as it stands (a field's bytes in the record, a literal), without a
    // copy; false when the node has to work it out.
    virtual bool textView(std::string_view&) const { return false; }
    // The result type, fixed at parse time; the parser checks it against each operator's and
    // function's needs.
    Type type;
    int depth = 1;  // height of the tree below and including this node
    int keyWidth = 10;  // numeric results as keys
    int keyDecimals = 0;
};

namespace {

using NodeP = std::shared_ptr<const Expr::Node>;
using Fn = std::function<Value(const std::vector<Value>&)>;

// A constant: a literal in the text, or the folded result of an operation whose arguments were all
// constants.
class Literal : public Expr::Node {
public:
    explicit Literal(Value v) : Node(v.type()), v_(std::move(v)) {}
    Value eval() const override { return v_; }
    bool test() const override { return v_.logic(); }
    // Only a text literal offers a view; it points into v_ and stays valid as long as the node
    // does.
    bool textView(std::string_view& out) const override {
        if (!v_.isText()) return false;
        out = v_.text();
        return true;
    }

private:
    Value v_;
};

// Reads its field through the shared view at each evaluation, so the tree follows whichever record
// the view currently holds.
class FieldNode : public Expr::Node {
public:
    // numericKey uses the field's own width and decimals when the field ends up in a key.
    explicit FieldNode(const FieldBinding& b) : Node(b.info.type), b_(b) {
        keyWidth = b.info.length;
        keyDecimals = b.info.decimals;
    }
    Value eval() const override {
        // When the view holds no record, the result is the field type's empty value.
        if (!b_.view->data) return emptyOf(b_.info);
        return fieldcodec::read(b_.info, b_.view->data);
    }
    // Text fields are copied raw, at full length with their blanks, and dates are written in
    // place; numbers and logicals go through keyBytes.
    void appendKey(std::string& out) const override {
        if (!b_.view->data) {
            Node::appendKey(out);
            return;
        }
        if (type == Type::Char) {
            out.append(b_.view->data + b_.info.offset, b_.info.length);
        } else if (type == Type::Date) {
            std::size_t at = out.size();
            out.resize(at + 8);
            fieldcodec::readDate(b_.info, b_.view->data).dtosInto(out.data() + at);
        } else {
            Node::appendKey(out);
        }
    }
    // Offered only for text fields with a record present; the view is what fieldcodec::readText
    // returns for the record.
    bool textView(std::string_view& out) const override {
        if (type != Type::Char || !b_.view->data) return false;
        out = fieldcodec::readText(b_.info, b_.view->data);
        return true;
    }
    const FieldInfo& info() const { return b_.info; }

    // Blank text of the field's length, zero, the empty date, or false.
    static Value emptyOf(const FieldInfo& f) {
        switch (f.type) {
            case Type::Char: return Value(std::string(f.length, ' '));
            case Type::Num: return Value(Decimal());
            case Type::Date: return Value(Date());
            case Type::Logic: return Value(false);
        }
        return {};
    }

private:
    FieldBinding b_;
};

// The parser builds this only for two text operands. eval builds the text through appendKey, so a
// key holds the same bytes as the value.
class ConcatNode : public Expr::Node {
public:
    ConcatNode(NodeP a, NodeP b) : Node(Type::Char), a_(std::move(a)), b_(std::move(b)) {
        depth = 1 + std::max(a_->depth, b_->depth);
    }
    Value eval() const override {
        std::string s;
        appendKey(s);
        return Value(std::move(s));
    }
    void appendKey(std::string& out) const override {
        a_->appendKey(out);
        b_->appendKey(out);
        // The size checked covers everything in out, including any key bytes already there before
        // this node.
        checkText(out.size());
    }

private:
    NodeP a_, b_;
};

// Every argument is evaluated before fn runs, with no short-circuit; IIF therefore evaluates both
// of its alternatives.
class CallNode : public Expr::Node {
public:
    CallNode(Type t, std::vector<NodeP> args, Fn fn) : Node(t), args_(std::move(args)), fn_(std::move(fn)) {
        for (const NodeP& a : args_) depth = std::max(depth, 1 + a->depth);
    }
    Value eval() const override {
        std::vector<Value> v;
        v.reserve(args_.size());
        for (const auto& a : args_) v.push_back(a->eval());
        return fn_(v);
    }

private:
    std::vector<NodeP> args_;
    Fn fn_;
};

// STR(n, w, d) written straight into a key without building a Value.
class StrNode : public Expr::Node {
public:
    StrNode(NodeP n, int w, int d) : Node(Type::Char), n_(std::move(n)), w_(w), d_(d) { depth = 1 + n_->depth; }
    Value eval() const override { return Value(strOf(n_->eval().num(), w_, d_)); }
    // Width and decimals were fixed at compile time, so the key's length is the same for every
    // record.
    void appendKey(std::string& out) const override { out += strOf(n_->eval().num(), w_, d_); }

private:
    NodeP n_;
    int w_, d_;
};

class UpperNode : public Expr::Node {
public:
    explicit UpperNode(NodeP a) : Node(Type::Char), a_(std::move(a)) { depth = 1 + a_->depth; }
    Value eval() const override {
        std::string s;
        appendKey(s);
        return Value(std::move(s));
    }
    // Only the bytes the argument appended, from at onward, are upper-cased with upperChar;
    // earlier key bytes are left alone.
    void appendKey(std::string& out) const override {
        std::size_t at = out.size();
        a_->appendKey(out);
        for (std::size_t i = at; i < out.size(); ++i) out[i] = upperChar(out[i]);
    }

private:
    NodeP a_;
};

class AndOrNode : public Expr::Node {
public:
    AndOrNode(bool isAnd, NodeP a, NodeP b) : Node(Type::Logic), and_(isAnd), a_(std::move(a)), b_(std::move(b)) {
        depth = 1 + std::max(a_->depth, b_->depth);
    }
    Value eval() const override { return Value(test()); }
    bool test() const override {
        bool l = a_->test();
        // A false left side of .AND., or a true left side of .OR., decides the result, and the
        // right side is never evaluated.
        if (and_ ? !l : l) return l;
        return b_->test();
    }

private:
    bool and_;
    NodeP a_, b_;
};

// DTOS(d): the date as YYYYMMDD, written straight into a key.
class DtosNode : public Expr::Node {
public:
    explicit DtosNode(NodeP d) : Node(Type::Char), d_(std::move(d)) { depth = 1 + d_->depth; }
    Value eval() const override { return Value(d_->eval().date().dtos()); }
    void appendKey(std::string& out) const override {
        std::size_t at = out.size();
        out.resize(at + 8);
        // Exactly 8 bytes are reserved and filled in place, so the key grows by a fixed width.
        d_->eval().date().dtosInto(out.data() + at);
    }

private:
    NodeP d_;
};

// A comparison (=, ==, !=, <>, #, <, <=, >, >=) of two values of one type. Texts are
// compared in place where both sides can be seen without a copy (fields, literals).
class CompareNode : public Expr::Node {
public:
    enum class Accept : char { Equal, Differ, Less, LessEqual, Greater, GreaterEqual };
    // strict is set only for ==, which the parser maps to Equal.
    CompareNode(NodeP l, NodeP r, Accept accept, bool strict, const Settings* st)
        : Node(Type::Logic), l_(std::move(l)), r_(std::move(r)), accept_(accept), strict_(strict), st_(st) {
        depth = 1 + std::max(l_->depth, r_->depth);
    }
    Value eval() const override { return Value(test()); }
    bool test() const override {
        int c = 0;
        switch (l_->type) {
            case Type::Char: {
                std::string_view a, b;
                // Both sides must offer a view; if either cannot, both are evaluated into Values.
                if (l_->textView(a) && r_->textView(b)) {
                    c = compareText(a, b);
                } else {
                    const Value va = l_->eval(), vb = r_->eval();
                    c = compareText(va.text(), vb.text());
                }
                break;
            }
            case Type::Num:
                c = l_->eval().num().compare(r_->eval().num());
                break;
            case Type::Date: {
                const Date a = l_->eval().date(), b = r_->eval().date();
                c = a < b ? -1 : (b < a ? 1 : 0);
                break;
            }
            case Type::Logic:
                // Logicals yield only equal or differing; ordered comparisons of logicals are
                // refused by the parser.
                c = l_->test() == r_->test() ? 0 : 1;
                break;
        }
        switch (accept_) {
            case Accept::Equal:
                return c == 0;
            // Differ includes c == 1 from a strict mismatch, though != and the other differ
            // operators never set strict.
            case Accept::Differ:
                return c != 0;
            case Accept::Less:
                return c < 0;
            case Accept::LessEqual:
                return c <= 0;
            case Accept::Greater:
                return c > 0;
            case Accept::GreaterEqual:
                return c >= 0;
        }
        return false;
    }

private:
    // Under the text rule in force when evaluated.
    int compareText(std::string_view a, std::string_view b) const {
        // Exact byte equality with no ordering, so this result is used only for equality.
        if (strict_) return a == b ? 0 : 1;
        return textCompare(a, b, st_->exact);
    }
    NodeP l_, r_;
    Accept accept_;
    bool strict_;
    // Points at the context's settings, so those settings must outlive the compiled tree.
    const Settings* st_;
};

// ---------------------------------------------------------------- parser

enum class Tok { End, Ident, Number, String, Op, LParen, RParen, Comma, Arrow, True, False, And, Or, Not };

// For a string, text holds the content without its quotes. For a dot operator it holds the
// upper-cased word between dots, for example .AND.
struct Token {
    Tok kind;
    std::string text;
};

// Uses std::toupper; the LOWER function, by contrast, changes only ASCII letters.
std::string upperOf(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return r;
}

// Precedence from loosest to tightest: .OR., .AND., .NOT., one comparison, + and -, then * / %,
// then a sign, then values. Binary operators group from the left. Every error is an Expression
// StoreError naming the source text and ctx_.where().
class Parser {
public:
    Parser(std::string_view text, const ExprContext& ctx) : src_(text), ctx_(ctx) { lex(); }

    NodeP parse() {
        NodeP n = orExpr();
        if (peek().kind != Tok::End) fail("sobra '" + peek().text + "'");
        return n;
    }

private:
    [[noreturn]] void fail(const std::string& why) const {
        throw StoreError(ErrorKind::Expression,
                         "Expresión inválida '" + std::string(src_) + "' en " + ctx_.where() + ": " + why);
    }

    void lex() {
        std::size_t i = 0;
        const std::string_view s = src_;
        while (i < s.size()) {
            char c = s[i];
            if (std::isspace(static_cast<unsigned char>(c))) {
                ++i;
            } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
                std::size_t b = i;
                while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '_')) ++i;
                toks_.push_back({Tok::Ident, std::string(s.substr(b, i - b))});
            } else if (std::isdigit(static_cast<unsigned char>(c)) ||
                       (c == '.' && i + 1 < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
                std::size_t b = i;
                while (i < s.size() && (std::isdigit(static_cast<unsigned char>(s[i])) || s[i] == '.')) ++i;
                toks_.push_back({Tok::Number, std::string(s.substr(b, i - b))});
            } else if (c == '\'' || c == '"') {
                // No escapes: a string ends at the next quote of the kind that opened it, so
                // 'it"s' is one string.
                std::size_t e = s.find(c, i + 1);
                if (e == std::string_view::npos) fail("texto sin cerrar");
                toks_.push_back({Tok::String, std::string(s.substr(i + 1, e - i - 1))});
                i = e + 1;
            } else if (c == '.') {
                // With no closing dot the word stays empty and lexing fails. .T. and .Y. are true;
                // .F. and .N. are false.
                std::size_t e = s.find('.', i + 1);
                std::string word = e == std::string_view::npos ? "" : upperOf(s.substr(i + 1, e - i - 1));
                Tok k;
                if (word == "AND") k = Tok::And;
                else if (word == "OR") k = Tok::Or;
                else if (word == "NOT") k = Tok::Not;
                else if (word == "T" || word == "Y") k = Tok::True;
                else if (word == "F" || word == "N") k = Tok::False;
                else fail("operador desconocido en la posición " + std::to_string(i + 1));
                toks_.push_back({k, "." + word + "."});
                i = e + 1;
            } else if (c == '(') {
                toks_.push_back({Tok::LParen, "("}), ++i;
            } else if (c == ')') {
                toks_.push_back({Tok::RParen, ")"}), ++i;
            } else if (c == ',') {
                toks_.push_back({Tok::Comma, ","}), ++i;
            } else if (c == '-' && i + 1 < s.size() && s[i + 1] == '>') {
                toks_.push_back({Tok::Arrow, "->"}), i += 2;
            } else {
                // Two-character operators are listed first so that <= is not read as < followed by
                // =. A lone ! becomes the same Not token as .NOT.
                static const char* const kOps[] = {"==", "!=", "<>", "<=", ">=", "=", "#", "<", ">",
                                                   "+",  "-",  "*",  "/",  "%",  "$", "!"};
                bool matched = false;
                for (const char* op : kOps) {
                    std::size_t n = std::strlen(op);
                    if (s.substr(i, n) == op) {
                        toks_.push_back({std::string(op) == "!" ? Tok::Not : Tok::Op, op});
                        i += n;
                        matched = true;
                        break;
                    }
                }
                if (!matched) fail(std::string("carácter inesperado '") + c + "'");
            }
        }
        // The End token's text appears in error messages, such as "se encontró 'fin'".
        toks_.push_back({Tok::End, "fin"});
    }

    // One level deeper in the parser's recursion.
    struct Nest {
        // notExpr and unary each take a level, so each parenthesis or argument costs two of the
        // kMaxNesting levels. The destructor gives the level back when a failure unwinds too.
        explicit Nest(Parser& p) : p_(p) {
            if (++p_.nesting_ > kMaxNesting) p_.fail("demasiados niveles de anidamiento");
        }
        ~Nest() { --p_.nesting_; }
        Parser& p_;
    };

    // A node built by a chain of binary operators.
    NodeP bounded(NodeP n) const {
        // depth is set by each node's constructor; a folded Literal starts again at depth 1.
        if (n->depth > kMaxTreeDepth) fail("demasiadas operaciones encadenadas");
        return n;
    }

    const Token& peek() const { return toks_[pos_]; }
    Token take() { return toks_[pos_++]; }
    bool isOp(const char* op) const { return peek().kind == Tok::Op && peek().text == op; }
    void expect(Tok k, const char* what) {
        if (peek().kind != k) fail(std::string("se esperaba ") + what);
        ++pos_;
    }

    void needType(const NodeP& n, Type t, const std::string& what) const {
        if (n->type != t) fail(what + " requiere " + typeName(t) + " y recibió " + typeName(n->type));
    }

    NodeP orExpr() {
        NodeP l = andExpr();
        while (peek().kind == Tok::Or) {
            take();
            NodeP r = andExpr();
            // Types are checked only after the right side is parsed, so an error there is reported
            // first.
            needType(l, Type::Logic, ".OR.");
            needType(r, Type::Logic, ".OR.");
            l = bounded(std::make_shared<AndOrNode>(false, l, r));
        }
        return l;
    }

    NodeP andExpr() {
        NodeP l = notExpr();
        while (peek().kind == Tok::And) {
            take();
            NodeP r = notExpr();
            needType(l, Type::Logic, ".AND.");
            needType(r, Type::Logic, ".AND.");
            l = bounded(std::make_shared<AndOrNode>(true, l, r));
        }
        return l;
    }

    NodeP notExpr() {
        Nest nest(*this);
        if (peek().kind == Tok::Not) {
            take();
            // Recurses before the comparison level, so .NOT. a = b means .NOT. (a = b).
            NodeP a = notExpr();
            needType(a, Type::Logic, ".NOT.");
            return call(Type::Logic, {a}, [](const std::vector<Value>& v) { return Value(!v[0].logic()); });
        }
        return relExpr();
    }

    NodeP relExpr() {
        NodeP l = addExpr();
        if (peek().kind != Tok::Op) return l;
        std::string op = peek().text;
        // Comparisons do not chain: in a < b < c the second < is left over, and parse() reports
        // it.
        if (op != "=" && op != "==" && op != "!=" && op != "<>" && op != "#" && op != "<" && op != "<=" &&
            op != ">" && op != ">=" && op != "$")
            return l;
        take();
        NodeP r = addExpr();
        // Both sides must have the same type, $ included.
        if (l->type != r->type) fail("no se puede comparar " + std::string(typeName(l->type)) + " con " + typeName(r->type));
        const Settings* st = &ctx_.settings();
        // a $ b is true when a occurs within b; an empty a occurs in any b.
        if (op == "$") {
            needType(l, Type::Char, "$");
            return call(Type::Logic, {l, r}, [](const std::vector<Value>& v) {
                return Value(v[1].text().find(v[0].text()) != std::string::npos);
            });
        }
        Type t = l->type;
        if (t == Type::Logic && op != "=" && op != "==" && op != "!=" && op != "<>" && op != "#")
            fail("los lógicos solo se comparan por igualdad");
        using Accept = CompareNode::Accept;
        // The default covers >=, the only operator left after the tests below.
        Accept accept = Accept::GreaterEqual;
        if (op == "=" || op == "==") accept = Accept::Equal;
        else if (op == "!=" || op == "<>" || op == "#") accept = Accept::Differ;
        else if (op == "<") accept = Accept::Less;
        else if (op == "<=") accept = Accept::LessEqual;
        else if (op == ">") accept = Accept::Greater;
        NodeP node = std::make_shared<CompareNode>(l, r, accept, op == "==", st);
        // A comparison of constants is worked out once here, as call() does.
        if (std::dynamic_pointer_cast<const Literal>(l) && std::dynamic_pointer_cast<const Literal>(r))
            return std::make_shared<Literal>(node->eval());
        return node;
    }

    NodeP addExpr() {
        NodeP l = mulExpr();
        while (isOp("+") || isOp("-")) {
            bool plus = take().text == "+";
            NodeP r = mulExpr();
            if (l->type == Type::Char && r->type == Type::Char) {
                if (plus) {
                    l = bounded(std::make_shared<ConcatNode>(l, r));
                } else {
                    // a - b: trailing blanks of a move to the end of the result
                    l = call(Type::Char, {l, r}, [](const std::vector<Value>& v) {
                        std::string a = v[0].text();
                        std::size_t n = a.size();
                        while (!a.empty() && a.back() == ' ') a.pop_back();
                        a += v[1].text();
                        // n less the trimmed length of a is the number of blanks removed.
                        a.append(n - std::min(n, a.size() - v[1].text().size()), ' ');
                        checkText(a.size());
                        return Value(a);
                    });
                }
            } else if (l->type == Type::Num && r->type == Type::Num) {
                l = call(Type::Num, {l, r}, [plus](const std::vector<Value>& v) {
                    return Value(plus ? v[0].num() + v[1].num() : v[0].num() - v[1].num());
                });
            } else if (l->type == Type::Date && r->type == Type::Num) {
                l = call(Type::Date, {l, r}, [plus](const std::vector<Value>& v) {
                    // Fractional days are truncated toward zero.
                    long long d = v[1].num().toInt();  // a date out of the calendar is an error
                    return Value(v[0].date().addDays(plus ? d : -d));
                });
            } else if (!plus && l->type == Type::Date && r->type == Type::Date) {
                l = call(Type::Num, {l, r},
                         [](const std::vector<Value>& v) { return Value(v[0].date().daysSince(v[1].date())); });
            } else {
                fail(std::string("no se puede operar ") + typeName(l->type) + (plus ? " + " : " - ") + typeName(r->type));
            }
            // Only checked here, because call() may have folded the node into a Literal.
            bounded(l);
        }
        return l;
    }

    NodeP mulExpr() {
        NodeP l = unary();
        while (isOp("*") || isOp("/") || isOp("%")) {
            std::string op = take().text;
            NodeP r = unary();
            needType(l, Type::Num, op);
            needType(r, Type::Num, op);
            l = call(Type::Num, {l, r}, [op](const std::vector<Value>& v) {
                const Decimal& a = v[0].num();
                const Decimal& b = v[1].num();
                if (op == "*") return Value(a * b);
                if (op == "/") return Value(a / b);  // division by zero gives 0
                // Modulo is a - trunc(a / b) * b, so the sign follows a: 7 % -2 gives 1 and -7 % 2
                // gives -1. A zero divisor gives 0.
                if (b.isZero()) return Value(Decimal());
                Decimal q = Decimal((a / b).toInt());
                return Value(a - q * b);
            });
            bounded(l);
        }
        return l;
    }

    NodeP unary() {
        Nest nest(*this);
        if (isOp("-") || isOp("+")) {
            bool neg = take().text == "-";
            NodeP a = unary();
            needType(a, Type::Num, "el signo");
            // A unary plus still demands a number but adds no node.
            if (!neg) return a;
            return call(Type::Num, {a}, [](const std::vector<Value>& v) { return Value(-v[0].num()); });
        }
        return primary();
    }

    NodeP primary() {
        Token t = take();
        switch (t.kind) {
            case Tok::Number: {
                auto d = Decimal::parse(t.text);
                if (!d) fail("número inválido " + t.text);
                return std::make_shared<Literal>(Value(*d));
            }
            case Tok::String: checkText(t.text.size()); return std::make_shared<Literal>(Value(t.text));
            case Tok::True: return std::make_shared<Literal>(Value(true));
            case Tok::False: return std::make_shared<Literal>(Value(false));
            case Tok::LParen: {
                NodeP n = orExpr();
                expect(Tok::RParen, "')'");
                return n;
            }
            case Tok::Ident: {
                // A name followed by ( is a call. Each argument is a full expression, and the name
                // is upper-cased, so str(x) is STR.
                if (peek().kind == Tok::LParen) {
                    take();
                    std::vector<NodeP> args;
                    if (peek().kind != Tok::RParen) {
                        for (;;) {
                            args.push_back(orExpr());
                            if (peek().kind != Tok::Comma) break;
                            take();
                        }
                    }
                    expect(Tok::RParen, "')'");
                    return function(upperOf(t.text), args);
                }
                std::string alias;
                std::string name = t.text;
                // alias->field names another work area; an empty alias leaves ctx_.field to
                // resolve the name its own way.
                if (peek().kind == Tok::Arrow) {
                    take();
                    if (peek().kind != Tok::Ident) fail("se esperaba un campo después de ->");
                    alias = name;
                    name = take().text;
                }
                auto b = ctx_.field(alias, name);
                if (!b) fail("el campo " + (alias.empty() ? name : alias + "->" + name) + " no existe");
                return std::make_shared<FieldNode>(*b);
            }
            // At the End token this reports "se encontró 'fin'".
            default: fail("se esperaba un valor y se encontró '" + t.text + "'");
        }
    }

    // Folding needs at least one argument, all Literals, so DATE(), DELETED() and RECNO() are
    // never folded and run at each evaluation. A folded constant is evaluated here, so an error
    // such as SPACE(70000) is thrown at compile time.
    NodeP call(Type t, std::vector<NodeP> args, Fn fn) {
        // Operations on constants only (SPACE(11), a literal date) are worked out once here.
        bool constant = !args.empty();
        for (const NodeP& a : args) constant = constant && std::dynamic_pointer_cast<const Literal>(a) != nullptr;
        auto node = std::make_shared<CallNode>(t, std::move(args), std::move(fn));
        if (constant) return std::make_shared<Literal>(node->eval());
        return node;
    }

    // A folded constant counts, so STR(x, 4 + 2) is accepted; the value is truncated and must lie
    // within 0..kMaxText.
    int constInt(const NodeP& n, const std::string& fn) {
        auto lit = std::dynamic_pointer_cast<const Literal>(n);
        if (!lit || lit->type != Type::Num) fail(fn + " requiere un ancho numérico constante");
        long long v = lit->eval().num().toInt();
        if (v < 0 || v > static_cast<long long>(kMaxText)) fail(fn + " con un ancho fuera de rango");
        return static_cast<int>(v);
    }

    void arity(const std::string& fn, const std::vector<NodeP>& a, std::size_t lo, std::size_t hi) {
        if (a.size() < lo || a.size() > hi) fail("número de argumentos incorrecto para " + fn + "()");
    }

    NodeP function(const std::string& fn, std::vector<NodeP>& a) {
        const Settings* st = &ctx_.settings();
        // DELETED() and RECNO() read the default view taken at compile time, whatever alias the
        // fields use.
        std::shared_ptr<const RecordView> view = ctx_.defaultView();
        auto textArg = [&](std::size_t i) { needType(a[i], Type::Char, fn + "()"); };
        auto numArg = [&](std::size_t i) { needType(a[i], Type::Num, fn + "()"); };
        auto dateArg = [&](std::size_t i) { needType(a[i], Type::Date, fn + "()"); };
        auto count = [](const std::vector<Value>& v, std::size_t i) {
            // Negative counts become 0; fractions are truncated.
            long long n = v[i].num().toInt();
            return n < 0 ? std::size_t(0) : static_cast<std::size_t>(n);
        };
        // A width or count that makes a text: at most kMaxText.
        auto width = [count](const std::vector<Value>& v, std::size_t i) {
            std::size_t n = count(v, i);
            checkText(n);
            return n;
        };
        if (fn == "STR") {
            arity(fn, a, 1, 3);
            numArg(0);
            int w = 10, d = 0;
            // Only a bare field gives its own width and decimals; any other single argument gets
            // width 10 and 0 decimals.
            if (a.size() == 1) {
                if (auto f = std::dynamic_pointer_cast<const FieldNode>(a[0])) {
                    w = f->info().length;
                    d = f->info().decimals;
                }
            }
            if (a.size() >= 2) w = constInt(a[1], fn);
            if (a.size() == 3) d = constInt(a[2], fn);
            return std::make_shared<StrNode>(a[0], w, d);
        }
        if (fn == "DTOS") {
            arity(fn, a, 1, 1);
            dateArg(0);
            if (std::dynamic_pointer_cast<const Literal>(a[0]))
                return std::make_shared<Literal>(Value(a[0]->eval().date().dtos()));
            return std::make_shared<DtosNode>(a[0]);
        }
        if (fn == "DTOC") {
            arity(fn, a, 1, 1);
            dateArg(0);
            return call(Type::Char, a, [](const std::vector<Value>& v) { return Value(v[0].date().toText()); });
        }
        if (fn == "CTOD") {
            arity(fn, a, 1, 1);
            textArg(0);
            // The epoch is read from the settings at each evaluation.
            return call(Type::Date, a,
                        [st](const std::vector<Value>& v) { return Value(Date::fromText(v[0].text(), st->epoch)); });
        }
        if (fn == "UPPER") {
            arity(fn, a, 1, 1);
            textArg(0);
            return std::make_shared<UpperNode>(a[0]);
        }
        if (fn == "LOWER") {
            arity(fn, a, 1, 1);
            textArg(0);
            return call(Type::Char, a, [](const std::vector<Value>& v) {
                std::string s = v[0].text();
                for (char& c : s)
                    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
                return Value(s);
            });
        }
        if (fn == "SPACE") {
            arity(fn, a, 1, 1);
            numArg(0);
            return call(Type::Char, a, [width](const std::vector<Value>& v) { return Value(std::string(width(v, 0), ' ')); });
        }
        if (fn == "REPLICATE") {
            arity(fn, a, 2, 2);
            textArg(0);
            numArg(1);
            return call(Type::Char, a, [count](const std::vector<Value>& v) {
                const std::string& piece = v[0].text();
                // piece.size() is compared with kMaxText / times before any multiplying, so the
                // product cannot wrap. For 2 bytes repeated 40000 times, 65535 / 40000 is 1, 2 >
                // 1, and the error reports 80000.
                std::size_t times = piece.empty() ? 0 : count(v, 1);
                if (times > 0 && piece.size() > kMaxText / times) textTooLong(piece.size() * std::min(times, kMaxText + 1));
                std::string s;
                s.reserve(piece.size() * times);
                for (std::size_t i = 0; i < times; ++i) s += piece;
                return Value(s);
            });
        }
        if (fn == "SUBSTR") {
            arity(fn, a, 2, 3);
            textArg(0);
            numArg(1);
            if (a.size() == 3) numArg(2);
            return call(Type::Char, a, [count](const std::vector<Value>& v) {
                const std::string& s = v[0].text();
                std::size_t start = count(v, 1);
                // Positions are 1-based and a start of 0 is taken as 1; a start past the end gives
                // empty text, and a length past the end stops at the end.
                if (start == 0) start = 1;
                if (start > s.size()) return Value(std::string());
                std::size_t len = v.size() == 3 ? count(v, 2) : std::string::npos;
                return Value(s.substr(start - 1, len));
            });
        }
        if (fn == "LEFT" || fn == "RIGHT") {
            arity(fn, a, 2, 2);
            textArg(0);
            numArg(1);
            bool left = fn == "LEFT";
            return call(Type::Char, a, [left, count](const std::vector<Value>& v) {
                const std::string& s = v[0].text();
                // n is clamped to the text's length, so both substr calls stay in range.
                std::size_t n = std::min(count(v, 1), s.size());
                return Value(left ? s.substr(0, n) : s.substr(s.size() - n));
            });
        }
        if (fn == "TRIM" || fn == "RTRIM" || fn == "LTRIM" || fn == "ALLTRIM") {
            arity(fn, a, 1, 1);
            textArg(0);
            // TRIM and RTRIM strip trailing blanks, LTRIM leading ones and ALLTRIM both; only
            // spaces are removed.
            bool l = fn == "LTRIM" || fn == "ALLTRIM", r = fn != "LTRIM";
            return call(Type::Char, a, [l, r](const std::vector<Value>& v) {
                std::string_view s = v[0].text();
                while (r && !s.empty() && s.back() == ' ') s.remove_suffix(1);
                while (l && !s.empty() && s.front() == ' ') s.remove_prefix(1);
                return Value(s);
            });
        }
        if (fn == "PADR" || fn == "PADL") {
            arity(fn, a, 2, 2);
            textArg(0);
            numArg(1);
            bool right = fn == "PADR";
            return call(Type::Char, a, [right, width](const std::vector<Value>& v) {
                std::string s = v[0].text();
                std::size_t n = width(v, 1);
                // Text that is too long is cut: PADR keeps the first n bytes, PADL the last n, so
                // PADL("ABCDE", 3) gives "CDE".
                if (s.size() >= n) return Value(right ? s.substr(0, n) : s.substr(s.size() - n));
                return Value(right ? s + std::string(n - s.size(), ' ') : std::string(n - s.size(), ' ') + s);
            });
        }
        if (fn == "LEN") {
            arity(fn, a, 1, 1);
            textArg(0);
            // Counts bytes, trailing blanks included.
            return call(Type::Num, a, [](const std::vector<Value>& v) { return Value(static_cast<long long>(v[0].text().size())); });
        }
        if (fn == "VAL") {
            arity(fn, a, 1, 1);
            textArg(0);
            return call(Type::Num, a, [](const std::vector<Value>& v) {
                std::string_view s = v[0].text();
                std::size_t i = 0;
                while (i < s.size() && s[i] == ' ') ++i;
                std::size_t e = i;
                // Only the leading sign, digit and point run is used, so "12abc" gives 12. Text
                // that still fails to parse, such as "1.2.3", gives 0.
                if (e < s.size() && (s[e] == '-' || s[e] == '+')) ++e;
                while (e < s.size() && (std::isdigit(static_cast<unsigned char>(s[e])) || s[e] == '.')) ++e;
                return Value(Decimal::parse(s.substr(i, e - i)).value_or(Decimal()));
            });
        }
        if (fn == "EMPTY") {
            arity(fn, a, 1, 1);
            return call(Type::Logic, a, [](const std::vector<Value>& v) {
                const Value& x = v[0];
                switch (x.type()) {
                    // Text counts as empty when it holds only spaces, tabs, CR and LF.
                    case Type::Char: return Value(x.text().find_first_not_of(" \t\r\n") == std::string::npos);
                    case Type::Num: return Value(x.num().isZero());
                    case Type::Date: return Value(x.date().isEmpty());
                    case Type::Logic: return Value(!x.logic());
                }
                return Value(true);
            });
        }
        if (fn == "IIF" || fn == "IF") {
            arity(fn, a, 3, 3);
            needType(a[0], Type::Logic, fn + "()");
            if (a[1]->type != a[2]->type) fail(fn + "() requiere dos alternativas del mismo tipo");
            // Both alternatives must share a type, and that type is the call's result.
            return call(a[1]->type, a, [](const std::vector<Value>& v) { return v[0].logic() ? v[1] : v[2]; });
        }
        if (fn == "ABS" || fn == "INT") {
            arity(fn, a, 1, 1);
            numArg(0);
            bool isAbs = fn == "ABS";
            return call(Type::Num, a, [isAbs](const std::vector<Value>& v) {
                // INT truncates toward zero: -2.7 gives -2.
                return Value(isAbs ? v[0].num().abs() : Decimal(v[0].num().toInt()));
            });
        }
        if (fn == "ROUND") {
            arity(fn, a, 2, 2);
            numArg(0);
            numArg(1);
            return call(Type::Num, a, [](const std::vector<Value>& v) {
                long long d = v[1].num().toInt();
                // The decimals are clamped to 0..kMaxScale, so a negative count rounds to a whole
                // number, not to tens.
                return Value(v[0].num().rounded(static_cast<int>(std::clamp<long long>(d, 0, Decimal::kMaxScale))));
            });
        }
        if (fn == "YEAR" || fn == "MONTH" || fn == "DAY") {
            arity(fn, a, 1, 1);
            dateArg(0);
            // The function is told apart by its first letter alone; the names have already been
            // matched exactly.
            char which = fn[0];
            return call(Type::Num, a, [which](const std::vector<Value>& v) {
                const Date& d = v[0].date();
                return Value(which == 'Y' ? d.year() : which == 'M' ? d.month() : d.day());
            });
        }
        if (fn == "DATE") {
            arity(fn, a, 0, 0);
            return call(Type::Date, a, [st](const std::vector<Value>&) {
                // A today hook in the settings takes precedence over the system clock.
                return Value(st->today ? st->today() : systemToday());
            });
        }
        if (fn == "DELETED") {
            arity(fn, a, 0, 0);
            return call(Type::Logic, a, [view](const std::vector<Value>&) {
                // Byte 0 of a record is its deletion flag; without a record the answer is false.
                return Value(view && view->data && view->data[0] == '*');
            });
        }
        if (fn == "RECNO") {
            arity(fn, a, 0, 0);
            return call(Type::Num, a, [view](const std::vector<Value>&) {
                // Without a view the record number is 0.
                return Value(static_cast<long long>(view ? view->recno : 0));
            });
        }
        fail("función desconocida " + fn + "()");
    }

    std::string_view src_;
    const ExprContext& ctx_;
    std::vector<Token> toks_;
    std::size_t pos_ = 0;
    int nesting_ = 0;
};

}  // namespace

Expr Expr::compile(std::string_view text, const ExprContext& ctx) {
    std::string_view t = text;
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.front()))) t.remove_prefix(1);
    if (t.empty())
        throw StoreError(ErrorKind::Expression, "Expresión vacía en " + ctx.where());
    if (text.size() > kMaxText)
        throw StoreError(ErrorKind::Expression, "Expresión de " + std::to_string(text.size()) + " caracteres en " +
                                                    ctx.where() + ": el máximo es " + std::to_string(kMaxText));
    Expr e;
    // The text is kept so that test() can name the expression in its error.
    e.text_ = std::string(text);
    Parser p(text, ctx);
    e.root_ = p.parse();
    return e;
}

Type Expr::type() const { return root_->type; }
Value Expr::eval() const { return root_->eval(); }

bool Expr::test() const {
    // Only a logical expression can be used as a condition; any other type is an Expression error.
    if (root_->type != Type::Logic)
        throw StoreError(ErrorKind::Expression, "La condición '" + text_ + "' no es lógica");
    return root_->test();
}

void Expr::appendKey(std::string& out) const { root_->appendKey(out); }

// Only a numeric result has decimals in its key; other types give 0.
int Expr::keyDecimals() const { return root_->type == Type::Num ? root_->keyDecimals : 0; }

}  // namespace store
