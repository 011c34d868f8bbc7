#include "common/Url.h"

#include <string>

#include <gtest/gtest.h>

namespace suite {
namespace {

TEST(UrlParse, SplitsEveryComponent) {
    auto url = parseUrl("https://user:pw@Downloads.Brenlow.Example:8443/a/b%20c.pkg?x=1&y=2#top");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->scheme, "https");
    EXPECT_TRUE(url->hasAuthority);
    EXPECT_EQ(url->userinfo, "user:pw");
    EXPECT_EQ(url->host, "downloads.brenlow.example");
    EXPECT_EQ(url->port, "8443");
    EXPECT_EQ(url->path, "/a/b%20c.pkg");
    EXPECT_EQ(url->query, "x=1&y=2");
    EXPECT_EQ(url->fragment, "top");
}

TEST(UrlParse, LowerCasesSchemeAndHostOnly) {
    auto url = parseUrl("HTTPS://BRENLOW.EXAMPLE/Path/File.PKG?Q=A#F");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->scheme, "https");
    EXPECT_EQ(url->host, "brenlow.example");
    EXPECT_EQ(url->path, "/Path/File.PKG");
    EXPECT_EQ(url->query, "Q=A");
    EXPECT_EQ(url->fragment, "F");
}

TEST(UrlParse, AuthorityWithoutPathOrPort) {
    auto url = parseUrl("suite://app");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->scheme, "suite");
    EXPECT_TRUE(url->hasAuthority);
    EXPECT_EQ(url->host, "app");
    EXPECT_EQ(url->port, "");
    EXPECT_EQ(url->path, "");

    auto emptyPort = parseUrl("http://brenlow.example:/x");
    ASSERT_TRUE(emptyPort);
    EXPECT_EQ(emptyPort->host, "brenlow.example");
    EXPECT_EQ(emptyPort->port, "");
}

TEST(UrlParse, NoAuthority) {
    auto mail = parseUrl("mailto:someone@brenlow.example");
    ASSERT_TRUE(mail);
    EXPECT_EQ(mail->scheme, "mailto");
    EXPECT_FALSE(mail->hasAuthority);
    EXPECT_EQ(mail->host, "");
    EXPECT_EQ(mail->path, "someone@brenlow.example");

    auto absolute = parseUrl("file:/etc/hosts");
    ASSERT_TRUE(absolute);
    EXPECT_FALSE(absolute->hasAuthority);
    EXPECT_EQ(absolute->path, "/etc/hosts");

    auto bare = parseUrl("about:");
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->scheme, "about");
    EXPECT_EQ(bare->path, "");
}

TEST(UrlParse, EmptyAuthorityHasEmptyHost) {
    auto url = parseUrl("file:///etc/hosts");
    ASSERT_TRUE(url);
    EXPECT_TRUE(url->hasAuthority);
    EXPECT_EQ(url->host, "");
    EXPECT_EQ(url->path, "/etc/hosts");
}

TEST(UrlParse, UserinfoEndsAtTheAt) {
    auto url = parseUrl("https://brenlow.example@evil.example/");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->userinfo, "brenlow.example");
    EXPECT_EQ(url->host, "evil.example");
}

TEST(UrlParse, IpLiterals) {
    auto v6 = parseUrl("http://[2001:DB8::1]:80/");
    ASSERT_TRUE(v6);
    EXPECT_EQ(v6->host, "[2001:db8::1]");
    EXPECT_EQ(v6->port, "80");
    EXPECT_TRUE(parseUrl("http://[::1]/"));
    EXPECT_TRUE(parseUrl("http://[::]/"));
    EXPECT_TRUE(parseUrl("http://[1:2:3:4:5:6:7:8]/"));
    EXPECT_TRUE(parseUrl("http://[::ffff:192.0.2.1]/"));
    EXPECT_TRUE(parseUrl("http://[v1.fe80::a+en1]/"));
    auto v4 = parseUrl("http://127.0.0.1:8080/");
    ASSERT_TRUE(v4);
    EXPECT_EQ(v4->host, "127.0.0.1");

    EXPECT_FALSE(parseUrl("http://[1:2:3:4:5:6:7:8:9]/"));
    EXPECT_FALSE(parseUrl("http://[1::2::3]/"));
    EXPECT_FALSE(parseUrl("http://[12345::]/"));
    EXPECT_FALSE(parseUrl("http://[::1/"));
    EXPECT_FALSE(parseUrl("http://[::1]x/"));
    EXPECT_FALSE(parseUrl("http://[::256.0.0.1]/"));
    EXPECT_FALSE(parseUrl("http://[brenlow.example]/"));
    EXPECT_FALSE(parseUrl("http://[]/"));
}

TEST(UrlParse, RefusesCharactersOutsideRfc3986) {
    // Each of these would be read differently (or repaired) by a WHATWG parser.
    EXPECT_FALSE(parseUrl("https://evil.example\\@brenlow.example/"));
    EXPECT_FALSE(parseUrl("https://evil.example\\.brenlow.example/"));
    EXPECT_FALSE(parseUrl("https://brenlow.example/a b"));
    EXPECT_FALSE(parseUrl(" https://brenlow.example/"));
    EXPECT_FALSE(parseUrl("https://brenlow.example/\t"));
    EXPECT_FALSE(parseUrl("https://evil.exa\nmple.brenlow.example/"));
    EXPECT_FALSE(parseUrl(std::string("https://brenlow.example/\0", 25)));
    EXPECT_FALSE(parseUrl("https://br\xc3\xa9nlow.example/"));
    EXPECT_FALSE(parseUrl("https://brenlow.example/{x}"));
    EXPECT_FALSE(parseUrl("https://brenlow.example/a|b"));
    EXPECT_FALSE(parseUrl("https://brenlow.example/\"q\""));
    EXPECT_FALSE(parseUrl("https://brenlow.example/<x>"));
    EXPECT_FALSE(parseUrl("https://brenlow.example/^`"));
}

TEST(UrlParse, RefusesMalformedStructure) {
    EXPECT_FALSE(parseUrl(""));
    EXPECT_FALSE(parseUrl("brenlow.example/path"));
    EXPECT_FALSE(parseUrl("//brenlow.example/path"));
    EXPECT_FALSE(parseUrl(":x"));
    EXPECT_FALSE(parseUrl("1http://brenlow.example/"));
    EXPECT_FALSE(parseUrl("ht_tp://brenlow.example/"));
    EXPECT_FALSE(parseUrl("https://a@b@brenlow.example/"));
    EXPECT_FALSE(parseUrl("https://brenlow.example:80:80/"));
    EXPECT_FALSE(parseUrl("https://brenlow.example:8x/"));
    EXPECT_FALSE(parseUrl("https://brenlow.example/%"));
    EXPECT_FALSE(parseUrl("https://brenlow.example/%4"));
    EXPECT_FALSE(parseUrl("https://brenlow.example/%zz"));
    EXPECT_FALSE(parseUrl("https://bren%2low.example/"));
    EXPECT_FALSE(parseUrl("https://brenlow.example/#a#b"));
    EXPECT_FALSE(parseUrl("https://brenlow.example/[x]"));
    EXPECT_FALSE(parseUrl("https://brenlow.example/?[x]"));
}

TEST(UrlParse, AcceptsEveryAllowedCharacterWhereTheGrammarAllowsIt) {
    auto url = parseUrl(
        "x-y.z+1://u-._~!$&'()*+,;=:%41@h-._~!$&'()*+,;=%41:1/p-._~!$&'()*+,;=:@%41/"
        "?q/?:@#f/?:@");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->scheme, "x-y.z+1");
    EXPECT_EQ(url->userinfo, "u-._~!$&'()*+,;=:%41");
    EXPECT_EQ(url->host, "h-._~!$&'()*+,;=%41");
    EXPECT_EQ(url->port, "1");
    EXPECT_EQ(url->path, "/p-._~!$&'()*+,;=:@%41/");
    EXPECT_EQ(url->query, "q/?:@");
    EXPECT_EQ(url->fragment, "f/?:@");
}

TEST(UrlPercentDecode, DecodesTriplets) {
    EXPECT_EQ(percentDecode("a%20b"), "a b");
    EXPECT_EQ(percentDecode("%2e%2E%2f"), "../");
    EXPECT_EQ(percentDecode("%c3%A9"), "\xc3\xa9");
    EXPECT_EQ(percentDecode("a+b"), "a+b");
    EXPECT_EQ(percentDecode(""), "");
    EXPECT_EQ(percentDecode("%00"), std::string(1, '\0'));
}

TEST(UrlPercentDecode, RefusesBrokenTriplets) {
    EXPECT_FALSE(percentDecode("%"));
    EXPECT_FALSE(percentDecode("a%2"));
    EXPECT_FALSE(percentDecode("%g0"));
    EXPECT_FALSE(percentDecode("100%.html"));
}

TEST(UrlHostIsWithin, HostAndSubdomains) {
    EXPECT_TRUE(hostIsWithin("brenlow.example", "brenlow.example"));
    EXPECT_TRUE(hostIsWithin("downloads.brenlow.example", "brenlow.example"));
    EXPECT_TRUE(hostIsWithin("a.b.brenlow.example", "brenlow.example"));
    EXPECT_TRUE(hostIsWithin("Downloads.BRENLOW.example", "brenlow.example"));
    EXPECT_TRUE(hostIsWithin("brenlow.example", "BRENLOW.EXAMPLE"));
}

TEST(UrlHostIsWithin, RefusesLookalikes) {
    EXPECT_FALSE(hostIsWithin("evilbrenlow.example", "brenlow.example"));
    EXPECT_FALSE(hostIsWithin("brenlow.example.evil.example", "brenlow.example"));
    EXPECT_FALSE(hostIsWithin("brenlow.exampl", "brenlow.example"));
    EXPECT_FALSE(hostIsWithin(".brenlow.example", "brenlow.example"));
    EXPECT_FALSE(hostIsWithin("example", "brenlow.example"));
    EXPECT_FALSE(hostIsWithin("", "brenlow.example"));
    EXPECT_FALSE(hostIsWithin("brenlow.example", ""));
    EXPECT_FALSE(hostIsWithin("", ""));
}

}  // namespace
}  // namespace suite
