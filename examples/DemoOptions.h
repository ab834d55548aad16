// Command line of the demo.
#pragma once

#include <cstdio>
#include <string>

namespace lumetra_demo {

struct DemoOptions {
    std::string input;           // photo or raw frame file
    std::string outDir = "out";  // where the three files go
    bool raw = false;            // input is a raw NV21/NV12 file (set by --size)
    int width = 0;               // raw frame size and row stride (0: the width)
    int height = 0;
    int stride = 0;
    int rotation = 0;  // raw: the frame's rotation; photo: the turn it is stored with
    bool nv12 = false;
    bool verbose = false;       // keep the library's log lines
    bool scratchSetup = false;  // create the scratch cascade directory first
    bool help = false;
};

// Fills `options` from argv; false with a one-line `error` on a bad command line.
bool parseOptions(int argc, char** argv, DemoOptions& options, std::string& error);

void printUsage(std::FILE* to);

}  // namespace lumetra_demo
