// The menu items of plot panes: every window's Save, Print and copy items
// come from one function, in the order the windows show them.
#include "plots/plotpane.h"

#include <QAction>
#include <QMenu>
#include <QStringList>

#include <gtest/gtest.h>

namespace korvane {
namespace {

QStringList Names(const QMenu& menu)
{
    QStringList names;
    for (const QAction* a : menu.actions())
        names << a->objectName();
    return names;
}

// Each name ends in the pane's number and each caption carries it after a space, so Pane("1")
// gives "Save1" and "save 1". The four names come first and the four captions after them, in the
// field order the aggregate expects.
PaneItemNames Pane(const QString& n)
{
    return {"Save" + n, "Print" + n, "Bitmap" + n, "Metafile" + n, "save " + n, "print " + n, "bitmap " + n,
            "metafile " + n};
}

TEST(PaneItems, FileHoldsSavesThenPrintsAndEditTheCopiesInTheOrderAsked)
{
    struct Case {
        CopyItemOrder order;
        QStringList edit;
    };
    // Two panes are the smallest case in which the two orders differ: with one pane both give
    // Bitmap, Metafile.
    for (const Case& c : {Case{CopyItemOrder::ByCommand, {"Bitmap1", "Bitmap2", "Metafile1", "Metafile2"}},
                          Case{CopyItemOrder::ByPane, {"Bitmap1", "Metafile1", "Bitmap2", "Metafile2"}}}) {
        QMenu file, edit;
        const std::vector<PlotExportItems> items = AddPaneItems(file, edit, {Pane("1"), Pane("2")}, c.order);
        EXPECT_EQ(Names(file), QStringList({"Save1", "Save2", "Print1", "Print2"}));
        EXPECT_EQ(Names(edit), c.edit);
        // Asserted, as the loop below indexes items[0] and items[1].
        ASSERT_EQ(items.size(), 2u);
        for (int k : {0, 1}) {
            // The index counts from 0 and the pane names from 1, so items[0] must carry "1".
            const QString n = QString::number(k + 1);
            EXPECT_EQ(items[k].save->objectName(), "Save" + n);
            EXPECT_EQ(items[k].save->text(), "save " + n);
            EXPECT_EQ(items[k].print->text(), "print " + n);
            EXPECT_EQ(items[k].copyBitmap->text(), "bitmap " + n);
            EXPECT_EQ(items[k].copyMetafile->text(), "metafile " + n);
        }
    }
}

} // namespace
} // namespace korvane
