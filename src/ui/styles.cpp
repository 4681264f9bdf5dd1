/*
 * Switches the whole application between built-in looks and the desktop's own, and keeps the
 * choice in the settings file. ApplyStyle does the work: it has the desktop's style key recorded,
 * then replaces style sheet, QStyle and palette in that order and notes the new name in a property
 * of the application object. ActiveStyleName reads that property back, and StoreActiveStyle writes
 * what it returns. ApplyStoredStyle goes the other way at start-up, from the file through
 * ApplyStyle, with the default style as fallback.
 */
#include "ui/styles.h"

#include <QApplication>
#include <QColor>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

#include <array>

namespace korvane {

namespace {

// Both are dynamic properties of the application object. One that was never set reads back as an
// invalid QVariant, which is how the code below tells "not recorded yet" from a stored name.
constexpr const char* kActiveProperty = "korvaneStyleName";
constexpr const char* kSystemProperty = "korvaneSystemStyle";

// The colour tables fill these fields by position, and all have the same type, so the compiler
// does not notice two swapped entries. A new field needs a value at the same place in every table;
// one left out at the end would be a null pointer.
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

// ApplyStyle finds its entry here by name, so the default style's name in the header must match
// one of these, or the start-up fallback would find nothing to apply.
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
    // setColor without a group sets the role for all groups, so the disabled shades must come
    // after the calls above or they would be overwritten. In Iceberg, disabled text thus goes from
    // #1d2a38 to #8593a2.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        p.setColor(QPalette::Disabled, role, QColor(c.disabledText));
    }
    p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(c.mid));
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
    QVariant stored = app->property(kSystemProperty);
    // Only the first call records the key; later ones return the stored value, because by then the
    // current style may be the Fusion that ApplyStyle installed.
    if (!stored.isValid()) {
        stored = QApplication::style() ? QApplication::style()->name() : QStringLiteral("Fusion");
        app->setProperty(kSystemProperty, stored);
    }
    return stored.toString();
}

void SetApplicationStyle(const QString& key)
{
    // create() returns null for a key that no style plugin or built-in style answers to; Fusion
    // then steps in. QApplication takes ownership of the style it is given.
    QStyle* style = QStyleFactory::create(key);
    if (!style)
        style = QStyleFactory::create(QStringLiteral("Fusion"));
    if (style)
        QApplication::setStyle(style);
}

} // namespace

QStringList AvailableStyleNames()
{
    QStringList names;
    for (const OwnStyle& s : kOwnStyles)
        names << QString::fromUtf8(s.name);
    names << QString::fromUtf8(kSystemStyleName);
    // Sorting puts "System" among the program's own names: Carbon Dark, Iceberg Classico, Sand,
    // System.
    names.sort(Qt::CaseInsensitive);
    return names;
}

bool ApplyStyle(const QString& name)
{
    if (!qApp)
        return false;
    // Must run before anything is changed, even when one of the program's own styles is asked for,
    // since this may be the last moment the desktop's style is still in place.
    const QString systemKey = SystemStyleKey();
    if (name.compare(QString::fromUtf8(kSystemStyleName), Qt::CaseInsensitive) == 0) {
        qApp->setStyleSheet(QString());
        SetApplicationStyle(systemKey);
        // An empty palette resolves to the one the desktop and style give.
        QApplication::setPalette(QPalette());
        qApp->setProperty(kActiveProperty, QString::fromUtf8(kSystemStyleName));
        return true;
    }
    for (const OwnStyle& s : kOwnStyles) {
        const QString own = QString::fromUtf8(s.name);
        if (name.compare(own, Qt::CaseInsensitive) != 0)
            continue;
        // The old sheet goes first, so that its rules are not applied on top of the new style and
        // palette. The palette follows the style, so that the table's colours have the last word
        // over the style's own.
        qApp->setStyleSheet(QString());
        SetApplicationStyle(QStringLiteral("Fusion"));
        QApplication::setPalette(PaletteOf(s.colours));
        qApp->setStyleSheet(QString::fromUtf8(s.styleSheet));
        // Stores the table's spelling rather than the caller's: "carbon dark" becomes "Carbon
        // Dark", which the dialog can then look up in its list.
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
    // ApplyStyle runs inside the condition: a known name is applied there and the fallback is
    // skipped, while an unknown one returns false and leads to the default.
    if (stored.isEmpty() || !ApplyStyle(stored))
        ApplyStyle(QString::fromUtf8(kDefaultStyleName));
    return ActiveStyleName();
}

void StoreActiveStyle(IniFile& ini) { ini.WriteString("Style", "Name", ActiveStyleName().toStdString()); }

} // namespace korvane
