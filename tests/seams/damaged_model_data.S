// Stands in for the embedded shape model: one zlib stream whose header byte
// is wrong (0x79 instead of 0x78), so unpacking fails at the first call.
        .section .rodata
        .globl lumetra_shape_model_zlib
        .globl lumetra_shape_model_zlib_end
        .globl lumetra_split_thresholds
        .globl lumetra_split_thresholds_end
        .balign 16
lumetra_shape_model_zlib:
        .byte 0x79, 0xDA, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01
lumetra_shape_model_zlib_end:
        .balign 16
lumetra_split_thresholds:
        .float 0.5, 0.5, 0.5, 0.5
lumetra_split_thresholds_end:
        .section .note.GNU-stack,"",%progbits
