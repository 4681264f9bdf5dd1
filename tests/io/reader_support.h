#pragma once
// Helpers of the reader and writer tests: a line reader over a text, and
// small independent parsers of the written Matlab and separated-values forms.

#include "io/textreader.h"

#include <sstream>
#include <string>
#include <vector>

namespace korvane::test {

// A TextReader over a text held by the object itself.
class TextSource {
public:
    explicit TextSource(std::string text, std::string name = "test") : in_(std::move(text)), reader_(in_, name) {}
    TextReader& reader() { return reader_; }
    operator TextReader&() { return reader_; }

private:
    std::istringstream in_;
    TextReader reader_;
};

inline std::vector<std::string> SplitText(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

// A number as written by the writers: blanks around it, `decimal` as the
// decimal mark, an exponent with three or more digits. Written without the
// program's own parser, so that the writers are checked independently.
inline double ParseWritten(std::string text, char decimal)
{
    std::size_t b = text.find_first_not_of(' '), e = text.find_last_not_of(' ');
    text = b == std::string::npos ? std::string() : text.substr(b, e - b + 1);
    for (char& c : text)
        if (c == decimal)
            c = '.';
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    double v = 0.0;
    in >> v;
    if (in.fail() || !in.eof())
        throw std::runtime_error("not a written number: '" + text + "'");
    return v;
}

// The rows of a Matlab assignment "<name>[" rows "];": rows separated by line
// ends, values by `valueSeparator`. `prefix` is the expected text before the
// first value.
inline std::vector<std::vector<double>> ParseMatlab(const std::string& text, const std::string& prefix,
                                                    char valueSeparator, char decimal)
{
    if (text.compare(0, prefix.size(), prefix) != 0)
        throw std::runtime_error("Matlab text does not start with " + prefix);
    std::size_t close = text.rfind("];");
    if (close == std::string::npos || text.substr(close) != "];\n")
        throw std::runtime_error("Matlab text does not end with ];");
    std::string body = text.substr(prefix.size(), close - prefix.size());
    std::vector<std::vector<double>> rows;
    for (const std::string& line : SplitText(body, '\n')) {
        if (line.find_first_not_of(' ') == std::string::npos)
            continue;
        std::vector<double> row;
        for (const std::string& v : SplitText(line, valueSeparator))
            row.push_back(ParseWritten(v, decimal));
        rows.push_back(row);
    }
    return rows;
}

// The rows of a separated-values text after its first (title) line, up to
// the closing empty line.
inline std::vector<std::vector<double>> ParseSeparated(const std::string& text, char separator, char decimal,
                                                       bool leadingSeparator)
{
    std::vector<std::string> lines = SplitText(text, '\n');
    if (lines.size() < 3 || lines.back() != "" || lines[lines.size() - 2] != "")
        throw std::runtime_error("separated text does not end with an empty line");
    std::vector<std::vector<double>> rows;
    for (std::size_t k = 1; k + 2 < lines.size(); ++k) {
        std::string line = lines[k];
        if (leadingSeparator) {
            if (line.empty() || line[0] != separator)
                throw std::runtime_error("row does not begin with the separator");
            line.erase(0, 1);
        }
        std::vector<double> row;
        for (const std::string& v : SplitText(line, separator))
            row.push_back(ParseWritten(v, decimal));
        rows.push_back(row);
    }
    return rows;
}

} // namespace korvane::test
