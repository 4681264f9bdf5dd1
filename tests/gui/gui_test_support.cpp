/*
 * Compares what the main window shows with the control table its session keeps, and condenses the
 * enabled state of a fixed group of controls into one string. The comparison takes the table as
 * the expected side and walks through it by control number, looking each control up in the window
 * first as an action, then as a widget. The string is built from the window alone, with the same
 * lookup order, and names the controls that are disabled.
 */
#include "gui_test_support.h"

#include <QLabel>
#include <QRadioButton>

namespace korvane::test {

void ExpectWindowMirrorsSession(const TkorvaneF& window, const char* when)
{
    const ControlTable& table = window.session().controls();
    // The index is cast to Control, so the enumerators must run from 0 to kControlCount - 1
    // without gaps.
    for (int i = 0; i < kControlCount; ++i) {
        const auto c = static_cast<Control>(i);
        const ControlState& s = table[c];
        const std::string name(ControlName(c));
        const QString caption = QString::fromStdString(s.caption);
        if (QAction* a = window.ControlAction(c)) {
            EXPECT_EQ(a->objectName().toStdString(), name);
            // Qt disables the items it hides.
            EXPECT_EQ(a->isEnabled(), s.enabled && s.visible) << name << " " << when;
            EXPECT_EQ(a->isVisible(), s.visible) << name << " " << when;
            EXPECT_EQ(a->isChecked(), s.checked) << name << " " << when;
            EXPECT_EQ(a->text(), caption) << name << " " << when;
            continue;
        }
        QWidget* w = window.ControlWidget(c);
        // Fatal because the pointer is used below; a failure returns from this function, leaving
        // the later controls unchecked, while the calling test runs on.
        ASSERT_NE(w, nullptr) << name;
        EXPECT_EQ(w->objectName().toStdString(), name);
        EXPECT_EQ(w->isEnabled(), s.enabled) << name << " " << when;
        // isHidden() tells the widget's own state; isVisible() would also be false whenever a
        // parent is not shown.
        EXPECT_EQ(!w->isHidden(), s.visible) << name << " " << when;
        EXPECT_EQ(window.ControlCaption(c), caption) << name << " " << when;
        if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            EXPECT_EQ(b->text(), caption) << name << " " << when;
            EXPECT_EQ(b->toolTip(), QString::fromStdString(s.hint)) << name << " " << when;
            // The checked state is compared for radio buttons only; for other buttons the table's
            // value is not looked at.
            if (qobject_cast<QRadioButton*>(w)) {
                EXPECT_EQ(b->isChecked(), s.checked) << name << " " << when;
            }
        }
    }
}

std::string ShownEnabledSet(const TkorvaneF& window)
{
    // This order is the order of the names in the result, so expected strings depend on it.
    const Control tracked[] = {
        Control::ConsensusBtn, Control::PartialWarpsBtn, Control::PLSBtn, Control::PermutationTestBtn,
        Control::PlotConsensusBtn, Control::CorrVectBtn, Control::VariablesVectorsBtn, Control::OrdinationsBtn,
        Control::SelectVarsMenu, Control::SaveConsensusMenu, Control::SaveAligneddataMenu, Control::SaveWMenu,
        Control::SaveStandarddeviationsofpartialwaprsMenu, Control::SaveVariablesVectorsMenu,
        Control::SaveShapeVectorsMenu, Control::SaveProjectionsofvariablesMenu, Control::SaveProjectionsofshapesMenu,
        Control::cosrhoMenu, Control::N1Menu, Control::OrthogonalMenu, Control::StereographicMenu,
        Control::IncludeUniformMenu, Control::AlphaZeroMenu, Control::AlphaOtherMenu,
    };
    std::string out;
    for (Control c : tracked) {
        // A control that is not an action must have a widget here, since the pointer is used
        // unchecked. A hidden action counts as disabled.
        const bool enabled = window.ControlAction(c) ? window.ControlAction(c)->isEnabled()
                                                     : window.ControlWidget(c)->isEnabled();
        if (!enabled)
            continue;
        // The space goes in only between names, so with nothing disabled the result is empty.
        if (!out.empty())
            out += ' ';
        out += ControlName(c);
    }
    return out;
}

} // namespace korvane::test
