#pragma once
// Opening addresses with the desktop's browser or mail program, for the
// web-site command, the help pages and the report's hyperlinks.
//
// Only web addresses (and, where a caller allows them, mail addresses) are
// handed to the desktop: a link in a report or a hand-edited setting must not
// be able to start a program or open a local file.

#include "io/inifile.h"
#include "model/error_sink.h"

#include <QUrl>

#include <functional>

namespace korvane {

// "Prog"/"WebSite": the address the web-site command opens. Absent, it is
// written with this default (the project's page), so that the user finds the
// setting in the file and can change it.
inline constexpr const char* kWebSiteSection = "Prog";
inline constexpr const char* kWebSiteKey = "WebSite";
inline constexpr const char* kDefaultWebSite = "https://github.com/korvane/korvane";

enum class UrlSchemes {
    Web,        // http, https
    WebAndMail, // http, https, mailto
};

// True for a valid absolute address of an allowed scheme (compared without
// regard to case); a web address also needs a host, a mail address a
// recipient.
bool IsSafeUrl(const QUrl& url, UrlSchemes allowed = UrlSchemes::Web);

// Hands an address to the desktop; returns whether the desktop took it.
using UrlOpener = std::function<bool(const QUrl&)>;
// QDesktopServices::openUrl.
UrlOpener DesktopUrlOpener();

// Opens `url` when IsSafeUrl allows it; returns false, opening nothing,
// otherwise.
bool OpenSafeUrl(const QUrl& url, UrlSchemes allowed = UrlSchemes::Web, const UrlOpener& opener = DesktopUrlOpener());

// The stored address of the web site (writing the default when absent).
std::string WebSiteAddress(IniFile& ini);

// The web-site command: opens the stored address in the browser. An address
// that is not http or https is refused with the plain error message, and so
// is one the desktop cannot open.
bool OpenWebSite(IniFile& ini, ErrorSink& errors, const UrlOpener& opener = DesktopUrlOpener());

} // namespace korvane
