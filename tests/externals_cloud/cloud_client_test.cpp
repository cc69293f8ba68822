// The cloud storage and spreadsheet clients' readers of outside answers, the verbose log's
// masking and the presigned URL's refusals.
#include <gtest/gtest.h>

#include <string>

#include "externals/service/tambAWS/client/aws_client.h"
#include "externals/service/tambGoogle/client/sheets_client.h"

namespace {

using zqaws::AnswerKind;

// Feeds literal XML and JSON to the two clients' parsers and checks the fields they fill, then
// checks the masked text of built requests and the arguments for which no presigned URL is made.
// The parsers and PresignedUrl share one pattern: they return a bool and fill a result and an
// error text through references. The tests share no state, and where one answer object serves
// several parses it is reset to an empty one between them.
TEST(AwsAnswers, ListsAndItemsAreReadInOrder) {
    zqaws::Answer answer;
    std::string error;
    ASSERT_TRUE(zqaws::ParseAnswer(
        AnswerKind::kListObjects,
        "<ListBucketResult xmlns=\"http://s3.amazonaws.com/doc/2006-03-01/\"><Name>b</Name>"
        "<Contents><Key>big</Key><Size>5368709120</Size><LastModified>2026-01-01T00:00:00.000Z"
        "</LastModified></Contents><CommonPrefixes><Prefix>p/</Prefix></CommonPrefixes>"
        "<Contents><Key>a &amp; b</Key><Size>0</Size><LastModified>x</LastModified></Contents>"
        "</ListBucketResult>",
        answer, error));
    EXPECT_EQ(answer.bucket, "b");
    ASSERT_EQ(answer.objects.size(), 2u);
    // 5368709120 is 5 GiB, above the 32-bit limit of 4294967295, so a narrower size would fail
    // here. The CommonPrefixes element placed between the two Contents must neither count as an
    // object nor end the list.
    EXPECT_EQ(answer.objects[0].size, 5368709120u);
    EXPECT_EQ(answer.objects[1].key, "a & b");

    // Without the reset, values left from the object listing could be mistaken for results of this
    // parse.
    answer = {};
    ASSERT_TRUE(zqaws::ParseAnswer(
        AnswerKind::kSelect,
        "<SelectResponse><SelectResult><Item><Name>i1</Name><Attribute><Name>a</Name><Value>1"
        "</Value></Attribute><Attribute><Name>a</Name><Value>2</Value></Attribute></Item>"
        "<Item><Name>i2</Name></Item><NextToken>t</NextToken></SelectResult></SelectResponse>",
        answer, error));
    ASSERT_EQ(answer.items.size(), 2u);
    // Both attributes are named "a" and both must survive in document order, with values 1 and 2;
    // storing them in a map by name would lose one.
    ASSERT_EQ(answer.items[0].attributes.size(), 2u);
    EXPECT_EQ(answer.items[0].attributes[1].value, "2");
    EXPECT_TRUE(answer.items[1].attributes.empty());
    EXPECT_EQ(answer.next_token, "t");

    answer = {};
    ASSERT_TRUE(zqaws::ParseAnswer(AnswerKind::kListDomains,
                                   "<ListDomainsResponse><ListDomainsResult/>"
                                   "</ListDomainsResponse>",
                                   answer, error));
    // An empty result element is a success with no names, not an unreadable answer.
    EXPECT_TRUE(answer.names.empty());
    EXPECT_EQ(answer.next_token, "");
}

// A service error is recognised both as the root element and nested under Response and Errors, and
// both shapes give "Code: Message". Text that is empty or not well formed gives one fixed message
// instead.
TEST(AwsAnswers, ErrorsAndUnreadableAnswersFail) {
    struct Case {
        AnswerKind kind;
        const char* xml;
        const char* error;
    };
    const Case cases[] = {
        {AnswerKind::kListBuckets,
         "<Error><Code>AccessDenied</Code><Message>Access Denied</Message></Error>",
         "AccessDenied: Access Denied"},
        {AnswerKind::kSelect,
         "<Response><Errors><Error><Code>InvalidQueryExpression</Code><Message>bad</Message>"
         "</Error></Errors></Response>",
         "InvalidQueryExpression: bad"},
        {AnswerKind::kListObjects, "", "the service's answer could not be read"},
        {AnswerKind::kGetAttributes, "<unclosed>", "the service's answer could not be read"},
    };
    for (const Case& c : cases) {
        // Declared inside the loop so that an error text from one case cannot satisfy the next.
        zqaws::Answer answer;
        std::string error;
        EXPECT_FALSE(zqaws::ParseAnswer(c.kind, c.xml, answer, error)) << c.xml;
        EXPECT_EQ(error, c.error) << c.xml;
    }
    // Kinds that answer with no document succeed on any body.
    zqaws::Answer answer;
    std::string error;
    EXPECT_TRUE(zqaws::ParseAnswer(AnswerKind::kPutObject, "", answer, error));
}

TEST(AwsLog, SecretsAndSignaturesAreMasked) {
    zqaws::Client client({"AKIDLOG", "the-secret-key"}, "s3");
    zqaws::S3Request put;
    put.kind = AnswerKind::kPutObject;
    put.bucket = "b";
    put.key = "k";
    // The secret is planted in the body as well, so the check below fails if the log line includes
    // the body.
    put.data = "the-secret-key in the body is not written";
    std::string line = zqaws::Client::Masked(client.Build(put, 1440938160));
    EXPECT_EQ(line.find("the-secret-key"), std::string::npos) << line;
    EXPECT_EQ(line.find("Signature="), std::string::npos) << line;
    EXPECT_NE(line.find("Authorization: ***"), std::string::npos) << line;

    zqaws::SimpleDBRequest select;
    select.kind = AnswerKind::kSelect;
    select.expression = "select * from d";
    line = zqaws::Client::Masked(client.Build(select, 1440938160));
    // Here the signature is a parameter, so its name stays and only the value is hidden.
    // SignatureMethod begins with the same word and must stay readable, which rules out masking by
    // that prefix alone.
    EXPECT_NE(line.find("&Signature=***"), std::string::npos) << line;
    EXPECT_NE(line.find("SignatureMethod=HmacSHA256"), std::string::npos) << line;
    EXPECT_EQ(line.find("the-secret-key"), std::string::npos) << line;
}

TEST(AwsPresign, RefusesWhatNoURLCanCarry) {
    struct Case {
        const char* bucket;
        int64_t expiry;
    };
    // Expiries are offsets from a current time of 1000. Zero is the current moment, -5 is already
    // past, and 604801 is one second over seven days (7 * 86400 = 604800). The last case has a
    // valid expiry of 60, so only its empty bucket can cause the refusal.
    const Case cases[] = {{"b", 0}, {"b", -5}, {"b", 604801}, {"", 60}};
    for (const Case& c : cases) {
        std::string url, error;
        EXPECT_FALSE(zqaws::PresignedUrl({"A", "S"}, c.bucket, "k", "image/jpeg", 1000,
                                         1000 + c.expiry, 0, 0, url, error))
            << c.expiry;
        EXPECT_FALSE(error.empty());
    }
}

TEST(SheetsJson, ReadsValuesAndRefusesBadText) {
    zqsheets::Json value;
    std::string error;
    ASSERT_TRUE(zqsheets::ParseJson(
        " {\"a\": [1, -2.5e1, true, null, \"\\u00e9\\ud83d\\ude00\\n\"], \"b\": {}} ", value,
        error));
    const zqsheets::Json* a = value.Member("a");
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->elements.size(), 5u);
    EXPECT_EQ(a->elements[1].number, -25);
    EXPECT_EQ(a->elements[4].text, "\xc3\xa9\xf0\x9f\x98\x80\n");

    // Among these are a high surrogate with no partner, a raw newline inside a string, a number
    // with a leading zero, a second value after the first, an unknown escape, and a decimal point
    // with no digit after it.
    const char* const bad[] = {"",    "{",     "[1,]", "{\"a\" 1}", "\"\\ud800\"", "\"a\nb\"",
                               "01x", "{} {}", "tru",  "\"\\q\"",   "[-]",         "1."};
    for (const char* text : bad) {
        EXPECT_FALSE(zqsheets::ParseJson(text, value, error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
    // The brackets balance, so nesting two levels past the limit is the only reason to refuse this
    // text; leaving out the closing ones would make it fail at any depth.
    std::string deep(zqsheets::kMaxJsonDepth + 2, '[');
    deep += std::string(zqsheets::kMaxJsonDepth + 2, ']');
    EXPECT_FALSE(zqsheets::ParseJson(deep, value, error));
}

TEST(SheetsEntries, AbsentFieldsStayAbsent) {
    zqsheets::Json json;
    std::string error;
    ASSERT_TRUE(zqsheets::ParseJson("{\"row\": 3, \"col\": 2, \"numeric\": \"7\"}", json, error));
    // The has_ flags tell a missing field from one that holds a default value, so callers need to
    // look at them before using the fields.
    zqsheets::CellEntry cell = zqsheets::CellFrom(json);
    EXPECT_EQ(cell.row, 3);
    EXPECT_EQ(cell.col, 2);
    // A number given as text is no number.
    EXPECT_FALSE(cell.has_numeric);
    EXPECT_FALSE(cell.has_input);
    EXPECT_FALSE(cell.has_value);
}

}  // namespace
