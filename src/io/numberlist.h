#pragma once
// Lists of numbers as the user types them: items separated by commas, each
// a number from 1 up or a range a-b with a <= b ("1,3-5,9"), in the order
// given, repeats kept. Blanks around a number are allowed. The variables to
// use and the blocks of landmarks of a configuration are chosen this way.

#include "model/ezel_exception.h"

#include <string_view>
#include <vector>

namespace korvane {

// A list that does not follow the form; the message names the item.
class ENumberListError : public EzelException {
public:
    explicit ENumberListError(const std::string& message) : EzelException(message) {}
};

// The numbers of `text`. `noun` names what they number in the messages:
// "'x' is not a <noun> number" for an item that is no number from 1 up,
// "'7-3' is not a range of <noun> numbers" for a range that is not one (or
// spans more than 100001 numbers). An empty text is an empty item.
std::vector<int> ParseNumberList(std::string_view text, std::string_view noun);

} // namespace korvane
