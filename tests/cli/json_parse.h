/*
 * Turns a JSON text into a tree of Json values that tests walk with chained lookups. JsonParser
 * goes through the text once by recursive descent: Value looks at the next character, calls itself
 * for nested values and String for keys and texts, and all of them move the same position forward.
 * Malformed text and lookups of absent keys or elements throw, which fails the test.
 */
#pragma once
// A minimal JSON reader for checking what korvane-cli writes.

#include <cctype>
#include <cstdlib>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace korvane::test {

struct Json {
    // Decides which of the fields below is meaningful; the others keep their defaults.
    enum class Type { Null, Bool, Number, String, Array, Object } type = Type::Null;
    bool boolean = false;
    double number = 0;
    std::string text;
    std::vector<Json> items;
    std::map<std::string, Json> members;

    const Json& operator[](const std::string& key) const
    {
        // Uses find because the map's own operator[] would add a missing key, and cannot be called
        // on a const map.
        auto it = members.find(key);
        if (it == members.end())
            throw std::runtime_error("no key " + key);
        return it->second;
    }
    const Json& operator[](std::size_t i) const { return items.at(i); }
    bool has(const std::string& key) const { return members.count(key) > 0; }
};

class JsonParser {
public:
    explicit JsonParser(const std::string& s) : s_(s) {}
    Json Parse()
    {
        Json v = Value();
        Skip();
        // Anything but white space after the first complete value is an error.
        if (i_ != s_.size())
            throw std::runtime_error("trailing text");
        return v;
    }

private:
    void Skip()
    {
        // The cast is needed because isspace is undefined for negative char values, which bytes
        // beyond ASCII can have.
        while (i_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[i_])))
            ++i_;
    }
    void Expect(char c)
    {
        Skip();
        if (i_ >= s_.size() || s_[i_] != c)
            throw std::runtime_error(std::string("expected ") + c);
        ++i_;
    }
    std::string String()
    {
        Expect('"');
        std::string out;
        while (i_ < s_.size() && s_[i_] != '"') {
            if (s_[i_] == '\\') {
                ++i_;
                char e = s_.at(i_);
                // Only n, t and r are translated; any other escaped character stands for itself,
                // which covers the quote and the backslash.
                out += e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e;
            } else {
                out += s_[i_];
            }
            ++i_;
        }
        Expect('"');
        return out;
    }
    Json Value()
    {
        Skip();
        Json v;
        char c = s_.at(i_);
        if (c == '{') {
            v.type = Json::Type::Object;
            ++i_;
            Skip();
            // The empty object is handled first, because the loop starts by demanding a key.
            if (s_.at(i_) == '}') {
                ++i_;
                return v;
            }
            for (;;) {
                std::string key = String();
                Expect(':');
                // A repeated key replaces the earlier value.
                v.members[key] = Value();
                Skip();
                if (s_.at(i_) == ',') {
                    ++i_;
                    continue;
                }
                Expect('}');
                return v;
            }
        }
        if (c == '[') {
            v.type = Json::Type::Array;
            ++i_;
            Skip();
            if (s_.at(i_) == ']') {
                ++i_;
                return v;
            }
            for (;;) {
                // After a comma another value must follow, so a closing bracket there ends in the
                // bad value error.
                v.items.push_back(Value());
                Skip();
                if (s_.at(i_) == ',') {
                    ++i_;
                    continue;
                }
                Expect(']');
                return v;
            }
        }
        if (c == '"') {
            v.type = Json::Type::String;
            v.text = String();
            return v;
        }
        if (s_.compare(i_, 4, "null") == 0) {
            // A new Json already has the type Null.
            i_ += 4;
            return v;
        }
        if (s_.compare(i_, 4, "true") == 0 || s_.compare(i_, 5, "false") == 0) {
            v.type = Json::Type::Bool;
            v.boolean = s_[i_] == 't';
            i_ += v.boolean ? 4 : 5;
            return v;
        }
        char* end = nullptr;
        v.type = Json::Type::Number;
        v.number = std::strtod(s_.c_str() + i_, &end);
        // strtod leaves end at the start when it finds no number; otherwise end tells where
        // reading continues.
        if (end == s_.c_str() + i_)
            throw std::runtime_error("bad value");
        i_ = static_cast<std::size_t>(end - s_.c_str());
        return v;
    }

    // Only a reference, so the text must outlive the parser. Parsing a temporary string works when
    // Parse is called in the same expression; the returned tree holds its own copies.
    const std::string& s_;
    std::size_t i_ = 0;
};

} // namespace korvane::test
