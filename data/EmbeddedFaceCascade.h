// The Haar face cascade carried in the library (OpenCV's
// haarcascade_frontalface_alt2.xml without its comment; generated at build).
#pragma once

namespace lumetra {

// NUL-terminated XML text; the length excludes the NUL.
extern const char kEmbeddedFaceCascade[];
extern const int kEmbeddedFaceCascadeLength;

}  // namespace lumetra
