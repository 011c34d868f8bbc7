#include "bridge/NavigationPolicy.h"

#include <string>

#include <gtest/gtest.h>

namespace suite {
namespace {

constexpr const char* kVendor = "brenlow.example";

TEST(NavigationPolicy, AllowsOnlyTheSuiteScheme) {
    for (const char* url : {"suite://app/index.html", "suite://other/x.html?y#z", "suite:"})
        EXPECT_TRUE(allowNavigation(url)) << url;
    for (const char* url : {"https://brenlow.example/", "file:///etc/passwd", "about:blank",
                            "data:text/html,<p>x", "javascript:alert(1)", "blob:suite://app/1234",
                            "suites://app/", "suit://app/", " suite://app/", "SUITE://app/",
                            "suite", "//app/index.html", ""})
        EXPECT_FALSE(allowNavigation(url)) << url;
}

TEST(LinkToOpen, VendorHostAndSubdomainsAreHandedOverUnchanged) {
    for (const char* url : {"https://brenlow.example", "http://brenlow.example/help?a=1#b",
                            "https://support.brenlow.example/kb/42",
                            "https://brenlow.example:8443/x", "https://BRENLOW.Example/Help",
                            "HTTPS://www.brenlow.example/"})
        EXPECT_EQ(linkToOpen(url, kVendor), url);
    EXPECT_EQ(linkToOpen("https://example.org/", "example.org"), "https://example.org/");
    EXPECT_FALSE(linkToOpen("https://brenlow.example/", "example.org"));
    EXPECT_FALSE(linkToOpen("https://brenlow.example/", ""));
}

TEST(LinkToOpen, RefusesOtherHostsTricksSchemesAndMissingHosts) {
    for (const char* url : {
             "https://evil.example/", "https://evilbrenlow.example/",
             "https://brenlow.example.evil.example/", "https://brenlow.example@evil.example/",
             "https://brenlow.example:443@evil.example/", "https://[::1]/brenlow.example",
             "https://evil.example/?brenlow.example", "https://evil.example/#.brenlow.example",
             // read by browsers as host evil.example: "\" as "/", tabs stripped, slashes skipped
             "https://evil.example\\@brenlow.example/", "https://evil.example\\.brenlow.example/",
             "https://evil.exa\tmple/.brenlow.example", " https://brenlow.example/",
             "https:evil.example", "https:/evil.example/", "https:///evil.example/",
             "https://a@evil.example@brenlow.example/", "https://br\xc3\xa9nlow.example/",
             "mailto:help@brenlow.example", "javascript://brenlow.example/%0aalert(1)",
             "file://brenlow.example/etc/passwd", "ftp://brenlow.example/",
             "suite://brenlow.example/", "https://", "https://:443/", "https://user@/",
             "brenlow.example", "//brenlow.example/", ""})
        EXPECT_FALSE(linkToOpen(url, kVendor)) << url;
}

}  // namespace
}  // namespace suite
