#include "tsql/parser.h"

#include "tsql/stack_guard.h"

#include <algorithm>
#include <array>

namespace fondrest::tsql {

namespace {

constexpr std::array kReserved = {
    "ADD", "ALL", "ALTER", "AND", "AS", "ASC", "BEGIN", "BETWEEN", "BREAK", "BY", "CASE", "COMMIT", "CONTINUE",
    "CREATE", "DECLARE", "DEFAULT", "DELETE", "DESC", "DISTINCT", "DROP", "ELSE", "END", "EXEC", "EXECUTE", "EXISTS",
    "FROM", "GO", "GROUP", "HAVING", "IF", "IN", "INSERT", "INTO", "IS", "JOIN", "LIKE", "NOT", "NULL", "ON", "OR",
    "ORDER", "PRINT", "PROC", "PROCEDURE", "RETURN", "ROLLBACK", "SAVE", "SELECT", "SET", "TABLE", "THEN", "TOP",
    "TRAN", "TRANSACTION", "UNION", "UPDATE", "USE", "VALUES", "WHEN", "WHERE", "WHILE", "WITH"};

// Taller expressions are refused; a long chain of operators (a + b + ...)
// is as tall as it has operands.
constexpr int kMaxExpressionHeight = 1000;
constexpr int kCastLength = 30;

class Parser {
public:
    Parser(std::string_view src, bool qi) : m_src(src), m_toks(tokenize(src, qi)) {}

    std::vector<StmtP> batch()
    {
        std::vector<StmtP> out;
        for (;;) {
            while (acceptOp(";")) {
            }
            if (peek().type == Token::End)
                break;
            out.push_back(statement(true));
            m_sawStatement = true;
        }
        return out;
    }

    std::vector<ProcParam> parameters()
    {
        std::vector<ProcParam> out;
        if (peek().type == Token::End)
            return out;
        do {
            if (peek().type != Token::Variable)
                fail();
            out.push_back(parameter());
        } while (acceptOp(","));
        if (peek().type != Token::End)
            fail();
        return out;
    }

    ExprP exprOnly()
    {
        auto e = expr();
        if (peek().type != Token::End)
            fail();
        return e;
    }

private:
    const Token& peek(std::size_t k = 0) const { return m_toks[std::min(m_pos + k, m_toks.size() - 1)]; }
    const Token& next()
    {
        const Token& t = m_toks[m_pos];
        if (m_pos + 1 < m_toks.size())
            ++m_pos;
        return t;
    }
    [[noreturn]] void fail() const
    {
        const Token& t = peek();
        if (t.type == Token::End) {
            // The server names the last token it read.
            const Token& last = m_pos > 0 ? m_toks[m_pos - 1] : t;
            throw syntaxError(last.type == Token::End ? std::string() : tokenText(last));
        }
        if (t.type == Token::Ident && isReserved(t))
            throw [&] {
                SqlError e = syntaxError("");
                e.number = 156;
                std::string upper = t.text;
                std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
                e.message = "Incorrect syntax near the keyword '" + upper + "'.";
                return e;
            }();
        throw syntaxError(tokenText(t));
    }
    static std::string tokenText(const Token& t)
    {
        if (t.type == Token::QuotedIdent)
            return "[" + t.text + "]";
        return t.text;
    }
    static bool isReserved(const Token& t)
    {
        if (t.type != Token::Ident)
            return false;
        for (const char* k : kReserved)
            if (t.is(k))
                return true;
        return false;
    }
    bool accept(std::string_view kw)
    {
        if (peek().is(kw)) {
            next();
            return true;
        }
        return false;
    }
    bool acceptOp(std::string_view op)
    {
        if (peek().isOp(op)) {
            next();
            return true;
        }
        return false;
    }
    void expect(std::string_view kw)
    {
        if (!accept(kw))
            fail();
    }
    void expectOp(std::string_view op)
    {
        if (!acceptOp(op))
            fail();
    }
    std::string identifier()
    {
        const Token& t = peek();
        if (t.type == Token::QuotedIdent || (t.type == Token::Ident && !isReserved(t)))
            return next().text;
        fail();
    }
    // db.schema.name, schema.name or name: the last part names the object.
    std::string objectName()
    {
        std::string name = identifier();
        while (peek().isOp(".")) {
            next();
            if (peek().isOp(".")) // db..name
                continue;
            name = identifier();
        }
        return name;
    }

    int integerLiteral()
    {
        if (peek().type != Token::Number)
            fail();
        const std::string& t = next().text;
        if (t.find('.') != std::string::npos || t.size() > 9)
            fail();
        return std::stoi(t);
    }

    // A string type without a length is 1 long, or 30 in CAST and CONVERT.
    SqlType dataType(int defaultLength = 1)
    {
        const Token& t = peek();
        if (t.type != Token::Ident && t.type != Token::QuotedIdent)
            fail();
        std::string name = next().text;
        if (peek().isOp(".")) { // sys.int and the like
            next();
            name = identifier();
        }
        SqlType type;
        const bool named = typeFromName(name, type);
        if (named && type.length == 1)
            type.length = defaultLength;
        if (!named) {
            SqlError e{2715, 16, 6, "Column, parameter, or variable #1: Cannot find data type " + name + "."};
            e.abortsBatch = true;
            throw e;
        }
        if (acceptOp("(")) {
            if (accept("max")) {
                type.length = -1;
            } else {
                const int a = integerLiteral();
                if (type.isDecimal()) {
                    type.precision = a;
                    type.scale = 0;
                    if (acceptOp(","))
                        type.scale = integerLiteral();
                    if (a < 1 || a > kMaxPrecision) {
                        SqlError e{2750, 16, 1, "Column or parameter #1: Specified column precision " + std::to_string(a) + " is greater than the maximum precision of 38."};
                        e.abortsBatch = true;
                        throw e;
                    }
                    if (type.scale > a) {
                        SqlError e{183, 15, 1, "The scale (" + std::to_string(type.scale) + ") for column or parameter #1 must be within the range 0 to " + std::to_string(a) + "."};
                        e.abortsBatch = true;
                        throw e;
                    }
                } else {
                    type.length = a;
                }
            }
            expectOp(")");
        } else if (type.base == SqlType::Decimal) {
            type.precision = 18;
            type.scale = 0;
        }
        return type;
    }

    // ---- statements ----

    StmtP statement(bool topLevel)
    {
        Nest nest(m_depth);
        const Token& t = peek();
        auto s = std::make_unique<Stmt>();
        s->line = t.line;
        if (t.is("SELECT")) {
            s->kind = Stmt::Kind::Select;
            s->select = select();
        } else if (t.is("INSERT")) {
            insert(*s);
        } else if (t.is("UPDATE")) {
            update(*s);
        } else if (t.is("DELETE")) {
            deleteFrom(*s);
        } else if (t.is("SET")) {
            set(*s);
        } else if (t.is("USE")) {
            use(*s);
        } else if (t.is("PRINT") || t.is("RETURN")) {
            printOrReturn(*s);
        } else if (t.is("IF") || t.is("WHILE")) {
            ifOrWhile(*s);
        } else if (t.is("BEGIN")) {
            begin(*s);
        } else if (t.is("COMMIT") || t.is("ROLLBACK") || t.is("SAVE")) {
            transaction(*s);
        } else if (t.is("EXEC") || t.is("EXECUTE")) {
            exec(*s);
        } else if (t.is("CREATE")) {
            create(*s, topLevel);
        } else if (t.is("DROP")) {
            drop(*s);
        } else if (t.is("DECLARE")) {
            declare(*s);
        } else {
            fail();
        }
        return s;
    }

    bool acceptTransaction() { return accept("TRAN") || accept("TRANSACTION"); }

    // COMMIT and ROLLBACK [TRAN[SACTION] [name] | WORK], SAVE TRAN[SACTION] name.
    void transaction(Stmt& s)
    {
        s.kind = Stmt::Kind::Transaction;
        s.option = foldCase(next().text);
        if (s.option == "save") {
            if (!acceptTransaction())
                fail();
            transactionName(s);
            if (s.name.empty() && !s.expr)
                fail();
        } else if (acceptTransaction()) {
            transactionName(s);
        } else {
            accept("WORK");
        }
    }

    // A transaction or savepoint name after TRAN: a name, or a variable that holds it.
    void transactionName(Stmt& s)
    {
        if (peek().type == Token::Variable)
            s.expr = variable();
        else if (peek().type == Token::QuotedIdent || (peek().type == Token::Ident && !isReserved(peek())))
            s.name = next().text;
    }

    void deleteFrom(Stmt& s)
    {
        next();
        accept("FROM");
        s.kind = Stmt::Kind::Delete;
        s.name = objectName();
        if (accept("WHERE"))
            s.where = expr();
    }

    void use(Stmt& s)
    {
        next();
        s.kind = Stmt::Kind::Use;
        s.name = identifier();
    }

    // PRINT expr; RETURN [expr]
    void printOrReturn(Stmt& s)
    {
        const bool print = next().is("PRINT");
        s.kind = print ? Stmt::Kind::Print : Stmt::Kind::Return;
        if (print || startsExpression())
            s.expr = expr();
    }

    // IF cond stmt [ELSE stmt]; WHILE cond stmt
    void ifOrWhile(Stmt& s)
    {
        const bool isIf = next().is("IF");
        s.kind = isIf ? Stmt::Kind::If : Stmt::Kind::While;
        s.expr = expr();
        s.body.push_back(statement(false));
        if (!isIf)
            return;
        while (peek().isOp(";"))
            next();
        if (accept("ELSE"))
            s.body.push_back(statement(false));
    }

    // BEGIN ... END, or BEGIN TRAN[SACTION] [name]
    void begin(Stmt& s)
    {
        next();
        if (acceptTransaction()) {
            s.kind = Stmt::Kind::Transaction;
            s.option = "begin";
            transactionName(s);
            return;
        }
        s.kind = Stmt::Kind::Block;
        while (!peek().is("END")) {
            if (peek().type == Token::End)
                fail();
            if (acceptOp(";"))
                continue;
            s.body.push_back(statement(false));
        }
        next();
    }

    void create(Stmt& s, bool topLevel)
    {
        next();
        if (peek().is("TABLE"))
            createTable(s);
        else if (peek().is("PROCEDURE") || peek().is("PROC"))
            createProc(s, topLevel);
        else
            fail();
    }

    void drop(Stmt& s)
    {
        next();
        if (accept("TABLE"))
            s.kind = Stmt::Kind::DropTable;
        else if (accept("PROCEDURE") || accept("PROC"))
            s.kind = Stmt::Kind::DropProc;
        else
            fail();
        if (peek().is("IF") && peek(1).is("EXISTS")) {
            next();
            next();
            s.ifExists = true;
        }
        s.name = objectName();
    }

    void declare(Stmt& s)
    {
        next();
        s.kind = Stmt::Kind::Declare;
        do {
            if (peek().type != Token::Variable)
                fail();
            std::string var = next().text;
            accept("AS");
            s.declTypes.push_back(dataType());
            ExprP init;
            if (acceptOp("="))
                init = expr();
            s.assigns.emplace_back(std::move(var), std::move(init));
        } while (acceptOp(","));
    }

    bool startsExpression() const
    {
        const Token& t = peek();
        if (t.type == Token::End)
            return false;
        if (t.type == Token::Ident)
            return !isReserved(t) || t.is("NULL") || t.is("CASE") || t.is("NOT") || t.is("EXISTS");
        if (t.type == Token::Op)
            return t.text == "(" || t.text == "-" || t.text == "+";
        return true;
    }

    void insert(Stmt& s)
    {
        next();
        accept("INTO");
        s.kind = Stmt::Kind::Insert;
        s.name = objectName();
        if (peek().isOp("(")) {
            next();
            do
                s.columns.push_back(identifier());
            while (acceptOp(","));
            expectOp(")");
        }
        if (accept("VALUES")) {
            do {
                expectOp("(");
                std::vector<ExprP> row;
                do
                    row.push_back(expr());
                while (acceptOp(","));
                expectOp(")");
                s.rows.push_back(std::move(row));
            } while (acceptOp(","));
        } else if (peek().is("SELECT")) {
            s.insertSelect = select();
        } else if (accept("DEFAULT")) {
            expect("VALUES");
            s.rows.emplace_back();
        } else {
            fail();
        }
    }

    void update(Stmt& s)
    {
        next();
        s.kind = Stmt::Kind::Update;
        s.name = objectName();
        expect("SET");
        do {
            std::string col = identifier();
            while (acceptOp("."))
                col = identifier();
            expectOp("=");
            s.assigns.emplace_back(std::move(col), expr());
        } while (acceptOp(","));
        if (accept("WHERE"))
            s.where = expr();
    }

    void set(Stmt& s)
    {
        next();
        if (peek().type == Token::Variable) {
            s.kind = Stmt::Kind::SetVar;
            std::string var = next().text;
            expectOp("=");
            s.assigns.emplace_back(std::move(var), expr());
            return;
        }
        s.kind = Stmt::Kind::SetOption;
        if (peek().type != Token::Ident)
            fail();
        s.option = next().text;
        if (equalsNoCase(s.option, "TRANSACTION"))
            return isolationLevel(s);
        // SET ANSI_NULLS, QUOTED_IDENTIFIER ON: several options at once
        while (acceptOp(",")) {
            if (peek().type != Token::Ident)
                fail();
            s.columns.push_back(next().text);
        }
        const Token& v = peek();
        if (v.type == Token::Ident || v.type == Token::Number || v.type == Token::String) {
            s.optionValue = next().text;
        } else if (v.isOp("-") && peek(1).type == Token::Number) {
            next();
            s.optionValue = "-" + next().text;
        } else {
            fail();
        }
        // QUOTED_IDENTIFIER acts while the batch is read: the rest of the
        // batch is read again under the new setting.
        bool quoted = equalsNoCase(s.option, "QUOTED_IDENTIFIER");
        for (const auto& o : s.columns)
            quoted = quoted || equalsNoCase(o, "QUOTED_IDENTIFIER");
        if (quoted && (equalsNoCase(s.optionValue, "ON") || equalsNoCase(s.optionValue, "OFF")))
            retokenize(equalsNoCase(s.optionValue, "ON"));
    }

    // SET TRANSACTION ISOLATION LEVEL, TRANSACTION already read: one of the
    // five levels, checked as the server checks it, kept as the value.
    void isolationLevel(Stmt& s)
    {
        expect("ISOLATION");
        expect("LEVEL");
        if (accept("READ")) {
            s.optionValue = accept("UNCOMMITTED") ? "read uncommitted" : (expect("COMMITTED"), "read committed");
        } else if (accept("REPEATABLE")) {
            expect("READ");
            s.optionValue = "repeatable read";
        } else if (accept("SNAPSHOT")) {
            s.optionValue = "snapshot";
        } else {
            expect("SERIALIZABLE");
            s.optionValue = "serializable";
        }
    }

    void retokenize(bool quotedIdentifier)
    {
        const std::size_t from = peek().offset;
        const int line = peek().line;
        auto rest = tokenize(m_src.substr(from), quotedIdentifier);
        m_toks.resize(m_pos);
        for (auto& t : rest) {
            t.offset += from;
            t.line += line - 1;
            m_toks.push_back(std::move(t));
        }
    }

    void exec(Stmt& s)
    {
        next();
        if (peek().type == Token::Variable && peek(1).isOp("=")) { // EXEC @status = proc
            s.statusVar = next().text;
            next();
        } else if (peek().isOp("(")) { // EXEC ('text')
            next();
            s.kind = Stmt::Kind::ExecSql;
            s.expr = expr();
            expectOp(")");
            return;
        }
        s.name = objectName();
        if (equalsNoCase(s.name, "sp_executesql")) {
            s.kind = Stmt::Kind::ExecSql;
            s.expr = expr();
            // parameter definitions and values
            while (acceptOp(","))
                s.args.push_back(argument());
            return;
        }
        s.kind = Stmt::Kind::ExecProc;
        if (!startsArgument())
            return;
        do
            s.args.push_back(argument());
        while (acceptOp(","));
    }

    // [@name =] value | DEFAULT [OUTPUT | OUT]
    ExecArg argument()
    {
        ExecArg a;
        if (peek().type == Token::Variable && peek(1).isOp("=")) {
            a.name = next().text;
            next();
        }
        if (!accept("DEFAULT"))
            a.value = expr();
        a.output = accept("OUTPUT") || accept("OUT");
        return a;
    }

    bool startsArgument() const
    {
        const Token& t = peek();
        if (t.type == Token::Variable || t.type == Token::Number || t.type == Token::String)
            return true;
        if (t.isOp("-") || t.isOp("+"))
            return true;
        return t.is("NULL") || t.is("DEFAULT");
    }

    void createTable(Stmt& s)
    {
        next();
        s.kind = Stmt::Kind::CreateTable;
        s.name = objectName();
        expectOp("(");
        do {
            if (peek().is("CONSTRAINT") || peek().is("PRIMARY") || peek().is("UNIQUE"))
                skipConstraint();
            else
                s.columnDefs.push_back(columnDef());
        } while (acceptOp(","));
        expectOp(")");
    }

    ColumnDef columnDef()
    {
        ColumnDef c;
        c.name = identifier();
        c.type = dataType();
        while (columnOption(c)) {
        }
        return c;
    }

    // NULL, NOT NULL, CONSTRAINT name, DEFAULT expr, IDENTITY[(seed, step)],
    // PRIMARY KEY, UNIQUE, COLLATE name; false when none follows.
    bool columnOption(ColumnDef& c)
    {
        if (accept("NULL")) {
            c.nullable = true;
        } else if (peek().is("NOT") && peek(1).is("NULL")) {
            next();
            next();
            c.nullable = false;
        } else if (accept("CONSTRAINT")) {
            identifier();
        } else if (accept("DEFAULT")) {
            const std::size_t from = peek().offset;
            primaryForDefault();
            c.hasDefault = true;
            c.defaultText = std::string(m_src.substr(from, peek().offset - from));
        } else if (accept("IDENTITY")) {
            c.identity = true;
            c.nullable = false;
            if (acceptOp("(")) {
                integerLiteral();
                expectOp(",");
                integerLiteral();
                expectOp(")");
            }
        } else if (accept("PRIMARY")) {
            expect("KEY");
            accept("CLUSTERED") || accept("NONCLUSTERED");
            c.nullable = false;
        } else if (accept("UNIQUE")) {
            accept("CLUSTERED") || accept("NONCLUSTERED");
        } else if (accept("COLLATE")) {
            identifier();
        } else {
            return false;
        }
        return true;
    }

    ExprP primaryForDefault() { return additive(); }

    void skipConstraint()
    {
        if (accept("CONSTRAINT"))
            identifier();
        if (accept("PRIMARY"))
            expect("KEY");
        else
            expect("UNIQUE");
        accept("CLUSTERED") || accept("NONCLUSTERED");
        expectOp("(");
        do {
            identifier();
            accept("ASC") || accept("DESC");
        } while (acceptOp(","));
        expectOp(")");
    }

    void createProc(Stmt& s, bool topLevel)
    {
        const std::size_t start = m_toks[m_pos > 0 ? m_pos - 1 : 0].offset;
        next();
        if (!topLevel || m_sawStatement) {
            SqlError e{111, 15, 1, "'CREATE/ALTER PROCEDURE' must be the first statement in a query batch."};
            e.abortsBatch = true;
            throw e;
        }
        s.kind = Stmt::Kind::CreateProc;
        s.name = objectName();
        const bool paren = acceptOp("(");
        while (peek().type == Token::Variable) {
            s.params.push_back(parameter());
            if (!acceptOp(","))
                break;
        }
        if (paren)
            expectOp(")");
        if (accept("WITH")) {
            do
                identifier();
            while (acceptOp(","));
        }
        expect("AS");
        while (peek().type != Token::End) {
            if (acceptOp(";"))
                continue;
            s.body.push_back(statement(false));
        }
        s.procText = std::string(m_src.substr(start));
    }

    // @name [AS] type [= default] [OUTPUT | OUT]
    ProcParam parameter()
    {
        ProcParam p;
        p.name = next().text;
        accept("AS");
        p.type = dataType();
        if (acceptOp("="))
            p.defaultValue = unary();
        p.output = accept("OUTPUT") || accept("OUT");
        return p;
    }

    std::shared_ptr<Select> select()
    {
        expect("SELECT");
        auto q = std::make_shared<Select>();
        if (accept("DISTINCT"))
            q->distinct = true;
        else
            accept("ALL");
        if (accept("TOP"))
            q->top = top();
        do
            q->items.push_back(selectItem());
        while (acceptOp(","));
        if (accept("FROM"))
            from(*q);
        if (accept("WHERE"))
            q->where = expr();
        if (peek().is("GROUP") || peek().is("HAVING") || peek().is("UNION") || peek().is("JOIN") || peek().isOp(","))
            fail();
        if (accept("ORDER")) {
            expect("BY");
            do
                q->orderBy.push_back(orderItem());
            while (acceptOp(","));
        }
        return q;
    }

    // TOP (expr) or TOP n
    ExprP top()
    {
        if (!acceptOp("("))
            return primary();
        auto e = expr();
        expectOp(")");
        return e;
    }

    // *, T.*, @v = expr, or expr [[AS] alias]
    SelectItem selectItem()
    {
        SelectItem item;
        const bool named = peek().type == Token::Ident || peek().type == Token::QuotedIdent;
        if (peek().isOp("*")) {
            next();
        } else if (named && peek(1).isOp(".") && peek(2).isOp("*")) {
            item.starQualifier = next().text;
            next();
            next();
        } else if (peek().type == Token::Variable && peek(1).isOp("=")) {
            item.varTarget = next().text;
            next();
            item.expr = expr();
        } else {
            item.expr = expr();
            if (accept("AS"))
                item.alias = peek().type == Token::String ? next().text : identifier();
            else if (startsAlias() || (peek().type == Token::String && !peek(1).isOp("=")))
                item.alias = next().text;
        }
        return item;
    }

    bool startsAlias() const
    {
        return peek().type == Token::QuotedIdent || (peek().type == Token::Ident && !isReserved(peek()));
    }

    // FROM table [[AS] alias] [WITH (hints)]
    void from(Select& q)
    {
        q.hasFrom = true;
        q.from.name = objectName();
        accept("AS");
        if (startsAlias())
            q.from.alias = next().text;
        if (accept("WITH")) {
            expectOp("(");
            while (!acceptOp(")")) {
                if (peek().type == Token::End)
                    fail();
                next();
            }
        }
    }

    OrderItem orderItem()
    {
        OrderItem o;
        o.expr = expr();
        if (accept("DESC"))
            o.descending = true;
        else
            accept("ASC");
        return o;
    }

    // ---- expressions ----

    ExprP make(Expr::Op op)
    {
        auto e = std::make_unique<Expr>();
        e->op = op;
        return e;
    }

    ExprP binary(Expr::Op op, ExprP a, ExprP b, std::string sym = {})
    {
        auto e = make(op);
        e->sym = std::move(sym);
        e->args.push_back(std::move(a));
        e->args.push_back(std::move(b));
        return sealed(std::move(e));
    }

    static int heightOf(const Select& q)
    {
        int h = q.top ? q.top->height : 0;
        for (const auto& item : q.items)
            h = std::max(h, item.expr ? item.expr->height : 0);
        h = std::max(h, q.where ? q.where->height : 0);
        for (const auto& o : q.orderBy)
            h = std::max(h, o.expr->height);
        return h;
    }

    // A node whose operands are all in place: its height, within bounds.
    ExprP sealed(ExprP e)
    {
        int below = e->query ? heightOf(*e->query) : 0;
        for (const auto& a : e->args)
            below = std::max(below, a ? a->height : 0);
        e->height = below + 1;
        if (e->height > kMaxExpressionHeight) {
            SqlError err{8623, 16, 1,
                         "The query processor ran out of internal resources and could not produce a query plan. "
                         "This is a rare event and only expected for extremely complex queries or queries that "
                         "reference a very large number of tables or partitions. Please simplify the query. If "
                         "you believe you have received this message in error, contact Customer Support Services "
                         "for more information."};
            err.abortsBatch = true;
            throw err;
        }
        return e;
    }

    ExprP expr()
    {
        Nest nest(m_depth);
        return orExpr();
    }

    ExprP orExpr()
    {
        auto e = andExpr();
        while (accept("OR"))
            e = binary(Expr::Op::Or, std::move(e), andExpr());
        return e;
    }

    ExprP andExpr()
    {
        auto e = notExpr();
        while (accept("AND"))
            e = binary(Expr::Op::And, std::move(e), notExpr());
        return e;
    }

    ExprP notExpr()
    {
        Nest nest(m_depth);
        if (accept("NOT")) {
            auto e = make(Expr::Op::Not);
            e->args.push_back(notExpr());
            return sealed(std::move(e));
        }
        return predicate();
    }

    ExprP predicate()
    {
        auto a = additive();
        if (ExprP e = comparison(a))
            return e;
        if (accept("IS")) {
            auto e = make(Expr::Op::IsNull);
            e->negated = accept("NOT");
            expect("NULL");
            e->args.push_back(std::move(a));
            return sealed(std::move(e));
        }
        bool negated = false;
        if (peek().is("NOT") && (peek(1).is("IN") || peek(1).is("LIKE") || peek(1).is("BETWEEN"))) {
            next();
            negated = true;
        }
        ExprP e;
        if (accept("IN")) {
            e = inList(std::move(a));
        } else if (accept("LIKE")) {
            e = binary(Expr::Op::Like, std::move(a), additive());
        } else if (accept("BETWEEN")) {
            e = make(Expr::Op::Between);
            e->args.push_back(std::move(a));
            e->args.push_back(additive());
            expect("AND");
            e->args.push_back(additive());
            e = sealed(std::move(e));
        } else if (negated) {
            fail();
        } else {
            return a;
        }
        e->negated = negated;
        return e;
    }

    // a = b and the other comparisons (!=, !<, !> as <>, >=, <=); null
    // when no comparison operator follows, and then a stays as it is.
    ExprP comparison(ExprP& a)
    {
        static const std::pair<const char*, const char*> kOperators[] = {
            {"=", "="},   {"<>", "<>"}, {"!=", "<>"}, {"<", "<"},   {">", ">"},
            {"<=", "<="}, {">=", ">="}, {"!<", ">="}, {"!>", "<="},
        };
        for (const auto& [written, meant] : kOperators) {
            if (acceptOp(written))
                return binary(Expr::Op::Compare, std::move(a), additive(), meant);
        }
        return nullptr;
    }

    // a IN (list) or a IN (subquery); IN is already read.
    ExprP inList(ExprP a)
    {
        auto e = make(Expr::Op::In);
        e->args.push_back(std::move(a));
        expectOp("(");
        if (peek().is("SELECT")) {
            e->query = select();
        } else {
            do
                e->args.push_back(expr());
            while (acceptOp(","));
        }
        expectOp(")");
        return sealed(std::move(e));
    }

    ExprP additive()
    {
        auto e = multiplicative();
        while (peek().isOp("+") || peek().isOp("-")) {
            std::string sym = next().text;
            e = binary(Expr::Op::Arith, std::move(e), multiplicative(), sym);
        }
        return e;
    }

    ExprP multiplicative()
    {
        auto e = unary();
        while (peek().isOp("*") || peek().isOp("/") || peek().isOp("%")) {
            std::string sym = next().text;
            e = binary(Expr::Op::Arith, std::move(e), unary(), sym);
        }
        return e;
    }

    ExprP unary()
    {
        Nest nest(m_depth);
        if (acceptOp("-")) {
            auto e = make(Expr::Op::Negate);
            e->args.push_back(unary());
            return sealed(std::move(e));
        }
        if (acceptOp("+"))
            return unary();
        return primary();
    }

    ExprP primary()
    {
        const Token& t = peek();
        switch (t.type) {
        case Token::Number:
            return literal(numberLiteral(next().text));
        case Token::String:
            return stringLiteral();
        case Token::Variable:
            return variable();
        case Token::Op:
            if (t.text == "(")
                return parenthesised();
            fail();
        case Token::End:
            fail();
        case Token::Ident:
            if (ExprP e = keywordExpression())
                return e;
            break;
        case Token::QuotedIdent:
            break;
        }
        return callOrColumn();
    }

    // N'...' is nvarchar; '...' is varchar, and what the code page lacks in it becomes '?'.
    ExprP stringLiteral()
    {
        const Token& t = next();
        if (t.national)
            return literal(Value::str(t.text, SqlType::NVarChar));
        SqlType varchar;
        varchar.base = SqlType::VarChar;
        varchar.length = -1;
        return literal(coerce(Value::str(t.text, SqlType::VarChar), varchar, Conversion::Assign));
    }

    ExprP literal(Value v)
    {
        auto e = make(Expr::Op::Literal);
        e->lit = std::move(v);
        return e;
    }

    // @name, or @@name for a global.
    ExprP variable()
    {
        const std::string name = next().text;
        auto e = make(name.rfind("@@", 0) == 0 ? Expr::Op::Global : Expr::Op::Variable);
        e->name = name;
        return e;
    }

    // ( expr ) or ( subquery )
    ExprP parenthesised()
    {
        next();
        ExprP e;
        if (peek().is("SELECT")) {
            e = make(Expr::Op::Subquery);
            e->query = select();
            e = sealed(std::move(e));
        } else {
            e = expr();
        }
        expectOp(")");
        return e;
    }

    // NULL, EXISTS (...), CASE ... END, CAST(x AS type), CONVERT(type, x);
    // null for any other identifier that is not reserved.
    ExprP keywordExpression()
    {
        const Token& t = peek();
        if (t.is("NULL")) {
            next();
            return make(Expr::Op::NullLit);
        }
        if (t.is("EXISTS")) {
            next();
            expectOp("(");
            auto e = make(Expr::Op::Exists);
            e->query = select();
            expectOp(")");
            return sealed(std::move(e));
        }
        if (t.is("CASE"))
            return caseExpr();
        if (t.is("CAST") && peek(1).isOp("("))
            return cast();
        if (t.is("CONVERT") && peek(1).isOp("("))
            return convertCall();
        if (isReserved(t))
            fail();
        return nullptr;
    }

    ExprP cast()
    {
        next();
        next();
        auto e = make(Expr::Op::Func);
        e->name = "CAST";
        e->args.push_back(expr());
        expect("AS");
        e->castType = dataType(kCastLength);
        e->hasElse = true; // marks a CAST
        expectOp(")");
        return sealed(std::move(e));
    }

    // CONVERT(type, x [, style]): a CAST; the style is read and has no effect.
    ExprP convertCall()
    {
        next();
        next();
        auto e = make(Expr::Op::Func);
        e->name = "CAST";
        e->castType = dataType(kCastLength);
        expectOp(",");
        e->args.push_back(expr());
        if (acceptOp(","))
            expr();
        e->hasElse = true; // marks a CAST
        expectOp(")");
        return sealed(std::move(e));
    }

    // name(args), COUNT(*), or a column: name, table.name, schema.table.name.
    ExprP callOrColumn()
    {
        const bool unquoted = peek().type == Token::Ident;
        std::string name = next().text;
        if (unquoted && peek().isOp("("))
            return call(std::move(name));
        auto e = make(Expr::Op::Column);
        e->name = name;
        while (peek().isOp(".")) {
            next();
            e->qualifier = e->name;
            e->name = identifier();
        }
        return e;
    }

    ExprP call(std::string name)
    {
        next();
        if (equalsNoCase(name, "COUNT") && peek().isOp("*")) {
            next();
            expectOp(")");
            return make(Expr::Op::CountStar);
        }
        auto e = make(Expr::Op::Func);
        e->name = std::move(name);
        if (!peek().isOp(")")) {
            do
                e->args.push_back(expr());
            while (acceptOp(","));
        }
        expectOp(")");
        return sealed(std::move(e));
    }

    ExprP caseExpr()
    {
        next();
        auto e = make(Expr::Op::Case);
        if (!peek().is("WHEN"))
            e->args.push_back(expr());
        else
            e->args.push_back(nullptr);
        if (!peek().is("WHEN"))
            fail();
        while (accept("WHEN")) {
            e->args.push_back(expr());
            expect("THEN");
            e->args.push_back(expr());
        }
        if (accept("ELSE")) {
            e->hasElse = true;
            e->args.push_back(expr());
        }
        expect("END");
        return sealed(std::move(e));
    }

    bool m_sawStatement = false;
    int m_depth = 0;

    // Nesting deeper than this is refused rather than risking the stack.
    struct Nest {
        explicit Nest(int& d) : depth(d)
        {
            checkStack();
            if (++depth > 200) {
                --depth;
                SqlError e{191, 15, 1, "Some part of your SQL statement is nested too deeply. Rewrite the query or break it up into smaller queries."};
                e.abortsBatch = true;
                throw e;
            }
        }
        ~Nest() { --depth; }
        int& depth;
    };
    std::string_view m_src;
    std::vector<Token> m_toks;
    std::size_t m_pos = 0;
};

} // namespace

std::vector<StmtP> parseBatch(std::string_view source, bool quotedIdentifier)
{
    Parser p(source, quotedIdentifier);
    return p.batch();
}

std::vector<ProcParam> parseParameters(std::string_view source)
{
    Parser p(source, true);
    return p.parameters();
}

ExprP parseExpression(std::string_view source, bool quotedIdentifier)
{
    Parser p(source, quotedIdentifier);
    return p.exprOnly();
}

} // namespace fondrest::tsql
