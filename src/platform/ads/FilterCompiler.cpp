/*
 * Compiles an xBase-style filter expression into an SQL condition with bound parameters. Lexer
 * first turns the whole text into tokens ending in an End token. Compiler then parses them in one
 * recursive-descent pass (OR, AND, NOT, comparison, sum, primary), building a Value at each step.
 * Along the way it folds constants and tracks when a value is still a field seen through wrappers
 * such as UPPER, STR or DTOS. Compare uses that tracking to compare the column itself where it
 * can, and otherwise uses a generic form that trims and upper-cases both sides. CompileFilter ties
 * the steps together and demands that the result be a condition.
 */
#include "platform/ads/FilterCompiler.h"

#include "platform/ads/AdsError.h"
#include "platform/ads/CaseBlindText.h"
#include "platform/ads/FieldValues.h"
#include "platform/ads/SqlFunctions.h"
#include "platform/ads/TableNames.h"

#include <QDate>
#include <algorithm>
#include <memory>
#include <vector>

namespace ads {

namespace {

    // All lexing and parsing errors in this file are Syntax errors, except an unknown field, which
    // Field raises as FieldNotFound.
    [[noreturn]] void Bad(const QString& message) { throw EAdsDatabaseError(AdsErrorKind::Syntax, message); }

    // ---- Tokens -----------------------------------------------------------------------------------

    struct Token {
        enum Kind { End, Ident, Number, String, Param, Op, LParen, RParen, Comma } kind = End;
        QString text;
    };

    class Lexer {
    public:
        explicit Lexer(const QString& text)
            : text_(text)
        {
        }

        std::vector<Token> Tokens()
        {
            std::vector<Token> tokens;
            while (true) {
                Token token = NextToken();
                tokens.push_back(token);
                // The End token is always stored last, so Peek can read it any number of times
                // without leaving the vector.
                if (token.kind == Token::End)
                    return tokens;
            }
        }

    private:
        Token NextToken()
        {
            while (i_ < text_.size() && text_[i_].isSpace())
                ++i_;
            if (i_ >= text_.size())
                return { Token::End, {} };
            const QChar c = text_[i_];
            if (c == '\'' || c == '"')
                return ReadString(c);
            // A dot followed by a digit starts a number, as in ".5". Any other dot must open a
            // dotted word.
            if (c.isDigit() || (c == '.' && i_ + 1 < text_.size() && text_[i_ + 1].isDigit()))
                return ReadNumber();
            if (c.isLetter() || c == '_')
                return ReadIdent();
            if (c == '.') { // .AND. .OR. .NOT. .T. .F.
                // The word runs to the next dot. ".and." yields the identifier AND, and ".T." and
                // ".F." become TRUE and FALSE, which Primary turns into constants.
                const int end = text_.indexOf('.', i_ + 1);
                if (end > i_) {
                    const QString word = text_.mid(i_ + 1, end - i_ - 1).toUpper();
                    if (word == "AND" || word == "OR" || word == "NOT" || word == "T" || word == "F") {
                        i_ = end + 1;
                        if (word == "T" || word == "F")
                            return { Token::Ident, word == "T" ? "TRUE" : "FALSE" };
                        return { Token::Ident, word };
                    }
                }
                // Any other dotted word, or a dot with no closing dot, is rejected.
                Bad(QString("Unexpected \".\" in filter at position %1").arg(i_ + 1));
            }
            // "?" is an unnamed parameter with empty text. ":NAME" below is a named one carrying
            // its name.
            if (c == '?') {
                ++i_;
                return { Token::Param, {} };
            }
            // A colon not followed by a letter or "_" falls through to the switch below and is
            // rejected there.
            if (c == ':' && i_ + 1 < text_.size() && (text_[i_ + 1].isLetter() || text_[i_ + 1] == '_')) {
                const int start = ++i_;
                while (i_ < text_.size() && (text_[i_].isLetterOrNumber() || text_[i_] == '_'))
                    ++i_;
                return { Token::Param, text_.mid(start, i_ - start) };
            }
            // i_ moves past c before the switch, so the position reported for an unexpected
            // character is 1-based, as it is for the dot error above.
            ++i_;
            switch (c.unicode()) {
            case '(':
                return { Token::LParen, "(" };
            case ')':
                return { Token::RParen, ")" };
            case ',':
                return { Token::Comma, "," };
            case '+':
            case '-':
            case '#':
                // "#" is the xBase not-equal and becomes "<>".
                return { Token::Op, c == '#' ? "<>" : QString(c) };
            case '=':
                // Both "=" and "==" give "=".
                if (i_ < text_.size() && text_[i_] == '=')
                    ++i_;
                return { Token::Op, "=" };
            case '!':
                if (i_ < text_.size() && text_[i_] == '=') {
                    ++i_;
                    return { Token::Op, "<>" };
                }
                // A lone "!" negates, just as NOT does.
                return { Token::Ident, "NOT" };
            case '<':
                if (i_ < text_.size() && (text_[i_] == '=' || text_[i_] == '>'))
                    return { Token::Op, QString("<") + text_[i_++] };
                return { Token::Op, "<" };
            case '>':
                if (i_ < text_.size() && text_[i_] == '=') {
                    ++i_;
                    return { Token::Op, ">=" };
                }
                return { Token::Op, ">" };
            default:
                Bad(QString("Unexpected \"%1\" in filter at position %2").arg(c).arg(i_));
            }
        }

        Token ReadString(QChar quote)
        {
            QString value;
            ++i_;
            while (true) {
                if (i_ >= text_.size())
                    Bad("A text in the filter has no closing quote");
                if (text_[i_] == quote) {
                    // A doubled quote stands for one quote character, so 'it''s' gives it's. Both
                    // single and double quotes work this way.
                    if (i_ + 1 < text_.size() && text_[i_ + 1] == quote) {
                        value += quote;
                        i_ += 2;
                        continue;
                    }
                    ++i_;
                    return { Token::String, value };
                }
                value += text_[i_++];
            }
        }

        Token ReadNumber()
        {
            const int start = i_;
            // Digits and dots are taken greedily, so "1.2.3" becomes one token that Primary
            // rejects as a bad number.
            while (i_ < text_.size() && (text_[i_].isDigit() || text_[i_] == '.'))
                ++i_;
            return { Token::Number, text_.mid(start, i_ - start) };
        }

        Token ReadIdent()
        {
            const int start = i_;
            while (i_ < text_.size() && (text_[i_].isLetterOrNumber() || text_[i_] == '_'))
                ++i_;
            return { Token::Ident, text_.mid(start, i_ - start) };
        }

        QString text_;
        int i_ = 0;
    };

    // ---- Values -----------------------------------------------------------------------------------

    enum class Type { Text, Number, Bool, Date };

    struct Value {
        Type type = Type::Text;
        bool constant = false;
        QVariant value; // when constant: QString, double or bool
        // The SQL holds "?" placeholders whose values are in params, in the same order.
        QString sql; // when not constant
        QVariantList params;
        // A field seen through wrappers that keep its trimmed value (UPPER, TRIM, RTRIM, PADR to at
        // least its width): comparisons with it can use the field's index.
        const TAdsFieldDef* field = nullptr;
        // Set when the field was wrapped in UPPER, which makes comparisons with it case-blind.
        bool upper = false;
        // Records whether the field went through STR or DTOS. strWidth and strDecimals hold the
        // STR sizes, and 10 matches STR's own default width.
        enum Wrap { None, Str, Dtos } wrap = None;
        int strWidth = 10;
        int strDecimals = 0;
        // A text that never holds a letter (what STR writes, and joins of such texts): UPPER leaves it
        // as it is, so a case-blind comparison need not call it on every row.
        bool letterFree = false;
        // A text that never ends in a blank (what STR writes, and joins that end with such a text):
        // trimming it changes nothing.
        bool blankFreeEnd = false;
    };

    Value Constant(const QVariant& value, Type type)
    {
        Value v;
        v.type = type;
        v.constant = true;
        v.value = value;
        return v;
    }

    Value Sql(Type type, const QString& sql, const QVariantList& params = {})
    {
        Value v;
        v.type = type;
        v.sql = sql;
        v.params = params;
        return v;
    }

    // Char, Memo and Blob fields all count as text.
    Type TypeOfField(const TAdsFieldDef& field)
    {
        switch (field.type) {
        case TAdsFieldType::Numeric:
        case TAdsFieldType::Integer:
            return Type::Number;
        case TAdsFieldType::Logical:
            return Type::Bool;
        case TAdsFieldType::Date:
            return Type::Date;
        default:
            return Type::Text;
        }
    }

    // SQL text and parameters of a value as an expression of its exact xBase value.
    std::pair<QString, QVariantList> Emit(const Value& v)
    {
        // A constant is bound as a parameter rather than written into the SQL. A boolean becomes 1
        // or 0, as Logical columns store it.
        if (v.constant) {
            QVariant param = v.value;
            if (v.type == Type::Bool)
                param = qlonglong(v.value.toBool() ? 1 : 0);
            return { "?", { param } };
        }
        return { v.sql, v.params };
    }

    // The same, for a value used as a condition.
    std::pair<QString, QVariantList> EmitCondition(const Value& v)
    {
        // A non-Bool value used where a condition is needed, such as a bare Char field, is
        // rejected here.
        if (v.type != Type::Bool)
            Bad("The filter is not a condition");
        // Constant conditions become fixed tautologies, so they can still join AND and OR.
        if (v.constant)
            return { v.value.toBool() ? "(1 = 1)" : "(1 = 0)", {} };
        return { v.sql, v.params };
    }

    QString Text(const Value& v) { return v.value.toString(); }

    bool LetterFree(const Value& v)
    {
        // A constant checks its own text: "123 " is letter-free, and "A1" is not.
        if (!v.constant)
            return v.letterFree;
        const QString text = Text(v);
        return std::none_of(text.begin(), text.end(), [](QChar c) { return c.isLetter(); });
    }

    // ---- Parser and compiler (one pass) -----------------------------------------------------------

    class Compiler {
    public:
        // Only references to tokens, values and the field lookup are kept, so these must outlive
        // Run. CompileFilter keeps them alive for the whole call.
        Compiler(const std::vector<Token>& tokens, const QVariantList& params, const TAdsFieldLookup& fields,
            bool caseInsensitive)
            : tokens_(tokens)
            , args_(params)
            , fields_(fields)
            , caseInsensitive_(caseInsensitive)
        {
        }

        Value Run()
        {
            Value v = Or();
            // Tokens left over after a complete expression are an error, as in "A = 1 B".
            if (Peek().kind != Token::End)
                Bad(QString("Unexpected \"%1\" in filter").arg(Peek().text));
            return v;
        }

    private:
        // Parentheses, function calls, NOT and "-" nest; each level costs stack, so a filter may nest
        // only this deep.
        static constexpr int kMaxNesting = 100;
        // Nesting raises depth_ on construction and lowers it when its scope ends, including when
        // a Bad exception unwinds. The constructor undoes its own increment before throwing,
        // because no destructor runs for an object whose constructor threw.
        class Nesting {
        public:
            explicit Nesting(int& depth)
                : depth_(depth)
            {
                if (++depth_ > kMaxNesting) {
                    --depth_;
                    Bad(QString("The filter nests more than %1 levels deep").arg(kMaxNesting));
                }
            }
            ~Nesting() { --depth_; }
            Nesting(const Nesting&) = delete;
            Nesting& operator=(const Nesting&) = delete;

        private:
            int& depth_;
        };

        const Token& Peek() const { return tokens_[pos_]; }
        Token Take() { return tokens_[pos_++]; }
        bool TakeWord(const char* word)
        {
            if (Peek().kind == Token::Ident && Peek().text.compare(word, Qt::CaseInsensitive) == 0) {
                ++pos_;
                return true;
            }
            return false;
        }
        void Expect(Token::Kind kind, const char* what)
        {
            if (Peek().kind != kind)
                Bad(QString("Expected %1 in filter").arg(what));
            ++pos_;
        }

        Value Or()
        {
            // The nesting count is taken in Or because parentheses and function arguments re-enter
            // here.
            const Nesting nesting(depth_);
            Value left = And();
            // OR and AND chain left to right, so "A OR B OR C" builds ((A OR B) OR C).
            while (TakeWord("OR"))
                left = Logic("OR", left, And());
            return left;
        }

        Value And()
        {
            Value left = Not();
            while (TakeWord("AND"))
                left = Logic("AND", left, Not());
            return left;
        }

        Value Logic(const char* op, const Value& a, const Value& b)
        {
            // Both sides must be conditions, so "NAME AND X" fails when NAME is a text field.
            const auto [sa, pa] = EmitCondition(a);
            const auto [sb, pb] = EmitCondition(b);
            return Sql(Type::Bool, QString("(%1 %2 %3)").arg(sa, op, sb), pa + pb);
        }

        Value Not()
        {
            if (TakeWord("NOT")) {
                const Nesting nesting(depth_);
                const Value inner = Not();
                // NOT of a constant folds at once: ".NOT. .T." becomes false.
                if (inner.constant && inner.type == Type::Bool)
                    return Constant(!inner.value.toBool(), Type::Bool);
                const auto [s, p] = EmitCondition(inner);
                return Sql(Type::Bool, QString("(NOT %1)").arg(s), p);
            }
            return Comparison();
        }

        Value Comparison()
        {
            Value left = Sum();
            // Any operator other than "+" and "-" is a comparison, and only one is taken per
            // level. In "A = B = C" the second "=" is left over, and Run reports it.
            if (Peek().kind == Token::Op && Peek().text != "+" && Peek().text != "-") {
                const QString op = Take().text;
                const Value right = Sum();
                return Compare(op, left, right);
            }
            // A bare Logical field used as a condition becomes "<> 0", since it is stored as 0 or
            // 1.
            if (left.field && left.type == Type::Bool && !left.constant)
                return Sql(Type::Bool, QString("(%1 <> 0)").arg(left.sql));
            return left;
        }

        Value Sum()
        {
            Value left = Primary();
            while (Peek().kind == Token::Op && (Peek().text == "+" || Peek().text == "-")) {
                const QString op = Take().text;
                const Value right = Primary();
                left = Arithmetic(op, left, right);
            }
            return left;
        }

        Value Arithmetic(const QString& op, const Value& a, const Value& b)
        {
            // "+" joins texts. "-" between texts, and any mix of kinds, fall through to the error
            // below.
            if (a.type == Type::Text && b.type == Type::Text && op == "+") {
                if (a.constant && b.constant)
                    return Constant(Text(a) + Text(b), Type::Text);
                const auto [sa, pa] = Emit(a);
                const auto [sb, pb] = Emit(b);
                Value out = Sql(Type::Text, QString("(%1 || %2)").arg(sa, sb), pa + pb);
                // A join is letter-free only when both parts are. Its end depends only on the
                // right part: a constant right part is checked by its last character, and an empty
                // one counts as not blank-free.
                out.letterFree = LetterFree(a) && LetterFree(b);
                out.blankFreeEnd = b.constant ? !Text(b).isEmpty() && !Text(b).endsWith(' ') : b.blankFreeEnd;
                return out;
            }
            if (a.type == Type::Number && b.type == Type::Number) {
                if (a.constant && b.constant) {
                    const double x = a.value.toDouble(), y = b.value.toDouble();
                    return Constant(op == "+" ? x + y : x - y, Type::Number);
                }
                const auto [sa, pa] = Emit(a);
                const auto [sb, pb] = Emit(b);
                return Sql(Type::Number, QString("(%1 %2 %3)").arg(sa, op, sb), pa + pb);
            }
            Bad(QString("\"%1\" cannot join these values in a filter").arg(op));
        }

        Value Primary()
        {
            const Token token = Take();
            switch (token.kind) {
            case Token::LParen: {
                // Parentheses restart at the top of the grammar.
                Value v = Or();
                Expect(Token::RParen, "\")\"");
                return v;
            }
            case Token::String:
                return Constant(token.text, Type::Text);
            case Token::Number: {
                bool ok = false;
                const double number = token.text.toDouble(&ok);
                if (!ok)
                    Bad(QString("Bad number \"%1\" in filter").arg(token.text));
                return Constant(number, Type::Number);
            }
            case Token::Param:
                return Parameter(token.text);
            case Token::Op:
                // Only a minus can stand before a value. A leading "+" is rejected below.
                if (token.text == "-") {
                    const Nesting nesting(depth_);
                    const Value inner = Primary();
                    if (inner.type != Type::Number)
                        Bad("\"-\" needs a number in filter");
                    if (inner.constant)
                        return Constant(-inner.value.toDouble(), Type::Number);
                    return Sql(Type::Number, QString("(-%1)").arg(inner.sql), inner.params);
                }
                break;
            case Token::Ident: {
                const QString word = token.text.toUpper();
                if (word == "TRUE" || word == "FALSE")
                    return Constant(word == "TRUE", Type::Bool);
                // An identifier followed by "(" is a function call. The name was upper-cased
                // above, so function names ignore case.
                if (Peek().kind == Token::LParen) {
                    ++pos_;
                    std::vector<Value> args;
                    if (Peek().kind != Token::RParen) {
                        args.push_back(Or());
                        while (Peek().kind == Token::Comma) {
                            ++pos_;
                            args.push_back(Or());
                        }
                    }
                    Expect(Token::RParen, "\")\"");
                    return Function(word, args);
                }
                // Any other identifier is a field, looked up with its original spelling.
                return Field(token.text);
            }
            default:
                break;
            }
            Bad(QString("Unexpected \"%1\" in filter").arg(token.text));
        }

        Value Parameter(const QString& name)
        {
            int index = -1;
            if (name.isEmpty()) {
                // "?" takes the next value in order. A name takes the next position on its first
                // use and reuses it after. "? = :X AND :X < ?" uses values 0, 1, 1 and 2, and
                // names ignore case.
                index = positional_++;
            } else {
                const auto it = named_.constFind(name.toUpper());
                if (it != named_.constEnd()) {
                    index = *it;
                } else {
                    index = positional_++;
                    named_.insert(name.toUpper(), index);
                }
            }
            // Running short of values is an error. Values beyond those used are ignored.
            if (index >= args_.size())
                Bad("The filter has more parameters than values");
            const QVariant arg = args_[index];
            // The value's type sets its kind: bools, the listed number types, and dates as
            // "yyyy-MM-dd" text of kind Date. Every other type becomes text through toString.
            switch (arg.typeId()) {
            case QMetaType::Bool:
                return Constant(arg.toBool(), Type::Bool);
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
            case QMetaType::Double:
            case QMetaType::Float:
                return Constant(arg.toDouble(), Type::Number);
            case QMetaType::QDate:
                return Constant(arg.toDate().toString("yyyy-MM-dd"), Type::Date);
            default:
                return Constant(arg.toString(), Type::Text);
            }
        }

        Value Field(const QString& name)
        {
            // The lookup returns null for an unknown name.
            const TAdsFieldDef* field = fields_(name);
            if (!field)
                throw EAdsDatabaseError(AdsErrorKind::FieldNotFound, QString("Unknown field %1 in filter").arg(name));
            Value v = Sql(TypeOfField(*field), QuoteIdentifier(field->name));
            // A NULL Memo or Blob reads as empty text, so comparisons and EMPTY treat it as empty.
            if (field->type == TAdsFieldType::Memo || field->type == TAdsFieldType::Blob)
                v.sql = QString("coalesce(%1, '')").arg(v.sql);
            v.field = field;
            return v;
        }

        static int IntArg(const std::vector<Value>& args, size_t i, const char* function)
        {
            // Size arguments must be number constants from 0 to 65535. The cast truncates, so 3.7
            // gives 3.
            if (args.size() <= i || !args[i].constant || args[i].type != Type::Number)
                Bad(QString("%1 needs a whole number as argument %2").arg(function).arg(i + 1));
            const double n = args[i].value.toDouble();
            if (n < 0 || n > 65535)
                Bad(QString("%1: argument %2 is out of range").arg(function).arg(i + 1));
            return static_cast<int>(n);
        }

        Value Function(const QString& name, std::vector<Value>& args)
        {
            const auto need = [&](size_t min, size_t max) {
                if (args.size() < min || args.size() > max)
                    Bad(QString("%1 takes %2 to %3 arguments").arg(name).arg(min).arg(max));
            };
            const auto text = [&](const Value& v) {
                if (v.type != Type::Text)
                    Bad(QString("%1 needs a text").arg(name));
            };
            if (name == "UPPER" || name == "LOWER") {
                need(1, 1);
                Value v = args[0];
                text(v);
                const bool up = name == "UPPER";
                if (v.constant)
                    return Constant(up ? Text(v).toUpper() : Text(v).toLower(), Type::Text);
                Value out = Sql(Type::Text, QString("%1(%2)").arg(up ? "upper" : "lower", v.sql), v.params);
                // Only UPPER of a plain field keeps the field, so CompareCharField can still
                // compare the column, now case-blind. LOWER of a field is compared generically.
                if (up && v.field && v.wrap == Value::None) {
                    out.field = v.field;
                    out.upper = true;
                }
                return out;
            }
            if (name == "TRIM" || name == "RTRIM" || name == "LTRIM" || name == "ALLTRIM") {
                need(1, 1);
                Value v = args[0];
                text(v);
                if (v.constant) {
                    QString s = Text(v);
                    // TRIM and RTRIM cut right, LTRIM cuts left and ALLTRIM cuts both. Only blanks
                    // count.
                    if (name != "LTRIM")
                        s = RightTrimmed(s);
                    if (name == "LTRIM" || name == "ALLTRIM") {
                        qsizetype lead = 0;
                        while (lead < s.size() && s[lead] == ' ')
                            ++lead;
                        s = s.mid(lead);
                    }
                    return Constant(s, Type::Text);
                }
                const char* sqlName = name == "LTRIM" ? "ltrim" : (name == "ALLTRIM" ? "trim" : "rtrim");
                Value out = Sql(Type::Text, QString("%1(%2)").arg(sqlName, v.sql), v.params);
                // Right trims keep the field because stored Char text has no trailing blanks, so
                // trimming leaves the column's value unchanged.
                if (name != "LTRIM" && name != "ALLTRIM" && v.field && v.wrap == Value::None) {
                    out.field = v.field;
                    out.upper = v.upper;
                }
                return out;
            }
            if (name == "PADR" || name == "PADL") {
                need(2, 3);
                Value v = args[0];
                text(v);
                const int width = IntArg(args, 1, "PADR");
                QChar fill = ' ';
                if (args.size() == 3) {
                    if (!args[2].constant || args[2].type != Type::Text || Text(args[2]).size() != 1)
                        Bad(QString("%1 needs one fill character").arg(name));
                    fill = Text(args[2])[0];
                }
                if (v.constant) {
                    // A constant is cut to the width, then padded: PADR('AB', 4) gives "AB  ", and
                    // PADL gives "  AB".
                    const QString s = Text(v).left(width);
                    return Constant(name == "PADR" ? s.leftJustified(width, fill) : s.rightJustified(width, fill), Type::Text);
                }
                // Only blanks can pad a non-constant text.
                if (fill != ' ')
                    Bad(QString("%1 of a field pads with blanks only").arg(name));
                Value out = Sql(Type::Text,
                    QString("printf('%%%1%2.%2s', %3)").arg(name == "PADR" ? "-" : "").arg(width).arg(v.sql), v.params);
                // PADR of a Char field to at least its width keeps the field, since the trimmed
                // padded text equals the stored text.
                if (name == "PADR" && v.field && v.wrap == Value::None && v.field->type == TAdsFieldType::Char
                    && width >= v.field->width) {
                    out.field = v.field;
                    out.upper = v.upper;
                }
                return out;
            }
            if (name == "STR") {
                need(1, 3);
                const Value& v = args[0];
                if (v.type != Type::Number)
                    Bad("STR needs a number");
                // Without a width, a field is written in its own width (and decimals); other numbers in 10.
                const bool ownWidth = args.size() == 1 && v.field && v.wrap == Value::None && v.field->width > 0;
                // With a Numeric 10,2 field AMOUNT, STR(AMOUNT) uses width 10 and 2 decimals.
                // STR(AMOUNT, 8) uses 8 and 0, and STR(5) uses 10 and 0.
                const int width = args.size() > 1 ? IntArg(args, 1, "STR") : (ownWidth ? v.field->width : 10);
                const int decimals
                    = args.size() > 2 ? IntArg(args, 2, "STR") : (ownWidth ? v.field->decimals : 0);
                if (v.constant)
                    return Constant(XbaseStr(v.value.toDouble(), width, decimals), Type::Text);
                Value out = Sql(Type::Text, QString("STR(%1, %2, %3)").arg(v.sql).arg(width).arg(decimals), v.params);
                out.letterFree = true;
                out.blankFreeEnd = true;
                // Keeping the width and decimals lets CompareStr turn STR(field, w) = 'text' back
                // into a comparison on the number column.
                if (v.field && v.wrap == Value::None) {
                    out.field = v.field;
                    out.wrap = Value::Str;
                    out.strWidth = width;
                    out.strDecimals = decimals;
                }
                return out;
            }
            if (name == "DTOS") {
                need(1, 1);
                const Value& v = args[0];
                if (v.type != Type::Date)
                    Bad("DTOS needs a date");
                if (v.constant)
                    return Constant(XbaseDtos(Text(v)), Type::Text);
                Value out = Sql(Type::Text, QString("DTOS(%1)").arg(v.sql), v.params);
                // Keeping the field lets CompareDtos compare the date column directly with an
                // eight-digit text.
                if (v.field) {
                    out.field = v.field;
                    out.wrap = Value::Dtos;
                }
                return out;
            }
            if (name == "LEFT" || name == "SUBSTR") {
                need(2, name == "LEFT" ? 2 : 3);
                const Value& v = args[0];
                text(v);
                // LEFT(x, n) is SUBSTR(x, 1, n), and SUBSTR without a length takes up to 65535
                // characters. For a constant, a start of 0 acts like 1.
                const int start = name == "LEFT" ? 1 : IntArg(args, 1, "SUBSTR");
                const int length = name == "LEFT" ? IntArg(args, 1, "LEFT") : (args.size() > 2 ? IntArg(args, 2, "SUBSTR") : 65535);
                if (v.constant)
                    return Constant(Text(v).mid(std::max(0, start - 1), length), Type::Text);
                const auto [s, p] = Emit(v);
                return Sql(Type::Text, QString("substr(%1, %2, %3)").arg(s).arg(start).arg(length), p);
            }
            if (name == "EMPTY") {
                need(1, 1);
                const Value& v = args[0];
                const auto [s, p] = Emit(v);
                // Text and dates are empty when blank after a right trim. Numbers and logicals are
                // empty when zero.
                switch (v.type) {
                case Type::Text:
                case Type::Date:
                    return Sql(Type::Bool, QString("(rtrim(%1) = '')").arg(s), p);
                default:
                    return Sql(Type::Bool, QString("(%1 = 0)").arg(s), p);
                }
            }
            Bad(QString("Unknown function %1 in filter").arg(name));
        }

        // ---- Comparisons -----------------------------------------------------------------------

        Value Compare(const QString& op, Value a, Value b)
        {
            // Keep the field (if any) on the left.
            QString sqlOp = op;
            // Putting the field on the left flips the ordering operators, so "5 < N" becomes "N >
            // 5". "=" and "<>" stay as they are.
            if (b.field && !a.field) {
                std::swap(a, b);
                if (op == "<")
                    sqlOp = ">";
                else if (op == ">")
                    sqlOp = "<";
                else if (op == "<=")
                    sqlOp = ">=";
                else if (op == ">=")
                    sqlOp = "<=";
            }
            // Two constants fold into a constant result with no SQL.
            if (a.constant && b.constant)
                return FoldComparison(sqlOp, a, b);
            // A field against a constant tries the forms that compare its column directly. Each of
            // those forms can fall back to CompareGeneric.
            if (a.field && b.constant) {
                if (a.wrap == Value::Str)
                    return CompareStr(sqlOp, a, b);
                if (a.wrap == Value::Dtos)
                    return CompareDtos(sqlOp, a, b);
                if (a.type == Type::Text && a.field->type == TAdsFieldType::Char)
                    return CompareCharField(sqlOp, a, b);
                if (a.type == Type::Number || a.type == Type::Bool || a.type == Type::Date)
                    return CompareColumn(sqlOp, a, b);
            }
            return CompareGeneric(sqlOp, a, b);
        }

        // The comparison is case-blind when the whole filter is, or when the left side is UPPER of
        // a field.
        bool CaseBlind(const Value& a, const Value&) const { return caseInsensitive_ || a.upper; }

        Value CompareCharField(const QString& op, const Value& a, const Value& b)
        {
            if (b.type != Type::Text)
                Bad("A text field is compared with a value that is not a text");
            const QString column = QuoteIdentifier(a.field->name);
            // The constant loses its trailing blanks because stored Char text has none, so 'AB  '
            // matches a stored "AB".
            QString value = RightTrimmed(Text(b));
            const bool caseBlind = caseInsensitive_ || a.upper;
            // UPPER(field) never equals a text with small letters.
            if (a.upper && !caseInsensitive_ && value != value.toUpper() && (op == "=" || op == "<>"))
                return Constant(op == "<>", Type::Bool);
            // A trailing "*" in an "=" comparison asks for a prefix match: CODE = 'AB*' matches
            // every text beginning with "AB". Other operators treat "*" as text.
            if (op == "=" && value.endsWith('*')) {
                const QString prefix = value.chopped(1);
                if (caseBlind) {
                    // Every text that begins with the prefix sorts from the prefix up to the prefix
                    // followed by U+FFFF, the character the collation puts last: a range the
                    // column's index reads, with the prefix itself checked on the rows in it.
                    return Sql(Type::Bool,
                        QString(
                            "(%1 >= ? COLLATE %2 AND %1 < ? COLLATE %2 AND substr(%1, 1, ?) = ? COLLATE %2)")
                            .arg(column, kCaseBlindCollation),
                        { prefix, prefix + QChar(0xFFFF), qlonglong(prefix.size()), prefix });
                }
                // A case-sensitive prefix compares the leading characters exactly under BINARY.
                return Sql(Type::Bool, QString("(substr(%1, 1, ?) = ? COLLATE BINARY)").arg(column),
                    { qlonglong(prefix.size()), prefix });
            }
            // Equality and the ordering operators below all bind the trimmed text and pick the
            // collation by caseBlind, so "<" orders case-blind when caseBlind is set.
            if (op == "=" || op == "<>")
                return Sql(Type::Bool,
                    QString("(%1 %2 ? COLLATE %3)")
                        .arg(column, op, caseBlind ? kCaseBlindCollation : "BINARY"),
                    { value });
            if (caseBlind)
                return Sql(Type::Bool, QString("(%1 %2 ? COLLATE %3)").arg(column, op, kCaseBlindCollation),
                    { value });
            return Sql(Type::Bool, QString("(%1 %2 ? COLLATE BINARY)").arg(column, op), { value });
        }

        Value CompareColumn(const QString& op, const Value& a, const Value& b)
        {
            // For number, logical and date fields, a.sql is the quoted column itself.
            const QString column = a.sql;
            QVariant value;
            if (a.type == Type::Number) {
                bool ok = b.type == Type::Number;
                // A number field compared with text reads the text as a number, so N = ' 42 '
                // binds 42. Text that is not a number is an error.
                const double number = ok ? b.value.toDouble() : Text(b).trimmed().toDouble(&ok);
                if (!ok)
                    Bad(QString("A number field is compared with \"%1\"").arg(Text(b)));
                value = number;
            } else if (a.type == Type::Bool) {
                if (b.type != Type::Bool)
                    Bad("A logical field is compared with a value that is not true or false");
                // A logical field takes only a true or false constant, bound as 1 or 0.
                value = qlonglong(b.value.toBool() ? 1 : 0);
            } else {
                QString text = Text(b).trimmed();
                // An eight-character text without dashes, shaped YYYYMMDD, becomes YYYY-MM-DD to
                // match the stored form. An empty text matches the empty dates.
                if (text.size() == 8 && !text.contains('-'))
                    text = text.left(4) + "-" + text.mid(4, 2) + "-" + text.mid(6, 2);
                value = text;
            }
            return Sql(Type::Bool, QString("(%1 %2 ?)").arg(column, op), { value });
        }

        Value CompareStr(const QString& op, const Value& a, const Value& b)
        {
            const bool wholeNumbers = a.field->type == TAdsFieldType::Integer
                || (a.field->type == TAdsFieldType::Numeric && a.field->decimals == 0);
            // This shortcut holds only for whole-number fields, STR without decimals, "=" or "<>"
            // and a text constant. Any other case is compared generically.
            if (wholeNumbers && a.strDecimals == 0 && (op == "=" || op == "<>") && b.type == Type::Text) {
                bool ok = false;
                const QString text = Text(b);
                const qlonglong number = text.trimmed().toLongLong(&ok);
                // STR(field, w) = text holds only for the number that STR writes as that text.
                if (!ok || XbaseStr(double(number), a.strWidth, 0) != text.leftJustified(a.strWidth, ' ').left(a.strWidth))
                    return Constant(op == "<>", Type::Bool);
                return Sql(Type::Bool, QString("(%1 %2 ?)").arg(QuoteIdentifier(a.field->name), op), { number });
            }
            return CompareGeneric(op, a, b);
        }

        Value CompareDtos(const QString& op, const Value& a, const Value& b)
        {
            const QString text = Text(b).trimmed();
            // An empty text, or eight characters that read as a positive number, becomes the
            // stored date form and compares the column directly. Any other text goes the generic
            // way.
            if (b.type == Type::Text && (text.isEmpty() || (text.size() == 8 && text.toInt() > 0))) {
                const QString iso = text.isEmpty() ? QString() : text.left(4) + "-" + text.mid(4, 2) + "-" + text.mid(6, 2);
                return Sql(Type::Bool, QString("(%1 %2 ?)").arg(QuoteIdentifier(a.field->name), op), { iso });
            }
            return CompareGeneric(op, a, b);
        }

        Value CompareGeneric(const QString& op, const Value& a, const Value& b)
        {
            // Both sides must be of the same kind, except that a date and a text can compare as
            // texts.
            if (a.type != b.type && !(a.type == Type::Date && b.type == Type::Text) && !(a.type == Type::Text && b.type == Type::Date))
                Bad("A filter compares values of different kinds");
            auto [sa, pa] = Emit(a);
            auto [sb, pb] = Emit(b);
            if (a.type == Type::Text) {
                // The constant loses its trailing blanks, and the other sides are wrapped in rtrim
                // unless they never end in a blank, so 'AB ' and 'AB' compare equal.
                if (b.constant)
                    pb = { RightTrimmed(Text(b)) };
                if (!a.blankFreeEnd)
                    sa = QString("rtrim(%1)").arg(sa);
                if (!b.constant && !b.blankFreeEnd)
                    sb = QString("rtrim(%1)").arg(sb);
                // When case-blind, upper wraps each side that might hold letters. STR(N) compared
                // with '  5' needs no upper call per row.
                if (CaseBlind(a, b)) {
                    if (!LetterFree(a))
                        sa = QString("upper(%1)").arg(sa);
                    if (!LetterFree(b))
                        sb = QString("upper(%1)").arg(sb);
                }
            }
            return Sql(Type::Bool, QString("(%1 %2 %3)").arg(sa, op, sb), pa + pb);
        }

        Value FoldComparison(const QString& op, const Value& a, const Value& b)
        {
            // Folding compares numbers, or booleans with false before true. Anything else compares
            // as right-trimmed text, case-blind when the filter is.
            int order = 0;
            if (a.type == Type::Number && b.type == Type::Number) {
                const double x = a.value.toDouble(), y = b.value.toDouble();
                order = x < y ? -1 : (x > y ? 1 : 0);
            } else if (a.type == Type::Bool && b.type == Type::Bool) {
                order = int(a.value.toBool()) - int(b.value.toBool());
            } else {
                QString x = RightTrimmed(Text(a)), y = RightTrimmed(Text(b));
                order = caseInsensitive_ ? CompareCaseBlind(x, y) : x.compare(y);
            }
            bool result = false;
            if (op == "=")
                result = order == 0;
            else if (op == "<>")
                result = order != 0;
            else if (op == "<")
                result = order < 0;
            else if (op == "<=")
                result = order <= 0;
            else if (op == ">")
                result = order > 0;
            else if (op == ">=")
                result = order >= 0;
            return Constant(result, Type::Bool);
        }

        const std::vector<Token>& tokens_;
        size_t pos_ = 0;
        const QVariantList& args_;
        // The next value index, shared by "?" and the first use of each name.
        int positional_ = 0;
        int depth_ = 0;
        // Maps an upper-cased parameter name to the value index it took on first use.
        QHash<QString, int> named_;
        const TAdsFieldLookup& fields_;
        bool caseInsensitive_;
    };

} // namespace

TAdsCompiledFilter CompileFilter(
    const QString& expression, const QVariantList& params, const TAdsFieldLookup& fields, bool caseInsensitive)
{
    // The whole text is lexed before parsing starts, so a lexical error anywhere is reported ahead
    // of any syntax error.
    const std::vector<Token> tokens = Lexer(expression).Tokens();
    Compiler compiler(tokens, params, fields, caseInsensitive);
    const Value result = compiler.Run();
    // The result must be a condition, so a filter of just "A + 1" is rejected. A constant result
    // becomes "(1 = 1)" or "(1 = 0)".
    const auto [sql, values] = EmitCondition(result);
    return { sql, values };
}

QString FilterLiteral(const QString& text)
{
    QString quoted = text;
    // Doubles single quotes the way ReadString reads them back: it's becomes 'it''s'.
    quoted.replace('\'', "''");
    return '\'' + quoted + '\'';
}

} // namespace ads
