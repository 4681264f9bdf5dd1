/*
 * Keeps an INI file in memory as a preamble and a list of sections, each a list of key lines and
 * raw lines, and writes it back from that list. Reads look only at the memory. A change is made on
 * a copy of the contents, which Commit writes out in full and adopts only once the write has
 * succeeded. While a batch is open, committed_ holds the contents of the disk and Commit merely
 * adopts the copy; the batch later writes everything at once or puts the old contents back.
 */
#include "io/inifile.h"

#include "io/safefile.h"
#include "io/textinput.h"
#include "io/textreader.h"
#include "model/ezel_exception.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>


namespace korvane {

namespace fs = std::filesystem;

namespace {

// Only ASCII letters are folded, by hand and independent of the locale; other bytes, such as those
// of UTF-8 letters, must match exactly.
bool SameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z')
            x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z')
            y = static_cast<char>(y - 'a' + 'A');
        if (x != y)
            return false;
    }
    return true;
}

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

} // namespace

// Parse reads the member fileName_, since the parameter has been moved from by then. This relies
// on fileName_ being declared before contents_.
IniFile::IniFile(std::string fileName) : fileName_(std::move(fileName)), contents_(Parse(fileName_)) {}

IniFile::Contents IniFile::Parse(const std::string& fileName)
{
    Contents c;
    std::error_code ec;
    fs::file_status status = fs::status(fileName, ec);
    // Tested before ec, because ec may be set for a missing file too, and a missing file is no
    // error here.
    if (status.type() == fs::file_type::not_found)
        return c;
    // A directory is refused explicitly, as opening one as a stream can succeed on some systems.
    if (ec || fs::is_directory(status))
        throw EInOutError("Cannot read file " + fileName + ": " +
                          (ec ? ec.message() : std::generic_category().message(EISDIR)));
    std::ifstream in(fileName, std::ios::binary);
    if (!in)
        throw EInOutError("Cannot read file " + fileName + ": " + std::generic_category().message(errno));

    TextReader reader(in, fileName);
    Section* current = nullptr;
    std::string raw;
    while (reader.ReadLine(raw)) {
        std::string t = Trim(raw);
        if (!t.empty() && t[0] == '[') {
            // For "[View]" the bracket is found at 5, so 4 characters are taken. Without a closing
            // bracket the length exceeds the text and substr stops at its end, so "[View" also
            // gives "View".
            std::string name = Trim(std::string_view(t).substr(1, t.find(']') - 1));
            // A section that appears twice is one section: its keys are
            // gathered under the first appearance.
            current = Find(c, name);
            if (!current) {
                // Adding a section may move the others in memory, so current is set again right
                // after it.
                c.sections.push_back(Section{name, {}});
                current = &c.sections.back();
            }
            continue;
        }
        if (!current) {
            c.preamble.push_back(raw);
            continue;
        }
        Line line;
        // The first "=" divides the line: "a=b=c" is key "a" with value "b=c". A line with nothing
        // before the "=" is kept raw.
        std::size_t eq = t.find('=');
        if (!t.empty() && t[0] != ';' && t[0] != '#' && eq != std::string::npos) {
            line.key = Trim(std::string_view(t).substr(0, eq));
            line.value = Trim(std::string_view(t).substr(eq + 1));
            line.isKey = !line.key.empty();
        }
        if (!line.isKey)
            line.raw = raw;
        current->lines.push_back(std::move(line));
    }
    return c;
}

const IniFile::Section* IniFile::Find(const Contents& c, std::string_view section)
{
    for (const Section& s : c.sections)
        if (SameName(s.name, section))
            return &s;
    return nullptr;
}

IniFile::Section* IniFile::Find(Contents& c, std::string_view section)
{
    return const_cast<Section*>(Find(static_cast<const Contents&>(c), section));
}

// When a key appears twice the first one counts, for reading and for writing alike; the later ones
// stay in the file.
const IniFile::Line* IniFile::FindKey(const Section& s, std::string_view key)
{
    for (const Line& l : s.lines)
        if (l.isKey && SameName(l.key, key))
            return &l;
    return nullptr;
}

// Key lines are put together from their trimmed parts, so "Key = 5" comes back as "Key=5". The
// preamble must come first, or its lines would fall into a section at the next reading.
std::string IniFile::Text(const Contents& c)
{
    std::string text;
    for (const std::string& raw : c.preamble)
        text += raw + "\n";
    for (const Section& s : c.sections) {
        text += "[" + s.name + "]\n";
        for (const Line& l : s.lines)
            text += l.isKey ? l.key + "=" + l.value + "\n" : l.raw + "\n";
    }
    return text;
}

void IniFile::Commit(Contents next)
{
    if (committed_) {
        contents_ = std::move(next);
        return;
    }
    // The file holds either its old contents or the new ones in full.
    SafeFile file(fileName_);
    file.Write(Text(next));
    file.Commit();
    // Reached only when the write succeeded; an exception above leaves the object with the old
    // contents.
    contents_ = std::move(next);
}

IniFile::Batch::Batch(IniFile& ini) : ini_(ini)
{
    // A set committed_ is the sign of an open batch. A second one would overwrite the saved
    // contents of the disk, so it is refused.
    if (ini_.committed_)
        throw EInOutError("Settings file " + ini_.fileName_ + " has a batch of changes open already");
    ini_.committed_ = ini_.contents_;
}

IniFile::Batch::~Batch()
{
    if (open_) {
        ini_.contents_ = std::move(*ini_.committed_);
        ini_.committed_.reset();
    }
}

void IniFile::Batch::Commit()
{
    // The disk contents are restored and committed_ is emptied before the write, so that
    // IniFile::Commit takes its writing branch and a failure finds the object already rolled back.
    // Clearing open_ first keeps the destructor from using the emptied committed_. A batch can
    // therefore be committed only once.
    Contents next = std::move(ini_.contents_);
    ini_.contents_ = std::move(*ini_.committed_);
    ini_.committed_.reset();
    open_ = false;
    ini_.Commit(std::move(next));
}

std::string IniFile::ReadString(std::string_view section, std::string_view key, std::string_view defaultValue) const
{
    // A key with an empty value returns the empty text; the default is for a missing section or
    // key.
    if (const Section* s = Find(contents_, section))
        if (const Line* l = FindKey(*s, key))
            return l->value;
    return std::string(defaultValue);
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value)
{
    std::string sectionName = Trim(section), keyName = Trim(key);
    // Line breaks are looked for in the untrimmed arguments, so one at either end is refused too.
    if (sectionName.empty() || keyName.empty() || HasLineBreak(section) || HasLineBreak(key) ||
        HasLineBreak(value) || sectionName.find(']') != std::string::npos ||
        keyName.find('=') != std::string::npos || keyName[0] == '[' || keyName[0] == ';' || keyName[0] == '#')
        throw EInOutError("Cannot store [" + std::string(section) + "] " + std::string(key) + " in file " + fileName_);

    Contents next = contents_;
    Section* s = Find(next, sectionName);
    if (!s) {
        next.sections.push_back(Section{sectionName, {}});
        s = &next.sections.back();
    }
    Line* line = const_cast<Line*>(FindKey(*s, keyName));
    if (line) {
        // Only the value changes; the key keeps its spelling and its place.
        line->value = Trim(value);
    } else {
        // A new key goes after the section's last non-blank line, so that
        // the blank lines that set sections apart stay at its end.
        auto pos = s->lines.end();
        // For the lines "A=1", "", "" pos moves back from 3 to 1, and the new key lands right
        // below "A=1".
        while (pos != s->lines.begin() && !std::prev(pos)->isKey && Trim(std::prev(pos)->raw).empty())
            --pos;
        s->lines.insert(pos, Line{true, keyName, Trim(value), {}});
    }
    Commit(std::move(next));
}

void IniFile::EraseSection(std::string_view section)
{
    // Erasing a section that is not there writes nothing to the disk.
    if (!Find(contents_, section))
        return;
    Contents next = contents_;
    std::erase_if(next.sections, [section](const Section& s) { return SameName(s.name, section); });
    Commit(std::move(next));
}

std::vector<std::string> IniFile::ReadSection(std::string_view section) const
{
    std::vector<std::string> keys;
    if (const Section* s = Find(contents_, section))
        for (const Line& l : s->lines)
            if (l.isKey)
                keys.push_back(l.key);
    return keys;
}

bool IniFile::SectionExists(std::string_view section) const { return Find(contents_, section) != nullptr; }

// Tells a key stored with an empty value from a missing one, which ReadString with an empty
// default cannot.
bool IniFile::ValueExists(std::string_view section, std::string_view key) const
{
    const Section* s = Find(contents_, section);
    return s && FindKey(*s, key);
}

} // namespace korvane
