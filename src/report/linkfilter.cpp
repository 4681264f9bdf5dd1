#include "report/linkfilter.h"

#include <QUrl>

namespace korvane {

bool IsOpenableLink(const QString& href)
{
    const QUrl url(href.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return !url.host().isEmpty();
    if (scheme == QLatin1String("mailto"))
        return !url.path().isEmpty();
    return false;
}

} // namespace korvane
