/*
 * Turns a script text into one IPScriptStatement in two passes. Tokenizer scans the whole text
 * into words, quoted strings, parentheses and a final End token. Parser then walks that list with
 * a single position, going from the tell header through the verb to the photo set. Each pass stops
 * at its first problem and keeps one message, which IPParseScript returns as an
 * IPScriptSyntaxError instead of a statement. Only word, string and parenthesis tokens are ever
 * consumed, so the position never moves past End.
 */
#include "IPScriptParser.h"

#include <QList>

namespace {

// One scanned unit: text holds the lower-cased word, the unescaped string contents or the
// parenthesis itself, and is empty for End.
struct Token {
  enum class Kind { Word, String, Open, Close, End };
  Kind kind = Kind::End;
  QString text;
};

// Splits the text into words (lower-cased), quoted strings and parentheses.
class Tokenizer {
 public:
  explicit Tokenizer(const QString& text) : _text(text) {}

  // nullopt when the text holds something no statement can; error() names it.
  std::optional<QList<Token>> tokens() {
    QList<Token> tokens;
    while (_skipBlanksAndComments()) {
      const QChar c = _text[_i];
      if (c == QLatin1Char('(') || c == QLatin1Char(')')) {
        tokens.append({c == QLatin1Char('(') ? Token::Kind::Open : Token::Kind::Close, QString(c)});
        ++_i;
      } else if (c == QLatin1Char('"')) {
        std::optional<QString> value = _quoted();
        // An unterminated string stops the whole scan; _quoted has already set the error.
        if (!value) return std::nullopt;
        tokens.append({Token::Kind::String, *value});
      } else if (c.isLetter()) {
        tokens.append({Token::Kind::Word, _word()});
      } else {
        _error = QStringLiteral("Unknown token \"%1\".").arg(c);
        return std::nullopt;
      }
    }
    // End is appended even for empty or comment-only text, so the parser can always peek at the
    // current token without a bounds check.
    tokens.append({Token::Kind::End, QString()});
    return tokens;
  }

  QString error() const { return _error; }

 private:
  // Answers whether anything is left.
  bool _skipBlanksAndComments() {
    while (_i < _text.size()) {
      if (_text[_i].isSpace()) {
        ++_i;
      } else if (_text.mid(_i, 2) == QLatin1String("--")) {
        while (_i < _text.size() && _text[_i] != QLatin1Char('\n')) ++_i;
      } else {
        return true;
      }
    }
    return false;
  }

  std::optional<QString> _quoted() {
    QString value;
    // Starts past the opening quote and stops at the first unescaped quote. A backslash makes the
    // next character literal, so the text "a\"b" yields a"b.
    for (++_i; _i < _text.size() && _text[_i] != QLatin1Char('"'); ++_i) {
      if (_text[_i] == QLatin1Char('\\') && _i + 1 < _text.size()) ++_i;
      value += _text[_i];
    }
    // Running off the end means no closing quote was found, including when a lone backslash is the
    // last character.
    if (_i >= _text.size()) {
      _error = QStringLiteral("Expected \"\"\" but found end of script.");
      return std::nullopt;
    }
    ++_i;
    return value;
  }

  QString _word() {
    const qsizetype start = _i;
    // Letters, digits and underscores continue a word, so photos2 is a single word. Lower-casing
    // it below is what makes words case-insensitive, while string tokens keep their case.
    while (_i < _text.size() && (_text[_i].isLetterOrNumber() || _text[_i] == QLatin1Char('_')))
      ++_i;
    return _text.mid(start, _i - start).toLower();
  }

  // Only a reference is kept, so the tokenizer must not outlive the text; IPParseScript keeps both
  // in one scope.
  const QString& _text;
  qsizetype _i = 0;
  QString _error;
};

class Parser {
 public:
  explicit Parser(QList<Token> tokens) : _tokens(std::move(tokens)) {}

  std::optional<IPScriptStatement> script() {
    if (!_expectWords({"tell", "application"})) return std::nullopt;
    const std::optional<QString> application = _string();
    if (!application) return std::nullopt;
    // The application name is compared without regard to case, unlike words, which are lower-cased
    // by the tokenizer.
    if (application->compare(QLatin1String("iPhoto"), Qt::CaseInsensitive) != 0) {
      return _fail(QStringLiteral("Can't get application \"%1\".").arg(*application));
    }
    if (!_expectWords({"to"})) return std::nullopt;
    std::optional<IPScriptStatement> result = _statement();
    // When the statement itself failed, its error is already set and kept. Otherwise anything
    // after the statement, such as a second statement, is an error.
    if (result && _peek().kind != Token::Kind::End) return _fail(_expected("end of script"));
    return result;
  }

  QString error() const { return _error; }

 private:
  std::optional<IPScriptStatement> _statement() {
    IPScriptStatement statement;
    // A string, a parenthesis or End in the verb position gives an empty verb, which leads to the
    // not-understood message.
    const QString verb = _peek().kind == Token::Kind::Word ? _peek().text : QString();
    if (verb == QLatin1String("count")) {
      statement.verb = IPScriptStatement::Verb::Count;
    } else if (verb == QLatin1String("assign") || verb == QLatin1String("remove")) {
      statement.verb = verb == QLatin1String("assign") ? IPScriptStatement::Verb::AssignKeyword
                                                       : IPScriptStatement::Verb::RemoveKeyword;
    } else if (verb == QLatin1String("reload")) {
      statement.verb = IPScriptStatement::Verb::Reload;
    } else {
      return _fail(QStringLiteral("iPhoto doesn't understand the \"%1\" message.")
                       .arg(_describe(_peek())));
    }
    // Consumes the verb word, which _peek only looked at.
    ++_position;
    if (statement.verb == IPScriptStatement::Verb::AssignKeyword ||
        statement.verb == IPScriptStatement::Verb::RemoveKeyword) {
      if (!_expectWords({"keyword"})) return std::nullopt;
      const std::optional<QString> keyword = _string();
      if (!keyword) return std::nullopt;
      statement.keyword = *keyword;
      const bool assign = statement.verb == IPScriptStatement::Verb::AssignKeyword;
      // assign pairs with to and remove with from, so assign keyword "K" from photos fails here.
      if (!_expectWords({assign ? "to" : "from"})) return std::nullopt;
    }
    const std::optional<IPPhotoQuery> photos = _photoSet();
    if (!photos) return std::nullopt;
    statement.photos = *photos;
    return statement;
  }

  std::optional<IPPhotoQuery> _photoSet() {
    // Parentheses nest to any depth through recursion; ((photos)) gives the same query as photos.
    if (_peek().kind == Token::Kind::Open) {
      ++_position;
      std::optional<IPPhotoQuery> inner = _photoSet();
      if (!inner) return std::nullopt;
      if (_peek().kind != Token::Kind::Close) return _fail(_expected("\")\""));
      ++_position;
      return inner;
    }
    IPPhotoQuery set;
    if (!_expectWords({"photos"})) return std::nullopt;
    // Without of, the source stays AllPhotos; with it, _source must read one of its three forms.
    if (_acceptWord("of") && !_source(&set)) return std::nullopt;
    if (_acceptWord("whose")) {
      if (!_expectWords({"name", "of", "keywords", "contains"})) return std::nullopt;
      const std::optional<QString> keyword = _string();
      if (!keyword) return std::nullopt;
      set.withKeyword = *keyword;
    }
    return set;
  }

  bool _source(IPPhotoQuery* set) {
    if (_acceptWord("selection")) {
      set->source = IPPhotoQuery::Source::Selection;
      return true;
    }
    if (_acceptWord("trash")) {
      // The source is set before album is checked, but a failed check still fails the whole parse.
      set->source = IPPhotoQuery::Source::TrashAlbum;
      return _expectWords({"album"});
    }
    if (_acceptWord("album")) {
      const std::optional<QString> name = _string();
      if (!name) return false;
      set->source = IPPhotoQuery::Source::NamedAlbum;
      set->albumName = *name;
      return true;
    }
    _fail(_expected("\"selection\", \"trash album\" or \"album\""));
    return false;
  }

  const Token& _peek() const { return _tokens[_position]; }

  bool _acceptWord(const char* word) {
    // Compares against the lower-cased token text, so the words passed in must be lower case.
    if (_peek().kind != Token::Kind::Word || _peek().text != QLatin1String(word)) return false;
    ++_position;
    return true;
  }

  // Stops at the first mismatch so the message names that word. The words before it stay consumed,
  // which is harmless because any failure ends the parse.
  bool _expectWords(std::initializer_list<const char*> words) {
    for (const char* word : words) {
      if (!_acceptWord(word)) {
        _fail(_expected(QStringLiteral("\"%1\"").arg(QLatin1String(word))));
        return false;
      }
    }
    return true;
  }

  std::optional<QString> _string() {
    if (_peek().kind != Token::Kind::String) return _fail(_expected("a quoted text"));
    return _tokens[_position++].text;
  }

  static QString _describe(const Token& token) {
    switch (token.kind) {
      case Token::Kind::End: return QStringLiteral("end of script");
      case Token::Kind::String: return QStringLiteral("\"%1\"").arg(token.text);
      // Covers Word, Open and Close, whose text is the word or the parenthesis itself.
      default: return token.text;
    }
  }

  QString _expected(const QString& what) const {
    return QStringLiteral("Expected %1 but found %2.").arg(what, _describe(_peek()));
  }

  // Keeps only the first message, so a later _fail on the way back up cannot replace the more
  // precise one. Returning nullopt_t lets any optional-returning method write return _fail(...).
  std::nullopt_t _fail(const QString& message) {
    if (_error.isEmpty()) _error = message;
    return std::nullopt;
  }

  QList<Token> _tokens;
  qsizetype _position = 0;
  QString _error;
};

}  // namespace

std::variant<IPScriptStatement, IPScriptSyntaxError> IPParseScript(const QString& text) {
  Tokenizer tokenizer(text);
  std::optional<QList<Token>> tokens = tokenizer.tokens();
  if (!tokens) return IPScriptSyntaxError{tokenizer.error()};
  Parser parser(std::move(*tokens));
  std::optional<IPScriptStatement> statement = parser.script();
  if (!statement) return IPScriptSyntaxError{parser.error()};
  return *statement;
}
