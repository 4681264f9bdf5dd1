/*
 * Trims and strictly parses the address, then asks IsSafeUrl with the WebAndMail set.
 */
#include "report/linkfilter.h"

#include "ui/weblinks.h"

#include <QUrl>

namespace korvane {

bool IsOpenableLink(const QString& href)
{
    return IsSafeUrl(QUrl(href.trimmed(), QUrl::StrictMode), UrlSchemes::WebAndMail);
}

} // namespace korvane
