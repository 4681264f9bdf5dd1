#pragma once
// Which hyperlink targets a click in the report may hand to the desktop.
//
// A report can be loaded from any RTF file, and the desktop's "open" starts
// whatever program handles an address, so only web pages and mail addresses
// are opened; file:, javascript:, custom schemes, relative paths and
// malformed addresses are ignored.

#include <QString>

namespace korvane {

bool IsOpenableLink(const QString& href);

} // namespace korvane
