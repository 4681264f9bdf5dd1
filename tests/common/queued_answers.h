#pragma once
// Dialogs answered by tests: each question is recorded and takes the next
// prepared answer; an empty queue (or an empty answer) is a cancelled dialog.

#include <deque>
#include <optional>
#include <vector>

namespace korvane::test {

template <class Answer, class Request>
std::optional<Answer> NextAnswer(std::deque<std::optional<Answer>>& answers, std::vector<Request>& asked,
                                 const Request& request)
{
    asked.push_back(request);
    if (answers.empty())
        return std::nullopt;
    std::optional<Answer> next = answers.front();
    answers.pop_front();
    return next;
}

} // namespace korvane::test
