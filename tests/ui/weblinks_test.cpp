/*
 * Checks which addresses may be passed to the desktop and how the web site command reports the
 * others. The rule sits in IsSafeUrl, OpenSafeUrl applies it before calling an opener, and
 * OpenWebSite adds the address from the settings and an error message on failure. The opener is
 * passed in as a function, so the tests record calls and no browser starts.
 */
#include "ui/weblinks.h"
#include "ui_test_support.h"

#include <gtest/gtest.h>

#include "common/test_support.h"

namespace korvane {
namespace {

using test::App;
using test::TempIni;

TEST(UrlFilter, AllowsOnlyWebAddressesAndMailWhereAsked)
{
    struct Case {
        const char* url;
        bool web;
        bool webAndMail;
    };
    const Case cases[] = {
        {"https://github.com/korvane/korvane", true, true},
        {"http://example.org/a?b=c#d", true, true},
        {"HTTPS://EXAMPLE.ORG", true, true},
        {"mailto:someone@example.org", false, true},
        {"mailto:", false, false},
        {"file:///etc/passwd", false, false},
        {"/home/user/report.pdf", false, false},
        {"javascript:alert(1)", false, false},
        {"ftp://example.org/x", false, false},
        {"smb://server/share", false, false},
        {"https://", false, false},
        {"", false, false},
        {"example.org", false, false},
        {"qrc:/help/index.html", false, false},
    };
    for (const Case& c : cases) {
        const QUrl url(QString::fromUtf8(c.url));
        EXPECT_EQ(IsSafeUrl(url, UrlSchemes::Web), c.web) << c.url;
        EXPECT_EQ(IsSafeUrl(url, UrlSchemes::WebAndMail), c.webAndMail) << c.url;
    }
}

TEST(UrlFilter, OpenSafeUrlHandsOnlyAllowedAddressesToTheDesktop)
{
    std::vector<QUrl> opened;
    const UrlOpener opener = [&](const QUrl& u) {
        opened.push_back(u);
        return true;
    };
    EXPECT_TRUE(OpenSafeUrl(QUrl("https://example.org"), UrlSchemes::Web, opener));
    EXPECT_FALSE(OpenSafeUrl(QUrl("file:///tmp/x"), UrlSchemes::Web, opener));
    EXPECT_FALSE(OpenSafeUrl(QUrl("mailto:a@b.org"), UrlSchemes::Web, opener));
    EXPECT_TRUE(OpenSafeUrl(QUrl("mailto:a@b.org"), UrlSchemes::WebAndMail, opener));
    // Of the four calls the first and the last get through. The mail address is refused under Web
    // and accepted under WebAndMail, so the caller's choice decides and not the address alone.
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], QUrl("https://example.org"));
}

TEST(WebSite, OpensTheStoredAddressAndWritesTheDefaultWhenAbsent)
{
    App();
    test::RecordingErrors errors;
    std::vector<QUrl> opened;
    const UrlOpener opener = [&](const QUrl& u) {
        opened.push_back(u);
        return true;
    };

    TempIni fresh;
    EXPECT_TRUE(OpenWebSite(fresh.ini(), errors, opener));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl(kDefaultWebSite));
    // The default is not just used but written back, so the key exists in the file after the first
    // call.
    EXPECT_EQ(fresh.ini().ReadString("Prog", "WebSite", ""), kDefaultWebSite);

    TempIni chosen;
    chosen.ini().WriteString("Prog", "WebSite", "https://morpho.example.net/korvane");
    EXPECT_TRUE(OpenWebSite(chosen.ini(), errors, opener));
    // The vector is shared by both calls, so the stored address is the second entry.
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1], QUrl("https://morpho.example.net/korvane"));
    EXPECT_TRUE(errors.defaults.empty());
}

TEST(WebSite, RefusesAnAddressThatIsNotHttpWithThePlainErrorMessage)
{
    App();
    for (const char* address : {"file:///usr/bin/xterm", "/usr/bin/xterm", "ftp://example.org"}) {
        test::RecordingErrors errors;
        int calls = 0;
        TempIni t;
        t.ini().WriteString("Prog", "WebSite", address);
        // The comma expression counts the call and then returns true. A false result can therefore
        // come only from the refusal before the opener, which the zero count confirms.
        EXPECT_FALSE(OpenWebSite(t.ini(), errors, [&](const QUrl&) { return ++calls, true; })) << address;
        EXPECT_EQ(calls, 0) << address;
        ASSERT_EQ(errors.defaults.size(), 1u) << address;
        EXPECT_NE(errors.defaults[0].find(address), std::string::npos);
        EXPECT_TRUE(errors.shown.empty());
    }
    // A desktop that cannot open it is reported too.
    test::RecordingErrors errors;
    TempIni t;
    // With no stored address the default is used, which passes the filter. The failure then comes
    // from the opener, and it yields one message just like a refused address.
    EXPECT_FALSE(OpenWebSite(t.ini(), errors, [](const QUrl&) { return false; }));
    EXPECT_EQ(errors.defaults.size(), 1u);
}

} // namespace
} // namespace korvane
