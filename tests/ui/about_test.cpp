/*
 * Checks the about box from the settings file to the screen: program keys become label texts and
 * public fields, OK hides the box without destroying it, and a later request brings the same box
 * back. The logo is checked as a picture of its own. Each test calls App() first, because Qt
 * widgets and pixmaps need an application object.
 */
#include "io/settingsfile.h"
#include "ui/aboutbox.h"
#include "ui/logo.h"
#include "ui_test_support.h"

#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace korvane {
namespace {

using test::App;
using test::TempIni;

TEST(AboutBox, ShowsTheProgramKeysOfTheSettingsFile)
{
    App();
    TempIni t;
    WriteProgramKeys(t.ini());
    // Written after the helper, so these values stand whatever it wrote, and before the box is
    // built from the file.
    t.ini().WriteString("Prog", "CopyYear", "2021");
    t.ini().WriteString("Prog", "Bits", "64-bit");
    TAboutF about(t.ini());
    EXPECT_EQ(about.objectName(), "AboutF");
    EXPECT_EQ(about.windowTitle(), "About");
    EXPECT_EQ(about.ProgNameLab()->text(), "Korvane");
    EXPECT_TRUE(about.ProgNameLab()->font().bold());
    EXPECT_GT(about.ProgNameLab()->font().pointSizeF(), about.VersionLab()->font().pointSizeF());
    EXPECT_EQ(about.VersionLab()->text(), "Version: 1.25");
    EXPECT_EQ(about.BitsLab()->text(), "64-bit"); // read as "bits": names ignore case
    EXPECT_EQ(about.CopyrightLab()->text(), "Copyright (c) 2021");
    EXPECT_EQ(about.MakerLab()->text(), "Korvane developers");
    EXPECT_EQ(about.AffiliationLab()->text(), "Geometric morphometrics software");
    EXPECT_EQ(about.MyVersion, "1.25");
    EXPECT_EQ(about.copyyear, "2021");
    EXPECT_EQ(about.INIname, t.Path());
}

TEST(AboutBox, WithAnEmptySettingsFileTheLabelsAreEmpty)
{
    App();
    TempIni t;
    TAboutF about(t.ini());
    for (QLabel* label : {about.ProgNameLab(), about.VersionLab(), about.BitsLab(), about.CopyrightLab()})
        EXPECT_EQ(label->text(), "") << label->objectName().toStdString();
    // The maker's name does not come from the settings file, so it is there even when the file is
    // empty.
    EXPECT_EQ(about.MakerLab()->text(), "Korvane developers");
}

TEST(AboutBox, IsAFixedCentredBoxThatOkOnlyHides)
{
    App();
    TempIni t;
    TAboutF about(t.ini());
    EXPECT_EQ(about.size(), QSize(373, 266));
    // Equal minimum and maximum sizes are what stop the user from resizing the box.
    EXPECT_EQ(about.minimumSize(), about.maximumSize());
    EXPECT_EQ(about.LogoImage()->size(), QSize(150, 150));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Centres are whole pixels, so rounding may put them one apart.
    EXPECT_LE(std::abs(about.geometry().center().x() - screen.center().x()), 1);
    EXPECT_LE(std::abs(about.geometry().center().y() - screen.center().y()), 1);

    about.show();
    QCoreApplication::processEvents();
    about.OKBtn()->click();
    EXPECT_FALSE(about.isVisible());
    EXPECT_EQ(about.VersionLab()->objectName(), "VersionLab"); // still alive
    EXPECT_FALSE(t.ini().SectionExists("WinPos"));             // placement not saved
}

TEST(AboutBox, ShowAboutBoxReusesTheOneBox)
{
    App();
    TempIni t;
    WriteProgramKeys(t.ini());
    TAboutF* first = ShowAboutBox(t.ini());
    first->OKBtn()->click();
    TAboutF* second = ShowAboutBox(t.ini());
    EXPECT_EQ(first, second);
    EXPECT_TRUE(second->isVisible());
    // Takes over the shared box so that it is deleted here. Being declared after t, it goes first,
    // while the settings it was built from still exist.
    std::unique_ptr<TAboutF> owned(second);
}

TEST(Logo, IsAColourfulPictureOfTheRequestedSize)
{
    App();
    const QImage image = KorvaneLogo(150).toImage();
    EXPECT_EQ(image.size(), QSize(150, 150));
    std::set<QRgb> colours;
    // Every fifth pixel each way gives 30 x 30 = 900 samples, enough to tell a drawn picture from
    // a flat fill.
    for (int y = 0; y < image.height(); y += 5)
        for (int x = 0; x < image.width(); x += 5)
            colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 20u);
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);      // rounded corner
    EXPECT_EQ(qAlpha(image.pixel(75, 75)), 255); // solid tile
}

} // namespace
} // namespace korvane
