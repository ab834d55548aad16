/*
 * Turns the command line into DemoOptions in two passes. The loop in parseOptions checks each
 * argument by itself and stops at the first bad one. The checks after the loop compare options
 * with one another, so --stride may stand before --size. Number ranges are tested in the first
 * pass, evenness and the stride's relation to the width in the second. A refusal is a false result
 * with its message in error.
 */
#include "DemoOptions.h"

#include <cerrno>
#include <cstdlib>
#include <utility>

namespace lumetra_demo {
namespace {

constexpr int kMaxSide = 16384;  // larger frames are refused as a bad size

// Whole decimal number in [lo, hi].
bool parseInt(const char* text, int lo, int hi, int& value) {
    // strtol turns empty text into 0 with nothing left over, so without this test an empty
    // --rotation would pass as 0.
    if (text == nullptr || *text == '\0') return false;
    // strtol sets errno when the number does not fit a long but never clears it, so an older error
    // would look like a bad number.
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
    value = static_cast<int>(v);
    return true;
}

// "WxH" with both sides in [2, kMaxSide].
bool parseSize(const std::string& text, int& width, int& height) {
    const size_t x = text.find_first_of("xX");
    if (x == std::string::npos) return false;
    // The split is at the first x, so 640x480x2 leaves 480x2 as the height and fails. width may
    // already be stored when the height is refused.
    return parseInt(text.substr(0, x).c_str(), 2, kMaxSide, width) &&
           parseInt(text.substr(x + 1).c_str(), 2, kMaxSide, height);
}

}  // namespace

void printUsage(std::FILE* to) {
    // This is a format string whose one %s takes the default photo; a literal percent sign added
    // to it must be doubled.
    std::fprintf(to,
                 "usage: lumetra_demo [options] [input]\n"
                 "Finds the faces of a photo (PNG/JPEG) or of raw NV21/NV12 frames and writes\n"
                 "<name>.faces.json, <name>.mask.png and <name>.overlay.png.\n"
                 "  input               photo or raw frame file (default: %s)\n"
                 "  -o, --out DIR       output directory (default: out)\n"
                 "  --size WxH          the input is raw frames of this size (even sides)\n"
                 "  --stride N          raw row stride in bytes (default: the width)\n"
                 "  --rotation DEG      0, 90, 180 or 270: clockwise turn that makes the frame\n"
                 "                      upright; a photo is stored turned back by it\n"
                 "  --nv12              raw frames are NV12, or convert the photo to NV12 (default NV21)\n"
                 "  --scratch-setup     create /data/vendor/camera_dump for the embedded cascade\n"
                 "  -v, --verbose       keep the library's log lines\n"
                 "  -h, --help          this text\n"
                 "Overlay: green face list boxes, blue mask-road face areas, yellow landmarks,\n"
                 "red mask tint.\n",
                 LUMETRA_DEFAULT_PHOTO);
}

bool parseOptions(int argc, char** argv, DemoOptions& options, std::string& error) {
    bool strideGiven = false;
    auto fail = [&error](std::string message) {
        error = std::move(message);
        return false;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Moving i makes the loop skip the value, which may therefore start with a dash: -o -v
        // names a directory -v.
        auto value = [&]() { return argv[++i]; };  // present: checked just below
        const bool takesValue =
            arg == "-o" || arg == "--out" || arg == "--size" || arg == "--stride" || arg == "--rotation";
        if (takesValue && i + 1 >= argc) return fail(arg + " needs a value");
        if (arg == "-h" || arg == "--help") {
            options.help = true;
        } else if (arg == "-v" || arg == "--verbose") {
            options.verbose = true;
        } else if (arg == "--nv12") {
            options.nv12 = true;
        } else if (arg == "--scratch-setup") {
            options.scratchSetup = true;
        } else if (arg == "-o" || arg == "--out") {
            const char* v = value();
            if (*v == '\0') return fail(arg + " needs a directory");
            options.outDir = v;
        } else if (arg == "--size") {
            const char* v = value();
            if (!parseSize(v, options.width, options.height))
                return fail("bad size '" + std::string(v) + "' (want WxH, sides 2.." + std::to_string(kMaxSide) + ")");
            options.raw = true;
        } else if (arg == "--stride") {
            const char* v = value();
            if (!parseInt(v, 2, 2 * kMaxSide, options.stride)) return fail("bad stride '" + std::string(v) + "'");
            strideGiven = true;
        } else if (arg == "--rotation") {
            const char* v = value();
            int r = -1;
            // Within 0 to 270 the remainder test leaves just 0, 90, 180 and 270; options.rotation
            // is untouched until the value has passed.
            if (!parseInt(v, 0, 270, r) || r % 90 != 0)
                return fail("bad rotation '" + std::string(v) + "' (want 0, 90, 180 or 270)");
            options.rotation = r;
        } else if (arg.size() > 1 && arg[0] == '-') {
            // A lone dash is too short for this test and counts as the input name.
            return fail("unknown option " + arg + " (see --help)");
        } else if (!options.input.empty()) {
            return fail("more than one input (" + options.input + ", " + arg + ")");
        } else {
            options.input = arg;
        }
    }
    // Help skips the checks between options, but a bad argument before or after it has already
    // ended the loop with an error.
    if (options.help) return true;
    if (options.input.empty()) options.input = LUMETRA_DEFAULT_PHOTO;
    if (!options.raw) {
        if (strideGiven) return fail("--stride applies to raw frames only (give --size)");
        return true;
    }
    if (options.width % 2 != 0 || options.height % 2 != 0)
        return fail("bad size " + std::to_string(options.width) + "x" + std::to_string(options.height) +
                    ": NV21/NV12 sides must be even");
    if (!strideGiven) options.stride = options.width;
    // For width 640, strides 640 and 704 pass, 638 is too small and 641 is odd.
    if (options.stride < options.width || options.stride % 2 != 0)
        return fail("bad stride " + std::to_string(options.stride) + ": must be even and at least the width " +
                    std::to_string(options.width));
    return true;
}

}  // namespace lumetra_demo
