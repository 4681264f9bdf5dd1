// Feeds arbitrary bytes through the line reader and every line helper: none
// may crash, hang or read out of bounds, and the item count must agree. The
// reader may refuse the input (UTF-16, a line beyond its limit) with a
// message; every message quotes the line only in its short, escaped form.
#include "io/textinput.h"
#include "io/textreader.h"
#include "model/ezel_exception.h"
#include "model/message_text.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace korvane;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    TextReader reader(in);
    std::vector<std::string> items;
    std::string line, key, value1, value2;
    auto fit = [](const std::exception& e) {
        if (!IsCleanMessage(e.what()))
            __builtin_trap();
    };
    try {
        while (reader.ReadLine(line)) {
            if (SplitLine(line, items) != CountItems(line))
                __builtin_trap();
            std::string words = line;
            int n = WordCount(words);
            GetWord(line, n + 1, NoErrors());
            SplitParameterLine(line, key, value1, value2);
            try {
                ParseInt(line);
            } catch (const EzelException& e) {
                fit(e);
            }
            try {
                FieldToFloat(line, "?");
            } catch (const EzelException& e) {
                fit(e);
            }
        }
    } catch (const EzelException& e) {
        fit(e);
    }
    return 0;
}
