// standalone: runs the project embedded in its own file.
#include <string>
#include <vector>

#include "engine/platform/environment.h"
#include "engine/platform/neutral/program_entry.h"
#include "engine/startup/program.h"

// The project's place: 16 zero bytes as built ("no stackfile to run"), replaced after the build.
// The section is read from the file, never loaded, so it may later take any size.
#if defined(_WIN32)
asm(".section .project,\"dr\"\n.fill 16,1,0\n.text\n");
#else
asm(".pushsection .project,\"\",@progbits\n.fill 16,1,0\n.popsection\n");
#endif

#if defined(_WIN32)

extern "C" int __stdcall WinMain(void* instance, void* previous, char* line, int show) {
    if (QVPlatformIsElevatedRunnerLine(line))
        return QVElevatedRunnerMain(instance, previous, line, show);
    QVAttachParentConsole();
    QVPlatformProcessStart(instance);
    std::vector<std::string> words;
    std::string tail;
    if (!QVPlatformCopyArguments(words, tail)) return -1;
    std::vector<const char*> arguments;
    for (const std::string& word : words)
        arguments.push_back(word.c_str());
    arguments.push_back(nullptr);
    return QVProgramMain(int32_t(words.size()), arguments.data(), QVSystemEnvironmentStrings(),
                         tail.c_str());
}

#else

int main(int argc, char** argv) {
    // What follows the program's name, as one line.
    std::string tail;
    for (int i = 1; i < argc; ++i)
        tail += (i > 1 ? " " : "") + std::string(argv[i]);
    return QVProgramMain(argc, argv, QVSystemEnvironmentStrings(), tail.c_str());
}

#endif
