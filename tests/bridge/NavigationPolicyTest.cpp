#include "bridge/NavigationPolicy.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace suite {
namespace {

constexpr const char* kVendor = "brenlow.example";

TEST(NavigationPolicy, AllowsTheSuiteScheme) {
    EXPECT_TRUE(allowNavigation("suite://app/index.html"));
    EXPECT_TRUE(allowNavigation("suite://app/"));
    EXPECT_TRUE(allowNavigation("suite://other/x.html?y#z"));
    EXPECT_TRUE(allowNavigation("suite:"));
}

TEST(NavigationPolicy, CancelsEverythingElse) {
    EXPECT_FALSE(allowNavigation("https://brenlow.example/"));
    EXPECT_FALSE(allowNavigation("http://brenlow.example/"));
    EXPECT_FALSE(allowNavigation("file:///etc/passwd"));
    EXPECT_FALSE(allowNavigation("about:blank"));
    EXPECT_FALSE(allowNavigation("data:text/html,<p>x"));
    EXPECT_FALSE(allowNavigation("javascript:alert(1)"));
    EXPECT_FALSE(allowNavigation("blob:suite://app/1234"));
    EXPECT_FALSE(allowNavigation("suites://app/"));
    EXPECT_FALSE(allowNavigation("suit://app/"));
    EXPECT_FALSE(allowNavigation(" suite://app/"));
    EXPECT_FALSE(allowNavigation("SUITE://app/"));
    EXPECT_FALSE(allowNavigation("suite"));
    EXPECT_FALSE(allowNavigation("//app/index.html"));
    EXPECT_FALSE(allowNavigation(""));
}

TEST(LinkToOpen, VendorHostAndSubdomainsAreHandedOverUnchanged) {
    EXPECT_EQ(linkToOpen("https://brenlow.example/", kVendor), "https://brenlow.example/");
    EXPECT_EQ(linkToOpen("https://brenlow.example", kVendor), "https://brenlow.example");
    EXPECT_EQ(linkToOpen("http://brenlow.example/help?a=1#b", kVendor),
              "http://brenlow.example/help?a=1#b");
    EXPECT_EQ(linkToOpen("https://support.brenlow.example/kb/42", kVendor),
              "https://support.brenlow.example/kb/42");
    EXPECT_EQ(linkToOpen("https://brenlow.example:8443/x", kVendor),
              "https://brenlow.example:8443/x");
}

TEST(LinkToOpen, UpperCaseHostAndSchemePass) {
    EXPECT_EQ(linkToOpen("https://BRENLOW.Example/Help", kVendor), "https://BRENLOW.Example/Help");
    EXPECT_EQ(linkToOpen("HTTPS://www.brenlow.example/", kVendor), "HTTPS://www.brenlow.example/");
}

TEST(LinkToOpen, OtherHostsAreRefused) {
    EXPECT_FALSE(linkToOpen("https://evil.example/", kVendor));
    EXPECT_FALSE(linkToOpen("https://evilbrenlow.example/", kVendor));
    EXPECT_FALSE(linkToOpen("https://brenlow.example.evil.example/", kVendor));
    EXPECT_FALSE(linkToOpen("https://brenlow.example@evil.example/", kVendor));
    EXPECT_FALSE(linkToOpen("https://brenlow.example:443@evil.example/", kVendor));
    EXPECT_FALSE(linkToOpen("https://[::1]/brenlow.example", kVendor));
    EXPECT_FALSE(linkToOpen("https://evil.example/?brenlow.example", kVendor));
    EXPECT_FALSE(linkToOpen("https://evil.example/#.brenlow.example", kVendor));
}

TEST(LinkToOpen, TricksThatBrowsersReadDifferentlyAreRefused) {
    // WHATWG reads "\" as "/" here: host evil.example.
    EXPECT_FALSE(linkToOpen("https://evil.example\\@brenlow.example/", kVendor));
    EXPECT_FALSE(linkToOpen("https://evil.example\\.brenlow.example/", kVendor));
    // WHATWG strips tabs and newlines and skips missing or extra slashes of web schemes.
    EXPECT_FALSE(linkToOpen("https://evil.exa\tmple/.brenlow.example", kVendor));
    EXPECT_FALSE(linkToOpen(" https://brenlow.example/", kVendor));
    EXPECT_FALSE(linkToOpen("https:evil.example", kVendor));
    EXPECT_FALSE(linkToOpen("https:/evil.example/", kVendor));
    EXPECT_FALSE(linkToOpen("https:///evil.example/", kVendor));
    // Last '@' for WHATWG, invalid for RFC 3986.
    EXPECT_FALSE(linkToOpen("https://a@evil.example@brenlow.example/", kVendor));
    EXPECT_FALSE(linkToOpen("https://br\xc3\xa9nlow.example/", kVendor));
}

TEST(LinkToOpen, OnlyWebSchemes) {
    EXPECT_FALSE(linkToOpen("mailto:help@brenlow.example", kVendor));
    EXPECT_FALSE(linkToOpen("javascript://brenlow.example/%0aalert(1)", kVendor));
    EXPECT_FALSE(linkToOpen("javascript:alert(1)", kVendor));
    EXPECT_FALSE(linkToOpen("file://brenlow.example/etc/passwd", kVendor));
    EXPECT_FALSE(linkToOpen("file:///etc/passwd", kVendor));
    EXPECT_FALSE(linkToOpen("ftp://brenlow.example/", kVendor));
    EXPECT_FALSE(linkToOpen("suite://brenlow.example/", kVendor));
    EXPECT_FALSE(linkToOpen("smb://brenlow.example/share", kVendor));
}

TEST(LinkToOpen, NoHostIsRefused) {
    EXPECT_FALSE(linkToOpen("https://", kVendor));
    EXPECT_FALSE(linkToOpen("https:///path", kVendor));
    EXPECT_FALSE(linkToOpen("https://:443/", kVendor));
    EXPECT_FALSE(linkToOpen("https://user@/", kVendor));
    EXPECT_FALSE(linkToOpen("brenlow.example", kVendor));
    EXPECT_FALSE(linkToOpen("//brenlow.example/", kVendor));
    EXPECT_FALSE(linkToOpen("", kVendor));
}

TEST(LinkToOpen, FollowsTheGivenVendorHost) {
    EXPECT_EQ(linkToOpen("https://example.org/", "example.org"), "https://example.org/");
    EXPECT_FALSE(linkToOpen("https://brenlow.example/", "example.org"));
    EXPECT_FALSE(linkToOpen("https://brenlow.example/", ""));
}

}  // namespace
}  // namespace suite
