/*
 * Owns the one QApplication of a test program: registering the environment during static
 * initialisation makes gtest create it before the tests and destroy it after them, and an earlier
 * call of EnsureApplication finds its holder ready.
 */
#include "common/qt_app.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>

namespace korvane::test {

namespace {

std::unique_ptr<QApplication>& Application()
{
    static std::unique_ptr<QApplication> instance;
    return instance;
}

class QtApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override { EnsureApplication(); }
    void TearDown() override { Application().reset(); }
};

// gtest owns the environment.
[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

} // namespace

void EnsureApplication()
{
    if (QCoreApplication::instance())
        return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Static because QApplication keeps referring to argc and argv for as long as it lives.
    static int argc = 1;
    static char name[] = "korvane-tests";
    static char* argv[] = {name, nullptr};
    Application() = std::make_unique<QApplication>(argc, argv);
}

} // namespace korvane::test
