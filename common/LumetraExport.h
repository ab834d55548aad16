#pragma once

// Only the exported classes and records carry this; everything else is hidden.
#define LUMETRA_EXPORT __attribute__((visibility("default")))
