/*
 * Turns the bytes of a Rich Text file into the contents of a QTextDocument in one forward pass.
 * ReadRtf checks the signature and starts an RtfReader, whose parse loop hands braces to the group
 * methods, backslashes to controlSequence and other bytes to textByte. Formatting lives on a stack
 * of GroupState copies, so closing a group brings back what held before it, while fonts, colours,
 * the current picture and the open fields are shared by all groups. Text gathers in pending_ and
 * takes its format from the top group when it is inserted, so flushText has to run before that
 * format changes or the group closes.
 */
#include "report/rtfreader.h"

#include "model/ezel_exception.h"
#include "report/cp1252.h"
#include "report/textimages.h"

#include <QImage>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <limits>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace korvane {

namespace {

// Deeper groups than this are skipped whole: no real document nests so far,
// and a stack per brace would let a hostile file eat memory.
constexpr std::size_t kMaxDepth = 256;
constexpr int kMaxWordLength = 32;
// Low enough that the value still fits an int when negated, and that one more digit (at worst
// 10,000,000,009) fits the long long in which controlSequence gathers it.
constexpr int kParamLimit = 1'000'000'000;
// Indents and spacing beyond 22 inches are treated as errors of the file.
constexpr int kTwipsLimit = 31680;
// A twip is 1/1440 inch, so at 96 pixels to the inch 15 twips make one pixel: an indent of 720
// twips becomes 48 pixels.
constexpr double kTwipsPerPixel = 15.0;

// Decides where the characters of a group go. A nested group inherits the value, except that
// inside a Picture it starts as Skip.
enum class Dest { Text, Skip, FontTable, ColorTable, Picture, FieldInst };

// Numbers are kept as the file gives them and looked up only in charFormat, so a font or colour
// number needs no check when it is read. The initial values are also the state that \plain returns
// to.
struct CharProps {
    int font = -1; // font table number; -1 = the document's default font
    int halfPoints = 24;
    bool bold = false, italic = false, underline = false, strike = false, hidden = false;
    int vshift = 0; // -1 subscript, +1 superscript
    int fg = 0, bg = 0; // colour table indices; 0 = automatic
};

struct ParaProps {
    Qt::Alignment align = Qt::AlignLeft;
    int li = 0, ri = 0, fi = 0, sb = 0, sa = 0; // twips
    std::vector<int> tabs;                      // tab stops, twips
};

// Each open group holds its own copy of the tab list, so an endless run of \tx words would
// otherwise grow every copy made after it.
constexpr std::size_t kMaxTabStops = 64;

// Everything that a closing brace must undo. openGroup copies the parent's state and clears the
// three flags, because they describe one group and not its children.
struct GroupState {
    Dest dest = Dest::Text;
    CharProps chr;
    ParaProps para;
    int uc = 1; // fallback characters that follow every \uN
    QString href;
    bool starred = false; // "\*" opened this group: unknown destinations are skipped
    // Set only on the group in which \pict or \field itself was read, so that endGroup finishes a
    // picture or drops a field once, and not again for each nested group.
    bool ownsPicture = false;
    bool ownsField = false;
};

struct Picture {
    enum Kind { None, Png, Jpeg, Other } kind = None;
    int picw = 0, pich = 0, goalw = 0, goalh = 0, scalex = 100, scaley = 100;
    QByteArray data;
    // First half of a byte whose second hex digit has not come yet; -1 when none is waiting.
    int highNibble = -1;
};

// Control words that this reader treats alike share one value, such as the many underline styles
// under Ul. A new value needs an entry in Words() and a case in controlWord.
enum class Word {
    // destinations
    FontTable, ColorTable, Pict, ShpPict, Field, FldInst, FldRslt, ListText, SkipDest,
    // document
    Deff, Uc, U, Bin,
    // character
    F, Fs, B, I, Ul, UlNone, Strike, Sub, Super, NoSupSub, Up, Dn, Cf, Cb, V, Plain,
    // paragraph
    Pard, Ql, Qc, Qr, Qj, Li, Ri, Fi, Sb, Sa, Tx,
    // structure and special characters
    Par, Line, Tab, Cell, Row, Emdash, Endash, Bullet, Lquote, Rquote, Ldblquote, Rdblquote, Emspace,
    Enspace, Zwj, Zwnj,
    // tables
    Red, Green, Blue,
    // pictures
    PngBlip, JpegBlip, OtherBlip, PicW, PicH, PicWGoal, PicHGoal, PicScaleX, PicScaleY,
};

// The keys are views of string literals, which live as long as the program, so nothing is copied.
// Lookup is case-sensitive, and a word missing here is ignored, or has its whole group skipped if
// \* came before it.
const std::unordered_map<std::string_view, Word>& Words()
{
    static const std::unordered_map<std::string_view, Word> words = {
        {"fonttbl", Word::FontTable}, {"colortbl", Word::ColorTable}, {"pict", Word::Pict},
        {"shppict", Word::ShpPict}, {"field", Word::Field}, {"fldinst", Word::FldInst},
        {"fldrslt", Word::FldRslt}, {"listtext", Word::ListText}, {"pntext", Word::ListText},
        // Destinations whose content is not document text.
        {"stylesheet", Word::SkipDest}, {"info", Word::SkipDest}, {"listtable", Word::SkipDest},
        {"listoverridetable", Word::SkipDest}, {"revtbl", Word::SkipDest}, {"rsidtbl", Word::SkipDest},
        {"filetbl", Word::SkipDest}, {"header", Word::SkipDest}, {"headerl", Word::SkipDest},
        {"headerr", Word::SkipDest}, {"headerf", Word::SkipDest}, {"footer", Word::SkipDest},
        {"footerl", Word::SkipDest}, {"footerr", Word::SkipDest}, {"footerf", Word::SkipDest},
        {"footnote", Word::SkipDest}, {"annotation", Word::SkipDest}, {"pn", Word::SkipDest},
        {"xe", Word::SkipDest}, {"tc", Word::SkipDest}, {"tcn", Word::SkipDest},
        {"template", Word::SkipDest}, {"nonshppict", Word::SkipDest}, {"object", Word::SkipDest},
        {"shp", Word::SkipDest}, {"shprslt", Word::SkipDest}, {"do", Word::SkipDest},
        {"private", Word::SkipDest}, {"author", Word::SkipDest}, {"operator", Word::SkipDest},
        {"title", Word::SkipDest}, {"subject", Word::SkipDest}, {"keywords", Word::SkipDest},
        {"comment", Word::SkipDest}, {"doccomm", Word::SkipDest}, {"company", Word::SkipDest},
        {"creatim", Word::SkipDest}, {"revtim", Word::SkipDest}, {"printim", Word::SkipDest},
        {"buptim", Word::SkipDest}, {"txe", Word::SkipDest}, {"background", Word::SkipDest},
        // document
        {"deff", Word::Deff}, {"uc", Word::Uc}, {"u", Word::U}, {"bin", Word::Bin},
        // character
        {"f", Word::F}, {"fs", Word::Fs}, {"b", Word::B}, {"i", Word::I}, {"ul", Word::Ul},
        {"uld", Word::Ul}, {"uldb", Word::Ul}, {"uldash", Word::Ul}, {"uldashd", Word::Ul},
        {"uldashdd", Word::Ul}, {"ulth", Word::Ul}, {"ulw", Word::Ul}, {"ulwave", Word::Ul},
        {"ulhwave", Word::Ul}, {"ululdbwave", Word::Ul}, {"ulthd", Word::Ul}, {"ulthdash", Word::Ul},
        {"ulldash", Word::Ul}, {"ulnone", Word::UlNone}, {"strike", Word::Strike},
        {"striked", Word::Strike}, {"sub", Word::Sub}, {"super", Word::Super},
        {"nosupersub", Word::NoSupSub}, {"up", Word::Up}, {"dn", Word::Dn}, {"cf", Word::Cf},
        {"cb", Word::Cb}, {"highlight", Word::Cb}, {"chcbpat", Word::Cb}, {"v", Word::V},
        {"plain", Word::Plain},
        // paragraph
        {"pard", Word::Pard}, {"ql", Word::Ql}, {"qc", Word::Qc}, {"qr", Word::Qr}, {"qj", Word::Qj},
        {"qd", Word::Qj}, {"li", Word::Li}, {"ri", Word::Ri}, {"fi", Word::Fi}, {"sb", Word::Sb},
        {"sa", Word::Sa}, {"tx", Word::Tx}, {"tb", Word::Tx},
        // structure and special characters
        {"par", Word::Par}, {"page", Word::Par}, {"sect", Word::Par}, {"line", Word::Line},
        {"softline", Word::Line}, {"tab", Word::Tab}, {"cell", Word::Cell}, {"nestcell", Word::Cell},
        {"row", Word::Row}, {"nestrow", Word::Row}, {"emdash", Word::Emdash}, {"endash", Word::Endash},
        {"bullet", Word::Bullet}, {"lquote", Word::Lquote}, {"rquote", Word::Rquote},
        {"ldblquote", Word::Ldblquote}, {"rdblquote", Word::Rdblquote}, {"emspace", Word::Emspace},
        {"enspace", Word::Enspace}, {"qmspace", Word::Enspace}, {"zwj", Word::Zwj}, {"zwnj", Word::Zwnj},
        // colour table
        {"red", Word::Red}, {"green", Word::Green}, {"blue", Word::Blue},
        // pictures
        {"pngblip", Word::PngBlip}, {"jpegblip", Word::JpegBlip}, {"wmetafile", Word::OtherBlip},
        {"emfblip", Word::OtherBlip}, {"macpict", Word::OtherBlip}, {"dibitmap", Word::OtherBlip},
        {"wbitmap", Word::OtherBlip}, {"pmmetafile", Word::OtherBlip}, {"picw", Word::PicW},
        {"pich", Word::PicH}, {"picwgoal", Word::PicWGoal}, {"pichgoal", Word::PicHGoal},
        {"picscalex", Word::PicScaleX}, {"picscaley", Word::PicScaleY},
    };
    return words;
}

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Returns -1 for anything but a hex digit; callers use this both to stop reading and to pass over
// line noise.
int HexValue(char c)
{
    if (IsDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

int ClampTwips(int v) { return std::clamp(v, -kTwipsLimit, kTwipsLimit); }

// The target of a HYPERLINK field instruction: HYPERLINK "url" [\l "bookmark"] [other switches].
QString HyperlinkTarget(const QString& instruction)
{
    // For example, HYPERLINK "a.htm" \l "part2" \o "tip" gives a.htm#part2: the first plain token
    // is the address, the one after \l the bookmark, and the one after \o is dropped. Any other
    // kind of field gives an empty string.
    const QString s = instruction.trimmed();
    if (!s.startsWith(QStringLiteral("HYPERLINK"), Qt::CaseInsensitive))
        return {};
    QString url, bookmark;
    // The length of the word HYPERLINK, which has just been matched.
    qsizetype i = 9;
    bool nextIsBookmark = false, skipNext = false;
    while (i < s.size()) {
        while (i < s.size() && s[i].isSpace())
            ++i;
        if (i >= s.size())
            break;
        QString token;
        // A quoted token may hold spaces and is never taken for a switch, even if it begins with a
        // backslash. A missing closing quote makes it run to the end of the instruction.
        if (s[i] == u'"') {
            ++i;
            while (i < s.size() && s[i] != u'"')
                token += s[i++];
            ++i;
        } else {
            while (i < s.size() && !s[i].isSpace())
                token += s[i++];
            if (token.startsWith(u'\\')) {
                nextIsBookmark = token == QStringLiteral("\\l");
                // switches that take an argument
                skipNext = token == QStringLiteral("\\o") || token == QStringLiteral("\\t");
                // Leaves the two flags set for the next token; falling through would reset them at
                // the foot of the loop.
                continue;
            }
        }
        if (nextIsBookmark)
            bookmark = token;
        else if (!skipNext && url.isEmpty())
            url = token;
        nextIsBookmark = skipNext = false;
    }
    // Backslashes in the address are doubled within the instruction itself, so C:\\docs becomes
    // C:\docs.
    url.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
    if (!bookmark.isEmpty())
        url += u'#' + bookmark;
    return url;
}

// Serves for one file: run() resets the document but not the reader's own fields. It keeps
// references to the data and the document, so both must outlive it.
class RtfReader {
public:
    RtfReader(const QByteArray& data, QTextDocument& doc) : data_(data), doc_(doc), cursor_(&doc)
    {
        // A base state below the file's outermost group. It is never popped, so top() always has
        // something to return.
        stack_.emplace_back();
    }

    void run()
    {
        // A file read is where the document starts, not an edit to undo (and
        // reading without an undo record is much faster).
        const bool undo = doc_.isUndoRedoEnabled();
        doc_.setUndoRedoEnabled(false);
        doc_.clear();
        cursor_ = QTextCursor(&doc_);
        parse();
        doc_.setUndoRedoEnabled(undo);
    }

private:
    void parse()
    {
        while (pos_ < data_.size() && !done_) {
            const char c = data_[pos_++];
            // While a too deep group is being passed over, the stack stays as it was and only
            // braces are counted; normal reading resumes after the brace that brings overflow_
            // back to 0.
            if (overflow_ > 0) {
                skipDeepContent(c);
                continue;
            }
            switch (c) {
            case '{': openGroup(); break;
            case '}': closeGroup(); break;
            case '\\': controlSequence(); break;
            case '\r':
            case '\n':
            case '\0': break;
            default: textByte(static_cast<unsigned char>(c)); break;
            }
        }
        finish();
    }

    // The reference goes stale as soon as openGroup or closeGroup changes the stack.
    GroupState& top() { return stack_.back(); }

    // ---- groups ---------------------------------------------------------

    void openGroup()
    {
        // Text read so far belongs to the parent and is inserted in its format before the child
        // can change anything.
        flushText();
        // Fallback characters never reach across a brace; without the reset a short fallback would
        // swallow the start of the next group's text.
        skipChars_ = 0;
        if (stack_.size() >= kMaxDepth) {
            // This group is the first level of the skipped part, so its own closing brace takes
            // the count back to 0.
            overflow_ = 1;
            return;
        }
        GroupState child = top();
        child.starred = false;
        child.ownsPicture = false;
        child.ownsField = false;
        // Groups nested in a picture hold properties, not image bytes; any letters a to f or
        // digits in them would otherwise end up in the hex data.
        if (child.dest == Dest::Picture)
            child.dest = Dest::Skip;
        stack_.push_back(std::move(child));
    }

    void closeGroup()
    {
        // Has to come before the pop, since charFormat reads the group that is about to vanish.
        flushText();
        skipChars_ = 0;
        // A closing brace with no open group is ignored.
        if (stack_.size() <= 1)
            return;
        endGroup(top());
        stack_.pop_back();
        // The document ends with its outermost group; anything after it is ignored.
        if (stack_.size() == 1)
            done_ = true;
    }

    void endGroup(const GroupState& g)
    {
        // Catches a font entry that ends with its group instead of a semicolon.
        if (g.dest == Dest::FontTable && fontNum_ >= 0 && !fontName_.trimmed().isEmpty())
            commitFont();
        if (g.ownsPicture)
            finishPicture();
        if (g.ownsField && !fields_.empty())
            fields_.pop_back();
    }

    void skipDeepContent(char c)
    {
        if (c == '{') {
            ++overflow_;
        } else if (c == '}') {
            --overflow_;
        } else if (c == '\\' && pos_ < data_.size()) {
            ++pos_; // an escaped brace must not count
        }
    }

    // ---- tokens -----------------------------------------------------------

    void controlSequence()
    {
        if (pos_ >= data_.size())
            return;
        const char c = data_[pos_];
        // A backslash before anything but a letter is a one-character symbol and takes neither a
        // number nor a closing space.
        if (!IsLetter(c)) {
            ++pos_;
            controlSymbol(c);
            return;
        }
        std::string word;
        while (pos_ < data_.size() && IsLetter(data_[pos_])) {
            // Stops growing at 33 characters, one past the limit, which is enough to mark the word
            // as too long while the rest of its letters are still consumed.
            if (static_cast<int>(word.size()) <= kMaxWordLength)
                word += data_[pos_];
            ++pos_;
        }
        bool hasParam = false;
        long long value = 0;
        bool negative = false;
        // A minus sign belongs to the word only if a digit follows. In \b-x it stays in the input
        // and is shown as text.
        if (pos_ + 1 < data_.size() && data_[pos_] == '-' && IsDigit(data_[pos_ + 1])) {
            negative = true;
            ++pos_;
        }
        while (pos_ < data_.size() && IsDigit(data_[pos_])) {
            hasParam = true;
            value = std::min<long long>(value * 10 + (data_[pos_] - '0'), kParamLimit);
            ++pos_;
        }
        // One space ends the word and is part of it; a second space is text.
        if (pos_ < data_.size() && data_[pos_] == ' ')
            ++pos_;
        const int param = static_cast<int>(negative ? -value : value);
        if (static_cast<int>(word.size()) > kMaxWordLength)
            word.clear(); // no such word: ignored
        controlWord(word, hasParam, param);
    }

    void controlSymbol(char c)
    {
        if (c == '*') {
            top().starred = true;
            return;
        }
        // Two hex digits name one byte: \'e9 gives 14 * 16 + 9 = 233. A single digit is taken
        // alone, and with none nothing is emitted. The byte goes through textByte, so it counts as
        // one fallback character like a plain one.
        if (c == '\'') {
            int v = 0, digits = 0;
            while (digits < 2 && pos_ < data_.size() && HexValue(data_[pos_]) >= 0) {
                v = v * 16 + HexValue(data_[pos_++]);
                ++digits;
            }
            if (digits > 0)
                textByte(static_cast<unsigned char>(v));
            return;
        }
        // An escaped symbol stands for one character of the fallback, whatever it would have
        // shown.
        if (skipChars_ > 0) {
            --skipChars_;
            return;
        }
        switch (c) {
        case '\\':
        case '{':
        case '}': emitChar(char16_t(c)); break;
        case '~': emitChar(0x00A0); break;
        case '_': emitChar(0x2011); break;
        // A backslash at the end of a line means the same as \par.
        case '\n':
        case '\r': paragraphEnd(); break;
        default: break; // \- optional hyphen, \: index entry, \| formula: nothing to show
        }
    }

    void textByte(unsigned char b)
    {
        if (skipChars_ > 0) {
            --skipChars_;
            return;
        }
        // A semicolon closes an entry in the font and colour tables, and in a picture the bytes
        // are hex digits. Everything else, skipped groups included, goes to emitChar, which drops
        // what has no place.
        switch (top().dest) {
        case Dest::Picture: pictureByte(b); break;
        case Dest::ColorTable:
            if (b == ';')
                commitColor();
            break;
        case Dest::FontTable:
            if (b == ';')
                commitFont();
            else
                fontName_ += QChar(Cp1252ToUnicode(b));
            break;
        default: emitChar(Cp1252ToUnicode(b)); break;
        }
    }

    // The one way for characters into pending_, a font name or a field instruction. Unlike
    // textByte it does not look at skipChars_, so its callers must have dealt with fallback
    // characters first.
    void emitChar(char16_t c)
    {
        GroupState& g = top();
        switch (g.dest) {
        case Dest::Text:
            // Control characters other than the tab have no place in text.
            if (g.chr.hidden || (c < 0x20 && c != u'\t'))
                return;
            // Tabs of finished cells are owed before this character, so they go in first.
            takePendingTabs();
            pending_ += QChar(c);
            contentSincePar_ = true;
            break;
        case Dest::FontTable: fontName_ += QChar(c); break;
        case Dest::FieldInst:
            // The innermost open field owns the text, so a nested field does not write into the
            // outer one's instruction.
            if (!fields_.empty())
                fields_.back() += QChar(c);
            break;
        default: break;
        }
    }

    // ---- control words ----------------------------------------------------

    void controlWord(const std::string& word, bool hasParam, int param)
    {
        const auto it = Words().find(word);
        const bool known = it != Words().end();
        // For an unknown word the value is a mere placeholder; the checks on `known` return before
        // the switch can act on it.
        const Word w = known ? it->second : Word::SkipDest;
        GroupState& g = top();

        // Comes before every other check, even in skipped groups: the raw bytes may contain braces
        // and backslashes, which would upset the group count if they were parsed.
        if (w == Word::Bin) {
            binary(hasParam ? param : 0);
            return;
        }
        if (g.starred) {
            // An ignorable destination: read only the ones this reader knows.
            g.starred = false;
            if (!known || (w != Word::ShpPict && w != Word::FldInst && w != Word::Pict)) {
                g.dest = Dest::Skip;
                return;
            }
        }
        // Nothing in a skipped group may change state. This also keeps a \pict inside one from
        // overwriting the picture being read.
        if (g.dest == Dest::Skip || !known)
            return;
        // A control word counts as one fallback character and is then not carried out.
        if (skipChars_ > 0) {
            --skipChars_;
            return;
        }
        if (w != Word::U)
            flushText();

        // For toggles, \b and \b1 switch on and \b0 switches off.
        const bool on = !hasParam || param != 0;
        CharProps& chr = g.chr;
        ParaProps& para = g.para;
        switch (w) {
        case Word::FontTable: g.dest = Dest::FontTable; fontNum_ = -1; fontName_.clear(); break;
        case Word::ColorTable: g.dest = Dest::ColorTable; resetColor(); break;
        case Word::Pict:
            g.dest = Dest::Picture;
            // One picture is read at a time, which holds because nested groups are skipped; a
            // fresh Picture drops the sizes and data of the last one.
            g.ownsPicture = true;
            picture_ = Picture{};
            break;
        case Word::ShpPict: break; // a wrapper around \pict: read on
        case Word::Field:
            fields_.emplace_back();
            g.ownsField = true;
            break;
        // Outside a \field there is no slot to collect the instruction in, so the group is
        // skipped.
        case Word::FldInst: g.dest = fields_.empty() ? Dest::Skip : Dest::FieldInst; break;
        // The instruction comes before the result, so the target is known by now. Setting it on
        // the group lets nested groups inherit the link and ends it at the closing brace.
        case Word::FldRslt:
            g.dest = Dest::Text;
            if (!fields_.empty()) {
                const QString target = HyperlinkTarget(fields_.back());
                if (!target.isEmpty())
                    g.href = target;
            }
            break;
        case Word::ListText: break; // the bullet or number of a list item, shown as text
        case Word::SkipDest: g.dest = Dest::Skip; break;

        case Word::Deff:
            if (hasParam)
                defaultFont_ = param;
            break;
        case Word::Uc: g.uc = std::clamp(hasParam ? param : 1, 0, 16); break;
        case Word::U: {
            const int unit = param < 0 ? param + 65536 : param;
            if (hasParam && unit >= 0 && unit <= 0xFFFF && unit != 0)
                emitChar(char16_t(unit));
            // Applies even if the value was unusable and nothing was emitted, since the fallback
            // is still in the file.
            skipChars_ = g.uc;
            break;
        }
        case Word::F:
            // In the font table \f opens an entry, so one still waiting is stored first; in text
            // it selects a font.
            if (g.dest == Dest::FontTable) {
                if (fontNum_ >= 0 && !fontName_.trimmed().isEmpty())
                    commitFont();
                fontNum_ = hasParam ? param : -1;
                fontName_.clear();
            } else if (hasParam) {
                chr.font = param;
            }
            break;
        case Word::Fs:
            if (hasParam && param > 0)
                chr.halfPoints = std::clamp(param, 2, 3276);
            break;
        case Word::B: chr.bold = on; break;
        case Word::I: chr.italic = on; break;
        case Word::Ul: chr.underline = on; break;
        case Word::UlNone: chr.underline = false; break;
        case Word::Strike: chr.strike = on; break;
        case Word::Sub: chr.vshift = on ? -1 : 0; break;
        case Word::Super: chr.vshift = on ? 1 : 0; break;
        case Word::NoSupSub: chr.vshift = 0; break;
        case Word::Up: chr.vshift = (!hasParam || param > 0) ? 1 : 0; break;
        case Word::Dn: chr.vshift = (!hasParam || param > 0) ? -1 : 0; break;
        case Word::Cf: chr.fg = hasParam ? param : 0; break;
        case Word::Cb: chr.bg = hasParam ? param : 0; break;
        case Word::V: chr.hidden = on; break;
        case Word::Plain: chr = CharProps{}; break;

        case Word::Pard: para = ParaProps{}; break;
        case Word::Ql: para.align = Qt::AlignLeft; break;
        case Word::Qc: para.align = Qt::AlignHCenter; break;
        case Word::Qr: para.align = Qt::AlignRight; break;
        case Word::Qj: para.align = Qt::AlignJustify; break;
        case Word::Li: para.li = ClampTwips(param); break;
        case Word::Ri: para.ri = ClampTwips(param); break;
        case Word::Fi: para.fi = ClampTwips(param); break;
        // The spacing before and after a paragraph may not be negative, while the indents may.
        case Word::Sb: para.sb = std::max(0, ClampTwips(param)); break;
        case Word::Sa: para.sa = std::max(0, ClampTwips(param)); break;
        case Word::Tx:
            if (para.tabs.size() < kMaxTabStops)
                para.tabs.push_back(std::max(0, ClampTwips(param)));
            break;

        case Word::Par: paragraphEnd(); break;
        case Word::Row:
            paragraphEnd();
            pendingTabs_ = 0;
            break;
        case Word::Cell:
            // A cell end only owes a tab, which is written when more content comes. So a\cell
            // b\cell\row becomes "a", tab, "b", with no tab left at the end of the row.
            if (g.dest == Dest::Text)
                ++pendingTabs_;
            break;
        // The Unicode line separator, which Qt shows as a line break inside the same paragraph.
        case Word::Line: emitChar(0x2028); break;
        case Word::Tab: emitChar(u'\t'); break;
        case Word::Emdash: emitChar(0x2014); break;
        case Word::Endash: emitChar(0x2013); break;
        case Word::Bullet: emitChar(0x2022); break;
        case Word::Lquote: emitChar(0x2018); break;
        case Word::Rquote: emitChar(0x2019); break;
        case Word::Ldblquote: emitChar(0x201C); break;
        case Word::Rdblquote: emitChar(0x201D); break;
        case Word::Emspace: emitChar(0x2003); break;
        case Word::Enspace: emitChar(0x2002); break;
        case Word::Zwj: emitChar(0x200D); break;
        case Word::Zwnj: emitChar(0x200C); break;

        // Parts of a colour are kept unchecked here; commitColor limits them to 0 to 255.
        case Word::Red: color_[0] = param; break;
        case Word::Green: color_[1] = param; break;
        case Word::Blue: color_[2] = param; break;

        case Word::PngBlip: picture_.kind = Picture::Png; break;
        case Word::JpegBlip: picture_.kind = Picture::Jpeg; break;
        case Word::OtherBlip: picture_.kind = Picture::Other; break;
        case Word::PicW: picture_.picw = param; break;
        case Word::PicH: picture_.pich = param; break;
        case Word::PicWGoal: picture_.goalw = param; break;
        case Word::PicHGoal: picture_.goalh = param; break;
        case Word::PicScaleX: picture_.scalex = param; break;
        case Word::PicScaleY: picture_.scaley = param; break;
        case Word::Bin: break;
        }
    }

    // \binN: N raw bytes follow (never more than the file holds).
    void binary(int count)
    {
        // A negative count becomes 0, and one beyond the end stops at the last byte, so pos_ never
        // passes the end of the data.
        const qsizetype n = std::clamp<qsizetype>(count, 0, data_.size() - pos_);
        // Outside a picture the bytes are just stepped over.
        if (top().dest == Dest::Picture && top().ownsPicture)
            picture_.data += data_.mid(pos_, n);
        pos_ += n;
    }

    // ---- text -------------------------------------------------------------

    void takePendingTabs()
    {
        if (pendingTabs_ > 0) {
            pending_ += QString(pendingTabs_, u'\t');
            pendingTabs_ = 0;
        }
    }

    QTextCharFormat charFormat(const GroupState& g) const
    {
        QTextCharFormat f;
        const CharProps& c = g.chr;
        // Looked up at insertion, so \deff may come before the font table. A number without an
        // entry sets no family and leaves the document's own font.
        const auto font = fonts_.find(c.font >= 0 ? c.font : defaultFont_);
        if (font != fonts_.end())
            f.setFontFamilies(QStringList{font->second});
        f.setFontPointSize(c.halfPoints / 2.0);
        f.setFontWeight(c.bold ? QFont::Bold : QFont::Normal);
        f.setFontItalic(c.italic);
        f.setFontUnderline(c.underline);
        f.setFontStrikeOut(c.strike);
        if (c.vshift < 0)
            f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
        else if (c.vshift > 0)
            f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
        // Index 0, a number beyond the table and an automatic entry, stored as an invalid QColor,
        // all leave the colour unset, so the text follows the view's own colour.
        if (c.fg > 0 && c.fg < static_cast<int>(colors_.size()) && colors_[c.fg].isValid())
            f.setForeground(colors_[c.fg]);
        if (c.bg > 0 && c.bg < static_cast<int>(colors_.size()) && colors_[c.bg].isValid())
            f.setBackground(colors_[c.bg]);
        if (!g.href.isEmpty()) {
            f.setAnchor(true);
            f.setAnchorHref(g.href);
        }
        return f;
    }

    // Converts twips to pixels. With li 720 and fi -360 and no tab stops, the margin is 48, the
    // first line starts 24 to its left and one stop is added at 48.
    static QTextBlockFormat blockFormat(const ParaProps& p)
    {
        QTextBlockFormat f;
        f.setAlignment(p.align);
        f.setLeftMargin(p.li / kTwipsPerPixel);
        f.setRightMargin(p.ri / kTwipsPerPixel);
        f.setTextIndent(p.fi / kTwipsPerPixel);
        f.setTopMargin(p.sb / kTwipsPerPixel);
        f.setBottomMargin(p.sa / kTwipsPerPixel);
        std::vector<int> tabs = p.tabs;
        // A hanging indent is a tab stop of its own (list items: "1.<tab>text").
        if (tabs.empty() && p.fi < 0 && p.li > 0)
            tabs.push_back(p.li);
        QList<QTextOption::Tab> stops;
        for (int t : tabs)
            stops.append(QTextOption::Tab(t / kTwipsPerPixel, QTextOption::LeftTab));
        f.setTabPositions(stops);
        return f;
    }

    void flushText()
    {
        if (pending_.isEmpty())
            return;
        // Uses the group on top now, so it must be called before any change to that group, not
        // after.
        cursor_.insertText(pending_, charFormat(top()));
        pending_.clear();
    }

    void paragraphEnd()
    {
        flushText();
        if (top().dest != Dest::Text)
            return;
        // Paragraph properties may come anywhere before \par, so they are applied only when it
        // ends. The new block starts with a copy of them, which is replaced when that paragraph
        // ends in turn.
        cursor_.setBlockFormat(blockFormat(top().para));
        // An empty paragraph has no text to carry the font size, so the block itself gets the
        // character format.
        cursor_.setBlockCharFormat(charFormat(top()));
        cursor_.insertBlock();
        ++paragraphs_;
        contentSincePar_ = false;
        pendingTabs_ = 0;
    }

    void finish()
    {
        // Runs before the groups are unwound, while the format of the innermost open group is
        // still on top.
        flushText();
        // A file cut short inside a picture still shows the picture if it decodes.
        while (stack_.size() > 1) {
            endGroup(top());
            stack_.pop_back();
        }
        if (paragraphs_ > 0 && !contentSincePar_) {
            // Every paragraph of a word processor's file ends with \par; the
            // last one opens no paragraph of its own.
            cursor_.movePosition(QTextCursor::End);
            cursor_.deletePreviousChar();
        } else {
            cursor_.setBlockFormat(blockFormat(top().para));
        }
    }

    // ---- tables -----------------------------------------------------------

    void commitFont()
    {
        QString name = fontName_.trimmed();
        if (name.endsWith(u';'))
            name.chop(1);
        if (fontNum_ >= 0 && !name.isEmpty())
            fonts_[fontNum_] = name;
        fontNum_ = -1;
        fontName_.clear();
    }

    // -1 means that the part was not given, which commitColor must tell apart from a real 0.
    void resetColor() { color_[0] = color_[1] = color_[2] = -1; }

    void commitColor()
    {
        // An entry with no parts, such as the usual lone semicolon at the start of the table, is
        // stored too: colours are found by position, so leaving it out would shift all later ones.
        // If only some parts are given, the others become 0.
        if (color_[0] < 0 && color_[1] < 0 && color_[2] < 0) {
            colors_.emplace_back(); // automatic
        } else {
            auto c = [](int v) { return std::clamp(v, 0, 255); };
            colors_.emplace_back(c(color_[0]), c(color_[1]), c(color_[2]));
        }
        resetColor();
    }

    // ---- pictures ---------------------------------------------------------

    void pictureByte(unsigned char b)
    {
        // Anything but a hex digit, such as a space, is passed over without losing a waiting first
        // digit.
        const int v = HexValue(static_cast<char>(b));
        if (v < 0)
            return;
        if (picture_.highNibble < 0) {
            picture_.highNibble = v;
        } else {
            picture_.data += static_cast<char>(picture_.highNibble * 16 + v);
            picture_.highNibble = -1;
        }
    }

    void finishPicture()
    {
        // Moves the data out and resets picture_ at once, so that every early return below leaves
        // no old picture behind.
        Picture p = std::move(picture_);
        picture_ = Picture{};
        // Metafiles and the other bitmap kinds, or a picture with no kind given, show nothing.
        if (p.kind != Picture::Png && p.kind != Picture::Jpeg)
            return;
        QImage image;
        if (!image.loadFromData(p.data, p.kind == Picture::Png ? "PNG" : "JPEG") || image.isNull())
            return;
        // The wanted size in twips comes first, then the stated pixel size, then that of the
        // decoded image. A goal of 1440 at scale 50 gives 96 and then 48 pixels. A scale of 0 or
        // less is ignored, and the limits keep a broken file from asking for an absurd size.
        auto size = [](int goal, int pixels, int natural, int scale) {
            double s = goal > 0 ? goal / kTwipsPerPixel : (pixels > 0 ? pixels : natural);
            if (scale > 0)
                s = s * scale / 100.0;
            return std::clamp(s, 1.0, 20000.0);
        };
        QTextImageFormat f;
        f.setName(AddDocumentImage(doc_, image));
        f.setWidth(size(p.goalw, p.picw, image.width(), p.scalex));
        f.setHeight(size(p.goalh, p.pich, image.height(), p.scaley));
        // Owed cell tabs go into pending_ and are inserted with it, so they stand before the
        // image. The other order would leave them after it.
        takePendingTabs();
        flushText();
        cursor_.insertImage(f);
        // A picture counts as content, so finish() does not take its paragraph for an empty last
        // one.
        contentSincePar_ = true;
    }

    const QByteArray& data_;
    QTextDocument& doc_;
    QTextCursor cursor_;
    // Index of the next unread byte; every reading method moves it forward only.
    qsizetype pos_ = 0;
    bool done_ = false;
    int overflow_ = 0;
    std::vector<GroupState> stack_;
    int skipChars_ = 0; // fallback characters still to drop after a \uN
    QString pending_;   // text read but not yet inserted
    int pendingTabs_ = 0; // cell ends waiting for the next cell's text
    int paragraphs_ = 0;
    bool contentSincePar_ = false;

    std::unordered_map<int, QString> fonts_;
    int defaultFont_ = 0;
    int fontNum_ = -1;
    QString fontName_;
    // In file order, because \cf and \cb refer to entries by position.
    std::vector<QColor> colors_;
    int color_[3] = {-1, -1, -1};
    Picture picture_;
    // Works as a stack: \field adds an entry and the end of its group removes it, so the last one
    // is the innermost field.
    std::vector<QString> fields_; // instructions of the open fields
};

} // namespace

bool LooksLikeRtf(const QByteArray& data)
{
    // Allows a UTF-8 byte order mark and white space before the signature. Data that ends too soon
    // yields a shorter piece and simply does not match.
    qsizetype i = 0;
    if (data.startsWith("\xEF\xBB\xBF"))
        i = 3;
    while (i < data.size() && (data[i] == ' ' || data[i] == '\t' || data[i] == '\r' || data[i] == '\n'))
        ++i;
    return data.mid(i, 5) == "{\\rtf";
}

void ReadRtf(const QByteArray& data, QTextDocument& doc)
{
    // Checked before the reader is made, so a file that is refused leaves the document as it was.
    if (!LooksLikeRtf(data))
        throw EInOutError("The file is not in Rich Text Format");
    RtfReader(data, doc).run();
}

} // namespace korvane
