#pragma once
// The program's settings file: a plain INI file of our own making.
//
// File form:
//   [Section]
//   Key=value
// Section and key names compare without regard to the case of ASCII letters;
// a name keeps the spelling it had when it was first read or written. Values
// are text, stored as they are (no quoting, no escapes). Blanks around the
// "=" and at the ends of a line are not part of the key or the value, as in
// every INI file; a value therefore cannot begin or end with a blank.
//
// Reading accepts LF and CRLF line ends, a UTF-8 byte-order mark, blank lines
// and comment lines beginning with ";" or "#". Lines the class does not
// understand (comments, junk, keys before the first section) are kept and
// written back unchanged, as are sections and keys the program does not know,
// in their order: a settings file shared with other versions or edited by
// hand loses nothing when we write to it.
//
// Every change reaches the disk at once, atomically: the whole file is
// written to a temporary file in the same folder, flushed to the disk and
// renamed over the old one. When that fails, EInOutError naming the file is
// raised, the old file stays as it was and so does the object, which always
// holds what the disk holds.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

class IniFile {
public:
    // Reads the file when it exists; a missing file is an empty one (every
    // read gives its default) and is created by the first write. An existing
    // file that cannot be read raises EInOutError: starting empty would make
    // the next write replace the user's settings.
    explicit IniFile(std::string fileName);

    const std::string& FileName() const { return fileName_; }

    std::string ReadString(std::string_view section, std::string_view key, std::string_view defaultValue) const;
    // Names must be non-empty and hold no line break; a section name no "]",
    // a key no "=" and no leading "[", ";" or "#" (the file could not hold
    // them); a value no line break. Breaking these rules raises EInOutError.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void EraseSection(std::string_view section);

    // Several changes written as one: while a Batch lives, WriteString and
    // EraseSection change only the object (reads see the changes), and
    // Commit writes the file once, atomically, with all of them. A batch
    // that ends without Commit -- a write that failed, an exception on the
    // way -- takes its changes back, so the object again holds what the
    // disk holds. A settings object saving a dozen keys costs one write.
    class Batch {
    public:
        explicit Batch(IniFile& ini);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
        // Raises EInOutError as a single write does; the changes are then
        // taken back.
        void Commit();

    private:
        IniFile& ini_;
        bool open_ = true;
    };

    // The keys of a section in file order (empty for a missing section).
    std::vector<std::string> ReadSection(std::string_view section) const;
    bool SectionExists(std::string_view section) const;
    bool ValueExists(std::string_view section, std::string_view key) const;

private:
    struct Line {
        bool isKey = false;
        std::string key;   // isKey: the key as spelt in the file
        std::string value; // isKey: the value, trimmed
        std::string raw;   // !isKey: the line as read
    };
    struct Section {
        std::string name;
        std::vector<Line> lines;
    };
    struct Contents {
        std::vector<std::string> preamble; // lines before the first section
        std::vector<Section> sections;
    };

    static Contents Parse(const std::string& fileName);
    static const Section* Find(const Contents& c, std::string_view section);
    static Section* Find(Contents& c, std::string_view section);
    static const Line* FindKey(const Section& s, std::string_view key);
    static std::string Text(const Contents& c);
    // Writes `next` to the disk, then makes it the object's contents; within
    // a batch it only becomes the contents.
    void Commit(Contents next);

    std::string fileName_;
    Contents contents_;
    // The contents on the disk while a batch is open.
    std::optional<Contents> committed_;
};

} // namespace korvane
