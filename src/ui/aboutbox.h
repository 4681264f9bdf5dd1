#pragma once
// The About box: the program's name, version, word size and copyright year as
// the settings file holds them, with the logo and the maker's lines.
//
// It is created once and then only hidden and shown again; its placement is
// restored when it is created but never saved.

#include "io/inifile.h"

#include <QDialog>

#include <string>

class QLabel;
class QPushButton;

namespace korvane {

inline constexpr const char* kMakerName = "Korvane developers";
inline constexpr const char* kMakerAffiliation = "Geometric morphometrics software";

class TAboutF : public QDialog {
    Q_OBJECT
public:
    // Reads "Prog"/"ProgName", "ProgVersion", "CopyYear" and "bits" from
    // `ini` once, now.
    explicit TAboutF(const IniFile& ini, QWidget* parent = nullptr);

    std::string INIname;  // the settings file the labels came from
    std::string copyyear; // "Prog"/"CopyYear"
    std::string MyVersion; // "Prog"/"ProgVersion"
    std::string bits;      // "Prog"/"bits"

    QLabel* ProgNameLab() const { return progNameLab_; }
    QLabel* VersionLab() const { return versionLab_; }
    QLabel* BitsLab() const { return bitsLab_; }
    QLabel* CopyrightLab() const { return copyrightLab_; }
    QLabel* MakerLab() const { return makerLab_; }
    QLabel* AffiliationLab() const { return affiliationLab_; }
    QLabel* LogoImage() const { return logoImage_; }
    QPushButton* OKBtn() const { return okBtn_; }

private:
    QLabel* progNameLab_;
    QLabel* versionLab_;
    QLabel* bitsLab_;
    QLabel* copyrightLab_;
    QLabel* makerLab_;
    QLabel* affiliationLab_;
    QLabel* logoImage_;
    QPushButton* okBtn_;
};

// Shows the application's About box, creating it (owned by `owner`) when no
// top-level window named "AboutF" exists yet. Returns the box.
TAboutF* ShowAboutBox(const IniFile& ini, QWidget* owner = nullptr);

} // namespace korvane
