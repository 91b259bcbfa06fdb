// The request head read from the bytes a client sent, apart from any connection.

#include "service/HttpRequestHead.h"
#include "service/HttpInputChecks.h"
#include "support/FuzzRegressions.h"

#include <gtest/gtest.h>

using Outcome = HttpHeadParse::Outcome;

// Each case is parsed with the default 16 KiB head limit and must also pass every property the
// fuzz target checks.
TEST(HttpRequestHeadTest, HeadsAreReadOrRefusedAsHttpSays)
{
    // status is compared only for refusals and path only for requests, so the other cases leave
    // them 0 and nullptr.
    struct Case
    {
        const char* name;
        QByteArray input;
        Outcome outcome;
        int status; // of a refusal
        const char* path; // of a request, decoded
    };
    // This has no line end, so each case adds its own CRLF or bare LF.
    const QByteArray get = "GET /ProductDetail.aspx?id=7 HTTP/1.1";
    const Case cases[] = {
        { "CRLF line ends", get + "\r\nHost: a\r\n\r\n", Outcome::Request, 0,
            "/ProductDetail.aspx" },
        { "bare LF line ends", get + "\nHost: a\n\n", Outcome::Request, 0, "/ProductDetail.aspx" },
        { "blank lines before", "\r\n\n" + get + "\r\nHost: a\r\n\r\n", Outcome::Request, 0,
            "/ProductDetail.aspx" },
        { "a tab in a value", get + "\r\nHost: a\r\nX-A: a\tb\r\n\r\n", Outcome::Request, 0,
            "/ProductDetail.aspx" },
        { "a path starting with //", "GET //host/a?id=7 HTTP/1.1\r\nHost: a\r\n\r\n",
            Outcome::Request, 0, "//host/a" },
        { "an encoded slash", "GET /a%2Fb HTTP/1.1\r\nHost: a\r\n\r\n", Outcome::Request, 0,
            "/a/b" },
        // HTTP/1.1 without a Host was answered (RFC 9112, 3.2 asks for 400).
        { "HTTP/1.1 without Host", get + "\r\nX-A: a\r\n\r\n", Outcome::Refused, 400, nullptr },
        { "HTTP/1.1 with two Hosts", get + "\r\nHost: a\r\nhost: b\r\n\r\n", Outcome::Refused, 400,
            nullptr },
        { "HTTP/1.0 without Host", "GET /a HTTP/1.0\r\n\r\n", Outcome::Request, 0, "/a" },
        { "HTTP/1.0 with an empty Host", "GET /a HTTP/1.0\r\nHost:\r\n\r\n", Outcome::Request, 0,
            "/a" },
        { "not ended yet", get + "\r\nHost: a\r\n", Outcome::Incomplete, 0, nullptr },
        { "a CR last, its LF to come", get + "\r", Outcome::Incomplete, 0, nullptr },
        { "a bare CR in a value", get + "\r\nX-A: a\rb\r\n\r\n", Outcome::Refused, 400, nullptr },
        { "a bare CR not yet ended", get + "\r\nX-A: a\rb", Outcome::Refused, 400, nullptr },
        { "a NUL in a value", get + "\r\nX-A: a" + '\0' + "b\r\n\r\n", Outcome::Refused, 400,
            nullptr },
        { "a control character in a value",
            get
                + "\r\nX-A: a\x01"
                  "b\r\n\r\n",
            Outcome::Refused, 400, nullptr },
        { "a folded line", get + "\r\nX-A: a\r\n b\r\n\r\n", Outcome::Refused, 400, nullptr },
        { "a space in a name", get + "\r\nX A: a\r\n\r\n", Outcome::Refused, 400, nullptr },
        { "a signed length", get + "\r\nContent-Length: +5\r\n\r\n", Outcome::Refused, 400,
            nullptr },
        { "a target with a fragment", "GET /a#b HTTP/1.1\r\n\r\n", Outcome::Refused, 400, nullptr },
        { "an absolute target", "GET http://a/b HTTP/1.1\r\n\r\n", Outcome::Refused, 400, nullptr },
        { "a tab in the request line", "GET\t/a HTTP/1.1\r\n\r\n", Outcome::Refused, 400, nullptr },
        { "a head over the limit", get + "\r\nX-A: " + QByteArray(kCheckedHeadBytes, 'x'),
            Outcome::Refused, 431, nullptr },
    };
    // SCOPED_TRACE attaches the case name to any failure inside the loop.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HttpHeadParse parse = ParseRequestHead(c.input, kCheckedHeadBytes);
        EXPECT_EQ(parse.outcome, c.outcome);
        // A request or wait carries no meaningful status, so it is not compared.
        if (c.outcome == Outcome::Refused) {
            EXPECT_EQ(parse.status, c.status);
        }
        if (c.outcome == Outcome::Request) {
            EXPECT_EQ(parse.consumed, c.input.size());
            // The path is compared decoded and without its query, so "/a%2Fb" must read as "/a/b"
            // and "//host/a" must stay a path with an empty host.
            EXPECT_EQ(parse.request.url.path(), QString::fromLatin1(c.path));
            EXPECT_TRUE(parse.request.url.host().isEmpty());
        }
        // This checks again with both the 16 KiB and the 64-byte head limits, and reads the whole
        // input as a Range header too.
        EXPECT_TRUE(BrokenHttpProperty(c.input).isEmpty());
    }
}

// The buffer holds one whole head and the start of the next request, which must be left unread.
TEST(HttpRequestHeadTest, ARequestEndsAtItsHeadAndSaysWhetherTheConnectionStays)
{
    const HttpHeadParse parse = ParseRequestHead(
        "GET /a?id=7 HTTP/1.0\nConnection: keep-alive\n\nGET /b", kCheckedHeadBytes);
    ASSERT_EQ(parse.outcome, Outcome::Request);
    // The count is 45: "GET /a?id=7 HTTP/1.0\n" is 21 bytes, "Connection: keep-alive\n" is 23, and
    // the blank "\n" is 1, so "GET /b" stays for the next parse.
    EXPECT_EQ(parse.consumed, 45);
    EXPECT_TRUE(parse.keepAlive);
    // The checks below read the request only after the assertion above has stopped the test on any
    // other outcome.
    EXPECT_EQ(parse.request.method, "GET");
    EXPECT_EQ(parse.request.target, "/a?id=7");
    // The lowercase name is expected to find the header sent as "Connection".
    EXPECT_EQ(parse.request.Header("connection"), "keep-alive");
    // An HTTP/1.1 head that declares a body of 3 bytes, with none of them present.
    const HttpHeadParse body = ParseRequestHead(
        "GET / HTTP/1.1\r\nHost: a\r\nContent-Length: 3\r\n\r\n", kCheckedHeadBytes);
    EXPECT_TRUE(body.request.hasBody);
    // This request is expected to close the connection even though HTTP/1.1 would otherwise keep
    // it open.
    EXPECT_FALSE(body.keepAlive);
}

// Every input the fuzzer stopped on is a request, a refusal or a wait, and its ranges stay inside.
TEST(HttpRequestHeadTest, FuzzRegressionInputsKeepEveryProperty)
{
    // An empty set fails the test, so inputs that cannot be found do not pass without a check.
    const auto inputs = FuzzRegressionInputs(__FILE__, "http-fuzz-regressions");
    EXPECT_FALSE(inputs.empty());
    for (const auto& [name, bytes] : inputs) {
        SCOPED_TRACE(name.toStdString());
        // Comparing with an empty QString makes a failure print the property that broke and the
        // head limit used.
        EXPECT_EQ(BrokenHttpProperty(bytes), QString());
    }
}
