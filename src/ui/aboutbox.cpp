/*
 * Builds the About box and finds it again on later requests. The constructor copies four settings
 * values into members, turns them into labels beside the logo, lays everything out at a fixed
 * size, and places the window last. Child widgets and layouts belong to the box through their Qt
 * parent. ShowAboutBox reuses a box that already exists, so settings changed after the first
 * showing do not reach its labels.
 */
#include "ui/aboutbox.h"

#include "ui/logo.h"
#include "ui/winpos.h"

#include <QApplication>
#include <QFont>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

namespace korvane {

namespace {

QLabel* MakeLabel(QWidget* parent, const char* name, const std::string& text)
{
    auto* label = new QLabel(QString::fromStdString(text), parent);
    label->setObjectName(QString::fromUtf8(name));
    // Plain text makes markup characters in a settings value appear literally; automatic detection
    // could render them as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

} // namespace

TAboutF::TAboutF(const IniFile& ini, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutF"));
    setWindowTitle(QStringLiteral("About"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    INIname = ini.FileName();
    const std::string progName = ini.ReadString("Prog", "ProgName", "");
    MyVersion = ini.ReadString("Prog", "ProgVersion", "");
    copyyear = ini.ReadString("Prog", "CopyYear", "");
    bits = ini.ReadString("Prog", "bits", "");

    logoImage_ = new QLabel(this);
    logoImage_->setObjectName(QStringLiteral("LogoImage"));
    logoImage_->setFixedSize(150, 150);
    logoImage_->setScaledContents(true);
    // The pixmap is drawn for this screen's pixel ratio, so at a ratio of 2 it holds 300 by 300
    // pixels for the 150 by 150 label.
    logoImage_->setPixmap(KorvaneLogo(150, devicePixelRatioF()));

    progNameLab_ = MakeLabel(this, "ProgNameLab", progName);
    QFont big = progNameLab_->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.8);
    progNameLab_->setFont(big);
    // A label whose value is missing stays empty rather than showing a
    // caption with nothing after it.
    versionLab_ = MakeLabel(this, "VersionLab", MyVersion.empty() ? std::string() : "Version: " + MyVersion);
    bitsLab_ = MakeLabel(this, "BitsLab", bits);
    copyrightLab_ = MakeLabel(this, "CopyrightLab", copyyear.empty() ? std::string() : "Copyright (c) " + copyyear);
    makerLab_ = MakeLabel(this, "MakerLab", kMakerName);
    affiliationLab_ = MakeLabel(this, "AffiliationLab", kMakerAffiliation);

    okBtn_ = new QPushButton(QStringLiteral("OK"), this);
    okBtn_->setObjectName(QStringLiteral("OKBtn"));
    okBtn_->setDefault(true);
    // OK hides the box and does not delete it, which is what lets ShowAboutBox find it by object
    // name next time.
    connect(okBtn_, &QPushButton::clicked, this, &QWidget::hide);

    auto* text = new QVBoxLayout;
    text->addWidget(progNameLab_);
    text->addWidget(versionLab_);
    text->addWidget(bitsLab_);
    text->addSpacing(10);
    text->addWidget(copyrightLab_);
    text->addWidget(makerLab_);
    text->addWidget(affiliationLab_);
    text->addStretch(1);

    auto* top = new QHBoxLayout;
    top->addWidget(logoImage_, 0, Qt::AlignTop);
    top->addSpacing(10);
    top->addLayout(text, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(okBtn_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 12);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);

    // The size must be fixed before centring, because alignedRect works from size(). The stored
    // placement comes after that, so it wins over the centred one.
    setFixedSize(373, 266);
    // Centred on the screen, unless a stored placement says otherwise.
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    if (screen)
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen->availableGeometry()));
    RestoreWinPos(*this, ini, "AboutF");
}

TAboutF* ShowAboutBox(const IniFile& ini, QWidget* owner)
{
    TAboutF* box = nullptr;
    // A dialog with an owner is still a top-level window, so this search finds it too. The name
    // alone is not enough: the cast skips any other kind of window called "AboutF".
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName().compare(QStringLiteral("AboutF"), Qt::CaseInsensitive) == 0) {
            box = qobject_cast<TAboutF*>(w);
            if (box)
                break;
        }
    }
    if (!box)
        box = new TAboutF(ini, owner);
    box->show();
    box->raise();
    box->activateWindow();
    return box;
}

} // namespace korvane
