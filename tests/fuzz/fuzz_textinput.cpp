// Feeds arbitrary bytes through the line reader and every line helper: none
// may crash, hang or read out of bounds, and the item count must agree.
#include "io/textinput.h"
#include "io/textreader.h"
#include "model/ezel_exception.h"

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
    while (reader.ReadLine(line)) {
        if (SplitLine(line, items) != CountItems(line))
            __builtin_trap();
        std::string words = line;
        int n = WordCount(words);
        GetWord(line, n + 1, NoErrors());
        SplitParameterLine(line, key, value1, value2);
        try {
            ParseInt(line);
        } catch (const EzelException&) {
        }
        try {
            FieldToFloat(line, "?");
        } catch (const EzelException&) {
        }
    }
    return 0;
}
