#include "model/sanitizer_defaults.h"

#include <gtest/gtest.h>

// Every test program starts from the same process-wide state the program
// starts with: the period as decimal character.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
