#pragma once
// The QApplication of the widget tests (offscreen unless the environment
// names another platform). A gtest environment creates it before the first
// test and removes it before the program's static objects go; tests that run
// code before that may call EnsureApplication().

namespace korvane::test {

void EnsureApplication();

} // namespace korvane::test
