/*
 * The landmark shape model, embedded in the library's read-only data.
 *
 * Generated from /usr/share/dlib/shape_predictor_68_face_landmarks.dat of
 * Debian's libdlib-data package: dlib's 68-point face landmark model, trained
 * on the iBUG 300-W data set. Debian's copyright file states for it
 * "Copyright: 2015-2018 Davis E King <davis@dlib.net>" and
 * "License: Creative-Commons-0-1.0" (CC0 1.0 Universal).
 *
 * tools/regenerate_shape_model.sh rebuilds both files with
 * tools/convert_shape_model.cpp:
 *   shape_model.zlib      normalised values x4096, truncated to int32, in the
 *                         unpacked table layout; cut into 1 MiB chunks, each
 *                         compressed with libdeflate level 12 into its own
 *                         zlib stream, streams concatenated.
 *   split_thresholds.f32  the float32 split thresholds as dlib stores them.
 *
 * The build finds the files through the include path: CMake gives this
 * object data/generated as an include directory, and the compiler driver
 * hands -I on to the assembler, which searches it for .incbin.
 * Assembling by hand: cc -c -I data/generated data/shape_model_data.S
 */

    .section .rodata

    .globl  lumetra_shape_model_zlib
    .hidden lumetra_shape_model_zlib
    .type   lumetra_shape_model_zlib, %object
    .globl  lumetra_shape_model_zlib_end
    .hidden lumetra_shape_model_zlib_end
    .balign 16
lumetra_shape_model_zlib:
    .incbin "shape_model.zlib"
lumetra_shape_model_zlib_end:
    .size   lumetra_shape_model_zlib, lumetra_shape_model_zlib_end - lumetra_shape_model_zlib

    .globl  lumetra_split_thresholds
    .hidden lumetra_split_thresholds
    .type   lumetra_split_thresholds, %object
    .globl  lumetra_split_thresholds_end
    .hidden lumetra_split_thresholds_end
    .balign 16
lumetra_split_thresholds:
    .incbin "split_thresholds.f32"
lumetra_split_thresholds_end:
    .size   lumetra_split_thresholds, lumetra_split_thresholds_end - lumetra_split_thresholds

    .section .note.GNU-stack,"",%progbits
