/*
 * Switches the whole application between a table of built-in looks and the desktop's own.
 * ApplyStyle finds the name, remembers the desktop's style before replacing it, installs palette,
 * style and style sheet in a fixed order, and records the name on the application object, where
 * ActiveStyleName and StoreActiveStyle read it back. Each installed style is wrapped in a proxy
 * that measures the contrast of standard icons against the palette and recolours the ones that
 * would be hard to see.
 */
#include "ui/styles.h"

#include <QApplication>
#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPointer>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace korvane {

namespace {

// Keys of dynamic properties on the application object. An unset property is meaningful: no style
// applied yet for the first, desktop style not yet remembered for the second.
constexpr const char* kActiveProperty = "korvaneStyleName";
constexpr const char* kSystemProperty = "korvaneSystemStyle";

// The tables below fill these fields by position, and all are strings, so reordering them would
// still compile but swap colours.
struct Colours {
    const char* window;
    const char* windowText;
    const char* base;
    const char* alternateBase;
    const char* button;
    const char* buttonText;
    const char* highlight;
    const char* highlightedText;
    const char* link;
    const char* toolTipBase;
    const char* toolTipText;
    const char* light;
    const char* midlight;
    const char* mid;
    const char* dark;
    const char* shadow;
    const char* disabledText;
    const char* placeholder;
};

struct OwnStyle {
    const char* name;
    Colours colours;
    const char* styleSheet;
};

// Light, cool blue-grey: the program's own default.
constexpr Colours kIceberg{
    "#dfe6ee", "#1d2a38", "#f8fafd", "#e9eef4", "#d2dbe6", "#1d2a38", "#3d6f9e", "#ffffff", "#245d91",
    "#f4f8fc", "#1d2a38", "#ffffff", "#eaeff5", "#a9b7c6", "#7b8c9e", "#44515f", "#8593a2", "#7d8a98",
};

constexpr Colours kCarbon{
    "#2b2d30", "#e3e5e8", "#1e1f22", "#2f3135", "#3a3d41", "#e3e5e8", "#4a8fd9", "#ffffff", "#7ab7ff",
    "#3a3d41", "#e3e5e8", "#55585e", "#45484d", "#34363a", "#19191b", "#000000", "#7c8087", "#8a8e95",
};

constexpr Colours kSand{
    "#efe6d5", "#3a2f22", "#fcf9f2", "#f4ecde", "#e4d6bd", "#3a2f22", "#b5763a", "#ffffff", "#8a4f16",
    "#fbf4e4", "#3a2f22", "#ffffff", "#f5ede0", "#c2b090", "#8f7d5e", "#4d4232", "#9c8f7b", "#9a8b73",
};

// The name is also what the settings file stores: after a rename, a stored old name is unknown and
// start-up falls back to the default.
constexpr std::array<OwnStyle, 3> kOwnStyles{{
    {"Iceberg Classico", kIceberg,
     "QToolTip { color: #1d2a38; background-color: #f4f8fc; border: 1px solid #7b8c9e; }"
     "QGroupBox { border: 1px solid #a9b7c6; border-radius: 4px; margin-top: 1.1ex; padding-top: 0.4ex; }"
     "QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0 3px; color: #2c4a6b; }"},
    {"Carbon Dark", kCarbon,
     "QToolTip { color: #e3e5e8; background-color: #3a3d41; border: 1px solid #55585e; }"
     "QGroupBox { border: 1px solid #4a4d52; border-radius: 4px; margin-top: 1.1ex; padding-top: 0.4ex; }"
     "QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0 3px; color: #9cc4f0; }"},
    {"Sand", kSand,
     "QToolTip { color: #3a2f22; background-color: #fbf4e4; border: 1px solid #8f7d5e; }"
     "QGroupBox { border: 1px solid #c2b090; border-radius: 4px; margin-top: 1.1ex; padding-top: 0.4ex; }"
     "QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0 3px; color: #6e4414; }"},
}};

// Builds a complete palette from one table. setColor without a group sets the active, inactive and
// disabled groups alike, so the disabled colours have to be set last or they would be overwritten.
QPalette PaletteOf(const Colours& c)
{
    QPalette p;
    auto set = [&p](QPalette::ColorRole role, const char* colour) { p.setColor(role, QColor(colour)); };
    set(QPalette::Window, c.window);
    set(QPalette::WindowText, c.windowText);
    set(QPalette::Base, c.base);
    set(QPalette::AlternateBase, c.alternateBase);
    set(QPalette::Button, c.button);
    set(QPalette::ButtonText, c.buttonText);
    set(QPalette::Text, c.windowText);
    set(QPalette::BrightText, "#ff4040");
    set(QPalette::Highlight, c.highlight);
    set(QPalette::HighlightedText, c.highlightedText);
    set(QPalette::Link, c.link);
    set(QPalette::LinkVisited, c.link);
    set(QPalette::ToolTipBase, c.toolTipBase);
    set(QPalette::ToolTipText, c.toolTipText);
    set(QPalette::Light, c.light);
    set(QPalette::Midlight, c.midlight);
    set(QPalette::Mid, c.mid);
    set(QPalette::Dark, c.dark);
    set(QPalette::Shadow, c.shadow);
    set(QPalette::PlaceholderText, c.placeholder);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        p.setColor(QPalette::Disabled, role, QColor(c.disabledText));
    }
    p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(c.mid));
    // Disabled entry fields take the window colour, so they blend into their surroundings instead
    // of looking editable.
    p.setColor(QPalette::Disabled, QPalette::Base, QColor(c.window));
    return p;
}

// The style the desktop chose, remembered before the first style of ours
// replaces it.
QString SystemStyleKey()
{
    QApplication* app = qApp;
    if (!app)
        return QStringLiteral("Fusion");
    // The first call stores the current style's name and later calls return that stored value,
    // even when one of the built-in looks is active by then. It must therefore run before the
    // first SetApplicationStyle; ApplyStyle sees to that.
    QVariant stored = app->property(kSystemProperty);
    if (!stored.isValid()) {
        stored = QApplication::style() ? QApplication::style()->name() : QStringLiteral("Fusion");
        app->setProperty(kSystemProperty, stored);
    }
    return stored.toString();
}


// The styles' own pictures (Play, Stop, the arrows, the menu bar's
// extension) are drawn in one dark grey whatever the palette: on a dark
// palette they vanish. Such a picture is redrawn in the palette's button
// text colour, its shape kept, whenever its ink stands out by a contrast
// below 3 from the window or the button colour.
class LegibleIconStyle : public QProxyStyle {
public:
    // The proxy takes ownership of the base style.
    explicit LegibleIconStyle(QStyle* base) : QProxyStyle(base) {}

    QIcon standardIcon(StandardPixmap which, const QStyleOption* option, const QWidget* widget) const override
    {
        const QIcon icon = QProxyStyle::standardIcon(which, option, widget);
        if (icon.isNull())
            return icon;
        const QPalette palette = widget ? widget->palette() : option ? option->palette : QApplication::palette();

        // An icon drawn from a scalable source may list no sizes, so three usual ones stand in.
        QList<QSize> sizes = icon.availableSizes();
        if (sizes.isEmpty())
            sizes = {QSize(16, 16), QSize(24, 24), QSize(32, 32)};
        // The first size alone decides for the whole icon; the others are assumed to use the same
        // ink.
        const std::optional<QColor> ink = InkOf(icon.pixmap(sizes.constFirst()).toImage());

        // The weaker of the two contrasts counts, since the picture may lie on either colour.
        // Black ink on Carbon Dark's window colour #2b2d30 gives about 1.5, so it is redrawn. A
        // picture without ink is returned as it is.
        if (!ink || std::min(Contrast(*ink, palette.color(QPalette::Window)),
                             Contrast(*ink, palette.color(QPalette::Button))) >= 3.0)
            return icon;
        const QColor legible = palette.color(QPalette::Active, QPalette::ButtonText);
        QIcon redrawn;
        for (const QSize& size : sizes)
            for (QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled}) {
                QImage image = icon.pixmap(size, mode).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
                QPainter p(&image);
                // SourceIn replaces the colour but multiplies by the alpha already in the image,
                // so soft edges survive and empty pixels stay empty. This needs the alpha channel
                // that the conversion above guarantees.
                p.setCompositionMode(QPainter::CompositionMode_SourceIn);
                p.fillRect(image.rect(), mode == QIcon::Normal
                                             ? legible
                                             : palette.color(QPalette::Disabled, QPalette::ButtonText));
                // The painter must release the image before it is copied into a pixmap.
                p.end();
                redrawn.addPixmap(QPixmap::fromImage(image), mode);
            }
        return redrawn;
    }

    // The menu and tool bars give their extension buttons the pictures of
    // the style they had: once the new style is in place (after the bar's
    // own handling of the change) the buttons get the new style's.
    void polish(QWidget* widget) override
    {
        QProxyStyle::polish(widget);
        auto* button = qobject_cast<QToolButton*>(widget);
        if (!button)
            return;
        const QString name = button->objectName();
        if (name != QLatin1String("qt_menubar_ext_button") && name != QLatin1String("qt_toolbar_ext_button"))
            return;
        QPointer<QToolButton> guarded(button);
        // A zero delay runs this once control is back in the event loop. The style is looked up
        // then, not now, so after several quick changes the button gets the picture of the latest
        // one.
        QTimer::singleShot(0, button, [guarded] {
            if (!guarded)
                return;
            const bool vertical = guarded->arrowType() == Qt::DownArrow;
            guarded->setIcon(guarded->style()->standardIcon(
                vertical ? SP_ToolBarVerticalExtensionButton : SP_ToolBarHorizontalExtensionButton, nullptr, guarded));
        });
    }
    using QProxyStyle::polish;
};

// The palette goes first, so that the pictures the widgets take from the
// new style as it arrives are drawn for that palette, and again after it
// (a style may bring its own).
void SetApplicationStyle(const QString& key, const QPalette& palette)
{
    QApplication::setPalette(palette);
    QStyle* style = QStyleFactory::create(key);
    // An unknown key yields null. If Fusion is missing too, the current style stays and only the
    // palette changes.
    if (!style)
        style = QStyleFactory::create(QStringLiteral("Fusion"));
    if (style)
        QApplication::setStyle(new LegibleIconStyle(style));
    QApplication::setPalette(palette);
}

} // namespace

QStringList AvailableStyleNames()
{
    QStringList names;
    for (const OwnStyle& s : kOwnStyles)
        names << QString::fromUtf8(s.name);
    names << QString::fromUtf8(kSystemStyleName);
    names.sort(Qt::CaseInsensitive);
    return names;
}

bool ApplyStyle(const QString& name)
{
    if (!qApp)
        return false;
    // Taken before the name is checked, so even a call with an unknown name remembers the
    // desktop's style; nothing visible changes.
    const QString systemKey = SystemStyleKey();
    if (name.compare(QString::fromUtf8(kSystemStyleName), Qt::CaseInsensitive) == 0) {
        qApp->setStyleSheet(QString());
        // An empty palette resolves to the one the desktop and style give.
        SetApplicationStyle(systemKey, QPalette());
        qApp->setProperty(kActiveProperty, QString::fromUtf8(kSystemStyleName));
        return true;
    }
    for (const OwnStyle& s : kOwnStyles) {
        const QString own = QString::fromUtf8(s.name);
        if (name.compare(own, Qt::CaseInsensitive) != 0)
            continue;
        // The old sheet goes first, so that its rules are not applied to the new style and palette
        // while they are being installed.
        qApp->setStyleSheet(QString());
        // Fusion draws its controls from the palette, so the table's colours show on every
        // platform; a native style may ignore them.
        SetApplicationStyle(QStringLiteral("Fusion"), PaletteOf(s.colours));
        qApp->setStyleSheet(QString::fromUtf8(s.styleSheet));
        // Records the table's spelling, not the caller's: "sand" becomes "Sand".
        qApp->setProperty(kActiveProperty, own);
        return true;
    }
    return false;
}

QString ActiveStyleName()
{
    if (qApp) {
        const QVariant active = qApp->property(kActiveProperty);
        if (active.isValid())
            return active.toString();
    }
    return QString::fromUtf8(kSystemStyleName);
}

QString ApplyStoredStyle(const IniFile& ini)
{
    const QString stored = QString::fromStdString(ini.ReadString("Style", "Name", "")).trimmed();
    // ApplyStyle does its work inside this condition; the default is applied only when the name is
    // empty or was refused. A stored " carbon dark " is trimmed, matched without regard to case
    // and kept.
    if (stored.isEmpty() || !ApplyStyle(stored))
        ApplyStyle(QString::fromUtf8(kDefaultStyleName));
    return ActiveStyleName();
}

void StoreActiveStyle(IniFile& ini) { ini.WriteString("Style", "Name", ActiveStyleName().toStdString()); }

namespace {

// Relative luminance, from 0 for black to 1 for white. Each channel is first made linear, because
// sRGB values are not proportional to light; the three weights add up to 1.
double Luminance(const QColor& c)
{
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

} // namespace

double Contrast(const QColor& a, const QColor& b)
{
    const double la = Luminance(a), lb = Luminance(b);
    // The order of the arguments does not matter. White on black gives 1.05 / 0.05 = 21, equal
    // colours give 1, and the 0.05 keeps the divisor above zero.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The mean colour of the pixels a picture covers, weighted by how much it
// covers them; nothing for a picture that covers none.
std::optional<QColor> InkOf(const QImage& picture)
{
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    double r = 0, g = 0, b = 0, weight = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const double a = c.alphaF();
            // An opaque black pixel and a half-covered red one give a red of 0.5 / 1.5, about
            // 0.33; fully transparent pixels add nothing, whatever colour they hold.
            r += a * c.redF();
            g += a * c.greenF();
            b += a * c.blueF();
            weight += a;
        }
    // Also reached for an image without pixels, and avoids dividing by zero below.
    if (weight <= 0)
        return std::nullopt;
    return QColor::fromRgbF(float(r / weight), float(g / weight), float(b / weight));
}

} // namespace korvane
