// The widget, clip and stack forms of "import" and "export": what parses, and the codes of the
// clauses that do not.
#include <gtest/gtest.h>

#include "engine/syntax/picture_statements.h"
#include "tests/engine/syntax/syntax_fixture.h"

namespace {

using ImportStatementTest = SyntaxTest;

TEST_F(ImportStatementTest, ArrayFormsFailToParseWithTheirCodes) {
    struct Case {
        const char* statement;
        uint32_t code;
    };
    const Case cases[] = {
        {"import widget", kQVParseErrorImportFrom},
        {"import widget from tA", kQVParseErrorImportArray},
        {"import widget from array", kQVParseErrorImportArray},
        {"import widget from array tA into", kQVParseErrorImportTarget},
        {"import audioClip from", kQVParseErrorImportFileWord},
        {"import stack from file", kQVParseErrorPictureClause},
        {R"(export widget "w" to array)", kQVParseErrorExportArray},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(FailsToParseWith(c.statement, c.code)) << c.statement;
}

TEST_F(ImportStatementTest, EveryFormParses) {
    const char* forms[] = {
        "import widget from array tA",
        "import widget from array tA into card 1",
        "import widget from array tA in group 1",
        R"(import audioClip from file "tone.wav")",
        R"(import ac from file "tone.wav")",
        R"(import videoClip from file "clip.mp4")",
        R"(import vc from file "clip.mp4")",
        R"(import stack from file "Cards.stack")",
        R"(export widget "w" to array tA)",
        R"(export widget "w" to array tA["x"])",
    };
    // Run without objects they fail, but only once they run.
    for (const char* form : forms)
        EXPECT_NE(Run(form).rfind("parse:", 0), 0u) << form;
}

}  // namespace
