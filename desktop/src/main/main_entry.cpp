// The process entry of the program: hands the command line to the main module.
#include <string>
#include <vector>

#include "main.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv, argv + argc);
    return main_::main(args);
}
