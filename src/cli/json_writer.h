#pragma once
// A small JSON writer for the results a script would want. Numbers are
// written at full double precision (the shortest text that reads back to the
// same double); a non-finite number is written as null.

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvane {

// A document as the parts it was written in, in order: a large array of rows
// (NumberRows) is a part per piece of rows, so that the megabytes of a large
// configuration's results go out as they were formatted, never joined.
struct JsonText {
    std::vector<std::string> parts;
    std::string Joined() const;
};

class JsonWriter {
public:
    JsonWriter& BeginObject();
    JsonWriter& EndObject();
    JsonWriter& BeginArray();
    JsonWriter& EndArray();
    JsonWriter& Key(std::string_view key);
    JsonWriter& Value(double v);
    JsonWriter& Value(int v);
    JsonWriter& Value(bool v);
    JsonWriter& Value(std::string_view v);
    JsonWriter& Value(const char* v) { return Value(std::string_view(v)); }
    JsonWriter& Null();
    // An array of `rows` arrays of `cols` numbers each, value(r, c) the
    // number in row r, column c (both from 0): the text of Value() calls in
    // the same order. A large one is formatted on the numeric threads, a
    // piece of rows each, and joined in its order.
    JsonWriter& NumberRows(int rows, int cols, const std::function<double(int, int)>& value);
    // The text so far, joined.
    std::string str() const;
    // The text, taken out of the writer: joined, or in its parts without a
    // copy (a results document of a large configuration runs to many
    // megabytes).
    std::string Take() &&;
    JsonText TakeText() &&;
    // False once a number that is not finite was written (as null): such a
    // result is no result. Inside a part where null stands for a figure
    // that does not exist (AllowMissing(true) ... (false)), it is no fault.
    bool AllFinite() const { return allFinite_; }
    void AllowMissing(bool allow) { missingAllowed_ += allow ? 1 : -1; }

    static std::string Number(double v);
    static std::string Quote(std::string_view s);

private:
    void Separate();
    std::vector<std::string> parts_; // the text before out_
    std::string out_;
    // One entry per open container: has it got an element yet?
    std::vector<bool> first_;
    bool afterKey_ = false;
    bool allFinite_ = true;
    int missingAllowed_ = 0;
};

} // namespace korvane
