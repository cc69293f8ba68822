// Reads UUID texts, one a line, and writes how the simulated radio reads each: the platform's
// string of it, or "bad".
#include <iostream>
#include <string>

#include "externals/sdk/platform/bluetooth.h"

int main() {
    std::string line;
    while (std::getline(std::cin, line)) {
        ZPBTUUID uuid;
        std::string problem;
        std::cout << (ZPBTUUID::Parse(line, uuid, problem) ? uuid.String() : "bad") << "\n";
    }
    return 0;
}
