// Syntax class tests run short handlers through the script object stand-in and read what they
// put into the message box, or the first error code they raised.
#pragma once

#include <string>

#include "tests/engine/script/script_object.h"

class SyntaxTest : public ScriptRunTest {
public:
    // The output of the lines run as a handler; for a failure "error " or "parse " and the
    // code of the first error.
    std::string Outcome(const std::string& lines) {
        std::string result = Run(lines);
        for (const char* prefix : {"error:", "parse:"}) {
            if (result.rfind(prefix, 0) != 0) continue;
            std::string rest = result.substr(6);
            return std::string(prefix, 5) + " " + rest.substr(0, rest.find_first_of(",\n")) + "\n";
        }
        return result;
    }

    // The output of the handler "test" of a whole script, or its errors after "error:".
    std::string RunScript(const std::string& script) {
        ScriptObject object;
        if (!object.Compile(script.c_str())) return "parse:" + ErrorText(*gQVParseErrors);
        s_output.clear();
        gQVExecErrors->Clear();
        if (Send(object, "test") != kQVExecStatusNormal) return "error:" + Errors();
        return s_output;
    }

    // Whether the lines fail to parse with the code among the errors (the expression parser's
    // own code may come first).
    bool FailsToParseWith(const std::string& lines, uint32_t code) {
        std::string result = Run(lines);
        if (result.rfind("parse:", 0) != 0) return false;
        std::string listed = "\n" + result.substr(6);
        return listed.find("\n" + std::to_string(code) + ",") != std::string::npos;
    }
};
