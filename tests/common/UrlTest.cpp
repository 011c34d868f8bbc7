#include "common/Url.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace suite {
namespace {

// scheme|userinfo|host|port|path|query|fragment|authority?
std::string parts(const std::string& text) {
    auto u = parseUrl(text);
    if (!u) return "refused";
    return u->scheme + "|" + u->userinfo + "|" + u->host + "|" + u->port + "|" + u->path + "|" +
           u->query + "|" + u->fragment + "|" + (u->hasAuthority ? "A" : "-");
}

TEST(UrlParse, SplitsComponentsLowerCasingSchemeAndHostOnly) {
    const std::pair<const char*, const char*> cases[] = {
        {"https://user:pw@Downloads.Brenlow.Example:8443/a/b%20c.pkg?x=1&y=2#top",
         "https|user:pw|downloads.brenlow.example|8443|/a/b%20c.pkg|x=1&y=2|top|A"},
        {"HTTPS://BRENLOW.EXAMPLE/Path/File.PKG?Q=A#F",
         "https||brenlow.example||/Path/File.PKG|Q=A|F|A"},
        {"http://brenlow.example:/x", "http||brenlow.example||/x|||A"},
        {"mailto:someone@brenlow.example", "mailto||||someone@brenlow.example|||-"},
        {"https://brenlow.example@evil.example/", "https|brenlow.example|evil.example||/|||A"},
        {"http://[2001:DB8::1]:80/", "http||[2001:db8::1]|80|/|||A"},
        {"x-y.z+1://u-._~!$&'()*+,;=:%41@h-._~!$&'()*+,;=%41:1/p-._~!$&'()*+,;=:@%41/?q/?:@#f/?:@",
         "x-y.z+1|u-._~!$&'()*+,;=:%41|h-._~!$&'()*+,;=%41|1|/p-._~!$&'()*+,;=:@%41/|q/?:@|f/"
         "?:@|A"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(parts(text), expected) << text;
    for (const char* ip :
         {"http://[::]/", "http://[::ffff:192.0.2.1]/", "http://[v1.fe80::a+en1]/"})
        EXPECT_TRUE(parseUrl(ip)) << ip;
}

TEST(UrlParse, RefusesBadIpLiteralsStructureAndCharactersOutsideRfc3986) {
    const std::vector<std::string> refused = {
        "http://[1:2:3:4:5:6:7:8:9]/", "http://[1::2::3]/", "http://[::1]x/",
        "http://[brenlow.example]/",
        // each would be read differently, or repaired, by a browser's parser
        "https://evil.example\\@brenlow.example/", "https://brenlow.example/a b",
        "https://evil.exa\nmple.brenlow.example/", std::string("https://brenlow.example/\0", 25),
        "https://br\xc3\xa9nlow.example/", "", "//brenlow.example/path", "1http://brenlow.example/",
        "https://a@b@brenlow.example/", "https://brenlow.example:8x/",
        "https://brenlow.example:65536/", "https://brenlow.example/%4",
        "https://brenlow.example/[x]"};
    for (const auto& text : refused) EXPECT_FALSE(parseUrl(text)) << text;
}

TEST(UrlPercentDecode, DecodesTripletsAndRefusesBrokenOnes) {
    EXPECT_EQ(percentDecode("a%20b"), "a b");
    EXPECT_EQ(percentDecode("%2e%2E%2f"), "../");
    EXPECT_EQ(percentDecode("%c3%A9"), "\xc3\xa9");
    EXPECT_EQ(percentDecode("%00"), std::string(1, '\0'));
    for (const char* s : {"a%2", "%g0"}) EXPECT_FALSE(percentDecode(s)) << s;
}

TEST(UrlHostIsWithin, HostAndSubdomainsButNoLookalikes) {
    for (auto [host, base] : {std::pair{"brenlow.example", "brenlow.example"},
                              {"Downloads.BRENLOW.example", "brenlow.example"},
                              {"brenlow.example", "BRENLOW.EXAMPLE"}})
        EXPECT_TRUE(hostIsWithin(host, base)) << host;
    for (auto [host, base] : {std::pair{"evilbrenlow.example", "brenlow.example"},
                              {"brenlow.example.evil.example", "brenlow.example"},
                              {".brenlow.example", "brenlow.example"},
                              {"brenlow.example", ""},
                              // RFC 3986 lets these stand in a host; curl refuses them.
                              {"e~v$il.brenlow.example", "brenlow.example"},
                              {"%65vil.brenlow.example", "brenlow.example"}})
        EXPECT_FALSE(hostIsWithin(host, base)) << host << " in " << base;
}

}  // namespace
}  // namespace suite

// The one loopback rule, for the page's download addresses and for the HTTP client's hosts as
// curl writes them.
TEST(UrlLoopback, CanonicalSpellingsOfThisMachineOnly) {
    for (const char* host : {"LocalHost", "127.255.0.9", "[::1]", "::FFFF:127.1.2.3"})
        EXPECT_TRUE(suite::isLoopbackHost(host)) << host;
    for (const char* host : {"127.0.1", "127.0.0.256", "127.0.0.1.evil", "0127.0.0.1",
                             "localhost.evil", "[::1", "::ffff:10.0.0.1"})
        EXPECT_FALSE(suite::isLoopbackHost(host)) << host;
}
