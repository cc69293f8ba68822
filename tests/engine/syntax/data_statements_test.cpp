// encrypt and decrypt: the parse of both forms with its errors, and the run's outcome in "it"
// and the result.
#include <gtest/gtest.h>

#include "syntax_fixture.h"

namespace {

// Scripts are run through the SyntaxTest fixture and their outcome compared with a literal text:
// what they put, or "parse" or "error" with a code. Outcome gives that short form; where the order
// of several codes matters, Run supplies the full list instead. The tables cover the parse of
// encrypt and decrypt, their round trips and failures, and a few memory and number functions.
struct Case {
    const char* lines;
    const char* outcome;
};

class DataStatementTest : public SyntaxTest {};

TEST_F(DataStatementTest, ParseErrors) {
    // The salt belongs to the password form, so a key followed by a salt is refused with 469, the
    // same code as an unknown option such as "pepper". A key size without the word "bit" after it
    // gives 462.
    const Case cases[] = {
        {" encrypt \"x\" with password \"p\"", "parse 460\n"},
        {" encrypt \"x\" using \"aes-128-cbc\" password \"p\"", "parse 461\n"},
        {" encrypt \"x\" using \"aes-128-cbc\" with key \"k\" and salt \"s\"", "parse 469\n"},
        {" encrypt \"x\" using \"aes-128-cbc\" with password \"p\" and pepper \"s\"",
         "parse 469\n"},
        {" encrypt \"x\" using \"aes-128-cbc\" with password \"p\" at 128", "parse 462\n"},
        {" encrypt \"x\" using rsa with key \"k\"", "parse 469\n"},
        {" encrypt \"x\" using rsa with public \"k\"", "parse 469\n"},
        {" encrypt \"x\" using rsa with public key \"k\" and salt \"s\"", "parse 469\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Outcome(c.lines), c.outcome) << c.lines;
    // A missing operand: the expression parser's own code, then the statement's.
    const Case missing[] = {
        {" encrypt", "463"},
        {" encrypt \"x\" using", "464"},
        {" decrypt \"x\" using \"aes-128-cbc\" with", "465"},
        {" decrypt \"x\" using \"aes-128-cbc\" with password \"p\" and salt", "466"},
        {" decrypt \"x\" using \"aes-128-cbc\" with password \"p\" and iv", "467"},
        {" decrypt \"x\" using \"aes-128-cbc\" with password \"p\" at", "468"},
    };
    for (const Case& c : missing) {
        // The statement's code is not the first one here, so the full list is needed.
        std::string result = Run(c.lines);
        // Searching backwards from position 0 can only match at the very start, which makes this a
        // test of the prefix.
        EXPECT_EQ(result.rfind("parse:", 0), 0u) << c.lines;
        // The newline in front means that another code came earlier in the list, and the comma
        // behind keeps 463 from matching the start of a longer number.
        EXPECT_NE(result.find("\n" + std::string(c.outcome) + ","), std::string::npos)
            << c.lines << result;
    }
}

TEST_F(DataStatementTest, RunsIntoItAndTheResult) {
    // A cipher name or key that cannot be used does not stop the script: the message goes into the
    // result and "it" becomes empty, losing "before". A key size that is no number, such as
    // "many", does raise an error, while 70000 is a number and ends up in the result.
    const Case cases[] = {
        {" encrypt \"secret text\" using \"aes-128-cbc\" with password \"p\" and salt \"12345678\""
         "\n decrypt it using \"aes-128-cbc\" with \"p\" at 128 bit\n put it & \"|\" & the result",
         "secret text|\n"},
        {" encrypt \"x\" using \"aes-128-cbc\" with key \"0123456789abcdef\" and iv \"0\"\n"
         " decrypt it using \"aes-128-cbc\" with key \"0123456789abcdef\" and iv \"0\"\n"
         " put it",
         "x\n"},
        {" put \"before\" into it\n encrypt \"x\" using \"AES-128-CBC\" with key \"short\"\n"
         " put it & \"|\" & the result",
         "|invalid keystring for specified keysize\n"},
        {" encrypt \"x\" using \"no-such\" with password \"p\"\n put the result",
         "invalid cipher name\n"},
        {" encrypt \"x\" using \"aes-128-cbc\" with password \"p\" at \"many\" bit", "error 368\n"},
        {" encrypt \"x\" using \"aes-128-cbc\" with password \"p\" at 70000 bit\n"
         " put it & \"|\" & the result",
         "|invalid keystring for specified keysize\n"},
        {" put the length of randomBytes(4) && the length of randomBytes(0)", "4 0\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Outcome(c.lines), c.outcome) << c.lines;
}

TEST_F(DataStatementTest, MemoryAndNumberFunctions) {
    // isNumber accepts surrounding spaces, an exponent and hexadecimal, but neither an empty text
    // nor "1,2".
    const Case cases[] = {
        {" put hasMemory(1024) && the heapSpace && the stackSpace", "true 1000000 1000000\n"},
        {" put isNumber(\"1.5e3\") && isNumber(\" 12 \") && isNumber(\"0x1F\") && isNumber(\"\")"
         " && isNumber(\"1,2\")",
         "true true true false false\n"},
        {" set the sslCertificates to \"/one\" & cr & \"/two\"\n put the sslCertificates",
         "/one\n/two\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Outcome(c.lines), c.outcome) << c.lines;
}

}  // namespace
