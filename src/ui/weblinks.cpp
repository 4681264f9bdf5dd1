/*
 * Checks addresses against a short list of schemes before an opener passes them to the desktop.
 * OpenWebSite reads the address from the settings, writing the default there if the key is absent,
 * tests it with IsSafeUrl and opens it through OpenSafeUrl, which runs the same test for its other
 * callers.
 */
#include "ui/weblinks.h"

#include <QDesktopServices>

#include <exception>

namespace korvane {

bool IsSafeUrl(const QUrl& url, UrlSchemes allowed)
{
    if (!url.isValid() || url.isRelative())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return !url.host().isEmpty();
    // A mailto address has no host; its recipient stands in the path, so "mailto:" alone is
    // refused.
    if (scheme == QLatin1String("mailto"))
        return allowed == UrlSchemes::WebAndMail && !url.path().isEmpty();
    return false;
}

UrlOpener DesktopUrlOpener()
{
    return [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

bool OpenSafeUrl(const QUrl& url, UrlSchemes allowed, const UrlOpener& opener)
{
    // An empty std::function would throw when called, so it counts as a failure to open.
    if (!IsSafeUrl(url, allowed) || !opener)
        return false;
    return opener(url);
}

std::string WebSiteAddress(IniFile& ini)
{
    if (!ini.ValueExists(kWebSiteSection, kWebSiteKey)) {
        try {
            ini.WriteString(kWebSiteSection, kWebSiteKey, kDefaultWebSite);
        } catch (const std::exception&) {
            // The address is still known; only the hint in the file is lost.
        }
        return kDefaultWebSite;
    }
    return ini.ReadString(kWebSiteSection, kWebSiteKey, kDefaultWebSite);
}

bool OpenWebSite(IniFile& ini, ErrorSink& errors, const UrlOpener& opener)
{
    const std::string address = WebSiteAddress(ini);
    // Strict mode makes a malformed address invalid, where the tolerant default would try to
    // repair it.
    const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
    // Tested here as well as in OpenSafeUrl, so that a refused address and a failed opening get
    // different messages.
    if (!IsSafeUrl(url, UrlSchemes::Web)) {
        errors.DefaultError("The web site address \"" + address +
                            "\" is not an http or https address.\nChange it under [Prog] WebSite= in " +
                            ini.FileName() + ".");
        return false;
    }
    if (!OpenSafeUrl(url, UrlSchemes::Web, opener)) {
        errors.DefaultError("Could not open the web site " + address + ".");
        return false;
    }
    return true;
}

} // namespace korvane
